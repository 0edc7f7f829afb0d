#include "platform/db/PrefixIndex.h"

#include "platform/db/TDataSet.h"

#include <QStringView>
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace {

// Case-insensitive comparison of the beginning of text (as long as prefix)
// with prefix: the order of the index, cut to the prefix's length, so the
// rows starting with prefix are one run of it.
int comparePrefix(const QString& text, const QString& prefix) {
  return QStringView(text).left(prefix.size()).compare(prefix, Qt::CaseInsensitive);
}

// The rank of each Latin-1 character's case folding among the foldings of
// all of them (ranks, not the foldings: the micro sign folds beyond Latin-1).
const std::array<uchar, 256>& latin1FoldRanks() {
  static const std::array<uchar, 256> ranks = [] {
    std::array<char32_t, 256> folded{};
    for (char32_t c = 0; c < 256; ++c) folded[c] = QChar::toCaseFolded(c);
    std::vector<char32_t> distinct(folded.begin(), folded.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::array<uchar, 256> r{};
    for (size_t c = 0; c < 256; ++c)
      r[c] = uchar(std::lower_bound(distinct.begin(), distinct.end(), folded[c]) - distinct.begin());
    return r;
  }();
  return ranks;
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

// The texts of the rows, kept only while ordering them, in one buffer: a
// string per row would leave the heap with as many small free blocks
// afterwards, and every later allocation slower.
struct PrefixIndex::Texts {
  std::vector<char16_t> chars;
  std::vector<size_t> starts;  // one per row, and the end
  bool latin1 = true;          // no character beyond Latin-1
  QStringView at(int row) const {
    const size_t from = starts[size_t(row)];
    return QStringView(chars.data() + from, qsizetype(starts[size_t(row) + 1] - from));
  }
};

void PrefixIndex::build(TDataSet& ds, const TField* field) {
  if (&ds == m_dataSet && field == m_field && ds.contentVersion() == m_version) return;
  clear();
  if (!field || !ds.Active()) return;
  const int count = ds.RecordCount();
  Texts texts;
  texts.starts.reserve(size_t(count) + 1);
  for (int row = 0; row < count; ++row) {
    texts.starts.push_back(texts.chars.size());
    const QVariant v = ds.valueAt(row, field);
    if (v.isNull()) continue;
    const QString text = v.toString();
    for (QChar c : text) texts.latin1 = texts.latin1 && c.unicode() <= 0xff;
    texts.chars.insert(texts.chars.end(), text.utf16(), text.utf16() + text.size());
  }
  texts.starts.push_back(texts.chars.size());
  m_rows.resize(size_t(count));
  for (int row = 0; row < count; ++row) m_rows[size_t(row)] = row;
  if (texts.latin1) sortByFoldRanks(texts);
  else sortByTexts(texts);
  m_blockMin.resize((m_rows.size() + kBlock - 1) / kBlock);
  for (size_t b = 0; b < m_blockMin.size(); ++b) {
    const size_t from = b * kBlock, to = std::min(from + kBlock, m_rows.size());
    m_blockMin[b] = *std::min_element(m_rows.begin() + ptrdiff_t(from), m_rows.begin() + ptrdiff_t(to));
  }
  m_dataSet = &ds;
  m_field = field;
  m_version = ds.contentVersion();
}

// Ties go by row, so the run of a beginning lists its rows in order within
// each text.
void PrefixIndex::sortByTexts(const Texts& texts) {
  std::sort(m_rows.begin(), m_rows.end(), [&texts](int a, int b) {
    const int c = texts.at(a).compare(texts.at(b), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
}

// The same order for Latin-1 texts, by bytes: the case-insensitive
// comparison compares the characters' case foldings, then the lengths, as
// a byte comparison of the foldings' ranks does, much faster.
void PrefixIndex::sortByFoldRanks(Texts& texts) {
  const std::array<uchar, 256>& rank = latin1FoldRanks();
  std::string keys(texts.chars.size(), '\0');
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = char(rank[texts.chars[i]]);
  texts.chars = {};
  const std::vector<size_t>& starts = texts.starts;
  auto key = [&](int row) {
    const size_t from = starts[size_t(row)];
    return std::string_view(keys).substr(from, starts[size_t(row) + 1] - from);
  };
  std::sort(m_rows.begin(), m_rows.end(), [&key](int a, int b) {
    const int c = key(a).compare(key(b));
    return c != 0 ? c < 0 : a < b;
  });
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
