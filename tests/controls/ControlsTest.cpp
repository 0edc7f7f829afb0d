// Data-aware controls, grid, navigator, code lists and date entry, on real
// widgets (offscreen) over an in-memory dataset.
#include "MemDataSet.h"
#include "controls/Glyphs.h"
#include "controls/GridLink.h"
#include "controls/UDateInfo.h"
#include "controls/UVNavegador.h"
#include "controls/UVelmorDBgrid.h"
#include "controls/Vdbcmcod.h"
#include "controls/VrCmCod.h"
#include "controls/VrFecha.h"
#include "controls/VrLsCod.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TDataSource.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using remote::FieldType;

namespace {

// Five employees: COD_EMPL, NOM_EMPL, TIP_LIQU, FEC_LIQU (date), COD_EMPR.
struct Employees {
  // Declared before src and so destroyed after it: the data source does not outlive the dataset it
  // points to.
  MemDataSet ds;
  TDataSource src;
  Employees() {
    ds.setName("CdsEmple");
    ds.addField<TIntegerField>("COD_EMPL");
    ds.addField<TStringField>("NOM_EMPL", 30);
    ds.addField<TStringField>("TIP_LIQU", 1);
    ds.addField<TDateField>("FEC_LIQU");
    ds.addField<TIntegerField>("COD_EMPR");
    QVector<remote::Row> rows;
    const char* names[] = {"ANA", "O'BRIEN", "CARLOS", "DIANA", "ELENA"};
    // Records 1, 3 and 5 get "N" and records 2 and 4 get "R"; the dates run from 1 to 5 January
    // 2024 and the company is 7 throughout. Many checks below count on these values.
    for (int i = 0; i < 5; ++i)
      rows.push_back({i + 1, QString(names[i]), i % 2 ? "R" : "N", QDate(2024, 1, i + 1), 7});
    // The definitions stand in the same order as the values in the rows, since a row holds bare
    // values without names.
    ds.load({def("COD_EMPL", FieldType::Integer), def("NOM_EMPL", FieldType::String, 30),
             def("TIP_LIQU", FieldType::String, 1), def("FEC_LIQU", FieldType::Date),
             def("COD_EMPR", FieldType::Integer)},
            rows);
    ds.Open();
    src.setDataSet(&ds);
  }
};

struct ScopedUi {
  // Must stay ahead of scope, whose initializer refers to it. Members are built in order of
  // declaration and destroyed in reverse, so scope is gone before ui is.
  platform::ScriptedUi ui;
  platform::UiScope scope{ui};
};

void pump() {
  // Handling one event can post others, as a resize leads to a layout and that to a paint, so a
  // few rounds are run before a test looks at the result.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Renders the widget afresh on each call, so p is in w's own coordinates and the colour is the one
// of this moment, not of the last paint on screen.
QColor pixelAt(QWidget& w, QPoint p) { return w.grab().toImage().pixelColor(p); }

// Colours as painted, allowing for the style's blending at the cell's edge.
::testing::AssertionResult near(const QColor& got, const QColor& want) {
  // Adds up the differences of the three channels. Against white, (250, 250, 250) differs by 15
  // and passes, while (249, 249, 249) differs by 18 and fails.
  const int d = qAbs(got.red() - want.red()) + qAbs(got.green() - want.green()) +
                qAbs(got.blue() - want.blue());
  if (d <= 16) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got.name().toStdString() << " is not "
                                       << want.name().toStdString();
}

}  // namespace

// ---- code lists ------------------------------------------------------------

TEST(CodeLists, SelectedCodeIsTheCodigosLineAtItemIndex) {
  TVrCmbCodigo combo;
  TVrListCodigo list;
  combo.setItems({"Empresa Uno", "Empresa Dos", "Sin código"});
  // Two codes for three items: the third item can be selected but has no code line, so it yields
  // an empty code, just as no selection does.
  combo.setCodigos({"1", "2"});
  list.setItems({"Activo", "Retirado"});
  list.setCodigos({"A", "R"});
  struct Case { int index; QString combo; };
  for (const Case& c : {Case{-1, ""}, Case{0, "1"}, Case{1, "2"}, Case{2, ""}}) {
    combo.setItemIndex(c.index);
    EXPECT_EQ(combo.CodigoSeleccionado(), c.combo) << c.index;
  }
  list.setItemIndex(1);
  EXPECT_EQ(list.CodigoSeleccionado(), "R");
  // The search the other way, from code to index. A code that is not in the list clears the
  // selection instead of leaving the old one.
  combo.SeleccionarCodigo("2");
  EXPECT_EQ(combo.ItemIndex(), 1);
  combo.SeleccionarCodigo("9");
  EXPECT_EQ(combo.ItemIndex(), -1);
}

TEST(CodeLists, DataAwareComboShowsAndWritesCodes) {
  Employees e;
  TDBCmbCodigoBox box;
  box.setItems({"Normal", "Reliquidación"});
  box.setCodigos({"N", "R"});
  box.setDataSource(&e.src);
  box.setDataField("TIP_LIQU");
  EXPECT_EQ(box.ItemIndex(), 0);           // record 1 holds "N"
  e.ds.Next();
  EXPECT_EQ(box.ItemIndex(), 1);           // record 2 holds "R"

  box.setItemIndex(0);                     // the user picks "Normal"
  EXPECT_EQ(e.ds.State(), dsEdit);
  // The pick has put the dataset in edit state; UpdateRecord then carries the code, not the item's
  // text, into the field.
  box.UpdateRecord();
  EXPECT_EQ(e.ds.FieldByName("TIP_LIQU")->AsString(), "N");
  e.ds.Post();

  // A code missing from Codigos selects nothing; writing back stores empty.
  e.ds.Edit();
  e.ds.FieldByName("TIP_LIQU")->setAsString("X");
  EXPECT_EQ(box.ItemIndex(), -1);
  box.setItemIndex(-1);
  box.UpdateRecord();
  EXPECT_EQ(e.ds.FieldByName("TIP_LIQU")->AsString(), "");
  e.ds.Cancel();

  // Without AutoEdit a browsing record cannot be changed: the pick is taken back.
  e.src.setAutoEdit(false);
  // The index is read here and the other one picked, so the attempt is a real change whatever the
  // box shows after the Cancel.
  const int before = box.ItemIndex();
  box.setItemIndex(before == 0 ? 1 : 0);
  EXPECT_EQ(box.ItemIndex(), before);
  EXPECT_EQ(e.ds.State(), dsBrowse);

  // With the data source fixed, the box refuses the simple style by throwing.
  box.setDataSourceFixed(true);
  EXPECT_THROW(box.setSimpleStyle(true), EDatabaseError);
}

// ---- link parameters ---------------------------------------------------------

TEST(GridLinks, ParameterEncodingRoundTripsAndScrambles) {
  for (const QString& s : {QString(), QString("a"), QString("ab"), QString("abc"),
                           QString("1&2&7&x&\"AND COD_EMPL=5\""), QString("Año ñandú")}) {
    const QString enc = CodificarParametro(s);
    // Three digits stand for one character, accented letters included, so "abc" takes nine and
    // empty text none.
    EXPECT_EQ(enc.size(), s.size() * 3);
    EXPECT_EQ(DecodificarParametro(enc), s);
  }
  // Front and back alternate: "abc" is sent as a, c, b.
  const auto code = [](char c) {
    // Padding to three digits gives the codes one width, which agrees with the length checked
    // above and lets them stand side by side without separators.
    return QString::number(int(c) + GridLink::kOffset).rightJustified(3, '0');
  };
  EXPECT_EQ(CodificarParametro("abc"), code('a') + code('c') + code('b'));
}

TEST(GridLinks, ConditionsAndTargets) {
  // Text is compared in upper case on both sides and its quotes are doubled; a number goes in
  // bare. An empty value gives no condition at all, not a comparison with ''. The scheme of a web
  // address is recognised in either case.
  EXPECT_EQ(GridLink::condition(true, "NOM_EMPL", "O'BRIEN"),
            "AND UPPER(NOM_EMPL) = UPPER ('O''BRIEN')");
  EXPECT_EQ(GridLink::condition(false, "COD_EMPL", "5"), "AND COD_EMPL=5");
  EXPECT_EQ(GridLink::condition(true, "NOM_EMPL", ""), "");
  EXPECT_TRUE(GridLink::isWebAddress("Http://intranet/app?K=1"));
  EXPECT_FALSE(GridLink::isWebAddress("/opt/velmor/bin/velmor-host"));

  // Third element's leading digits become the company wherever they occur.
  const QString param = "A&B&12x12&D";
  // webAddress works on the decoded text after "K=". Here the third element "12x12" starts with
  // 12, so both 12s become 7, and the condition is added in double quotes behind another "&". The
  // result is encoded again, which is why the check decodes it.
  const QString url = GridLink::webAddress("http://h/p?K=" + CodificarParametro(param), "7",
                                           "AND X=1");
  EXPECT_EQ(DecodificarParametro(url.mid(url.indexOf("K=") + 2)), "A&B&7x7&D&\"AND X=1\"");
  // With six "&" already the condition follows a blank.
  const QString full = "A&B&1&D&E&F&G";
  const QString url2 = GridLink::webAddress("http://h/p?K=" + CodificarParametro(full), "3", "");
  EXPECT_EQ(DecodificarParametro(url2.mid(url2.indexOf("K=") + 2)), "A&B&3&D&E&F&G \"\"");

  // The command is split at its blanks, but the condition stays one argument at the end, with its
  // own blanks and quotes untouched.
  const auto call = GridLink::programCall("/opt/velmor/bin/prog --empresa 2", "AND X='a \"b\"'");
  EXPECT_EQ(call.program, "/opt/velmor/bin/prog");
  EXPECT_EQ(call.arguments, QStringList({"--empresa", "2", "AND X='a \"b\"'"}));
}

TEST(GridLinks, RightClickOnLinkTitleOpensTheTarget) {
  ScopedUi s;
  Employees e;
  TVelmorDBgrid grid;
  grid.setDataSource(&e.src);
  grid.resize(500, 200);
  grid.show();
  pump();

  grid.CrearVinculos({"A", "B", "C"}, QVariantList{"x", "y"});
  // Three columns against two targets, and none of the three in the dataset: the grid stays
  // without links.
  EXPECT_FALSE(grid.Vincular());
  grid.CrearVinculos({"NOM_EMPL", "COD_EMPL"}, QVariantList{"/opt/prog", "http://h/p?K="});
  ASSERT_TRUE(grid.Vincular());
  // The condition takes its value from the current record, so moving here also brings a name with
  // a quote in it to the test.
  e.ds.Next();  // O'BRIEN

  // Sends a press to the header's viewport, the widget that receives a Qt view's mouse events,
  // five pixels inside the column's title. sendEvent returns after the handlers have run, so the
  // results can be checked at once.
  auto press = [&](int column, Qt::MouseButton b, Qt::KeyboardModifiers mods) {
    QWidget* vp = grid.horizontalHeader()->viewport();
    const int x = grid.horizontalHeader()->sectionViewportPosition(column) + 5;
    QMouseEvent ev(QEvent::MouseButtonPress, QPointF(x, 5), vp->mapToGlobal(QPointF(x, 5)), b, b,
                   mods);
    QApplication::sendEvent(vp, &ev);
  };
  const int nameCol = grid.Model()->columnOf("NOM_EMPL");
  const int codeCol = grid.Model()->columnOf("COD_EMPL");
  const int dateCol = grid.Model()->columnOf("FEC_LIQU");

  press(dateCol, Qt::RightButton, Qt::NoModifier);        // not a link column
  press(nameCol, Qt::RightButton, Qt::ShiftModifier);     // modifier held
  press(nameCol, Qt::LeftButton, Qt::NoModifier);         // not the right button
  EXPECT_TRUE(s.ui.started.empty());

  press(nameCol, Qt::RightButton, Qt::NoModifier);
  ASSERT_EQ(s.ui.started.size(), 1u);
  EXPECT_EQ(s.ui.started[0].program, "/opt/prog");
  EXPECT_EQ(s.ui.started[0].args, QStringList{"AND UPPER(NOM_EMPL) = UPPER ('O''BRIEN')"});

  // Web link: the launch marker is set first; without the library nothing opens.
  auto saved = GridLink::setLaunchMarker;
  GridLink::setLaunchMarker = [](const QString&) { throw Exception(GridLink::kParamsMissing); };
  press(codeCol, Qt::RightButton, Qt::NoModifier);
  EXPECT_TRUE(s.ui.opened.empty());
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, GridLink::kParamsMissing);

