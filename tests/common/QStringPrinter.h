#pragma once
// Prints QString values as quoted text in GoogleTest failure messages
// (found by argument-dependent lookup, so it sits beside QString).
#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
