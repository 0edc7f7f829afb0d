#pragma once
// The saved queries of one form: "<name>.vqb" profile files in the form's
// folder under the suite's Consultas folder. [SQL] holds one key per
// criterion (column reference = criterion text), [ORDER] the ordering
// items under "0", "1", ... The master form's filter drop-down reads the
// same files.
#include "platform/db/DbErrors.h"

#include <QString>
#include <QStringList>
#include <QVector>

// A file operation refused by the system; the message is the system's.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

// One criterion row as the files see it.
struct QbeFilaGuardada {
  QString referencia;  // column reference, the key in [SQL]
  QString tipo;        // "S", "D" or "I"
  QString texto;       // criterion text
};

// What loading a saved query gives: one text per row (empty when the file
// has no key for it) and the ordering items in file order.
struct QbeConsultaCargada {
  QStringList textos;
  QStringList orden;
};

class QbeConsultas {
 public:
  // nombreForma: class name of the form ("TFrmNmDalvo").
  explicit QbeConsultas(const QString& nombreForma);

  QString carpeta() const { return m_carpeta; }
  QString archivo(const QString& nombre) const;  // local path of a query's file
  bool existe(const QString& nombre) const;

  // Query names (file names without ".vqb"), alphabetical; empty when the
  // folder does not exist.
  QStringList lista() const;

  // "SQL" + number with at least three digits.
  static QString nombreNumerado(int numero);
  // Name for a new query: the first numbered name from numero on that no
  // file uses yet (so a new query never writes into an existing one).
  QString nombreNuevo(int numero) const;

  // Writes the criteria (rows with a non-blank text; trimmed, runs of CR/LF
  // folded to one blank) and the ordering items. Keys are added or
  // replaced, none removed. Creates the folder. False when a write fails.
  bool GuardarExpresion(const QString& nombre, const QVector<QbeFilaGuardada>& filas);
  bool GuardarOrdenamiento(const QString& nombre, const QStringList& orden);

  // Loads a query for the rows. A date row whose stored value is a date
  // placeholder other than formatoFecha gets formatoFecha written into the
  // file; a stored value with CR/LF is folded and written back first.
  QbeConsultaCargada VisualizaConsulta(const QString& nombre, const QVector<QbeFilaGuardada>& filas,
                                       const QString& formatoFecha, QChar separador);

  // Deletes the query's file; false when it could not be deleted.
  bool BorraConsulta(const QString& nombre);
  // Renames the query's file to nuevo (trimmed) in the same folder. Throws
  // EInOutError with the system's message when the name cannot be used
  // (a file of that name exists, a character a file name cannot hold).
  void Renombrar(const QString& anterior, const QString& nuevo);

  // Runs of CR and LF characters replaced by one blank.
  static QString plegarLineas(const QString& texto);

 private:
  QString m_carpeta;
};
