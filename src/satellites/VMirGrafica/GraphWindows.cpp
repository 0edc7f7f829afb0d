/*
 * Provides the dialogs that create, edit, delete and show graphs. The first three work through a
 * GraphStore owned by the caller, and the creation dialog can also chart the caller's rows before
 * anything is saved. Button actions that may fail run inside a common wrapper that turns
 * exceptions into a message box and leaves the dialog open. The edit and delete dialogs keep a
 * list of definitions parallel to the list box, so a row number there is also an index into that
 * list.
 */
#include "satellites/VMirGrafica/GraphWindows.h"

#include "platform/db/DbErrors.h"
#include "platform/db/Fields.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TDataSet.h"
#include "platform/ui/Ui.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPieSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter in the
  // name box would press one of them.
  b->setAutoDefault(false);
  return b;
}

QComboBox* combo(QWidget* parent, const char* name, const QStringList& items = {}) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->addItems(items);
  return c;
}

// Runs a step of a window; what it raises is shown and the window stays.
template <class F>
bool shown(F&& f) {
  try {
    f();
    // The result lets a caller close its window only after success.
    return true;
  } catch (const std::exception& e) {
    platform::ui().messageBox(QString::fromUtf8(e.what()), QStringLiteral("VelmoR"), platform::MsgIcon::Error,
                              platform::MsgButtons::OK);
    return false;
  }
}

QString caption(const GraphDefinition& d) { return QString::number(d.number) + QLatin1Char(' ') + d.name; }

QChart* makeChart(const GraphDefinition& def, const QList<ChartPoint>& points) {
  auto* chart = new QChart;
  chart->setTitle(def.name);
  // A pie has no axes, so it is finished here, before the axis code that bars and lines share.
  if (def.kind == GraphDefinition::Kind::Pie) {
    auto* pie = new QPieSeries;
    for (const ChartPoint& p : points) pie->append(p.category, p.value);
    pie->setLabelsVisible(true);
    chart->addSeries(pie);
    return chart;
  }
  QStringList categories;
  for (const ChartPoint& p : points) categories << p.category;
  auto* axisX = new QBarCategoryAxis;
  axisX->append(categories);
  auto* axisY = new QValueAxis;
  // The chart takes ownership of the axes and, further down, of the series, so nothing here is
  // deleted by hand.
  chart->addAxis(axisX, Qt::AlignBottom);
  chart->addAxis(axisY, Qt::AlignLeft);
  QAbstractSeries* series = nullptr;
  double top = 0;
  for (const ChartPoint& p : points) top = std::max(top, p.value);
  if (def.kind == GraphDefinition::Kind::Lines) {
    auto* line = new QLineSeries;
    // The category axis centres its categories on 0, 1, 2 and so on, so the point's index as x
    // puts it over its own label.
    for (int i = 0; i < points.size(); ++i) line->append(i, points[i].value);
    series = line;
  } else {
    auto* set = new QBarSet(def.name);
    for (const ChartPoint& p : points) *set << p.value;
    auto* bars = new QBarSeries;
    bars->append(set);
    series = bars;
  }
  // The series must belong to the chart before it can be attached to the chart's axes.
  chart->addSeries(series);
  series->attachAxis(axisX);
  series->attachAxis(axisY);
  // Leaves a tenth of headroom: a highest value of 200 gives an axis from 0 to 220. Without a
  // positive value the axis runs to 1, so that the range is not empty.
  axisY->setRange(0, top > 0 ? top * 1.1 : 1);
  // There is a single series and the title already carries its name.
  chart->legend()->setVisible(false);
  return chart;
}

}  // namespace

// ---- creation

