#pragma once
// The graph library's windows: creating a definition over the caller's
// fields, editing and deleting the program's definitions, and the chart of
// one definition over the caller's rows (with its values beside it).
#include "satellites/VMirGrafica/ChartSeries.h"
#include "satellites/VMirGrafica/GraphStore.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class TDataSet;

// New definition: name, kind, category field, function and value field.
class TFrmGenerarGrafica : public QDialog {
  Q_OBJECT
 public:
  TFrmGenerarGrafica(QWidget* parent, GraphStore& store, TDataSet* rows, QString user);
  int savedNumber() const { return m_saved; }

  QLineEdit* EdtNombre;
  QComboBox* CmbTipo;
  QComboBox* CmbCategoria;
  QComboBox* CmbFuncion;
  QComboBox* CmbValor;

 private:
  GraphDefinition chosen() const;
  void preview();
  void save();
  GraphStore& m_store;
  TDataSet* m_rows;
  QString m_user;
  int m_saved = 0;
};

// Rename a definition or change its kind.
class TFrmEditarGrafica : public QDialog {
  Q_OBJECT
 public:
  TFrmEditarGrafica(QWidget* parent, GraphStore& store);

  QListWidget* LstGraficas;
  QLineEdit* EdtNombre;
  QComboBox* CmbTipo;

 private:
  void fill();
  void showSelected();
  void save();
  GraphStore& m_store;
  QList<GraphDefinition> m_defs;
};

// Choose definitions and delete them after a question.
class TFrmEliminarGrafica : public QDialog {
  Q_OBJECT
 public:
  TFrmEliminarGrafica(QWidget* parent, GraphStore& store);
  QListWidget* LstGraficas;

 private:
  void accept() override;
  GraphStore& m_store;
  QList<GraphDefinition> m_defs;
};

// The chart of one definition and, beside it, its values.
class TFrmGrafica : public QDialog {
  Q_OBJECT
 public:
  TFrmGrafica(QWidget* parent, const GraphDefinition& def, const QList<ChartPoint>& points);
};