  QString marker;
  GridLink::setLaunchMarker = [&](const QString& t) { marker = t; };
  press(codeCol, Qt::RightButton, Qt::NoModifier);
  // The hook belongs to GridLink, not to this grid, and the lambda refers to the local marker, so
  // the saved one is put back straight after the click.
  GridLink::setLaunchMarker = saved;
  EXPECT_EQ(marker, GridLink::kSuiteIdentification);
  ASSERT_EQ(s.ui.opened.size(), 1u);
  const QString url = s.ui.opened[0];
  // The target has nothing behind "K=", so there is no third element to take a company, and the
  // parameter consists of the separator and the quoted condition. COD_EMPL is a number, hence no
  // quotes around the 2.
  EXPECT_EQ(DecodificarParametro(url.mid(url.indexOf("K=") + 2)), "&\"AND COD_EMPL=2\"");
}

TEST(GridLinks, HoverMarksOnlyTheLinkTitle) {
  Employees e;
  TVelmorDBgrid grid;
  grid.setDataSource(&e.src);
  grid.CrearVinculos({"NOM_EMPL"}, QVariantList{"/opt/prog"});
  const int nameCol = grid.Model()->columnOf("NOM_EMPL");
  // Called directly with the column, so the test needs neither a shown window nor a mouse move.
  grid.ResaltarTitulo(nameCol);
  for (int c = 0; c < grid.ColumnCount(); ++c) {
    const QFont f = grid.Model()->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>();
    const QColor col = grid.Model()->headerData(c, Qt::Horizontal, Qt::ForegroundRole).value<QColor>();
    // Bold is common to all the titles here; what sets the marked one apart is the underline and
    // the blue.
    EXPECT_TRUE(f.bold());
    EXPECT_EQ(f.underline(), c == nameCol);
    EXPECT_EQ(col, c == nameCol ? vcl::clBlue : vcl::clBlack);
  }
}