TFrmGenerarGrafica::TFrmGenerarGrafica(QWidget* parent, GraphStore& store, TDataSet* rows, QString user)
    : QDialog(parent), m_store(store), m_rows(rows), m_user(std::move(user)) {
  setObjectName(QStringLiteral("FrmGenerarGrafica"));
  setWindowTitle(QStringLiteral("VelmoR - Nueva Gráfica Dinámica"));
  EdtNombre = new QLineEdit(this);
  EdtNombre->setObjectName(QStringLiteral("EdtNombre"));
  EdtNombre->setMaxLength(50);
  CmbTipo = combo(this, "CmbTipo", GraphDefinition::kindNames());
  CmbCategoria = combo(this, "CmbCategoria");
  CmbFuncion = combo(this, "CmbFuncion", GraphDefinition::functionNames());
  CmbValor = combo(this, "CmbValor");
  // Without rows the field boxes stay empty; the dialog still opens, and preview and save then
  // report what is missing.
  if (rows)
    for (TField* f : rows->FieldList()) {
      if (!f->IsDataField()) continue;
      CmbCategoria->addItem(f->FieldName(), f->FieldName());
      // The same test that compute applies, so a field it would refuse as not numeric is not
      // offered.
      if (ChartSeries::numeric(*f)) CmbValor->addItem(f->FieldName(), f->FieldName());
    }
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Nombre :"), EdtNombre);
  form->addRow(QStringLiteral("Tipo :"), CmbTipo);
  form->addRow(QStringLiteral("Categorías :"), CmbCategoria);
  form->addRow(QStringLiteral("Función :"), CmbFuncion);
  form->addRow(QStringLiteral("Valores :"), CmbValor);
  auto* buttons = new QHBoxLayout;
  QPushButton* ver = button(this, "BtnVer", QStringLiteral("&Ver"));
  QPushButton* guardar = button(this, "BtnGuardar", QStringLiteral("&Guardar"));
  QPushButton* salir = button(this, "BtnSalir", QStringLiteral("&Salir"));
  buttons->addStretch(1);
  for (QPushButton* b : {ver, guardar, salir}) buttons->addWidget(b);
  auto* root = new QVBoxLayout(this);
  root->addLayout(form);
  root->addLayout(buttons);
  connect(ver, &QPushButton::clicked, this, &TFrmGenerarGrafica::preview);
  connect(guardar, &QPushButton::clicked, this, &TFrmGenerarGrafica::save);
  connect(salir, &QPushButton::clicked, this, &QDialog::reject);
  // Counting needs no value field.
  connect(CmbFuncion, &QComboBox::currentIndexChanged, this,
          [this](int i) { CmbValor->setEnabled(i != int(GraphDefinition::Function::Count)); });
}

// Reads the controls into a definition without checking it; preview and save each make their own
// checks. The number stays 0, since the store assigns one on insert.
GraphDefinition TFrmGenerarGrafica::chosen() const {
  GraphDefinition d;
  d.name = EdtNombre->text().trimmed();
  // The captions are listed in enum order, so the index converts directly. An index of -1, meaning
  // no choice, becomes 0, the first entry.
  d.kind = static_cast<GraphDefinition::Kind>(std::max(0, CmbTipo->currentIndex()));
  d.function = static_cast<GraphDefinition::Function>(std::max(0, CmbFuncion->currentIndex()));
  d.categoryField = CmbCategoria->currentData().toString();
  // The box keeps its selection while disabled, so it is read only when the function uses a value.
  if (d.function != GraphDefinition::Function::Count) d.valueField = CmbValor->currentData().toString();
  return d;
}

void TFrmGenerarGrafica::preview() {
  shown([&] {
    if (!m_rows) throw Exception(QStringLiteral("No hay datos para graficar."));
    GraphDefinition d = chosen();
    if (d.name.isEmpty()) d.name = QStringLiteral("Vista previa");
    // The points are computed before the window exists, so a wrong field shows a message instead
    // of an empty chart. The window can live on the stack because runModal returns only after it
    // closes.
    TFrmGrafica chart(this, d, ChartSeries::compute(d, *m_rows));
    platform::ui().runModal(chart);
  });
}

