/*
 * Finds a word processor command and starts it on a document. The setting decides alone when it is
 * not blank; the fixed candidates are tried, in order, only without it.
 */
#include "reports/WordProcessor.h"

#include "platform/ui/Ui.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace reports {

namespace {

QString findProgram(const QString& name) {
  if (QFileInfo(name).isAbsolute()) return QFileInfo(name).isExecutable() ? name : QString();
  return QStandardPaths::findExecutable(name);
}

}  // namespace

ProgramCommand wordProcessor() {
  const QString setting = qEnvironmentVariable("VELMOR_WORD_PROCESSOR").trimmed();
  if (!setting.isEmpty()) {
    // For "soffice --writer" the first part is taken out as the program and parts keeps only
    // --writer.
    QStringList parts = QProcess::splitCommand(setting);
    if (parts.isEmpty()) return {};
    const QString program = findProgram(parts.takeFirst());
    // A configured program that cannot be found gives an empty command; the candidates below are
    // not tried in its place.
    if (program.isEmpty()) return {};
    return {program, parts};
  }
  const std::pair<const char*, QStringList> candidates[] = {
      {"lowriter", {}}, {"libreoffice", {QStringLiteral("--writer")}}, {"soffice", {QStringLiteral("--writer")}},
      {"abiword", {}}};
  for (const auto& [name, args] : candidates) {
    const QString program = findProgram(QString::fromLatin1(name));
    if (!program.isEmpty()) return {program, args};
  }
  return {};
}

bool openInWordProcessor(const QString& document) {
  const ProgramCommand cmd = wordProcessor();
  if (cmd.program.isEmpty()) return false;
  // The document goes as one argument of its own, never through a shell.
  return platform::ui().startProgram(cmd.program, cmd.args + QStringList{document});
}

}  // namespace reports