// ---- grid ----------------------------------------------------------------------

TEST(Grid, PaintsAlternatingRowsFocusRowAndFixedColumns) {
  Employees e;
  TVelmorDBgrid grid;
  grid.setDataSource(&e.src);
  grid.AddColumn("COD_EMPL", "Código", 80);
  grid.AddColumn("NOM_EMPL", "Nombre", 120).Color = vcl::clGray;
  // Without the always-shown editor every cell shows the grid's own painting.
  TDBGridOptions o = grid.Options();
  o.erase(dgAlwaysShowEditor);
  grid.setOptions(o);
  grid.resize(260, 220);
  grid.show();
  // Moves the focus row to the end, so that rows 0 to 2 show their ordinary alternating colours.
  e.ds.Last();  // the current (focus) row is record 5
  pump();

  EXPECT_EQ(grid.ColumnTitle(0), "Código");
  EXPECT_EQ(grid.Model()->data(grid.Model()->index(1, 1)).toString(), "O'BRIEN");
  // visualRect answers in viewport coordinates, so the viewport is grabbed and not the grid with
  // its headers. The point lies three pixels in from the right edge, at mid height.
  auto cell = [&](int row, int col) {
    const QRect r = grid.visualRect(grid.Model()->index(row, col));
    return pixelAt(*grid.viewport(), QPoint(r.right() - 3, r.center().y()));
  };
  // Records 1, 2, 3 and the focus row.
  EXPECT_TRUE(near(cell(0, 0), vcl::clWhite));
  EXPECT_TRUE(near(cell(1, 0), vcl::clInfoBk));
  EXPECT_TRUE(near(cell(2, 0), vcl::clWhite));
  EXPECT_TRUE(near(cell(4, 0), vcl::clHighlight));
  // The grey column keeps its colour on every row, the current one too.
  for (int r = 0; r < 5; ++r) EXPECT_TRUE(near(cell(r, 1), vcl::clGray)) << r;
  // The text colour follows the background: on the current row the grey column is not painted as
  // highlighted and keeps the window text colour, while column 0 switches to the highlight's text
  // colour.
  EXPECT_EQ(grid.CellTextColor(4, 1), vcl::clWindowText);
  EXPECT_EQ(grid.CellTextColor(4, 0), vcl::clHighlightText);

  // The highlight follows the record.
  e.ds.First();
  pump();
  EXPECT_TRUE(near(cell(0, 0), vcl::clHighlight));
  EXPECT_TRUE(near(cell(4, 0), vcl::clWhite));

  grid.EstablecerColores(true, 'G', QVariant());
  pump();
  // Starts at 1 because row 0 is the current record and has the focus colour. Rows 2 and 4, white
  // before, now share the colour of rows 1 and 3.
  for (int r = 1; r < 5; ++r) EXPECT_TRUE(near(cell(r, 0), vcl::clInfoBk)) << r;
  // 'A' sets the colour of the first kind of row and 'F' that of the focus row. The value may be a
  // QColor or a classic number whose low byte is red, so 0x0000FF becomes (255, 0, 0). 'G' with an
  // empty value, further down, brings all three colours back to their defaults.
  grid.EstablecerColores(false, 'A', QColor(10, 20, 30));
  grid.EstablecerColores(false, 'F', 0x0000FF);  // classic value: red
  EXPECT_EQ(grid.ColorFilaA(), QColor(10, 20, 30));
  EXPECT_EQ(grid.ColorFoco(), QColor(255, 0, 0));
  grid.EstablecerColores(false, 'G', QVariant());
  EXPECT_EQ(grid.ColorFilaA(), vcl::clWhite);
  EXPECT_EQ(grid.ColorFilaB(), vcl::clInfoBk);
  EXPECT_EQ(grid.ColorFoco(), vcl::clHighlight);
}

