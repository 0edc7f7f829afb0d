/*
 * Wraps one libxlsxwriter workbook with a single sheet and turns the library's error codes into
 * exceptions. Construction opens both, the write calls fill cells by zero-based row and column,
 * and close() or the destructor writes the file out.
 */
#include "export/XlsxSheet.h"

#include "platform/db/DbErrors.h"

#include <xlsxwriter.h>

XlsxSheet::XlsxSheet(const QString& fileName, const QString& sheetName) {
  lxw_workbook_options options{};
  // Keeps only the current row in memory, so cells must be written in row order; a finished row
  // cannot be changed.
  options.constant_memory = LXW_TRUE;
  options.use_zip64 = LXW_TRUE;  // large exports pass 4 GB of sheet text
  const QByteArray path = fileName.toUtf8();
  m_book = workbook_new_opt(path.constData(), &options);
  if (!m_book) throw Exception(QStringLiteral("No se pudo crear el archivo %1.").arg(fileName));
  m_sheet = workbook_add_worksheet(m_book, validSheetName(sheetName).toUtf8().constData());
  if (!m_sheet) {
    // The destructor does not run when a constructor throws, so the workbook is closed here.
    workbook_close(m_book);
    m_book = nullptr;
    throw Exception(QStringLiteral("No se pudo crear la hoja %1.").arg(sheetName));
  }
}

XlsxSheet::~XlsxSheet() {
  // An unclosed workbook is still written, so what was exported is kept.
  if (m_book && !m_closed) workbook_close(m_book);
}

QString XlsxSheet::validSheetName(const QString& name) {
  QString out = name;
  for (QChar& c : out)
    if (QStringLiteral("[]:*?/\\").contains(c)) c = u'_';
  // Spreadsheets accept sheet names of at most 31 characters.
  out = out.left(31);
  return out.isEmpty() ? QStringLiteral("Hoja1") : out;
}

// Each code gets one format, shared by its cells and owned by the workbook; null means the general
// format.
lxw_format* XlsxSheet::format(const QString& numFormat) {
  if (numFormat.isEmpty()) return nullptr;
  auto it = m_formats.constFind(numFormat);
  if (it != m_formats.constEnd()) return it.value();
  lxw_format* f = workbook_add_format(m_book);
  format_set_num_format(f, numFormat.toUtf8().constData());
  m_formats.insert(numFormat, f);
  return f;
}

void XlsxSheet::check(int error) const {
  if (error != LXW_NO_ERROR)
    throw Exception(QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error))));
}

void XlsxSheet::writeText(int row, int col, const QString& text, Format f) {
  // Converted into one kept buffer: no allocation per cell once it is big enough.
  m_utf8.resize(m_encoder.requiredSpace(text.size()) + 1);
  // appendToBuffer adds no terminator but returns the end of the text; the extra byte reserved
  // above holds the zero.
  char* end = m_encoder.appendToBuffer(m_utf8.data(), text);
  *end = '\0';
  check(worksheet_write_string(m_sheet, row, col, m_utf8.constData(), f));
}

void XlsxSheet::writeNumber(int row, int col, double value, Format f) {
  check(worksheet_write_number(m_sheet, row, col, value, f));
}

void XlsxSheet::writeBoolean(int row, int col, bool value) {
  check(worksheet_write_boolean(m_sheet, row, col, value ? 1 : 0, nullptr));
}

void XlsxSheet::setColumnWidth(int col, double width) {
  check(worksheet_set_column(m_sheet, col, col, width, nullptr));
}

void XlsxSheet::close() {
  if (m_closed) return;
  // Set before the call, since workbook_close frees the workbook even when it fails and the
  // destructor must not close it again.
  m_closed = true;
  check(workbook_close(m_book));
}
