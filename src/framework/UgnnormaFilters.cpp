// The master form's company change and filters: the host's record
// condition, query by example, the saved-query drop-down and the audit-date filter.
#include "framework/Ugnnorma.h"
#include "framework/UgnnormaHelpers.h"

#include "controls/Glyphs.h"
#include "controls/UVNavegador.h"
#include "controls/UVelmorDBgrid.h"
#include "controls/VrCmCod.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "data/USDataSource.h"
#include "framework/FilterRules.h"
#include "platform/ProfileFile.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/GuardedConnect.h"
#include "qbe/QbeConsultas.h"
#include "qbe/VDBQBE.h"
#include "session/Session.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <utility>

using namespace masterform;

namespace {

// Decides which records the master form shows by rewriting the command text of its main dataset. A
// company change comes first: it sets the session's company and keeps the resulting statement in
// m_companySnapshot. The saved-query and audit-date filters compose their statements from that
// snapshot, so one replaces the other instead of adding to it. Statements are opened through
// openFiltered, which turns a returned message into an exception. DateEditWatcher passes the date
// edits' keys and exits to the form's checks.
bool isStringField(const TField* f) {
  const remote::FieldType t = f->DataType();
  return t == remote::FieldType::String || t == remote::FieldType::FixedString ||
         t == remote::FieldType::WideString;
}

bool isDateField(const TField* f) {
  const remote::FieldType t = f->DataType();
  return t == remote::FieldType::Date || t == remote::FieldType::DateTime;
}

// Hands the audit-date edits' key presses and focus losses to the form.
class DateEditWatcher : public QObject {
 public:
  // The key callback takes its character by reference, because clearing it to null is how the form
  // refuses a key.
  DateEditWatcher(QObject* parent, std::function<void(QChar&)> keyPress, std::function<void(QLineEdit*)> exit)
      : QObject(parent), m_keyPress(std::move(keyPress)), m_exit(std::move(exit)) {}

 protected:
  // Returns true just for a refused key, which keeps it from the edit. Focus events go on with
  // false, so the edit still does its own focus handling.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return false;
    if (event->type() == QEvent::KeyPress) {
      auto* ev = static_cast<QKeyEvent*>(event);
      // Shortcuts (select all, copy, paste, undo) are the edit's own; the
      // exit check judges what they leave.
      if (ev->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return false;
      const QString text = ev->text();
      // Keys that carry no single character, such as the arrows, pass without a check.
      if (text.size() == 1) {
        QChar key = text[0];
        m_keyPress(key);
        if (key.isNull()) return true;
        // A full edit takes no further character: say so instead of losing it.
        if (key.isPrint() && !edit->hasSelectedText() && edit->text().size() >= edit->maxLength())
          QApplication::beep();
      }
    } else if (event->type() == QEvent::FocusIn) {
      // Entering the edit selects its date, so a new one typed replaces it
      // (after the mouse press has placed the cursor).
      QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    } else if (event->type() == QEvent::FocusOut) {
      // Leaving the edit for another control of the form; a window that
      // takes over (a message box, a menu) is no exit.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) m_exit(edit);
    }
    return false;
  }

 private:
  std::function<void(QChar&)> m_keyPress;
  std::function<void(QLineEdit*)> m_exit;
};

}  // namespace

