#pragma once
// Statement text of the query-by-example button: analysis of the base
// statement, the criterion entries offered to the dialog, and the rebuilt
// statements (plain and with the contract / employee joins). Pure text work
// on plain inputs; the button (VDBQBE.h) applies it to its dataset.
#include "platform/db/RemoteTypes.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

// One criterion column offered by the query dialog.
struct TArCampos {
  QString lStNombCampo;  // column reference written into SQL
  QString lStDescCampo;  // the field's display label
  QString lStTipoCampo;  // "S" string, "D" date / date-time, "I" everything else
  QString lStValoCampo;  // criterion text last entered (written back by the dialog)
};

// A criterion text carried over a rebuild of the entry list.
struct TValorCampo {
  QString VAL_CAMP;
};

// What the analysis of a base statement found. The flags are only ever set
// by an analysis; the button clears exJoin / exAlias when it is initialised.
struct QbeAnalysis {
  QString tabEmpr;        // alias of the first table, else its name
  bool exJoin = false;    // the FROM part names several tables
  bool exAlias = false;   // the first table carries an alias
  bool boBiEmple = false; // the FROM part mentions BI_EMPLE
  bool boNmContr = false; // the FROM part mentions NM_CONTR
  QStringList campos;     // several tables: one column reference per select item
};

// The contract filters, the employee filters and the contract-state letters
// chosen in the dialog. They keep their values from one press to the next.
struct QbeFilters {
  static constexpr int kContr = 20;
  static constexpr int kEmple = 8;
  std::array<QString, kContr> contr;  // FCodCarg ... FFecCont, in dialog row order
  std::array<QString, kEmple> emple;  // FNomEmpl ... FEstCivi, in dialog row order
  bool contrOn = false;               // FBoFiltroAdicionalContr
  bool empleOn = false;               // FBoFiltroAdicionalEmple
  QString states;                     // FStValorIndicador: letters of A, I, P, J, B

  bool contrActive() const;  // switched on and some filter text not blank
  bool empleActive() const;
  bool hasStates() const;    // some known state letter chosen
  // The button uses the join rebuild after the dialog when this holds.
  bool wantsJoin() const { return contrOn || empleOn || !states.trimmed().isEmpty(); }
};

// A dataset field as the entry building sees it.
struct QbeField {
  QString name;
  QString label;            // display label
  remote::FieldType type = remote::FieldType::String;
  bool visible = true;
  bool dataField = true;    // false for calculated and lookup fields
};

// Column of one filter row and whether it is matched with LIKE.
struct QbeFilterColumn {
  const char* column;
  bool like;
};

// The two statements of a rebuild: the text set before the parameter hook
// runs, and the statement that is finally opened.
struct QbeStatement {
  QString setup;
  QString final;
};

class QbeSqlBuilder {
 public:
  static const std::array<QbeFilterColumn, QbeFilters::kContr>& contractColumns();
  static const std::array<QbeFilterColumn, QbeFilters::kEmple>& employeeColumns();

  // Analyses a base statement into a (flags are set, never cleared).
  static void analyze(const QString& statement, QbeAnalysis& a);

  // The criterion entries for the dataset's fields. previous carries the
  // criterion texts of the last run (kept by column name without alias);
  // exclude is ExcluirCampos and receives the CAS_CONT rule. Throws
  // std::out_of_range when a statement over several tables names fewer
  // select items than the dataset has fields.
  static QVector<TArCampos> buildEntries(const QVector<QbeField>& fields, const QbeAnalysis& a,
                                         const QVector<TArCampos>& previous, QStringList& exclude,
                                         bool refrescar, bool auditor);

  // Type letter of a field type: "S", "D" or "I".
  static QString typeLetter(remote::FieldType type);

  // The where-flag handed to the dialog: nothing else opens a WHERE clause.
  static bool whereFlag(const QString& codEmpr, int tag);
  static bool hasCompany(const QString& codEmpr);
  // The company code as written into a statement: digits as they stand,
  // anything else as a quoted text literal.
  static QString companyValue(const QString& codEmpr);

  // Rebuild without joins: base, company restriction, then consulta unchanged.
  static QbeStatement vquery(const QString& base, const QbeAnalysis& a, const QString& codEmpr,
                             int tag, const QString& consulta);

  // Rebuild with the contract / employee joins. hasNroCont: some entry's
  // column reference names NRO_CONT; hasCodEmprField: the dataset has COD_EMPR.
  static QbeStatement vqueryJoin(const QString& base, const QbeAnalysis& a, const QString& codEmpr,
                                 const QbeFilters& f, bool hasNroCont, bool hasCodEmprField,
                                 const QString& consulta);

  // The condition of one contract or employee filter (empty when v is blank).
  static QString filterCondition(const QString& table, const QString& column, const QString& v);

  // "('A','P')": the chosen state letters in the order A, I, P, J, B.
  static QString stateList(const QString& states);

  // A text literal: single quotes, embedded quotes doubled.
  static QString quoted(const QString& v);

  // Whether the column references of entries name NRO_CONT.
  static bool entriesHaveNroCont(const QVector<TArCampos>& entries);
};
