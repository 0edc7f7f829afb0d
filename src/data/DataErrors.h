#pragma once
// How the data-access units raise errors and read the text of any error.
#include <QString>
#include <exception>

namespace data {

// Raises a general error (Exception, platform/db/DbErrors.h) carrying text.
[[noreturn]] void raiseError(const QString& text);

// The user's text of an error: the message of our own error classes and of
// remote::RemoteError, what() of any other std::exception.
QString errorText(const std::exception& e);

}  // namespace data
