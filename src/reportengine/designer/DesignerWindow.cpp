/*
 * Edits a copy of a report and writes it back to the caller's report only on save, so cancelling
 * leaves that report alone. The canvas and the property panel both work on m_working: the canvas
 * reports drags through its callbacks, the panel writes through applyPanel and applyPageSetup.
 * Edits such as addText call m_history.remember() before they touch the design and changedReport()
 * afterwards, which resizes the canvas and refills the panel. Undo and opening a file replace the
 * design's objects, so the canvas must then be given a page of the new design before anything
 * reads it.
 */
#include "reportengine/designer/DesignerWindow.h"
#include "platform/ui/Ui.h"
#include "reportengine/designer/DesignCanvas.h"
#include "reportengine/preview/ToolbarButton.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reportengine {

namespace {

constexpr double kFieldWidth = 100;
constexpr double kRowHeight = 15.12;

// Gives the stem for a new band's name and for its menu action's object name, such as ActHeader.
const char* bandPrefix(BandKind k) {
  switch (k) {
    case BandKind::PageHeader: return "PageHeader";
    case BandKind::Header: return "Header";
    case BandKind::MasterData: return "MasterData";
    case BandKind::PageFooter: return "PageFooter";
  }
  return "Band";
}

// The papers the page setup offers (a page of another size keeps its own).
const std::pair<QString, PaperSize> kPapers[] = {
    {QStringLiteral("Carta"), PaperSize::letter()},
    {QStringLiteral("Oficio"), PaperSize{5, 215.9, 355.6}},
    {QStringLiteral("A4"), PaperSize::a4()}};

QDoubleSpinBox* spin(const QString& name, double max = 5000) {
  auto* s = new QDoubleSpinBox;
  s->setObjectName(name);
  s->setRange(0, max);
  s->setDecimals(2);
  // The value is reported when the entry is finished, not per key: typing 120 would otherwise
  // apply 1, 12 and 120 as separate undo steps.
  s->setKeyboardTracking(false);
  return s;
}

}  // namespace

DesignerWindow::DesignerWindow(Report& report, QWidget* parent) : QDialog(parent), m_target(report) {
  setObjectName(QStringLiteral("DesignerWindow"));
  setWindowTitle(QStringLiteral("Diseñador de reportes"));
  m_working.assign(report);
  m_working.setState(ReportState::Designing);
  // Set before ensurePage, which takes the paper, orientation and margins of a first page from
  // these settings.
  m_working.designerSettings() = report.designerSettings();
  // The caller's datasets are bound under the same names so the panel and tree can list their
  // fields; names that belong to its queries are left out.
  for (const QString& name : report.dataSetNames())
    if (TDataSet* ds = report.dataSet(name); ds && !report.findQuery(name)) m_working.bindDataSet(name, ds);
  ensurePage();

  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  layout->addLayout(bar);
  m_canvas = new DesignCanvas(m_working);
  // The canvas changes objects directly while dragging, so it must ask for the undo step itself.
  m_canvas->beforeChange = [this] { m_history.remember(); };
  m_canvas->changed = [this] { changedReport(); };
  m_canvas->selectionChanged = [this] { refreshPanel(); };
  buildToolbar(bar);
  auto* split = new QSplitter(this);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("DesignScroll"));
  scroll->setWidget(m_canvas);
  split->addWidget(scroll);
  split->addWidget(buildPanel());
  split->setStretchFactor(0, 1);
  layout->addWidget(split, 1);
  m_canvas->setPage(m_working.pages().front().get());
  refreshPages();
  fillFieldTree();
  refreshPanel();
  resize(1100, 750);
  connect(new QShortcut(QKeySequence::Undo, this), &QShortcut::activated, this, &DesignerWindow::undo);
  connect(new QShortcut(QKeySequence::Delete, m_canvas), &QShortcut::activated, this, &DesignerWindow::deleteSelected);
}

DesignerWindow::~DesignerWindow() = default;

QToolButton* DesignerWindow::addButton(QHBoxLayout* bar, const QString& name, const QString& text,
                                       const QString& tip) {
  return AddToolbarButton(this, bar, name, text, tip);
}

