/*
 * Shows one error in a modal message box with a short text, the kind of error and expandable
 * details. The texts arrive as raw UTF-16 pointers and are made into strings first, with defaults
 * for a blank title or message.
 */
#include "satellites/VMiError/VMiError.h"

#include "platform/ui/Ui.h"

#include <QMessageBox>
#include <QWidget>

namespace {

QString text(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

// Expects the letter trimmed and in upper case. Any letter not listed, "X" or an empty one
// included, gives the last text.
QString kindDescription(const QString& kind) {
  if (kind == QLatin1String("R")) return QStringLiteral("Error de recursos del sistema");
  if (kind == QLatin1String("D")) return QStringLiteral("Error de base de datos");
  if (kind == QLatin1String("C")) return QStringLiteral("Error de conversión de datos");
  if (kind == QLatin1String("G")) return QStringLiteral("Error general");
  return QStringLiteral("Error de la aplicación");
}

}  // namespace

extern "C" void PGnMostrarError(void* window, const char16_t* title, const char16_t* kind,
                                const VMiErrorInfo* error, std::intptr_t) {
  const QString kindText = text(kind).trimmed().toUpper();
  QString caption = text(title).trimmed();
  if (caption.isEmpty()) caption = QStringLiteral("VelmoR");

  QString message;
  QString className;
  QString details;
  platform::Ui* ui = nullptr;
  // The caller states the size of its own struct. A smaller one might lack the later fields, so
  // nothing of it is read; a larger one passes, as the known fields still lie at the same offsets.
  if (error && error->size >= int(sizeof(VMiErrorInfo))) {
    message = text(error->message);
    className = text(error->className);
    details = text(error->details);
    ui = error->ui;
  }
  // Also covers a null error, as for kind "G", where message was never filled.
  if (message.trimmed().isEmpty()) message = QStringLiteral("Se ha producido un error no identificado.");

  QStringList more;
  more << QStringLiteral("Tipo: ") + kindText + QStringLiteral(" (") + kindDescription(kindText) +
              QLatin1Char(')');
  if (!className.isEmpty()) more << QStringLiteral("Clase: ") + className;
  if (!details.isEmpty()) more << details;

  QMessageBox box(static_cast<QWidget*>(window));
  box.setObjectName(QStringLiteral("VMiErrorWindow"));
  box.setWindowTitle(caption);
  box.setIcon(QMessageBox::Critical);
  box.setText(platform::shownText(message));
  box.setInformativeText(kindDescription(kindText));
  box.setDetailedText(platform::shownText(more.join(QLatin1Char('\n'))));
  box.setStandardButtons(QMessageBox::Ok);
  platform::fitTitle(box, caption);
  if (ui)
    ui->runModal(box);
  else
    box.exec();
}
