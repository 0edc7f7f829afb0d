// Saved-query files of a form: names, writing, loading with the placeholder
// rewrite and CR/LF folding, deleting and renaming, damaged files.
#include "qbe/QbeConsultas.h"
#include "QbeTestUtil.h"

#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// An unreadable or missing file yields a null QString, which compares equal to "", so a caller
// sees such a failure as a content mismatch.
QString leer(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}

// Creates the folder first, because the tests write into a form folder that does not exist yet.
// The ASSERT leaves just this helper; the calling test goes on with its failure recorded.
void escribir(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The row order matters: the texts that VisualizaConsulta returns are compared with lists in this
// same order, so index 2 is FEC_LIQU. The last key carries an alias and is stored with its dot.
const QVector<QbeFilaGuardada> kFilas{{"COD_EMPL", "I", ""},
                                      {"NRO_CONT", "S", ""},
                                      {"FEC_LIQU", "D", ""},
                                      {"A.PAG_ANIO", "I", ""}};

}  // namespace

TEST(QbeConsultas, NamesAndFolder) {
  SuiteRoot root;
  QbeConsultas c("TFrmNmDalvo");
  EXPECT_EQ(c.carpeta(), root.consultas("TFrmNmDalvo"));
  EXPECT_TRUE(c.lista().isEmpty());  // no folder yet
  EXPECT_EQ(QbeConsultas::nombreNumerado(1), "SQL001");
  EXPECT_EQ(QbeConsultas::nombreNumerado(42), "SQL042");
  // Three digits are a minimum width, not a limit: 1234 keeps its four digits instead of being
  // cut.
  EXPECT_EQ(QbeConsultas::nombreNumerado(1234), "SQL1234");
  EXPECT_EQ(c.nombreNuevo(1), "SQL001");

  // Only .vqb files (any letter case), alphabetical, without extension.
  escribir(c.carpeta() + "/b.vqb", "");
  escribir(c.carpeta() + "/A.VQB", "");
  escribir(c.carpeta() + "/SQL002.vqb", "");
  escribir(c.carpeta() + "/notas.txt", "");
  // The order ignores letter case. A plain code-point sort would put "SQL002" before "b".
  EXPECT_EQ(c.lista(), QStringList({"A", "b", "SQL002"}));
}

TEST(QbeConsultas, SaveWritesTheProfileLayout) {
  SuiteRoot root;
  QbeConsultas c("TFrmNmDalvo");
  QVector<QbeFilaGuardada> filas = kFilas;
  // Outer blanks are trimmed on saving, so " > 5 " reaches the file as "> 5", and the line reads
  // "COD_EMPL=> 5" with the first equals sign as the separator.
  filas[0].texto = " > 5 ";
  filas[2].texto = "dd/mm/yyyy";
  // The whole run of four line-break characters becomes one blank; a break left in the value would
  // split it over several lines of the profile file.
  filas[3].texto = "between 1\r\n\r\nand 5";
  ASSERT_TRUE(c.GuardarExpresion("SQL001", filas));
  // Writes into the file GuardarExpresion has just made; both sections must be there afterwards.
  ASSERT_TRUE(c.GuardarOrdenamiento("SQL001", {"COD_EMPL - ASC", "A.PAG_ANIO - DESC"}));
  // NRO_CONT has an empty criterion and therefore gets no key at all.
  EXPECT_EQ(leer(root.consultas("TFrmNmDalvo") + "/SQL001.vqb"),
            "[SQL]\nCOD_EMPL=> 5\nFEC_LIQU=dd/mm/yyyy\nA.PAG_ANIO=between 1 and 5\n\n"
            "[ORDER]\n0=COD_EMPL - ASC\n1=A.PAG_ANIO - DESC\n");

  // The name is given in lower case on purpose: "sql001" must find SQL001.vqb. The row without a
  // key comes back as an empty text, which keeps the list aligned with kFilas.
  const QbeConsultaCargada cargada = c.VisualizaConsulta("sql001", kFilas, "dd/mm/yyyy", '/');
  EXPECT_EQ(cargada.textos, QStringList({"> 5", "", "dd/mm/yyyy", "between 1 and 5"}));
  EXPECT_EQ(cargada.orden, QStringList({"COD_EMPL - ASC", "A.PAG_ANIO - DESC"}));
}

