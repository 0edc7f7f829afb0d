#pragma once
// The note printing library: PImprimirNota prints the notes a user sees for
// a form or a field value as a PDF list (one block per note) under the suite
// root, "Notas/<form>.pdf", and opens it with the desktop's program.
#include "platform/Export.h"

// Arguments in this order: the application's window (QWidget*, may be
// null), the server connection of the notes (TCustomRemoteServer*), then
// zero-terminated UTF-16 texts: user code, form name, field name, field
// value text, alias text and the notes statement (its :PST_ parameters are
// filled from the texts before).
using PImprimirNotaFn = void (*)(void* window, void* server, const char16_t* usuario, const char16_t* forma,
                                 const char16_t* campo, const char16_t* valor, const char16_t* alias,
                                 const char16_t* sql);

extern "C" {
VELMOR_EXPORT void PImprimirNota(void* window, void* server, const char16_t* usuario, const char16_t* forma,
                                 const char16_t* campo, const char16_t* valor, const char16_t* alias,
                                 const char16_t* sql);
// Where the last PImprimirNota wrote its PDF (empty before the first); for the caller and tests.
VELMOR_EXPORT const char16_t* VMiNotaUltimoArchivo();
}
