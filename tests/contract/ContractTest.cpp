// The rights text, the program login's request and reply, and comma text:
// what the client module and the server read and write alike.
#include "contract/CommaText.h"
#include "contract/LoginReply.h"
#include "contract/RightsText.h"
#include "platform/db/DbErrors.h"

#include <gtest/gtest.h>

namespace {

// Joins the entries of r.r in stored order, so one string comparison covers the whole set of
// rights and a failure prints all of them.
QString joined(const session::Rights& r) {
  QString s;
  for (const auto& x : r.r) s += x;
  return s;
}

// The digits in front are the company and the first letter after them the user type. Text that
// starts with the letter, as in the last row, gives an empty company and is no error.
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

TEST(SessionRights, TextWithoutTypeLetterIsRejected) {
  // "15" ends before a type letter, and X is not a type. The third text holds a valid "C" at its
  // end, which must not be picked up by searching on past the X.
  for (const QString t : {"15", "15XSSSSSSSSS", "15XSSSSSSSSSC"}) {
    try {
      session::parsePermisos(t);
      ADD_FAILURE() << t.toStdString();
    } catch (const Exception& e) {
      EXPECT_EQ(e.message(), "Tipo de Usuario Invalido");
    }
  }
}

TEST(SessionRights, DerivesRightsByUserType) {
  struct Case { QString text, rights; bool auditor; };
  // Unlike parsePermisos, deriveRights does not throw on bad text but grants nothing. In the
  // second row type A loses the first right although its letter is S; in the sixth, position 4 is
  // N, so positions 1 and 5 become N too: SSSNSSSSS gives NSSNNSSSS. Letters after the ninth are
  // ignored.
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
  login::Request r{"p0", "USR", "pw", "C", "15", "VNmDalvo", "10.0.0.1", "DCOM"};
  const QVariantList a = login::buildRequest(r);
  ASSERT_EQ(a.size(), 8);
  // The struct holds the company as text but it travels as an integer. The type is checked by
  // itself because toInt() would also convert a QVariant holding the string "15".
  EXPECT_EQ(a[4].typeId(), QMetaType::Int);
  EXPECT_EQ(a[4].toInt(), 15);
  EXPECT_EQ(a[5].toString(), "VNmDalvo");
  EXPECT_EQ(a[7].toString(), "DCOM");
}

TEST(LoginProtocol, EmptyCompanyIsAConversionError) {
  login::Request r;
  // An empty company has no integer form, so building the request throws instead of sending some
  // default company.
  r.codEmpr = "";
  EXPECT_THROW(login::buildRequest(r), EConvertError);
}

// Builds a server reply by hand: fourteen fixed elements, then the thread count at index 14 when n
// is above 14 and the trace flag at index 15 when n is above 15.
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
  // A fourteen-element reply leaves both flags false, and threadCount then answers 1, so the
  // caller need not test hasThreads first.
  EXPECT_FALSE(r14.hasThreads);
  EXPECT_FALSE(r14.hasTrace);
  EXPECT_EQ(login::threadCount(r14), 1);

  const auto r16 = login::readReply(reply(16));
  EXPECT_EQ(login::threadCount(r16), 4);
  EXPECT_TRUE(r16.hasTrace);
  EXPECT_TRUE(r16.traza);

  auto zero = reply(15);
  // A count of 0 that was really sent also becomes 1.
  zero[14] = 0;
  EXPECT_EQ(login::threadCount(login::readReply(zero)), 1);
}

TEST(CommaText, SplitsOnCommasAndBlanksWithQuotes) {
  // Inside quotes a doubled quote stands for one, so "Dice ""hola""" reads as Dice "hola". Two
  // commas in a row keep an empty item between them, whereas empty text gives no items at all.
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
  // These items need care when joined: one holds a blank, one a quote, and the last is empty and
  // must not get lost at the end of the text.
  const QStringList round{"Uno", "Empresa Quince", "a\"b", ""};
  EXPECT_EQ(commatext::parse(commatext::join(round)), round);
}

