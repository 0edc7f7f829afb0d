#pragma once
// Writes the notes of a dataset as a plain printed list to a PDF file: a
// title, then per note its subject, dates, alert, lines and free text.
#include <QString>

class TDataSet;

namespace vminota {

// Throws std::runtime_error with the reason when the file cannot be written.
void writeNotesPdf(TDataSet& notas, const QString& titulo, const QString& path);

} // namespace vminota
