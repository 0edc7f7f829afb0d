#pragma once
// Writes an empty one-page word-processing document (.docx): a Letter page
// with 30 mm side margins and 25 mm top and bottom margins, nothing on it.
#include <QString>

namespace reports {

// Creates the file (its folder must exist); raises Exception with a Spanish
// message when it cannot be written. An existing file is replaced.
void writeEmptyDocx(const QString& path);

}  // namespace reports
