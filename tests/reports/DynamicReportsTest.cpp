// Dynamic reports on the decent-salary form offscreen against the real
// server core: choosing fields, the automatic layout on the design report,
// saving to GN_DREPO, the submenu of stored reports and running them, the
// amount in words inside a report, and the decent-salary listing, all read
// back from the PDF the engine writes.
#include "common/SalaryFormFixture.h"
#include "controls/VrLsCod.h"
#include "data/USDCOMConnection.h"
#include "reportengine/PdfText.h"
#include "reportengine/Report.h"
#include "reportengine/layout/ReportLayout.h"
#include "reports/MontoEscrito.h"
#include "reports/UDReport.h"
#include "reports/UQlFrxDBComponents.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

namespace test {

using reportengine::Band;
using reportengine::TextItem;

// Opens the salary form on a few rows and gives the tests their tools: storeReport puts a report
// straight into the table, generator runs a lambda inside the open report generator, choose moves
// fields across, and pdfOf prints a report and reads it back. The server, the scripted UI and the
// form come from the base fixture.
class DynamicReportsTest : public SalaryFormTest {
 protected:
  void SetUp() override {
    SalaryFormTest::SetUp();
    start();
    // Keeps employee codes up to two above the lowest, few enough rows for the saved report to fit
    // on the single page its test expects.
    openRows(QStringLiteral("AND COD_EMPL <= (SELECT MIN(COD_EMPL) + 2 FROM NM_DALVO WHERE COD_EMPR = 1)"));
  }
  // A null plan is stored as a typed SQL NULL, which makes a report without a template. The values
  // go in by position, so they must follow the column order of GN_DREPO.
  void storeReport(int number, const QString& name, const QByteArray& plan) {
    execSql(*srv,
            QStringLiteral("INSERT INTO GN_DREPO VALUES ('ADMIN', '2024-01-01 00:00:00', 'A', 'VNmDalvo', ?, ?, "
                           "'PLANTILLA DINAMICA FASTREPORTS', ?)"),
            {number, name, plan.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(plan)});
  }
  // Starts the generator through the master form; drive works the form.
  void generator(std::function<void(TFrmUDRepor&)> drive) {
    // Queued before the click, because the click opens the dialog and uses the answer at once. The
    // cast is unchecked, so the generator has to be the next modal window.
    ui.queueModal([drive](QDialog& d) {
      drive(static_cast<TFrmUDRepor&>(d));
      return int(platform::mrCancel);
    });
    form->SpdBttnReportesClick();
  }
  // Returns void because the ASSERT macros need it; a failed one leaves only this helper, and the
  // calling test goes on.
  static void choose(TFrmUDRepor& f, const QStringList& labels) {
    // Drops any earlier selection so that only the labels asked for are moved.
    f.VLCDisp->clearSelection();
    for (const QString& l : labels) {
      const auto found = f.VLCDisp->findItems(l, Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1) << l.toStdString();
      found[0]->setSelected(true);
    }
    f.SpeedButton1->click();
  }
  // Each call overwrites the same file, but the pages are read in full before returning, so
  // earlier results stay valid.
  QVector<PdfPage> pdfOf(reportengine::Report& r) {
    const QString file = dir.filePath(QStringLiteral("r.pdf"));
    r.prepare();  // a fresh run of the report as it stands
    r.exportToPdf(file);
    return readPdf(file);
  }
  QStringList menuCaptions() const {
    QStringList out;
    // Separators become "-" so that their place in the menu is compared too.
    for (QAction* a : form->Reportes1->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
  }
  QTemporaryDir dir;
};

TEST_F(DynamicReportsTest, FieldChooserOffersVisibleFieldsAndKeepsTheChosenOrder) {
  generator([](TFrmUDRepor& f) {
    const QStringList offered = f.VLCDisp->Items();
    EXPECT_FALSE(offered.contains(QStringLiteral("Código Empresa")));  // not an auditor
    EXPECT_FALSE(f.VLCDisp->Codigos().contains(QStringLiteral("CAS_CONT")));
    EXPECT_FALSE(f.VLCDisp->Codigos().contains(QStringLiteral("ACT_USUA")));
    EXPECT_EQ(f.VLCDisp->Codigos().first(), QStringLiteral("COD_EMPL"));
    choose(f, {QStringLiteral("Salario Digno"), QStringLiteral("Nombres")});
    choose(f, {QStringLiteral("Identificación")});
    // COD_EMPL stood first among the offered fields but was moved last, so the order comes from
    // the moves and not from the offered list.
    EXPECT_EQ(f.VLCSele->Codigos(),
              (QStringList{QStringLiteral("SAL_DIGN"), QStringLiteral("DtfNmbEmpleado"), QStringLiteral("COD_EMPL")}));
    f.SpeedButton4->click();  // all back, except the employee's names, which are dropped
    EXPECT_EQ(f.VLCSele->count(), 0);
    EXPECT_FALSE(f.VLCDisp->Codigos().contains(QStringLiteral("DtfNmbEmpleado")));
    // Returned fields go to the end of the offered list: COD_EMPL was first before and is last
    // now.
    EXPECT_EQ(f.VLCDisp->Codigos().last(), QStringLiteral("COD_EMPL"));
    f.SpeedButton2->click();
    EXPECT_EQ(f.VLCDisp->count(), 0);
    // No report is stored yet, so the suggested number is 1.
    EXPECT_EQ(f.EdtNomRepo->text(), QStringLiteral("Reporte Dinámico 1"));
  });
  gBoUsuaAudi = true;
  generator([](TFrmUDRepor& f) { EXPECT_TRUE(f.VLCDisp->Codigos().contains(QStringLiteral("ACT_USUA"))); });
  // The flag is global and would otherwise carry over into the following tests.
  gBoUsuaAudi = false;
}

TEST_F(DynamicReportsTest, GeneratorOpensInTheMiddleOfTheScreen) {
  // Small and in the corner, so a dialog centred on the form would land far from the middle of the
  // screen.
  form->setGeometry(0, 0, 300, 200);  // wherever the master form stands
  form->show();
  generator([](TFrmUDRepor& f) {
    f.show();
    const QPoint offset = f.geometry().center() - f.screen()->availableGeometry().center();
    // The sum of the horizontal and vertical distance; a few units are allowed for rounding and
    // window decoration.
    EXPECT_LE(offset.manhattanLength(), 6) << offset.x() << "," << offset.y();
    f.hide();
  });
}

TEST_F(DynamicReportsTest, GenerateLaysOutOneColumnPerFieldOnTheCorporatePage) {
  generator([](TFrmUDRepor& f) {
    EXPECT_FALSE(f.BitBtnPreview->isEnabled());
    // Leaves the message that is checked after the generator has closed.
    f.BitBtn5->click();  // nothing chosen
    choose(f, {QStringLiteral("Identificación"), QStringLiteral("Nro. Contrato"), QStringLiteral("Salario Digno")});
    f.BitBtn5->click();
    EXPECT_TRUE(f.BitBtnPreview->isEnabled() && f.BitBtnDiseno->isEnabled() && f.BitBtnGuardar->isEnabled());
    reportengine::Report& r = f.RptDesign();
    EXPECT_EQ(r.findPage(QStringLiteral("Page1"))->orientation(), reportengine::Orientation::Portrait);
    Band* data = r.findBand(QStringLiteral("MasterData1"));
    Band* header = r.findBand(QStringLiteral("Header1"));
    EXPECT_EQ(data->dataSetName(), QStringLiteral("QryDatos"));
    EXPECT_NEAR(data->width(), 740.409927, 1e-6);
    EXPECT_EQ(header->width(), data->width());
    ASSERT_EQ(data->items().size(), 3u);
    ASSERT_EQ(header->items().size(), 4u);  // the grey bar and three titles
    // About 246.80 a column, so the lefts are 0, 246.80 and 493.61.
    const double w = double(740.409927L / 3);
    for (int i = 0; i < 3; ++i) {
      const auto& cell = data->items()[i];
      EXPECT_DOUBLE_EQ(cell->left(), i * w);
      EXPECT_DOUBLE_EQ(cell->width(), w);
      EXPECT_DOUBLE_EQ(cell->height(), 15.12);
      // Item 0 is the bar, so the title of column i is item i + 1.
      const auto* title = dynamic_cast<TextItem*>(header->items()[i + 1].get());
      EXPECT_DOUBLE_EQ(title->left(), i * w);
      EXPECT_TRUE(title->font().bold);
    }
    EXPECT_EQ(data->items()[2]->dataField(), QStringLiteral("SAL_DIGN"));
    EXPECT_DOUBLE_EQ(header->items()[0]->width(), 740.40047818);  // the bar keeps its portrait width
    // As printed: the columns start at the left margin, titles over their values.
    const reportengine::PreparedPage* printed = r.prepare().page(0);
    ASSERT_TRUE(printed);
    // Item positions count from the band's edge and printed ones from the paper's, so 10 mm, or
    // 37.7953 units, is added.
    const double margin = 10 * 3.77953;
    for (int i = 0; i < 3; ++i)
      for (const auto* item : {data->items()[i].get(), header->items()[i + 1].get()}) {
        // Finds the printed copies by item name; a data cell has one for each row, and they must
        // all line up.
        const auto cells = printed->elementsOf(item->name());
        ASSERT_FALSE(cells.isEmpty()) << item->name().toStdString();
        for (const auto* cell : cells) {
          EXPECT_NEAR(cell->rect.left(), margin + i * w, 1e-6);
          EXPECT_NEAR(cell->rect.width(), w, 1e-6);
        }
      }

    // Ten fields go landscape; fourteen are refused and change nothing.
    f.SpeedButton2->click();
    // With all fields chosen, the last one is sent back on each pass until ten are left. Each
    // click has to remove a field or the loop would not end.
    while (f.VLCSele->count() > 10) {
      f.VLCSele->clearSelection();
      f.VLCSele->item(f.VLCSele->count() - 1)->setSelected(true);
      f.SpeedButton3->click();
    }
    f.BitBtn5->click();
    EXPECT_EQ(r.findPage(QStringLiteral("Page1"))->orientation(), reportengine::Orientation::Landscape);
    // 259.4 mm at 3.77953 units gives 980.41. The band is looked up again because the layout has
    // been generated anew since data was fetched.
    EXPECT_NEAR(r.findBand(QStringLiteral("MasterData1"))->width(), (279.4 - 20) * 3.77953, 1e-6);
    const reportengine::PreparedPage* wide = r.prepare().page(0);
    ASSERT_TRUE(wide);
    EXPECT_NEAR(wide->size.width(), 279.4 * 3.77953, 1e-6);
    const auto& cells = r.findBand(QStringLiteral("MasterData1"))->items();
    const auto last = wide->elementsOf(cells.back()->name());
    ASSERT_FALSE(last.isEmpty());
    EXPECT_NEAR(last[0]->rect.right(), 10 * 3.77953 + (279.4 - 20) * 3.77953, 1e-6);  // the last column ends at the right margin
  });
  EXPECT_TRUE(ui.errorWindows.contains(QStringLiteral("No Ha Seleccionado ningún Campo.")));
}

TEST_F(DynamicReportsTest, FourteenFieldsAreRefused) {
  generator([](TFrmUDRepor& f) {
    f.SpeedButton2->click();
    // With fewer than 14 fields on offer the limit would not be reached and the test would prove
    // nothing.
    ASSERT_GE(f.VLCSele->count(), 14);
    f.BitBtn5->click();
    // The button starts disabled and only a successful layout enables it.
    EXPECT_FALSE(f.BitBtnPreview->isEnabled());
  });
  ASSERT_FALSE(ui.errorWindows.isEmpty());
  EXPECT_TRUE(ui.errorWindows.last().startsWith(
      QStringLiteral("Para un correcto diseño automático del reporte, solo se permite seleccionar un máximo de 13 campos.")));
}

TEST_F(DynamicReportsTest, SavedReportGoesToTheMenuAndRunsFromIt) {
  storeReport(2, QStringLiteral("Dos"), QByteArray());
  storeReport(5, QStringLiteral("Cinco"), QByteArray());
  // Answers the confirmation asked by the save button, whose text is checked below.
  ui.queueAnswer(platform::mrYes);
  generator([](TFrmUDRepor& f) {
    // Two reports are stored and 3 is not in use, so 3 is suggested, although the highest number
    // is 5.
    EXPECT_EQ(f.EdtNomRepo->text(), QStringLiteral("Reporte Dinámico 3"));
    choose(f, {QStringLiteral("Identificación"), QStringLiteral("Nro. Contrato"), QStringLiteral("Diferencia")});
    f.BitBtn5->click();
    f.EdtNomRepo->setText(QStringLiteral("Diferencias"));
    f.BitBtnGuardar->click();
    EXPECT_EQ(f.VLCSele->count(), 0);
    EXPECT_FALSE(f.BitBtnGuardar->isEnabled());
    EXPECT_TRUE(f.CreoReporte());
  });
  EXPECT_EQ(ui.messages.at(0).text, QStringLiteral("Desea Guardar Este Diseño de Reporte?"));
  // Four columns in one string: number 6, state A, user ADMIN, then the path. The report is stored
  // as 6, after the existing 5, and not under the 3 of the suggested name.
  EXPECT_EQ(querySql(*srv, QStringLiteral("SELECT RMT_DREP || ACT_ESTA || trim(ACT_USUA) || RUT_DREP FROM GN_DREPO "
                                          "WHERE NOM_DREP = 'Diferencias'")).toString(),
            QStringLiteral("6AADMINPLANTILLA DINAMICA FASTREPORTS"));
  EXPECT_EQ(menuCaptions(), (QStringList{QStringLiteral("&Insertar"), QStringLiteral("&Eliminar"),
                                         QStringLiteral("E&ditar"), QStringLiteral("-"), QStringLiteral("&2 Dos"),
                                         QStringLiteral("&5 Cinco"), QStringLiteral("&6 Diferencias")}));

  // The stored template runs from its item: the preview shows the rows.
  TDataSet* rows = qry();
  // Printing walks this dataset, so the cursor is first put on the last row; a run that left it
  // elsewhere would show in the bookmark comparison.
  rows->Last();
  const TBookmark before = rows->GetBookmark();
  QVector<PdfPage> pages;
  ui.queueModal([&](QDialog&) {
    EXPECT_EQ(ui.busyDepth, 0);  // no wait cursor over the preview
    // The lambda returns an int, so ASSERT cannot be used here and the pointer is tested again
    // before use.
    auto* f = form->findChild<TFrmUDRepor*>();
    EXPECT_NE(f, nullptr);
    if (f) pages = pdfOf(f->RptDesign());
    return int(platform::mrCancel);
  });
  // The last item is the report just saved.
  form->Reportes1->actions().last()->trigger();
  EXPECT_EQ(rows->GetBookmark(), before);  // back on its row
  // Also proves that the preview opened, since pages is filled only inside the lambda.
  ASSERT_EQ(pages.size(), 1);
  const QString text = pages[0].joined();
  EXPECT_TRUE(text.contains(QStringLiteral("Reporte Dinámico Maestro Salario Digno"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Página: 1")));
  EXPECT_TRUE(text.contains(QStringLiteral("VelmoR: VNmDalvo")));
  EXPECT_TRUE(text.contains(QStringLiteral("Usuario: ADMIN")));
  EXPECT_TRUE(text.contains(QStringLiteral("Identificación Nro. Contrato Diferencia")));
  // Moves the cursor, so it has to come after the bookmark comparison.
  for (rows->First(); !rows->Eof(); rows->Next())
    EXPECT_TRUE(text.contains(rows->FieldByName(QStringLiteral("NRO_CONT"))->AsString().trimmed()));

  // Items of deleted or empty reports do nothing; an empty program shows only the fixed items.
  ui.modals.clear();
  // Indexes 0 to 3 are the three fixed items and the separator, so 4 is the first stored report.
  form->Reportes1->actions().at(4)->trigger();  // report 2: no template
  EXPECT_TRUE(ui.modals.empty());
  execSql(*srv, QStringLiteral("DELETE FROM GN_DREPO"));
  form->CargarMenuReportes();
  // The separator goes too when there is nothing to list under it.
  EXPECT_EQ(menuCaptions(),
            (QStringList{QStringLiteral("&Insertar"), QStringLiteral("&Eliminar"), QStringLiteral("E&ditar")}));
}

TEST_F(DynamicReportsTest, SaveRefusedByTheServerIsReportedWithItsPrefix) {
  // RAISE(ABORT) makes SQLite reject the insert and undo the statement, so the table stays empty,
  // as the count at the end confirms.
  execSql(*srv, QStringLiteral("CREATE TRIGGER no_reports BEFORE INSERT ON GN_DREPO BEGIN SELECT RAISE(ABORT, "
                               "'sin espacio para reportes'); END"));
  // Without a yes the save would stop at its question and never reach the trigger.
  ui.queueAnswer(platform::mrYes);
  generator([](TFrmUDRepor& f) {
    choose(f, {QStringLiteral("Nro. Contrato")});
    f.BitBtn5->click();
    f.BitBtnGuardar->click();
    EXPECT_FALSE(f.CreoReporte());
  });
  ASSERT_FALSE(ui.errorWindows.isEmpty());
  EXPECT_TRUE(ui.errorWindows.last().startsWith(QStringLiteral("Error al guardar el Reporte Dinámico: ")))
      << ui.errorWindows.last().toStdString();
  EXPECT_EQ(querySql(*srv, QStringLiteral("SELECT COUNT(*) FROM GN_DREPO")).toInt(), 0);
}

TEST_F(DynamicReportsTest, ReportsCallTheAmountInWords) {
  // The documented examples, each printed by a report through ValorEscrito.
  const std::pair<const char*, const char*> examples[] = {
      {"0", "CERO PESOS MCTE"},
      {"1", "UN PESOS MCTE *****"},
      {"21", "VEINTIUN PESOS MCTE *****"},
      {"101", "CIENTO UN PESOS MCTE *****"},
      {"1500", "UN MIL QUINIENTOS PESOS MCTE *****"},
      {"1000000", "UN MILLON DE PESOS MCTE *****"},
      {"1000500", "UN MILLON QUINIENTOS PESOS MCTE *****"},
      {"2001000", "DOS MILLONES UN MIL PESOS MCTE *****"},
      {"11000000", "ONCE MILLONES DE PESOS MCTE *****"},
      {"1250.50", "UN MIL DOSCIENTOS CINCUENTA PESOS CON CINCUENTA CENTAVOS MCTE *****"},
      {"0 - 350.25", "MENOS TRESCIENTOS CINCUENTA PESOS CON VEINTICINCO CENTAVOS MCTE *****"},
      {"0.05", "PESOS CON CINCO CENTAVOS MCTE *****"},
      {"999999999", "NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y "
                    "NUEVE PESOS MCTE *****"},
  };
  generator([&](TFrmUDRepor& f) {
    choose(f, {QStringLiteral("Nro. Contrato")});
    f.BitBtn5->click();
    Band* data = f.RptDesign().findBand(QStringLiteral("MasterData1"));
    // Without a dataset the band prints as often as its row count says, here once.
    data->setDataSetName(QString());
    data->setRowCount(1);
    // The generated cell is removed so that only the amounts are printed.
    data->takeItem(data->items()[0].get());
    double top = 0;
    for (const auto& [amount, words] : examples) {
      // The amount is pasted in as an expression, so "0 - 350.25" is calculated by the report and
      // reaches the function as a negative number.
      data->add<TextItem>(f.RptDesign().uniqueName(QStringLiteral("Monto")), 0, top, 740, 30)
          ->setText(QStringLiteral("[ValorEscrito(%1)]").arg(QLatin1String(amount)));
      top += 30;
    }
    // The band must hold all the items: 13 examples of 30 units make 390, well within a page.
    data->setHeight(top);
    // joined() puts a blank between lines, so words that wrap inside their box still match.
    const QString text = pdfOf(f.RptDesign())[0].joined();
    for (const auto& [amount, words] : examples)
      EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << amount << ": " << text.toStdString();
  });
}

TEST_F(DynamicReportsTest, TemplateQueriesRunThroughTheServer) {
  generator([&](TFrmUDRepor& f) {
    choose(f, {QStringLiteral("Nro. Contrato")});
    f.BitBtn5->click();
    auto q = std::make_unique<TQlFrxDataSet>();
    q->setName(QStringLiteral("Empresas"));
    q->setSql({QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE"), QStringLiteral("WHERE COD_EMPR = :EMP")});
    // Carries the expression "1" and no value yet; the value has to come from the run.
    q->params().append({QStringLiteral("EMP"), QStringLiteral("Integer"), QStringLiteral("1"), {}});
    // The report takes ownership, so q is empty from here on.
    f.RptDesign().addQuery(std::move(q));
    Band* data = f.RptDesign().findBand(QStringLiteral("MasterData1"));
    // Only the cell is bound to the query; the band goes on walking its own dataset.
    data->items()[0]->setBinding(QStringLiteral("Empresas"), QStringLiteral("NOM_EMPR"));
    // Through the template, as a stored report would carry it.
    f.RptDesign().loadFromBytes(f.RptDesign().saveToBytes());
    // Loading replaces the report's content, so data is not used past this point and the query is
    // found again by name. The cast shows that it came back as its own class.
    ASSERT_NE(dynamic_cast<TQlFrxDataSet*>(f.RptDesign().findQuery(QStringLiteral("Empresas"))), nullptr);
    const QString text = pdfOf(f.RptDesign())[0].joined();
    const QString name = querySql(*srv, QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1")).toString().trimmed();
    EXPECT_GE(text.count(name), 2) << text.toStdString();  // the header and the query's row
  });
}

TEST_F(DynamicReportsTest, DamagedStoredTemplateIsAClearErrorAndNothingElse) {
  // The page and report elements are never closed, so this is not well-formed XML.
  storeReport(1, QStringLiteral("Roto"), QByteArray("<report format=\"velmor-report\"><page><band kind=\"x\"/>"));
  form->CargarMenuReportes();
  TDataSet* rows = qry();
  // Moves off the current row, so that a failed run which rewound the dataset would be noticed.
  rows->Next();
  const TBookmark before = rows->GetBookmark();
  // Goes through the form's own error handling, which turns the exception into an error window
  // instead of letting it end the test.
  form->guarded([this] { form->Reportes1->actions().last()->trigger(); });
  EXPECT_EQ(rows->GetBookmark(), before);
  // A failed run must not leave the controls cut off from the dataset.
  EXPECT_FALSE(rows->ControlsDisabled());
  EXPECT_TRUE(ui.modals.empty() || ui.modals.back() != QStringLiteral("PreviewWindow"));
  ASSERT_FALSE(ui.errorWindows.isEmpty());
  EXPECT_EQ(querySql(*srv, QStringLiteral("SELECT COUNT(*) FROM GN_DREPO")).toInt(), 1);
}

TEST_F(DynamicReportsTest, SalaryListingPrintsEveryRowWithItsTypeAndNames) {
  // Gives one row the other settlement type, so that its caption has to appear in the listing.
  // Done before openRows so that the rows are read with the change.
  execSql(*srv, QStringLiteral("UPDATE NM_DALVO SET TIP_LIQU = 'R' WHERE ROWID = (SELECT MIN(ROWID) FROM NM_DALVO "
                               "WHERE COD_EMPR = 1)"));
  // Called without a filter, it replaces the few rows opened in SetUp.
  openRows();
  ASSERT_GT(qry()->RecordCount(), 10);
  QVector<PdfPage> pages;
  ui.queueModal([&](QDialog&) {
    // Captured while the preview is open; pages stays empty if it never opens.
    pages = pdfOf(*dtm->frxReport1);
    return int(platform::mrCancel);
  });
  // click() does nothing on a disabled button, which would otherwise show up only as missing
  // pages.
  ASSERT_TRUE(form->spbPreview->isEnabled());
  form->spbPreview->click();
  ASSERT_GE(pages.size(), 1) << ui.errorWindows.join(QLatin1Char('|')).toStdString();
  QString all;
  for (const PdfPage& p : pages) all += p.joined() + QLatin1Char('\n');
  EXPECT_TRUE(all.contains(QStringLiteral("Nómina - Maestro Salario Digno")));
  // Page numbers start at 1, so the number on the last page equals the page count.
  EXPECT_TRUE(all.contains(QStringLiteral("Página: %1").arg(pages.size())));
  EXPECT_TRUE(all.contains(QStringLiteral("Usuario: ADMIN")));
  EXPECT_TRUE(all.contains(QStringLiteral("VelmoR: VNmDalvo")));
  EXPECT_TRUE(all.contains(QStringLiteral("Reliquidaciòn")));
  // The label is printed once for each record, so its count shows that no row is missing or
  // doubled.
  EXPECT_EQ(all.count(QStringLiteral("Tipo Liquidación")), qry()->RecordCount());
  // The condition rewinds the dataset and tests whether it is empty; the inner loop walks the
  // rows, and the break keeps the outer one from rewinding and starting over.
  for (TDataSet* r = qry(); r->First(), !r->Eof();) {
    for (; !r->Eof(); r->Next()) {
      EXPECT_TRUE(all.contains(r->FieldByName(QStringLiteral("NRO_CONT"))->AsString().trimmed()));
      // First names and surnames are separate fields but have to appear next to each other in
      // print, parted by one blank.
      const QString names = r->FieldByName(QStringLiteral("DtfNmbEmpleado"))->AsString().trimmed() + QLatin1Char(' ') +
                            r->FieldByName(QStringLiteral("DtfApeEmpleado"))->AsString().trimmed();
      EXPECT_TRUE(all.contains(names)) << names.toStdString();
    }
    break;
  }
}

TEST_F(DynamicReportsTest, HookedPreviewsShowOnlyTheSystemMenuAndTheApplicationTitle) {
  // Hooks the previews of the reports in the data module; the null entry checks that a missing
  // module is passed over.
  form->QlAsignarRptPreview({dtm.get(), nullptr});
  QString title;
  Qt::WindowFlags flags;
  ui.queueModal([&](QDialog& d) {
    // Copied out here because the dialog should not be touched once the click has returned.
    title = d.windowTitle();
    flags = d.windowFlags();
    return int(platform::mrCancel);
  });
  form->spbPreview->click();
  EXPECT_EQ(title, QCoreApplication::applicationName());
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint) || flags.testFlag(Qt::WindowMaximizeButtonHint));
}

}  // namespace test
