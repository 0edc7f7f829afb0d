// The master form's help and information: the program's help document, the
// about box, the linked-libraries and flags dialogs, the status-panel hints.
#include "framework/Ugnnorma.h"

#include "data/USClientDataSet.h"
#include "framework/HelpFiles.h"
#include "framework/UDlgDependInfo.h"
#include "framework/UDlgQuenflags.h"
#include "framework/UGnAcerc.h"
#include "platform/db/Fields.h"
#include "platform/db/TParams.h"
#include "platform/ui/GuardedConnect.h"
#include "platform/ui/Ui.h"
#include "session/Session.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QStatusTipEvent>

namespace {

// The status panel's text when no control offers a hint.
const QString kFixedCaption = QStringLiteral("VelmoR");

// Clicks on the logo, and the hints the form's controls and menus send up.
class HelpEvents : public QObject {
 public:
  // The logo is kept apart from the form: the filter still sees events while
  // the form is being destroyed, when its members may no longer be read.
  HelpEvents(TfrmFormaMaestro* form, QObject* logo) : QObject(form), form_(form), logo_(logo) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == logo_ && event->type() == QEvent::MouseButtonRelease) {
      form_->guarded([this] { form_->ImgVelmoRClick(); });
      return true;
    }
    if (watched == form_ && event->type() == QEvent::StatusTip)
      form_->MostrarAyuda(static_cast<QStatusTipEvent*>(event)->tip());
    return false;
  }

 private:
  TfrmFormaMaestro* form_;
  QObject* logo_;
};

}  // namespace

void TfrmFormaMaestro::buildHelpItems() {
  PD->setText(kFixedCaption);
  m_hintPD = kFixedCaption;
  Ayuda1->setEnabled(true);
  AcercadeVelmoR1->setEnabled(true);
  guardedConnect(Ayuda1, &QAction::triggered, this, &TfrmFormaMaestro::Ayuda1Click);
  guardedConnect(AcercadeVelmoR1, &QAction::triggered, this, &TfrmFormaMaestro::AcercadeVelmoR1Click);
  auto* events = new HelpEvents(this, ImgVelmor);
  ImgVelmor->installEventFilter(events);
  ImgVelmor->setCursor(Qt::PointingHandCursor);
  installEventFilter(events);
}

void TfrmFormaMaestro::MostrarAyuda(const QString& hint) { PD->setText(hint.isEmpty() ? m_hintPD : hint); }

void TfrmFormaMaestro::Ayuda1Click() {
  const QString folder = framework::carpetaAyuda();
  CdsTemporal->Close();
  CdsTemporal->setCommandText(QStringLiteral(" select * from gn_progr  where upper (cod_prog) = upper(:P_COD_PROG) "));
  CdsTemporal->ParamByName(QStringLiteral("P_COD_PROG"))->setAsString(gStNomProg);
  CdsTemporal->Open();
  const QString document =
      CdsTemporal->IsEmpty() ? QString() : CdsTemporal->FieldByName(QStringLiteral("rtf_help"))->AsString().trimmed();
  CdsTemporal->Close();
  const QString target = document.isEmpty() ? QString() : framework::documentoAyuda(folder, document);
  // A local document that is not there gets the fallback page instead of
  // nothing at all.
  const bool local = !target.isEmpty() && !target.contains(QLatin1String("://"));
  if (!document.isEmpty() && !(local && !QFileInfo::exists(target))) {
    platform::ui().shellOpen(target);
    return;
  }
  platform::ui().shellOpen(framework::escribirPaginaSinAyuda(local ? target : document));
}

void TfrmFormaMaestro::AcercadeVelmoR1Click() {
  TFrmGnAcerc about(this);
  about.PGn_Acercade(TituloForma(), gStNomProg, gStFechaCliente, gStVersionCliente, gStSvrDate, gStSvrVersion);
  platform::ui().runModal(about);
}

void TfrmFormaMaestro::MnuParametrosDependInfoClick() {
  TDlgDependInfo dlg(this);
  platform::ui().runModal(dlg);
}

void TfrmFormaMaestro::MnuIGnQuenfClick() {
  if (ProgramFlags().isEmpty()) return;
  TDlgQuenflags dlg(this, DCOMCnction, ProgramFlags());
  platform::ui().runModal(dlg);
}
