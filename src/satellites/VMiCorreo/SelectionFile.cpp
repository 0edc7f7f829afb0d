/*
 * Turns a dataset, or the result of a SQL statement, into a semicolon-separated text file.
 * writeQuery opens the statement and passes the open dataset to write, which chooses the columns
 * once and uses that list for the header and the rows.
 */
#include "satellites/VMiCorreo/SelectionFile.h"

#include "platform/db/DbErrors.h"
#include "platform/db/Fields.h"
#include "platform/db/TClientDataSet.h"

#include <QSaveFile>
#include <QStringList>

namespace {

// Quotes a value only when it holds a separator, a quote or a line break, and doubles the inner
// quotes: a;"b" becomes "a;""b""".
QString csvValue(const QString& text) {
  if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
      !text.contains(QLatin1Char('\r')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

namespace SelectionFile {

int write(TDataSet& dataSet, const QString& path) {
  // Data goes to a temporary file that takes the place of path at commit(), so a failure before
  // that leaves an existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw Exception(QStringLiteral("No se puede escribir el archivo %1: %2").arg(path, file.errorString()));
  QList<TField*> fields;
  QStringList header;
  for (TField* f : dataSet.FieldList())
    if (f->IsDataField() && f->DataType() != remote::FieldType::Blob) {
      fields << f;
      header << csvValue(f->FieldName());
    }
  file.write("\xEF\xBB\xBF");  // spreadsheets then read the accents right
  file.write((header.join(QLatin1Char(';')) + QStringLiteral("\r\n")).toUtf8());
  for (int row = 0; row < dataSet.RecordCount(); ++row) {
    QStringList values;
    for (TField* f : fields) values << csvValue(dataSet.displayTextAt(row, f));
    file.write((values.join(QLatin1Char(';')) + QStringLiteral("\r\n")).toUtf8());
  }
  // commit() also fails after an earlier write error, which is why the single writes go unchecked.
  if (!file.commit())
    throw Exception(QStringLiteral("No se puede escribir el archivo %1: %2").arg(path, file.errorString()));
  return dataSet.RecordCount();
}

int writeQuery(TCustomRemoteServer* connection, const QString& sql, const QString& path) {
  TClientDataSet rows;
  rows.setProviderName(QStringLiteral("DtsPTemporal"));
  rows.setRemoteServer(connection);
  rows.setCommandText(sql);
  rows.Open();
  return write(rows, path);
}

}  // namespace SelectionFile