void DesignerWindow::buildToolbar(QHBoxLayout* bar) {
  connect(addButton(bar, "BtnAddText", QStringLiteral("Texto"), QStringLiteral("Agregar un texto a la banda elegida")),
          &QToolButton::clicked, this, [this] { addText(); });
  QToolButton* band = addButton(bar, "BtnAddBand", QStringLiteral("Banda"), QStringLiteral("Agregar una banda"));
  band->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(band);
  menu->setObjectName(QStringLiteral("MnuBands"));
  const std::pair<BandKind, QString> kinds[] = {
      {BandKind::PageHeader, QStringLiteral("Encabezado de página")},
      {BandKind::Header, QStringLiteral("Encabezado")},
      {BandKind::MasterData, QStringLiteral("Datos maestros")},
      {BandKind::PageFooter, QStringLiteral("Pie de página")}};
  for (const auto& [kind, title] : kinds) {
    QAction* a = menu->addAction(title);
    a->setObjectName(QStringLiteral("Act") + bandPrefix(kind));
    // The handler runs long after the loop, so it keeps its own copy of the kind.
    connect(a, &QAction::triggered, this, [this, kind = kind] { addBand(kind); });
  }
  band->setMenu(menu);
  // The classes are read once: one registered while the window is open does not show in this menu.
  const auto queryClasses = QueryRegistry::entries();
  if (!queryClasses.isEmpty()) {
    QToolButton* query = addButton(bar, "BtnAddQuery", QStringLiteral("Consulta"), QStringLiteral("Agregar una consulta"));
    query->setPopupMode(QToolButton::InstantPopup);
    auto* queries = new QMenu(query);
    queries->setObjectName(QStringLiteral("MnuQueries"));
    for (const QueryRegistry::Entry& e : queryClasses) {
      QAction* a = queries->addAction(e.icon, e.description);
      a->setObjectName(QStringLiteral("Act") + e.className);
      connect(a, &QAction::triggered, this, [this, cls = e.className] { addQuery(cls); });
    }
    query->setMenu(queries);
  }
  connect(addButton(bar, "BtnDelete", QStringLiteral("Eliminar"), QStringLiteral("Eliminar el objeto o la banda elegida")),
          &QToolButton::clicked, this, &DesignerWindow::deleteSelected);
  m_undo = addButton(bar, "BtnUndo", QStringLiteral("Deshacer"), QStringLiteral("Deshacer el último cambio"));
  connect(m_undo, &QToolButton::clicked, this, &DesignerWindow::undo);
  m_pages = new QComboBox(this);
  m_pages->setObjectName(QStringLiteral("CmbPage"));
  m_pages->setFocusPolicy(Qt::NoFocus);
  bar->addWidget(m_pages);
  // activated comes only from the user, so refreshPages can set the index without calling showPage
  // again.
  connect(m_pages, &QComboBox::activated, this, &DesignerWindow::showPage);
  connect(addButton(bar, "BtnAddPage", QStringLiteral("Página"), QStringLiteral("Agregar una página")),
          &QToolButton::clicked, this, [this] { addPage(); });
  bar->addStretch(1);
  connect(addButton(bar, "BtnOpenFile", QStringLiteral("Abrir..."), QStringLiteral("Abrir una plantilla guardada en un archivo")),
          &QToolButton::clicked, this, &DesignerWindow::openTemplateFile);
  connect(addButton(bar, "BtnSaveFile", QStringLiteral("Guardar como..."), QStringLiteral("Guardar la plantilla en un archivo")),
          &QToolButton::clicked, this, &DesignerWindow::saveTemplateFile);
  connect(addButton(bar, "BtnSave", QStringLiteral("Guardar"), QStringLiteral("Guardar el diseño y cerrar")),
          &QToolButton::clicked, this, &DesignerWindow::save);
  connect(addButton(bar, "BtnCancel", QStringLiteral("Cancelar"), QStringLiteral("Cerrar sin guardar")),
          &QToolButton::clicked, this, &QDialog::reject);
}

