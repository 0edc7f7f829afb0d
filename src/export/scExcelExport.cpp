#include "export/scExcelExport.h"

#include "export/SpreadsheetProgram.h"
#include "export/XlsxSheet.h"
#include "platform/db/Fields.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/Ui.h"
#include "reports/UGnEspera.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <malloc.h>

using remote::FieldType;

namespace {

const char* const kWaitText = "Exportando a Excel, espere por favor.";
constexpr int kMemoChars = 30000;
constexpr double kMaxColumnWidth = 255;  // the widest column the file format takes

// Sets the dataset's scroll handlers aside and freezes its controls, so the
// events the export lets run cannot move or repaint it; restores both.
class FrozenDataSet {
 public:
  explicit FrozenDataSet(TDataSet* ds) : m_ds(ds), m_before(ds->BeforeScroll), m_after(ds->AfterScroll) {
    ds->BeforeScroll = nullptr;
    ds->AfterScroll = nullptr;
    ds->DisableControls();
  }
  ~FrozenDataSet() {
    m_ds->BeforeScroll = m_before;
    m_ds->AfterScroll = m_after;
    m_ds->EnableControls();
  }
 private:
  TDataSet* m_ds;
  TDataSetNotifyEvent m_before, m_after;
};

// Lets pending events run between blocks of rows, at most every 25 ms:
// often enough for the wait window's clock and the user, while a long
// export does not spend its time in the event loop.
class EventPump {
 public:
  EventPump() { m_since.start(); }
  void pump() {
    if (m_since.elapsed() < 25) return;
    platform::ui().processMessages();
    m_since.restart();
  }
 private:
  QElapsedTimer m_since;
};

// Gives freed memory back to the system (the working-set trim of long exports).
void trimMemory() { malloc_trim(0); }

double serialOfDate(const QDate& d) { return double(QDate(1899, 12, 30).daysTo(d)); }
double serialOfTime(const QTime& t) { return t.msecsSinceStartOfDay() / 86400000.0; }

// The date serial of a date, time or date-time value; the date part of a
// time value is the zero day.
double dateSerial(const QVariant& v) {
  if (v.typeId() == QMetaType::QTime) return serialOfTime(v.toTime());
  if (v.typeId() == QMetaType::QDate) return serialOfDate(v.toDate());
  const QDateTime dt = v.toDateTime();
  return serialOfDate(dt.date()) + serialOfTime(dt.time());
}

// The text of a cell written without the program: memos are trimmed
// before and after the cut.
QString trimmedText(const TField& f) {
  QString s = f.AsString();
  if (f.DataType() == FieldType::Memo) s = s.trimmed().left(kMemoChars);
  return s.trimmed();
}

QString temporaryWorkbook(const QString& title) {
  QTemporaryFile t(QDir::tempPath() + u'/' + XlsxSheet::validSheetName(title) + QStringLiteral("-XXXXXX.xlsx"));
  t.setAutoRemove(false);
  if (!t.open()) throw Exception(QStringLiteral("No se pudo crear un archivo temporal en %1.").arg(QDir::tempPath()));
  return t.fileName();
}

}  // namespace

TscExcelExport::TscExcelExport(QObject* owner) : QObject(owner) {}
TscExcelExport::~TscExcelExport() = default;

void TscExcelExport::checkArguments() const {
  if (!m_dataset) throw Exception(QStringLiteral("Propiedad Dataset no ha sido asignada."));
  if (m_campos.isEmpty()) throw Exception(QStringLiteral("Los campos a Exportar no han sido asignados."));
  if (!m_dataset->Active() || m_dataset->IsEmpty())
    throw Exception(QStringLiteral("La consulta no contiene registros para exportar."));
  for (const QString& name : m_campos) {
    const TField* f = m_dataset->FindField(name);
    if (f && f->className().trimmed().toUpper() == u"TBLOBFIELD")
      throw Exception(QString::fromUtf8(
          "La consulta tiene campos Binarios los cuales no pueden ser exportados a MS Excel.\rValide por favor."));
  }
}

QVector<TField*> TscExcelExport::chosenFields() const {
  QVector<TField*> out;
  for (const QString& name : m_campos) out << m_dataset->FieldByName(name);
  return out;
}

QString TscExcelExport::sheetTitle() const {
  const QString t = m_title.trimmed();
  return t.isEmpty() ? QStringLiteral("VelmoR - ") + m_dataset->objectName() : t;
}

