#pragma once
// TVSDBQbe: the query-by-example button of the master forms (DBQbe1) and of
// the value-list dialog. Pressing it runs the query dialog over the bound
// dataset's fields and rebuilds the dataset's statement from the captured
// base statement, the company restriction, the optional contract / employee
// joins and the dialog's condition text, then reopens the dataset.
#include "qbe/QbeSql.h"

#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QVector>
#include <functional>

class TDataSet;
class TClientDataSet;

// Everything the query dialog receives and hands back for one run. The
// dialog writes the criterion texts into the entries, appends the
// condition and ORDER BY text to condicion and leaves the table reference
// and the filters as the user left them (as they came in after a cancel).
struct QbeDialogCall {
  bool boBiEmple = false;        // the base statement joins BI_EMPLE
  bool boNmContr = false;        // the base statement joins NM_CONTR
  bool permiteFiltro = false;    // offer the contract / employee / state filters
  QString stTabla;               // in/out: table reference (at most 255 characters)
  QbeFilters filtros;            // in/out: filter switches, 28 texts, state letters
  QVector<TArCampos>* campos = nullptr;  // the criterion entries
  int cantCampos = 0;
  bool clausWhere = false;       // the first condition must open the WHERE clause
  QString condicion;             // out: condition text appended by the dialog
  bool restingir = false;
  bool pregTodo = false;
  QString formatoFecha;
  QObject* owner = nullptr;      // the form that owns the button
};

// Runs the query dialog; true when the user accepted.
using QbeDialogFn = std::function<bool(QbeDialogCall&)>;
using TSetupParametros = std::function<void()>;

// Opens cds. When its statement is rejected the dataset is left closed and
// the result is the rejection's message, "Criterio de Busqueda :" and
// `statement`, one per line; empty when it opened.
QString AbrirConCriterio(TClientDataSet* cds, const QString& statement);

class TVSDBQbe : public QToolButton {
  Q_OBJECT
 public:
  explicit TVSDBQbe(QWidget* parent = nullptr);
  ~TVSDBQbe() override;

  // The dialog every button runs (registered by the dialog's unit); a
  // button's own setDialog takes precedence.
  static void setQbeDialog(QbeDialogFn fn);
  void setDialog(QbeDialogFn fn) { m_dialog = std::move(fn); }

  // ---- properties
  bool PermiteFiltro() const { return FPermiteFiltro; }
  void setPermiteFiltro(bool v) { FPermiteFiltro = v; }
  QString FormatoFecha() const { return FFormatoFecha; }
  void setFormatoFecha(const QString& v) { FFormatoFecha = v; }
  TDataSet* Dataset() const { return FDataSet; }
  void setDataset(TDataSet* ds) { FDataSet = ds; }
  bool Refrescar() const { return FRefrescar; }
  void setRefrescar(bool v) { FRefrescar = v; }
  bool Restingir() const { return FRestringir; }
  void setRestingir(bool v) { FRestringir = v; }
  bool PregTodo() const { return FPregTodo; }
  void setPregTodo(bool v) { FPregTodo = v; }
  bool SQLUpperCase() const { return FSQLUpperCase; }
  void setSQLUpperCase(bool v) { FSQLUpperCase = v; }
  const QStringList& ExcluirCampos() const { return FCamposExcluir; }
  void setExcluirCampos(const QStringList& lines) { FCamposExcluir = lines; }
  TSetupParametros OnSetupParametros() const { return FOnSetupParametros; }
  void setOnSetupParametros(TSetupParametros fn) { FOnSetupParametros = std::move(fn); }

  // 0: the base statement has no WHERE clause; otherwise it has one.
  qintptr Tag() const { return m_tag; }
  void setTag(qintptr t) { m_tag = t; }

  // The owner's click handler; runs first when the button is pressed.
  std::function<void()> OnClick;
  // The form that owns the button (handed to the dialog); the parent
  // widget's window when not set.
  QObject* Owner() const;
  void setOwner(QObject* owner) { m_owner = owner; }

