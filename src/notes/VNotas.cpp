/*
 * Keeps the notes glyph in step with the data and opens the notes window. A scroll or post of the
 * dataset reaches refreshFromField, which counts the notes of the current field value and passes
 * the answer to showIndicator. A click runs the window first and then asks again, so notes added
 * or deleted there show at once. The property setters only store their values, so a new user, form
 * or field shows with the next of these events.
 */
#include "notes/VNotas.h"
#include "controls/Glyphs.h"
#include "notes/NoteCount.h"
#include "notes/UNotas.h"
#include "platform/db/DbErrors.h"
#include "platform/db/Fields.h"
#include "platform/ui/DBControlErrors.h"

TVNotas::TVNotas(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  setFixedSize(28, 28);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  showIndicator(false);
  // Click can throw, and an exception must not leave a Qt slot, so it runs inside DBGuard.
  connect(this, &QToolButton::clicked, this, [this] { DBGuard([this] { Click(); }); });
}

void TVNotas::setDataSet(TDataSet* ds) {
  m_dataSet = ds;
  if (!ds) return;
  // The earlier handler is copied before the event is overwritten; a reference to the event would
  // make the new handler call itself.
  auto chain = [this](TDataSetNotifyEvent& event) {
    TDataSetNotifyEvent earlier = event;
    event = [this, earlier](TDataSet* d) {
      if (earlier) earlier(d);
      refreshFromField();
    };
  };
  chain(ds->AfterScroll);
  chain(ds->AfterPost);
}

void TVNotas::showIndicator(bool existen) {
  const QString name = existen ? QStringLiteral("NOTASB") : QStringLiteral("NOTAS");
  Glyphs::assign(this, name);
  setText(name);
}

// Integers are written as plain digits, and a type not listed gives the empty text.
QString TVNotas::valueText(const TField& f) {
  const QVariant v = f.Value();
  switch (v.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UShort:
    case QMetaType::UInt:
      return QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QString:
      return f.AsString();
    default:
      return QString();
  }
}

void TVNotas::refreshFromField() {
  if (!m_servidor || !m_dataSet || !m_dataSet->Active() || m_campo.trimmed().isEmpty()) return;
  const TField* f = m_dataSet->FindField(m_campo);
  if (!f || f->IsNull()) return;
  // A scroll costs the count only, not a window; a failing count leaves the
  // indicator as it was rather than stopping the scroll.
  try {
    showIndicator(notes::existenNotas(m_servidor, m_usuario, m_forma, m_campo, valueText(*f)));
  } catch (const std::exception&) {
  }
}

bool TVNotas::ExistenNotas() {
  // Only the indicator depends on it: without a server there are no notes.
  if (!m_servidor) return false;
  TFrmNotas w;
  return w.PExistenNotas(this, m_servidor, m_usuario, m_forma, QString(), QString(), QString());
}

void TVNotas::Click() {
  TFrmNotas w(window());
  if (m_campo.trimmed().isEmpty()) {
    w.PGenerarNotas(this, m_servidor, m_usuario, m_forma, m_titulo, QString(), QString(), QString());
    showIndicator(w.PExistenNotas(this, m_servidor, m_usuario, m_forma, QString(), QString(), QString()));
    return;
  }
  if (!m_dataSet) throw Exception(QStringLiteral("La propiedad DataSet no ha sido asiganda."));
  const TField* f = m_dataSet->FieldByName(m_campo);
  // Both calls below get this same text, so the glyph counts the notes the window was opened for.
  const QString valor = f->IsNull() ? QString() : valueText(*f);
  w.PGenerarNotas(this, m_servidor, m_usuario, m_forma, m_titulo, m_campo, f->DisplayLabel(), valor);
  showIndicator(w.PExistenNotas(this, m_servidor, m_usuario, m_forma, m_campo, valor, QString()));
}
