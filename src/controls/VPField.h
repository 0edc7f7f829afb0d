#pragma once
// TVPField: the value-list button placed beside the fields it fills. It holds
// the list statement, the mapping from list columns (Variables) to record
// fields (Destino), the dialog caption and the column titles; the owner's
// click handler raises AssignSQL and opens the list (MostrarCapturaCampo).
// Registered buttons (Conectar_Eventos) also check a value typed straight
// into their key field against the list statement (ValidarCampo).
#include "platform/db/TDataSource.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <functional>

class TCustomRemoteServer;
class TDataSet;
class TField;

class TVPField : public QToolButton {
  Q_OBJECT
 public:
  explicit TVPField(QWidget* parent = nullptr);
  ~TVPField() override;

  // The component name (objectName).
  QString Name() const { return objectName(); }
  void setName(const QString& n) { setObjectName(n); }
  // 0: the dialog opens the whole list at once; otherwise it opens the
  // query-by-example dialog first.
  qintptr Tag() const { return m_tag; }
  void setTag(qintptr t) { m_tag = t; }

  // ---- list properties (setting one copies the lines)
  // Columns of the list statement taken from the chosen row; line 1 is the
  // key column the field validation uses.
  QStringList& Variables() { return Fvariables; }
  const QStringList& Variables() const { return Fvariables; }
  void setVariables(const QStringList& l) { Fvariables = l; }
  // Output: the values of the chosen row, one line per line of Variables.
  QStringList& Valores() { return Fvalores; }
  const QStringList& Valores() const { return Fvalores; }
  void setValores(const QStringList& l) { Fvalores = l; }
  // The list statement, usually set by the AssignSQL handler.
  QStringList& SQL() { return FSQL; }
  const QStringList& SQL() const { return FSQL; }
  void setSQL(const QStringList& l) { FSQL = l; }
  // The statement as one text: the lines, each followed by a line break.
  QString SQLText() const;
  // Replaces the statement's lines by those of a text (split at line breaks).
  void setSQLText(const QString& text);
  // Fields of DataSet receiving the values, at the line numbers of
  // Variables; line 1 is the key field the field validation watches.
  QStringList& Destino() { return FDestino; }
  const QStringList& Destino() const { return FDestino; }
  void setDestino(const QStringList& l) { FDestino = l; }
  // Column titles in the statement's field order; empty: field names.
  QStringList& Titulos() { return FTitulos; }
  const QStringList& Titulos() const { return FTitulos; }
  void setTitulos(const QStringList& l) { FTitulos = l; }

  QString Titulo() const { return FTitulo; }
  void setTitulo(const QString& t) { FTitulo = t; }
  // The destination dataset; without one the dialog only returns Valores.
  TDataSet* DataSet() const { return FDataSet.data(); }
  void setDataSet(TDataSet* ds) { FDataSet = ds; }
  // The connection the list statement runs on.
  TCustomRemoteServer* Servidor() const { return FSERVIDOR; }
  void setServidor(TCustomRemoteServer* s) { FSERVIDOR = s; }
  QString DataBaseName() const { return FDataBase; }
  void setDataBaseName(const QString& s) { FDataBase = s; }
  // Table alias written before the key column in the validation condition.
  QString AliasField() const { return FAliasField; }
  void setAliasField(const QString& s) { FAliasField = s; }
  bool Validate() const { return FValidate; }
  void setValidate(bool v) { FValidate = v; }
  bool AbortOnError() const { return FAbort; }
  void setAbortOnError(bool v) { FAbort = v; }
  // Column whose value is copied to LookUpValue on acceptance / validation.
  QString LookUpField() const { return FLookupField; }
  void setLookUpField(const QString& s) { FLookupField = s; }
  QString LookUpValue() const { return FLookupValue; }
  void setLookUpValue(const QString& s) { FLookupValue = s; }

  // Raised with the button as Sender so that the owner sets SQL.
  TNotifyEvent AssignSQL;

  // ---- operations
  // Clears SQL, Valores, Variables, Destino and Titulos.
  void Inicializar();
  // Checks the settings the field validation needs; shows the first
  // failing message and returns false.
  bool ValidarParametros();
  // Registers every button of the application's forms that has Validate
  // set and makes ValidarCampo the OnValidate handler of its key field.
  void Conectar_Eventos();
  // The OnValidate handler of a registered key field.
  static void ValidarCampo(TField* Sender);

  // At most this many validating buttons per process.
  static constexpr int kMaxRegistrados = 30;
  // The registered button of a key field Tag (1 to 30); nullptr when none.
  static TVPField* Registrado(int n);
  static int CantidadRegistrados();
  // What "ask the application to terminate" does (default: quit the event
  // loop once it runs again); tests replace it.
  static void setTerminateHandler(std::function<void()> fn);

  // The key field's own handlers, saved at registration.
  TFieldNotifyEvent FOnValidate;
  TFieldNotifyEvent FOnChange;

 private:
  bool FAbort = false;
  TCustomRemoteServer* FSERVIDOR = nullptr;
  QPointer<TDataSet> FDataSet;
  QString FTitulo;
  QString FAliasField;
  QString FLookupField;
  QString FLookupValue;
  QStringList Fvariables;
  QStringList Fvalores;
  QStringList FSQL;
  QStringList FDestino;
  QStringList FTitulos;
  QString FDataBase;
  bool FValidate = false;
  qintptr m_tag = 0;
};

// The error text shown when LookUpField names no column of the list.
QString MensajeLookUpField(const TVPField* componente);
