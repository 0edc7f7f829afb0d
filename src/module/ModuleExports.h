#pragma once
// The C-linkage entry points of the module library (libCNmDalvo.so), as the
// host resolves them by name. Texts of the W forms are zero-terminated
// UTF-16; the other forms take and give COM strings (platform/ComString.h,
// the caller frees returned ones). A window handle is the form's QWidget*.
// CambiarTamanoW raises EConvertError (platform/db/DbErrors.h) to the caller
// when a text is not a decimal integer.
#include "platform/ComString.h"

namespace module_exports {

using VMiLoadDllWFn = void* (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                const char16_t*);
using VMiLoadDllFn = void* (*)(ComStr, ComStr, ComStr, ComStr, ComStr, ComStr, ComStr, ComStr, ComStr);
using VMiUnLoadDllFn = void (*)();
using CambiarAlturaFn = void (*)(int alto);
using CambiarTamanoFn = void (*)(int alto, int ancho);
using CambiarTamanoWFn = void (*)(const char16_t* alto, const char16_t* ancho);
using ServerTextFn = ComStr (*)();                                   // getServerGuidNet...
using ServerTextWFn = const char16_t* (*)(const char16_t** out);     // getServerGuidNetW...
using PFormCreateFn = void* (*)(void* hostWindow);

}  // namespace module_exports

// The exports themselves (for code linked with them, e.g. tests).
extern "C" {
void* VMiLoadDllW(const char16_t* a1, const char16_t* a2, const char16_t* a3, const char16_t* a4,
                  const char16_t* a5, const char16_t* a6, const char16_t* a7, const char16_t* a8,
                  const char16_t* a9);
void* VMiLoadDll(ComStr a1, ComStr a2, ComStr a3, ComStr a4, ComStr a5, ComStr a6, ComStr a7,
                 ComStr a8, ComStr a9);
void VMiUnLoadDll();
void CambiarAltura(int Alto);
void CambiarTamano(int Alto, int Ancho);
void CambiarTamanoW(const char16_t* Alto, const char16_t* Ancho);
ComStr getServerGuidNet();
ComStr getServerNameNet();
ComStr getServerPublicT();
const char16_t* getServerGuidNetW(const char16_t** out);
const char16_t* getServerNameNetW(const char16_t** out);
const char16_t* getServerPublicTW(const char16_t** out);
void* PFormCreate(void* hostWindow);
}
