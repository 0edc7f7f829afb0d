/*
 * Checks the conversions between text and numbers, dates and times against the separators and date
 * patterns held in one global settings object. Because that object is shared by every conversion
 * here, the fixture resets it around each test, and a test may change a separator midway and
 * repeat a call to see the new output. Failing input is tried two ways: the Try forms must return
 * false, the others must throw EConvertError with a Spanish message quoting the text.
 */
#include "platform/db/DbErrors.h"
#include "platform/db/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

struct FormatSettingsTest : ::testing::Test {
  void SetUp() override { ResetFormatSettings(); }
  void TearDown() override { ResetFormatSettings(); }
};

TEST_F(FormatSettingsTest, FormatFloatCases) {
  struct Case {
    const char* fmt;
    double value;
    const char* expected;
  } cases[] = {
      {"#,##0.00", 1234.5, "1,234.50"},
      {"#,##0.00", -1234.5, "-1,234.50"},
      {"#,##0.00", 0.5, "0.50"},
      {"#,##0.00", 0, "0.00"},
      {"#.##", 1234, "1234"},
      {"#.##", 0.5, ".5"},
      {"#.##", 0, ""},
      {"#,###.##", 1234567.891, "1,234,567.89"},
      {"#,###.##", 0, ""},
      {"0", 1234.5, "1235"},
      {"0", -0.4, "0"},
      {"0", 2.5, "3"},
      {"0.00", 2.675, "2.68"},
      {"0.00", 1e6, "1000000.00"},
      {"000", 7, "007"},
      {"0.0#", 1, "1.0"},
      {"0.0#", 1.25, "1.25"},
      {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
      {"#,##0.00;;Cero", 0, "Cero"},
      {"$#,##0", 1234567, "$1,234,567"},
      {"0.000E+00", 1234, "1.234E+03"},
      {"0.00 %", 12.345, "12.35 %"},
      {"'Total: '0", 5, "Total: 5"},
      {"", 0.1, "0.1"},
  };
  // Some rows fix the rounding: 2.5 gives 3, so halves go away from zero and not to the even
  // digit, and 2.675 gives 2.68 although the nearest double lies slightly below it. -0.4 rounds to
  // "0" with no minus sign left over.
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.fmt), c.value), QString::fromUtf8(c.expected))
        << c.fmt << " " << c.value;
}

TEST_F(FormatSettingsTest, SeparatorsFollowSettings) {
  FormatSettings.DecimalSeparator = QLatin1Char(',');
  FormatSettings.ThousandSeparator = QLatin1Char('.');
  // In a pattern the comma and point are fixed symbols for grouping and decimals; the characters
  // written come from the settings.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.5), "1.234.567,50");
  EXPECT_EQ(FloatToStr(2.5), "2,5");
  EXPECT_DOUBLE_EQ(StrToFloat("2,5"), 2.5);
  // The thousand separator is refused on input, so "2.5" is an error here and is not read as 25.
  EXPECT_THROW(StrToFloat("2.5"), EConvertError);
  EXPECT_EQ(CurrToStrF(-1234.5), "-$1.234,50");
}

TEST_F(FormatSettingsTest, FloatToStrAndParsing) {
  // The sum is stored as 0.30000000000000004, so the text must be cut to fewer digits than a
  // double needs for an exact round trip.
  EXPECT_EQ(FloatToStr(0.1 + 0.2), "0.3");
  EXPECT_EQ(FloatToStr(-1234.5), "-1234.5");
  EXPECT_EQ(FloatToStr(1e20), "1E20");
  EXPECT_EQ(FloatToStr(0.00001), "1E-5");
  EXPECT_EQ(FloatToStr(100), "100");
  EXPECT_DOUBLE_EQ(StrToFloat(" -12.5 "), -12.5);
  EXPECT_DOUBLE_EQ(StrToFloat("1e3"), 1000);
  for (const char* bad : {"", "abc", "1,000", "1.2.3", "--1"}) {
    double v = 0;
    EXPECT_FALSE(TryStrToFloat(QString::fromUtf8(bad), v)) << bad;
  }
  try {
    StrToFloat("x1");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x1' no es un valor de punto flotante válido");
  }
  EXPECT_EQ(StrToInt(" 42 "), 42);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToIntDef("4x", -1), -1);
  try {
    StrToInt("12a");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'12a' no es un valor entero válido");
  }
  // The value is above 2147483647, the largest 32-bit int, and must throw instead of wrapping
  // round.
  EXPECT_THROW(StrToInt("99999999999"), EConvertError);
}

