/*
 * Reads the launch marker from the parameters library and the registry and blanks each one after
 * reading, so a later start does not see the same marker again.
 */
#include "framework/LaunchMarker.h"
#include "platform/ComString.h"
#include "platform/LibraryLoader.h"
#include "platform/Registry.h"

LaunchMarker::Result LaunchMarker::readAndClear() {
  Result r;
  platform::LibraryLoader params(QStringLiteral("VMiParams.dll"));
  if (params.load()) {
    using GetFn = ComStr (*)();
    using SetFn = void (*)(ComStr);
    auto get = params.function<GetFn>("GetParams");
    auto set = params.function<SetFn>("SetParams");
    // Both exports are required before either is called, so a marker that could not be cleared is
    // not read.
    if (get && set) {
      r.marker1 = platform::ComString::adopt(get()).toQString();
      platform::ComString empty{QString()};
      set(empty.get());
    }
  }
  platform::Registry reg;
  if (reg.keyExists(kRegistryKey)) {
    r.marker2 = reg.readString(kRegistryKey, kRegistryValue);
    reg.writeString(kRegistryKey, kRegistryValue, QString());
  }
  return r;
}
