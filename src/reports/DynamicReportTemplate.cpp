/*
 * Builds the standard page of a dynamic report and lays the chosen fields out on it.
 * BuildInitialTemplate clears the report, sets options and variables, then adds the page with its
 * bands. QuickDesign runs later on a report that already holds this page and finds the page and
 * two bands by name, so the names used in both places must agree. Column positions come from
 * ComputeQuickLayout.
 */
#include "reports/DynamicReportTemplate.h"
#include "reports/QuickLayout.h"
#include "reports/ReportTexts.h"
#include "reportengine/Report.h"
#include "reportengine/ReportError.h"

using namespace reportengine;

namespace dynreports {

namespace {

using reports::Arial;

// Shortens the calls below. Names go through Latin-1, so they must stay plain ASCII, while the
// content arrives as a ready QString.
TextItem* text(Band* b, const char* name, double l, double t, double w, double h, const QString& content,
               const FontSpec& font) {
  return reports::AddText(b, QString::fromLatin1(name), l, t, w, h, content, font);
}

// Logo on the left, company and title lines in the middle, page, date and time on the right. The
// middle column starts at 151.1812, which is the width of the picture.
void buildPageHeader(ReportPage* p) {
  Band* h = p->addBand(BandKind::PageHeader, QStringLiteral("PageHeader1"), 94.48825);
  h->setStretch(true);
  auto* pic = h->add<PictureItem>(QStringLiteral("Picture1"), 0, 0, 151.1812, 94.48825);
  // The picture and the two company texts read BMP_REPO, NOM_EMPR and NIT_EMPR, columns that
  // OpenCompanyHeaderData also selects for the default company.
  pic->setBinding(QStringLiteral("QryGnEmpre"), QStringLiteral("BMP_REPO"));
  pic->setCentered(true);
  pic->setOpaque(true);
  text(h, "QryGnEmpreNOM_EMPR", 151.1812, 11.33859, 453.5436, 18.89765, QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"),
       Arial(10, true))
      ->setStretch(StretchMode::ActualHeight);
  text(h, "QryGnEmpreNIT_EMPR", 415.7483, 30.23624, 188.9765, 15.11812,
       QStringLiteral("NIT: [QryGnEmpre.\"NIT_EMPR\"]"), Arial(8, true))
      ->setShiftWhenOverlapped(true);
  // Memo2 starts where Memo1 ends: 45.23624 + 15.11812 = 60.35436. A change to the height or to
  // one top must carry over to the other.
  for (auto [name, top, content] : {std::tuple{"Memo1", 45.23624, "[gStTitulo]"},
                                    std::tuple{"Memo2", 60.35436, "[gStDefinicion]"}}) {
    TextItem* m = text(h, name, 151.1812, top, 453.5436, 15.11812, QString::fromLatin1(content), Arial(8, true));
    m->setShiftWhenOverlapped(true);
    m->setStretch(StretchMode::ActualHeight);
  }
  // These texts are decoded as UTF-8 because "Página" has an accented letter, which Latin-1
  // decoding would split into two characters.
  for (auto [name, top, content] : {std::tuple{"SysMemo1", 30.23624, "Página: [PAGE#]"},
                                    std::tuple{"SysMemo2", 45.35436, "Fecha: [DATE]"},
                                    std::tuple{"SysMemo3", 60.47248, "Hora: [TIME]"}})
    text(h, name, 642.5201, top, 98.26778, 15.11811024, QString::fromUtf8(content), Arial(6, true))
        ->setVAlign(VAlign::Center);
}

void buildBodyAndFooter(ReportPage* p) {
  // Header1 will hold the column titles and is marked to print again on new pages. The bar is
  // added before the titles that QuickDesign puts in the same band.
  Band* header = p->addBand(BandKind::Header, QStringLiteral("Header1"), 15.11812);
  header->setReprintOnNewPage(true);
  TextItem* bar = text(header, "Memo7", 0, 0, 740.40047818, 16, QString(), Arial(10));
  bar->setBackground(QColor(192, 192, 192));  // silver
  bar->setStretch(StretchMode::ActualHeight);
  // The data band starts with no data set and a row count of zero; QuickDesign attaches QryDatos
  // to it.
  p->addBand(BandKind::MasterData, QStringLiteral("MasterData1"), 15.11812)->setRowCount(0);
  Band* f = p->addBand(BandKind::PageFooter, QStringLiteral("PageFooter1"), 15.11812);
  text(f, "Memo3", 0, 0, 151.1812, 15.11812, QStringLiteral("VelmoR: [gStNomProg]"), Arial(8))
      ->setHAlign(HAlign::Right);
  // The footer texts from here on sit edge to edge: 226.7718 + 188.9765 = 415.7483, and adding
  // 188.9765 again gives 604.7248. Widening one means moving those after it.
  text(f, "Memo4", 226.7718, 0, 188.9765, 15.11812, QStringLiteral("Usuario: [gStCodUsua]"), Arial(8));
  text(f, "Memo5", 415.7483, 0, 188.9765, 15.11812, QStringLiteral("Velmor by Mirtela"), Arial(8));
  text(f, "Memo6", 604.7248, 0, 136.06308, 15.11812, QStringLiteral("Quenlar"), Arial(8, false, true));
}

// Titles and values are both made here, so they share height and alignment settings. The name is
// requested from the report because the template already uses Memo1 to Memo7.
TextItem* column(Band* b, Report& r, double left, double w) {
  TextItem* m = b->add<TextItem>(r.uniqueName(QStringLiteral("Memo")), left, 0, w, kCellHeight);
  m->setVAlign(VAlign::Center);
  m->setStretch(StretchMode::MaxHeight);
  return m;
}

}  // namespace

// Overwrites the options it lists and empties the script, so a script the report already carried
// is lost.
void ApplyReportOptions(Report& r) {
  ReportOptions& o = r.options();
  o.scriptLanguage = QStringLiteral("PascalScript");
  o.script.clear();
  o.previewAllowEdit = false;
  o.previewButtons = {QStringLiteral("print"), QStringLiteral("load"), QStringLiteral("save"),
                      QStringLiteral("export"), QStringLiteral("zoom"), QStringLiteral("find"),
                      QStringLiteral("outline"), QStringLiteral("pageSetup"), QStringLiteral("tools"),
                      QStringLiteral("edit"), QStringLiteral("navigator"), QStringLiteral("quickExport")};
  o.previewZoom = 1.0;
  o.printer = QStringLiteral("Por defecto");
  // These settings go to the designer, separately from the report's own options. The paper default
  // here is A4, while BuildInitialTemplate gives its page Letter.
  DesignerSettings& d = r.designerSettings();
  d.defaultFont = Arial(10);
  d.defaultMarginsMm = 10;
  d.defaultPaper = PaperSize::a4();
  d.defaultOrientation = Orientation::Portrait;
  d.templateExtension = QStringLiteral("fr3");
  d.textTakesParentFont = false;
}

// Each name is looked up before it is added, so a second call makes no duplicates and leaves
// variables already present as they are.
void DeclareReportVariables(Report& r) {
  Variables& v = r.variables();
  for (const char* name : {"gStCodUsua", "gStDateFormat", "gStNomProg"})
    if (!v.find(QLatin1String(name))) v.add(QStringLiteral(" Globales"), QLatin1String(name));
  for (const char* name : {"gSmCodEmpr", "gStTitulo", "gStDefinicion"})
    if (!v.find(QLatin1String(name))) v.add(QStringLiteral(" Reporte"), QLatin1String(name));
}

void BuildInitialTemplate(Report& r) {
  // Clearing must come first, as everything below fills the emptied report.
  r.clear();
  ApplyReportOptions(r);
  r.addDataSetName(QStringLiteral("QryGnEmpre"));
  DeclareReportVariables(r);
  ReportPage* p = r.addPage(QStringLiteral("Page1"));
  p->setPaper(PaperSize::letter());
  p->setOrientation(Orientation::Portrait);
  p->setMargins(10);
  buildPageHeader(p);
  buildBodyAndFooter(p);
}

void QuickDesign(Report& r, const QStringList& texts, const QStringList& fields) {
  // Computed before the report is touched, so a field count that is refused leaves it unchanged.
  const QuickLayout l = ComputeQuickLayout(int(fields.size()));
  r.addDataSetName(QStringLiteral("QryGnEmpre"));
  r.addDataSetName(QStringLiteral("QryDatos"));
  // These three names are the ones BuildInitialTemplate gives. A template whose page or bands were
  // renamed or deleted ends in the error below, before a band is altered.
  ReportPage* page = r.findPage(QStringLiteral("Page1"));
  Band* header = r.findBand(QStringLiteral("Header1"));
  Band* data = r.findBand(QStringLiteral("MasterData1"));
  if (!page || !header || !data) throw EReportError(QStringLiteral("La plantilla del reporte no tiene su página y sus bandas."));
  header->setStretch(true);
  data->setStretch(true);
  data->setDataSetName(QStringLiteral("QryDatos"));
  page->setOrientation(l.landscape ? Orientation::Landscape : Orientation::Portrait);
  // The header takes its width from the data band so that titles and values span the same columns.
  data->setWidth(double(l.bandWidth));
  header->setWidth(data->width());
  // Title and value i share the same left edge and width, which keeps each caption above its
  // field.
  for (int i = 0; i < fields.size(); ++i) {
    TextItem* title = column(header, r, l.lefts[i], l.columnWidth);
    // value(i) returns an empty string past the end, so a caption list shorter than the field list
    // gives blank titles instead of a failure.
    title->setText(texts.value(i));
    title->setFont(Arial(8, true));
    title->setHAlign(HAlign::Center);
    TextItem* value = column(data, r, l.lefts[i], l.columnWidth);
    // Field names are bound in upper case, whatever case the caller passes.
    value->setBinding(QStringLiteral("QryDatos"), fields[i].toUpper());
    value->setFont(Arial(8));
    value->setHAlign(HAlign::Justify);
  }
}

}  // namespace dynreports
