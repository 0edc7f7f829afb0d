#pragma once
// Opens the company header data of a report (logo, name, tax number): the
// session's company through the provider's own statement, or the default
// company when the session has none.
#include <QtGlobal>

class SClientDataSet;
class SDCOMConnection;

void OpenCompanyHeaderData(SClientDataSet* cds, SDCOMConnection* servidor, qint16 company);
