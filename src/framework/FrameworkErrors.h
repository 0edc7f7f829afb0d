#pragma once
// Errors raised by the master form's own logic: a general error carrying
// the user's message and a conversion error (text that is not a number).
#include <QString>
#include <stdexcept>

namespace framework {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const QString& message)
      : std::runtime_error(message.toStdString()), m_message(message) {}
  const QString& message() const { return m_message; }
 private:
  QString m_message;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Decimal integer of a text, as the platform converts it: surrounding blanks
// are not accepted; raises EConvertError "'<text>' is not a valid integer value".
int strToInt(const QString& text);

} // namespace framework
