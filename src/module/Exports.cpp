// The exported entry points of the module library, with C linkage.
#include "module/EntryPoints.h"
#include "module/ModuleExports.h"
#include "module/ModuleIdentity.h"
#include "module/ModuleObjects.h"
#include "platform/ComString.h"
#include "platform/Export.h"

#include <QWidget>

namespace {

// The module's objects come from the factory source linked with these
// exports (ModuleObjects.h); one registered earlier is kept.
void ensureFactory() {
  // Registering sets the flag tested here, so the installation runs once and later loads reuse the
  // same factory.
  if (!module::hasModuleFactory()) module::installModuleObjects();
}

// A null argument becomes an empty text, so callers may leave arguments out.
QString text(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

// Hands out the constant itself, through the result and, when out is not null, through out as
// well. Nothing is allocated: the caller must not free it, and it is valid only while the library
// stays loaded.
const char16_t* giveW(const char16_t* value, const char16_t** out) {
  if (out) *out = value;
  return value;
}

}  // namespace

extern "C" {

// Arguments count from 1 but are stored from 0: a4, the server, becomes args[3]. The result is a
// QWidget* as void*, null when no form was created.
VELMOR_EXPORT void* VMiLoadDllW(const char16_t* a1, const char16_t* a2, const char16_t* a3,
                                const char16_t* a4, const char16_t* a5, const char16_t* a6,
                                const char16_t* a7, const char16_t* a8, const char16_t* a9) {
  ensureFactory();
  module::LoadArguments a{{text(a1), text(a2), text(a3), text(a4), text(a5), text(a6), text(a7),
                           text(a8), text(a9)}};
  return module::loadModule(a);
}

VELMOR_EXPORT void* VMiLoadDll(ComStr a1, ComStr a2, ComStr a3, ComStr a4, ComStr a5, ComStr a6,
                               ComStr a7, ComStr a8, ComStr a9) {
  using platform::comToQString;
  ensureFactory();
  module::LoadArguments a{{comToQString(a1), comToQString(a2), comToQString(a3), comToQString(a4),
                           comToQString(a5), comToQString(a6), comToQString(a7), comToQString(a8),
                           comToQString(a9)}};
  return module::loadModule(a);
}

// The factory stays registered, so a later load can create fresh objects.
VELMOR_EXPORT void VMiUnLoadDll() { module::unloadModule(); }

// Leaves the width limit as it was. A height of 18 or less lifts the height limit.
VELMOR_EXPORT void CambiarAltura(int Alto) { module::changeHeight(Alto); }

// For example 800 and 1200 limit the form to 782 high and 1198 wide.
VELMOR_EXPORT void CambiarTamano(int Alto, int Ancho) { module::changeSize(Alto, Ancho); }

// With a form present, a null or empty text raises EConvertError like any other non-number;
// without one the call returns before converting.
VELMOR_EXPORT void CambiarTamanoW(const char16_t* Alto, const char16_t* Ancho) {
  module::changeSize(text(Alto), text(Ancho));
}

VELMOR_EXPORT ComStr getServerGuidNet() {
  return platform::comAlloc(QString::fromUtf16(module::identity::kServerGUIDNet));
}
VELMOR_EXPORT ComStr getServerNameNet() {
  return platform::comAlloc(QString::fromUtf16(module::identity::kServerNameNet));
}
VELMOR_EXPORT ComStr getServerPublicT() {
  return platform::comAlloc(QString::fromUtf16(module::identity::kPublicKeyToken));
}

VELMOR_EXPORT const char16_t* getServerGuidNetW(const char16_t** out) {
  return giveW(module::identity::kServerGUIDNet, out);
}
VELMOR_EXPORT const char16_t* getServerNameNetW(const char16_t** out) {
  return giveW(module::identity::kServerNameNet, out);
}
VELMOR_EXPORT const char16_t* getServerPublicTW(const char16_t** out) {
  return giveW(module::identity::kPublicKeyToken, out);
}

// hostWindow is cast unchecked, so it must be null or a real QWidget*. An exception during
// creation is shown in a message box and gives null.
VELMOR_EXPORT void* PFormCreate(void* hostWindow) {
  ensureFactory();
  return module::createBareForm(static_cast<QWidget*>(hostWindow));
}

}  // extern "C"