TEST(QbeConsultas, HandlesTwoHundredFiftyFiveRows) {
  SuiteRoot root;
  QbeConsultas c("TFrmGrande");
  QVector<QbeFilaGuardada> filas;
  // The number is padded to four digits, giving the distinct keys COL_0000 to COL_0254.
  for (int i = 0; i < 255; ++i) filas.push_back({QString("COL_%1").arg(i, 4, 10, QChar('0')), "I", QString("= %1").arg(i)});
  ASSERT_TRUE(c.GuardarExpresion("SQL001", filas));
  const QbeConsultaCargada cargada = c.VisualizaConsulta("SQL001", filas, "dd/mm/yyyy", '/');
  ASSERT_EQ(cargada.textos.size(), 255);
  EXPECT_EQ(cargada.textos.front(), "= 0");
  EXPECT_EQ(cargada.textos.back(), "= 254");
}

TEST(QbeConsultas, LoadRewritesStalePlaceholdersAndFoldsLineBreaks) {
  SuiteRoot root;
  QbeConsultas c("TFrmNmDalvo");
  const QString path = c.carpeta() + "/SQL001.vqb";
  // A placeholder stored in another format, a real date, a value with a
  // bare CR inside, a key of a field the form no longer has, quotes.
  escribir(path,
           "[SQL]\nFEC_LIQU=mm/dd/yyyy\nCOD_EMPL=>5\r\ror COD_EMPL<2\nNRO_CONT=\"12%\"\nOTRO_CAM=1\n"
           "[ORDER]\n0=COD_EMPL - DESC\n");
  // The texts follow the order of the rows passed in, not that of the file, where FEC_LIQU stands
  // first. The quotes around 12% are dropped, and the two CRs before "or" become one blank.
  QbeConsultaCargada cargada = c.VisualizaConsulta("SQL001", kFilas, "dd/mm/yyyy", '/');
  EXPECT_EQ(cargada.textos, QStringList({">5 or COD_EMPL<2", "12%", "dd/mm/yyyy", ""}));
  EXPECT_EQ(cargada.orden, QStringList({"COD_EMPL - DESC"}));
  // Reading the file again shows that loading also stores the corrected values, so a load is not a
  // read-only operation.
  platform::ProfileFile f(path);
  EXPECT_EQ(f.readString("SQL", "FEC_LIQU"), "dd/mm/yyyy");
  EXPECT_EQ(f.readString("SQL", "COD_EMPL"), ">5 or COD_EMPL<2");
  EXPECT_EQ(f.readString("SQL", "OTRO_CAM"), "1");  // kept

  // A stored date (month name next to the separator) is no placeholder and stays.
  f.writeString("SQL", "FEC_LIQU", "2020/mar/31");
  cargada = c.VisualizaConsulta("SQL001", kFilas, "dd/mm/yyyy", '/');
  EXPECT_EQ(cargada.textos.at(2), "2020/mar/31");
  EXPECT_EQ(f.readString("SQL", "FEC_LIQU"), "2020/mar/31");
}

TEST(QbeConsultas, DamagedOrMissingFilesGiveEmptyCriteria) {
  SuiteRoot root;
  QbeConsultas c("TFrmNmDalvo");
  // One empty text for each row of kFilas: the size of the result comes from the rows, not from
  // what the file holds.
  const QStringList vacios{"", "", "", ""};
  // missing file
  QbeConsultaCargada cargada = c.VisualizaConsulta("NOEXISTE", kFilas, "dd/mm/yyyy", '/');
  EXPECT_EQ(cargada.textos, vacios);
  EXPECT_TRUE(cargada.orden.isEmpty());
  // no sections at all, binary garbage, a section without keys
  static const char basura[] = "\x00\xff\xfe[\x01=\n=\n[";  // its length from the array, not counted by hand
  // The length is passed explicitly because the data begins with a zero byte, at which a length
  // taken from a C string would stop. The subtraction leaves out the terminator that the literal
  // adds.
  const QByteArray contenidos[] = {QByteArray("COD_EMPL=1\nbasura"), QByteArray(basura, sizeof basura - 1),
                                   QByteArray("[SQL]\n[ORDER]\n"), QByteArray()};
  for (const QByteArray& bytes : contenidos) {
    escribir(c.carpeta() + "/ROTO.vqb", bytes);
    cargada = c.VisualizaConsulta("ROTO", kFilas, "dd/mm/yyyy", '/');
    EXPECT_EQ(cargada.textos, vacios);
    EXPECT_TRUE(cargada.orden.isEmpty());
  }
  // only [SQL]: an empty ordering
  escribir(c.carpeta() + "/SOLO.vqb", "[sql]\ncod_empl=> 3\n");
  cargada = c.VisualizaConsulta("SOLO", kFilas, "dd/mm/yyyy", '/');
  EXPECT_EQ(cargada.textos.at(0), "> 3");
  EXPECT_TRUE(cargada.orden.isEmpty());
}

