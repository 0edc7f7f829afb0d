#pragma once
// What the names of a report's expressions mean during one run: the row
// each dataset is printing, the page number, the run's date and time, the
// caller's value handler, the report's variables and functions.
#include "reportengine/expressions/Expression.h"
#include <QDateTime>
#include <QHash>

class TDataSet;
class TField;

namespace reportengine {

class Report;

class RunContext : public ValueSource {
 public:
  explicit RunContext(const Report& report);

  int page = 0;
  int line = 0;  // 1-based row of the data band being printed
  QDateTime started;
  // The row a dataset is printing; without one its current row is read.
  void setRow(const TDataSet* ds, int row) { m_rows[ds] = row; }
  void clearRow(const TDataSet* ds) { m_rows.remove(ds); }
  int rowOf(const TDataSet* ds) const;

  TDataSet* requireDataSet(const QString& name) const;
  TField* requireField(const QString& dataSet, const QString& field) const;

  QVariant fieldValue(const QString& dataSet, const QString& field) override;
  QString fieldText(const QString& dataSet, const QString& field) override;
  QVariant identifier(const QString& name) override;
  QVariant call(const QString& name, const QVariantList& args) override;
  // Evaluates a text of the report with caching of its compiled form.
  QVariant evaluate(const QString& expression);

 private:
  bool systemValue(const QString& name, QVariant& value) const;
  const Report& m_report;
  QHash<const TDataSet*, int> m_rows;
  int m_depth = 0;  // variables that use variables: stops a loop
};

}  // namespace reportengine
