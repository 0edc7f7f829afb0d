#pragma once
// Shared helpers of the fuzz targets: the input cut into text pieces, and a
// property check that stops the run with the input's story on failure.
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

inline std::string_view bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input as UTF-8 text cut at every "\x01": a target that needs several
// texts (a statement, a company code, a condition) takes them in order;
// missing pieces are empty.
inline QStringList pieces(const uint8_t* data, size_t size, int count) {
  QStringList out = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size))
                        .split(QChar(1));
  while (out.size() < count) out << QString();
  return out;
}

// A broken property: what was expected, what came, then abort so libFuzzer
// keeps the input.
[[noreturn]] inline void broken(const char* what, const QString& detail = QString()) {
  std::fprintf(stderr, "property broken: %s\n%s\n", what, detail.toUtf8().constData());
  std::abort();
}

inline void require(bool holds, const char* what, const QString& detail = QString()) {
  if (!holds) broken(what, detail);
}

}  // namespace fuzz
