#pragma once
// Steps a user takes on the decent-salary form, each through real input:
// querying by example, opening the record detail, inserting with the value
// list and the calendar, answering message boxes.
#include "e2e/E2eTest.h"

#include <QDate>
#include <QThread>
#include <utility>

namespace e2e {

using Criteria = QList<std::pair<QString, QString>>;  // row description, criterion

class FormTest : public E2eTest {
 protected:
  QJsonObject form() { return app->form(); }

  Widget widget(const QString& key) {
    const auto w = app->waitFor(form(), key);
    EXPECT_TRUE(w.has_value()) << "no widget " << key.toStdString();
    return w.value_or(Widget{});
  }
  QString textOf(const QString& key) { return widget(key).value("text").toString(); }
  int gridRows() { return widget("DBGFrm").value("rows").toInt(-1); }
  bool waitGridRows(int n) { return waitUntil([&] { return gridRows() == n; }); }

  // A window that comes up for a step must be enabled and take the input.
  QJsonObject expectWindow(const QString& key, int timeoutMs = 10000) {
    std::optional<QJsonObject> w;
    waitUntil([&] { return (w = app->findWindow(key)) && w->value("active").toBool(); }, timeoutMs);
    EXPECT_TRUE(w.has_value()) << "window " << key.toStdString() << " did not open";
    if (!w) return {};
    EXPECT_TRUE(w->value("active").toBool()) << key.toStdString() << " did not get the keyboard";
    EXPECT_TRUE(w->value("enabled").toBool()) << key.toStdString() << " came up disabled";
    EXPECT_FALSE(w->value("blocked").toBool()) << key.toStdString() << " is blocked by another window";
    return *w;
  }

  // The message box now open, with its text.
  // The system's texts break lines with "\r" or "\r\n"; the box shows
  // each as a line feed.
  QJsonObject expectBox(const QString& text) {
    const QJsonObject box = expectWindow("QMessageBox");
    const auto label = app->find(box, "qt_msgbox_label");
    const QString shown = QString(text).replace("\r\n", "\n").replace('\r', '\n');
    EXPECT_TRUE(label && label->value("text").toString() == shown)
        << "box says " << (label ? label->value("text").toString() : QString("nothing")).toStdString();
    return box;
  }
  // Clicks a button of the open box and waits until that box (same window,
  // same text) is gone; a different box may follow at once.
  void answerBox(const QString& button) {
    const auto box = app->findWindow("QMessageBox");
    ASSERT_TRUE(box);
    const QString text = boxText(*box);
    ASSERT_TRUE(app->click(*box, button)) << "no button " << button.toStdString();
    ASSERT_TRUE(waitUntil([&] {
      const auto now = app->findWindow("QMessageBox");
      return !now || now->value("id") != box->value("id") || boxText(*now) != text;
    })) << "box still open: " << text.toStdString();
  }
  QString boxText(const QJsonObject& box) {
    const auto label = app->find(box, "qt_msgbox_label");
    return label ? label->value("text").toString() : QString();
  }

  // Clicks a field edit and types over what it holds.
  void typeInto(const QString& key, const QString& text) {
    app->click(widget(key));
    app->key("End shift+Home");
    app->type(text);
  }

  // The query-by-example dialog, opened from the toolbar or from the menu.
  QJsonObject openQbe(bool fromMenu = false) {
    if (fromMenu)
      EXPECT_TRUE(app->chooseMenu(form(), {"Edición", "QBE"}));
    else
      app->click(widget("DBQbe1"));
    return expectWindow("VQBE");
  }

  // Clicks a cell, waits for its editor to take the keys and types text
  // over what the cell held.
  void editCell(const Widget& view, int row, int col, const QString& text) {
    const auto centre = cellCentre(view, row, col);
    ASSERT_TRUE(centre) << "cell not on screen";
    app->clickAt(*centre);
    ASSERT_TRUE(waitUntil([&] {
      const QJsonObject f = app->focus().value("widget").toObject();
      return f.value("class").toString().endsWith("LineEdit") && rectOf(f).contains(*centre);
    }, 5000)) << "no editor on the cell";
    app->key("ctrl+a");
    app->type(text);
  }

