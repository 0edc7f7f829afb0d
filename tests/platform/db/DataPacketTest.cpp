// XML data packets as other programs write and read them: each case is the
// smallest file that shows one way a packet could lose or garble data.
#include "platform/db/DataPacketXml.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using remote::FieldType;

namespace {

// Wraps hand-written field and row elements in a complete packet. The pieces are joined as raw
// XML, so callers must escape attribute values themselves. With the default params the packet
// carries no change log.
QByteArray packet(const char* fields, const char* rows, const char* params = "<PARAMS/>") {
  return QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>") +
         fields + "</FIELDS>" + params + "</METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// Row elements of a written packet, in order, as "RowState:attributes".
QStringList rowsOf(const QByteArray& xml) {
  QStringList out;
  // The space after ROW keeps ROWDATA from matching. A row with a slash in a value, or with no
  // attributes, is not matched, so packets checked through rowsOf() must hold neither.
  static const QRegularExpression re(QStringLiteral("<ROW ([^/]*)/>"));
  for (auto it = re.globalMatch(QString::fromUtf8(xml)); it.hasNext();) out << it.next().captured(1).trimmed();
  return out;
}

class DataPacket : public ::testing::Test {
 protected:
  // ResetFormatSettings() takes no object: it acts on settings the tests share, so a change made
  // by one test must not reach the next.
  void SetUp() override { ResetFormatSettings(); }
};

TEST_F(DataPacket, MemoIsPlainAttributeTextBothWays) {
  TClientDataSet ds;
  // With subtype Text the attribute holds the memo's characters as they are, while the Binary
  // fields in the later tests carry base64.
  ds.setXMLData(packet(R"(<FIELD attrname="NOTA" fieldtype="bin.hex" SUBTYPE="Text"/>)",
                       R"(<ROW NOTA="Hola&#10;mundo"/>)"));
  EXPECT_EQ(ds.FieldByName("NOTA")->className(), "TMemoField");
  EXPECT_EQ(ds.FieldByName("NOTA")->AsString(), "Hola\nmundo");
  const QByteArray again = ds.XMLData();
  // XML readers turn a raw line break inside an attribute into a space, so the break must be
  // written as a character reference to survive the next load.
  EXPECT_TRUE(again.contains("NOTA=\"Hola&#10;mundo\"")) << again.constData();
}

// An edited record (the second), a deleted one (the fourth) and an insert.
class EditedPacket : public DataPacket {
 protected:
  void SetUp() override {
    DataPacket::SetUp();
    ds.FieldDefs().append({"N", FieldType::Integer});
    ds.FieldDefs().append({"S", FieldType::String, 10});
    ds.CreateDataSet();
    for (int i = 1; i <= 5; ++i) ds.AppendRecord({i, QStringLiteral("r%1").arg(i)});
    // Makes the five appended records the originals. Without this they would themselves be pending
    // inserts, and the three changes below would not stand out.
    ds.MergeChangeLog();
    // Record 4 goes first; record 2 lies before it, so its number is the same after the delete.
    ds.setRecNo(4);
    ds.Delete();
    ds.setRecNo(2);
    ds.Edit();
    ds.FieldByName("S")->setAsString("dos");
    ds.Post();
    ds.AppendRecord({6, "r6"});
  }
  TClientDataSet ds;
};

TEST_F(EditedPacket, NewVersionFollowsItsOriginalAndDeletedRowStaysInPlace) {
  const QStringList rows = rowsOf(ds.XMLData());
  // Seven elements for five visible records: r1, both versions of record 2, r3, the deleted r4, r5
  // and the inserted r6.
  ASSERT_EQ(rows.size(), 7) << rows.join('\n').toStdString();
  EXPECT_EQ(rows[1], "RowState=\"1\" N=\"2\" S=\"r2\"");
  // The new version carries just the changed field. N is left out because it still equals the
  // original's value.
  EXPECT_EQ(rows[2], "RowState=\"8\" S=\"dos\"");
  EXPECT_EQ(rows[4], "RowState=\"2\" N=\"4\" S=\"r4\"");
  EXPECT_EQ(rows[6], "RowState=\"4\" N=\"6\" S=\"r6\"");
}

TEST_F(EditedPacket, ReloadedChangesCancelBackToTheOriginalOrder) {
  TClientDataSet back;
  back.setXMLData(ds.XMLData());
  // The edit counts once although it takes two row elements; the delete and the insert make up the
  // other two.
  EXPECT_EQ(back.ChangeCount(), 3);
  back.setRecNo(2);
  EXPECT_EQ(back.FieldByName("S")->AsString(), "dos");
  // Has to undo three kinds of change at once: r2 gets its old text back, r4 returns between r3
  // and r5, and r6 disappears.
  back.CancelUpdates();
  QStringList order;
  for (back.First(); !back.Eof(); back.Next()) order << back.FieldByName("S")->AsString();
  EXPECT_EQ(order.join(','), "r1,r2,r3,r4,r5");
}

TEST_F(DataPacket, BothRowLayoutsLoad) {
  const char* fields = R"(<FIELD attrname="N" fieldtype="i4"/><FIELD attrname="S" fieldtype="string" WIDTH="5"/>)";
  struct Case {
    const char* name;
    const char* rows;
    // CHANGE_LOG is read in groups of three: row, original row, state, with rows counted from 1.
    // So "3 1 8" says that row 3 is the new version of row 1. With an empty PARAMS the RowState 8
    // row belongs to the original just before it.
    const char* params;
  } cases[] = {
      {"new version at the end", R"(<ROW RowState="1" N="1" S="a"/><ROW N="2" S="b"/><ROW RowState="8" S="x"/>)",
       R"(<PARAMS CHANGE_LOG="3 1 8"/>)"},
      {"new version after its original", R"(<ROW RowState="1" N="1" S="a"/><ROW RowState="8" S="x"/><ROW N="2" S="b"/>)",
       R"(<PARAMS CHANGE_LOG="2 1 8"/>)"},
      {"linked by place only", R"(<ROW RowState="1" N="1" S="a"/><ROW RowState="8" S="x"/><ROW N="2" S="b"/>)",
       "<PARAMS/>"},
  };
  for (const Case& c : cases) {
    TClientDataSet ds;
    ds.setXMLData(packet(fields, c.rows, c.params));
    // Three row elements must give two records, because the original and its new version are one
    // record.
    EXPECT_EQ(ds.RecordCount(), 2) << c.name;
    ds.First();
    EXPECT_EQ(ds.FieldByName("S")->AsString(), "x") << c.name;
    // The new version has no N attribute, so the value has to come from the original row.
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 1) << c.name;
    EXPECT_EQ(ds.ChangeCount(), 1) << c.name;
    ds.CancelUpdates();
    ds.First();
    EXPECT_EQ(ds.FieldByName("S")->AsString(), "a") << c.name;
  }
}

// The long value has 18 significant digits, more than a double can keep, so it must travel as
// decimal text from load to save.
TEST_F(DataPacket, DecimalsKeepEveryDigitTheirTypePrecisionAndScale) {
  TClientDataSet ds;
  ds.setXMLData(packet(R"(<FIELD attrname="A" fieldtype="fixedFMT" DECIMALS="2" WIDTH="24"/>)"
                       R"(<FIELD attrname="B" fieldtype="fixed" DECIMALS="0" WIDTH="10"/>)",
                       R"(<ROW A="1234567890123456.78" B="42"/><ROW A="0.5"/>)"));
  EXPECT_EQ(ds.FieldByName("A")->className(), "TBCDField");
  EXPECT_EQ(ds.FieldByName("A")->AsString(), "1234567890123456.78");
  // WIDTH becomes the precision and DECIMALS the size, which for this field type is the number of
  // decimals.
  EXPECT_EQ(ds.FieldDefs()[0].precision, 24);
  EXPECT_EQ(ds.FieldDefs()[0].size, 2);
  const QByteArray again = ds.XMLData();
  // The second row's 0.5 must come back as written, not padded to 0.50 to fill its two decimals.
  for (const char* part : {R"(attrname="A" fieldtype="fixedFMT" DECIMALS="2" WIDTH="24")",
                           R"(attrname="B" fieldtype="fixed" DECIMALS="0" WIDTH="10")",
                           R"(A="1234567890123456.78")", R"(A="0.5")"})
    EXPECT_TRUE(again.contains(part)) << part << "\n" << again.constData();
  ds.Last();
  EXPECT_DOUBLE_EQ(ds.FieldByName("A")->AsFloat(), 0.5);
}

// 4294967295 is the largest unsigned 32-bit value; taken as a signed 32-bit integer it would read
// as -1. The type must also be written back as ui4, or the next reader would have too small a
// range.
TEST_F(DataPacket, UnsignedIntegerAboveTheSignedRangeLoadsAndStaysUnsigned) {
  TClientDataSet ds;
  ds.setXMLData(packet(R"(<FIELD attrname="U" fieldtype="ui4"/>)", R"(<ROW U="4294967295"/>)"));
  EXPECT_EQ(ds.FieldByName("U")->AsLargeInt(), 4294967295LL);
  EXPECT_TRUE(ds.XMLData().contains(R"(fieldtype="ui4")"));
}

TEST_F(DataPacket, AttributeNamesInAnyCase) {
  TClientDataSet ds;
  // Thirty characters fit the declared width of 40, so the round trip below must return the text
  // whole.
  const QString longText(30, QLatin1Char('x'));
  // The row text is a temporary. Its constData() stays valid until the whole call ends, and
  // packet() has copied it by then.
  ds.setXMLData(packet(R"(<FIELD attrname="S" fieldtype="string" width="40"/>)"
                       R"(<FIELD attrname="M" fieldtype="r8" subtype="Money"/>)"
                       R"(<FIELD attrname="T" fieldtype="bin.hex" subtype="Text"/>)"
                       R"(<FIELD attrname="D" fieldtype="fixed" decimals="3" width="12"/>)",
                       ("<ROW S=\"" + longText.toLatin1() + "\" M=\"2.5\" T=\"nota\" D=\"1.125\"/>").constData(),
                       R"(<PARAMS change_log=""/>)"));
  EXPECT_EQ(ds.FieldByName("S")->Size(), 40);
  EXPECT_EQ(ds.FieldByName("M")->className(), "TCurrencyField");
  EXPECT_EQ(ds.FieldByName("T")->className(), "TMemoField");
  EXPECT_EQ(ds.FieldDefs()[3].size, 3);
  EXPECT_EQ(ds.FieldDefs()[3].precision, 12);
  TClientDataSet back;
  back.setXMLData(ds.XMLData());
  EXPECT_EQ(back.FieldByName("S")->AsString(), longText);
  EXPECT_EQ(back.FieldByName("S")->Size(), 40);
}

TEST_F(DataPacket, EmptyAttributeIsNullOnlyInTheChangedFieldsOfAnEdit) {
  TClientDataSet ds;
  // Row 1 is an unchanged record with empty values. Rows 2 and 3 are the original and new version
  // of one edited record, linked by "3 2 8". An unchanged field is simply absent from a new
  // version, so an empty attribute there means the field was set to null.
  ds.setXMLData(packet(R"(<FIELD attrname="S" fieldtype="string" WIDTH="5"/>)"
                       R"(<FIELD attrname="B" fieldtype="bin.hex" SUBTYPE="Binary"/>)",
                       R"(<ROW S="" B=""/><ROW RowState="1" S="a" B="AQ=="/><ROW RowState="8" S="" B=""/>)",
                       R"(<PARAMS CHANGE_LOG="3 2 8"/>)"));
  ds.First();
  EXPECT_FALSE(ds.FieldByName("S")->IsNull());
  EXPECT_FALSE(ds.FieldByName("B")->IsNull());
  EXPECT_EQ(ds.FieldByName("B")->AsBytes().size(), 0);
  // Moves to the edited record, which is shown with its new version's values.
  ds.Next();
  EXPECT_TRUE(ds.FieldByName("S")->IsNull());
  EXPECT_TRUE(ds.FieldByName("B")->IsNull());
  // Written again, the first row keeps its empty values.
  EXPECT_EQ(rowsOf(ds.XMLData()).value(0), R"(S="" B="")");
}

TEST_F(DataPacket, InvalidBase64IsRefused) {
  TClientDataSet ds;
  try {
    // Spaces and an exclamation mark are outside the base64 alphabet. Qt's default decoding skips
    // such characters and would return meaningless bytes without an error.
    ds.setXMLData(packet(R"(<FIELD attrname="B" fieldtype="bin.hex" SUBTYPE="Binary"/>)", R"(<ROW B="no es base64!"/>)"));
    FAIL();
  } catch (const EDatabaseError& e) {
    // Just the fixed beginning of the message is compared; the full text is printed if it differs.
    EXPECT_TRUE(e.Message().startsWith("Formato de paquete de datos no válido")) << e.Message().toStdString();
  }
}

}  // namespace
