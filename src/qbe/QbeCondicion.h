#pragma once
// The condition and ORDER BY text of the query dialog: each criterion row
// (type letter, column reference, text typed by the user) becomes one
// condition fragment joined by " and " (the first may open the WHERE
// clause), then the ordering list becomes " order by ...". The criteria
// are SQL fragments typed by the user; only string values are quoted here.
#include "qbe/QbeSql.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVector>

struct QbeCondicionContexto {
  QString tabla;            // table reference of the dialog (gStTabla)
  bool clausWhere = false;  // the first condition opens the WHERE clause
  QString marcador;         // placeholder of empty date criteria (FStFormatoSesion)
  QChar separador = QLatin1Char('/');  // date separator of the process-wide format
};

class QbeCondicion {
 public:
  // Criterion rows (lStValoCampo holds the cell text) and the ordering
  // items ("COD_EMPL - ASC") → condition text followed by the ordering.
  static QString AsignarSQL(const QVector<TArCampos>& filas, const QStringList& orden,
                            const QbeCondicionContexto& ctx);

  // The conditions alone.
  static QString condiciones(const QVector<TArCampos>& filas, const QbeCondicionContexto& ctx);
  // " order by a ASC,b DESC", or empty when no item gives a column.
  static QString ordenamiento(const QStringList& orden, const QString& prefijo);

  // Prefix written before column references without ".": "" or "TABLA.".
  static QString prefijo(const QString& tabla);
  // An EXPR criterion that names a statement verb (as a whole word).
  static bool expresionRechazada(const QString& texto);
  // The text still shows (part of) a date placeholder: a run of Y, M, D
  // letters written right before or after the date separator.
  static bool muestraMarcador(const QString& texto, QChar separador);
  // "EXPR( ... )" with the EXPR word removed, or null when texto is no
  // expression criterion.
  static QString expresion(const QString& texto);
};
