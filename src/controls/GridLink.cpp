/*
 * Carries a record condition into a link target. condition builds the SQL fragment, and
 * isWebAddress tells whether the target takes it through webAddress, inside an encoded K=
 * parameter, or through programCall, as the last argument. The two codec functions must mirror
 * each other, since webAddress decodes an existing parameter, edits it and encodes it again. The
 * launch marker is separate: a replaceable function that loads its library on demand.
 */
#include "controls/GridLink.h"

#include "platform/db/DbErrors.h"

#include "platform/ComString.h"
#include "platform/LibraryLoader.h"

#include <QProcess>

QString CodificarParametro(const QString& texto) {
  const int n = texto.size();
  QString out;
  out.reserve(n * 3);
  // "ABC" is taken in the order A, C, B and becomes 138140139, that is 65, 67 and 66 plus 73.
  for (int i = 0, front = 0, back = n - 1; i < n; ++i) {
    const QChar c = (i % 2 == 0) ? texto.at(front++) : texto.at(back--);
    int code = c.unicode() + GridLink::kOffset;
    // Keeps each group at three digits, which the decoder relies on to find the groups; the
    // original character is lost.
    if (code > 999) code = '?' + GridLink::kOffset;
    out += QString::number(code).rightJustified(3, QLatin1Char('0'));
  }
  return out;
}

QString DecodificarParametro(const QString& texto) {
  const int n = texto.size() / 3;
  QString reordered;
  reordered.reserve(n);
  for (int i = 0; i < n; ++i) {
    bool ok = false;
    const int code = texto.mid(i * 3, 3).toInt(&ok) - GridLink::kOffset;
    reordered += (ok && code >= 0) ? QChar(code) : QLatin1Char('?');
  }
  QString out(n, QLatin1Char(' '));
  // Undoes the alternation: groups read as A, C, B land at positions 0, 2 and 1.
  for (int i = 0, front = 0, back = n - 1; i < n; ++i) {
    if (i % 2 == 0) out[front++] = reordered.at(i);
    else out[back--] = reordered.at(i);
  }
  return out;
}

namespace GridLink {

QString condition(bool stringField, const QString& fieldName, const QString& text) {
  if (text.isEmpty()) return {};
  if (stringField) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("AND UPPER(") + fieldName + QStringLiteral(") = UPPER ('") + quoted +
           QStringLiteral("')");
  }
  return QStringLiteral("AND ") + fieldName + QLatin1Char('=') + text;
}

bool isWebAddress(const QString& target) {
  return target.contains(QLatin1String("HTTP"), Qt::CaseInsensitive);
}

QString webAddress(const QString& target, const QString& company, const QString& condition) {
  const int k = target.indexOf(QLatin1String("K="));
  const QString head = k < 0 ? target + QStringLiteral("K=") : target.left(k + 2);
  QString param = k < 0 ? QString() : DecodificarParametro(target.mid(k + 2));

  QStringList parts = param.split(QLatin1Char('&'));
  if (parts.size() >= 3) {
    QString& third = parts[2];
    int digits = 0;
    while (digits < third.size() && third.at(digits).isDigit()) ++digits;
    if (digits > 0) third.replace(third.left(digits), company);
    param = parts.join(QLatin1Char('&'));
  }
  const QString quoted = QLatin1Char('"') + condition + QLatin1Char('"');
  // An empty parameter becomes just "&" and the quoted condition; from six separators on, the
  // condition joins the last element instead of opening a new one.
  if (param.count(QLatin1Char('&')) < 6) param += QLatin1Char('&') + quoted;
  else param += QLatin1Char(' ') + quoted;
  return head + CodificarParametro(param);
}

ProgramCall programCall(const QString& target, const QString& condition) {
  QStringList words = QProcess::splitCommand(target);
  ProgramCall call;
  if (!words.isEmpty()) call.program = words.takeFirst();
  call.arguments = words;
  call.arguments << condition;
  return call;
}

void setLaunchMarkerThroughLibrary(const QString& text) {
  // Loaded on first use and kept for the life of the process.
  static platform::LibraryLoader lib(kParamsLibrary);
  using SetParamsFn = void (*)(ComStr);
  // A library that does not load and one without the export end in the same exception.
  auto fn = lib.load() ? lib.function<SetParamsFn>("SetParams") : nullptr;
  if (!fn) throw Exception(kParamsMissing);
  platform::ComString marker(text);
  fn(marker.get());
}

std::function<void(const QString& text)> setLaunchMarker = setLaunchMarkerThroughLibrary;

}  // namespace GridLink