// A column without a width of its own fits its title even when the title is
// drawn bold as the current column's (the value list starts on its first).
TEST(Grid, ColumnsFitTheirBoldTitles) {
  Employees e;
  // The field holds a single character, so its title and not its data has to decide the width of
  // the column.
  e.ds.FieldByName("TIP_LIQU")->setDisplayLabel(QStringLiteral("Identificación del tipo"));
  TVelmorDBgrid grid;
  grid.setDataSource(&e.src);
  grid.resize(600, 220);
  grid.show();
  pump();
  QFont bold = grid.horizontalHeader()->font();
  // The widths are measured in bold, the wider case; the 8 added below leaves room around the
  // text.
  bold.setBold(true);
  for (int i = 0; i < grid.Model()->columnCount(); ++i)
    EXPECT_GE(grid.columnWidth(i), QFontMetrics(bold).horizontalAdvance(grid.ColumnTitle(i)) + 8)
        << grid.ColumnTitle(i).toStdString();
}

TEST(Grid, CurrentRowAndDataSetMoveTogether) {
  Employees e;
  TVelmorDBgrid grid;
  grid.setDataSource(&e.src);
  grid.resize(400, 220);
  grid.show();
  pump();
  // Model rows count from 0 and RecNo from 1, so row 3 is record 4, and record 2 further down is
  // row 1.
  grid.setCurrentIndex(grid.Model()->index(3, 1));
  EXPECT_EQ(e.ds.RecNo(), 4);
  e.ds.setRecNo(2);
  EXPECT_EQ(grid.currentIndex().row(), 1);
  // The move from the dataset's side changed the row but left the current column where the grid
  // had put it.
  EXPECT_EQ(grid.SelectedField()->FieldName(), "NOM_EMPL");
}

// A cursor move repaints the rows it leaves and reaches; a change of the
// records repaints them all.
TEST(Grid, MovesRepaintOnlyTheRowsLeftAndReached) {
  Employees e;
  TVelmorDBgrid grid;
  grid.setDataSource(&e.src);
  grid.resize(400, 220);
  grid.show();
  pump();
  QList<std::pair<int, int>> painted;
  // Notes the first and last row of every dataChanged signal in the order sent, so {3, 3} is one
  // row and {0, 4} the whole grid of five.
  QObject::connect(grid.Model(), &QAbstractItemModel::dataChanged, &grid,
                   [&](const QModelIndex& a, const QModelIndex& b) { painted.append({a.row(), b.row()}); });
  using Rows = QList<std::pair<int, int>>;
  // The cases run in this order on one grid, and each starts on the row where the one before
  // stopped. "jump" leaves row 0 for row 3, so "locate" begins at row 3 and finds O'BRIEN in row
  // 1. Adding or moving a case changes what the next ones should expect.
  const struct {
    const char* what;
    std::function<void()> act;
    Rows want;
  } cases[] = {
      {"jump", [&] { e.ds.setRecNo(4); }, Rows{{0, 0}, {3, 3}}},
      {"locate", [&] { e.ds.Locate("NOM_EMPL", "o'b", loPartialKey | loCaseInsensitive); }, Rows{{3, 3}, {1, 1}}},
      {"last", [&] { e.ds.Last(); }, Rows{{1, 1}, {4, 4}}},
      {"same row", [&] { e.ds.Last(); }, Rows{{4, 4}}},
      {"next", [&] { e.ds.First(); painted.clear(); e.ds.Next(); }, Rows{{0, 0}}},
      {"refresh", [&] { e.ds.Refresh(); }, Rows{{0, 4}}},
      {"resync", [&] { e.ds.Resync(); }, Rows{{0, 4}}},
      {"post, then jump", [&] {
         e.ds.Edit();
         e.ds.FieldByName("NOM_EMPL")->setAsString("BEA");
         e.ds.Post();
         // Drops the signals of the edit and the post, so that what remains is the jump alone. It
         // must repaint two rows, not the whole grid, although a record was changed just before.
         painted.clear();
         e.ds.First();
       }, Rows{{1, 1}, {0, 0}}},
      {"handler changes during a jump", [&] {
         // The handler runs inside the jump and changes the records, so the repaint of all rows
         // has to come on top of the two rows of the move.
         e.ds.AfterScroll = [&](TDataSet*) { e.ds.Resync(); };
         e.ds.Last();
         e.ds.AfterScroll = nullptr;
       }, Rows{{0, 0}, {4, 4}, {0, 4}}},
  };
  for (const auto& c : cases) {
    painted.clear();
    c.act();
    EXPECT_EQ(painted, c.want) << c.what;
  }
  EXPECT_EQ(grid.currentIndex().row(), 4);
  EXPECT_EQ(grid.Model()->index(1, 1).data().toString(), "BEA");
  // A move leaves the row headers alone (a header change makes the view
  // measure all its sections again); the indicator follows the record.
  int headerChanges = 0;
  // Counts changes of the row headers alone; Qt::Vertical is the orientation of those, and the
  // column titles do not matter here.
  QObject::connect(grid.Model(), &QAbstractItemModel::headerDataChanged, &grid,
                   [&](Qt::Orientation o, int, int) { headerChanges += o == Qt::Vertical; });
  e.ds.First();
  e.ds.Next();
  e.ds.setRecNo(4);
  EXPECT_EQ(headerChanges, 0);
  // The mark is worked out when the header is asked for it, so it is right for rows 3 and 1
  // although no header signal was sent.
  EXPECT_EQ(grid.Model()->headerData(3, Qt::Vertical).toString(), "▶");
  EXPECT_EQ(grid.Model()->headerData(1, Qt::Vertical).toString(), "");
}