TEST_F(FormatSettingsTest, FormatDateTimeCases) {
  const QDateTime dt(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
  struct Case {
    const char* fmt;
    const char* expected;
  } cases[] = {
      {"dd/mm/yyyy", "05/03/2024"},
      {"DD/MM/YYYY", "05/03/2024"},
      {"d/m/yy", "5/3/24"},
      {"yyyy-mm-dd hh:nn:ss", "2024-03-05 14:07:09"},
      {"hh:mm", "14:07"},
      {"h:mm am/pm", "2:07 pm"},
      {"hh:nn AMPM", "02:07 p.m."},
      {"ddd dddd", "mar martes"},
      {"mmm mmmm", "mar marzo"},
      {"zzz", "045"},
      {"'Día' d \"de\" mmmm", "Día 5 de marzo"},
      {"c", "05/03/2024 14:07:09"},
      {"yyyymmdd", "20240305"},
  };
  // The letters mm mean minutes right after an hour and the month elsewhere: "hh:mm" gives 14:07,
  // "dd/mm/yyyy" gives 05/03/2024.
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.fmt), dt), QString::fromUtf8(c.expected)) << c.fmt;
  FormatSettings.DateSeparator = QLatin1Char('-');
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", dt), "05-03-2024");
  // A time of midnight is left out of the text altogether.
  EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), "05-03-2024");
}

TEST_F(FormatSettingsTest, StrToDateFollowsShortDateFormat) {
  EXPECT_EQ(StrToDate("05/03/2024"), QDate(2024, 3, 5));
  EXPECT_EQ(StrToDate("5/3/2024"), QDate(2024, 3, 5));
  FormatSettings.ShortDateFormat = "mm/dd/yyyy";
  EXPECT_EQ(StrToDate("03/05/2024"), QDate(2024, 3, 5));
  FormatSettings.ShortDateFormat = "yyyy/mm/dd";
  EXPECT_EQ(StrToDate("2024/03/05"), QDate(2024, 3, 5));
  // The checks below count on the default day-first pattern, so the year-first one set above must
  // go.
  ResetFormatSettings();
  // Two-digit years fall in the century window around today.
  const int yy = (QDate::currentDate().year() + 10) % 100;
  // In 2024 yy would be 34 and must be read as 2034. The padding keeps two digits when yy is below
  // 10.
  EXPECT_EQ(StrToDate(QString("01/01/%1").arg(yy, 2, 10, QChar('0'))).year(),
            QDate::currentDate().year() + 10);
  // A day and month alone take the current year.
  EXPECT_EQ(StrToDate("1/2"), QDate(QDate::currentDate().year(), 2, 1));
  // "05/13/2024" must fail: a month of 13 does not make the parser swap day and month.
  for (const char* bad : {"31/02/2024", "2024-03-05", "", "1/2/3/4", "aa/bb/cccc", "05/13/2024"}) {
    QDate d;
    EXPECT_FALSE(TryStrToDate(QString::fromUtf8(bad), d)) << bad;
  }
  try {
    StrToDate("32/01/2024");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'32/01/2024' no es una fecha válida");
  }
}

TEST_F(FormatSettingsTest, StrToDateTimeAndTime) {
  EXPECT_EQ(StrToDateTime("05/03/2024 14:07:09"), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
  EXPECT_EQ(StrToDateTime("05/03/2024"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
  EXPECT_EQ(StrToTime("2:07 pm"), QTime(14, 7));
  EXPECT_EQ(StrToTime("12:00 am"), QTime(0, 0));
  EXPECT_EQ(StrToTime("23:59:58"), QTime(23, 59, 58));
  QTime t;
  EXPECT_FALSE(TryStrToTime("25:00", t));
  EXPECT_THROW(StrToDateTime("05/03/2024 x"), EConvertError);
}

TEST_F(FormatSettingsTest, DoubleDateTimeConversion) {
  EXPECT_DOUBLE_EQ(DateTimeToDouble(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
  // Day zero is 30 December 1899, so 1 January 1900 is day 2 and noon adds the half.
  EXPECT_DOUBLE_EQ(DateTimeToDouble(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
  const QDateTime dt(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
  // The 45 milliseconds must survive the trip through a day fraction, which calls for rounding to
  // the nearest millisecond, as truncating could lose one.
  EXPECT_EQ(DoubleToDateTime(DateTimeToDouble(dt)), dt);
  EXPECT_EQ(DoubleToDateTime(45356), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
}

} // namespace