void TscExcelExport::ExportDataSet() {
  checkArguments();
  m_written.clear();
  const auto wait = TFrmEspera::Mostrar(QString::fromUtf8(kWaitText));
  FIntExcelVersion = excel::DetectarVersionExcel();
  FRecExcelRestrictions = excel::RestriccionesDeVersion(FIntExcelVersion);
  try {
    // Starting the workbook for the program is the step whose failure only
    // means the program is not available.
    gBoExcelInstalled = false;
    if (excel::HaySpreadsheet()) {
      try {
        const QString file = m_fileName.trimmed().isEmpty() ? temporaryWorkbook(sheetTitle()) : m_fileName.trimmed();
        FExcelWorksheet = std::make_unique<XlsxSheet>(file, sheetTitle());
        m_written = file;
        gBoExcelInstalled = true;
      } catch (const Exception&) {
        m_written.clear();
      }
    }
    if (gBoExcelInstalled) exportWithProgram();
    else exportWithoutProgram();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    const QString reason = errorText(e);
    // What was written is kept: shown in the program, or completed in the
    // file the user named.
    if (gBoExcelInstalled) {
      try { finishWithProgram(); } catch (const std::exception&) {}
    } else {
      FExcelWorksheet.reset();
    }
    throw Exception(QStringLiteral("Se produjo un error durante la exportación: ") + reason);
  }
}

// ---- with the spreadsheet program -------------------------------------

void TscExcelExport::exportWithProgram() {
  const QVector<TField*> fields = chosenFields();
  FrozenDataSet frozen(m_dataset);
  m_dataset->First();
  QVector<Column> columns;
  writeHeadersAndFormats(fields, columns);
  writeRows(columns);
  finishWithProgram();
}

void TscExcelExport::writeHeadersAndFormats(const QVector<TField*>& fields, QVector<Column>& columns) {
  for (int c = 0; c < fields.size(); ++c) {
    excel::LetraColumna(c + 1, FRecExcelRestrictions.MaxNumCols);  // raises past the last column
    TField* f = fields[c];
    FExcelWorksheet->writeText(0, c, f->DisplayName());
    // A date-time column shows its time when the record it starts at has one.
    const bool withTime = f->DataType() == FieldType::DateTime && !f->IsNull() &&
                          f->AsDateTime().time() != QTime(0, 0);
    Column col{f, Column::Number, f->DataType() == FieldType::Memo,
               FExcelWorksheet->format(excel::FormatoCelda(*f, withTime, FormatSettings))};
    if (excel::EsCampoTexto(*f)) col.kind = Column::Text;
    else if (excel::EsCampoFecha(*f)) col.kind = Column::Date;
    else if (f->DataType() == FieldType::Boolean) col.kind = Column::Boolean;
    columns << col;
    if (f->Size() > 30) FExcelWorksheet->setColumnWidth(c, f->Size() <= kMaxColumnWidth ? f->Size() : 30);
  }
}

void TscExcelExport::writeRows(const QVector<Column>& columns) {
  const int cols = columns.size();
  // One block of rows, filled record by record and written together.
  std::vector<QVariant> block(size_t(kBlockRows) * size_t(cols));
  int inBlock = 0;
  int firstRow = 1;  // data start below the headers
  EventPump events;
  auto flush = [&] {
    for (int r = 0; r < inBlock; ++r)
      for (int c = 0; c < cols; ++c) writeCell(firstRow + r, c, columns[c], block[size_t(r) * cols + c]);
    firstRow += inBlock;
    inBlock = 0;
    events.pump();
  };
  int records = 0;
  for (; !m_dataset->Eof(); m_dataset->Next()) {
    // Row 1 holds the headers, so the last sheet row takes the last record.
    if (records + 1 >= FRecExcelRestrictions.MaxNumRows) {
      flush();
      throw Exception(QString::fromUtf8("Se ha sobrepasado la cantidad de registros permitidos para la versión de Excel."));
    }
    QVariant* row = &block[size_t(inBlock) * cols];
    for (int c = 0; c < cols; ++c) row[c] = columns[c].field->Value();
    ++inBlock;
    ++records;
    if (inBlock == kBlockRows) flush();
    if (records % kTrimEvery == 0) trimMemory();
  }
  flush();
  trimMemory();
}

