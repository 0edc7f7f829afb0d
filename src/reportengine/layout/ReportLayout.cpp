/*
 * Turns a report's design pages into printed pages, resuming where the previous one stopped.
 * nextPage prints the page headers, lets layOutData fill the body and then prints the footers;
 * each band goes through layOutBand, which runs the handlers, places the objects and renders them.
 * m_designPage, m_band and m_row hold the position between calls, while m_context tells
 * expressions which page, row and line they are on. PreparedReport drives this on demand and keeps
 * the finished pages.
 */
#include "reportengine/layout/ReportLayout.h"
#include "reportengine/Report.h"
#include "reportengine/ReportError.h"
#include "reportengine/render/TextMeasure.h"
#include <algorithm>
#include <numeric>

namespace reportengine {

// One object of a band copy: where it ends up and what it shows.
struct ReportLayout::Placed {
  ReportItem* item = nullptr;
  QRectF rect;   // inside the band
  QString text;
  QFont font;
};

// The context is registered before startRun, so it is already in place when the query hooks fire.
// The number of design pages is fixed here for the whole run.
ReportLayout::ReportLayout(Report& report) : m_report(report), m_context(report) {
  m_pageCount = report.pages().size();
  report.m_context = &m_context;
  startRun();
}

ReportLayout::~ReportLayout() {
  // Another layout of the same report may have registered its own context since; that one must
  // stay.
  if (m_report.m_context == &m_context) m_report.m_context = nullptr;
}

void ReportLayout::startRun() {
  // The hook comes first so that whatever it changes is there when the parameters are updated, and
  // the parameters must be set before the query opens.
  for (const auto& query : m_report.queries()) {
    query->beforeStartReport();
    query->updateParams();
    query->open();
  }
  for (const QString& name : m_report.availableDataSets())
    if (TDataSet* ds = m_report.dataSet(name); ds && !ds->Active()) ds->Open();
}

ReportPage& ReportLayout::designPage() const { return *m_report.pages()[m_designPage]; }

// A band without a dataset repeats rowCount times, a negative count giving none. A closed dataset
// gives no rows, and an unknown name throws.
int ReportLayout::rowsOf(const Band& band) {
  if (band.dataSetName().isEmpty()) return std::max(0, band.rowCount());
  TDataSet* ds = m_context.requireDataSet(band.dataSetName());
  return ds->Active() ? ds->RecordCount() : 0;
}

Band* ReportLayout::headerOf(int masterIndex) const {
  const auto& bands = designPage().bands();
  // Only the band directly before the data band counts as its header.
  if (masterIndex > 0 && bands[masterIndex - 1]->kind() == BandKind::Header)
    return bands[masterIndex - 1].get();
  return nullptr;
}

QString ReportLayout::textOf(const ReportItem& item) {
  if (item.isBound()) return m_context.fieldText(item.dataSetName(), item.dataField());
  const QString& text = static_cast<const TextItem&>(item).text();
  // Templates are cached by their text, so a handler that changes an object's text gets a newly
  // compiled template while unchanged rows reuse theirs.
  auto it = m_templates.find(text);
  if (it == m_templates.end())
    it = m_templates.insert(text, std::make_shared<TextTemplate>(TextTemplate::compile(text)));
  return (*it)->expand(m_context);
}

QImage ReportLayout::imageOf(const ReportItem& item) {
  const auto& picture = static_cast<const PictureItem&>(item);
  const QByteArray bytes = item.isBound()
                               ? m_context.fieldValue(item.dataSetName(), item.dataField()).toByteArray()
                               : picture.imageData();
  if (bytes.isEmpty()) return {};
  auto it = m_images.find(bytes);
  // Keyed by the encoded bytes, so a logo repeated on many rows is decoded once. Bytes that can't
  // be decoded are cached as a null image.
  if (it == m_images.end()) it = m_images.insert(bytes, QImage::fromData(bytes));
  return *it;
}

// Objects grow to their text (stretch), those below them move down by that
// growth when they shift, and the band grows to its lowest object.
void ReportLayout::placeItems(Band& band, QVector<Placed>& placed, double& height) {
  for (const auto& item : band.items()) {
    Placed p{item.get(), item->rect(), {}, {}};
    if (item->kind() == ItemKind::Text) {
      const auto& t = static_cast<const TextItem&>(*item);
      p.text = textOf(t);
      p.font = t.font().toFont();
      if (t.stretch() != StretchMode::None)
        p.rect.setHeight(std::max(p.rect.height(), textHeight(p.font, p.text, p.rect.width(), t.alignmentFlags())));
    }
    placed << p;
  }
  // Sorting indexes instead of placed keeps the band's own object order for drawing. Going from
  // top to bottom means an object's own shift is settled before those below it are measured
  // against it.
  QVector<int> order(placed.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return placed[a].item->top() < placed[b].item->top(); });
  for (int j : order) {
    if (!placed[j].item->shiftWhenOverlapped()) continue;
    double shift = 0;
    const QRectF mine = placed[j].item->rect();
    for (int i : order) {
      const QRectF above = placed[i].item->rect();
      // Design positions decide what lies above, so growth doesn't change the relation; 0.01
      // absorbs rounding.
      if (i == j || above.bottom() > mine.top() + 0.01) continue;
      // Objects that merely touch side by side, such as 0-50 and 50-90, don't push each other.
      if (above.right() <= mine.left() || above.left() >= mine.right()) continue;
      // An object designed from 10 to 15 that grows to 22 gives a shift of 7, so one at 20 moves
      // to 27. The largest shift wins; they aren't added up.
      shift = std::max(shift, placed[i].rect.bottom() - above.bottom());
    }
    placed[j].rect.translate(0, shift);
  }
  height = band.height();
  if (band.stretch())
    for (const Placed& p : placed) height = std::max(height, p.rect.bottom());
  // Needs the final band height, so it runs last; setBottom keeps the top and changes the height.
  for (Placed& p : placed)
    if (p.item->stretch() == StretchMode::MaxHeight) p.rect.setBottom(std::max(p.rect.bottom(), height));
}