QWidget* DesignerWindow::buildPanel() {
  auto* panel = new QWidget;
  auto* column = new QVBoxLayout(panel);
  auto* form = new QFormLayout;
  column->addLayout(form);
  m_selection = new QLabel;
  m_selection->setObjectName(QStringLiteral("LblSelection"));
  form->addRow(QStringLiteral("Objeto:"), m_selection);
  m_text = new QLineEdit;
  m_text->setObjectName(QStringLiteral("EdtText"));
  form->addRow(QStringLiteral("Texto:"), m_text);
  m_dataSet = new QComboBox;
  m_dataSet->setObjectName(QStringLiteral("CmbDataSet"));
  form->addRow(QStringLiteral("Datos:"), m_dataSet);
  m_field = new QComboBox;
  m_field->setObjectName(QStringLiteral("CmbField"));
  form->addRow(QStringLiteral("Campo:"), m_field);
  m_left = spin("SpnLeft");
  m_top = spin("SpnTop");
  m_width = spin("SpnWidth");
  m_height = spin("SpnHeight");
  form->addRow(QStringLiteral("Izquierda:"), m_left);
  form->addRow(QStringLiteral("Arriba:"), m_top);
  form->addRow(QStringLiteral("Ancho:"), m_width);
  form->addRow(QStringLiteral("Alto:"), m_height);
  m_fontSize = spin("SpnFontSize", 200);
  m_fontSize->setMinimum(1);
  form->addRow(QStringLiteral("Tamaño letra:"), m_fontSize);
  m_bold = new QCheckBox(QStringLiteral("Negrita"));
  m_bold->setObjectName(QStringLiteral("ChkBold"));
  form->addRow(QString(), m_bold);
  m_align = new QComboBox;
  m_align->setObjectName(QStringLiteral("CmbAlign"));
  // The order must follow the values of HAlign, because the index is cast to it and back.
  m_align->addItems({QStringLiteral("Izquierda"), QStringLiteral("Derecha"), QStringLiteral("Centro"),
                     QStringLiteral("Justificado")});
  form->addRow(QStringLiteral("Alineación:"), m_align);
  m_stretch = new QCheckBox(QStringLiteral("Crece con su contenido"));
  m_stretch->setObjectName(QStringLiteral("ChkStretch"));
  form->addRow(QString(), m_stretch);
  m_reprint = new QCheckBox(QStringLiteral("Repetir en cada página"));
  m_reprint->setObjectName(QStringLiteral("ChkReprint"));
  form->addRow(QString(), m_reprint);
  m_paper = new QComboBox;
  m_paper->setObjectName(QStringLiteral("CmbPaper"));
  for (const auto& [name, paper] : kPapers) m_paper->addItem(name, paper.code);
  form->addRow(QStringLiteral("Papel:"), m_paper);
  m_orientation = new QComboBox;
  m_orientation->setObjectName(QStringLiteral("CmbOrientation"));
  m_orientation->addItems({QStringLiteral("Vertical"), QStringLiteral("Horizontal")});
  form->addRow(QStringLiteral("Orientación:"), m_orientation);
  m_margins = spin("SpnMargins", 100);
  form->addRow(QStringLiteral("Márgenes (mm):"), m_margins);
  connect(m_paper, &QComboBox::activated, this, &DesignerWindow::applyPageSetup);
  connect(m_orientation, &QComboBox::activated, this, &DesignerWindow::applyPageSetup);
  // setValue in refreshPanel raises this signal too; m_updating makes the handler ignore it.
  connect(m_margins, &QDoubleSpinBox::valueChanged, this, &DesignerWindow::applyPageSetup);
  column->addWidget(new QLabel(QStringLiteral("Campos de los datos (doble clic para agregar):")));
  m_tree = new QTreeWidget;
  m_tree->setObjectName(QStringLiteral("TreeFields"));
  m_tree->setHeaderHidden(true);
  column->addWidget(m_tree, 1);
  column->addWidget(new QLabel(QStringLiteral("SQL de la consulta elegida:")));
  m_sql = new QPlainTextEdit;
  m_sql->setObjectName(QStringLiteral("EdtSql"));
  m_sql->setEnabled(false);
  column->addWidget(m_sql);
  m_database = new QLabel;
  m_database->setObjectName(QStringLiteral("LblQueryDatabase"));
  m_database->setVisible(false);
  column->addWidget(m_database);
  auto* applySqlButton = new QPushButton(QStringLiteral("Aplicar SQL"));
  applySqlButton->setObjectName(QStringLiteral("BtnApplySql"));
  column->addWidget(applySqlButton);
  connect(applySqlButton, &QPushButton::clicked, this, &DesignerWindow::applySql);
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) {
    // Only dataset nodes have no parent. Choosing one that is not a query empties the SQL box,
    // while choosing a field leaves the box as it is.
    if (n && !n->parent()) selectQuery(n->text(0));
  });

  connect(m_text, &QLineEdit::editingFinished, this, &DesignerWindow::applyPanel);
  connect(m_dataSet, &QComboBox::activated, this, [this] {
    // The field list must be that of the new dataset before applyPanel reads the field.
    refreshFields();
    applyPanel();
  });
  connect(m_field, &QComboBox::activated, this, &DesignerWindow::applyPanel);
  for (QDoubleSpinBox* s : {m_left, m_top, m_width, m_height, m_fontSize})
    connect(s, &QDoubleSpinBox::valueChanged, this, &DesignerWindow::applyPanel);
  for (QCheckBox* c : {m_bold, m_stretch, m_reprint}) connect(c, &QCheckBox::toggled, this, &DesignerWindow::applyPanel);
  connect(m_align, &QComboBox::activated, this, &DesignerWindow::applyPanel);
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) { onFieldActivated(n); });
  return panel;
}

