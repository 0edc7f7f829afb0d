/*
 * Stores the named queries of a form as files in that form's folder, with criteria and ordering in
 * separate sections. archivo turns a name into a path for the saving, loading, deleting and
 * renaming methods, and an empty path means the name cannot be used. A full save takes both
 * GuardarExpresion and GuardarOrdenamiento with the same name. Loading can also change the file,
 * because outdated date placeholders and line breaks are corrected on the way. Only the folder
 * path is held in memory.
 */
#include "qbe/QbeConsultas.h"

#include "platform/ProfileFile.h"
#include "platform/SuitePaths.h"
#include "qbe/QbeCondicion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <system_error>

namespace {

const QString kSql = QStringLiteral("SQL");
const QString kOrder = QStringLiteral("ORDER");
const QString kExt = QStringLiteral(".vqb");

// Takes errno numbers, which the callers pick themselves rather than read from errno.
QString mensajeSistema(int code) { return QString::fromStdString(std::generic_category().message(code)); }

// A name a file of the suite can carry: not blank, none of the characters
// that Windows file names refuse (so also no folder separators).
bool nombreValido(const QString& nombre) {
  if (nombre.isEmpty()) return false;
  for (QChar c : nombre) {
    if (c.unicode() < 32) return false;
    if (QStringLiteral("\\/:*?\"<>|").contains(c)) return false;
  }
  return true;
}

}  // namespace

// Trailing slashes are removed because the paths are later built by adding "/" and a file name.
// The size check leaves a lone "/" alone. The folder is not created here.
QbeConsultas::QbeConsultas(const QString& nombreForma)
    : m_carpeta(platform::SuitePaths::toLocal(QStringLiteral("c:\\Velmor\\Consultas\\") + nombreForma)) {
  while (m_carpeta.endsWith(QLatin1Char('/')) && m_carpeta.size() > 1) m_carpeta.chop(1);
}

QString QbeConsultas::archivo(const QString& nombre) const {
  // A caption that no file name can carry names no file (and never one
  // outside the folder).
  if (!nombreValido(nombre)) return QString();
  // The suite's paths ignore letter case: an existing file of any spelling is the query's file.
  const QString wanted = nombre + kExt;
  QDir dir(m_carpeta);
  if (dir.exists()) {
    for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden))
      if (f.compare(wanted, Qt::CaseInsensitive) == 0) return dir.filePath(f);
  }
  // No such file yet: this is the path a new one would get, in the caller's spelling.
  return m_carpeta + QLatin1Char('/') + wanted;
}

bool QbeConsultas::existe(const QString& nombre) const {
  const QString path = archivo(nombre);
  return !path.isEmpty() && QFileInfo(path).isFile();
}

