// Amounts in words: the documented table, the rounding edges, the long
// amounts up to fifteen integer digits and the currency settings file.
#include "reports/MontoEscrito.h"
#include "platform/ProfileFile.h"
#include "platform/SuitePaths.h"
#include "platform/db/DbErrors.h"
#include "common/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A Windows path on purpose: ProfileFile takes it as it stands, while QFile needs the local path
// that SuitePaths::toLocal makes of it.
const QString kIni = QStringLiteral("c:\\Velmor\\Version\\textos.ini");

// Removes the settings file and sets the selector to 0 around each test, so the default words
// apply until a test writes its own. Both outlive a single test, and a leftover currency would
// change the words expected elsewhere.
class MontoEscritoTest : public ::testing::Test {
 protected:
  void SetUp() override { QFile::remove(platform::SuitePaths::toLocal(kIni)); AmountTextSelector() = 0; }
  void TearDown() override { SetUp(); }
  // A failed ASSERT leaves just this helper. The calling test is marked as failed but runs on with
  // the setting missing.
  void setting(const QString& section, const QString& key, const QString& value) {
    ASSERT_TRUE(platform::ProfileFile(kIni).writeString(section, key, value));
  }
};

struct Case {
  // Long double keeps amounts of fifteen integer digits exact and carries the cents of literals
  // such as 1250.50L.
  long double amount;
  const char* words;
};

TEST_F(MontoEscritoTest, WritesTheDocumentedAmountsWithDefaultWords) {
  // Spacing is part of the expected text: 101 has two blanks after CIENTO, and the closing words
  // follow two blanks as well. Zero has a form of its own, with one blank and no asterisks. DE
  // appears when nothing follows the millions: 1000000 gives UN MILLON DE PESOS, 1000001 gives UN
  // MILLON UN PESOS. For the cents, 1.999 leaves 99.9, which rounds to 100 and stays CIEN CENTAVOS
  // beside UN. The halves 12.5 and 13.5 become 12 and 14.
  const Case cases[] = {
      {0, "CERO PESOS MCTE"},
      {-0.0L, "CERO PESOS MCTE"},
      {1, "UN PESOS  MCTE *****"},
      {21, "VEINTIUN PESOS  MCTE *****"},
      {100, "CIEN PESOS  MCTE *****"},
      {101, "CIENTO  UN PESOS  MCTE *****"},
      {110, "CIENTO  DIEZ PESOS  MCTE *****"},
      {116, "CIENTO  DIECISEIS PESOS  MCTE *****"},
      {1500, "UN MIL QUINIENTOS PESOS  MCTE *****"},
      {21000, "VEINTIUN MIL PESOS  MCTE *****"},
      {1000000, "UN MILLON DE PESOS  MCTE *****"},
      {1000001, "UN MILLON UN PESOS  MCTE *****"},
      {1001000, "UN MILLON UN MIL PESOS  MCTE *****"},
      {1000500, "UN MILLON QUINIENTOS PESOS  MCTE *****"},
      {2001000, "DOS MILLONES UN MIL PESOS  MCTE *****"},
      {11000000, "ONCE MILLONES DE PESOS  MCTE *****"},
      {1250.50L, "UN MIL DOSCIENTOS CINCUENTA PESOS CON CINCUENTA CENTAVOS  MCTE *****"},
      {-350.25L, "MENOS TRESCIENTOS CINCUENTA PESOS CON VEINTICINCO CENTAVOS  MCTE *****"},
      {0.05L, "PESOS CON CINCO CENTAVOS  MCTE *****"},
      {999999999, "NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE "
                  "PESOS  MCTE *****"},
      // Cents: no number word below one cent, 100 cents not carried, halves to even.
      {0.001L, "PESOS  MCTE *****"},
      {1.999L, "UN PESOS CON CIEN CENTAVOS  MCTE *****"},
      {0.125L, "PESOS CON DOCE CENTAVOS  MCTE *****"},
      {0.135L, "PESOS CON CATORCE CENTAVOS  MCTE *****"},
  };
  for (const Case& c : cases) EXPECT_EQ(MontoEnLetras(c.amount), QString::fromUtf8(c.words)) << double(c.amount);
}