// Dataset nodes sit at the top with their fields below; onFieldActivated and the query selection
// rely on these two levels.
void DesignerWindow::fillFieldTree() {
  m_tree->clear();
  for (const QString& name : m_working.availableDataSets()) {
    auto* top = new QTreeWidgetItem(m_tree, {name});
    QStringList fields;
    // A query lists its own fields through fieldList, which a subclass may override; other names
    // ask the dataset.
    if (CustomQuery* q = m_working.findQuery(name)) fields = q->fieldList();
    else if (TDataSet* ds = m_working.dataSet(name)) fields = ds->GetFieldNames();
    for (const QString& f : fields) new QTreeWidgetItem(top, {f});
    top->setExpanded(true);
  }
}

void DesignerWindow::onFieldActivated(QTreeWidgetItem* node) {
  // A dataset node has no parent and is ignored; for a field the parent's text is the dataset's
  // name.
  if (node && node->parent()) addField(node->parent()->text(0), node->text(0));
}

// Shows the selected object's (or band's) properties without applying them.
void DesignerWindow::refreshPanel() {
  // Filling the controls raises change signals. Without this flag applyPanel would write the
  // half-filled panel back into the selection and record undo steps.
  m_updating = true;
  ReportItem* item = m_canvas->selectedItem();
  Band* band = m_canvas->selectedBand();
  auto* text = dynamic_cast<TextItem*>(item);
  m_selection->setText(item ? item->name() : (band ? band->name() : QString()));
  m_dataSet->clear();
  m_dataSet->addItem(QString());
  m_dataSet->addItems(m_working.availableDataSets());
  const QString ds = item ? item->dataSetName() : (band ? band->dataSetName() : QString());
  // findText gives -1 for a name not in the list; max turns that into 0, the empty entry.
  m_dataSet->setCurrentIndex(std::max(0, m_dataSet->findText(ds, Qt::MatchFixedString)));
  // Needs the dataset chosen above and must come before the field is selected, as it rebuilds that
  // list.
  refreshFields();
  if (item) m_field->setCurrentIndex(std::max(0, m_field->findText(item->dataField(), Qt::MatchFixedString)));
  m_text->setText(text ? text->text() : QString());
  m_left->setValue(item ? item->left() : 0);
  m_top->setValue(item ? item->top() : 0);
  m_width->setValue(item ? item->width() : 0);
  m_height->setValue(item ? item->height() : (band ? band->height() : 0));
  m_fontSize->setValue(text ? text->font().sizePt : 10);
  m_bold->setChecked(text && text->font().bold);
  m_align->setCurrentIndex(text ? int(text->hAlign()) : 0);
  m_stretch->setChecked(item ? item->stretch() != StretchMode::None : (band && band->stretch()));
  m_stretch->setEnabled(item || band);
  m_reprint->setChecked(band && !item && band->reprintOnNewPage());
  m_reprint->setEnabled(!item && band && band->kind() == BandKind::Header);
  for (QWidget* w : std::initializer_list<QWidget*>{m_text, m_fontSize, m_bold, m_align}) w->setEnabled(text);
  for (QWidget* w : std::initializer_list<QWidget*>{m_left, m_top, m_width, m_field}) w->setEnabled(item);
  m_height->setEnabled(item || band);
  // In this panel a band takes a dataset only as master data; an object can be bound whatever its
  // band.
  m_dataSet->setEnabled(item || (band && band->kind() == BandKind::MasterData));
  if (ReportPage* page = m_canvas->page()) {
    // A paper missing from the list is added under its code, so the page's own size can be shown;
    // the second findData then finds the new entry.
    const int paper = m_paper->findData(page->paper().code);
    if (paper < 0) m_paper->addItem(QStringLiteral("%1 x %2 mm").arg(page->paper().widthMm).arg(page->paper().heightMm), page->paper().code);
    m_paper->setCurrentIndex(m_paper->findData(page->paper().code));
    m_orientation->setCurrentIndex(page->orientation() == Orientation::Portrait ? 0 : 1);
    // The left margin stands for all four here, since the page setup has one value for them.
    m_margins->setValue(page->leftMarginMm);
  }
  m_undo->setEnabled(m_history.canUndo());
  m_updating = false;
}

