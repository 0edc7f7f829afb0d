#pragma once
// Writes the notes of a dataset to a PDF file as a band report: a title,
// then per note its subject, dates, alert, lines and free text.
#include <QString>

class TDataSet;

namespace vminota {

// Throws std::runtime_error with the reason when the file cannot be written.
void writeNotesPdf(TDataSet& notas, const QString& titulo, const QString& path);

} // namespace vminota
