#pragma once
// A list of text lines with a change notification, as statements and
// stored lists are written line by line. Text() joins the lines with CR LF
// and ends with a line break; setText() splits on CR LF, LF or CR.
// BeginUpdate/EndUpdate bracket several changes into one notification.
#include <QString>
#include <QStringList>
#include <functional>

class TStringList {
 public:
  TStringList() = default;
  TStringList(const QStringList& lines) : m_lines(lines) {}  // NOLINT: implicit on purpose
  // Copies the lines only; handlers and update state stay with each list.
  TStringList(const TStringList& o) : m_lines(o.m_lines) {}
  TStringList& operator=(const TStringList& o);

  int Count() const { return static_cast<int>(m_lines.size()); }
  QString Strings(int index) const { return m_lines.value(index); }
  QString operator[](int index) const { return m_lines.value(index); }
  void setStrings(int index, const QString& line);
  const QStringList& lines() const { return m_lines; }

  int Add(const QString& line);
  void Insert(int index, const QString& line);
  void Delete(int index);
  void Clear();
  int IndexOf(const QString& line) const;  // case-insensitive; -1 when absent
  // Replaces every line by those of other (one notification).
  void Assign(const TStringList& other) { setLines(other.m_lines); }
  void setLines(const QStringList& lines);

  QString Text() const;
  void setText(const QString& text);

  void BeginUpdate() { ++m_updateCount; }
  void EndUpdate();
  int UpdateCount() const { return m_updateCount; }

  // Raised after each change (at the outermost EndUpdate when bracketed).
  std::function<void()> OnChange;

  bool operator==(const TStringList& o) const { return m_lines == o.m_lines; }

 private:
  void changed();

  QStringList m_lines;
  int m_updateCount = 0;
  bool m_pendingChange = false;
};
