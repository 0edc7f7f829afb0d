#pragma once
// The launch marker left by the suite's menu program: read once and cleared
// at start-up, through the parameters library ("VMiParams.dll", exports
// GetParams/SetParams) and through the registry value "CusVerK" of the key
// "CoSymUndoAsq". Only the presence of a marker matters.
#include <QString>

class LaunchMarker {
 public:
  struct Result {
    QString marker1;  // from the parameters library
    QString marker2;  // from the registry
    bool present() const { return !marker1.isEmpty() || !marker2.isEmpty(); }
  };

  // Reads and clears both channels. A missing library or key gives nothing.
  static Result readAndClear();

  inline static const QString kRegistryKey = QStringLiteral("CoSymUndoAsq");
  inline static const QString kRegistryValue = QStringLiteral("CusVerK");
};
