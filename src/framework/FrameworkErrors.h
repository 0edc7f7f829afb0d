#pragma once
// The errors the master form's logic raises are the platform's: a general
// error carrying the user's message, and the conversion error.
#include "platform/db/DbErrors.h"

namespace framework {
using Exception = ::Exception;
using EConvertError = ::EConvertError;
} // namespace framework
