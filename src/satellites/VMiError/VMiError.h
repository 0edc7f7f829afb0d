#pragma once
// The suite's error display: PGnMostrarError shows an error window with the
// message, the kind of error and expandable details. Callers pass the error
// as a VMiErrorInfo; when it names the caller's Ui, the window runs through
// that Ui (so tests drive it), else the library shows it itself.
#include "platform/Export.h"

#include <cstdint>

namespace platform {
class Ui;
}

// Kind letters (third argument).
#define VMIERROR_KIND_RESOURCES u"R"  // out of system resources
#define VMIERROR_KIND_DATABASE u"D"   // database error
#define VMIERROR_KIND_CONVERT u"C"    // conversion error
#define VMIERROR_KIND_OTHER u"X"      // any other error
#define VMIERROR_KIND_GENERAL u"G"    // no error object

// The error object (fourth argument). Texts are zero-terminated UTF-16; any
// of them may be null.
struct VMiErrorInfo {
  int size;                   // sizeof(VMiErrorInfo)
  const char16_t* className;  // class of the error ("EDatabaseError"...)
  const char16_t* message;    // the user's message
  const char16_t* details;    // more text for the details part
  platform::Ui* ui;           // the caller's Ui; null: the library's own window
};

extern "C" {
// window: the calling form's QWidget* (parent of the window, may be null);
// title: the form's title; kind: one of the letters above; error: null for
// kind "G"; reserved: 0.
VELMOR_EXPORT void PGnMostrarError(void* window, const char16_t* title, const char16_t* kind,
                                   const VMiErrorInfo* error, std::intptr_t reserved);
}
