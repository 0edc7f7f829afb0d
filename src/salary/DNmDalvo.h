#pragma once
// TDtmNmDalvo: the decent-salary data module. It holds the main dataset of
// NM_DALVO with its stored and calculated fields, the scratch dataset of the
// look-ups, the company header and the data source the form binds to. New
// rows get their audit stamps and company; each row shows the employee's
// names and internal code and the contract's start and end dates.
#include <QObject>
#include <QVariant>
#include <memory>

class SClientDataSet;
class SDataSource;
class SDCOMConnection;
class TDataSet;
namespace reportengine {
class Report;
}

class TDtmNmDalvo : public QObject {
  Q_OBJECT
 public:
  explicit TDtmNmDalvo(QObject* owner = nullptr);
  ~TDtmNmDalvo() override;

  SClientDataSet* QryNmDalvo = nullptr;
  SClientDataSet* QryTemporal = nullptr;
  SDataSource* DtsNmDalvo = nullptr;
  SClientDataSet* QryGnEmpre = nullptr;
  // The printed listing of the rows (SalaryListing), over QryNmDalvo and QryGnEmpre.
  reportengine::Report* frxReport1 = nullptr;  // owned by the data module
  void frxReport1GetValue(const QString& VarName, QVariant& Value) const;

  // The server connection of the three datasets (the form's DCOMCnction).
  void setRemoteServer(SDCOMConnection* connection);

  void QryNmDalvoNewRecord(TDataSet* dataSet);
  void QryNmDalvoCalcFields(TDataSet* dataSet);

  // How many look-ups the calculated fields have run (each one statement
  // through QryTemporal).
  int lookupCount() const { return m_lookups; }

 private:
  void createFields();
  void openLookup(const QStringList& lines);
  int m_lookups = 0;
};

// The data module of the current load (nullptr when none).
extern TDtmNmDalvo* DtmNmDalvo;
