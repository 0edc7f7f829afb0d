// Numbered report captions, the suggested number of a new report and the
// geometry of the automatic layout.
#include "reports/DynamicReportMenu.h"
#include "reports/QuickLayout.h"
#include "platform/db/DbErrors.h"
#include "common/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace dynreports;

TEST(DynamicReportMenuTest, NumeroDeMenuReadsTheNumberBeforeTheFirstBlank) {
  EXPECT_EQ(NumeroDeMenu(QStringLiteral("&12 Nómina mensual")), 12);
  EXPECT_EQ(NumeroDeMenu(MenuCaption(7, QStringLiteral("Listado"))), 7);
  // The ampersand is dropped wherever it stands, leaving "13".
  EXPECT_EQ(NumeroDeMenu(QStringLiteral("1&3 x")), 13);
  EXPECT_EQ(NumeroDeMenu(QStringLiteral("4 sin ampersand")), 4);
  // With no blank the whole caption is taken, and it is no number.
  EXPECT_THROW(NumeroDeMenu(QStringLiteral("&Insertar")), EConvertError);
  EXPECT_THROW(NumeroDeMenu(QStringLiteral("&Ab cd")), EConvertError);
}

TEST(DynamicReportMenuTest, SuggestedNumberCountsRowsAndSkipsNumbersInUse) {
  EXPECT_EQ(SuggestedNumber({}), 1);
  EXPECT_EQ(SuggestedNumber({2, 5}), 3);
  // Counting starts at the number of rows plus one: three rows give 4, which is in use, so 5.
  // Above, two rows give 3, which is free.
  EXPECT_EQ(SuggestedNumber({1, 2, 4}), 5);
}

TEST(DynamicReportMenuTest, QuickLayoutGeometry) {
  const QuickLayout three = ComputeQuickLayout(3);
  EXPECT_FALSE(three.landscape);
  // Letter width less two 10 mm margins, at 3.77953 units per mm: (215.9 - 20) * 3.77953.
  EXPECT_NEAR(double(three.bandWidth), 740.409927, 1e-9);
  // Divided in long double and rounded once, to match the layout's own result.
  EXPECT_DOUBLE_EQ(three.columnWidth, double(740.409927L / 3));
  ASSERT_EQ(three.lefts.size(), 3);
  EXPECT_DOUBLE_EQ(three.lefts[0], 0);
  EXPECT_DOUBLE_EQ(three.lefts[2], 2 * three.columnWidth);

  // Nine columns are the most in portrait, and thirteen the most overall.
  EXPECT_FALSE(ComputeQuickLayout(9).landscape);
  const QuickLayout ten = ComputeQuickLayout(10);
  EXPECT_TRUE(ten.landscape);
  EXPECT_NEAR(double(ten.bandWidth), (279.4 - 20) * 3.77953, 1e-9);
  EXPECT_TRUE(ComputeQuickLayout(13).landscape);
  EXPECT_THROW(ComputeQuickLayout(14), Exception);
  EXPECT_THROW(ComputeQuickLayout(0), Exception);
}
