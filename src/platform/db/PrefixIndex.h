#pragma once
// PrefixIndex: the visible rows of a dataset ordered by one field's text,
// ignoring case, so the first row whose text starts with a given beginning
// is found without reading every record. It follows the dataset: once its
// records, values or filter changed, the next look-up orders them anew.
#include <QString>
#include <QtGlobal>
#include <vector>

class TDataSet;
class TField;

class PrefixIndex {
 public:
  // Orders the rows of field now, unless that is already done for the
  // dataset as it stands.
  void build(TDataSet& ds, const TField* field);
  // The first visible row (0-based) whose text starts with prefix, ignoring
  // case, as a scan from the top would find it; -1 when none.
  int firstRow(TDataSet& ds, const TField* field, const QString& prefix);
  // The field holds text (the searches a locate on a beginning does by text).
  static bool servesField(const TField* field);
  // Forgets the order (and its memory).
  void clear();

 private:
  const TDataSet* m_dataSet = nullptr;
  const TField* m_field = nullptr;
  quint64 m_version = 0;
  std::vector<int> m_rows;  // visible rows, by their text
  // The lowest row of each block of m_rows: a short beginning matches most
  // of the rows, and their lowest is then found without reading them all.
  static constexpr int kBlock = 256;
  std::vector<int> m_blockMin;
  int lowestRow(size_t begin, size_t end) const;
  struct Texts;
  void sortByTexts(const Texts& texts);
  void sortByFoldRanks(Texts& texts);
};
