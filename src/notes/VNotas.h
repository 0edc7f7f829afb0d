#pragma once
// TVNotas: the 28x28 notes button every master form carries. Its glyph says
// whether the user has notes for the form ("NOTASB") or not ("NOTAS"); a
// click opens the notes window for the form, or for the current value of
// Campo in DataSet. With a DataSet, every scroll and post refreshes the glyph.
#include "platform/db/TDataSet.h"
#include <QPointer>
#include <QToolButton>

class TCustomRemoteServer;

class TVNotas : public QToolButton {
  Q_OBJECT
 public:
  explicit TVNotas(QWidget* parent = nullptr);

  TDataSet* DataSet() const { return m_dataSet; }
  void setDataSet(TDataSet* ds);  // hooks AfterScroll and AfterPost, keeping the earlier handlers
  QString TituloForma() const { return m_titulo; }
  void setTituloForma(const QString& s) { m_titulo = s; }
  QString Forma() const { return m_forma; }
  void setForma(const QString& s) { m_forma = s; }
  QString Campo() const { return m_campo; }
  void setCampo(const QString& s) { m_campo = s; }
  QString Usuario() const { return m_usuario; }
  void setUsuario(const QString& s) { m_usuario = s; }
  TCustomRemoteServer* Servidor() const { return m_servidor; }
  void setServidor(TCustomRemoteServer* s) { m_servidor = s; }

  // Whether the user has notes for Forma (form notes only).
  bool ExistenNotas();
  // Opens the notes window and refreshes the glyph afterwards.
  void Click();

  // Shows "NOTASB" (notes exist) or "NOTAS"; the glyph's name is also the
  // button's text, which an icon-only button does not draw.
  void showIndicator(bool existen);

  // The text of a field value as the notes store it (CON_CAMP).
  static QString valueText(const TField& f);

 private:
  void refreshFromField();
  QPointer<TDataSet> m_dataSet;
  QString m_titulo, m_forma, m_campo, m_usuario;
  TCustomRemoteServer* m_servidor = nullptr;
};