TEST(Grid, EditingGoesThroughTheDataSetAndDownOnLastRowAppends) {
  Employees e;
  TVelmorDBgrid grid;
  grid.setDataSource(&e.src);
  grid.resize(400, 220);
  grid.show();
  pump();
  const QModelIndex name = grid.Model()->index(2, 1);
  // The current record is the first, but the cell is in row 2. Setting it brings the dataset to
  // record 3 and into edit state before the value goes in; nothing is posted until Post.
  EXPECT_TRUE(grid.Model()->setData(name, "CARLA"));
  EXPECT_EQ(e.ds.State(), dsEdit);
  EXPECT_EQ(e.ds.RecNo(), 3);
  e.ds.Post();
  EXPECT_EQ(grid.Model()->data(name).toString(), "CARLA");

  // A key hook may swallow a key.
  bool swallow = true;
  // swallow is captured by reference, so the same hook blocks the first Down and lets the second
  // through.
  grid.OnKeyDown = [&](QKeyEvent* k, bool& handled) { handled = swallow && k->key() == Qt::Key_Down; };
  e.ds.Last();
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(&grid, &down);
  EXPECT_EQ(e.ds.State(), dsBrowse);
  swallow = false;
  QApplication::sendEvent(&grid, &down);
  EXPECT_EQ(e.ds.State(), dsInsert);
  // The record being inserted counts as a row of the model even before it is posted, and Cancel
  // takes it away again.
  EXPECT_EQ(grid.Model()->rowCount(), 6);
  e.ds.Cancel();
  EXPECT_EQ(grid.Model()->rowCount(), 5);

  // Typed letters pass through the key-press hook.
  grid.OnKeyDown = nullptr;
  // The hook receives the character by reference and may replace it, so the "z" sent below reaches
  // the cell as "Z".
  grid.OnKeyPress = [](QChar& c) { c = c.toUpper(); };
  grid.setCurrentIndex(grid.Model()->index(0, 1));
  grid.setFocus();
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z");
  // An open cell editor, not the grid, holds the keyboard focus, so the key goes to whichever
  // widget has it.
  QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &grid, &typed);
  if (QWidget* ed = grid.indexWidget(grid.currentIndex())) {
    EXPECT_TRUE(ed->property("text").toString().endsWith("Z"));
  }
}

TEST(Grid, FirstPageComputesCalculatedFieldsOnlyForShownRows) {
  MemDataSet ds;
  ds.addField<TIntegerField>("COD_EMPL");
  TField* calc = ds.addField<TStringField>("DtfNombre", 40, fkCalculated);
  int lookups = 0;
  // Runs once per record calculated and adds two, so the counter divided by two is the number of
  // calculations made.
  ds.OnCalcFields = [&](TDataSet* d) {
    lookups += 2;  // two look-ups per record
    calc->setAsString("EMP " + d->FieldByName("COD_EMPL")->AsString());
  };
  QVector<remote::Row> rows;
  rows.reserve(100000);
  // Enough records that calculating them all would give 200,000 look-ups, far above the limit
  // checked at the end.
  for (int i = 0; i < 100000; ++i) rows.push_back({i + 1});
  ds.load({def("COD_EMPL", FieldType::Integer)}, std::move(rows));
  ds.Open();
  TDataSource src;
  src.setDataSet(&ds);
  TVelmorDBgrid grid;
  // The size is set before the data source, so the grid already knows how many rows fit when the
  // records arrive.
  grid.resize(400, 300);
  grid.setDataSource(&src);
  grid.show();
  pump();
  grid.grab();
  // Two rows are added to the quotient for those cut off at the edges. With a viewport 280 high
  // and rows of 20 that makes 16 rows, so at most 32 look-ups.
  const int shown = grid.viewport()->height() / grid.rowHeight(0) + 2;
  // Without this check the limit below would also be met by a grid that calculated nothing.
  EXPECT_GT(ds.calcFieldsRuns(), 0);
  EXPECT_LE(lookups, 2 * shown);
  EXPECT_EQ(grid.Model()->data(grid.Model()->index(0, 1)).toString(), "EMP 1");
}

// ---- navigator -----------------------------------------------------------------

TEST(Navigator, ButtonsHintsAndGlyphs) {
  TVNavegador nav;
  const auto buttons = nav.findChildren<TNavButton*>();
  ASSERT_EQ(buttons.size(), 12);
  // The enum value serves as the index into the hints and the glyph names as well, so a new button
  // needs its place in all three.
  for (int i = 0; i < 12; ++i) {
    TNavButton* b = nav.Button(TNavigateBtn(i));
    EXPECT_EQ(b->Hint(), TVNavegador::HintsPorDefecto().at(i));
    EXPECT_FALSE(b->icon().isNull()) << i;
    EXPECT_TRUE(Glyphs::exists("dbn_" + TVNavegador::NombresGlifos().at(i)));
  }
  EXPECT_EQ(nav.Button(nbLast)->Hint(), "Último Registro");
  EXPECT_EQ(nav.Button(nbFirst)->width(), 24);
  EXPECT_EQ(nav.Button(nbFirst)->height(), 18);

  nav.setVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});
  nav.show();
  EXPECT_FALSE(nav.Button(nbInsert)->isVisible());
  EXPECT_TRUE(nav.Button(nbLast)->isVisible());
  // The visible buttons close up without gaps: the fourth starts at 3 x 24 = 72 and the bar ends
  // at 4 x 24 = 96.
  EXPECT_EQ(nav.Button(nbLast)->x(), 72);
  EXPECT_EQ(nav.width(), 96);

  // An empty entry stands for the default hint, so a later button can be renamed without repeating
  // the earlier ones.
  nav.setHints({"", "Atrás"});
  EXPECT_EQ(nav.Button(nbFirst)->Hint(), "Primer Registro");
  EXPECT_EQ(nav.Button(nbPrior)->Hint(), "Atrás");
}