  // Types criteria into the dialog's grid (rows found by description).
  void setCriteria(const QJsonObject& qbe, const Criteria& criteria) {
    for (const auto& [description, text] : criteria) {
      const auto grid = app->find(qbe, "StringGrid1");
      ASSERT_TRUE(grid);
      const auto row = rowWith(*grid, 0, description);
      ASSERT_TRUE(row) << "no criterion row " << description.toStdString();
      ASSERT_NO_FATAL_FAILURE(editCell(*grid, *row, 1, text));
      app->key("Tab");  // stores the cell
      ASSERT_TRUE(waitUntil([&] {
        const auto g = app->find(qbe, "StringGrid1");
        return g && g->value("cells").toArray().at(*row).toArray().at(1).toString() == text;
      })) << "criterion not stored for " << description.toStdString();
    }
  }

  // Adds an ordering column (row found by description).
  void orderBy(const QJsonObject& qbe, const QString& description, bool descending) {
    const auto grid = app->find(qbe, "StringGrid1");
    ASSERT_TRUE(grid);
    const auto row = rowWith(*grid, 0, description);
    ASSERT_TRUE(row);
    app->clickCell(*grid, *row, 0);
    ASSERT_TRUE(app->click(qbe, descending ? "RdBtnDesc" : "RdBtnAsc"));
    ASSERT_TRUE(app->click(qbe, "SpdBtnCriterio"));
    ASSERT_TRUE(waitUntil([&] { return app->find(qbe, "ListBoxO")->value("rows").toInt() > 0; }));
  }

  // A whole query: clear the dialog, type the criteria, accept, and wait
  // until the grid shows the expected number of rows.
  void query(const Criteria& criteria, int expectedRows, bool fromMenu = false) {
    const QJsonObject qbe = openQbe(fromMenu);
    ASSERT_FALSE(qbe.isEmpty());
    ASSERT_TRUE(app->click(qbe, "SpdBttnLimpiar"));
    ASSERT_NO_FATAL_FAILURE(setCriteria(qbe, criteria));
    ASSERT_TRUE(app->click(qbe, "SpdBttnAceptar"));
    ASSERT_TRUE(app->waitWindowGone("VQBE"));
    EXPECT_TRUE(waitGridRows(expectedRows)) << "grid shows " << gridRows() << " rows, expected " << expectedRows;
  }

  // Shows the record detail beside (or instead of) the grid when hidden.
  void showDetail() {
    if (!app->find(form(), "ScBFrm")) app->click(widget("SpeedButton1"));
    ASSERT_TRUE(app->waitFor(form(), "ScBFrm"));
  }

  // Starts a new record and fills contract and employee from the value list.
  void insertFromValueList(const QString& employee) {
    ASSERT_NO_FATAL_FAILURE(showDetail());
    app->click(widget("nbInsert"));
    ASSERT_TRUE(waitUntil([&] { return widget("nbPost").value("enabled").toBool(); }));
    app->click(widget("VPField1"));
    const QJsonObject list = expectWindow("Captura");
    ASSERT_FALSE(list.isEmpty());
    const auto grid = app->find(list, "DBGrid1");
    ASSERT_TRUE(grid);
    const auto row = rowWith(*grid, 0, employee);
    ASSERT_TRUE(row) << "employee " << employee.toStdString() << " not in the value list";
    app->clickCell(*grid, *row, 0);
    app->screenshot("value-list");
    ASSERT_TRUE(app->click(list, "BitBtnAceptar"));
    ASSERT_TRUE(app->waitWindowGone("Captura"));
    EXPECT_TRUE(waitUntil([&] { return textOf("DBEdit2") == employee; }));
  }

