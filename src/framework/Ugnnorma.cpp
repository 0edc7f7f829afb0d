// The master form's construction, process-wide values, event filter,
// modal windows, close and destroy; its other jobs live in the Ugnnorma*.cpp beside it.
#include "framework/Ugnnorma.h"

#include "audit/VDatasetLog.h"
#include "controls/UVelmorDBgrid.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "data/USDataSource.h"
#include "framework/GridColorSettings.h"
#include "framework/SiblingLibrary.h"
#include "notes/VNotas.h"
#include "platform/LibraryLoader.h"
#include "platform/ui/DBControlErrors.h"
#include "platform/ui/Ui.h"
#include "session/Session.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTableView>
#include <algorithm>
#include <utility>

namespace {

// Whether a window (a dialog, a menu, a calendar) lives under this widget:
// disabling the widget would disable that window too.
bool holdsWindow(const QWidget* w) {
  const QList<QWidget*> all = w->findChildren<QWidget*>();
  return std::any_of(all.begin(), all.end(), [](const QWidget* c) { return c->isWindow(); });
}

// Whether w lies under ancestor, across the windows between them.
bool liesUnder(const QWidget* w, const QWidget* ancestor) {
  for (; w; w = w->parentWidget())
    if (w == ancestor) return true;
  return false;
}

}  // namespace

TfrmFormaMaestro::TfrmFormaMaestro(QWidget* parent) : TFrmCliAncestro(parent) {
  setObjectName(QStringLiteral("frmFormaMaestro"));
  dtsFrm = new SDataSource(this);
  dtsFrm->setObjectName(QStringLiteral("dtsFrm"));
  VDtstLgFrm = new TVDatasetLog(this);
  VDtstLgFrm->setObjectName(QStringLiteral("VDtstLgFrm"));
  VDtstLgFrm->setEnabled(true);
  VDtstLgFrm->setCloseTime(60000);
  DCOMCnction = new SDCOMConnection(this);
  DCOMCnction->setObjectName(QStringLiteral("DCOMCnction"));
  CdsGnEmpre = new SClientDataSet(this);
  CdsGnEmpre->setObjectName(QStringLiteral("CdsGnEmpre"));
  CdsGnEmpre->setProviderName(QStringLiteral("DtsGnEmpre"));
  CdsGnEmpre->setRemoteServer(DCOMCnction);
  CdsGnEmpre->Params().CreateParam(remote::FieldType::SmallInt, QStringLiteral("PSM_COD_EMPR"));
  DtsGnEmpre = new SDataSource(this);
  DtsGnEmpre->setObjectName(QStringLiteral("DtsGnEmpre"));
  DtsGnEmpre->setDataSet(CdsGnEmpre);
  CdsTemporal = new SClientDataSet(this);
  CdsTemporal->setObjectName(QStringLiteral("CdsTemporal"));
  CdsTemporal->setProviderName(QStringLiteral("DtsPTemporal"));
  CdsTemporal->setRemoteServer(DCOMCnction);
  CdsTmpExpExcel = new SClientDataSet(this);
  CdsTmpExpExcel->setObjectName(QStringLiteral("CdsTmpExpExcel"));
  CdsTmpExpExcel->setProviderName(QStringLiteral("DtsPExpExcel"));
  CdsTmpExpExcel->setRemoteServer(DCOMCnction);
  buildLayout();
  buildWordAndHelp();
  wireReports();
  wireToolHandlers();
  dtsFrm->OnDataChange = [this](QObject* s, TField* f) { dtsFrmDataChange(s, f); };
}

TfrmFormaMaestro::~TfrmFormaMaestro() {
  qApp->removeEventFilter(this);
  if (m_exceptionDisplayInstalled) setDBExceptionHandler(m_previousDbHandler);
  FormDestroy();
}

QStringList& TfrmFormaMaestro::ProgramFlags() {
  static QStringList flags;
  return flags;
}

bool& TfrmFormaMaestro::ColorsChanged() {
  static bool changed = false;
  return changed;
}

TfrmFormaMaestro::SavedHandlers& TfrmFormaMaestro::Saved() {
  static SavedHandlers saved;
  return saved;
}

TDataSet* TfrmFormaMaestro::MainDataSet() const { return dtsFrm->DataSet(); }

QString TfrmFormaMaestro::TituloForma() const { return NotasVelmor->TituloForma(); }

