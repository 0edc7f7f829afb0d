// The master form's records: the main dataset's hooks, the record
// clipboard, the grid and form views and keys, and the group delete and update entry points.
#include "framework/Ugnnorma.h"

#include "controls/UVNavegador.h"
#include "controls/UVelmorDBgrid.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "data/USDataSource.h"
#include "framework/GroupOperations.h"
#include "framework/GroupStatements.h"
#include "framework/RecordClipboard.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Ui.h"
#include "session/Session.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>

namespace {

// The focused control's share of cut and copy: the selected text of a text
// edit (one line or several) or the picture of a data-bound image goes to
// the system clipboard.
void copyFocusedSelection(bool cut) {
  // With no focus the pointer is null, each cast then yields null and nothing happens.
  QWidget* w = QApplication::focusWidget();
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    cut ? e->cut() : e->copy();
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
    cut ? m->cut() : m->copy();
  } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
    cut ? t->cut() : t->copy();
  } else if (auto* img = qobject_cast<TDBImage*>(w)) {
    // The picture is taken before the field is cleared, because a cut would otherwise leave
    // nothing to put on the clipboard.
    const QPixmap picture = img->Picture();
    if (!picture.isNull()) QApplication::clipboard()->setPixmap(picture);
    if (cut && img->Field() && !img->Field()->IsNull()) img->Field()->Clear();
  }
}

// Paste's share: the system clipboard goes into the focused text edit, or
// its picture into the field of the focused data-bound image.
void pasteIntoFocused() {
  QWidget* w = QApplication::focusWidget();
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->paste();
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
    m->paste();
  } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
    t->paste();
  } else if (auto* img = qobject_cast<TDBImage*>(w)) {
    const QImage picture = QApplication::clipboard()->image();
    // A clipboard without an image gives a null QImage; returning here keeps the field's present
    // picture instead of replacing it with empty bytes.
    if (picture.isNull() || !img->Field()) return;
    QByteArray bytes;
    // The buffer writes straight into bytes, so the field receives a complete PNG stream encoded
    // in memory.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    img->Field()->setValue(bytes);
  }
}

// Gathers what a group operation needs from the form, the session globals and the connection. The
// context holds the address of lista, not a copy, so the list must outlive it; the callers pass
// the form's own Lista and use the context within one statement.
GroupContext groupContext(TfrmFormaMaestro* f, TDataSet* main, SClientDataSet* temporal,
                          TCustomRemoteServer* server, const TListaCampos& lista) {
  GroupContext c;
  // The cast gives null both for a missing dataset and for one of another class, so the single
  // check further down refuses both with the same exception.
  c.mainDataSet = dynamic_cast<TClientDataSet*>(main);
  c.cdsTemporal = temporal;
  c.server = server;
  c.titulo = f->TituloForma();
  c.usuario = gStCodUsua;
  c.permBorrar = gStPermBorrar;
  c.permModificar = gStPermModificar;
  c.lista = &lista;
  c.parent = f;
  if (!c.mainDataSet) throw Exception(QStringLiteral("La forma no tiene un conjunto de datos principal."));
  return c;
}

}  // namespace

void TfrmFormaMaestro::setEditButtonEnabled(bool enabled) {
  VNvgdrFrm->Button(nbEdit)->setEnabled(enabled);
}

// Hook that wireEvents puts on the dataset's AfterOpen. The form's state is settled first and the
// handler the dataset had before runs last, so that handler sees the final AutoEdit value and row
// count.
void TfrmFormaMaestro::AfterOpenMaestro(TDataSet* dataSet) {
  dtsFrm->setAutoEdit(true);
  if (dataSet->IsEmpty()) {
    setEditButtonEnabled(false);
    dtsFrm->setAutoEdit(false);
  }
  Panel4->setText(QString::number(dataSet->RecordCount()));
  if (Saved().AfterOpen) Saved().AfterOpen(dataSet);
}

// Repeats the empty check of AfterOpenMaestro on data changes, since a dataset can lose its last
// row while it stays open. A closed dataset is left alone.
void TfrmFormaMaestro::dtsFrmDataChange(QObject*, TField*) {
  TDataSet* ds = MainDataSet();
  if (!ds || !ds->Active()) return;
  dtsFrm->setAutoEdit(true);
  if (ds->IsEmpty()) {
    setEditButtonEnabled(false);
    dtsFrm->setAutoEdit(false);
  }
}

// Abort raises EAbort, which leaves before the saved handler is reached and stops the insert. A
// right counts as refused when its string is exactly "N".
void TfrmFormaMaestro::BeforeInsertMaestro(TDataSet* dataSet) {
  if (gStPermInsertar == QLatin1String("N")) Abort();
  if (Saved().BeforeInsert) Saved().BeforeInsert(dataSet);
}

