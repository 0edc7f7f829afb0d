// Every window the form opens: it comes up enabled and in front, takes a key
// press, closes with Esc or its own button and gives the form back. Then the
// form's own layout and keyboard details a user meets on the real display.
#include "e2e/FormSteps.h"

#include <QDate>

#include <QLocale>

namespace e2e {
namespace {

// Fixture shared by the tests here: a session already logged in as ADMIN, plus two steps they
// repeat, entering insert state and waiting for the form to come back after a window closes.
class Windows : public FormTest {
 protected:
  // The base SetUp runs first because the login below goes through app. A failed assertion here
  // makes GoogleTest skip the test body, so no test runs against a form that never logged in.
  void SetUp() override {
    FormTest::SetUp();
    ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
  }
  // A record in insert state with the detail panel shown.
  void startInsert() {
    // A fatal assertion inside a helper only returns from that helper. The macro passes the stop
    // on, and callers wrap startInsert in it for the same reason.
    ASSERT_NO_FATAL_FAILURE(showDetail());
    app->click(widget("nbInsert"));
    // The post button turning enabled is taken as the sign that insert state has been reached, so
    // callers can act on the record straight away.
    ASSERT_TRUE(waitUntil([&] { return widget("nbPost").value("enabled").toBool(); }));
  }
  // The form is usable again once the window is gone.
  void expectFormBack() {
    // The form is read once per poll, so enabled, not blocked and active must all hold in the same
    // snapshot. An enabled form that is still behind another window does not pass.
    EXPECT_TRUE(waitUntil([&] {
      const QJsonObject f = form();
      return f.value("enabled").toBool() && !f.value("blocked").toBool() && f.value("active").toBool();
    })) << "the form did not come back";
  }
  QString selectedDate(const QJsonObject& cal) {
    const auto c = app->find(cal, "MnthClndrVelmor");
    return c ? c->value("selected").toString() : QString();
  }
};

// ---- the generic check, one window at a time ----

struct WindowCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // Returns void because the lambdas use ASSERT macros, which leave by a plain return. The test
  // checks for such a failure right after the call.
  std::function<void(Windows&, App&)> open;
  const char* window;
  // Sends a key press the window must take; returns whether it did.
  std::function<bool(Windows&, App&, const QJsonObject&)> takesKey;
  const char* closeButton;  // nullptr: Esc closes it (if the key did not already)
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of WindowCase.
// Without it, a failing case would be printed as raw bytes.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

// Clicks the edit to give it the keyboard, types, then polls until it holds exactly that text. The
// edit is looked up again on each poll and may be missing for a while. Letters that are lost,
// added or sent elsewhere make it return false.
bool typesInto(App& app, const QJsonObject& w, const QString& edit, const QString& text) {
  if (!app.click(w, edit)) return false;
  app.type(text);
  return waitUntil([&] {
    const auto e = app.find(w, edit);
    return e && e->value("text").toString() == text;
  });
}

// The using lines make protected helpers of Windows public, since the lambdas in the case table
// are not members and could not call them otherwise.
class EveryWindow : public Windows, public ::testing::WithParamInterface<WindowCase> {
 public:
  using Windows::query;
  using Windows::startInsert;
  using Windows::selectedDate;
};

// Runs one row of the table: open, check that the form is blocked, send the key, close, and check
// that the form is usable. Failures to open stop the test, while the later EXPECT checks let it go
// on, so one run can report several faults.
TEST_P(EveryWindow, IsEnabledTakesAKeyAndCloses) {
  const WindowCase c = GetParam();
  ASSERT_NO_FATAL_FAILURE(c.open(*this, *app));
  // An empty object means the window did not appear. The object is kept because its id later tells
  // whether this very window has closed.
  const QJsonObject w = expectWindow(c.window);
  ASSERT_FALSE(w.isEmpty());
  EXPECT_TRUE(form().value("blocked").toBool()) << "the form still takes input under a modal window";
  app->screenshot("open");
  EXPECT_TRUE(c.takesKey(*this, *app, w)) << c.window << " did not take the key";
  app->screenshot("key");
  // Escape is sent even when takesKey has already closed the window, so a case without a button
  // needs no special handling.
  if (c.closeButton)
    ASSERT_TRUE(app->click(w, c.closeButton));
  else
    app->key("Escape");
  // The window list is read afresh on each poll and compared by id, not by name, so another window
  // of the same kind would not be mistaken for this one.
  EXPECT_TRUE(waitUntil([&] {
    for (const auto& v : app->windows())
      if (v.toObject().value("id") == w.value("id")) return false;
    return true;
  })) << c.window << " did not close";
  expectFormBack();
  app->screenshot("closed");
}

// Each row gives, in order, the test name, how to open the window, the window to expect, the key
// check and the closing button. A new window is covered by adding a row.
const WindowCase kWindowCases[] = {
    {"QbeFromToolbar", [](Windows&, App& a) { ASSERT_TRUE(a.click(a.form(), "DBQbe1")); }, "VQBE",
     [](Windows&, App& a, const QJsonObject& w) { return typesInto(a, w, "Edit1", "Zz"); }, nullptr},
    {"QbeFromMenu", [](Windows&, App& a) { ASSERT_TRUE(a.chooseMenu(a.form(), {"Edición", "QBE"})); }, "VQBE",
     [](Windows&, App& a, const QJsonObject& w) { return typesInto(a, w, "Edit1", "Zz"); }, "SpdBttnCancelar"},
    {"GroupUpdateGeneral",
     [](Windows&, App& a) { ASSERT_TRUE(a.chooseMenu(a.form(), {"Edición", "Actualizacion en Grupo", "Log General"})); },
     "FrmGnUpdate", [](Windows&, App& a, const QJsonObject& w) { return typesInto(a, w, "EdtCampos", "Zz"); },
     "SpeedButton2"},
    {"GroupUpdatePerRecord",
     [](Windows&, App& a) { ASSERT_TRUE(a.chooseMenu(a.form(), {"Edición", "Actualizacion en Grupo", "Log Registro"})); },
     "FrmGnUpdate", [](Windows&, App& a, const QJsonObject& w) { return typesInto(a, w, "EdtCampos", "Zz"); }, nullptr},
    {"Calendar",
     [](Windows& t, App& a) {
       // The cast is valid because the test passes itself, and each instance running this table is
       // an EveryWindow. It is needed to reach startInsert, which is protected in Windows.
       ASSERT_NO_FATAL_FAILURE(static_cast<EveryWindow&>(t).startInsert());
       ASSERT_TRUE(a.click(a.form(), "VrFecha1"));
     },
     "VelmorDate",
     [](Windows&, App& a, const QJsonObject&) {
       // Enter takes the shown date (the default button) into the field.
       a.key("Return");
       // The field is read only after the calendar has gone, as && stops at a first wait that
       // fails. An empty DBEdit6 means Enter closed the calendar without handing over a date.
       return waitUntil([&] { return !a.findWindow("VelmorDate"); }) &&
              waitUntil([&] { return !a.find(a.form(), "DBEdit6")->value("text").toString().isEmpty(); });
     },
     nullptr},
    {"CalendarEsc",
     [](Windows& t, App& a) {
       // Opens the same calendar, but its key check sends nothing, so the Escape sent by the test
       // itself is what has to close it.
       ASSERT_NO_FATAL_FAILURE(static_cast<EveryWindow&>(t).startInsert());
       ASSERT_TRUE(a.click(a.form(), "VrFecha1"));
     },
     "VelmorDate", [](Windows&, App&, const QJsonObject&) { return true; }, nullptr},
    {"ValueList",
     [](Windows& t, App& a) {
       ASSERT_NO_FATAL_FAILURE(static_cast<EveryWindow&>(t).startInsert());
       ASSERT_TRUE(a.click(a.form(), "VPField1"));
     },
     "Captura", [](Windows&, App& a, const QJsonObject& w) { return typesInto(a, w, "edtBusqueda", "1000"); },
     "BitBtn2"},
    {"RequiredFieldError",
     [](Windows& t, App& a) {
       ASSERT_NO_FATAL_FAILURE(static_cast<EveryWindow&>(t).startInsert());
       // Posting straight after insert, with nothing filled in, is what brings up the message
       // about a missing value.
       ASSERT_TRUE(a.click(a.form(), "nbPost"));
     },
     "QMessageBox",
     [](Windows&, App& a, const QJsonObject& w) {
       // The key that answers it: Enter presses Aceptar.
       const auto label = a.find(w, "qt_msgbox_label");
       // Only part of the message is compared, so the rest of its text may vary. Any other message
       // box returns false and is left for the test's Escape to close.
       if (!label || !label->value("text").toString().contains("debe tener un valor")) return false;
       a.key("Return");
       return waitUntil([&] { return !a.findWindow("QMessageBox"); });
     },
     nullptr},
    {"DeleteQuestion",
     [](Windows& t, App& a) {
       // The delete question needs a current record, so a known employee is queried first. The
       // same number is counted in the database afterwards.
       ASSERT_NO_FATAL_FAILURE(static_cast<EveryWindow&>(t).query({{"Identificación", "10000000"}}, 1));
       ASSERT_TRUE(a.click(a.form(), "nbDelete"));
     },
     "QMessageBox",
     [](Windows&, App& a, const QJsonObject& w) {
       const auto label = a.find(w, "qt_msgbox_label");
       if (!label || label->value("text").toString() != "Eliminar Registro ?") return false;
       a.key("Escape");  // Esc is Cancelar: nothing is deleted
       // The count waits until the box has gone, so the answer has been taken by then. It reads
       // the database, not the form, so a deletion the form did not show would still be noticed.
       return waitUntil([&] { return !a.findWindow("QMessageBox"); }) &&
              a.dbValue("SELECT COUNT(*) FROM NM_DALVO WHERE COD_EMPL = 10000000").toInt() > 0;
     },
     nullptr},
};

// The generator turns the name field into the test's suffix, giving names such as
// Form/EveryWindow.IsEnabledTakesAKeyAndCloses/Calendar instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Form, EveryWindow, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what the user meets on the form ----

TEST_F(Windows, ValueListFillsTheNewRecordAndPostIsReadyAtOnce) {
  ASSERT_NO_FATAL_FAILURE(insertFromValueList("10000009"));
  // The name was not typed: choosing 10000009 in the value list has to bring it along.
  EXPECT_EQ(textOf("DBEdit3"), "Julián");
  // Nothing typed yet: post and cancel must be offered already.
  EXPECT_TRUE(waitUntil([&] { return widget("nbPost").value("enabled").toBool(); }, 3000)) << "post stays grey";
  // Read without a wait of its own, because the wait for post just above has already given the
  // form time to update.
  EXPECT_TRUE(widget("nbCancel").value("enabled").toBool()) << "cancel stays grey";
  app->screenshot("filled");
}

TEST_F(Windows, CalendarSpeaksSpanish) {
  ASSERT_NO_FATAL_FAILURE(startInsert());
  app->click(widget("VrFecha1"));
  const QJsonObject cal = expectWindow("VelmorDate");
  ASSERT_FALSE(cal.isEmpty());
  // The expected names come from Qt's own Spanish locale, so the test holds no list of names to
  // keep up to date.
  const QLocale spanish(QLocale::Spanish, QLocale::Spain);
  const auto calendar = app->find(cal, "MnthClndrVelmor");
  ASSERT_TRUE(calendar);
  const auto monthButton = app->find(cal, "qt_calendar_monthbutton");
  ASSERT_TRUE(monthButton);
  // The standalone form is the one for a month shown by itself. Month 3, for example, gives
  // "marzo", and lowering both sides makes a capital on the button harmless.
  EXPECT_EQ(monthButton->value("text").toString().toLower(),
            spanish.standaloneMonthName(calendar->value("month").toInt()).toLower());
  const auto view = app->find(cal, "qt_calendar_calendarview");
  ASSERT_TRUE(view);
  // The first row of the view's cells holds the day names, and the days themselves follow below.
  const QJsonArray dayNames = view->value("cells").toArray().at(0).toArray();
  QStringList expected;
  // QLocale counts days from 1 for Monday to 7 for Sunday. The names are checked by membership,
  // not position, so the week may start on any day.
  for (int d = 1; d <= 7; ++d) expected << spanish.dayName(d, QLocale::ShortFormat);
  for (const auto& name : dayNames) EXPECT_TRUE(expected.contains(name.toString())) << name.toString().toStdString();
  app->screenshot("calendar");
}

// The calendar opens with the keyboard on its days: an arrow moves the day,
// Enter takes it.
TEST_F(Windows, CalendarTakesArrowKeysAtOnce) {
  ASSERT_NO_FATAL_FAILURE(startInsert());
  app->click(widget("VrFecha1"));
  ASSERT_FALSE(expectWindow("VelmorDate").isEmpty());
  // No click goes into the calendar before this key. If the keyboard were not on the days, Right
  // would leave the date unchanged and the check below would fail.
  app->key("Right");
  app->key("Return");
  ASSERT_TRUE(app->waitWindowGone("VelmorDate"));
  // Counts on the calendar opening at today, so one step right is tomorrow. addDays also handles
  // the last day of a month, where the arrow has to move into the next one.
  const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy"));
  // Only the start is compared, so the field may show a time after the date.
  EXPECT_TRUE(waitUntil([&] { return textOf("DBEdit6").startsWith(tomorrow); })) << textOf("DBEdit6").toStdString();
}

TEST_F(Windows, CalendarShowsWholeDayNames) {
  ASSERT_NO_FATAL_FAILURE(startInsert());
  app->click(widget("VrFecha1"));
  const QJsonObject cal = expectWindow("VelmorDate");
  const auto view = app->find(cal, "qt_calendar_calendarview");
  ASSERT_TRUE(view);
  // Text widths and headers run in parallel, one entry per column, so the same index is used for
  // both.
  const QJsonArray widths = view->value("firstRowTextWidths").toArray();
  const QJsonArray headers = view->value("headers").toArray();
  // Four pixels are kept for margins: a name 20 wide needs a column of at least 24.
  for (int c = 0; c < headers.size(); ++c)
    EXPECT_LE(widths.at(c).toInt() + 4, headers.at(c).toObject().value("width").toInt())
        << "day name cut: " << view->value("cells").toArray().at(0).toArray().at(c).toString().toStdString();
}

TEST_F(Windows, ListAndQueryHeadersShowWholeTexts) {
  ASSERT_NO_FATAL_FAILURE(startInsert());
  app->click(widget("VPField1"));
  const QJsonObject list = expectWindow("Captura");
  const auto grid = app->find(list, "DBGrid1");
  ASSERT_TRUE(grid);
  for (const auto& h : grid->value("headers").toArray()) {
    const QJsonObject header = h.toObject();
    // A hidden column shows no text, so its width says nothing about a cut title.
    if (header.value("hidden").toBool()) continue;
    // The margin is 8 here, so a title 50 wide needs a column of at least 58.
    EXPECT_LE(header.value("textWidth").toInt() + 8, header.value("width").toInt())
        << "value-list header cut: " << header.value("text").toString().toStdString();
  }
  app->key("Escape");
  ASSERT_TRUE(app->waitWindowGone("Captura"));
  // Leaves insert state before the query window is opened, so the second half starts from a
  // browsed form.
  app->click(widget("nbCancel"));

  const QJsonObject qbe = openQbe();
  const auto criteria = app->find(qbe, "StringGrid1");
  ASSERT_TRUE(criteria);
  // In this grid the titles are the cells of the first row, so their widths are taken from there
  // and not from the header entries, which only supply the column widths.
  const QJsonArray widths = criteria->value("firstRowTextWidths").toArray();
  const QJsonArray headers = criteria->value("headers").toArray();
  const QJsonArray titles = criteria->value("cells").toArray().at(0).toArray();
  for (int c = 0; c < headers.size(); ++c)
    EXPECT_LE(widths.at(c).toInt() + 6, headers.at(c).toObject().value("width").toInt())
        << "QBE header cut: " << titles.at(c).toString().toStdString();
  app->screenshot("qbe-headers");
}

TEST_F(Windows, DateButtonComesRightAfterTheSettlementDate) {
  ASSERT_NO_FATAL_FAILURE(startInsert());
  app->click(widget("DBEdit6"));
  // Tab moves on from whatever has the focus, so the click must have taken effect first. Otherwise
  // the test would measure the step from some other widget.
  ASSERT_TRUE(waitUntil([&] { return app->focus().value("widget").toObject().value("name") == "DBEdit6"; }));
  app->key("Tab");
  EXPECT_TRUE(waitUntil([&] { return app->focus().value("widget").toObject().value("name") == "VrFecha1"; }, 3000))
      << "Tab from Fecha Liquidación went to "
      << app->focus().value("widget").toObject().value("name").toString().toStdString();
}

TEST_F(Windows, SplitViewShowsEveryColumnAndNumbersAlignRight) {
  // On a form wide enough for the grid's columns and the detail box, the
  // grid has the room of all its columns.
  ASSERT_TRUE(app->resizeMainWindow(1580, 900));
  // Taken after the resize, because the snapshot would otherwise describe the columns at the old
  // width.
  const Widget grid = widget("DBGFrm");
  // Fixes the number of columns, so the loop below cannot pass merely because the list came back
  // empty or short.
  ASSERT_EQ(grid.value("headers").toArray().size(), 8);
  for (const auto& h : grid.value("headers").toArray())
    EXPECT_TRUE(h.toObject().value("visibleInView").toBool())
        << "grid column out of view: " << h.toObject().value("text").toString().toStdString();
  // Number edits (pay, days, amounts) read right-aligned; the contract edit
  // is as wide as its 12 characters need, not the whole panel.
  for (const char* edit : {"DBEdit7", "DBEdit8", "DBEdit9", "DBEdit10", "DBEdit13", "DBEdit14"})
    EXPECT_TRUE(widget(edit).value("alignRight").toBool()) << edit << " is not right-aligned";
  EXPECT_LT(rectOf(widget("DBEdit1")).width(), 250) << "the contract edit stretches over the panel";
  app->screenshot("split-view");
}

TEST_F(Windows, AuditDateFilterKeepsTheNavigatorAndTakesEditingKeys) {
  app->click(widget("SpFiltroFecha"));
  const auto from = app->waitFor(form(), "EdtFecIfil");
  ASSERT_TRUE(from) << "the audit-date filter did not open";
  // The form's right edge is the limit for the buttons, measured while the filter is open and
  // taking its share of the room.
  const int right = rectOf(form()).right();
  for (const char* button : {"nbRefresh", "nbApplyUpdates", "nbCancelUpdates"})
    EXPECT_LE(rectOf(widget(button)).right(), right) << button << " pushed off the form";
  app->screenshot("date-filter");

  app->click(*from);
  app->type("01/01/2024");
  // Waits for the whole date, so that Ctrl+A acts on the finished text and not in the middle of
  // the typing.
  ASSERT_TRUE(waitUntil([&] { return textOf("EdtFecIfil") == "01/01/2024"; })) << textOf("EdtFecIfil").toStdString();
  app->key("ctrl+a");
  EXPECT_TRUE(waitUntil([&] { return widget("EdtFecIfil").value("selectedText").toString() == "01/01/2024"; }))
      << "Ctrl+A did not select the date";
  // If the selection were lost, the second date would be added to the first and the exact
  // comparison below would fail.
  app->type("02/02/2025");  // typing over the selection replaces it
  EXPECT_TRUE(waitUntil([&] { return textOf("EdtFecIfil") == "02/02/2025"; })) << textOf("EdtFecIfil").toStdString();
}

TEST_F(Windows, GroupUpdateQuickSearchKeepsWhatIsTyped) {
  ASSERT_TRUE(app->chooseMenu(form(), {"Edición", "Actualizacion en Grupo", "Log General"}));
  const QJsonObject dlg = expectWindow("FrmGnUpdate");
  ASSERT_FALSE(dlg.isEmpty());
  ASSERT_TRUE(app->click(dlg, "EdtCampos"));
  app->type("Diferencia");
  // The search reacts while letters arrive. If it took the keyboard away from the box, only the
  // first part of the word would be left here.
  EXPECT_TRUE(waitUntil([&] { return app->find(dlg, "EdtCampos")->value("text").toString() == "Diferencia"; }))
      << "search box holds " << app->find(dlg, "EdtCampos")->value("text").toString().toStdString();
  // Read after the typing has settled, so the snapshot shows where the search has scrolled the
  // grid.
  const auto grid = app->find(dlg, "StrngGrdUpdate");
  ASSERT_TRUE(grid);
  // The word typed is the field's title, while column 1 is matched against its database name,
  // DIF_SALA.
  const auto row = rowWith(*grid, 1, "DIF_SALA");
  ASSERT_TRUE(row);
  // Used here only as a visibility test: no position for the cell means the row is outside the
  // visible part of the grid.
  EXPECT_TRUE(cellCentre(*grid, *row, 1)) << "the found field is not brought into view";
  app->screenshot("quick-search");
}

TEST_F(Windows, QbeFieldSearchKeepsWhatIsTyped) {
  const QJsonObject qbe = openQbe();
  ASSERT_FALSE(qbe.isEmpty());
  ASSERT_TRUE(app->click(qbe, "Edit1"));
  app->type("Diferencia");
  EXPECT_TRUE(waitUntil([&] { return app->find(qbe, "Edit1")->value("text").toString() == "Diferencia"; }))
      << "search box holds " << app->find(qbe, "Edit1")->value("text").toString().toStdString();
  const auto grid = app->find(qbe, "StringGrid1");
  ASSERT_TRUE(grid);
  // Column 0 holds the field titles and column 1 the criterion, so this row is where misdirected
  // letters would show up.
  const auto row = rowWith(*grid, 0, "Diferencia");
  ASSERT_TRUE(row);
  EXPECT_EQ(grid->value("cells").toArray().at(*row).toArray().at(1).toString(), "")
      << "the search text went into a criterion";
  app->screenshot("field-search");
}

TEST_F(Windows, TypingIntoAFieldStartsEditingTheRecord) {
  ASSERT_NO_FATAL_FAILURE(query({{"Identificación", "10000000"}}, 1));
  ASSERT_NO_FATAL_FAILURE(showDetail());
  // No edit button is pressed beforehand: the typing alone has to put the browsed record into edit
  // state.
  typeInto("DBEdit8", "359");
  EXPECT_TRUE(waitUntil([&] { return widget("nbPost").value("enabled").toBool(); }, 3000))
      << "typing into a field of a browsed record did not start editing";
  app->click(widget("nbPost"));
  // The condition names both the employee and the new value, so the count becomes 1 only once 359
  // is stored. It is polled because the write may finish some time after the click.
  EXPECT_TRUE(waitUntil([&] { return dbCount("COD_EMPL = 10000000 AND DIA_TRAB = 359") == 1; }))
      << "what was typed did not reach the database";
}

}  // namespace
}  // namespace e2e