// Applies the company chosen in cmbEmpresa; an empty selection counts as company 0, meaning none.
// Both branches call setCurrentCompany before the server call below, which reads the value back
// through AppTag.
void TfrmFormaMaestro::cmbEmpresaChange() {
  const QString selected = cmbEmpresa->CodigoSeleccionado().trimmed();
  // Company codes go into statements as numbers only.
  const int company = selected.isEmpty() ? 0 : StrToInt(selected);
  const QString code = QString::number(company);
  DBQbe1->FCodEmpr = code;
  CdsGnEmpre->Close();
  CdsGnEmpre->Params().ParamByName(QStringLiteral("PSM_COD_EMPR"))->setAsSmallInt(company);
  CdsGnEmpre->Open();
  if (company != 0) {
    // Set for a real company only: when the selection is emptied, gStCodEmpr keeps the last code.
    gStCodEmpr = code;
    setCurrentCompany(company);
    // A nonzero Tag means the no-company branch took a visible Insert button away. Only then is it
    // given back, so a form that hid Insert from the start keeps it hidden.
    if (VNvgdrFrm->Tag() != 0) {
      setNavVisible(VNvgdrFrm, nbInsert, true);
      VNvgdrFrm->setTag(0);
    }
    // 1=0 is never true, so the query yields no records until a filter is run. While
    // gBoFiltroInicial is set this is skipped, as AplicarFiltroInicial adds the host's own
    // condition.
    if (!gBoFiltroInicial) DBQbe1->Vquery(QStringLiteral(" AND 1=0"));
    // The status panels are tinted while the company differs from gStCodEmprIni, and take the
    // normal button colour when it is the same.
    const QColor c = code != gStCodEmprIni ? QColor(255, 255, 225) : palette().color(QPalette::Button);
    for (QWidget* w : std::initializer_list<QWidget*>{Panel4, PD, pnlUsuario, pnlPrograma, pnlEmpresa})
      setPanelColour(w, c);
  } else {
    setCurrentCompany(0);
    // No records can be added without a company.
    if (VNvgdrFrm->Tag() == 0) {
      // The Tag has to be worked out before the button is hidden; afterwards the count would be 0
      // and Insert would not come back with the next company.
      VNvgdrFrm->setTag(VNvgdrFrm->VisibleButtons().count(nbInsert) > 0 ? 1 : 0);
      setNavVisible(VNvgdrFrm, nbInsert, false);
    }
    // DBQbe1's Tag picks the joining word: nonzero means the condition continues with AND, zero
    // means it starts a WHERE.
    if (!gBoFiltroInicial)
      DBQbe1->Vquery(DBQbe1->Tag() != 0 ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));
  }
  QVariantList a{QVariant(QVariantList{AppTag()})};
  DCOMCnction->GetServer()->call(QStringLiteral("AsignaEmpresa"), a);
  // Taken before any filter is applied. A snapshot taken after one would carry its conditions into
  // the next.
  if (auto* cds = dynamic_cast<SClientDataSet*>(MainDataSet())) m_companySnapshot = cds->CommandText();
  reloadProgramFlags();
}

// Refills the list that ProgramFlags returns by reference with the program's COD_VARI values,
// trimmed and in upper case. The list is cleared first, so a query that fails to open leaves it
// empty rather than holding the old flags.
void TfrmFormaMaestro::reloadProgramFlags() {
  QStringList& flags = ProgramFlags();
  flags.clear();
  // CdsTemporal is a work dataset that other queries of the form use too, such as the help lookup.
  // It is closed and stripped of filter and text on success and on failure alike.
  auto reset = [this] {
    CdsTemporal->Close();
    CdsTemporal->setFilter(QString());
    CdsTemporal->setFiltered(false);
    CdsTemporal->setCommandText(QString());
  };
  try {
    CdsTemporal->Close();
    CdsTemporal->setCommandText(QStringLiteral(" SELECT COD_VARI FROM GN_DQUEN \r\n"
                                               " WHERE UPPER(LTRIM(RTRIM(COD_PROG))) = :P_COD_PROG "));
    // The name gets the same trimming and upper case that the statement applies to COD_PROG: "
    // prog1 " is sent as "PROG1".
    CdsTemporal->ParamByName(QStringLiteral("P_COD_PROG"))->setAsString(gStNomProg.trimmed().toUpper());
    CdsTemporal->Open();
    for (CdsTemporal->First(); !CdsTemporal->Eof(); CdsTemporal->Next())
      flags << CdsTemporal->FieldByName(QStringLiteral("COD_VARI"))->AsString().trimmed().toUpper();
  } catch (...) {
    reset();
    throw;
  }
  reset();
}

// Reads the alias from the statement as it stands at the call, so the filters ask for it before
// they replace the command text. It is empty when the main dataset is not an SClientDataSet.
QString TfrmFormaMaestro::AliasTablaPrincipal() const {
  auto* cds = dynamic_cast<SClientDataSet*>(MainDataSet());
  if (!cds) return QString();
  return FilterRules::aliasTablaPrincipal(cds->CommandText(), cds->SMainTable());
}

// Works on its arguments in place: AplicarFiltroInicial passes the same string back in until
// pBoCade comes out false.
void TfrmFormaMaestro::HallarVariyValor(QString& pCadena, bool& pBoCade, QString& pStValo, QString& pStVari) {
  FilterRules::HallarVariyValor(pCadena, pBoCade, pStValo, pStVari);
}