TEST(SessionRights, ServerCasesTakeTheirLetters) {
  struct Case { const char* text; const char* company; const char* expected; };
  const Case cases[] = {
      {"15CSNNSSNNNN", "15", "SNNSSNNNN"},
      {"15ASNNSSNNNN", "15", "NNNSSNNNN"},
      {"1DNNNNNSNSN", "1", "SSSSSSNSN"},
      {"15CSSSNSSSSS", "15", "NSSNNSSSS"},  // no browsing: no modifying, no printing
      {"1CSSS", "1", "NNNNNNNNN"},   // incomplete: nothing
      {"1XSSSSSSSSS", "1", "NNNNNNNNN"},
      {"", "", "NNNNNNNNN"},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromLatin1(c.text);
    const session::Rights r = session::deriveRights(text);
    QString got;
    // right() counts from 1, in the order of the letters in the text.
    for (int n = 1; n <= 9; ++n) got += r.right(n) ? 'S' : 'N';
    EXPECT_EQ(got.toStdString(), c.expected) << c.text;
    // Listed in letter order, from modify at 1 to general group delete at 9, so the same expected
    // string checks the named accessors. One that read another position would differ in the rows
    // where the two letters differ.
    const bool named[] = {r.mayModify(), r.mayInsert(), r.mayDelete(), r.mayBrowse(), r.mayPrint(),
                          r.mayGroupUpdateRecord(), r.mayGroupUpdateGeneral(),
                          r.mayGroupDeleteRecord(), r.mayGroupDeleteGeneral()};
    QString byName;
    for (bool b : named) byName += b ? 'S' : 'N';
    EXPECT_EQ(byName.toStdString(), c.expected) << c.text;
    // The position of the type letter equals the number of leading digits, so left() cuts out the
    // company, even in "1XSSSSSSSSS" where the type is unknown.
    EXPECT_EQ(text.left(session::typeLetterPosition(text)).toStdString(), c.company) << c.text;
  }
}


TEST(LoginProtocol, ServerReadsTheRequestByName) {
  login::Request r{"p0", "USR", "pw", "C", "15", "VNmDalvo", "10.0.0.1", "DCOM"};
  // Writing and reading go through the same list, so the company passes from "15" to an integer
  // and back to text.
  const login::Request back = login::readRequest(login::buildRequest(r));
  EXPECT_EQ(back.codUsua, "USR");
  EXPECT_EQ(back.passWord, "pw");
  EXPECT_EQ(back.codEmpr, "15");
  EXPECT_EQ(back.nomProg, "VNmDalvo");
  EXPECT_EQ(back.ipLocal, "10.0.0.1");
  // An empty list is accepted too, and its company reads as "0".
  EXPECT_EQ(login::readRequest({}).codEmpr, "0");
}

TEST(LoginProtocol, WrittenReplyReadsBackByName) {
  login::Reply r;
  r.motor = "PG";
  r.blockedMessage = "bloqueado";
  r.hasCompanies = true;
  r.codes = commatext::join({"1", "15"});
  r.names = commatext::join({"Uno", "Empresa Quince"});
  r.permisos = "15CSSSSSSSSS";
  r.unused12 = 720;
  r.dateFormat = "dd/MM/yyyy";
  const QVariantList fourteen = login::writeReply(r);
  EXPECT_EQ(fourteen.size(), 14);
  EXPECT_EQ(fourteen[11].toString(), "15CSSSSSSSSS");
  // hasThreads and hasTrace make the writer add elements 15 and 16; without them the reply above
  // had fourteen. traza is the value the last one carries.
  r.hasThreads = r.hasTrace = r.traza = true;
  r.cantHilos = 3;
  const QVariantList sixteen = login::writeReply(r);
  ASSERT_EQ(sixteen.size(), 16);
  const login::Reply back = login::readReply(sixteen);
  EXPECT_EQ(back.motor, "PG");
  EXPECT_EQ(back.blockedMessage, "bloqueado");
  EXPECT_TRUE(back.hasCompanies);
  EXPECT_EQ(commatext::parse(back.names), (QStringList{"Uno", "Empresa Quince"}));
  EXPECT_EQ(back.permisos, "15CSSSSSSSSS");
  EXPECT_EQ(back.unused12, 720);
  EXPECT_EQ(back.dateFormat, "dd/MM/yyyy");
  EXPECT_EQ(login::threadCount(back), 3);
  EXPECT_TRUE(back.traza);
  // readReply records how many elements it was given.
  EXPECT_EQ(back.count, 16);
}

} // namespace
