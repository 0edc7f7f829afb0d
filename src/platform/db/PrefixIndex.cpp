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
  m_blockMin = {};
}

void PrefixIndex::build(TDataSet& ds, const TField* field) {
  if (&ds == m_dataSet && field == m_field && ds.contentVersion() == m_version) return;
  clear();
  if (!field || !ds.Active()) return;
  const int count = ds.RecordCount();
  // The texts are kept only while ordering, in one buffer: a string per row
  // would leave the heap with as many small free blocks afterwards, and
  // every later allocation slower.
  std::vector<char16_t> chars;
  std::vector<size_t> starts;
  starts.reserve(size_t(count) + 1);
  for (int row = 0; row < count; ++row) {
    starts.push_back(chars.size());
    const QVariant v = ds.valueAt(row, field);
    if (v.isNull()) continue;
    const QString text = v.toString();
    chars.insert(chars.end(), text.utf16(), text.utf16() + text.size());
  }
  starts.push_back(chars.size());
  auto textOf = [&](int row) {
    return QStringView(chars.data() + starts[size_t(row)], qsizetype(starts[size_t(row) + 1] - starts[size_t(row)]));
  };
  m_rows.resize(count);
  for (int row = 0; row < count; ++row) m_rows[row] = row;
  std::sort(m_rows.begin(), m_rows.end(), [&textOf](int a, int b) {
    const int c = textOf(a).compare(textOf(b), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  m_blockMin.resize((m_rows.size() + kBlock - 1) / kBlock);
  for (size_t b = 0; b < m_blockMin.size(); ++b) {
    const size_t from = b * kBlock, to = std::min(from + kBlock, m_rows.size());
    m_blockMin[b] = *std::min_element(m_rows.begin() + ptrdiff_t(from), m_rows.begin() + ptrdiff_t(to));
  }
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
  if (begin == end) return -1;
  return lowestRow(size_t(begin - m_rows.begin()), size_t(end - m_rows.begin()));
}

// The lowest row of m_rows[begin, end): the whole blocks by their minimum,
// the ends of the range row by row.
int PrefixIndex::lowestRow(size_t begin, size_t end) const {
  int lowest = m_rows[begin];
  size_t i = begin;
  for (; i < end && i % kBlock != 0; ++i) lowest = std::min(lowest, m_rows[i]);
  for (; i + kBlock <= end; i += kBlock) lowest = std::min(lowest, m_blockMin[i / kBlock]);
  for (; i < end; ++i) lowest = std::min(lowest, m_rows[i]);
  return lowest;
}
