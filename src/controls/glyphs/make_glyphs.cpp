// Draws the module's bitmap resources (toolbar, menu and navigator glyphs and
// the calendar background) into PNG files beside this program's source.
// Run once after changing a drawing:
//   g++ -std=c++20 -fPIC make_glyphs.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_glyphs
//   QT_QPA_PLATFORM=offscreen /tmp/make_glyphs <this folder>
// File names avoid blanks and names that differ only in case; the resource
// file gives each its resource name as alias.
// Glyphs of buttons with two images hold the normal and the disabled image
// side by side, as button glyph strips do.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>

using Draw = std::function<void(QPainter&, int)>;  // painter, image side

static const QColor kBlue(47, 125, 187), kDark(40, 40, 40), kRed(200, 40, 40),
    kGreen(40, 150, 60), kYellow(240, 200, 60), kPaper(250, 250, 240);

// Works on a copy, so the normal image stays as drawn, and keeps each pixel's alpha so that the
// background remains transparent.
static QImage disabledOf(const QImage& img) {
  QImage out = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      QColor c = out.pixelColor(x, y);
      // Maps grey 0-255 to 128-255, which makes the image pale: black becomes 128, kBlue has grey
      // 107 and becomes 128 + 53 = 181, and white stays 255.
      int g = 128 + qGray(c.rgb()) / 2;
      out.setPixelColor(x, y, QColor(g, g, g, c.alpha()));
    }
  return out;
}

static QImage paint(int side, const Draw& d) {
  QImage img(side, side, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it must be cleared before drawing.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  d(p, side);
  return img;
}

// Draws the glyph once and derives the second image from it. A side of 16 with 2 images gives a
// 32x16 strip, normal on the left and disabled on the right. The folder must already exist, since
// saving does not create it.
static void save(const QString& dir, const QString& file, int side, int images, const Draw& d) {
  QImage one = paint(side, d);
  QImage strip(side * images, side, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  p.drawImage(0, 0, one);
  if (images == 2) p.drawImage(side, 0, disabledOf(one));
  // Painting is finished before the strip is written.
  p.end();
  strip.save(dir + "/" + file + ".png");
}

// Small drawing helpers -----------------------------------------------------
static void triangle(QPainter& p, QPointF a, QPointF b, QPointF c, QColor col) {
  // fillPath uses only the given colour, so the triangle has no outline and the painter's pen and
  // brush stay as they were.
  QPainterPath path;
  path.moveTo(a); path.lineTo(b); path.lineTo(c); path.closeSubpath();
  p.fillPath(path, col);
}
static void bar(QPainter& p, qreal x, qreal y, qreal w, qreal h, QColor col) {
  p.fillRect(QRectF(x, y, w, h), col);
}
// Leaves the painter with a dark pen and a paper brush, so callers that draw on top set their own
// afterwards.
static void page(QPainter& p, QRectF r) {
  p.setPen(QPen(kDark, 1));
  p.setBrush(kPaper);
  p.drawRect(r);
  // Text lines are 3 apart and stop short of the lower edge: a page from y 1 to 15 gets lines at
  // 4, 7, 10 and 13.
  for (qreal y = r.top() + 3; y < r.bottom() - 1; y += 3)
    p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}
static void magnifier(QPainter& p, QPointF c, qreal rad) {
  p.setPen(QPen(kDark, 2));
  p.setBrush(QColor(200, 230, 255));
  p.drawEllipse(c, rad, rad);
  // A point at 45 degrees on the circle lies about 0.7 radii away on both axes, so the handle
  // starts at the rim. With radius 4 it runs from 2.8 to 7.2 beyond the centre.
  p.drawLine(c + QPointF(rad * 0.7, rad * 0.7), c + QPointF(rad * 1.8, rad * 1.8));
}
static void calendar(QPainter& p, int s) {
  QRectF r(1, 2, s - 2, s - 3);
  p.setPen(QPen(kDark, 1));
  p.setBrush(Qt::white);
  p.drawRect(r);
  bar(p, r.left(), r.top(), r.width(), s / 4.0, kBlue);
  p.setPen(kDark);
  // The cells share what is left below the blue header, which takes a quarter of the side. For
  // side 20 the frame is 18x17 and the header 5 high, so the steps are (18 - 2) / 4 = 4 across and
  // (17 - 5 - 2) / 3 = 3.33 down. The 1.5 taken off each cell leaves the gaps, and the third cell
  // of the second row is red.
  qreal cw = (r.width() - 2) / 4, ch = (r.height() - s / 4.0 - 2) / 3;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j)
      bar(p, r.left() + 1.5 + i * cw, r.top() + s / 4.0 + 1.5 + j * ch, cw - 1.5, ch - 1.5,
          (i == 2 && j == 1) ? kRed : QColor(190, 190, 190));
}
static void note(QPainter& p, int s, bool withNotes) {
  page(p, QRectF(2, 1, s - 5, s - 3));
  if (withNotes) {
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    // For side 20 the dot is centred at 15, 15 with radius 4, so it ends at 19, inside the image.
    p.drawEllipse(QPointF(s - 5, s - 5), s / 5.0, s / 5.0);
  }
}
static void letters(QPainter& p, int s, const QString& t, QColor col) {
  QFont f("Sans", 1);
  // The pixel size is a whole number: side 20 gives 9, and side 16 gives 7.2, cut to 7. A caller
  // passing more than the image side gets a larger letter, but its centre also moves right and
  // down by half the excess.
  f.setPixelSize(s * 0.45);
  f.setBold(true);
  p.setFont(f);
  p.setPen(col);
  p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, t);
}

