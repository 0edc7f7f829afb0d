/*
 * A stack of whole-report snapshots: remember pushes the serialized report, undo pops and reloads
 * the newest, and drop discards it unread.
 */
#include "reportengine/designer/UndoHistory.h"
#include "reportengine/Report.h"

namespace reportengine {

namespace {
constexpr int kMaxSteps = 200;
}

void UndoHistory::remember() {
  m_steps.append(m_report.saveToBytes());
  // A 201st snapshot pushes out the oldest one.
  if (m_steps.size() > kMaxSteps) m_steps.removeFirst();
}

void UndoHistory::undo() {
  if (m_steps.isEmpty()) return;
  m_report.loadFromBytes(m_steps.takeLast());
}

void UndoHistory::drop() {
  if (!m_steps.isEmpty()) m_steps.removeLast();
}

}  // namespace reportengine