  // The window found by key once the window manager has placed it: its
  // place the same in two readings in a row.
  QJsonObject settledWindow(const QString& key) {
    QJsonObject w = expectWindow(key);
    if (w.isEmpty()) return w;
    waitUntil([&] {
      QThread::msleep(150);
      const auto now = app->findWindow(key);
      if (!now) return false;
      const bool same = rectOf(*now) == rectOf(w);
      w = *now;
      return same;
    });
    return w;
  }

  // Picks day `day` of the shown month in the calendar of the date button.
  // The click is read back from the calendar before Aceptar; a click that
  // the calendar did not take (it moved meanwhile) is made again.
  QDate pickDate(int day) {
    app->click(widget("VrFecha1"));
    for (int attempt = 0; attempt < 3; ++attempt) {
      const QJsonObject cal = settledWindow("VelmorDate");
      if (cal.isEmpty()) return {};
      const auto month = app->find(cal, "MnthClndrVelmor");
      const auto view = app->find(cal, "qt_calendar_calendarview");
      if (!month || !view) return {};
      const auto cell = dayCell(*view, day);
      if (!cell) return {};
      app->clickCell(*view, cell->first, cell->second);
      const QDate picked(month->value("year").toInt(), month->value("month").toInt(), day);
      const bool taken = waitUntil(
          [&] {
            const auto now = app->findWindow("VelmorDate");
            const auto m = now ? app->find(*now, "MnthClndrVelmor") : std::nullopt;
            return m && m->value("selected").toString() == picked.toString(Qt::ISODate);
          },
          2000);
      if (!taken) continue;
      app->screenshot("calendar");
      app->click(cal, "BtnAceptar");
      EXPECT_TRUE(app->waitWindowGone("VelmorDate"));
      return picked;
    }
    ADD_FAILURE() << "the calendar did not take day " << day;
    return {};
  }
  // Rows 1.. hold the days; the first row with `day` after a lower one is
  // in the shown month (trailing days of the month before come first).
  static std::optional<std::pair<int, int>> dayCell(const QJsonObject& view, int day) {
    const QJsonArray cells = view.value("cells").toArray();
    for (int r = 1; r < cells.size(); ++r)
      for (int c = 0; c < 7; ++c)
        if (cells.at(r).toArray().at(c).toString() == QString::number(day) && (r > 1 || day < 8)) return std::pair{r, c};
    return std::nullopt;
  }

  // In the group update dialog: walks down the VALOR column with the arrow
  // key to the field's row and types its new value.
  void setGroupValue(const QJsonObject& dlg, const QString& field, const QString& value) {
    auto grid = app->find(dlg, "StrngGrdUpdate");
    ASSERT_TRUE(grid);
    const auto row = rowWith(*grid, 1, field);
    ASSERT_TRUE(row) << "no field " << field.toStdString();
    const auto first = cellCentre(*grid, 1, 3);
    ASSERT_TRUE(first);
    app->clickAt(*first);
    for (int r = 1; r < *row; ++r) app->key("Down");
    ASSERT_TRUE(waitUntil([&] {
      grid = app->find(dlg, "StrngGrdUpdate");
      const auto centre = grid ? cellCentre(*grid, *row, 3) : std::nullopt;
      const QJsonObject f = app->focus().value("widget").toObject();
      return centre && f.value("class").toString().endsWith("LineEdit") && rectOf(f).contains(*centre);
    }, 5000)) << "no editor on the VALOR cell of " << field.toStdString();
    app->key("ctrl+a");
    app->type(value);
  }

  // The row count of the current company's decent-salary rows matching cond.
  int dbCount(const QString& condition) {
    return app->dbValue("SELECT COUNT(*) FROM NM_DALVO WHERE COD_EMPR = 1 AND " + condition).toInt();
  }
};

}  // namespace e2e
