#pragma once
// FilterRules: the text rules of the master form's filters, without any
// window or dataset: the main table's alias, the host's record condition,
// the saved-query drop-down's conditions and ordering, the audit-date
// condition and the composition of a new statement from the statement the
// form kept at the last company change.
#include <QString>
#include <QStringList>
#include <functional>

class FilterRules {
 public:
  // ---- main table
  // The alias of mainTable in the FROM part of commandText ("A" for
  // "SELECT A.* FROM NM_DALVO A WHERE ..."); empty when it has none.
  static QString aliasTablaPrincipal(const QString& commandText, const QString& mainTable);

  // ---- host condition ("AND COD_EMPL = 1234 AND NRO_CONT = '5'")
  // Position of the first word AND (any case) at or after from that lies
  // outside quoted literals; -1 when there is none.
  static int findAnd(const QString& text, int from = 0);
  // The pieces between the words AND outside quoted literals, trimmed,
  // empty pieces dropped.
  static QStringList splitAtAnd(const QString& text);
  // What the host condition appends to the statement (upper-cased, every
  // piece behind " AND " and the prefix, "UPPER(" kept in front):
  // " AND COD_EMPL = 1234 AND NRO_CONT = '5'".
  static QString hostConditionText(const QString& condition, const QString& prefix);
  // Takes the next "AND name = value" piece out of pCadena: pStVari the
  // upper-cased field name, pStValo the value (a quoted value keeps its
  // blanks and case); pBoCade := false on the last piece.
  static void HallarVariyValor(QString& pCadena, bool& pBoCade, QString& pStValo, QString& pStVari);

  // ---- saved-query drop-down
  enum class FieldKind { String, Date, Other };
  // Date placeholders left in a saved criterion ("dd/MM/yyyy").
  static bool isDatePlaceholder(const QString& value);
  // The field an [SQL] key names: upper-cased, the alias prefix removed.
  static QString fieldOfKey(const QString& key, const QString& alias);
  // The condition of one [SQL] entry; empty when the entry is skipped
  // (empty value, date placeholder). kindOf is asked for the field's kind
  // only when a rule needs it (it may raise the dataset's field error).
  static QString savedCondition(const QString& key, const QString& value, const QString& alias,
                                const std::function<FieldKind(const QString& field)>& kindOf);
  // "WHERE [alias.]COD_EMPR = <company> AND c1 and c2 ...".
  static QString savedWhere(const QStringList& conditions, const QString& alias, int company);
  // "ORDER BY COD_EMPL ASC,NRO_CONT DESC" from items "COD_EMPL - ASC", ...;
  // items without a direction are left out; empty without items.
  static QString savedOrder(const QStringList& items);

  // ---- audit-date filter
  struct AuditSql {
    QString where;
    QString order;
  };
  static AuditSql auditDateSql(const QString& alias);

  // ---- composition
  // The statement for the condition W ("WHERE ...") and the order O, built
  // on the snapshot S of the company change: S's SELECT and FROM, its own
  // WHERE clause kept when it has one, the company restriction replaced.
  static QString composeFromSnapshot(const QString& snapshot, const QString& alias, int company,
                                     const QString& where, const QString& order);

  // "'" + value with embedded quotes doubled + "'".
  static QString quoted(const QString& value);
};
