// Help and information from the decent-salary form offscreen against the
// real server core: the help document and its fallback page, the about
// box, the linked-libraries and flags dialogs, the status-panel hints.
#include "common/SalaryFormFixture.h"

#include "framework/HelpFiles.h"
#include "framework/UDlgDependInfo.h"
#include "framework/UDlgQuenflags.h"
#include "framework/UGnAcerc.h"
#include "framework/VersionInfo.h"
#include "platform/db/FormatSettings.h"
#include "platform/SuitePaths.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace test;

namespace {

// Lets Qt strings be printed in gtest's failure messages.
std::string s(const QString& q) { return q.toStdString(); }

// Runs the form with VELMOR_HOME pointing to a temporary folder, so that help documents, settings
// and the fallback page are read and written there and not in a real installation.
class HelpInfoTest : public SalaryFormTest {
 protected:
  // The variable is set before start(), so the form sees the temporary folder from the beginning.
  // The kdblocal folder must exist because the fallback page is written into it.
  void SetUp() override {
    SalaryFormTest::SetUp();
    ASSERT_TRUE(root.isValid());
    previousRoot = qgetenv("VELMOR_HOME");
    qputenv("VELMOR_HOME", root.path().toUtf8());
    QDir().mkpath(root.path() + "/kdblocal");
    start();
    ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(ui.errorWindows.join("|"));
  }
  // The base class is torn down first, while the variable still points to the temporary folder.
  // The former value is then put back so that later tests in the same process do not inherit this
  // one.
  void TearDown() override {
    SalaryFormTest::TearDown();
    qputenv("VELMOR_HOME", previousRoot);
  }
  QString fallbackPage() const { return root.path() + "/kdblocal/errayuda.html"; }
  // A file that cannot be opened gives an empty array, so a missing page shows up as a failed
  // comparison.
  QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The folder is deleted with its contents when the fixture object is destroyed, which is after
  // TearDown.
  QTemporaryDir root;
  QByteArray previousRoot;
};

TEST_F(HelpInfoTest, HelpOpensTheProgramsDocumentOrTheFallbackPage) {
  // The demo program's document is "NmDalvo.pdf"; without a settings file
  // it lies in the default help folder, and it is not there yet.
  form->Ayuda1->trigger();
  const QString document = root.path() + "/Ayuda/NmDalvo.pdf";
  // Comparing the whole vector also proves that nothing else was opened, in particular not the
  // missing document.
  ASSERT_EQ(ui.opened, std::vector<QString>{fallbackPage()});
  EXPECT_TRUE(readAll(fallbackPage()).contains("<p><font face=\"Arial\" size=\"2\">" + document.toUtf8() + "</font>"));

  QDir().mkpath(root.path() + "/Ayuda");
  // An empty file is enough, since the form only needs to find the document in place.
  QFile(document).open(QIODevice::WriteOnly);
  form->Ayuda1->trigger();
  EXPECT_EQ(ui.opened.back(), document);

  // The settings file appears while the form is already running, so the next trigger must read it
  // afresh. It has to be closed first, or its text might still sit in the write buffer.
  QDir().mkpath(root.path() + "/Version");
  QFile ini(root.path() + "/Version/help.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[AYUDAS]\r\nServidorWeb=http://ayuda.velmor.test\r\n");
  ini.close();
  form->Ayuda1->trigger();
  // The local document still exists at this point, so a configured web server goes before it. Note
  // that the folder in the address is "Ayudas", while the local one is "Ayuda".
  EXPECT_EQ(ui.opened.back(), "http://ayuda.velmor.test/Ayudas/NmDalvo.pdf");
  EXPECT_TRUE(ui.errorWindows.isEmpty()) << s(ui.errorWindows.join("|"));
}

TEST_F(HelpInfoTest, WithoutADocumentTheFallbackPageIsWrittenWholeAndShown) {
  // The program's row changes after the form has started, so the document name has to be looked up
  // at each request.
  execSql(*srv, "UPDATE GN_PROGR SET RTF_HELP = '' WHERE COD_PROG = 'VNmDalvo'");
  form->Ayuda1->trigger();
  EXPECT_EQ(ui.opened.back(), fallbackPage());
  // The page is compared byte for byte, line ends and tabs included. The paragraph that names the
  // document sought in the test above is empty here.
  EXPECT_EQ(readAll(fallbackPage()),
            "<html>\r\n\t<head>\r\n\t\t<title>Ayuda de VelmoR</title>\r\n\t</head>\r\n"
            "\t<body BGCOLOR=\"#cbdbea\">\r\n"
            "\t  <H1><font face=\"Arial\" size=\"3\"><b>No fue posible localizar el archivo de ayuda seleccionado</b>"
            "</font></H1>\r\n"
            "\t  <p><font face=\"Arial\" size=\"2\"></font>\r\n\t</body>\r\n</html>\r\n");
  // Without its folder the page cannot be written. The folder is not created again; the failure
  // reaches the user as an input/output error.
  QDir(root.path() + "/kdblocal").removeRecursively();
  form->Ayuda1->trigger();
  ASSERT_EQ(ui.errorWindows.size(), 1);
  EXPECT_TRUE(ui.errorWindows[0].startsWith("Error de entrada/salida")) << s(ui.errorWindows[0]);
}

TEST_F(HelpInfoTest, AboutBoxShowsTheTitleFilesVersionsAndMachineFigures) {
  gStVersionCliente = "3.2.1";
  gStFechaCliente = "01/02/2024";
  ui.queueModal([&](QDialog& d) {
    // The cast relies on the about box being the dialog that opens; the check of ui.modals after
    // the trigger confirms it.
    auto& about = static_cast<TFrmGnAcerc&>(d);
    EXPECT_EQ(about.windowTitle(), "Acerca de VELMOR ZOZ");
    EXPECT_EQ(about.lblArchivo->text(), "VNmDalvo");
    EXPECT_EQ(about.nVersionCliente->text(), "3.2.1");
    EXPECT_EQ(about.LblFechaCliente->text(), "01/02/2024");
    EXPECT_EQ(about.nVersionServidor->text(), form->gStSvrVersion);
    // Total memory stays the same between two readings, so it can be compared exactly once the
    // label is stripped: "16,384,000 KB" becomes 16384000. Used memory and free space vary, so
    // only their units are checked.
    const framework::MemoryStatus m = framework::memoryStatus();
    EXPECT_GT(m.totalKb, 0);
    EXPECT_EQ(about.LblMemoriaTotal->text().remove(',').remove(" KB").toLongLong(), m.totalKb);
    EXPECT_TRUE(about.LblMemoriaUsada->text().endsWith(" %"));
    EXPECT_TRUE(about.lblLibre->text().endsWith(" MB libres"));
    return int(platform::mrOk);
  });
  form->AcercadeVelmoR1->trigger();
  EXPECT_EQ(ui.modals, std::vector<QString>{"FrmGnAcerc"});
  // The short title is the part after the last " - ". A title without that separator stays whole,
  // and an empty one stays empty.
  const std::pair<const char*, const char*> titles[] = {
      {"Nómina - Maestro - Salario Digno", "Salario Digno"}, {"Salario Digno", "Salario Digno"}, {"", ""}};
  for (const auto& [title, shown] : titles) EXPECT_EQ(TFrmGnAcerc::TituloCorto(title), shown) << title;
  TFrmGnAcerc box;
  // With only the first argument filled in, the file label falls back to the path of the running
  // program in lower case.
  box.PGn_Acercade("x", "", "", "", "", "");
  EXPECT_EQ(box.lblArchivo->text(), QCoreApplication::applicationFilePath().toLower());
}

TEST_F(HelpInfoTest, LinkedLibrariesListsOursAndThePlatformsWithVersions) {
  ui.queueModal([&](QDialog& d) {
    auto& dlg = static_cast<TDlgDependInfo&>(d);
    // Keyed by file name, so the checks do not depend on the order of the list. Looking up an
    // absent name adds a blank entry, which makes the checks on its fields fail without a crash.
    std::map<QString, TDependInfo> rows;
    for (const TDependInfo& r : dlg.Filas()) rows[r.FileName] = r;
    EXPECT_TRUE(rows.count("libVMiError.so"));
    EXPECT_EQ(rows["libVMiError.so"].Ruta, QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(rows["libVMiError.so"].Version, "1.0.0");
    EXPECT_FALSE(rows["libVMiError.so"].Fecha.isEmpty());
    EXPECT_TRUE(rows["libQt6Core.so.6"].Version.startsWith("6.")) << s(rows["libQt6Core.so.6"].Version);
    EXPECT_FALSE(rows.count("libVMiNoExiste.so"));
    EXPECT_EQ(dlg.DBGrid1->rowCount(), int(dlg.Filas().size()));
    EXPECT_EQ(dlg.DBGrid1->horizontalHeaderItem(2)->text(), "Versión");
    // It opens at its smallest size.
    EXPECT_EQ(dlg.size(), QSize(613, 160));
    EXPECT_EQ(dlg.minimumSize(), QSize(613, 160));
    return int(platform::mrOk);
  });
  form->MnuParametrosDependInfoClick();
  // A library that is not found gives a record with an empty path, and no error is raised.
  EXPECT_TRUE(TDlgDependInfo::getLibraryInfo("libVMiNoExiste.so").Ruta.isEmpty());
}

TEST(VersionData, DateInTheProgramsFormatAndVersionFromTheFileName) {
  QTemporaryDir dir;
  // The version is what follows ".so." in the name, here "2.7".
  const QString path = dir.path() + "/libPrueba.so.2.7";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Qt can set a file's time only while the file is open, so this comes before close().
  ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0)), QFileDevice::FileModificationTime));
  f.close();
  // FormatSettings is global, so it is reset before the test for a known start and again
  // afterwards, to keep the changed date format out of other tests.
  ResetFormatSettings();
  FormatSettings.ShortDateFormat = "yyyy-mm-dd";
  const TEXEVersionData v = LeerDatosVersion(path);
  ResetFormatSettings();
  EXPECT_EQ(v.FileVersion, "2.7");
  EXPECT_EQ(v.DateModified, "2024-03-05 14:30:00");
}

