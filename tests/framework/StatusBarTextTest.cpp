// The status bar line.
#include "framework/StatusBarText.h"

#include <gtest/gtest.h>

namespace {

// For PG the base and server fill their own slots, while for ORA the second argument is shown as
// the server. The colour depends on the engine, but with the flag set PG turns from green to (255,
// 255, 6).
TEST(StatusBar, EngineTextAndColour) {
  EXPECT_EQ(statusbar::engineText("PG", "velmor", "dbhost", "GRPC"),
            "    Motor :PG  Base :velmor  Servidor : dbhost     Protocolo: GRPC");
  EXPECT_EQ(statusbar::engineText("ORA", "ORCL", "ignored", "DCOM"),
            "    Motor :ORA  Base :  Servidor : ORCL     Protocolo: DCOM");
  EXPECT_EQ(statusbar::engineColour("ORA", false), QColor(255, 0, 0));
  EXPECT_EQ(statusbar::engineColour("MSSQL", false), QColor(0, 0, 255));
  EXPECT_EQ(statusbar::engineColour("PG", false), QColor(0, 128, 0));
  EXPECT_FALSE(statusbar::engineColour("SQLITE", false).has_value());
  EXPECT_EQ(statusbar::engineColour("PG", true), QColor(255, 255, 6));
}

} // namespace
