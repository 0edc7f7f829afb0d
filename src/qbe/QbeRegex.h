#pragma once
// A compiled PCRE2 pattern over QString text (UTF-16 code units), for the
// expression rules of the query dialog: does a text match, and the text
// with every match replaced.
#include <QString>

class QbeRegex {
 public:
  // caseless: letters match without regard to case. Throws std::runtime_error
  // when the pattern does not compile (a programming error).
  explicit QbeRegex(const QString& pattern, bool caseless = true);
  ~QbeRegex();
  QbeRegex(const QbeRegex&) = delete;
  QbeRegex& operator=(const QbeRegex&) = delete;

  // True when the pattern matches somewhere in text.
  bool matches(const QString& text) const;
  // text with every match replaced by replacement (taken literally).
  QString replaceAll(const QString& text, const QString& replacement) const;

 private:
  void* m_code = nullptr;  // pcre2_code_16
};
