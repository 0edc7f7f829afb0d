/*
 * Runs a frameless modal calendar and turns the picked day into text. GetDate stores the initial
 * text in a global and runs the dialog; showing it triggers FormShow, which reads that global,
 * places the window and selects the day. The dialog's result then decides what GetDate writes
 * back. The constructor builds the widgets at a base size, fitCalendar enlarges them where the
 * font needs it, and aplicarForma cuts the outline from the final size, so it has to come last.
 */
#include "controls/UDateInfo.h"

#include "controls/Glyphs.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/Ui.h"

#include <QBitmap>
#include <QCalendarWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextCharFormat>
#include <QToolButton>

QString gStFechaInicialCalendario;

// The style sheet in the constructor repeats this colour as rgb(47,125,187); the two have to
// change together.
static const QColor kTitleBlue(47, 125, 187);

TVelmorDate::TVelmorDate(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("VelmorDate"));
  setWindowTitle(QStringLiteral("Velmor Calendario"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(220, 228);

  Image2 = new QLabel(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(0, 0, 220, 228);
  Image2->setScaledContents(true);
  Image2->setPixmap(Glyphs::bitmap(QStringLiteral("VelmorDateFondo")));
  Image2->setAttribute(Qt::WA_TransparentForMouseEvents);

  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(QStringLiteral("X"));
  SpeedButton1->setAutoRaise(true);
  SpeedButton1->setFocusPolicy(Qt::NoFocus);  // the keyboard belongs to the calendar
  SpeedButton1->setGeometry(194, 4, 17, 17);

  MnthClndrVelmor = new QCalendarWidget(this);
  MnthClndrVelmor->setObjectName(QStringLiteral("MnthClndrVelmor"));
  MnthClndrVelmor->setGeometry(8, 31, 204, 158);
  MnthClndrVelmor->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  MnthClndrVelmor->setGridVisible(false);
  QFont bold = MnthClndrVelmor->font();
  bold.setBold(true);
  MnthClndrVelmor->setFont(bold);
  // Own colours instead of the desktop theme: white month, blue title with
  // white text, silver days of the neighbouring months.
  MnthClndrVelmor->setStyleSheet(QStringLiteral(
      "QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: rgb(47,125,187); }"
      "QCalendarWidget QToolButton { color: white; background-color: rgb(47,125,187); }"
      "QCalendarWidget QAbstractItemView { background-color: white; color: palette(window-text);"
      " selection-background-color: rgb(47,125,187); selection-color: white; }"));
  QTextCharFormat header;
  header.setForeground(Qt::white);
  header.setBackground(kTitleBlue);
  header.setFontWeight(QFont::Bold);
  MnthClndrVelmor->setHeaderTextFormat(header);

  BtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
  BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
  BtnAceptar->setGeometry(72, 195, 75, 25);
  BtnAceptar->setDefault(true);
  // Comes after the bold font and the style sheet, since both affect the size hint it measures.
  fitCalendar();

  connect(BtnAceptar, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { done(platform::mrCancel); });
  // A double click (or Enter) on a day presses "Aceptar".
  connect(MnthClndrVelmor, &QCalendarWidget::activated, BtnAceptar, &QPushButton::click);
  connect(MnthClndrVelmor, &QCalendarWidget::currentPageChanged, this,
          [this] { PintarDiasFueraDelMes(); });

  aplicarForma(width() / 10, height() / 10);
}

// The calendar takes at least the room its bold day and month names need in
// the user's language; the window and its button grow around it.
void TVelmorDate::fitCalendar() {
  const QSize need = MnthClndrVelmor->sizeHint().expandedTo(QSize(204, 158));
  MnthClndrVelmor->setGeometry(8, 31, need.width(), need.height());
  // At the minimum of 204 by 158 the window is 220 by 228, with the close button at x 194 and
  // "Aceptar" at 72, 195.
  const int w = need.width() + 16;
  const int h = need.height() + 70;
  setFixedSize(w, h);
  SpeedButton1->move(w - 26, 4);
  BtnAceptar->move((w - BtnAceptar->width()) / 2, h - 33);
}

void TVelmorDate::aplicarForma(int esquinaX, int esquinaY) {
  QBitmap mask(size());
  mask.fill(Qt::color0);
  QPainter p(&mask);
  p.setBrush(Qt::color1);
  p.setPen(Qt::color1);
  // The arguments are corner diameters, so 17 gives a radius of 8.5; pixels left at color0 are cut
  // from the window.
  p.drawRoundedRect(rect(), esquinaX / 2.0, esquinaY / 2.0);
  p.end();
  setMask(mask);
}

void TVelmorDate::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  Image2->setGeometry(rect());
}

void TVelmorDate::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TVelmorDate::FormShow() {
  aplicarForma(17, 17);
  if (QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
  QDate d;
  // Text that does not parse as a date falls back to today.
  if (!TryStrToDate(gStFechaInicialCalendario.trimmed(), d) || !d.isValid())
    d = QDate::currentDate();
  MnthClndrVelmor->setSelectedDate(d);
  MnthClndrVelmor->setCurrentPage(d.year(), d.month());
  // Called explicitly because currentPageChanged is not emitted when the page stays the same.
  PintarDiasFueraDelMes();
  MnthClndrVelmor->setFocus();  // arrow keys move the day at once
}

void TVelmorDate::PintarDiasFueraDelMes() {
  const QDate first(MnthClndrVelmor->yearShown(), MnthClndrVelmor->monthShown(), 1);
  // A null date clears the formats of all dates, so days greyed for the previous page do not stay
  // grey.
  MnthClndrVelmor->setDateTextFormat(QDate(), QTextCharFormat());
  QTextCharFormat silver;
  silver.setForeground(QColor(192, 192, 192));
  // Six weeks show 42 days and the shortest month has 28, so at most 14 outside days are visible.
  // For March 2024 this greys 16 to 29 February and 1 to 14 April.
  for (int i = 1; i <= 14; ++i) {
    MnthClndrVelmor->setDateTextFormat(first.addDays(-i), silver);
    MnthClndrVelmor->setDateTextFormat(first.addMonths(1).addDays(i - 1), silver);
  }
}

void TVelmorDate::GetDate(QString& Fecha) {
  gStFechaInicialCalendario = Fecha.left(255);
  // Any result but mrOk counts as a cancel and overwrites the caller's initial text.
  const int result = platform::ui().runModal(*this);
  if (result == platform::mrOk)
    Fecha = DateToStr(MnthClndrVelmor->selectedDate());
  else
    Fecha = QStringLiteral("Unknown");
}
