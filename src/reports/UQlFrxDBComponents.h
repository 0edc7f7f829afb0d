#pragma once
// Queries a report template holds for itself, run through the application
// server: TQlFrxDataSet (its SQL goes to the generic provider) and
// TQlFrxDBComponents (the registry that supplies the default server
// connection; the newest instance is the current one).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

#include "platform/db/Fields.h"
#include "reportengine/data/CustomQuery.h"

class SClientDataSet;
class TCustomRemoteServer;

class TQlFrxDBComponents : public QObject {
  Q_OBJECT
 public:
  explicit TQlFrxDBComponents(QObject* owner = nullptr);
  ~TQlFrxDBComponents() override;
  static QString GetDescription() { return QStringLiteral("Quenlar FrxDBComponents"); }

  TCustomRemoteServer* DefaultDatabase() const { return m_default; }
  void setDefaultDatabase(TCustomRemoteServer* db) { m_default = db; }

  // The instance created last and not destroyed yet (nullptr: none).
  static TQlFrxDBComponents* Current();

 private:
  TCustomRemoteServer* m_default = nullptr;
  TQlFrxDBComponents* FOldComponents = nullptr;
};

// What the report around the query offers: whether it is loading or being
// designed, and the evaluation of an expression.
struct TQlReportContext {
  bool loadingOrDesigning = false;
  std::function<QVariant(const QString& expression)> calc;
};

class TQlFrxDataSet : public QObject, public reportengine::CustomQuery {
  Q_OBJECT
 public:
  explicit TQlFrxDataSet(QObject* owner = nullptr);
  ~TQlFrxDataSet() override;
  static QString GetDescription() { return QStringLiteral("Quenlar FrxDataset"); }
  // Registers the class with the report engine (templates and designer palette).
  static void Register();

  // ---- the report engine's hooks
  QString className() const override { return QStringLiteral("TQlFrxDataSet"); }
  QString description() const override { return GetDescription(); }
  TDataSet* dataSet() override;
  void sqlChanged() override { setSQL(sql()); }
  void beforeStartReport() override { BeforeStartReport(); }
  void updateParams() override;
  QStringList fieldList() override { return GetFieldList({}); }
  void loaded() override;
  QString databaseText() const override { return DatabaseText(); }

  // The class the report script knows it as a descendant of.
  static QString ScriptBaseClass() { return QStringLiteral("TfrxCustomQuery"); }
  // The palette bitmap resource.
  static QString PaletteBitmap() { return QStringLiteral("TQlFrxDataSet"); }

  // Unset (nullptr): the current registry's default database.
  TCustomRemoteServer* DataBase() const { return FDataBase; }
  void setDataBase(TCustomRemoteServer* db);
  bool Connected() const { return m_connected; }

  // Creation in the designer: the first remote server among the report's
  // objects becomes the database.
  void DesignCreate(const std::vector<TCustomRemoteServer*>& reportServers);

  QStringList SQL() const { return FStrings; }
  void setSQL(const QStringList& lines);

  // Before each run: the database is set again, so a server assigned later
  // (or the registry current now) is used.
  void BeforeStartReport();
  // Fills the query's parameters from the report parameters of the same name.
  void UpdateParams(QVector<reportengine::QueryParam>& reportParams, const TQlReportContext& report);
  // Field names; empty when there are neither field aliases nor SQL lines.
  QStringList GetFieldList(const QStringList& fieldAliases) const;
  // After loading from a stream: active again when it was stored active.
  void setStreamedActive(bool active) { FStreamedActive = active; }
  void Loaded();
  // The database component went away.
  void DatabaseRemoved(TCustomRemoteServer* db);

  // The Database property as the designer shows it: the assigned server's
  // name, else that of the current registry's default database, else
  // NotAssignedText().
  QString DatabaseText() const;
  static QString NotAssignedText() { return QStringLiteral("(No asignado)"); }

  // Whether a parameter is bound (has a value to send).
  bool ParamBound(const QString& name) const;

  // The internal client dataset (the component's data).
  SClientDataSet* Query() const { return FQuery; }

 private:
  TCustomRemoteServer* FDataBase = nullptr;
  SClientDataSet* FQuery = nullptr;
  QStringList FStrings;
  bool FLock = false;
  bool FStreamedActive = false;
  bool m_connected = false;
  QStringList m_bound;  // upper-cased names of the bound parameters
  void setBound(const QString& name, bool bound);
};
