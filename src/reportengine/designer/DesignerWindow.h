#pragma once
// The designer window: edits a copy of a report (select, move and resize
// objects, change their text, binding, geometry and font, add texts, bands
// and dataset fields, delete, undo) and on "Guardar" puts the copy back into
// the report it was opened on. Cancelling leaves that report as it was.
#include "reportengine/Report.h"
#include "reportengine/designer/UndoHistory.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace reportengine {

class DesignCanvas;

class DesignerWindow : public QDialog {
  Q_OBJECT
 public:
  explicit DesignerWindow(Report& report, QWidget* parent = nullptr);
  ~DesignerWindow() override;

  // The copy being edited.
  Report& working() { return m_working; }
  DesignCanvas* canvas() const { return m_canvas; }
  bool saved() const { return m_saved; }

  // ---- the commands of the buttons (tests call them too)
  TextItem* addText();
  Band* addBand(BandKind kind);
  // A text bound to the field in the selected data band (or the first one),
  // with the field's label over it in the band's header.
  TextItem* addField(const QString& dataSet, const QString& field);
  // A new query of a registered class, named Query<n>.
  CustomQuery* addQuery(const QString& className);
  // The query whose SQL the panel shows (chosen in the field tree).
  CustomQuery* selectedQuery() const;
  void selectQuery(const QString& name);
  void applySql();
  void deleteSelected();
  void undo();
  void save();
  // A new design page with the designer's paper, orientation and margins.
  ReportPage* addPage();
  void showPage(int index);
  // Template files (through the Ui's file dialogs); a damaged file is
  // refused with its message and the design stays as it was.
  void openTemplateFile();
  void saveTemplateFile();

 private:
  void buildToolbar(QHBoxLayout* bar);
  QWidget* buildPanel();
  QToolButton* addButton(QHBoxLayout* bar, const QString& name, const QString& text, const QString& tip);
  void fillFieldTree();
  void refreshPanel();
  void refreshPages();
  void applyPageSetup();
  void ensurePage();
  void refreshFields();
  void applyPanel();
  void applyToItem(ReportItem& item);
  void applyToBand(Band& band);
  void changedReport();
  Band* targetBand(BandKind preferred) const;
  void onFieldActivated(QTreeWidgetItem* node);
  void complain(const QString& message);

  Report& m_target;
  Report m_working;
  UndoHistory m_history{m_working};
  DesignCanvas* m_canvas = nullptr;
  QLabel* m_selection = nullptr;
  QLineEdit* m_text = nullptr;
  QComboBox* m_dataSet = nullptr;
  QComboBox* m_field = nullptr;
  QDoubleSpinBox* m_left = nullptr;
  QDoubleSpinBox* m_top = nullptr;
  QDoubleSpinBox* m_width = nullptr;
  QDoubleSpinBox* m_height = nullptr;
  QDoubleSpinBox* m_fontSize = nullptr;
  QCheckBox* m_bold = nullptr;
  QCheckBox* m_stretch = nullptr;
  QCheckBox* m_reprint = nullptr;
  QComboBox* m_align = nullptr;
  QTreeWidget* m_tree = nullptr;
  QComboBox* m_pages = nullptr;
  QComboBox* m_paper = nullptr;
  QComboBox* m_orientation = nullptr;
  QDoubleSpinBox* m_margins = nullptr;
  QPlainTextEdit* m_sql = nullptr;
  QLabel* m_database = nullptr;
  QString m_query;
  QToolButton* m_undo = nullptr;
  bool m_updating = false;
  bool m_saved = false;
};

}  // namespace reportengine
