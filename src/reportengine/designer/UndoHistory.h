#pragma once
// Undo for the designer: the report's template before each change, so one
// step back restores everything that change touched at once.
#include <QByteArray>
#include <QVector>

namespace reportengine {

class Report;

class UndoHistory {
 public:
  explicit UndoHistory(Report& report) : m_report(report) {}
  // Call before changing the report.
  void remember();
  bool canUndo() const { return !m_steps.isEmpty(); }
  // Puts the report back as it was before the last change.
  void undo();
  // Forgets the last remembered state (a change that did not happen).
  void drop();

 private:
  Report& m_report;
  QVector<QByteArray> m_steps;
};

}  // namespace reportengine