void TfrmFormaMaestro::BeforeEditMaestro(TDataSet* dataSet) {
  if (gStPermModificar == QLatin1String("N")) Abort();
  if (Saved().BeforeEdit) Saved().BeforeEdit(dataSet);
}

// The right is checked before the question, so a user who may not delete is not asked. The saved
// handler runs only after an OK; any other answer aborts the deletion.
void TfrmFormaMaestro::BeforeDeleteMaestro(TDataSet* dataSet) {
  if (gStPermBorrar == QLatin1String("N")) Abort();
  const int answer = platform::ui().messageBox(QStringLiteral("Eliminar Registro ?"),
                                               QCoreApplication::applicationName(),
                                               platform::MsgIcon::Question, platform::MsgButtons::OKCancel);
  if (answer != platform::mrOk) Abort();
  if (Saved().BeforeDelete) Saved().BeforeDelete(dataSet);
}

// Copies the whole record to the record clipboard, then empties its fields. Edit comes first
// because it fires BeforeEditMaestro: without the modify right it aborts here, before the
// clipboard is changed. The cleared record is not posted by this method.
void TfrmFormaMaestro::SpbCortarClick() {
  TDataSet* ds = MainDataSet();
  if (!ds) return;  // a form without a main dataset has no record to copy
  ds->Edit();
  RecordClipboard& clip = RecordClipboard::instance();
  // Sized like Copy does, so every value of a wider record is kept.
  clip.resize(ds->FieldCount());
  // Values are all stored before the first Clear, so a field event that alters other fields cannot
  // change what was cut.
  for (int i = 0; i < ds->FieldCount(); ++i) clip.set(i, ds->Fields(i)->Value());
  for (int i = 0; i < ds->FieldCount(); ++i) {
    try {
      ds->Fields(i)->Clear();
    } catch (const EAbort&) {
      // EAbort must be caught ahead of the general handler, which would swallow it and let the cut
      // carry on.
      throw;
    } catch (const std::exception&) {
      // A field that cannot be cleared (read-only, calculated) keeps its
      // value; the others are still cut.
    }
  }
  copyFocusedSelection(true);
}

// Stores each value under its field index, and SpbPegarClick reads it back by the same index: the
// value of field 2 goes to slot 2 and later into field 2 of the new record. The dataset itself is
// not changed.
void TfrmFormaMaestro::spCopiarClick() {
  TDataSet* ds = MainDataSet();
  if (!ds) return;  // a form without a main dataset has no record to copy
  gBoCopyPaste = true;
  RecordClipboard& clip = RecordClipboard::instance();
  clip.resize(ds->FieldCount());
  for (int i = 0; i < ds->FieldCount(); ++i) clip.set(i, ds->Fields(i)->Value());
  copyFocusedSelection(false);
}

// Asks the server for the time, so the ACT_HORA stamp does not depend on this machine's clock. An
// error in the call reaches the caller.
QVariant TfrmFormaMaestro::serverDateTime() {
  QVariantList none;
  return DCOMCnction->GetServer()->call(QStringLiteral("BuscarFechaServidor"), none);
}

void TfrmFormaMaestro::SpbPegarClick() {
  TDataSet* ds = MainDataSet();
  if (!ds) return;  // a form without a main dataset has no record to copy
  // Without the insert right pasting does not start, silently.
  if (gStPermInsertar == QLatin1String("N")) return;
  // Unsaved changes of the current record are given up here, before the new record is started.
  if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Cancel();
  ds->Insert();
  const RecordClipboard& clip = RecordClipboard::instance();
  for (int i = 0; i < ds->FieldCount(); ++i) {
    TField* f = ds->Fields(i);
    // Upper case makes the name test ignore case. The three ACT_ fields never take clipboard
    // values: they are stamped with the current user, the server time and "A", so the new record
    // does not inherit them from the copied one.
    const QString name = f->FieldName().toUpper();
    try {
      if (name == QLatin1String("ACT_USUA")) {
        f->setAsString(gStCodUsua);
      } else if (name == QLatin1String("ACT_HORA")) {
        f->setValue(serverDateTime());
      } else if (name == QLatin1String("ACT_ESTA")) {
        f->setAsString(QStringLiteral("A"));
      } else {
        QVariant v;
        // An index for which the clipboard reports no value is skipped, and the field keeps what
        // Insert gave it.
        if (!clip.at(i, v)) continue;
        if (f->Calculated() || f->Lookup() || f->ReadOnly()) continue;
        f->setValue(v);
      }
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception&) {
      // A field that does not take the value keeps its own.
    }
  }
  // Runs after the record values are in place, so text or a picture from the system clipboard is
  // applied on top of them.
  pasteIntoFocused();
}

