/*
 * Shows program details supplied by the caller together with memory and disk figures measured on
 * this machine. The constructor builds empty value labels; PGn_Acercade fills the program part,
 * and FormShow fills the machine part whenever the dialog is shown. The two parts touch different
 * labels, so their order does not matter.
 */
#include "framework/UGnAcerc.h"

#include "platform/db/FormatSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace framework {

// Parses the kernel's memory table; if it cannot be opened, both figures stay 0.
MemoryStatus memoryStatus() {
  MemoryStatus s;
  QFile f(QStringLiteral("/proc/meminfo"));
  if (!f.open(QIODevice::ReadOnly)) return s;
  // -1 means the line was not found, which keeps it apart from a real figure of 0.
  qint64 available = -1;
  for (const QByteArray& line : f.readAll().split('\n')) {
    // Collapsing the padding makes "MemTotal:   16000000 kB" split into name, number and unit, so
    // the number is at index 1.
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 2) continue;
    if (parts[0] == "MemTotal:") s.totalKb = parts[1].toLongLong();
    if (parts[0] == "MemAvailable:") available = parts[1].toLongLong();
  }
  // With 16000000 KB in total and 4000000 available, 100 - 25 gives 75. The total is checked first
  // to avoid dividing by zero. The division truncates, so the share in use rounds up: one third
  // available gives 67.
  if (s.totalKb > 0 && available >= 0) s.loadPercent = int(100 - (available * 100) / s.totalKb);
  return s;
}

}  // namespace framework

TFrmGnAcerc::TFrmGnAcerc(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FrmGnAcerc"));
  setWindowTitle(QStringLiteral("Acerca de VELMOR ZOZ"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* root = new QVBoxLayout(this);
  auto* notice = new QLabel(QStringLiteral("<b>VelmoR</b><br>Sistema de nómina y recursos humanos.<br>"
                                           "Todos los derechos reservados."),
                            this);
  notice->setObjectName(QStringLiteral("LblAviso"));
  root->addWidget(notice);
  auto* form = new QFormLayout;
  // Adds a caption and an empty value label to the form and returns the label for its member. The
  // object name is set on the value, not on the caption, and the text can be selected with the
  // mouse for copying.
  auto add = [&](const QString& caption, const QString& name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(caption, l);
    return l;
  };
  LblCaption = add(QStringLiteral("Título:"), QStringLiteral("LblCaption"));
  lblArchivo = add(QStringLiteral("Nombre del Archivo:"), QStringLiteral("lblArchivo"));
  lblArchivo->setWordWrap(true);
  LblFechaCliente = add(QStringLiteral("Fecha Archivo Cliente:"), QStringLiteral("LblFechaCliente"));
  LblFechaServidor = add(QStringLiteral("Fecha Archivo Servidor:"), QStringLiteral("LblFechaServidor"));
  nVersionCliente = add(QStringLiteral("Versión Cliente:"), QStringLiteral("nVersionCliente"));
  nVersionServidor = add(QStringLiteral("Versión Servidor:"), QStringLiteral("nVersionServidor"));
  LblMemoriaTotal = add(QStringLiteral("Memoria:"), QStringLiteral("LblMemoriaTotal"));
  // An empty caption keeps this figure and the next in the value column, under the total.
  LblMemoriaUsada = add(QString(), QStringLiteral("LblMemoriaUsada"));
  lblLibre = add(QString(), QStringLiteral("lblLibre"));
  root->addLayout(form);
  root->addStretch(1);
  BtnCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
  BtnCerrar->setObjectName(QStringLiteral("BtnCerrar"));
  BtnCerrar->setDefault(true);
  root->addWidget(BtnCerrar, 0, Qt::AlignRight);
  connect(BtnCerrar, &QPushButton::clicked, this, &QDialog::accept);
  setFixedSize(357, 424);
}

QString TFrmGnAcerc::TituloCorto(const QString& title) {
  // "VELMOR - Nómina - Empleados" gives "Empleados". A title without a dash is kept whole, and one
  // that ends in a dash gives an empty text.
  const int dash = title.lastIndexOf('-');
  return (dash < 0 ? title : title.mid(dash + 1)).trimmed();
}

void TFrmGnAcerc::PGn_Acercade(const QString& pApplicationName, const QString& pFileName, const QString& pFechaCliente,
                               const QString& pVersionCliente, const QString& pFechaServidor,
                               const QString& pVersionServidor) {
  LblCaption->setText(TituloCorto(pApplicationName));
  // Without a file name the running program's own path is shown, in lower case; a given name keeps
  // its case.
  lblArchivo->setText(pFileName.isEmpty() ? QCoreApplication::applicationFilePath().toLower() : pFileName);
  LblFechaCliente->setText(pFechaCliente);
  nVersionCliente->setText(pVersionCliente);
  LblFechaServidor->setText(pFechaServidor);
  nVersionServidor->setText(pVersionServidor);
}

void TFrmGnAcerc::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrmGnAcerc::FormShow() {
  const framework::MemoryStatus m = framework::memoryStatus();
  LblMemoriaTotal->setText(FormatFloat(QStringLiteral("#,##0"), double(m.totalKb)) + QStringLiteral(" KB"));
  // The second percent sign has no digit after it, so arg() leaves it as text: 75 shows as "75 %".
  LblMemoriaUsada->setText(QStringLiteral("%1 %").arg(m.loadPercent));
  const QStorageInfo disk(QDir::currentPath());
  // Measures the volume of the current directory, which need not be the program's, and counts the
  // space available to this user. A volume that cannot be read counts as 0.
  const double freeMb = disk.isValid() ? double(disk.bytesAvailable()) / (1024.0 * 1024.0) : 0.0;
  lblLibre->setText(FormatFloat(QStringLiteral("#,#"), freeMb) + QStringLiteral(" MB libres"));
}
