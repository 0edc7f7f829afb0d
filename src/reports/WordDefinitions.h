#pragma once
// The stored mail-merge definitions of a program (table GN_CWORD) as the
// merge windows read them.
#include <QString>

class QObject;
class SClientDataSet;
class SDCOMConnection;
class TVrListCodigo;

namespace reports {

// A client dataset on the definitions' provider.
SClientDataSet* definitionsDataSet(QObject* owner, SDCOMConnection* server);
// Opens the definitions of a program (plain equality on FOR_CWOR).
void openDefinitions(SClientDataSet* ds, const QString& programa);
// Lists them in dataset order: NOM_CWOR shown, RMT_CWOR as the code.
void listDefinitions(SClientDataSet* ds, TVrListCodigo* list);
// A stored path as a local path (stored Windows paths are mapped).
QString storedPath(const QString& value);

}  // namespace reports
