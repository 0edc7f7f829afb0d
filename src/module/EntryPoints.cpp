#include "module/EntryPoints.h"

#include "module/ModuleIdentity.h"
#include "session/Session.h"
#include "platform/db/DbErrors.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <exception>

namespace module {

namespace {

// Function-local, so a factory registered by another unit's static
// initialiser is never overwritten by this unit's own initialisation.
ModuleFactory& factory() {
  static ModuleFactory f;
  return f;
}
FormCreateFn& formCreate() {
  static FormCreateFn f;
  return f;
}
bool gHaveFactory = false;

QPointer<QObject> gDtmNmDalvo;
QPointer<QWidget> gFrmNmDalvo;
QPointer<QObject> gCaptura;
QPointer<QWidget> gResizeForm;

// Blanks as the classic Trim sees them: every character up to the space.
bool isBlank(QChar c) { return c.unicode() <= 0x20; }

QString trim(const QString& s) {
  int b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.mid(b, e - b);
}

// The piece begins with the word AND: "AND" followed by the end or by a
// character that cannot continue a word (a blank, "(", ...), so that
// "AND(COD_EMPR = 1)" is a condition and a word such as "ANDES" is not.
bool startsWithAndWord(const QString& piece) {
  const QString up = piece.toUpper();
  if (!up.startsWith(QLatin1String("AND"))) return false;
  if (up.size() == 3) return true;
  const QChar next = up[3];
  return !(next.isLetterOrNumber() || next == QLatin1Char('_'));
}

void showLoadError(const QString& message) {
  platform::ui().messageBox(message, QCoreApplication::applicationName(), platform::MsgIcon::Error,
                            platform::MsgButtons::OK);
}

template <class Fn>
void guarded(Fn fn) {
  try {
    fn();
  } catch (const EAbort&) {
    // The silent error: the operation was stopped on purpose, nothing to show.
  } catch (const std::exception& e) {
    showLoadError(errorText(e));
  }
}

}  // namespace

void setModuleFactory(ModuleFactory factory) {
  module::factory() = std::move(factory);
  gHaveFactory = true;
}

bool hasModuleFactory() { return gHaveFactory; }

void setFormCreateFactory(FormCreateFn fn) { formCreate() = std::move(fn); }

QStringList conditionPieces(const QString& text) {
  QStringList list;
  QString s = text;
  while (!trim(s).isEmpty()) {
    const QString before = s;
    QString piece;
    for (int i = 0; i < s.size(); ++i) {
      const QChar c = s[i];
      if (c != QLatin1Char(' ') && c != QLatin1Char('"')) piece += c;
      if (c == QLatin1Char(' ') || trim(piece) == trim(s)) {
        list << trim(piece);
        const int at = s.indexOf(piece);
        if (at >= 0) s.remove(at, piece.size());
        s = trim(s);
        break;
      }
      if (c == QLatin1Char('"')) {
        s.remove(0, 1);
        const int close = s.indexOf(QLatin1Char('"'));
        list << trim(close >= 0 ? s.left(close) : QString());
        s = trim(close >= 0 ? s.mid(close + 1) : s);
        break;
      }
    }
    if (s == before) break;  // no progress: nothing more to take
  }
  return list;
}

QString reduceCondition(const QString& text) {
  QString result;
  for (const QString& piece : conditionPieces(text))
    if (startsWithAndWord(piece)) result = piece;
  return result;
}

int toInteger(const QString& text) {
  int i = 0;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
  bool digits = i < text.size();
  for (int j = i; j < text.size(); ++j)
    if (text[j] < QLatin1Char('0') || text[j] > QLatin1Char('9')) digits = false;
  bool ok = false;
  const int value = digits ? text.toInt(&ok, 10) : 0;
  if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
  return value;
}

QWidget* loadModule(const LoadArguments& a) {
  // 1. Session strings, in this order.
  gStServidor = a.args[3];
  gStUsuarioHost = a.args[4];
  gStClaveHost = a.args[5];
  gStPermisos = a.args[6];
  gStFiltro = a.args[7];
  gStParamInicio = a.args[2];
  // 2. The host's condition.
  if (!trim(gStFiltro).isEmpty()) gStFiltro = reduceCondition(gStFiltro);
  // 3. Connection type.
  gStConexion = a.args[1];
  // 4. Server identity.
  gStServerGUID = QString::fromUtf16(identity::kServerGUID);
  gStServerName = QString::fromUtf16(identity::kServerName);
  gStServerGUIDNet = QString::fromUtf16(identity::kServerGUIDNet);
  gStServerNameNet = QString::fromUtf16(identity::kServerNameNet);
  gStPublicKeyToken = QString::fromUtf16(identity::kPublicKeyToken);
  // 5. Client version and date.
  const QStringList parts = a.args[8].split(QLatin1Char(';'));
  gStVersionCliente = parts.value(0);
  gStFechaCliente = parts.size() > 1 ? parts.value(1) : QString();
  // 6. The module's objects, in this order.
  const ModuleFactory& f = factory();
  if (f.createDataModule) guarded([&] { gDtmNmDalvo = f.createDataModule(); });
  if (f.createForm) guarded([&] { gFrmNmDalvo = f.createForm(); });
  gResizeForm = gFrmNmDalvo;
  if (f.createCaptura) guarded([&] { gCaptura = f.createCaptura(); });
  // 7. The form's window.
  return gFrmNmDalvo.data();
}

void unloadModule() {
  if (gCaptura) {
    QObject* c = gCaptura;
    gCaptura = nullptr;
    delete c;
  }
  if (gFrmNmDalvo) {
    QWidget* f = gFrmNmDalvo;
    guarded([f] { f->close(); });
    // The close handler may have released the form itself.
    if (gFrmNmDalvo) delete gFrmNmDalvo.data();
    gFrmNmDalvo = nullptr;
  }
  if (gResizeForm && gResizeForm == gFrmNmDalvo) gResizeForm = nullptr;
  if (gDtmNmDalvo) {
    QObject* d = gDtmNmDalvo;
    gDtmNmDalvo = nullptr;
    delete d;
  }
}

// A size limit of zero or less is no limit: a tiny or collapsed frame must
// not leave the form with a maximum of 0 pixels, which would hide it.
namespace {
int sizeLimit(int pixels) { return pixels > 0 ? pixels : QWIDGETSIZE_MAX; }
}  // namespace

void changeHeight(int alto) {
  if (gResizeForm) gResizeForm->setMaximumHeight(sizeLimit(alto - 18));
}

void changeSize(int alto, int ancho) {
  if (!gResizeForm) return;
  gResizeForm->setMaximumHeight(sizeLimit(alto - 18));
  gResizeForm->setMaximumWidth(sizeLimit(ancho - 2));
}

void changeSize(const QString& alto, const QString& ancho) {
  if (!gResizeForm) return;
  const int h = toInteger(alto);
  const int w = toInteger(ancho);
  changeSize(h, w);
}

QWidget* createBareForm(QWidget* owner) {
  if (!formCreate()) return nullptr;
  QWidget* f = nullptr;
  guarded([&] { f = formCreate()(owner); });
  if (f && !gFrmNmDalvo) gResizeForm = f;
  return f;
}

QObject* dataModule() { return gDtmNmDalvo.data(); }
QWidget* form() { return gFrmNmDalvo.data(); }
QObject* captura() { return gCaptura.data(); }
QWidget* resizeForm() { return gResizeForm.data(); }

}  // namespace module