// Rebuilds the list for the chosen dataset and keeps the current field if the new dataset has one
// of that name, ignoring case; otherwise the empty entry is chosen. A dataset that is not found
// leaves just the empty entry.
void DesignerWindow::refreshFields() {
  const QString current = m_field->currentText();
  m_field->clear();
  m_field->addItem(QString());
  if (TDataSet* ds = m_working.dataSet(m_dataSet->currentText())) m_field->addItems(ds->GetFieldNames());
  m_field->setCurrentIndex(std::max(0, m_field->findText(current, Qt::MatchFixedString)));
}

// Writes the whole panel to the selection. The undo step is taken first, as it must hold the old
// state, and dropped again when the saved bytes before and after are equal, for instance when a
// text box loses focus unedited.
void DesignerWindow::applyPanel() {
  if (m_updating) return;
  ReportItem* item = m_canvas->selectedItem();
  Band* band = m_canvas->selectedBand();
  if (!item && !band) return;
  const QByteArray before = m_working.saveToBytes();
  m_history.remember();
  if (item) applyToItem(*item);
  else applyToBand(*band);
  if (m_working.saveToBytes() == before) {
    m_history.drop();  // nothing changed: nothing to undo
    return;
  }
  changedReport();
}

void DesignerWindow::applyToItem(ReportItem& item) {
  // Width and height are kept at 1 unit or more, so an object typed down to 0 can still be seen
  // and clicked.
  item.setGeometry(m_left->value(), m_top->value(), std::max(1.0, m_width->value()), std::max(1.0, m_height->value()));
  // A binding needs both parts: without a dataset the field is dropped, and without a field the
  // dataset is too.
  const QString field = m_dataSet->currentText().isEmpty() ? QString() : m_field->currentText();
  item.setBinding(field.isEmpty() ? QString() : m_dataSet->currentText(), field);
  // Keeps a template's own kind of stretch; a new one grows to its text.
  if (!m_stretch->isChecked()) item.setStretch(StretchMode::None);
  else if (item.stretch() == StretchMode::None) item.setStretch(StretchMode::ActualHeight);
  auto* text = dynamic_cast<TextItem*>(&item);
  if (!text) return;
  text->setText(m_text->text());
  text->font().sizePt = m_fontSize->value();
  text->font().bold = m_bold->isChecked();
  text->setHAlign(HAlign(m_align->currentIndex()));
}

void DesignerWindow::applyToBand(Band& band) {
  band.setHeight(m_height->value());
  band.setStretch(m_stretch->isChecked());
  // The two guarded properties belong to one kind each; for another kind the panel's value says
  // nothing and the band keeps its own.
  if (band.kind() == BandKind::Header) band.setReprintOnNewPage(m_reprint->isChecked());
  if (band.kind() == BandKind::MasterData) band.setDataSetName(m_dataSet->currentText());
}