void TFrmGenerarGrafica::save() {
  const GraphDefinition d = chosen();
  const bool ok = shown([&] {
    if (d.categoryField.isEmpty()) throw Exception(QStringLiteral("Elija el campo de las categorías."));
    if (d.function != GraphDefinition::Function::Count && d.valueField.isEmpty())
      throw Exception(QStringLiteral("Elija el campo de los valores."));
    // The store refuses an empty name itself, so that check is not repeated above. If insert
    // raises, m_saved keeps its value, 0 until a save succeeds.
    m_saved = m_store.insert(d, m_user);
  });
  if (ok) accept();
}

// ---- editing

TFrmEditarGrafica::TFrmEditarGrafica(QWidget* parent, GraphStore& store) : QDialog(parent), m_store(store) {
  setObjectName(QStringLiteral("FrmEditarGrafica"));
  setWindowTitle(QStringLiteral("Editar Gráficas Dinámicas"));
  LstGraficas = new QListWidget(this);
  LstGraficas->setObjectName(QStringLiteral("LstGraficas"));
  EdtNombre = new QLineEdit(this);
  EdtNombre->setObjectName(QStringLiteral("EdtNombre"));
  EdtNombre->setMaxLength(50);
  CmbTipo = combo(this, "CmbTipo", GraphDefinition::kindNames());
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Nombre :"), EdtNombre);
  form->addRow(QStringLiteral("Tipo :"), CmbTipo);
  QPushButton* guardar = button(this, "BtnGuardar", QStringLiteral("&Guardar"));
  QPushButton* salir = button(this, "BtnSalir", QStringLiteral("&Salir"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(guardar);
  buttons->addWidget(salir);
  auto* root = new QVBoxLayout(this);
  root->addWidget(new QLabel(QStringLiteral("Seleccione la Gráfica a Editar :"), this));
  root->addWidget(LstGraficas);
  root->addLayout(form);
  root->addLayout(buttons);
  connect(LstGraficas, &QListWidget::currentRowChanged, this, &TFrmEditarGrafica::showSelected);
  connect(guardar, &QPushButton::clicked, this, &TFrmEditarGrafica::save);
  // Leaving counts as accepted: every save has already been stored, so there is nothing to cancel.
  connect(salir, &QPushButton::clicked, this, &QDialog::accept);
  // Must come after the connections, because selecting a row in fill is what loads the name and
  // kind boxes.
  fill();
}

// Reloads the definitions and restores the selection by row. Used at start and after each save, so
// the captions show what is stored.
void TFrmEditarGrafica::fill() {
  // Read before clear(), which resets the current row to -1.
  const int row = LstGraficas->currentRow();
  m_defs = m_store.list();
  LstGraficas->clear();
  for (const GraphDefinition& d : m_defs) LstGraficas->addItem(caption(d));
  // Keeps the row within the new list: -1 at the first fill becomes 0, and row 4 with three graphs
  // left becomes 2. An empty list gives -1, no selection.
  LstGraficas->setCurrentRow(std::min(std::max(row, 0), int(m_defs.size()) - 1));
}

void TFrmEditarGrafica::showSelected() {
  const int row = LstGraficas->currentRow();
  // Clearing the list can signal row -1; the boxes are then left alone.
  if (row < 0 || row >= m_defs.size()) return;
  EdtNombre->setText(m_defs[row].name);
  CmbTipo->setCurrentIndex(int(m_defs[row].kind));
}

void TFrmEditarGrafica::save() {
  shown([&] {
    const int row = LstGraficas->currentRow();
    if (row < 0 || row >= m_defs.size()) throw Exception(QStringLiteral("Seleccione la gráfica a editar."));
    // Starts from the stored definition so that its number, fields and function survive; update
    // rewrites the whole definition text, not just the parts edited here.
    GraphDefinition d = m_defs[row];
    d.name = EdtNombre->text().trimmed();
    d.kind = static_cast<GraphDefinition::Kind>(std::max(0, CmbTipo->currentIndex()));
    m_store.update(d);
    // Inside the wrapper as well, since reading the list again can fail. After a failed update it
    // is not reached, and the typed text stays in the boxes.
    fill();
  });
}

// ---- deleting

TFrmEliminarGrafica::TFrmEliminarGrafica(QWidget* parent, GraphStore& store) : QDialog(parent), m_store(store) {
  setObjectName(QStringLiteral("FrmEliminarGrafica"));
  setWindowTitle(QStringLiteral("Eliminar Gráficas Dinámicas"));
  LstGraficas = new QListWidget(this);
  LstGraficas->setObjectName(QStringLiteral("LstGraficas"));
  LstGraficas->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Read once and never refreshed, so the rows match m_defs for as long as the dialog is open. A
  // failure here leaves the constructor and reaches the caller.
  m_defs = m_store.list();
  for (const GraphDefinition& d : m_defs) LstGraficas->addItem(caption(d));
  QPushButton* aceptar = button(this, "BtnAceptar", QStringLiteral("&Aceptar"));
  QPushButton* cancelar = button(this, "BtnCancelar", QStringLiteral("&Cancelar"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(aceptar);
  buttons->addWidget(cancelar);
  auto* root = new QVBoxLayout(this);
  root->addWidget(new QLabel(QStringLiteral("Seleccione las Gráficas a Eliminar :"), this));
  root->addWidget(LstGraficas);
  root->addLayout(buttons);
  connect(aceptar, &QPushButton::clicked, this, &TFrmEliminarGrafica::accept);
  connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Replaces the dialog's own accept, so the question also comes up when the dialog is accepted by
// other means than the button. With nothing selected it closes without asking or deleting.
void TFrmEliminarGrafica::accept() {
  QList<int> numbers;
  for (int row = 0; row < LstGraficas->count(); ++row)
    if (LstGraficas->item(row)->isSelected()) numbers << m_defs[row].number;
  if (!numbers.isEmpty()) {
    const int answer = platform::ui().messageBox(
        QStringLiteral("Esta Seguro Desea Eliminar las Gráficas Seleccionadas?"), windowTitle(),
        platform::MsgIcon::Question, platform::MsgButtons::YesNo);
    // Answering no, like a failed removal below, returns without closing, so the selection can be
    // changed or tried again.
    if (answer != platform::mrYes) return;
    if (!shown([&] { m_store.remove(numbers); })) return;
  }
  QDialog::accept();
}

// ---- the chart

TFrmGrafica::TFrmGrafica(QWidget* parent, const GraphDefinition& def, const QList<ChartPoint>& points)
    : QDialog(parent) {
  // Draws the points it is given and lists the same ones in a read-only table; it reads no
  // dataset, so later changes to the rows do not affect it.
  setObjectName(QStringLiteral("FrmGrafica"));
  setWindowTitle(QStringLiteral("VelmoR - ") + def.name);
  // The view takes ownership of the chart, and the dialog owns the view.
  auto* view = new QChartView(makeChart(def, points), this);
  view->setObjectName(QStringLiteral("ChrtGrafica"));
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(480, 320);
  auto* table = new QTableWidget(int(points.size()), 2, this);
  table->setObjectName(QStringLiteral("TblValores"));
  table->setHorizontalHeaderLabels({QStringLiteral("Categoría"), QStringLiteral("Valor")});
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->setVisible(false);
  for (int i = 0; i < points.size(); ++i) {
    table->setItem(i, 0, new QTableWidgetItem(points[i].category));
    // Only the table text is rounded to two decimals; the chart is drawn from the full values.
    auto* value = new QTableWidgetItem(FormatFloat(QStringLiteral("#,##0.00"), points[i].value));
    value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(i, 1, value);
  }
  table->resizeColumnsToContents();
  table->setMinimumWidth(220);
  QPushButton* cerrar = button(this, "BtnCerrar", QStringLiteral("&Cerrar"));
  connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
  auto* body = new QHBoxLayout;
  // The stretch of 1 gives extra width to the chart, while the table keeps to its own size.
  body->addWidget(view, 1);
  body->addWidget(table);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cerrar);
  auto* root = new QVBoxLayout(this);
  root->addLayout(body, 1);
  root->addLayout(buttons);
}
