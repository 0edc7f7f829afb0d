/*
 * Runs the notes statement over the given connection, writes the rows to a PDF named after the
 * form and hands that file to the desktop. Standard exceptions raised on the way end in a warning
 * box instead of crossing the C interface. The path of the last PDF stays in a file-wide string,
 * which the second exported function exposes.
 */
#include "satellites/VMiNota/VMiNota.h"
#include "platform/SuitePaths.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TCustomRemoteServer.h"
#include "platform/ui/Ui.h"
#include "satellites/VMiNota/NotesPdf.h"

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>
#include <exception>

namespace {

QString text(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }
QString g_last;

// A form name as a file name: letters, digits, '-' and '_' only.
QString safeName(const QString& s) {
  QString out;
  // Characters are replaced one for one, so "Frm Notas/1" gives "Frm_Notas_1"; a blank name falls
  // back to "notas".
  for (QChar c : s.trimmed()) out += c.isLetterOrNumber() || c == u'-' || c == u'_' ? c : QChar(u'_');
  return out.isEmpty() ? QStringLiteral("notas") : out;
}

void setParam(TClientDataSet& d, const char* name, const QString& v) {
  // A parameter that is not found is skipped, so a statement need not use them all.
  if (TParam* p = d.Params().FindParam(QLatin1String(name))) p->setAsString(v);
}

} // namespace

extern "C" void PImprimirNota(void* window, void* server, const char16_t* usuario, const char16_t* forma,
                              const char16_t* campo, const char16_t* valor, const char16_t* alias,
                              const char16_t* sql) {
  auto* parent = static_cast<QWidget*>(window);
  try {
    const QString form = text(forma), field = text(campo);
    TClientDataSet notas;
    notas.setRemoteServer(static_cast<TCustomRemoteServer*>(server));
    notas.setProviderName(QStringLiteral("DtsPGnNotas"));
    notas.setCommandText(text(sql));
    setParam(notas, "PST_FOR_NOTA", form.toUpper());
    setParam(notas, "PST_USU_NOTA", text(usuario).toUpper());
    setParam(notas, "PST_TIP_ALER", QStringLiteral("G"));
    setParam(notas, "PST_CAM_NOTA", field.toUpper());
    setParam(notas, "PST_CON_CAMP", text(valor).toUpper());
    notas.Open();
    const QString dir = platform::SuitePaths::root() + QStringLiteral("/Notas");
    QDir().mkpath(dir);
    const QString path = dir + u'/' + safeName(form) + QStringLiteral(".pdf");
    QString titulo = QStringLiteral("Notas de ") + form;
    if (!field.isEmpty()) titulo += QStringLiteral(" - ") + field + QStringLiteral(" ") + text(valor);
    if (!text(alias).isEmpty()) titulo += QStringLiteral(" (") + text(alias) + u')';
    vminota::writeNotesPdf(notas, titulo, path);
    // Set only once the PDF is written: an exception before this point leaves the previous path in
    // place.
    g_last = path;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  } catch (const std::exception& e) {
    QMessageBox::warning(parent, QStringLiteral("Notas"), platform::shownText(QString::fromUtf8(e.what())));
  }
}

// The pointer leads into g_last's own buffer, so callers must copy the text before the next print
// replaces it.
extern "C" const char16_t* VMiNotaUltimoArchivo() { return reinterpret_cast<const char16_t*>(g_last.utf16()); }
