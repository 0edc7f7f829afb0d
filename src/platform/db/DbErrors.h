#pragma once
// The errors of the system, one family under Exception: the dataset
// layer's, and remote::RemoteError (platform/db/RemoteTypes.h) raised by the
// server and its transports. Every error carries the user's message
// (Spanish) as a QString; what() gives the same text in UTF-8. EAbort is the
// silent error: Abort() raises it to stop an operation, and code that shows
// errors to the user skips it.
#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(const QString& message)
      : m_message(message), m_utf8(message.toStdString()) {}
  const QString& Message() const { return m_message; }
  const QString& message() const { return m_message; }
  const char* what() const noexcept override { return m_utf8.c_str(); }
 private:
  QString m_message;
  std::string m_utf8;
};

// A general dataset error (field not found, not in edit mode, required field...).
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// A text that cannot be converted to the value a field or a function expects.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// The silent error. Never shown to the user.
class EAbort : public Exception {
 public:
  EAbort() : Exception(QStringLiteral("Operación cancelada")) {}
};

// Stops the current operation silently.
[[noreturn]] inline void Abort() { throw EAbort(); }

// Raises EDatabaseError with the given message.
[[noreturn]] inline void DatabaseError(const QString& message) { throw EDatabaseError(message); }

// The user's text of any error: the message of this family, what() (read
// as UTF-8) of any other std::exception.
inline QString errorText(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->message();
  return QString::fromUtf8(e.what());
}
