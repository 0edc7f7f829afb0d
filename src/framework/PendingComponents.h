#pragma once
// Stand-in for the master form's notes button (NotasVelmor) until the notes
// feature arrives: it holds the properties the start-up sets, so the form
// can be wired now; the real button replaces it with the same members.
#include <QObject>
#include <QString>
#include <QToolButton>

class SDCOMConnection;

// The notes button: form title, form key, user and server connection.
class NotesButtonStandIn : public QToolButton {
  Q_OBJECT
 public:
  explicit NotesButtonStandIn(QWidget* parent = nullptr) : QToolButton(parent) {}
  QString TituloForma() const { return m_titulo; }
  void setTituloForma(const QString& s) { m_titulo = s; }
  QString Forma() const { return m_forma; }
  void setForma(const QString& s) { m_forma = s; }
  QString Usuario() const { return m_usuario; }
  void setUsuario(const QString& s) { m_usuario = s; }
  SDCOMConnection* Servidor() const { return m_servidor; }
  void setServidor(SDCOMConnection* s) { m_servidor = s; }
  // Whether the user has notes for this form; none until notes exist.
  bool ExistenNotas() const { return false; }

 private:
  QString m_titulo, m_forma, m_usuario;
  SDCOMConnection* m_servidor = nullptr;
};