void DesignerWindow::changedReport() {
  // The canvas is resized before the panel is read back, which also shows values the edit has
  // limited, such as a width raised to 1.
  m_canvas->relayout();
  refreshPanel();
}

// The selected band, else the first band of the preferred kind, else the first band.
Band* DesignerWindow::targetBand(BandKind preferred) const {
  // Selection wins at once only within the preferred kind: with a header selected, a field still
  // goes to the first master data band, if there is one.
  if (Band* b = m_canvas->selectedBand(); b && b->kind() == preferred) return b;
  ReportPage* page = m_canvas->page();
  for (const auto& b : page->bands())
    if (b->kind() == preferred) return b.get();
  if (Band* b = m_canvas->selectedBand()) return b;
  return page->bands().empty() ? nullptr : page->bands().front().get();
}

TextItem* DesignerWindow::addText() {
  // Unlike addField, a text goes to the selected band whatever its kind.
  Band* band = m_canvas->selectedBand() ? m_canvas->selectedBand() : targetBand(BandKind::MasterData);
  if (!band) {
    complain(QStringLiteral("Agregue primero una banda al reporte."));
    return nullptr;
  }
  m_history.remember();
  // The height follows the band within 4 to 18.9 units: a band of 40 gives 18.9, one of 12 gives
  // 12 and one of 0 gives 4.
  auto* t = band->add<TextItem>(m_working.uniqueName(QStringLiteral("Memo")), 0, 0, kFieldWidth,
                                std::min(std::max(band->height(), 4.0), 18.9));
  t->setText(QStringLiteral("Texto"));
  t->setFont(m_working.designerSettings().defaultFont);
  m_canvas->select(t);
  changedReport();
  return t;
}

Band* DesignerWindow::addBand(BandKind kind) {
  ReportPage* page = m_canvas->page();
  m_history.remember();
  auto band = std::make_unique<Band>(kind);
  band->setName(m_working.uniqueName(QString::fromLatin1(bandPrefix(kind))));
  band->setHeight(kind == BandKind::PageHeader ? 40 : 20);
  // A page header goes first and a page footer last. A header takes the selected band's index and
  // pushes that band down; without a selection it is placed like master data, before the footers
  // at the end. For PageHeader, MasterData, PageFooter, at starts at 3 and stops at 2.
  int at = int(page->bands().size());
  const int selected = page->indexOf(m_canvas->selectedBand());
  if (kind == BandKind::PageHeader) at = 0;
  else if (kind == BandKind::Header && selected >= 0) at = selected;  // over the data band chosen
  else if (kind != BandKind::PageFooter)
    while (at > 0 && page->bands()[at - 1]->kind() == BandKind::PageFooter) --at;
  Band* added = page->insertBand(at, std::move(band));
  m_canvas->selectBand(added);
  changedReport();
  return added;
}

TextItem* DesignerWindow::addField(const QString& dataSet, const QString& field) {
  Band* band = targetBand(BandKind::MasterData);
  if (!band) {
    complain(QStringLiteral("Agregue primero una banda al reporte."));
    return nullptr;
  }
  m_history.remember();
  double left = 0;
  // The new column starts at the right edge of the rightmost object: with objects at 0 and 100,
  // each 100 wide, left is 200.
  for (const auto& item : band->items()) left = std::max(left, item->rect().right());
  // A band of 20 gives 15.12 and one of 10 gives 10; a band without height gets a full row height.
  const double height = band->height() > 0 ? std::min(band->height(), kRowHeight) : kRowHeight;
  auto* t = band->add<TextItem>(m_working.uniqueName(QStringLiteral("Memo")), left, 0, kFieldWidth, height);
  t->setFont(m_working.designerSettings().defaultFont);
  t->setBinding(dataSet, field);
  ReportPage* page = band->page();
  const int i = page->indexOf(band);
  // A caption is added only when a header stands directly before the data band. It shares left,
  // width and height with the field, so it lines up with the column.
  if (band->kind() == BandKind::MasterData && i > 0 && page->bands()[i - 1]->kind() == BandKind::Header) {
    TDataSet* ds = m_working.dataSet(dataSet);
    TField* f = ds ? ds->FindField(field) : nullptr;
    auto* caption = page->bands()[i - 1]->add<TextItem>(m_working.uniqueName(QStringLiteral("Memo")), left, 0,
                                                         kFieldWidth, height);
    caption->setFont(m_working.designerSettings().defaultFont);
    caption->font().bold = true;
    // The dataset's label is preferred; the field name serves when the dataset or the field is not
    // found.
    caption->setText(f ? f->DisplayLabel() : field);
  }
  m_canvas->select(t);
  changedReport();
  return t;
}

