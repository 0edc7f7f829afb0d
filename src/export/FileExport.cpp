#include "export/FileExport.h"

#include "platform/db/DataPacketXml.h"
#include "platform/db/TClientDataSet.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

namespace exports {

namespace {

void writeBytes(const QString& fileName, const QByteArray& bytes) {
  QFile out(fileName);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
    throw EDatabaseError(QStringLiteral("No se pudo escribir el archivo '%1': %2").arg(fileName, out.errorString()));
}

// Puts the dataset back as it was, also on error.
class CursorKeeper {
 public:
  explicit CursorKeeper(TDataSet& ds) : m_ds(ds), m_mark(ds.GetBookmark()) { ds.DisableControls(); }
  ~CursorKeeper() {
    try {
      if (m_ds.BookmarkValid(m_mark)) m_ds.GotoBookmark(m_mark);
    } catch (...) {
      // the record is gone: stay where the export stopped
    }
    m_ds.FreeBookmark(m_mark);
    m_ds.EnableControls();
  }
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  TDataSet& m_ds;
  TBookmark m_mark;
};

}  // namespace

bool isAuditField(const QString& fieldName) {
  // Compared in any case: a field name in the other case than the query's
  // must not hand the audit fields to a user who is not an auditor.
  for (const char* audit : {"ACT_USUA", "ACT_HORA", "ACT_ESTA"})
    if (fieldName.compare(QLatin1String(audit), Qt::CaseInsensitive) == 0) return true;
  return false;
}

QVector<TField*> textFields(const TDataSet& ds, const TextOptions& options) {
  const bool auditor = options.userType == QLatin1String("A");
  QVector<TField*> out;
  for (TField* f : ds.FieldList()) {
    if (f->Calculated() || f->Lookup()) continue;
    if (!auditor && isAuditField(f->FieldName())) continue;
    out.append(f);
  }
  return out;
}

void writeText(TDataSet& ds, const QString& fileName, const TextOptions& options) {
  const QVector<TField*> fields = textFields(ds, options);
  QString text;
  QStringList values;
  values.reserve(fields.size());
  std::exception_ptr failure;
  {
    // The records are read in place (as the grid reads them), so the
    // cursor, its scroll events and the controls are left alone.
    CursorKeeper keep(ds);
    try {
      const int count = ds.RecordCount();
      for (int row = 0; row < count; ++row) {
        values.clear();
        for (TField* f : fields) values.append(f->textOf(ds.valueAt(row, f), false));
        text += values.join(QLatin1Char('\t'));
        text += QLatin1String("\r\n");
      }
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // The workstation's code page (UTF-8 on this platform).
  QStringEncoder encode(QStringConverter::System);
  writeBytes(fileName, encode(text));
  if (failure) std::rethrow_exception(failure);
}

void writeXml(TDataSet& ds, const QString& fileName) {
  if (auto* cds = dynamic_cast<TClientDataSet*>(&ds)) {
    cds->SaveToFile(fileName, dfXML);
    return;
  }
  writeBytes(fileName, DataPacketXml::write(ds));
}

QString withExtension(const QString& fileName, const QString& extension) {
  if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty()) return fileName;
  return fileName + QLatin1Char('.') + extension;
}

}  // namespace exports
