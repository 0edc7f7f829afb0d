#pragma once
// One workbook with one sheet written through libxlsxwriter in
// constant-memory mode: rows go straight to the file in order, so memory
// stays flat whatever the row count. Cells are typed (text, number,
// Boolean, date serial) and carry a cached format per number-format code.
#include <QHash>
#include <QString>
#include <QStringEncoder>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

class XlsxSheet {
 public:
  // Opens fileName for writing; throws Exception when it cannot.
  XlsxSheet(const QString& fileName, const QString& sheetName);
  ~XlsxSheet();
  XlsxSheet(const XlsxSheet&) = delete;
  XlsxSheet& operator=(const XlsxSheet&) = delete;

  // A cell format with a number-format code (nullptr for an empty code),
  // made once and kept for the workbook's life.
  using Format = lxw_format*;
  Format format(const QString& numFormat);

  // Rows and columns are 0-based; rows must come in order.
  void writeText(int row, int col, const QString& text, Format f = nullptr);
  void writeNumber(int row, int col, double value, Format f = nullptr);
  void writeBoolean(int row, int col, bool value);
  void setColumnWidth(int col, double width);
  // Writes the file. Throws Exception with the library's reason on failure.
  void close();

  // A sheet name the file format accepts: no []:*?/\ and at most 31 characters.
  static QString validSheetName(const QString& name);

 private:
  void check(int error) const;
  lxw_workbook* m_book = nullptr;
  lxw_worksheet* m_sheet = nullptr;
  QHash<QString, lxw_format*> m_formats;
  bool m_closed = false;
  QByteArray m_utf8;  // reused for every text cell
  QStringEncoder m_encoder{QStringEncoder::Utf8};
};