// The company change runs while gBoFiltroInicial is still true, so it adds no 1=0 condition, and
// its snapshot is taken before the host's condition is appended. Later filters therefore start
// without that condition.
void TfrmFormaMaestro::AplicarFiltroInicial() {
  DBQbe1->Inicializar(gBoUsuaAudi);
  cmbEmpresaChange();
  TDataSet* ds = MainDataSet();
  auto* cds = dynamic_cast<TClientDataSet*>(ds);
  if (!gBoFiltroInicial || !cds) {
    // The normal opening: the (empty) company selection.
    if (ds && !ds->Active()) ds->Open();
    return;
  }
  // The host's condition is used once, whatever happens to it.
  gBoFiltroInicial = false;
  const QString alias = AliasTablaPrincipal();
  const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
  QString sql = cds->CommandText();
  // With alias A, company 5 and a DBQbe1 Tag of 0 this appends " WHERE A.COD_EMPR = 5"; the host's
  // condition follows after a space.
  sql += (DBQbe1->Tag() != 0 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + prefix +
         QStringLiteral("COD_EMPR = ") + QString::number(AppTag());
  sql += QLatin1Char(' ') + FilterRules::hostConditionText(gStFiltro, prefix);
  cds->Close();
  openFiltered(cds, sql);
  if (!cds->IsEmpty()) return;
  // Nothing found: a new record with the condition's values.
  cds->Append();
  QString cadena = gStFiltro;
  bool more = true;
  while (more) {
    QString valor, campo;
    HallarVariyValor(cadena, more, valor, campo);
    TField* f = campo.isEmpty() ? nullptr : cds->FindField(campo);
    // A name the dataset does not have is skipped. The jump still tests more, which
    // HallarVariyValor has already updated, so the loop ends.
    if (!f) continue;
    if (isStringField(f)) f->setAsString(valor);
    else f->setAsFloat(StrToFloat(valor));
  }
}

// AbrirConCriterio reports a failure as text. Throwing it here stops the caller's next steps, such
// as calling AfterScroll or hiding the date panel. A dataset that is not a TClientDataSet is left
// alone.
void TfrmFormaMaestro::openFiltered(TDataSet* ds, const QString& statement) {
  auto* cds = dynamic_cast<TClientDataSet*>(ds);
  if (!cds) return;
  cds->setCommandText(statement);
  const QString message = AbrirConCriterio(cds, statement);
  if (!message.isEmpty()) throw EDatabaseError(message);
}

void TfrmFormaMaestro::DBQbe1Click() {
  if (Bandera) {
    buildDynamicToolMenus();
    // Cleared before addAuditorColumns, which opens the dataset: if that throws, the next press
    // does not build the tool menus again.
    Bandera = false;
    addAuditorColumns();
  }
  DBGFrm->setFocusPolicy(DBGFrm->focusPolicy() == Qt::StrongFocus ? Qt::ClickFocus : Qt::StrongFocus);
  ScBFrm->setVisible(false);
  DBGFrm->setVisible(true);
  DBGFrm->setFocus();
  DBGFrm->update();
  DBGFrm->viewport()->update();
}

void TfrmFormaMaestro::addAuditorColumns() {
  TDataSet* ds = DBGFrm->DataSource() ? DBGFrm->DataSource()->DataSet() : nullptr;
  if (!ds) return;
  if (!ds->Active()) ds->Open();
  // A grid without its own columns already shows every field.
  if (!gBoUsuaAudi || DBGFrm->Columns().empty()) return;
  for (const QString name : {QStringLiteral("act_usua"), QStringLiteral("act_hora"), QStringLiteral("act_esta")}) {
    // Fetched anew in each round, since AddColumn below changes the list. The comparison ignores
    // case, so a column already named ACT_USUA is not added twice.
    const auto& columns = DBGFrm->Columns();
    const bool present = std::any_of(columns.begin(), columns.end(), [&](const TColumn& c) {
      return c.FieldName.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (!present) DBGFrm->AddColumn(name);
  }
}

void TfrmFormaMaestro::QBE1Click() { DBQbe1->click(); }

QString TfrmFormaMaestro::SavedQueryFolder() const {
  return QbeConsultas(QStringLiteral("T") + objectName()).carpeta();
}

void TfrmFormaMaestro::TBtnFiltroClick() {
  // Remembered for MyPopupHandler, which must look for the chosen query in the folder this list
  // came from.
  m_savedQueryForm = QStringLiteral("T") + objectName();
  const QbeConsultas consultas(m_savedQueryForm);
  PpFiltro->clear();
  for (const QString& name : consultas.lista()) {
    // A single ampersand in a menu caption marks a shortcut letter, so it is doubled for display.
    // The data keeps the real name: "A&B" is captioned "A&&B" but looked up as "A&B".
    QAction* item = PpFiltro->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
    item->setData(name);
  }
}

void TfrmFormaMaestro::PpFiltroPopup() {
  for (QAction* item : PpFiltro->actions()) {
    // The same items are shown at each opening of the menu. Without this mark they would be
    // connected again each time, and one choice would run the query several times.
    if (item->property("velmorWired").toBool()) continue;
    item->setProperty("velmorWired", true);
    guardedConnect(item, &QAction::triggered, this, [this, item] { MyPopupHandler(item); });
  }
}

// Reads the saved query's conditions and order from its file, composes them onto the company
// snapshot and opens the result. An empty path leaves both lists empty, so the statement is
// composed without saved conditions.
void TfrmFormaMaestro::MyPopupHandler(QAction* sender) {
  TDataSet* ds = MainDataSet();
  auto* cds = dynamic_cast<TClientDataSet*>(ds);
  if (!cds || !sender) return;
  const QString alias = AliasTablaPrincipal();
  cds->Close();
  QString name = sender->data().toString();
  // An item without data is identified by its caption, less the first ampersand.
  if (name.isEmpty()) {
    name = sender->text();
    const int amp = name.indexOf(QLatin1Char('&'));
    if (amp >= 0) name.remove(amp, 1);
  }
  // The query's file in the folder of the last listing (a name no file
  // can carry names no file).
  if (m_savedQueryForm.isEmpty()) m_savedQueryForm = QStringLiteral("T") + objectName();
  const QString path = QbeConsultas(m_savedQueryForm).archivo(name);
  QStringList conditions, order;
  if (!path.isEmpty()) {
    const platform::ProfileFile file(path);
    auto kindOf = [cds](const QString& field) {
      const TField* f = cds->FieldByName(field);
      if (isDateField(f)) return FilterRules::FieldKind::Date;
      if (isStringField(f)) return FilterRules::FieldKind::String;
      return FilterRules::FieldKind::Other;
    };
    for (const QString& line : file.readSectionValues(QStringLiteral("SQL"))) {
      // Split at the first equals sign only, so the value may hold more of them: "COD=>=10" gives
      // "COD" and ">=10". Without one, eq is -1 and both parts are the whole line.
      const int eq = line.indexOf(QLatin1Char('='));
      const QString c = FilterRules::savedCondition(line.left(eq).trimmed(), line.mid(eq + 1), alias, kindOf);
      if (!c.isEmpty()) conditions << c;
    }
    for (const QString& line : file.readSectionValues(QStringLiteral("ORDER")))
      order << line.mid(line.indexOf(QLatin1Char('=')) + 1);
  }
  const int company = AppTag();
  const QString statement =
      FilterRules::composeFromSnapshot(m_companySnapshot, alias, company, FilterRules::savedWhere(conditions, alias, company),
                                       FilterRules::savedOrder(order));
  openFiltered(cds, statement);
  if (ds->AfterScroll) ds->AfterScroll(ds);
  DBGFrm->setFocus();
}

void TfrmFormaMaestro::CrearFiltroFecha() {
  // The button doubles as the sign that the panel's controls are built, so they are made only
  // once.
  if (SpFecFiltr) return;
  // The drop-down's face.
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setToolTip(QString());
  if (Glyphs::exists(QStringLiteral("EJECFILTRO"))) TBtnFiltro->setIcon(Glyphs::glyph(QStringLiteral("EJECFILTRO"), 1));
  else TBtnFiltro->setText(QStringLiteral("F"));
  // The widths add up by hand: the edits take 2 to 89 and 92 to 179, the button 182 to 205, which
  // leaves 2 of the 207 as a margin.
  PnlFecFilt->setFixedSize(207, 26);
  SpFecFiltr = new QToolButton(PnlFecFilt);
  SpFecFiltr->setObjectName(QStringLiteral("SpFecFiltr"));
  SpFecFiltr->setGeometry(182, 2, 23, 22);
  SpFecFiltr->setAutoRaise(true);
  SpFecFiltr->installEventFilter(this);
  auto* watcher = new DateEditWatcher(
      this, [this](QChar& key) { EdtFecFiltKeyPress(key); },
      [this](QLineEdit* edit) {
        // One check at a time: taking the focus back makes the other edit
        // lose it. The error window takes the focus too: it comes back after.
        if (m_checkingDate) return;
        m_checkingDate = true;
        bool rejected = false;
        // The inner catch only notes the failure and throws it on, so guarded still handles the
        // error while the code after it knows the date was refused.
        guarded([&] {
          try {
            EdtFecFiltExit(edit);
          } catch (...) {
            rejected = true;
            throw;
          }
        });
        if (rejected) edit->setFocus();
        // Cleared last, because the setFocus above can itself make the other edit lose the focus
        // and start a second check.
        m_checkingDate = false;
      });
  auto dateEdit = [&](const char* name, int left) {
    auto* e = new QLineEdit(PnlFecFilt);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(left, 2, 87, 22);
    e->setMaxLength(10);
    e->installEventFilter(watcher);
    return e;
  };
  EdtFecIfil = dateEdit("EdtFecIfil", 2);
  EdtFecFfil = dateEdit("EdtFecFfil", 92);
}

void TfrmFormaMaestro::SpFiltroFechaClick() {
  if (!SpFecFiltr) CrearFiltroFecha();
  const QString today = DateToStr(QDate::currentDate());
  for (QLineEdit* e : {EdtFecIfil, EdtFecFfil}) {
    e->setEnabled(true);
    e->setText(today);
  }
  Glyphs::assign(SpFecFiltr, QStringLiteral("FECHA1"), 1);
  // This runs at each press of the toolbar button; without dropping the earlier connection, one
  // click would apply the filter several times.
  SpFecFiltr->disconnect(this);
  guardedConnect(SpFecFiltr, &QToolButton::clicked, this, &TfrmFormaMaestro::SpFecFiltrClick);
  PnlFecFilt->setVisible(true);
}

// Lets through digits, the date separator and four control codes. Any other key is set to null,
// which makes DateEditWatcher swallow it.
void TfrmFormaMaestro::EdtFecFiltKeyPress(QChar& key) {
  const ushort k = key.unicode();
  if (k == 7 || k == 8 || k == 9 || k == 13 || (key >= QLatin1Char('0') && key <= QLatin1Char('9')) ||
      key == FormatSettings.DateSeparator)
    return;
  key = QChar();
}

void TfrmFormaMaestro::EdtFecFiltExit(QLineEdit* sender) {
  // A hidden panel is not checked, so closing it over a half-typed date raises no error.
  if (!sender || !PnlFecFilt->isVisible()) return;
  QDate d;
  if (TryStrToDate(sender->text(), d)) return;
  sender->setFocus();
  throw Exception(QStringLiteral("Formato de Fecha no Válido"));
}

// Both dates and their order are checked before the dataset is closed, so a refused entry leaves
// the current records on screen. Equal dates are accepted and select one day.
void TfrmFormaMaestro::SpFecFiltrClick() {
  TDataSet* ds = MainDataSet();
  auto* cds = dynamic_cast<TClientDataSet*>(ds);
  if (!cds) return;
  const QString alias = AliasTablaPrincipal();
  QDate start, end;
  if (!TryStrToDate(EdtFecIfil->text(), start)) {
    EdtFecIfil->setFocus();
    throw Exception(QStringLiteral("Formato de Fecha no válido"));
  }
  if (!TryStrToDate(EdtFecFfil->text(), end)) {
    PnlFecFilt->setFocus();
    throw Exception(QStringLiteral("Formato de Fecha no válido"));
  }
  if (end < start)
    throw Exception(QStringLiteral("Fechas de Auditoria inconsistentes: La fecha inicial no puede ser mayor a la final"));
  const FilterRules::AuditSql sql = FilterRules::auditDateSql(alias);

  cds->Close();
  // The new statement keeps the values of the parameters it still names.
  cds->setCommandText(FilterRules::composeFromSnapshot(m_companySnapshot, alias, AppTag(), sql.where, sql.order));
  // The whole last day: up to the start of the next one.
  cds->ParamByName(QStringLiteral("PDT_ACT_HORA_INIC"))->setAsDateTime(QDateTime(start, QTime(0, 0)));
  // For 1 May to 3 May the bounds are 1 May 00:00 and 4 May 00:00.
  cds->ParamByName(QStringLiteral("PDT_ACT_HORA_FINA"))->setAsDateTime(QDateTime(end.addDays(1), QTime(0, 0)));
  cds->ParamByName(QStringLiteral("P_COD_EMPR"))->setAsSmallInt(AppTag());
  // The text is handed over unchanged, so the parameter values set above survive being given the
  // command text a second time.
  openFiltered(cds, cds->CommandText());
  if (ds->AfterScroll) ds->AfterScroll(ds);
  // Reached only when the statement opened; after an error the panel stays up with its dates.
  PnlFecFilt->setVisible(false);
}
