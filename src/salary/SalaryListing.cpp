/*
 * Lays out the listing on a letter page with a page header, a master band repeated per salary row
 * and a page footer, all about 740 units wide. Values come from field bindings or bracketed
 * expressions, except for two texts of the master band, which a handler sets just before it
 * prints. BuildSalaryListing clears the report and declares the dataset names and variables before
 * it adds the bands that refer to them.
 */
#include "salary/SalaryListing.h"
#include "reportengine/Report.h"
#include "reports/ReportTexts.h"

using namespace reportengine;

namespace {

using reports::AddText;
using reports::Arial;

void pageHeader(ReportPage* p) {
  // The band is exactly as high as the logo, and the titles start at 151.1812, the logo's width,
  // so they stand beside it.
  Band* h = p->addBand(BandKind::PageHeader, QStringLiteral("PageHeader1"), 94.48825);
  auto* logo = h->add<PictureItem>(QStringLiteral("Picture1"), 0, 0, 151.1812, 94.48825);
  logo->setBinding(QStringLiteral("QryGnEmpre"), QStringLiteral("BMP_REPO"));
  logo->setCentered(true);
  AddText(h, QStringLiteral("MemoEmpresa"), 151.1812, 11.33859, 453.5436, 18.89765,
       QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"), Arial(10, true));
  AddText(h, QStringLiteral("MemoNit"), 151.1812, 30.23624, 453.5436, 15.11812,
       QStringLiteral("NIT: [QryGnEmpre.\"NIT_EMPR\"]"), Arial(8, true));
  AddText(h, QStringLiteral("MemoTitulo1"), 151.1812, 45.35436, 453.5436, 15.11812,
       QStringLiteral("Nómina - Maestro Salario Digno"), Arial(8, true));
  AddText(h, QStringLiteral("MemoTitulo2"), 151.1812, 60.47248, 453.5436, 15.11812,
       QStringLiteral("Maestro Salario Digno"), Arial(8, true));
  const char* sys[] = {"Página: [PAGE#]", "Fecha: [DATE]", "Hora: [TIME]"};
  // Starting at 30.23624 and stepping by 15.11812 puts the three lines level with MemoNit,
  // MemoTitulo1 and MemoTitulo2.
  for (int i = 0; i < 3; ++i)
    AddText(h, QStringLiteral("SysMemo%1").arg(i + 1), 642.5201, 30.23624 + i * 15.11812, 98.26778, 15.11812,
         QString::fromUtf8(sys[i]), Arial(6, true))
        ->setVAlign(VAlign::Center);
}

void pageFooter(ReportPage* p) {
  Band* f = p->addBand(BandKind::PageFooter, QStringLiteral("PageFooter1"), 15.11812);
  AddText(f, QStringLiteral("MemoPrograma"), 0, 0, 151.1812, 15.11812, QStringLiteral("VelmoR: [gStNomProg]"), Arial(8));
  AddText(f, QStringLiteral("MemoUsuario"), 226.7718, 0, 188.9765, 15.11812, QStringLiteral("Usuario: [gStCodUsua]"),
       Arial(8));
  AddText(f, QStringLiteral("MemoMarca1"), 415.7483, 0, 188.9765, 15.11812, QStringLiteral("Velmor by Mirtela"), Arial(8));
  AddText(f, QStringLiteral("MemoMarca2"), 604.7248, 0, 136.06308, 15.11812, QStringLiteral("Quenlar"),
       Arial(8, false, true));
}

// Caption and value of one pair; an empty field is a text the band's
// handler fills.
struct Pair {
  const char* caption;
  const char* field;
  // Has to be unique and start with Memo: masterBand drops those four letters to name the caption,
  // so MemoTipLiqu gives CapTipLiqu.
  const char* memo;
};

// Printed in this order, left to right and then down. The handler in masterBand finds MemoNombres
// and MemoTipLiqu by name, so those two names must stay.
const Pair kPairs[] = {
    {"Identificación", "COD_EMPL", "MemoCodEmpl"},
    {"Contrato", "NRO_CONT", "MemoNroCont"},
    {"Código Interno", "DtfCodInte", "MemoCodInte"},
    {"Nombres", "", "MemoNombres"},
    {"Tipo Liquidación", "", "MemoTipLiqu"},
    {"Fecha Liquidación", "FEC_LIQU", "MemoFecLiqu"},
    {"Dias Trabajados", "DIA_TRAB", "MemoDiaTrab"},
    {"Año Pago", "PAG_ANIO", "MemoPagAnio"},
    {"Salario Digno", "SAL_DIGN", "MemoSalDign"},
    {"Diferencia", "DIF_SALA", "MemoDifSala"},
    {"Fecha Ingreso", "DtfFecIngre", "MemoFecIngre"},
    {"Fecha Retiro", "DtfFecRetir", "MemoFecRetir"},
    {"Acumulados del Año", "VAL_ACUM", "MemoValAcum"},
    {"Proyección Salario Digno", "VAL_PROY", "MemoValProy"},
};

constexpr int kColumns = 3;
constexpr double kCaptionWidth = 95, kValueWidth = 151.8, kLine = 11.34;

void masterBand(Report& r, ReportPage* p) {
  // Rounds up: 14 pairs in 3 columns give (14 + 3 - 1) / 3 = 5 rows, so the band is 5 * 11.34 +
  // 5.67 = 62.37 high.
  const int rows = (std::size(kPairs) + kColumns - 1) / kColumns;
  Band* b = p->addBand(BandKind::MasterData, QStringLiteral("MasterData1"), rows * kLine + 5.67);
  b->setDataSetName(QStringLiteral("QryNmDalvo"));
  b->setStretch(true);  // a long name wraps instead of being cut
  for (int i = 0; i < int(std::size(kPairs)); ++i) {
    // Counting from 0, pair 4 (the settlement type) falls in column 1, row 1: left 246.8, top
    // 11.34, with its value at 341.8.
    const double left = (i % kColumns) * (kCaptionWidth + kValueWidth), top = (i / kColumns) * kLine;
    AddText(b, QStringLiteral("Cap%1").arg(QLatin1String(kPairs[i].memo).mid(4)), left, top, kCaptionWidth, kLine,
         QString::fromUtf8(kPairs[i].caption), Arial(7, true));
    TextItem* v = AddText(b, QLatin1String(kPairs[i].memo), left + kCaptionWidth, top, kValueWidth, kLine, QString(),
                       Arial(7));
    v->setStretch(StretchMode::ActualHeight);
    if (*kPairs[i].field) v->setBinding(QStringLiteral("QryNmDalvo"), QLatin1String(kPairs[i].field));
  }
  // Holds the report by reference, so the report must outlive this handler. Only the exact value N
  // prints as Normal; any other, an empty one included, gets the second text. The space between
  // the names stays even when one of them is empty.
  b->beforePrint = [&r](Band& band) {
    const bool normal = r.value(QStringLiteral("QryNmDalvo"), QStringLiteral("TIP_LIQU")).toString() == QLatin1String("N");
    band.find<TextItem>(QStringLiteral("MemoTipLiqu"))->setText(normal ? QStringLiteral("Normal") : QStringLiteral("Reliquidaciòn"));
    band.find<TextItem>(QStringLiteral("MemoNombres"))
        ->setText(r.text(QStringLiteral("QryNmDalvo"), QStringLiteral("DtfNmbEmpleado")) + QLatin1Char(' ') +
                  r.text(QStringLiteral("QryNmDalvo"), QStringLiteral("DtfApeEmpleado")));
  };
}

}  // namespace

void BuildSalaryListing(Report& r) {
  // Cleared first, so building again on the same report does not add a second page.
  r.clear();
  ReportOptions& o = r.options();
  o.scriptLanguage = QStringLiteral("PascalScript");
  o.previewAllowEdit = false;
  r.addDataSetName(QStringLiteral("QryGnEmpre"));
  r.addDataSetName(QStringLiteral("QryNmDalvo"));
  for (const char* v : {"gStCodUsua", "gStDateFormat", "gStNomProg"})
    r.variables().add(QStringLiteral(" Globales"), QLatin1String(v));
  r.variables().add(QStringLiteral(" Reporte"), QStringLiteral("gSmCodEmpr"));
  ReportPage* p = r.addPage(QStringLiteral("Page1"));
  p->setPaper(PaperSize::letter());
  p->setMargins(10);
  pageHeader(p);
  masterBand(r, p);
  pageFooter(p);
}