// Changes the key through the reference, for fields marked with Tag 1. Only a to z are raised; an
// accented letter or ñ stays as typed.
void TfrmFormaMaestro::DBGFrmKeyPress(QChar& key) {
  TField* f = DBGFrm->SelectedField();
  if (f && f->Tag() == 1 && key >= 'a' && key <= 'z') key = key.toUpper();
}

void TfrmFormaMaestro::SpeedButton1Click() {
  DBGFrm->setFocusPolicy(DBGFrm->focusPolicy() == Qt::StrongFocus ? Qt::ClickFocus : Qt::StrongFocus);
  // isHidden reports the box's own setting, so the test also holds while a parent window is not on
  // screen. Exactly one of the box and the grid is shown afterwards, and it gets the focus.
  if (ScBFrm->isVisible() || !ScBFrm->isHidden()) {
    ScBFrm->setVisible(false);
    DBGFrm->setVisible(true);
    DBGFrm->setFocus();
  } else {
    ScBFrm->setVisible(true);
    DBGFrm->setVisible(false);
    ScBFrm->setFocus();
  }
}

// Toggles the box only. Hiding it brings the grid up, but showing it again leaves the grid as it
// is, so both can be visible, unlike after SpeedButton1Click.
void TfrmFormaMaestro::Tabla1Click() {
  ScBFrm->setVisible(ScBFrm->isHidden());
  if (ScBFrm->isHidden()) DBGFrm->setVisible(true);
}

// For a user without the insert right, swallows the keys that would step past the last row, where
// a grid would start a new record. Returning true means the key is consumed; false lets the grid
// handle it.
bool TfrmFormaMaestro::DBGFrmKeyDown(QKeyEvent* ev) {
  if (gStPermInsertar != QLatin1String("N")) return false;
  TDataSet* ds = MainDataSet();
  if (!ds || !ds->Active()) return false;
  // With 5 columns the last index is 4, so Tab counts as leaving the row from index 4 on.
  const bool lastColumn = DBGFrm->SelectedIndex() >= DBGFrm->ColumnCount() - 1;
  if (!(ev->key() == Qt::Key_Down || (ev->key() == Qt::Key_Tab && lastColumn))) return false;
  ds->DisableControls();
  bool swallow = false;
  try {
    // Probes for a following row. On row 3 of 3, Next finds none, Eof is true and the key is
    // swallowed; on row 2 it lands on row 3, and Prior goes back to row 2 so the grid can make the
    // move itself.
    ds->Next();
    if (ds->Eof()) swallow = true;
    else ds->Prior();
  } catch (...) {
    // Needed on the error path too: each DisableControls must be matched, or the controls would
    // stay frozen.
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
  return swallow;
}

// The handlers numbered 1 serve the group delete menu and those numbered 2 the group update menu,
// as applyRights pairs them. Each click builds a fresh context, so it uses the rights and dataset
// of that moment.
void TfrmFormaMaestro::LogRegistro1Click() {
  GroupOperations(groupContext(this, MainDataSet(), CdsTemporal, DCOMCnction, Lista)).LogRegistro1Click();
}

void TfrmFormaMaestro::LogGeneral1Click() {
  GroupOperations(groupContext(this, MainDataSet(), CdsTemporal, DCOMCnction, Lista)).LogGeneral1Click();
}

void TfrmFormaMaestro::LogRegistro2Click() {
  GroupOperations(groupContext(this, MainDataSet(), CdsTemporal, DCOMCnction, Lista)).LogRegistro2Click();
}

void TfrmFormaMaestro::LogGeneral2Click() {
  GroupOperations(groupContext(this, MainDataSet(), CdsTemporal, DCOMCnction, Lista)).LogGeneral2Click();
}

// Appends to the caller's list without clearing it. If the main dataset is not an SClientDataSet,
// only a bare " DELETE " is added.
void TfrmFormaMaestro::GenerarSqlBorrado(QStringList& pStSql) const {
  auto* cds = dynamic_cast<SClientDataSet*>(MainDataSet());
  if (!cds) {
    pStSql << QStringLiteral(" DELETE ");
    return;
  }
  pStSql << groupsql::generarSqlBorrado(cds->CommandText());
}

// Without a client dataset the question is put to groupsql with an empty statement.
bool TfrmFormaMaestro::EsTablaUnica() const {
  auto* cds = dynamic_cast<TClientDataSet*>(MainDataSet());
  return groupsql::esTablaUnica(cds ? cds->CommandText() : QString());
}

// Needs a client main dataset as the menu handlers do: groupContext throws before anything is
// logged if there is none.
void TfrmFormaMaestro::GrabarLogGrupo(const QString& statement, const QString& type) {
  GroupOperations(groupContext(this, MainDataSet(), CdsTemporal, DCOMCnction, Lista))
      .GrabarLogGrupo(statement, type);
}
