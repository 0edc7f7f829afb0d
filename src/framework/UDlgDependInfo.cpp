/*
 * Shows a table of shared libraries with the folder, version and date of those that load. On show,
 * the fixed name list is walked, each library is loaded and the dynamic loader is asked where it
 * came from; that folder then locates the file whose version data is read. Records with a folder
 * go into cdsMain, which is copied to the grid.
 */
#include "framework/UDlgDependInfo.h"

#include "framework/VersionInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLibrary>
#include <QTableWidget>
#include <QVBoxLayout>
#include <dlfcn.h>
#include <link.h>

namespace {

// The folder a loaded library came from, as the dynamic loader found it.
QString loadedFolder(QLibrary& lib) {
  // RTLD_NOLOAD gives a handle only if the library is already in the process, so this asks about
  // the loaded copy without loading another.
  void* handle = dlopen(QFile::encodeName(lib.fileName()).constData(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return QString();
  link_map* map = nullptr;
  QString folder;
  // The link map belongs to the loader, so its path is copied into folder before the handle is
  // closed. The trailing slash lets callers append a file name directly.
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
    folder = QFileInfo(QFile::decodeName(map->l_name)).absolutePath() + '/';
  // Balances the reference taken by dlopen above; the library stays loaded through the QLibrary's
  // own reference.
  dlclose(handle);
  return folder;
}

}  // namespace

TDlgDependInfo::TDlgDependInfo(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("DlgDependInfo"));
  setWindowTitle(QStringLiteral("Librerías Vinculadas"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  DBGrid1 = new QTableWidget(0, 4, this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Ruta"), QStringLiteral("Versión"),
                                      QStringLiteral("Fecha")});
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  const int widths[] = {140, 205, 78, 147};
  for (int i = 0; i < 4; ++i) DBGrid1->setColumnWidth(i, widths[i]);
  DBGrid1->verticalHeader()->hide();
  root->addWidget(DBGrid1);
  // It opens at its smallest size: 629 by 194 with the tool window's frame.
  setMinimumSize(613, 160);
  resize(613, 160);
}

QStringList TDlgDependInfo::Librerias() {
  // The module's own libraries first, then the platform it is built on.
  return {QStringLiteral("libCNmDalvo.so"),   QStringLiteral("libVMiError.so"),  QStringLiteral("libVMiParams.so"),
          QStringLiteral("libVMirGrafica.so"), QStringLiteral("libVMiCorreo.so"), QStringLiteral("libVMiManRepo.so"),
          QStringLiteral("libVMiNota.so"),     QStringLiteral("libQt6Core.so.6"), QStringLiteral("libQt6Widgets.so.6"),
          QStringLiteral("libzip.so.4"),       QStringLiteral("libxlsxwriter.so.1"),
          QStringLiteral("libcurl.so.4")};
}

TDependInfo TDlgDependInfo::getLibraryInfo(const QString& FileName) {
  TDependInfo info;
  try {
    // The program's own folder first, as the module finds its siblings there.
    const QString beside = QCoreApplication::applicationDirPath() + '/' + FileName;
    // A full path pins the copy beside the program; a bare name leaves the choice to the system's
    // library search.
    QLibrary lib(QFileInfo::exists(beside) ? beside : FileName);
    if (!lib.load()) return info;
    info.FileName = FileName;
    info.Ruta = loadedFolder(lib);
    const TEXEVersionData v = LeerDatosVersion(info.Ruta + FileName);
    info.Version = v.FileVersion;
    info.Fecha = v.DateModified;
    // Never unloaded: the process may be using it.
  } catch (...) {
    // What could be read is kept.
  }
  return info;
}

void TDlgDependInfo::MostrarInfoDependencias() {
  // Rebuilt from scratch, so showing the dialog again does not duplicate rows.
  cdsMain.clear();
  for (const QString& name : Librerias()) {
    TDependInfo info = getLibraryInfo(name);
    // An empty folder marks a library that failed to load or could not be located; it gets no row.
    if (info.Ruta.trimmed().isEmpty()) continue;
    cdsMain.push_back(info);
  }
  // The rows must exist before setItem, which cannot place an item outside the table. The table
  // owns the items and deletes those they replace.
  DBGrid1->setRowCount(int(cdsMain.size()));
  for (int r = 0; r < int(cdsMain.size()); ++r) {
    const TDependInfo& d = cdsMain[r];
    const QString cells[] = {d.FileName, d.Ruta, d.Version, d.Fecha};
    for (int c = 0; c < 4; ++c) DBGrid1->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  if (!cdsMain.empty()) DBGrid1->setCurrentCell(0, 0);
}

void TDlgDependInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  MostrarInfoDependencias();
}