TEST(QuenflagsStatement, CodesAreParameters) {
  // Rows with company 0 or country 0 apply to all companies or countries. Each requested code adds
  // one numbered parameter counted from 0, so three codes give :COD0 to :COD2 joined by OR.
  const QString base = " SELECT COD_VARI, DES_VARI, VAL_VARI  FROM GN_QUENF  WHERE ((EMP_VARI = :EMPVARI) OR "
                       "(EMP_VARI = 0)) AND        ((PAI_VARI = :PAIVARI) OR (PAI_VARI = 0))";
  EXPECT_EQ(TDlgQuenflags::Sentencia(1), base + " AND (COD_VARI = :COD0 )");
  EXPECT_EQ(TDlgQuenflags::Sentencia(3), base + " AND (COD_VARI = :COD0  OR COD_VARI = :COD1  OR COD_VARI = :COD2 )");
}

TEST_F(HelpInfoTest, FlagsOfTheCompanyAndItsCountry) {
  // Opens the flags dialog for the given codes and returns its rows as "code=value", taken from
  // columns 0 and 2. The rows are sorted so that the order in which the database returns them does
  // not matter.
  auto rowsOf = [&](const QStringList& codes) {
    QStringList rows;
    TDlgQuenflags dlg(form.get(), form->DCOMCnction, codes);
    // The reader must be queued before runModal. It runs inside that call, while the dialog and
    // the captured list are both still alive.
    ui.queueModal([&](QDialog& d) {
      auto* grid = static_cast<TDlgQuenflags&>(d).DBGrid1;
      for (int r = 0; r < grid->rowCount(); ++r)
        rows << grid->item(r, 0)->text() + "=" + grid->item(r, 2)->text();
      return int(platform::mrOk);
    });
    platform::ui().runModal(dlg);
    rows.sort();
    return rows;
  };
  // Company 1 lies in country 1; TOPEDIF belongs to company 2, OTRAVAR to no code asked.
  EXPECT_EQ(rowsOf(TfrmFormaMaestro::ProgramFlags()), (QStringList{"DIASANIO=360", "REDONDEO=100", "SALDIGNO=1300000"}));
  EXPECT_EQ(rowsOf({"REDONDEO"}), QStringList{"REDONDEO=100"});
  // The apostrophe travels as a parameter value, so the query simply finds no row; the check for
  // error windows below shows that the statement stayed valid.
  EXPECT_EQ(rowsOf({"O'NEIL"}), QStringList{});
  EXPECT_TRUE(ui.errorWindows.isEmpty()) << s(ui.errorWindows.join("|"));
}

TEST_F(HelpInfoTest, StatusPanelShowsHintsAndItsFixedCaption) {
  EXPECT_EQ(form->PD->text(), "VelmoR");
  QStatusTipEvent tip("Combinación con Word");
  // sendEvent delivers the event before it returns, so the panel can be read on the next line.
  QCoreApplication::sendEvent(form.get(), &tip);
  EXPECT_EQ(form->PD->text(), "Combinación con Word");
  // Qt sends an empty tip when the pointer leaves an item, and the panel must then go back to its
  // fixed caption instead of turning blank.
  QStatusTipEvent none{QString()};
  QCoreApplication::sendEvent(form.get(), &none);
  EXPECT_EQ(form->PD->text(), "VelmoR");
}

}  // namespace