  // ---- operations
  // Captures the dataset's statement as the base statement (analysing it
  // unless Refrescar is set); Auditor offers the audit fields as criteria.
  void Inicializar(bool Auditor);
  // The press: owner's handler, dialog, rebuild and reopen.
  void Click();
  // Reopens with base statement + company restriction + pStConsulta.
  void Vquery(const QString& pStConsulta);
  // Reopens with the contract / employee joins and pStConsulta.
  void VqueryJoin(const QString& pStConsulta);

  // The criterion entries for the dataset's current fields (run before
  // every dialog); criterion texts of the last run come back.
  void ConstruirCampos();

  // The base statement's text as captured (one line and its line break).
  QString SQLOrigText() const;

  // ---- state of the button
  QString FMensajeError;         // message of the last rejected statement
  QStringList FSQLOrig;          // the base statement, one line
  bool FAuditor = false;
  bool FInicializo = false;
  QbeAnalysis FAnalisis;         // table reference, alias / join flags, select items
  QString& GStTabEmpr = FAnalisis.tabEmpr;
  bool& FExJoin = FAnalisis.exJoin;
  bool& FExAlias = FAnalisis.exAlias;
  bool& FBoNmContr = FAnalisis.boNmContr;
  bool& FBoBiEmple = FAnalisis.boBiEmple;
  QStringList& FCampos = FAnalisis.campos;
  QVector<TArCampos> gArCampos;  // criterion entries
  qint16 gSiCantCampos = 0;
  QbeFilters FFiltros;           // kept from one press to the next
  QString& FStValorIndicador = FFiltros.states;
  bool& FBoFiltroAdicionalContr = FFiltros.contrOn;
  bool& FBoFiltroAdicionalEmple = FFiltros.empleOn;
  QString& FCodCarg = FFiltros.contr[0];
  QString& FCodCcos = FFiltros.contr[1];
  QString& FCodCenp = FFiltros.contr[2];
  QString& FCodArea = FFiltros.contr[3];
  QString& FCodGpro = FFiltros.contr[4];
  QString& FCodTnom = FFiltros.contr[5];
  QString& FTipCont = FFiltros.contr[6];
  QString& FTipSala = FFiltros.contr[7];
  QString& FForPago = FFiltros.contr[8];
  QString& FCodArbo = FFiltros.contr[9];
  QString& FIdeArbo = FFiltros.contr[10];
  QString& FCodNiv1 = FFiltros.contr[11];
  QString& FCodNiv2 = FFiltros.contr[12];
  QString& FCodNiv3 = FFiltros.contr[13];
  QString& FCodNiv4 = FFiltros.contr[14];
  QString& FCodNiv5 = FFiltros.contr[15];
  QString& FCodNiv6 = FFiltros.contr[16];
  QString& FCodNiv7 = FFiltros.contr[17];
  QString& FRmtNive = FFiltros.contr[18];
  QString& FFecCont = FFiltros.contr[19];
  QString& FNomEmpl = FFiltros.emple[0];
  QString& FApeEmpl = FFiltros.emple[1];
  QString& FTipDocu = FFiltros.emple[2];
  QString& FCodInte = FFiltros.emple[3];
  QString& FSexEmpl = FFiltros.emple[4];
  QString& FNaciona = FFiltros.emple[5];
  QString& FFecNaci = FFiltros.emple[6];
  QString& FEstCivi = FFiltros.emple[7];
  QString FStTabla;              // table reference handed to the dialog
  QString FCodEmpr;              // company code, written by the owning form

 private:
  TClientDataSet* clientDataSet() const;
  void capture();
  // Sets the statement in two steps around the parameter hook and opens.
  void openStatement(const QbeStatement& s);

  TDataSet* FDataSet = nullptr;
  bool FRefrescar = false;
  bool FRestringir = false;
  bool FPregTodo = false;
  bool FSQLUpperCase = false;
  QStringList FCamposExcluir;
  QString FFormatoFecha;
  TSetupParametros FOnSetupParametros;
  bool FPermiteFiltro = false;
  qintptr m_tag = 0;
  QObject* m_owner = nullptr;
  QbeDialogFn m_dialog;
};