TEST(Navigator, EnablingFollowsTheDataSetState) {
  Employees e;
  TVNavegador nav;
  // One digit for each of the first ten buttons, in the order of the letters above the first check
  // with data; the last two are left out.
  auto enabled = [&] {
    QString s;
    for (int i = 0; i < 10; ++i) s += nav.Button(TNavigateBtn(i))->isEnabled() ? '1' : '0';
    return s;
  };
  EXPECT_EQ(enabled(), "0000000000");  // no data source
  nav.setDataSource(&e.src);
  //                  F P N L I D E P C R
  EXPECT_EQ(enabled(), "0011111001");
  nav.BtnClick(nbNext);
  // With a record on both sides, First and Prior join the enabled buttons; on record 1 they were
  // off.
  EXPECT_EQ(e.ds.RecNo(), 2);
  EXPECT_EQ(enabled(), "1111111001");
  nav.BtnClick(nbEdit);
  EXPECT_EQ(e.ds.State(), dsEdit);
  // Positions 6 to 9 are edit, post, cancel and refresh: while a record is being edited, post and
  // cancel are on and the other two off.
  EXPECT_EQ(enabled().mid(6, 4), "0110");
  nav.BtnClick(nbCancel);
  // A record started while the navigator is disabled (a modal window is up)
  // shows in the buttons once the navigator is enabled again.
  nav.setEnabled(false);
  e.ds.Insert();
  nav.setEnabled(true);
  EXPECT_EQ(enabled().mid(6, 4), "0110");
  e.ds.Cancel();
  e.ds.Close();
  // The dataset is closed before it is made read-only and opened again. Insert, delete, edit, post
  // and cancel, positions 4 to 8, must then be off.
  e.ds.setReadOnly(true);
  e.ds.Open();
  EXPECT_EQ(enabled().mid(4, 5), "00000");
  e.ds.Close();
  EXPECT_EQ(enabled(), "0000000000");
}

TEST(Navigator, DeleteAsksAndBeforeActionCanStop) {
  ScopedUi s;
  Employees e;
  TVNavegador nav;
  nav.setDataSource(&e.src);
  // The answer has to be queued before the click, because the question is asked and answered
  // inside BtnClick.
  s.ui.queueAnswer(platform::mrCancel);
  nav.BtnClick(nbDelete);
  EXPECT_EQ(e.ds.RecordCount(), 5);
  s.ui.queueAnswer(platform::mrOk);
  nav.BtnClick(nbDelete);
  EXPECT_EQ(e.ds.RecordCount(), 4);

  nav.setConfirmDelete(false);
  QList<TNavigateBtn> clicked;
  // Abort() throws, which ends the click before the record is deleted and before OnClick is
  // called. BtnClick does not pass the exception on, so the test simply continues.
  nav.BeforeAction = [](TNavigateBtn b) {
    if (b == nbDelete) Abort();
  };
  nav.OnClick = [&](TNavigateBtn b) { clicked << b; };
  nav.BtnClick(nbDelete);
  EXPECT_EQ(e.ds.RecordCount(), 4);
  nav.BtnClick(nbLast);
  EXPECT_EQ(e.ds.RecNo(), 4);
  EXPECT_EQ(clicked, QList<TNavigateBtn>{nbLast});  // the stopped delete is no click
  // These are the two questions of the first two deletes. Neither the delete without confirmation
  // nor the aborted one adds a message.
  EXPECT_EQ(s.ui.messages.size(), 2u);
}

// ---- data-aware controls ------------------------------------------------------

TEST(DataControls, EditRoundTripWithAndWithoutAutoEdit) {
  Employees e;
  // Declared after e and so destroyed first, together with the edits it owns, while the data
  // source they are linked to still exists.
  QWidget form;
  auto* edit = new TDBEdit(&form);
  auto* other = new QLineEdit(&form);
  other->move(0, 40);
  edit->setDataSource(&e.src);
  edit->setDataField("NOM_EMPL");
  form.show();
  // Keyboard focus goes to a widget in the active window, so the form is made active before
  // setFocus().
  QApplication::setActiveWindow(&form);
  EXPECT_EQ(edit->text(), "ANA");
  e.ds.Next();
  EXPECT_EQ(edit->text(), "O'BRIEN");

  edit->setFocus();
  // With all the text selected the typed letter replaces it, which is why the edit holds "X" and
  // not "O'BRIENX".
  edit->selectAll();
  QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "X");
  QApplication::sendEvent(edit, &x);
  EXPECT_EQ(e.ds.State(), dsEdit);
  EXPECT_EQ(edit->text(), "X");
  // Typing changes the edit's text and the dataset's state; the field gets the new text through
  // UpdateRecord.
  edit->UpdateRecord();
  EXPECT_EQ(e.ds.FieldByName("NOM_EMPL")->AsString(), "X");
  e.ds.Post();

  // Without AutoEdit the browsing record refuses typing.
  e.src.setAutoEdit(false);
  e.ds.Next();
  QKeyEvent y(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "Y");
  QApplication::sendEvent(edit, &y);
  EXPECT_EQ(e.ds.State(), dsBrowse);
  EXPECT_EQ(edit->text(), "CARLOS");

  // A read-only edit shows but never edits.
  e.src.setAutoEdit(true);
  edit->setReadOnly(true);
  // AutoEdit is on again, so it is the edit's own read-only flag that has to refuse the key.
  QApplication::sendEvent(edit, &y);
  EXPECT_EQ(e.ds.State(), dsBrowse);
}

