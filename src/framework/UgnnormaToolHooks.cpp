// What the tools menus call into the report, Word, export and information
// features, as it stands until each feature brings its own: the report and
// Word submenus keep their fixed items, and the other entries do nothing.
// Each feature defines these members in its own file and takes them out of
// this one.
#include "framework/Ugnnorma.h"

#include "platform/db/FormatSettings.h"

#include <QMenu>

// ---- report submenu
void TfrmFormaMaestro::CargarMenuReportes() {}
void TfrmFormaMaestro::EliminarReportesDinamicos1Click() {}
void TfrmFormaMaestro::EditarReporteDinamicos1Click() {}

// ---- Word submenu
void TfrmFormaMaestro::CargarMenuWord() {}
void TfrmFormaMaestro::EliminarCombinacionWord1Click() {}
void TfrmFormaMaestro::EditarCombinacionWord1Click() {}

// ---- exports
void TfrmFormaMaestro::SpBExcelClick() {}
void TfrmFormaMaestro::spAccessExportClick() {}

// ---- "&Parámetros"
void TfrmFormaMaestro::MnuIGnQuenfClick() {}
void TfrmFormaMaestro::MnuParametrosDependInfoClick() { ShowLinkedLibraries(); }

// ---- numbered menu items: the caption up to its first blank, without the
// "&", is the number.
int TfrmFormaMaestro::NumeroDeMenu(const QString& caption) {
  const int blank = caption.indexOf(QLatin1Char(' '));
  const QString head = (blank >= 0 ? caption.left(blank + 1) : caption).trimmed();
  const int amp = head.indexOf(QLatin1Char('&'));
  const QString joined = amp >= 0 ? head.left(amp).trimmed() + head.mid(amp + 1).trimmed() : head;
  return StrToInt(joined);
}
