/*
 * Reads the setting anew on each call, so the check and the launch follow its current value.
 */
#include "export/SpreadsheetProgram.h"

#include "platform/ui/Ui.h"

#include <QStandardPaths>

namespace excel {

namespace {
const char* const kSetting = "VELMOR_SPREADSHEET";
}

bool HaySpreadsheet() {
  // Blanks trim to empty and count as none; only an unset variable falls through to xdg-open.
  if (qEnvironmentVariableIsSet(kSetting)) return !qEnvironmentVariable(kSetting).trimmed().isEmpty();
  return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
}

bool MostrarEnSpreadsheet(const QString& fileName) {
  const QString program = qEnvironmentVariable(kSetting).trimmed();
  if (!program.isEmpty()) return platform::ui().startProgram(program, {fileName});
  return platform::ui().shellOpen(fileName);
}

}  // namespace excel
