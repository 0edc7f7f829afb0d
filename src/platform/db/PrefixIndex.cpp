#include "platform/db/PrefixIndex.h"

#include "platform/db/TDataSet.h"

#include <QStringView>
#include <algorithm>

namespace {

// Case-insensitive comparison of the beginning of text (as long as prefix)
// with prefix: the order of the index, cut to the prefix's length, so the
// rows starting with prefix are one run of it.
int comparePrefix(const QString& text, const QString& prefix) {
  return QStringView(text).left(prefix.size()).compare(prefix, Qt::CaseInsensitive);
}

}  // namespace

bool PrefixIndex::servesField(const TField* field) {
  if (!field) return false;
  switch (field->DataType()) {
    case remote::FieldType::String:
    case remote::FieldType::FixedString:
    case remote::FieldType::WideString:
    case remote::FieldType::Memo: return true;
    default: return false;
  }
}

void PrefixIndex::clear() {
  m_dataSet = nullptr;
  m_field = nullptr;
  m_rows = {};
}

void PrefixIndex::build(TDataSet& ds, const TField* field) {
  if (&ds == m_dataSet && field == m_field && ds.contentVersion() == m_version) return;
  clear();
  if (!field || !ds.Active()) return;
  const int count = ds.RecordCount();
  // The texts are shared with the records; they are kept only while ordering.
  std::vector<QString> texts;
  texts.reserve(count);
  for (int row = 0; row < count; ++row) {
    const QVariant v = ds.valueAt(row, field);
    texts.push_back(v.isNull() ? QString() : v.toString());
  }
  m_rows.resize(count);
  for (int row = 0; row < count; ++row) m_rows[row] = row;
  std::sort(m_rows.begin(), m_rows.end(), [&texts](int a, int b) {
    const int c = texts[a].compare(texts[b], Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  m_dataSet = &ds;
  m_field = field;
  m_version = ds.contentVersion();
}

int PrefixIndex::firstRow(TDataSet& ds, const TField* field, const QString& prefix) {
  build(ds, field);
  if (m_rows.empty() || prefix.isEmpty()) return -1;
  auto textOf = [&](int row) {
    const QVariant v = ds.valueAt(row, field);
    return v.isNull() ? QString() : v.toString();
  };
  const auto begin = std::partition_point(m_rows.begin(), m_rows.end(), [&](int row) {
    return comparePrefix(textOf(row), prefix) < 0;
  });
  const auto end = std::partition_point(begin, m_rows.end(), [&](int row) {
    return comparePrefix(textOf(row), prefix) == 0;
  });
  // The run holds the matches in text order; the scan would meet the lowest row first.
  return begin == end ? -1 : *std::min_element(begin, end);
}
