// Rights text, login request and reply, comma text and the status bar line.
#include "framework/CommaText.h"
#include "framework/FrameworkErrors.h"
#include "framework/LoginProtocol.h"
#include "framework/SessionRights.h"
#include "framework/StatusBarText.h"

#include <gtest/gtest.h>

namespace {

// Concatenates the right letters in their stored order, so a whole set compares as one string such
// as "SNNSSNNNN". The auditor flag is not part of it and needs its own check.
QString joined(const session::Rights& r) {
  QString s;
  for (const auto& x : r.r) s += x;
  return s;
}

// Leading digits become the company code and the letter right after them the type: "15CSNNSSNNNN"
// gives "15" and "C". Without digits the company is empty, but the type is still read.
TEST(SessionRights, ParsesCompanyAndTypeAfterLeadingDigits) {
  struct Case { QString text, empr, tipo; };
  const Case cases[] = {
      {"15CSNNSSNNNN", "15", "C"},
      {"15ASNNSSNNNN", "15", "A"},
      {"7DSSSSSNNSS", "7", "D"},
      // The type letter is the one after the digits, not a later "C".
      {"15DSSSSSSSSSC", "15", "D"},
      {"CSNNSSNNNN", "", "C"},
  };
  for (const auto& c : cases) {
    const auto p = session::parsePermisos(c.text);
    EXPECT_EQ(p.codEmpr, c.empr) << c.text.toStdString();
    EXPECT_EQ(p.tipoUsuario, c.tipo) << c.text.toStdString();
  }
}

// A missing or unknown type letter raises, even when a later letter such as the final "C" would be
// a valid type.
TEST(SessionRights, TextWithoutTypeLetterIsRejected) {
  for (const QString t : {"15", "15XSSSSSSSSS", "15XSSSSSSSSSC"}) {
    try {
      session::parsePermisos(t);
      ADD_FAILURE() << t.toStdString();
    } catch (const framework::Exception& e) {
      EXPECT_EQ(e.message(), "Tipo de Usuario Invalido");
    }
  }
}

// Unlike parsePermisos, deriveRights does not raise on a bad text: "15X...", "15" and "" all give
// nine "N". For type A the first letter turns from "S" to "N" and auditor is set; for C without
// browse, letters 1, 4 and 5 end as "N".
TEST(SessionRights, DerivesRightsByUserType) {
  struct Case { QString text, rights; bool auditor; };
  const Case cases[] = {
      {"15CSNNSSNNNN", "SNNSSNNNN", false},
      {"15ASNNSSNNNN", "NNNSSNNNN", true},
      {"15CSNNS", "NNNNNNNNN", false},          // fewer than nine letters
      {"15DNNNNNSNNS", "SSSSSSNNS", false},      // D: 1-5 granted, 6-9 from the text
      {"15CSSSNSSSSS", "NSSNNSSSS", false},      // no browse: modify and print go too
      {"15XSSSSSSSSS", "NNNNNNNNN", false},
      {"", "NNNNNNNNN", false},
      {"15", "NNNNNNNNN", false},
      // A server company code of another length than the host's still reads right.
      {"1234CSSSSSSSSS", "SSSSSSSSS", false},
      {"15DSSSSSSSSSC", "SSSSSSSSS", false},
  };
  for (const auto& c : cases) {
    const auto r = session::deriveRights(c.text);
    EXPECT_EQ(joined(r), c.rights) << c.text.toStdString();
    EXPECT_EQ(r.auditor, c.auditor) << c.text.toStdString();
  }
}

TEST(LoginProtocol, RequestHasEightElementsWithIntegerCompany) {
  // The values go in by position, so a changed member order in login::Request would shift them
  // without a compile error.
  login::Request r{"p0", "USR", "pw", "C", "15", "VNmDalvo", "10.0.0.1", "DCOM"};
  const QVariantList a = login::buildRequest(r);
  // Fatal, because the checks below index up to a[7].
  ASSERT_EQ(a.size(), 8);
  EXPECT_EQ(a[4].typeId(), QMetaType::Int);
  EXPECT_EQ(a[4].toInt(), 15);
  EXPECT_EQ(a[5].toString(), "VNmDalvo");
  EXPECT_EQ(a[7].toString(), "DCOM");
}

// An empty company raises instead of being sent as 0.
TEST(LoginProtocol, EmptyCompanyIsAConversionError) {
  login::Request r;
  r.codEmpr = "";
  EXPECT_THROW(login::buildRequest(r), framework::EConvertError);
}

// Fourteen elements are always present; n = 15 adds the thread count and n = 16 the trace flag as
// well.
QVariantList reply(int n) {
  QVariantList l;
  l << "PG" << "velmor" << "dbhost" << "bloqueado" << false << false << true << "1,15"
    << "Uno,\"Empresa Quince\"" << "1.0" << "2024-01-01" << "15CSSSSSSSSS" << 0 << "dd/MM/yyyy";
  if (n > 14) l << 4;
  if (n > 15) l << true;
  return l;
}

TEST(LoginProtocol, ReadsRepliesOfFourteenToSixteenElements) {
  const auto r14 = login::readReply(reply(14));
  EXPECT_EQ(r14.motor, "PG");
  EXPECT_TRUE(r14.hasCompanies);
  EXPECT_EQ(r14.permisos, "15CSSSSSSSSS");
  EXPECT_EQ(r14.dateFormat, "dd/MM/yyyy");
  EXPECT_FALSE(r14.hasThreads);
  EXPECT_FALSE(r14.hasTrace);
  // An absent thread count reads as 1, and so does the explicit 0 tested below.
  EXPECT_EQ(login::threadCount(r14), 1);

  const auto r16 = login::readReply(reply(16));
  EXPECT_EQ(login::threadCount(r16), 4);
  EXPECT_TRUE(r16.hasTrace);
  EXPECT_TRUE(r16.traza);

  auto zero = reply(15);
  // Index 14 is the optional fifteenth element, the thread count, so the reply must be built with
  // at least 15.
  zero[14] = 0;
  EXPECT_EQ(login::threadCount(login::readReply(zero)), 1);
}

// A blank separates just like a comma unless quoted, so an unquoted company name of two words
// falls into two items. A doubled quote inside quotes stands for one, ",," keeps an empty item,
// and an empty text gives no items at all.
TEST(CommaText, SplitsOnCommasAndBlanksWithQuotes) {
  struct Case { QString text; QStringList items; };
  const Case cases[] = {
      {"1,15,20", {"1", "15", "20"}},
      {"1 15", {"1", "15"}},
      {"Uno,\"Empresa Quince\"", {"Uno", "Empresa Quince"}},
      {"\"Dice \"\"hola\"\"\",x", {"Dice \"hola\"", "x"}},
      {"a,,b", {"a", "", "b"}},
      {"", {}},
      {"Empresa Quince", {"Empresa", "Quince"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(commatext::parse(c.text), c.items) << c.text.toStdString();
  // Holds the items that join has to protect: one with a blank, one with a quote and an empty one
  // at the end.
  const QStringList round{"Uno", "Empresa Quince", "a\"b", ""};
  EXPECT_EQ(commatext::parse(commatext::join(round)), round);
}

// With ORA the second argument moves to the server slot, the base stays blank and the third
// argument is dropped.
TEST(StatusBar, EngineTextAndColour) {
  EXPECT_EQ(statusbar::engineText("PG", "velmor", "dbhost", "GRPC"),
            "    Motor :PG  Base :velmor  Servidor : dbhost     Protocolo: GRPC");
  EXPECT_EQ(statusbar::engineText("ORA", "ORCL", "ignored", "DCOM"),
            "    Motor :ORA  Base :  Servidor : ORCL     Protocolo: DCOM");
  EXPECT_EQ(statusbar::engineColour("ORA", false), QColor(255, 0, 0));
  EXPECT_EQ(statusbar::engineColour("MSSQL", false), QColor(0, 0, 255));
  EXPECT_EQ(statusbar::engineColour("PG", false), QColor(0, 128, 0));
  // An engine without a colour yields an empty optional, not a default colour.
  EXPECT_FALSE(statusbar::engineColour("SQLITE", false).has_value());
  EXPECT_EQ(statusbar::engineColour("PG", true), QColor(255, 255, 6));
}

} // namespace
