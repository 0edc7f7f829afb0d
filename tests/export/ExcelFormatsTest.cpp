// The spreadsheet rules: column letters, separators, date formats, masks and
// the version limits read from the registry.
#include "export/ExcelFormats.h"

#include "platform/Registry.h"
#include "platform/db/Fields.h"

#include "common/QStringPrinter.h"
#include <gtest/gtest.h>

using namespace excel;

// There is no zero digit, so Z is followed by AA: 27 = 1*26 + 1, and 702 = 26*26 + 26 is ZZ. The
// last case is 24*676 + 6*26 + 4 = 16384, XFD, which also shows that a column equal to the limit
// is accepted.
TEST(ExcelFormats, ColumnLettersAreBijectiveBase26UpToTheLimit) {
  const struct { int n; const char* letters; } cases[] = {
      {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
  for (const auto& c : cases) EXPECT_EQ(LetraColumna(c.n, 16384), QLatin1String(c.letters)) << c.n;
  try {
    LetraColumna(257, 256);
    FAIL();
  } catch (const EMaxColumnsReached& e) {
    EXPECT_EQ(e.message(), QString::fromUtf8("El número máximo de columnas (256) ha sido alcanzado."));
  }
}

TEST(ExcelFormats, SeparatorsFollowTheWorkstation) {
  TFormatSettings fs;
  fs.DecimalSeparator = u',';
  fs.ThousandSeparator = u'.';
  // Both separators must be exchanged in one pass. Replacing the comma and then the point would
  // turn the new point back into a comma and give "#,##0,00".
  EXPECT_EQ(SustituirSeparadores(QStringLiteral("#,##0.00"), fs), QStringLiteral("#.##0,00"));
  EXPECT_EQ(SustituirSeparadores(QStringLiteral("#,##0.00"), TFormatSettings{}), QStringLiteral("#,##0.00"));
}

TEST(ExcelFormats, DateFormatsBecomeSpreadsheetCodes) {
  TFormatSettings dashes;
  dashes.DateSeparator = u'-';
  // A null fs stands for the default settings. In the input nn means minutes and becomes mm, the
  // same code as the month. With dashes as the date separator the output still has slashes.
  const struct { const char* in; const TFormatSettings* fs; const char* out; } cases[] = {
      {"dd/mm/yyyy", nullptr, "dd/mm/yyyy"},
      {"dd/mm/yyyy hh:nn", nullptr, "dd/mm/yyyy hh:mm"},
      {"DD/MM/YYYY HH:NN:SS", nullptr, "dd/mm/yyyy hh:mm:ss"},
      {"hh:nn AMPM", nullptr, "hh:mm AM/PM"},
      {"h:nn am/pm", nullptr, "h:mm AM/PM"},
      {"dd-mm-yyyy", &dashes, "dd/mm/yyyy"}};
  const TFormatSettings plain;
  for (const auto& c : cases)
    EXPECT_EQ(TraducirFormatoFecha(QLatin1String(c.in), c.fs ? *c.fs : plain), QLatin1String(c.out)) << c.in;
}

TEST(ExcelFormats, ColumnMasksByTypeNameAndLabel) {
  TFloatField plain, empl, ident, shown;
  plain.setFieldName("VAL_DIGN");
  empl.setFieldName("COD_EMPL");
  ident.setFieldName("NUM_DOCU");
  ident.setDisplayLabel(QString::fromUtf8("Número de Identificación"));
  shown.setFieldName("VAL_PAGA");
  shown.setDisplayFormat("#,##0.0");
  TCurrencyField money;
  money.setFieldName("VAL_ACUM");
  TIntegerField whole, wholeShown;
  whole.setFieldName("NUM_DIAS");
  wholeShown.setFieldName("NUM_ANOS");
  wholeShown.setDisplayFormat("000");
  TStringField text;
  TMemoField memo;
  TBooleanField yes;
  TDateTimeField stamp;
  TTimeField clock;
  TFormatSettings fs;
  // The four float fields share a type but not a mask: COD_EMPL and the field labelled as an
  // identification number drop the decimals, and a display format of its own wins over the
  // default. Booleans give an empty code, and withTime adds the hour to a date-time field.
  const struct { const TField* f; bool withTime; const char* code; } cases[] = {
      {&plain, false, "#,##0.00"}, {&empl, false, "0"},          {&ident, false, "0"},
      {&shown, false, "#,##0.0"},  {&money, false, "$ #,##0.00"}, {&whole, false, "0"},
      {&wholeShown, false, "000"}, {&text, false, "@"},          {&memo, false, "@"},
      {&yes, false, ""},           {&stamp, false, "dd/mm/yyyy"}, {&stamp, true, "dd/mm/yyyy hh:mm"},
      {&clock, false, "hh:mm"}};
  for (const auto& c : cases)
    EXPECT_EQ(FormatoCelda(*c.f, c.withTime, fs), QLatin1String(c.code)) << c.f->className().toStdString();
  // Changed only after the table, which relies on the defaults. The currency decimals also apply
  // to plain floats, and a currency text such as Bs is quoted in the mask, unlike "$".
  fs.CurrencyDecimals = 3;
  fs.CurrencyString = "Bs";
  EXPECT_EQ(FormatoCelda(plain, false, fs), QStringLiteral("#,##0.000"));
  EXPECT_EQ(FormatoCelda(money, false, fs), QStringLiteral("\"Bs\" #,##0.000"));
  EXPECT_EQ(MascaraTextoNumerico(plain, fs), QStringLiteral("###0.000"));
}

TEST(ExcelFormats, VersionLimitsComeFromTheNewestVersionRecorded) {
  platform::Registry reg;
  const QString office = QStringLiteral("\\Software\\Microsoft\\Office");
  // Starts with no version recorded, a state reported as 99 and given the largest limits.
  reg.deleteKey(office);
  EXPECT_EQ(DetectarVersionExcel(), 99);
  EXPECT_EQ(RestriccionesDeVersion(99).MaxNumRows, 1048576);
  EXPECT_EQ(RestriccionesDeVersion(99).MaxNumCols, 16384);
  reg.createKey(office + "\\11.0\\Excel");
  EXPECT_EQ(DetectarVersionExcel(), 11);
  EXPECT_EQ(RestriccionesDeVersion(11).MaxNumRows, 65536);
  EXPECT_EQ(RestriccionesDeVersion(11).MaxNumCols, 256);
  // The 11.0 key is still there, so this shows that the higher version wins.
  reg.createKey(office + "\\16.0\\Excel");
  EXPECT_EQ(DetectarVersionExcel(), 16);
  // The larger sheet begins with version 12; 11 still has 65536 rows.
  EXPECT_EQ(RestriccionesDeVersion(12).MaxNumRows, 1048576);
  // The registry is shared with other tests, whose limits a leftover version would change. The
  // checks above are EXPECTs, so a mismatch does not skip this cleanup.
  reg.deleteKey(office);
}