// Leaves a picture's image empty; layOutBand fills it in, since imageOf writes to the cache and
// this method is const.
PreparedElement ReportLayout::render(const Placed& p, double x, double y) const {
  PreparedElement e;
  e.name = p.item->name();
  e.rect = p.rect.translated(x, y);
  if (p.item->kind() == ItemKind::Text) {
    const auto& t = static_cast<const TextItem&>(*p.item);
    e.text = p.text;
    e.font = p.font;
    e.color = t.font().color;
    e.flags = t.alignmentFlags();
    e.background = t.background();
    e.frame = t.frame();
  } else {
    const auto& pic = static_cast<const PictureItem&>(*p.item);
    e.kind = PreparedElement::Picture;
    e.centered = pic.centered();
    if (pic.opaque()) e.background = Qt::white;
  }
  return e;
}

double ReportLayout::layOutBand(Band& band, double y, QVector<PreparedElement>& out) {
  // Handlers run before placeItems, so changes they make to texts or sizes count in this copy's
  // layout.
  if (band.beforePrint) band.beforePrint(band);
  if (m_report.onBeforePrint) m_report.onBeforePrint(band);
  QVector<Placed> placed;
  double height = 0;
  placeItems(band, placed, height);
  const double x = mmToUnits(designPage().leftMarginMm);
  for (const Placed& p : placed) {
    PreparedElement e = render(p, x, y);
    if (e.kind == PreparedElement::Picture) e.image = imageOf(*p.item);
    out << std::move(e);
  }
  return height;
}

