#pragma once
// The word processor the merge documents open in: the command in the
// setting VELMOR_WORD_PROCESSOR (program and its leading arguments), else
// the first writer program found on PATH.
#include <QString>
#include <QStringList>

namespace reports {

struct ProgramCommand {
  QString program;  // full path; empty when none was found
  QStringList args;  // put before the document's path
};

ProgramCommand wordProcessor();

// Starts the word processor on a document. False (nothing started) when no
// word processor is configured or found, or it could not be started.
bool openInWordProcessor(const QString& document);

}  // namespace reports