QStringList QbeConsultas::lista() const {
  QDir dir(m_carpeta);
  if (!dir.exists()) return {};
  QStringList out;
  const QStringList files =
      dir.entryList(QStringList{QStringLiteral("*.vqb")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  // Cuts the four characters of ".vqb": "Ventas.vqb" gives "Ventas".
  for (const QString& f : files) out << f.left(f.size() - 4);
  return out;
}

// 7 gives "SQL007"; 1234 keeps all its digits as "SQL1234".
QString QbeConsultas::nombreNumerado(int numero) {
  return QStringLiteral("SQL") + QStringLiteral("%1").arg(numero, 3, 10, QLatin1Char('0'));
}

// With SQL001 and SQL002 on disk, 1 gives "SQL003"; numbers below 1 start at 1. Nothing is
// reserved, so the name stays free only until some file takes it.
QString QbeConsultas::nombreNuevo(int numero) const {
  int n = numero < 1 ? 1 : numero;
  while (existe(nombreNumerado(n))) ++n;
  return nombreNumerado(n);
}

QString QbeConsultas::plegarLineas(const QString& texto) {
  static const QRegularExpression runs(QStringLiteral("[\\r\\n]+"));
  QString out = texto;
  out.replace(runs, QStringLiteral(" "));
  return out;
}

bool QbeConsultas::GuardarExpresion(const QString& nombre, const QVector<QbeFilaGuardada>& filas) {
  const QString path = archivo(nombre);
  if (path.isEmpty()) return false;
  QDir().mkpath(m_carpeta);
  platform::ProfileFile file(path);
  bool ok = true;
  for (const QbeFilaGuardada& f : filas) {
    const QString valor = plegarLineas(f.texto.trimmed()).trimmed();
    if (valor.isEmpty()) continue;
    // The write stands left of &&, so the remaining rows are still written after one fails. In the
    // other order the first failure would end the saving.
    ok = file.writeString(kSql, f.referencia, valor) && ok;
  }
  return ok;
}

bool QbeConsultas::GuardarOrdenamiento(const QString& nombre, const QStringList& orden) {
  const QString path = archivo(nombre);
  if (path.isEmpty()) return false;
  QDir().mkpath(m_carpeta);
  platform::ProfileFile file(path);
  bool ok = true;
  // The position becomes the key, starting at "0".
  for (int i = 0; i < orden.size(); ++i) ok = file.writeString(kOrder, QString::number(i), orden.at(i)) && ok;
  return ok;
}

QbeConsultaCargada QbeConsultas::VisualizaConsulta(const QString& nombre, const QVector<QbeFilaGuardada>& filas,
                                                   const QString& formatoFecha, QChar separador) {
  QbeConsultaCargada out;
  const QString path = archivo(nombre);
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    // One empty text per row keeps textos in step with filas, so the caller can use the same index
    // for both.
    for (int i = 0; i < filas.size(); ++i) out.textos << QString();
    return out;
  }
  platform::ProfileFile file(path);

  // Stored date placeholders follow the current date format.
  for (const QbeFilaGuardada& f : filas) {
    if (f.tipo != QLatin1String("D")) continue;
    const QString v = file.readString(kSql, f.referencia);
    // Upper case because the placeholder pattern is written in capitals. This pass comes before
    // the reading below, so the texts returned already hold the current format.
    if (QbeCondicion::muestraMarcador(v.toUpper(), separador) && v.trimmed() != formatoFecha.trimmed())
      file.writeString(kSql, f.referencia, formatoFecha);
  }

  for (const QbeFilaGuardada& f : filas) {
    QString v = file.readString(kSql, f.referencia);
    if (v.contains(QLatin1Char('\r')) || v.contains(QLatin1Char('\n'))) {
      v = plegarLineas(v);
      // Written back so that the next load finds the value on one line.
      file.writeString(kSql, f.referencia, v);
    }
    out.textos << v;
  }

  // Cuts at the first "=", so a later one inside the value survives. An entry without "=" is kept
  // whole, since -1 + 1 starts at 0.
  for (const QString& entry : file.readSectionValues(kOrder)) out.orden << entry.mid(entry.indexOf('=') + 1);
  return out;
}

bool QbeConsultas::BorraConsulta(const QString& nombre) {
  const QString path = archivo(nombre);
  // A missing file gives false as well.
  return !path.isEmpty() && QFileInfo(path).isFile() && QFile::remove(path);
}

void QbeConsultas::Renombrar(const QString& anterior, const QString& nuevo) {
  const QString destino = nuevo.trimmed();
  if (!nombreValido(destino)) throw EInOutError(mensajeSistema(EINVAL));
  const QString origen = archivo(anterior);
  if (origen.isEmpty() || !QFileInfo(origen).isFile()) throw EInOutError(mensajeSistema(ENOENT));
  const QString objetivo = archivo(destino);
  // archivo ignores letter case, so renaming "ventas" to "Ventas" can find the query's own file;
  // that is no conflict. A target that does not exist has an empty canonical path and so never
  // equals the origin's.
  const bool mismoArchivo = QFileInfo(objetivo).canonicalFilePath() == QFileInfo(origen).canonicalFilePath();
  if (QFileInfo::exists(objetivo) && !mismoArchivo) throw EInOutError(mensajeSistema(EEXIST));
  // Built from destino rather than taken from archivo, which may return the existing file's old
  // spelling and so lose a change of case.
  const QString final = m_carpeta + QLatin1Char('/') + destino + kExt;
  if (origen == final) return;
  // rename reports only success or failure, so any refusal here is shown as a denied access.
  if (!QFile::rename(origen, final)) throw EInOutError(mensajeSistema(EACCES));
}