CustomQuery* DesignerWindow::addQuery(const QString& className) {
  const QueryRegistry::Entry* entry = QueryRegistry::find(className);
  if (!entry) return nullptr;
  m_history.remember();
  std::unique_ptr<CustomQuery> q = entry->factory();
  q->setName(m_working.uniqueName(QStringLiteral("Query")));
  CustomQuery* added = m_working.addQuery(std::move(q));
  // Runs after the query has joined the design, because the hook may use report(); the tree is
  // filled afterwards, so it shows what the hook set up.
  added->createdInDesigner();
  fillFieldTree();
  selectQuery(added->name());
  changedReport();
  return added;
}

CustomQuery* DesignerWindow::selectedQuery() const {
  return m_query.isEmpty() ? nullptr : m_working.findQuery(m_query);
}

void DesignerWindow::selectQuery(const QString& name) {
  CustomQuery* q = m_working.findQuery(name);
  // undo passes m_query itself as name, so name must not be read after this assignment.
  m_query = q ? q->name() : QString();
  m_sql->setEnabled(q);
  m_sql->setPlainText(q ? q->sql().join(u'\n') : QString());
  const QString database = q ? q->databaseText() : QString();
  m_database->setText(QStringLiteral("Base de datos: ") + database);
  m_database->setVisible(!database.isEmpty());
}

void DesignerWindow::applySql() {
  CustomQuery* q = selectedQuery();
  if (!q) return;
  const QString text = m_sql->toPlainText();
  // split would turn an empty box into one empty line; it has to give no lines, to equal a query
  // without SQL.
  const QStringList lines = text.isEmpty() ? QStringList() : text.split(u'\n');
  if (lines == q->sql()) return;
  m_history.remember();
  q->setSql(lines);
  changedReport();
}

void DesignerWindow::deleteSelected() {
  ReportItem* item = m_canvas->selectedItem();
  Band* band = m_canvas->selectedBand();
  if (!item && !band) return;
  m_history.remember();
  if (item) {
    // Kept before takeItem, which clears the object's band; the returned owning pointer is
    // discarded, so the object is destroyed there.
    Band* owner = item->band();
    owner->takeItem(item);
    m_canvas->selectBand(owner);
  } else {
    band->page()->takeBand(band);
    m_canvas->selectBand(nullptr);
  }
  changedReport();
}

// The window expects at least one page: the constructor and openTemplateFile show pages().front()
// after this call.
void DesignerWindow::ensurePage() {
  if (!m_working.pages().empty()) return;
  const DesignerSettings& ds = m_working.designerSettings();
  ReportPage* page = m_working.addPage(m_working.uniqueName(QStringLiteral("Page")));
  page->setPaper(ds.defaultPaper);
  page->setOrientation(ds.defaultOrientation);
  page->setMargins(ds.defaultMarginsMm);
}

void DesignerWindow::refreshPages() {
  m_pages->clear();
  for (const auto& page : m_working.pages()) m_pages->addItem(page->name());
  const auto& pages = m_working.pages();
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i].get() == m_canvas->page()) m_pages->setCurrentIndex(int(i));
  m_pages->setVisible(pages.size() > 1);
}

void DesignerWindow::showPage(int index) {
  if (index < 0 || index >= int(m_working.pages().size())) return;
  // Names are looked up in the whole report, so without this the selection would stay on a band of
  // the page just left.
  m_canvas->selectBand(nullptr);
  m_canvas->setPage(m_working.pages()[index].get());
  refreshPages();
  refreshPanel();
}