TEST_F(MontoEscritoTest, LongAmountsUseThousandsOfMillionsAndBillions) {
  // A BILLON here is 10^12, and the millions below it are counted up to 999999. The singular
  // depends on that whole count: 1000001000000 has one million after the billion and gives UN
  // MILLON, while 1001000000 has 1001 millions and gives UN MIL UN MILLONES.
  const Case cases[] = {
      {1e9L, "UN MIL MILLONES DE PESOS  MCTE *****"},
      {1000000001, "UN MIL MILLONES UN PESOS  MCTE *****"},
      {1500000000, "UN MIL QUINIENTOS MILLONES DE PESOS  MCTE *****"},
      {1001000000, "UN MIL UN MILLONES DE PESOS  MCTE *****"},
      {25000300000, "VEINTICINCO MIL MILLONES TRESCIENTOS MIL PESOS  MCTE *****"},
      {1e12L, "UN BILLON DE PESOS  MCTE *****"},
      {1000001000000, "UN BILLON UN MILLON DE PESOS  MCTE *****"},
      {2000000000000, "DOS BILLONES DE PESOS  MCTE *****"},
      {21000000000500, "VEINTIUN BILLONES QUINIENTOS PESOS  MCTE *****"},
      {999999999999999, "NOVECIENTOS NOVENTA Y NUEVE BILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y "
                        "NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE PESOS  MCTE *****"},
  };
  for (const Case& c : cases) EXPECT_EQ(MontoEnLetras(c.amount), QString::fromUtf8(c.words)) << double(c.amount);
}

TEST_F(MontoEscritoTest, SixteenIntegerDigitsAreAConversionError) {
  // The first value past the limit: 999999999999999 still gets words, and one more needs a
  // sixteenth digit. The sign does not count as a digit, and a NaN ends in the same exception.
  EXPECT_THROW(MontoEnLetras(1e15L), EConvertError);
  EXPECT_THROW(MontoEnLetras(-1234567890123456.0L), EConvertError);
  EXPECT_THROW(MontoEnLetras(std::numeric_limits<long double>::quiet_NaN()), EConvertError);
}

TEST_F(MontoEscritoTest, CurrencyWordsComeFromTheSelectedSection) {
  // Selector 0 reads MONTO0. The plain MONTO section is filled as well, so that a read from the
  // wrong section would show EUROS.
  setting(QStringLiteral("MONTO0"), QStringLiteral("unidades"), QStringLiteral("DOLARES"));
  setting(QStringLiteral("MONTO0"), QStringLiteral("centavos"), QStringLiteral("CTVS"));
  setting(QStringLiteral("MONTO0"), QStringLiteral("TERMINAL"), QStringLiteral("USD"));
  setting(QStringLiteral("MONTO"), QStringLiteral("unidades"), QStringLiteral("EUROS"));
  EXPECT_EQ(MontoEnLetras(2.5L), QStringLiteral("DOS DOLARES CON CINCUENTA CTVS  USD *****"));
  EXPECT_EQ(MontoEnLetras(0), QStringLiteral("CERO DOLARES USD"));
  AmountTextSelector() = 1;  // the section without a number, missing keys take their defaults
  // MCTE instead of USD shows that a key missing in MONTO falls back to the built-in word and not
  // to MONTO0.
  EXPECT_EQ(MontoEnLetras(2), QStringLiteral("DOS EUROS  MCTE *****"));
}

TEST_F(MontoEscritoTest, CentsFormatPatterns) {
  struct Fmt {
    const char* format;
    const char* words;
  } cases[] = {
      {"U/100", "UN MIL DOSCIENTOS CINCUENTA PESOS CON 50/100 CENTAVOS  MCTE *****"},
      {"(U)", "UN MIL DOSCIENTOS CINCUENTA PESOS CON (50) CENTAVOS  MCTE *****"},
      {"#", "UN MIL DOSCIENTOS CINCUENTA PESOS CON 50CENTAVOS  MCTE *****"},
  };
  // The file is rewritten between calls and the next call must follow it, so a cached pattern
  // would fail from the second case on. U is replaced by the cents digits: 1250.50 with U/100
  // gives 50/100. With # the digits stand directly against the currency word.
  for (const Fmt& f : cases) {
    setting(QStringLiteral("MONTO0"), QStringLiteral("formato_centavo"), QString::fromUtf8(f.format));
    EXPECT_EQ(MontoEnLetras(1250.50L), QString::fromUtf8(f.words)) << f.format;
  }
  // The # pattern of the last case is still in the file here, so this shows that a whole amount
  // leaves it unused.
  EXPECT_EQ(MontoEnLetras(7), QStringLiteral("SIETE PESOS  MCTE *****"));  // no cents: no pattern
}

}  // namespace