TEST(DataControls, RadioGroupMapsValues) {
  Employees e;
  TDBRadioGroup rg;
  rg.setObjectName("DBRgTipNomi");
  rg.setCaption("Tipo Liquidación");
  rg.setColumns(2);
  rg.setItems({"Normal", "Reliquidación"});
  rg.setValues({"N", "R"});
  rg.setDataSource(&e.src);
  rg.setDataField("TIP_LIQU");
  EXPECT_EQ(rg.ItemIndex(), 0);
  e.ds.Next();
  EXPECT_EQ(rg.ItemIndex(), 1);
  EXPECT_EQ(rg.Value(), "R");

  // A click puts the dataset in edit state and writes the value into the field at once; no
  // UpdateRecord is needed in between, as it is with the code box.
  rg.Button(0)->click();
  EXPECT_EQ(e.ds.State(), dsEdit);
  EXPECT_EQ(e.ds.FieldByName("TIP_LIQU")->AsString(), "N");
  // "Q" is not among the values, so no button is chosen. Cancel then brings back the "R" of record
  // 2, which the read-only check below starts from.
  e.ds.FieldByName("TIP_LIQU")->setAsString("Q");
  EXPECT_EQ(rg.ItemIndex(), -1);
  e.ds.Cancel();

  rg.setReadOnly(true);
  // With the group read-only the click must change neither the record nor the choice shown, so
  // button 1 stays selected.
  rg.Button(0)->click();
  EXPECT_EQ(e.ds.State(), dsBrowse);
  EXPECT_EQ(rg.ItemIndex(), 1);
}

TEST(DataControls, TextAndImageShowTheField) {
  MemDataSet ds;
  ds.addField<TStringField>("NOM");
  ds.addField<TBlobField>("LOGO");
  QByteArray png;
  {
    // The PNG is made in memory, and the block ends the buffer's life before the bytes go into the
    // dataset.
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
  }
  ds.load({def("NOM", FieldType::String, 20), def("LOGO", FieldType::Blob)},
          {{QString("ACME"), png}, {QString("NADA"), QVariant()}});
  ds.Open();
  TDataSource src;
  src.setDataSet(&ds);
  TDBText text;
  TDBImage image;
  text.setDataSource(&src);
  text.setDataField("NOM");
  image.setDataSource(&src);
  image.setDataField("LOGO");
  EXPECT_EQ(text.text(), "ACME");
  EXPECT_EQ(image.Picture().size(), QSize(4, 3));
  ds.Next();
  EXPECT_EQ(text.text(), "NADA");
  // The second record has a null image field, and the control must go blank rather than keep the
  // picture of the record before.
  EXPECT_TRUE(image.Picture().isNull());
}

// ---- date entry ----------------------------------------------------------------

namespace {
// Drives the calendar: picks a date and presses "Aceptar", or presses "X".
platform::ScriptedUi::ModalDriver pick(QDate d, QString* initial = nullptr) {
  // The returned driver runs later, when the dialog is opened modally, so d is captured by value
  // and initial must point to something that still exists then. It finds the widgets by object
  // name, which ties the tests to those names.
  return [d, initial](QDialog& dlg) {
    auto* cal = dlg.findChild<QCalendarWidget*>("MnthClndrVelmor");
    // Read before the new date is set, so it tells which date the dialog opened with.
    if (initial) *initial = cal->selectedDate().toString("yyyy-MM-dd");
    cal->setSelectedDate(d);
    dlg.findChild<QPushButton*>("BtnAceptar")->click();
    return dlg.result();
  };
}
platform::ScriptedUi::ModalDriver cancel(QString* initial = nullptr) {
  return [initial](QDialog& dlg) {
    auto* cal = dlg.findChild<QCalendarWidget*>("MnthClndrVelmor");
    if (initial) *initial = cal->selectedDate().toString("yyyy-MM-dd");
    // The small button closes the dialog without accepting, and its result is handed back as the
    // outcome of the modal call.
    dlg.findChild<QToolButton*>("SpeedButton1")->click();
    return dlg.result();
  };
}
}  // namespace

TEST(DateEntry, CalendarWindowLayout) {
  TVelmorDate d;
  EXPECT_EQ(d.objectName(), "VelmorDate");
  EXPECT_EQ(d.windowTitle(), "Velmor Calendario");
  // The calendar keeps its place and takes at least the room its day and
  // month names need (never less than 204 x 158); the window grows around it.
  const QRect cal = d.MnthClndrVelmor->geometry();
  EXPECT_EQ(cal.topLeft(), QPoint(8, 31));
  EXPECT_GE(cal.width(), qMax(204, d.MnthClndrVelmor->sizeHint().width()));
  EXPECT_GE(cal.height(), qMax(158, d.MnthClndrVelmor->sizeHint().height()));
  // The 16 is a margin of 8 on both sides; the 70 is the 31 above the calendar and 39 below it for
  // the button. A calendar of 204 x 158 gives a window of 220 x 228.
  EXPECT_EQ(d.size(), QSize(cal.width() + 16, cal.height() + 70));
  EXPECT_EQ(d.BtnAceptar->text(), "&Aceptar");
  EXPECT_TRUE(d.BtnAceptar->isDefault());
  EXPECT_GT(d.BtnAceptar->y(), cal.bottom());
  // Placed from the right edge so that it moves with a wider window: 17 pixels wide and starting
  // at width - 26, it leaves 9 free.
  EXPECT_EQ(d.SpeedButton1->geometry(), QRect(d.width() - 26, 4, 17, 17));
}

