#pragma once
// The base of queries a template carries: SQL lines and parameters stored
// with the report, a dataset the report reads like any bound dataset. A
// subclass decides where the SQL runs; it is created from the template
// through the class name it registered with QueryRegistry.
#include "platform/db/TDataSet.h"
#include <QIcon>
#include <QMap>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace reportengine {

class Report;

// A parameter of the query as the template stores it: its expression is
// evaluated in the report before the query opens.
struct QueryParam {
  QString name;
  QString dataType = QStringLiteral("String");  // String, Integer, Float, Date, Time, DateTime
  QString expression;
  QVariant value;  // the expression's last value (empty until evaluated)
};

class CustomQuery {
 public:
  virtual ~CustomQuery() = default;
  // Registered class name ("TMyQuery"): the template stores it.
  virtual QString className() const = 0;
  virtual QString description() const = 0;
  // The rows the report reads under name().
  virtual TDataSet* dataSet() = 0;

  QString name() const { return m_name; }
  void setName(const QString& n) { m_name = n; }
  QStringList sql() const { return m_sql; }
  // Changing the SQL lets the subclass rebuild its parameters.
  void setSql(const QStringList& lines);
  QVector<QueryParam>& params() { return m_params; }
  const QVector<QueryParam>& params() const { return m_params; }
  QueryParam* findParam(const QString& name);
  bool active() const { return m_active; }
  void setActive(bool a) { m_active = a; }

  // Hooks the report calls. The report is set before any of them.
  Report* report() const { return m_report; }
  virtual void sqlChanged() {}
  // Once per run, before anything is laid out.
  virtual void beforeStartReport() {}
  // Evaluates the parameters' expressions into the query's own parameters.
  virtual void updateParams() {}
  // Opens the dataset (after updateParams).
  virtual void open() { if (TDataSet* ds = dataSet()) ds->Open(); }
  virtual QStringList fieldList();
  // After the template was read (active queries open here if they wish).
  virtual void loaded() {}
  // After the user placed a new query in the designer.
  virtual void createdInDesigner() {}
  // The server the query reads from, as the designer shows it; empty when
  // the class has no server to show.
  virtual QString databaseText() const { return {}; }
  // Extra properties the subclass keeps in the template.
  virtual QMap<QString, QString> properties() const { return {}; }
  virtual void setProperties(const QMap<QString, QString>&) {}

 private:
  friend class Report;
  QString m_name;
  QStringList m_sql;
  QVector<QueryParam> m_params;
  bool m_active = false;
  Report* m_report = nullptr;
};

// Query classes known to templates and to the designer's palette.
class QueryRegistry {
 public:
  using Factory = std::function<std::unique_ptr<CustomQuery>()>;
  struct Entry {
    QString className;
    QString description;
    Factory factory;
    QIcon icon;
  };
  static void registerClass(const QString& className, const QString& description, Factory factory,
                            const QIcon& icon = QIcon());
  static void unregisterClass(const QString& className);
  static const Entry* find(const QString& className);
  static QVector<Entry> entries();
};

}  // namespace reportengine