void TscExcelExport::writeCell(int row, int col, const Column& column, const QVariant& v) {
  if (v.isNull()) return;  // a null field gives an empty cell
  switch (column.kind) {
    case Column::Text: {
      // Most cells hold their own type: read it in place, convert the rest.
      QString s = v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData()) : v.toString();
      // A memo gives its first characters, trimmed after the cut.
      if (column.memo) s.truncate(kMemoChars);
      FExcelWorksheet->writeText(row, col, s.trimmed(), column.format);
      break;
    }
    case Column::Date: FExcelWorksheet->writeNumber(row, col, dateSerial(v), column.format); break;
    case Column::Boolean: FExcelWorksheet->writeBoolean(row, col, v.toBool()); break;
    case Column::Number: {
      const double d = v.typeId() == QMetaType::Double ? *static_cast<const double*>(v.constData()) : v.toDouble();
      FExcelWorksheet->writeNumber(row, col, d, column.format);
      break;
    }
  }
}

void TscExcelExport::finishWithProgram() {
  if (!FExcelWorksheet) return;
  auto sheet = std::move(FExcelWorksheet);
  sheet->close();
  if ((m_fileName.trimmed().isEmpty() || m_show) && !excel::MostrarEnSpreadsheet(m_written))
    throw Exception(QStringLiteral("No se pudo abrir el libro %1 en la hoja de cálculo.").arg(m_written));
}

// ---- without a spreadsheet program ------------------------------------

void TscExcelExport::exportWithoutProgram() {
  const QVector<TField*> fields = chosenFields();
  FrozenDataSet frozen(m_dataset);
  QString file = m_fileName.trimmed();
  if (file.isEmpty()) {
    file = platform::ui().saveFile(QStringLiteral("Guardar Como"), QDir::homePath(),
                                   QStringLiteral("Libro de Excel (*.xlsx)"));
    if (file.isEmpty()) return;  // cancelled: nothing written, nothing said
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".xlsx");
    if (QFile::exists(file)) QFile::remove(file);
  }
  FExcelWorksheet = std::make_unique<XlsxSheet>(file, m_dataset->objectName());
  m_written = file;
  for (int c = 0; c < fields.size(); ++c) FExcelWorksheet->writeText(0, c, fields[c]->DisplayLabel());
  int row = 1;
  EventPump events;
  for (m_dataset->First(); !m_dataset->Eof(); m_dataset->Next(), ++row) {
    if (row >= FRecExcelRestrictions.MaxNumRows)
      throw Exception(QString::fromUtf8("Se ha sobrepasado la cantidad de registros permitidos para la versión de Excel."));
    writePlainRow(fields, row);
    if (row % kBlockRows == 0) events.pump();
  }
  auto sheet = std::move(FExcelWorksheet);
  sheet->close();
  platform::ui().messageBox(QString::fromUtf8("Se ha generado el archivo Excel correctamente.\rValide por favor."),
                            QString(), platform::MsgIcon::Information, platform::MsgButtons::OK);
}

void TscExcelExport::writePlainRow(const QVector<TField*>& fields, int row) {
  const TFormatSettings& fs = FormatSettings;
  for (int c = 0; c < fields.size(); ++c) {
    const TField& f = *fields[c];
    if (f.IsNull()) continue;
    if (excel::EsCampoTexto(f)) {
      FExcelWorksheet->writeText(row, c, trimmedText(f));
    } else if (excel::EsCampoFlotante(f) || excel::EsCampoEntero(f)) {
      FExcelWorksheet->writeNumber(row, c, f.AsFloat(), FExcelWorksheet->format(excel::MascaraTextoNumerico(f, fs)));
    } else if (excel::EsCampoFecha(f)) {
      const QVariant v = f.Value();
      const double serial = dateSerial(v);
      const bool hasDate = serial >= 1 || serial <= -1;
      const bool hasTime = serial != double(qint64(serial));
      if (!hasDate && !hasTime) continue;
      QString format = f.DisplayFormat();
      if (format.isEmpty())
        format = hasDate && hasTime ? fs.ShortDateFormat + u' ' + fs.ShortTimeFormat
                 : hasDate          ? fs.ShortDateFormat
                                    : fs.ShortTimeFormat;
      FExcelWorksheet->writeNumber(row, c, serial, FExcelWorksheet->format(excel::TraducirFormatoFecha(format, fs)));
    } else if (f.DataType() == FieldType::Boolean) {
      FExcelWorksheet->writeBoolean(row, c, f.AsBoolean());
    }
  }
}
