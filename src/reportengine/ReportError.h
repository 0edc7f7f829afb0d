#pragma once
// The errors the report engine raises: a report that cannot be run (an
// unknown value, a missing dataset) and a template that cannot be read.
#include "platform/db/DbErrors.h"

namespace reportengine {

class EReportError : public Exception {
 public:
  using Exception::Exception;
};

// A template whose bytes are not a report this engine wrote: the report
// that was asked to load it keeps what it held.
class ETemplateError : public EReportError {
 public:
  using EReportError::EReportError;
};

}  // namespace reportengine