ReportPage* DesignerWindow::addPage() {
  m_history.remember();
  const DesignerSettings& ds = m_working.designerSettings();
  ReportPage* page = m_working.addPage(m_working.uniqueName(QStringLiteral("Page")));
  page->setPaper(ds.defaultPaper);
  page->setOrientation(ds.defaultOrientation);
  page->setMargins(ds.defaultMarginsMm);
  showPage(int(m_working.pages().size()) - 1);
  return page;
}

void DesignerWindow::applyPageSetup() {
  ReportPage* page = m_canvas->page();
  if (m_updating || !page) return;
  // Starts from the page's own paper, which stays when the chosen code is not in kPapers.
  PaperSize paper = page->paper();
  for (const auto& [name, p] : kPapers)
    if (p.code == m_paper->currentData().toInt()) paper = p;
  const Orientation orientation = m_orientation->currentIndex() == 0 ? Orientation::Portrait : Orientation::Landscape;
  const double margins = m_margins->value();
  // All four margins are compared because one value sets them all: a page with 10 left and 15 top
  // counts as changed even when the box shows 10, and then gets 10 on each side.
  if (paper.code == page->paper().code && orientation == page->orientation() && margins == page->leftMarginMm &&
      margins == page->topMarginMm && margins == page->rightMarginMm && margins == page->bottomMarginMm)
    return;
  m_history.remember();
  page->setPaper(paper);
  page->setOrientation(orientation);
  page->setMargins(margins);
  changedReport();
}

void DesignerWindow::openTemplateFile() {
  const QString ext = m_working.designerSettings().templateExtension;
  const QString file = platform::ui().openFile(QStringLiteral("Abrir plantilla"), QString(),
                                               QStringLiteral("Plantillas de reporte (*.%1);;Todos los archivos (*)").arg(ext));
  if (file.isEmpty()) return;
  // Taken before the load, so undo brings back the former design; a failed load drops the step.
  m_history.remember();
  try {
    m_working.loadFromFile(file);
  } catch (const std::exception& e) {
    m_history.drop();
    complain(errorText(e));
    return;
  }
  // The canvas's page went with the old design: point it at the new one first.
  ensurePage();
  m_canvas->setPage(m_working.pages().front().get());
  // The selected names belong to the design just replaced. This call refreshes the panel, which
  // reads the canvas's page, so it follows setPage.
  m_canvas->selectBand(nullptr);
  refreshPages();
  fillFieldTree();
  refreshPanel();
}

// Writes the working copy to a file of the user's choice. The caller's report stays unchanged and
// the window open, whether or not the write succeeds.
void DesignerWindow::saveTemplateFile() {
  const QString ext = m_working.designerSettings().templateExtension;
  QString file = platform::ui().saveFile(QStringLiteral("Guardar plantilla"), QStringLiteral("reporte.") + ext,
                                         QStringLiteral("Plantillas de reporte (*.%1);;Todos los archivos (*)").arg(ext));
  if (file.isEmpty()) return;
  try {
    m_working.saveToFile(file);
  } catch (const std::exception& e) {
    complain(errorText(e));
  }
}

void DesignerWindow::undo() {
  if (!m_history.canUndo()) return;
  // Read before the undo, which may destroy the page.
  const QString page = m_canvas->page() ? m_canvas->page()->name() : QString();
  m_history.undo();
  // The canvas's page went with the old design: point it at the new one first.
  ReportPage* p = m_working.findPage(page);
  // The page is gone when the undone step had added it; the first page is shown then.
  m_canvas->setPage(p ? p : m_working.pages().front().get());
  fillFieldTree();
  // Loads the restored SQL, or empties the box if the query no longer exists.
  selectQuery(m_query);
  refreshPages();
  refreshPanel();
}

void DesignerWindow::save() {
  m_target.loadFromBytes(m_working.saveToBytes());
  m_saved = true;
  accept();
}

void DesignerWindow::complain(const QString& message) {
  platform::ui().messageBox(message, windowTitle(), platform::MsgIcon::Warning, platform::MsgButtons::OK);
}

}  // namespace reportengine
