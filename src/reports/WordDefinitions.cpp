/*
 * Reads the rows of GN_CWORD for one program through a client dataset and fills a list control
 * with them. The dataset is created on its provider and connection, then opened for a program,
 * then listed; listing expects it open and leaves it on the first row.
 */
#include "reports/WordDefinitions.h"

#include "controls/VrLsCod.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "platform/SuitePaths.h"
#include "platform/db/Fields.h"
#include "platform/db/TParams.h"

namespace reports {

SClientDataSet* definitionsDataSet(QObject* owner, SDCOMConnection* server) {
  auto* ds = new SClientDataSet(owner);
  ds->setObjectName(QStringLiteral("CdsGnCword"));
  ds->setProviderName(QStringLiteral("DtsPCWord"));
  ds->setRemoteServer(server);
  // A change the server refuses is an error of the operation, with its message.
  ds->selectReconcileHandler(QStringLiteral("VelmorReconcileError"));
  return ds;
}

void openDefinitions(SClientDataSet* ds, const QString& programa) {
  // Closed first, so the same dataset can be opened again for another program.
  ds->Close();
  ds->setCommandText(QStringLiteral("SELECT * FROM GN_CWORD WHERE FOR_CWOR = :FORCWOR"));
  ds->ParamByName(QStringLiteral("FORCWOR"))->setAsString(programa);
  ds->Open();
}

void listDefinitions(SClientDataSet* ds, TVrListCodigo* list) {
  // Both lists grow once per row, so equal positions belong to the same definition.
  QStringList names, numbers;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    names << ds->FieldByName(QStringLiteral("NOM_CWOR"))->AsString().trimmed();
    numbers << ds->FieldByName(QStringLiteral("RMT_CWOR"))->AsString();
  }
  ds->First();
  list->setItems(names);
  list->setCodigos(numbers);
}

QString storedPath(const QString& value) {
  const QString v = value.trimmed();
  return v.isEmpty() ? v : platform::SuitePaths::toLocal(v);
}

}  // namespace reports
