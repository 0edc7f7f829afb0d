/*
 * Points a client data set at the company provider and opens it in one of two ways, chosen by
 * whether the company code is zero. The data set stays open for the caller to read.
 */
#include "reports/CompanyHeaderData.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "platform/db/TParams.h"

void OpenCompanyHeaderData(SClientDataSet* cds, SDCOMConnection* servidor, qint16 company) {
  // Closed first, since the server, provider and statement are replaced before the data set opens
  // again.
  cds->Close();
  cds->setRemoteServer(servidor);
  cds->setProviderName(QStringLiteral("DtsGnEmpre"));
  if (company != 0) {
    cds->setCommandText(QString());
    // Old parameters go first, so a reused data set does not collect a second PSM_COD_EMPR.
    cds->Params().Clear();
    TParam* p = cds->Params().CreateParam(remote::FieldType::SmallInt, QStringLiteral("PSM_COD_EMPR"));
    p->setAsSmallInt(company);
  } else {
    cds->setCommandText(QStringLiteral(
        " SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR  FROM GN_EMPRE  WHERE (EMP_DEFA='S')"));
  }
  cds->Open();
}
