#pragma once
// The program's graph definitions in GN_DGRAF, read and written through the
// application server's generic provider. Every write is applied at once;
// a rejected one raises the server's message and changes nothing.
#include "satellites/VMirGrafica/GraphDefinition.h"

#include <QList>
#include <QString>

class TCustomRemoteServer;

class GraphStore {
 public:
  GraphStore(TCustomRemoteServer* connection, QString program);

  // The program's definitions by number.
  QList<GraphDefinition> list() const;
  // Nothing when the program has no graph with that number.
  bool find(int number, GraphDefinition& out) const;
  // Saves a new definition under the program's next number; returns it.
  int insert(GraphDefinition def, const QString& user);
  void update(const GraphDefinition& def);
  void remove(const QList<int>& numbers);

 private:
  QString m_program;
  TCustomRemoteServer* m_connection;
};
