#pragma once
// The group delete and group update of a master form, in their two modes:
// record by record through the main dataset (each change audited by the
// form's audit component) or as one statement run by the application server
// (one summary audit row). The form hands over what the operations use.
#include "framework/UGnUpdate.h"

#include <QString>
#include <QWidget>
#include <functional>

class TClientDataSet;
class SClientDataSet;
class TCustomRemoteServer;

struct GroupContext {
  TClientDataSet* mainDataSet = nullptr;  // the selection
  SClientDataSet* cdsTemporal = nullptr;  // auxiliary dataset on "DtsPTemporal"
  TCustomRemoteServer* server = nullptr;  // the form's connection
  QString titulo;                         // caption of every message box
  QString usuario;                        // session user code
  QString permBorrar;                     // delete right "S"/"N"
  QString permModificar;                  // modify right "S"/"N"
  const TListaCampos* lista = nullptr;    // updatable fields of the main dataset
  QWidget* parent = nullptr;              // owner of the update dialog
};

class GroupOperations {
 public:
  explicit GroupOperations(GroupContext c) : m_c(std::move(c)) {}

  void LogRegistro1Click();  // group delete, record by record
  void LogGeneral1Click();   // group delete, one statement
  void LogRegistro2Click();  // group update, record by record
  void LogGeneral2Click();   // group update, one statement

  // The summary audit row of a general operation; its errors are ignored.
  void GrabarLogGrupo(const QString& statement, const QString& type);

 private:
  bool warnIfDenied(const QString& right, const QString& message);
  // EjecutarSQL with the request array; returns the status and the server's text.
  int ejecutarSql(const QVariantList& request, QString& error);
  QVariant serverTime();

  GroupContext m_c;
};
