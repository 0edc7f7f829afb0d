#pragma once
// The record clipboard: one process-wide array of field values, filled by
// Copy and Cut of a master form and read by Paste (also in another form of
// the same table layout). Element i holds the value of field i.
#include <QVariant>
#include <QVector>

class RecordClipboard {
 public:
  // The one clipboard of the process.
  static RecordClipboard& instance();

  // Start-up: an array with bounds 0 to 1 holding nothing.
  void reset() { m_values = QVector<QVariant>(2); }
  // Copy: sized to the field count, then filled by index.
  void resize(int count) { m_values.resize(count); }
  void set(int index, const QVariant& value) { m_values[index] = value; }
  int size() const { return m_values.size(); }
  // The value at index; false when index lies outside the array.
  bool at(int index, QVariant& value) const {
    if (index < 0 || index >= m_values.size()) return false;
    value = m_values[index];
    return true;
  }

 private:
  QVector<QVariant> m_values = QVector<QVariant>(2);
};