int TfrmFormaMaestro::ExecRemoteFunction(const QString& FunctionName, const QVariant& pDataIn,
                                         QVariant& pDataOut, QString& pStError) {
  return TFrmCliAncestro::ExecRemoteFunction(DCOMCnction, FunctionName, pDataIn, pDataOut, pStError);
}

bool TfrmFormaMaestro::isInsideForm(QObject* o) const {
  for (auto* w = qobject_cast<QWidget*>(o); w; w = w->parentWidget())
    if (w == this) return true;
  return false;
}

bool TfrmFormaMaestro::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      if (watched != this && isInsideForm(watched)) ObjectMouseEnter(watched);
      break;
    case QEvent::Leave:
      if (watched != this && isInsideForm(watched)) ObjectMouseLeave(watched);
      break;
    case QEvent::WindowBlocked:
      if (watched == window()) ApplicationEventsModalBegin();
      break;
    case QEvent::WindowUnblocked:
      if (watched == window()) ApplicationEventsModalEnd();
      break;
    case QEvent::KeyPress: {
      auto* ev = static_cast<QKeyEvent*>(event);
      // Any grid of the form (the main grid or one of a derived form's
      // detail box), or its cell editor, handles Tab itself.
      bool inGrid = false;
      for (auto* w = qobject_cast<QWidget*>(watched); w && w != this && !inGrid; w = w->parentWidget())
        inGrid = qobject_cast<QTableView*>(w) != nullptr;
      if (inGrid) break;
      // Only the form's own controls: a dialog it owns moves its own focus.
      auto* target = qobject_cast<QWidget*>(watched);
      if (target && isInsideForm(target) && target->window() == window() &&
          (ev->key() == Qt::Key_Tab || ev->key() == Qt::Key_Backtab)) {
        const bool back = ev->key() == Qt::Key_Backtab || (ev->modifiers() & Qt::ShiftModifier);
        focusNextPrevChild(!back);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return TFrmCliAncestro::eventFilter(watched, event);
}

// Disables the form's own controls below parent, but never a window the form
// owns nor a control holding one: a modal dialog is usually the form's child,
// and disabling its ancestor would disable the dialog itself.
void TfrmFormaMaestro::disableForModal(QWidget* parent, const QWidget* modal) {
  for (QObject* o : parent->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    if (!c || c->isWindow() || c == modal) continue;
    if (holdsWindow(c)) {
      disableForModal(c, modal);
    } else if (c->isEnabled()) {
      c->setEnabled(false);
      m_modalDisabled << c;
    }
  }
}

void TfrmFormaMaestro::ApplicationEventsModalBegin() {
  QWidget* modal = QApplication::activeModalWidget();
  disableForModal(this, modal);
  // Grids in other windows the form owns go too, unless they are the modal
  // window's own or hold it.
  for (TVelmorDBgrid* g : findChildren<TVelmorDBgrid*>()) {
    if (!g->isEnabled() || holdsWindow(g)) continue;
    if (modal && liesUnder(g, modal)) continue;
    g->setEnabled(false);
    m_modalDisabled << g;
  }
}

void TfrmFormaMaestro::ApplicationEventsModalEnd() {
  const QList<QPointer<QWidget>> disabled = std::exchange(m_modalDisabled, {});
  for (const QPointer<QWidget>& w : disabled)
    if (w) w->setEnabled(true);
}

void TfrmFormaMaestro::FormClose() {
  if (m_closed) return;
  m_closed = true;
  if (ColorsChanged()) {
    const int answer = platform::ui().messageBox(
        QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla"),
        QCoreApplication::applicationName(), platform::MsgIcon::Question, platform::MsgButtons::YesNo);
    if (answer == platform::mrYes)
      gridcolors::save(DBGFrm->ColorFilaA(), DBGFrm->ColorFilaB(), DBGFrm->ColorFoco());
  }
  try {
    if (DCOMCnction->Connected()) {
      QVariantList a{gStNomProg};
      DCOMCnction->GetServer()->call(QStringLiteral("ActualizarSalidas"), a);
    }
  } catch (...) {
    // Noting the exit is best effort: a server that is gone or refuses must
    // not keep the form from closing.
  }
}

void TfrmFormaMaestro::closeEvent(QCloseEvent* event) {
  guarded([this] { FormClose(); });
  event->accept();
}

void TfrmFormaMaestro::FormDestroy() {
  Lista.clear();
  ListaBeforePost.clear();
  delete std::exchange(ComponentList(), nullptr);
}