TEST(DateEntry, ButtonWritesTheFieldInTheSessionFormat) {
  ScopedUi s;
  Employees e;
  ResetFormatSettings();
  // In this setting "mm" after the year means the month, unlike Qt's own formats, where it would
  // be minutes. The settings are global, so the test resets them at its start and its end.
  FormatSettings.ShortDateFormat = "yyyy-mm-dd";
  FormatSettings.DateSeparator = '-';
  TVrFecha btn;
  EXPECT_EQ(btn.size(), QSize(28, 28));
  EXPECT_FALSE(btn.icon().isNull());
  btn.setDataSource(&e.src);
  btn.setDatField("FEC_LIQU");
  int clicks = 0;
  btn.OnClick = [&] { ++clicks; };

  QString initial;
  s.ui.queueModal(pick(QDate(2024, 3, 15), &initial));
  btn.Click();
  EXPECT_EQ(initial, "2024-01-01");  // starts from the field
  EXPECT_EQ(btn.Fecha(), "2024-03-15");
  // The press opens the record for editing by itself and writes the date, but leaves posting to
  // the caller.
  EXPECT_EQ(e.ds.State(), dsEdit);
  EXPECT_EQ(e.ds.FieldByName("FEC_LIQU")->AsDateTime().date(), QDate(2024, 3, 15));
  EXPECT_EQ(clicks, 1);
  e.ds.Post();

  // Cancel: the field stays, Fecha is "Unknown".
  s.ui.queueModal(cancel());
  btn.Click();
  EXPECT_EQ(btn.Fecha(), "Unknown");
  EXPECT_EQ(e.ds.State(), dsBrowse);
  EXPECT_EQ(e.ds.FieldByName("FEC_LIQU")->AsDateTime().date(), QDate(2024, 3, 15));
  // OnClick also runs after a cancelled dialog, so a handler that uses the date has to look at
  // Fecha() first.
  EXPECT_EQ(clicks, 2);
  ResetFormatSettings();
}

TEST(DateEntry, WithoutAutoEditOnlyAnInsertReceivesTheDate) {
  ScopedUi s;
  Employees e;
  ResetFormatSettings();
  FormatSettings.ShortDateFormat = "";  // becomes dd/MM/yyyy
  e.src.setAutoEdit(false);
  TVrFecha btn;
  btn.setDataSource(&e.src);
  btn.setDatField("FEC_LIQU");
  s.ui.queueModal(pick(QDate(2024, 5, 6)));
  btn.Click();
  // The button keeps the chosen date as text even though the field, checked next, has not received
  // it.
  EXPECT_EQ(btn.Fecha(), "06/05/2024");
  EXPECT_EQ(e.ds.FieldByName("FEC_LIQU")->AsDateTime().date(), QDate(2024, 1, 1));

  // Being in edit state already is not enough: with AutoEdit off the date is still kept out of the
  // field, and the insert below is the case that lets it in.
  e.ds.Edit();
  s.ui.queueModal(pick(QDate(2024, 5, 7)));
  btn.Click();
  EXPECT_EQ(e.ds.FieldByName("FEC_LIQU")->AsDateTime().date(), QDate(2024, 1, 1));
  e.ds.Cancel();

  e.ds.Insert();
  s.ui.queueModal(pick(QDate(2024, 5, 8)));
  btn.Click();
  EXPECT_EQ(e.ds.FieldByName("FEC_LIQU")->AsDateTime().date(), QDate(2024, 5, 8));
  e.ds.Cancel();
  ResetFormatSettings();
}

TEST(DateEntry, UnlinkedButtonStartsFromTodayAfterCancelOrBadText) {
  ScopedUi s;
  ResetFormatSettings();
  TVrFecha btn;
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  QString initial;
  s.ui.queueModal(cancel());
  btn.Click();
  EXPECT_EQ(btn.Fecha(), "Unknown");
  // Fecha() now holds "Unknown", which is no date, so the calendar falls back to today; the
  // unreadable text set further down does the same.
  s.ui.queueModal(cancel(&initial));
  btn.Click();
  EXPECT_EQ(initial, today);
  btn.setFecha("no es fecha");
  s.ui.queueModal(cancel(&initial));
  btn.Click();
  EXPECT_EQ(initial, today);
  // A text that reads as a date in the current format is where the calendar starts, here 24
  // December 2023.
  btn.setFecha("24/12/2023");
  s.ui.queueModal(pick(QDate(2023, 12, 25), &initial));
  btn.Click();
  EXPECT_EQ(initial, "2023-12-24");
  EXPECT_EQ(btn.Fecha(), "25/12/2023");
}

// ---- bitmaps ---------------------------------------------------------------------

TEST(Bitmaps, EveryNamedResourceExists) {
  // EXPECT_TRUE goes on after a failure and the message carries the name, so a single run lists
  // all the missing bitmaps.
  for (const char* n : {"NOTAS", "NOTASB", "VPFIELD", "Fecha", "FECHA1", "QBE", "EJECFILTRO",
                        "copiar", "pegar", "cortar", "qbe", "lista", "presentacion", "confprint",
                        "printer", "ayuda", "correo", "reportes", "graficas", "word", "sumatoria",
                        "calculadora", "excel", "TVAccessExport", "TQlFrxDataSet"})
    EXPECT_TRUE(Glyphs::exists(n)) << n;
  const QIcon two = Glyphs::glyph("Fecha", 2);
  EXPECT_FALSE(two.pixmap(20, QIcon::Disabled).isNull());
}

TEST(DateEntry, FieldThatRejectsTheDateStopsThePress) {
  ScopedUi s;
  Employees e;
  ResetFormatSettings();
  TVrFecha btn;
  btn.setDataSource(&e.src);
  btn.setDatField("COD_EMPL");  // an integer field: a date text is refused
  int clicks = 0;
  btn.OnClick = [&] { ++clicks; };
  s.ui.queueModal(pick(QDate(2024, 2, 9)));
  btn.Click();
  EXPECT_EQ(btn.Fecha(), DateToStr(QDate(2024, 2, 9)));  // the text is kept
  ASSERT_EQ(s.ui.messages.size(), 1u);                    // the conversion error is shown
  EXPECT_EQ(clicks, 0);                                   // and the press goes no further
  // The refused text leaves the record's value as it was.
  EXPECT_EQ(e.ds.FieldByName("COD_EMPL")->AsInteger(), 1);
  e.ds.Cancel();
}