// Prints data bands from where the last page stopped; false when the page
// is full and the data goes on.
bool ReportLayout::layOutData(double& y, double bodyTop, double footerTop,
                              QVector<PreparedElement>& out) {
  const auto& bands = designPage().bands();
  auto fits = [&](QVector<PreparedElement>& trial, double h) {
    // With footerTop at 150 and y at 100, a height of 50 fits and 51 does not. At the top of the
    // body any height is accepted, so an oversized band there is still printed.
    if (y + h <= footerTop + 0.01 || y <= bodyTop + 0.01) {
      out += trial;
      y += h;
      return true;
    }
    return false;
  };
  // Returning false skips the increment, so m_band and m_row still point at the band and row to
  // retry. Elements of the rejected trial are dropped, and its handlers run again on the next
  // page.
  for (; m_band < int(bands.size()); ++m_band, m_row = 0) {
    Band& band = *bands[m_band];
    const bool nextIsData = m_band + 1 < int(bands.size()) && bands[m_band + 1]->kind() == BandKind::MasterData;
    // A header followed by a data band is left for that band to print, through headerOf.
    if (band.kind() == BandKind::Header && !nextIsData) {
      QVector<PreparedElement> trial;
      if (!fits(trial, layOutBand(band, y, trial))) return false;
      continue;
    }
    if (band.kind() != BandKind::MasterData) continue;
    const int rows = rowsOf(band);
    TDataSet* ds = band.dataSetName().isEmpty() ? nullptr : m_report.dataSet(band.dataSetName());
    Band* header = headerOf(m_band);
    // A data band goes on past a page only at the top of the next one.
    if (header && rows > 0 && (m_row == 0 || header->reprintOnNewPage())) {
      QVector<PreparedElement> trial;
      if (!fits(trial, layOutBand(*header, y, trial))) return false;
    }
    for (; m_row < rows; ++m_row) {
      // Field lookups read this row through the context, so it must be set before the band is laid
      // out. LINE# counts from 1.
      if (ds) m_context.setRow(ds, m_row);
      m_context.line = m_row + 1;
      QVector<PreparedElement> trial;
      if (!fits(trial, layOutBand(band, y, trial))) return false;
    }
    if (ds) m_context.clearRow(ds);
    m_context.line = 0;
  }
  return true;
}

PreparedPage ReportLayout::nextPage() {
  ReportPage& page = designPage();
  PreparedPage out;
  // Raised before any band is laid out, so PAGE# is already right in the page header.
  out.number = ++m_context.page;
  out.paper = page.paper();
  out.orientation = page.orientation();
  out.size = page.sizeUnits();
  double y = mmToUnits(page.topMarginMm);
  double footerHeight = 0;
  for (const auto& band : page.bands()) {
    if (band->kind() == BandKind::PageHeader) y += layOutBand(*band, y, out.elements);
    // Footer space is reserved from the design heights, because the body needs its limit before
    // the footers are laid out.
    if (band->kind() == BandKind::PageFooter) footerHeight += band->height();
  }
  const double footerTop = out.size.height() - mmToUnits(page.bottomMarginMm) - footerHeight;
  // bodyTop is taken by value and keeps the starting position while y advances by reference.
  const bool done = layOutData(y, y, footerTop, out.elements);
  double fy = footerTop;
  for (const auto& band : page.bands())
    if (band->kind() == BandKind::PageFooter) fy += layOutBand(*band, fy, out.elements);
  // When the data goes on, the next call prints the same design page again from the saved band and
  // row.
  if (done) {
    ++m_designPage;
    m_band = m_row = 0;
  }
  return out;
}

PreparedReport::PreparedReport(Report& report) : m_layout(std::make_unique<ReportLayout>(report)) {}

PreparedReport::~PreparedReport() = default;

// index must not be negative. The pointer refers into m_pages, so laying out further pages can
// invalidate it.
const PreparedPage* PreparedReport::page(int index) {
  while (index >= int(m_pages.size()) && !m_layout->atEnd()) m_pages.push_back(m_layout->nextPage());
  return index < int(m_pages.size()) ? &m_pages[index] : nullptr;
}

// Pages already laid out are kept and counted, not laid out again.
int PreparedReport::layOutAll() {
  while (!m_layout->atEnd()) m_pages.push_back(m_layout->nextPage());
  return int(m_pages.size());
}

bool PreparedReport::complete() const { return m_layout->atEnd(); }

}  // namespace reportengine