int main(int argc, char** argv) {
  // Qt needs the application object before letters can use fonts, even though no window is opened.
  QGuiApplication app(argc, argv);
  // The output folder is the first argument, or the current folder without one.
  const QString dir = argc > 1 ? argv[1] : QDir::currentPath();

  // Navigator glyphs: two 16x16 images each.
  const int n = 16;
  save(dir, "dbn_PRIMERO", n, 2, [](QPainter& p, int s) {
    bar(p, 3, 3, 2, s - 6, kDark);
    // The qreal casts are needed because braces do not allow a variable int to be narrowed to the
    // floating-point coordinates of QPointF.
    triangle(p, {12, 3}, {12, qreal(s - 3)}, {5, s / 2.0}, kBlue);
  });
  save(dir, "dbn_ANTERIOR", n, 2, [](QPainter& p, int s) {
    triangle(p, {11, 3}, {11, qreal(s - 3)}, {4, s / 2.0}, kBlue);
  });
  save(dir, "dbn_PROXIMO", n, 2, [](QPainter& p, int s) {
    triangle(p, {5, 3}, {5, qreal(s - 3)}, {12, s / 2.0}, kBlue);
  });
  save(dir, "dbn_ULTIMO", n, 2, [](QPainter& p, int s) {
    triangle(p, {4, 3}, {4, qreal(s - 3)}, {11, s / 2.0}, kBlue);
    bar(p, 11, 3, 2, s - 6, kDark);
  });
  save(dir, "dbn_INSERTAR", n, 2, [](QPainter& p, int s) {
    bar(p, s / 2.0 - 1.5, 3, 3, s - 6, kGreen);
    bar(p, 3, s / 2.0 - 1.5, s - 6, 3, kGreen);
  });
  save(dir, "dbn_BORRAR", n, 2, [](QPainter& p, int s) {
    bar(p, 3, s / 2.0 - 1.5, s - 6, 3, kRed);
  });
  save(dir, "dbn_EDITAR", n, 2, [](QPainter& p, int s) {
    p.setPen(QPen(kYellow.darker(130), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, s - 4), QPointF(s - 4, 4));
    // Drawn after the yellow stroke so that the dark tip covers its lower end.
    triangle(p, {2, qreal(s - 2)}, {3, qreal(s - 6)}, {6, qreal(s - 3)}, kDark);
  });
  save(dir, "dbn_APLICAR", n, 2, [](QPainter& p, int s) {
    p.setPen(QPen(kGreen, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPolyline(QPolygonF({{3, s / 2.0}, {6.5, s - 4.0}, {s - 3.0, 4}}));
  });
  save(dir, "dbn_CANCELAR", n, 2, [](QPainter& p, int s) {
    p.setPen(QPen(kRed, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(s - 4, s - 4));
    p.drawLine(QPointF(s - 4, 4), QPointF(4, s - 4));
  });
  save(dir, "dbn_REFRESCAR", n, 2, [](QPainter& p, int s) {
    p.setPen(QPen(kBlue, 2));
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. This one
    // starts at 60 degrees and sweeps 280, leaving an 80 degree gap at the right; the arrowhead
    // sits at its start.
    p.drawArc(QRectF(3, 3, s - 6, s - 6), 60 * 16, 280 * 16);
    triangle(p, {s / 2.0 + 1, 1}, {s / 2.0 + 5, 4}, {s / 2.0 + 1, 7}, kBlue);
  });
  save(dir, "dbn_APLICAR_CAMBIOS", n, 2, [](QPainter& p, int s) {
    page(p, QRectF(1, 1, s - 6, s - 4));
    p.setPen(QPen(kGreen, 2.5, Qt::SolidLine, Qt::RoundCap));
    // The tick comes after the page, whose opaque fill would otherwise hide it.
    p.drawPolyline(QPolygonF({{6, s - 5.0}, {9, s - 2.0}, {s - 1.0, 7}}));
  });
  save(dir, "dbn_CANCELAR_CAMBIOS", n, 2, [](QPainter& p, int s) {
    page(p, QRectF(1, 1, s - 6, s - 4));
    p.setPen(QPen(kRed, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(s - 2, s - 2));
    p.drawLine(QPointF(s - 2, 8), QPointF(8, s - 2));
  });

  // Button glyphs (28x28 buttons): two 20x20 images each.
  const int b = 20;
  // calendar already has the signature of Draw, so it is passed without a lambda; its measures
  // follow the side, which lets the 16-pixel version below reuse it.
  save(dir, "Fecha", b, 2, calendar);
  save(dir, "FECHA1_small", n, 2, calendar);
  save(dir, "NOTAS", b, 2, [](QPainter& p, int s) { note(p, s, false); });
  save(dir, "NOTASB", b, 2, [](QPainter& p, int s) { note(p, s, true); });
  save(dir, "VPFIELD", b, 2, [](QPainter& p, int s) {
    page(p, QRectF(1, 1, s - 8, s - 4));
    // The centre is 12, 11 and the handle ends at 19.2, 18.2, just inside the 20-pixel image.
    magnifier(p, {s - 8.0, s - 9.0}, 4);
  });
  save(dir, "QBE", b, 2, [](QPainter& p, int s) {
    letters(p, s, "?", kBlue);
    magnifier(p, {s / 2.0 - 2, s / 2.0 - 2}, 5);
  });
  save(dir, "EJECFILTRO", n, 1, [](QPainter& p, int s) {
    triangle(p, {1, 2}, {qreal(s - 1), 2}, {s / 2.0, s / 2.0 + 1}, kBlue);
    // The stem starts at y 8, one pixel above the triangle's point at y 9, so the two join without
    // a gap.
    bar(p, s / 2.0 - 1.5, s / 2.0, 3, s / 2.0 - 2, kBlue);
  });

  // Menu bitmaps: one 16x16 image each.
  save(dir, "copiar", n, 1, [](QPainter& p, int s) {
    page(p, QRectF(1, 1, s - 7, s - 6));
    // The second page is 4 pixels right and down, and its opaque fill covers part of the first.
    page(p, QRectF(5, 5, s - 7, s - 6));
  });
  save(dir, "pegar", n, 1, [](QPainter& p, int s) {
    p.setPen(QPen(kDark, 1));
    p.setBrush(QColor(180, 130, 70));
    p.drawRect(QRectF(1, 2, s - 6, s - 3));
    page(p, QRectF(6, 6, s - 7, s - 7));
  });
  save(dir, "cortar", n, 1, [](QPainter& p, int s) {
    p.setPen(QPen(kDark, 1.5));
    p.drawLine(QPointF(4, 1), QPointF(s - 5, s - 6));
    p.drawLine(QPointF(s - 4, 1), QPointF(5, s - 6));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kRed, 1.5));
    p.drawEllipse(QPointF(4, s - 4), 2.5, 2.5);
    p.drawEllipse(QPointF(s - 4, s - 4), 2.5, 2.5);
  });
  save(dir, "qbe_menu", n, 1, [](QPainter& p, int s) { magnifier(p, {s / 2.0 - 2, s / 2.0 - 2}, 4.5); });
  save(dir, "lista", n, 1, [](QPainter& p, int s) {
    p.setPen(QPen(kDark, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1, 2, s - 3, s - 5));
    // For side 16 the row lines fall at 5, 8 and 11, inside a frame that ends at 13.
    for (int y = 5; y < s - 3; y += 3) p.drawLine(QPointF(1, y), QPointF(s - 2, y));
    p.drawLine(QPointF(6, 2), QPointF(6, s - 3));
  });
  save(dir, "presentacion", n, 1, [](QPainter& p, int s) {
    page(p, QRectF(1, 1, s - 6, s - 3));
    magnifier(p, {s - 6.0, s - 7.0}, 3);
  });
  save(dir, "confprint", n, 1, [](QPainter& p, int s) {
    page(p, QRectF(2, 1, s - 5, s - 3));
    p.setPen(QPen(kBlue, 1));
    p.setBrush(Qt::NoBrush);
    // The frame lies 2 pixels inside the page on every side: 4 to 11 within 2 to 13 across, and 3
    // to 12 within 1 to 14 down.
    p.drawRect(QRectF(4, 3, s - 9, s - 7));
  });
  save(dir, "printer", n, 1, [](QPainter& p, int s) {
    page(p, QRectF(4, 1, s - 8, 6));
    p.setPen(QPen(kDark, 1));
    p.setBrush(QColor(150, 150, 150));
    // The body is painted over the last pixel of the upper sheet, so the paper seems to enter it;
    // the lower sheet is painted last and lies over the body's edge.
    p.drawRoundedRect(QRectF(1, 6, s - 2, s - 10), 2, 2);
    page(p, QRectF(4, s - 5, s - 8, 4));
  });
  save(dir, "ayuda", n, 1, [](QPainter& p, int s) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
    letters(p, s + 4, "?", Qt::white);
  });
  save(dir, "correo", n, 1, [](QPainter& p, int s) {
    p.setPen(QPen(kDark, 1));
    p.setBrush(QColor(255, 250, 220));
    p.drawRect(QRectF(1, 3, s - 2, s - 6));
    p.drawPolyline(QPolygonF({{1, 3}, {s / 2.0, s / 2.0 + 1}, {s - 1.0, 3}}));
  });
  save(dir, "reportes", n, 1, [](QPainter& p, int s) { page(p, QRectF(2, 1, s - 5, s - 2)); });
  save(dir, "graficas", n, 1, [](QPainter& p, int s) {
    // Each bar's top and height add up to s - 1, so all three stand on the same base line.
    bar(p, 2, s - 6, 3, 5, kBlue);
    bar(p, 6.5, s - 10, 3, 9, kGreen);
    bar(p, 11, s - 13, 3, 12, kRed);
  });
  save(dir, "word", n, 1, [](QPainter& p, int s) {
    page(p, QRectF(2, 1, s - 5, s - 2));
    letters(p, s, "W", kBlue);
  });
  save(dir, "sumatoria", n, 1, [](QPainter& p, int s) { letters(p, s + 8, "Σ", kDark); });
  save(dir, "calculadora", n, 1, [](QPainter& p, int s) {
    p.setPen(QPen(kDark, 1));
    p.setBrush(QColor(210, 210, 210));
    p.drawRect(QRectF(2, 1, s - 4, s - 2));
    bar(p, 4, 3, s - 8, 3, QColor(200, 230, 200));
    // The last key starts at x 10 and y 13 and ends at 12 and 14.5, inside a body that ends at 14
    // and 15.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) bar(p, 4 + i * 3, 8 + j * 2.5, 2, 1.5, kDark);
  });
  save(dir, "excel", n, 1, [](QPainter& p, int s) {
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawRect(QRectF(1, 1, s - 2, s - 2));
    letters(p, s + 2, "X", Qt::white);
  });
  save(dir, "TVAccessExport", n, 1, [](QPainter& p, int s) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(160, 40, 60));
    p.drawRect(QRectF(1, 1, s - 2, s - 2));
    letters(p, s + 2, "A", Qt::white);
  });
  save(dir, "TQlFrxDataSet", n, 1, [](QPainter& p, int s) {
    p.setPen(QPen(kDark, 1));
    p.setBrush(QColor(220, 220, 160));
    p.drawEllipse(QRectF(2, 1, s - 4, 5));
    // The rectangle starts at the middle of the top ellipse and covers its lower half, so the
    // order of these shapes matters.
    p.drawRect(QRectF(2, 3.5, s - 4, s - 6));
    p.drawEllipse(QRectF(2, s - 5, s - 4, 4));
  });

  // Calendar window background (client area 220x228).
  QImage bg(220, 228, QImage::Format_ARGB32);
  QPainter p(&bg);
  QLinearGradient g(0, 0, 0, 228);
  g.setColorAt(0, kBlue);
  // The stronger blue is confined to the top: 0.14 of 228 is about the first 32 rows, and below
  // them the colour fades to near white.
  g.setColorAt(0.14, kBlue.lighter(150));
  g.setColorAt(1, QColor(235, 242, 250));
  // Covers the whole image, so bg needs no clearing first.
  p.fillRect(bg.rect(), g);
  p.end();
  bg.save(dir + "/VelmorDateFondo.png");
  return 0;
}
