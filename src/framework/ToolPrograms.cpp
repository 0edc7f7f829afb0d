/*
 * Finds a calculator command and launches it, turning both a missing program and a failed start
 * into exceptions for the caller.
 */
#include "framework/ToolPrograms.h"

#include "platform/db/DbErrors.h"
#include "platform/ui/Ui.h"

#include <QProcess>
#include <QStandardPaths>

namespace ToolPrograms {

QStringList calculator() {
  const QString setting = qEnvironmentVariable("VELMOR_CALCULATOR").trimmed();
  // Splits on spaces and honours double quotes, so a quoted path with spaces stays one element.
  if (!setting.isEmpty()) return QProcess::splitCommand(setting);
  for (const char* name : {"gnome-calculator", "kcalc", "galculator", "qalculate-gtk", "mate-calc", "xcalc"}) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    // The order of the names is the preference; a found path stands alone, without arguments.
    if (!found.isEmpty()) return {found};
  }
  return {};
}

void startCalculator() {
  const QStringList command = calculator();
  if (command.isEmpty())
    throw Exception(QStringLiteral("No se encontró una calculadora en el equipo. Indique su programa en la "
                                   "variable VELMOR_CALCULATOR."));
  if (!platform::ui().startProgram(command.first(), command.mid(1)))
    throw Exception(QStringLiteral("No se ha sido posible iniciar la calculadora: ") + command.first() +
                    QLatin1Char('.'));
}

}  // namespace ToolPrograms