TEST(QbeConsultas, NewQueryNeverWritesIntoAnExistingOne) {
  SuiteRoot root;
  QbeConsultas c("TFrmNmDalvo");
  QVector<QbeFilaGuardada> filas = kFilas;
  filas[0].texto = "1";
  ASSERT_TRUE(c.GuardarExpresion(c.nombreNuevo(1), filas));
  filas[0].texto = "2";
  filas[1].texto = "X%";
  // The argument is the first number to try; SQL002 is still free at this point, so it is used as
  // it is.
  ASSERT_TRUE(c.GuardarExpresion(c.nombreNuevo(2), filas));
  EXPECT_EQ(c.lista(), QStringList({"SQL001", "SQL002"}));
  // After deleting SQL001 one query is listed; the next number, 2, is taken.
  ASSERT_TRUE(c.BorraConsulta("SQL001"));
  // A second deletion finds no file and reports false instead of throwing.
  EXPECT_FALSE(c.BorraConsulta("SQL001"));
  EXPECT_EQ(c.nombreNuevo(2), "SQL003");
  EXPECT_EQ(platform::ProfileFile(c.archivo("SQL002")).readString("SQL", "NRO_CONT"), "X%");
}

TEST(QbeConsultas, RenameRefusesNamesThatCannotBeUsed) {
  SuiteRoot root;
  QbeConsultas c("TFrmNmDalvo");
  QVector<QbeFilaGuardada> filas = kFilas;
  filas[0].texto = "> 1";
  ASSERT_TRUE(c.GuardarExpresion("SQL001", filas));
  ASSERT_TRUE(c.GuardarExpresion("SQL002", filas));

  c.Renombrar("SQL001", "  Activos 2020  ");
  EXPECT_EQ(c.lista(), QStringList({"Activos 2020", "SQL002"}));
  // On a file system that ignores case the target seems to exist already, as it is the file
  // itself; this must not count as a clash.
  c.Renombrar("Activos 2020", "ACTIVOS 2020");  // only the letter case changes
  EXPECT_EQ(c.lista(), QStringList({"ACTIVOS 2020", "SQL002"}));

  // A name in use in either letter case, names with path or reserved characters, and names that
  // are empty after trimming.
  for (const char* malo : {"SQL002", "sql002", "../fuera", "a/b", "a:b", "?", "", "   "}) {
    SCOPED_TRACE(malo);
    EXPECT_THROW(c.Renombrar("ACTIVOS 2020", QString::fromLatin1(malo)), EInOutError);
  }
  EXPECT_THROW(c.Renombrar("NOEXISTE", "OTRO"), EInOutError);
  EXPECT_EQ(c.lista(), QStringList({"ACTIVOS 2020", "SQL002"}));
  // "../fuera" taken as a path would have put the file one level above the form's folder.
  EXPECT_FALSE(QFile::exists(root.path() + "/Consultas/fuera.vqb"));
  EXPECT_EQ(platform::ProfileFile(c.archivo("SQL002")).readString("SQL", "COD_EMPL"), "> 1");
  // A caption no file can carry names no file.
  EXPECT_FALSE(c.existe("../TFrmNmDalvo/SQL002"));
  EXPECT_FALSE(c.BorraConsulta("../TFrmNmDalvo/SQL002"));
  EXPECT_TRUE(c.existe("SQL002"));
}
