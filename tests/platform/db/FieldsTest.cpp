/*
 * Checks how fields of each type convert, format, validate and refuse values, and how SQL
 * parameters are parsed and handed on. The fixture builds one field per type in a dataset left in
 * insert mode, because values can be written only while editing or inserting. Tests fetch a field
 * by type through f(), set it in one form and read it in another. Exact texts depend on the format
 * settings, which are reset before each test. The parameter test needs no dataset.
 */
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"

#include <gtest/gtest.h>

using remote::FieldType;

namespace {

// One open in-memory dataset with one field of each class.
struct FieldsTest : ::testing::Test {
  TClientDataSet ds;
  void SetUp() override {
    ResetFormatSettings();
    ds.setName("CdsPrueba");
    // Relies on the enum values running without gaps from String, which is 1, to Blob. The number
    // becomes part of the name, so the string field is F1.
    for (int t = int(FieldType::String); t <= int(FieldType::Blob); ++t) {
      auto f = CreateField(FieldType(t), 10);
      f->setFieldName(QString("F%1").arg(t));
      ds.addField(std::move(f));
    }
    ds.CreateDataSet();
    ds.Append();
  }
  TField* f(FieldType t) { return ds.FieldByName(QString("F%1").arg(int(t))); }
};

TEST_F(FieldsTest, FactoryGivesTheClassicClassNames) {
  const char* names[] = {"TStringField",  "TStringField",  "TWideStringField", "TSmallintField",
                         "TIntegerField", "TWordField",    "TLargeintField",   "TBooleanField",
                         "TFloatField",   "TCurrencyField", "TBCDField",       "TDateField",
                         "TTimeField",    "TDateTimeField", "TMemoField",      "TBlobField"};
  // The names stand in enum order, and t starts at 1, hence the minus one.
  for (int t = int(FieldType::String); t <= int(FieldType::Blob); ++t)
    EXPECT_EQ(f(FieldType(t))->className(), names[t - 1]) << t;
  // Fixed and variable strings share a class, so this flag and the field definition are what tell
  // them apart.
  EXPECT_TRUE(static_cast<TStringField*>(f(FieldType::FixedString))->FixedChar());
  EXPECT_EQ(ds.FieldDefs()[1].type, FieldType::FixedString);
  EXPECT_NE(dynamic_cast<TBlobField*>(f(FieldType::Memo)), nullptr);
}

TEST_F(FieldsTest, TextConversionsBothWays) {
  TField* s = f(FieldType::String);
  s->setAsString("abcdefghijklmnop");
  EXPECT_EQ(s->AsString(), "abcdefghij");  // cut to Size
  // Empty text is stored as null, here and in the integer field below.
  s->setAsString("");
  EXPECT_TRUE(s->IsNull());

  TField* i = f(FieldType::Integer);
  i->setAsString(" 42 ");
  EXPECT_EQ(i->AsInteger(), 42);
  EXPECT_EQ(i->Value().typeId(), QMetaType::Int);
  // Fractions are rounded, not cut: 2.6 becomes 3.
  i->setAsFloat(2.6);
  EXPECT_EQ(i->AsInteger(), 3);
  EXPECT_THROW(i->setAsString("4x"), EConvertError);
  EXPECT_EQ(i->AsInteger(), 3);  // a refused value changes nothing
  i->setAsString("");
  EXPECT_TRUE(i->IsNull());
  // Null reads as 0 or as empty text, so callers that must tell it from a real zero need IsNull().
  EXPECT_EQ(i->AsInteger(), 0);
  EXPECT_EQ(i->AsString(), "");

  TField* sm = f(FieldType::SmallInt);
  // 40000 is above 32767, the top of a signed 16-bit integer, and the unsigned Word field refuses
  // negative numbers. Both throw instead of wrapping round.
  EXPECT_THROW(sm->setAsInteger(40000), EDatabaseError);
  TField* w = f(FieldType::Word);
  EXPECT_THROW(w->setAsInteger(-1), EDatabaseError);

  TField* fl = f(FieldType::Float);
  fl->setAsString("1234.5");
  EXPECT_DOUBLE_EQ(fl->AsFloat(), 1234.5);
  EXPECT_EQ(fl->AsString(), "1234.5");
  fl->setDisplayFormat("#,##0.00");
  EXPECT_EQ(fl->DisplayText(), "1,234.50");
  EXPECT_EQ(fl->Text(), "1,234.50");  // no EditFormat: the display format
  fl->setEditFormat("0.00");
  EXPECT_EQ(fl->Text(), "1234.50");
  // Both formats are cleared so that the currency setting decides the text: symbol and thousands
  // separators for display, plain digits with two decimals for editing.
  fl->setDisplayFormat("");
  fl->setEditFormat("");
  fl->setCurrency(true);
  EXPECT_EQ(fl->DisplayText(), "$1,234.50");
  EXPECT_EQ(fl->Text(), "1234.50");

  TField* b = f(FieldType::Boolean);
  b->setAsString("true");
  EXPECT_TRUE(b->AsBoolean());
  EXPECT_EQ(b->DisplayText(), "True");
  // The first text stands for true and the second for false. They are used for reading as well as
  // for showing, and other words are refused.
  static_cast<TBooleanField*>(b)->setDisplayValues("Sí;No");
  b->setAsString("No");
  EXPECT_FALSE(b->AsBoolean());
  EXPECT_EQ(b->AsString(), "No");
  EXPECT_THROW(b->setAsString("quizá"), EConvertError);
}

TEST_F(FieldsTest, DatesAndBlobs) {
  TField* d = f(FieldType::Date);
  // Text is read day first, so this is 5 March, not 3 May.
  d->setAsString("05/03/2024");
  EXPECT_EQ(d->Value(), QVariant(QDate(2024, 3, 5)));
  EXPECT_EQ(d->AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
  EXPECT_EQ(d->Text(), "05/03/2024");
  d->setDisplayFormat("dd-mmm-yyyy");
  EXPECT_EQ(d->DisplayText(), "05-mar-2024");
  try {
    d->setAsString("31/02/2024");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'31/02/2024' no es una fecha válida");
  }
  TField* dt = f(FieldType::DateTime);
  // A year the database cannot store and read back is refused, the value kept.
  dt->setAsDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
  EXPECT_THROW(dt->setAsDateTime(QDateTime(QDate(12345, 1, 1), QTime(0, 0))), EConvertError);
  EXPECT_EQ(dt->AsDateTime().date(), QDate(2024, 1, 1));
  dt->setAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(8, 30)));
  EXPECT_EQ(dt->DisplayText(), "05/03/2024 08:30:00");
  dt->setAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
  // A time of exactly midnight is left out of the displayed text.
  EXPECT_EQ(dt->DisplayText(), "05/03/2024");
  // The whole part counts days from 30 December 1899 and the fraction is the part of the day:
  // 45356 is 5 March 2024 and .5 is noon.
  dt->setAsFloat(45356.5);
  EXPECT_EQ(dt->AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(12, 0)));

  TField* memo = f(FieldType::Memo);
  // Lower case marks a null memo and upper case one with content; the text itself is read through
  // AsString().
  EXPECT_EQ(memo->DisplayText(), "(memo)");
  memo->setAsString("línea 1\nlínea 2");
  EXPECT_EQ(memo->DisplayText(), "(MEMO)");
  EXPECT_EQ(memo->AsString(), "línea 1\nlínea 2");
  TField* blob = f(FieldType::Blob);
  // The length is given explicitly because the leading zero byte would otherwise end the string at
  // once.
  blob->setAsBytes(QByteArray("\x00\x01\xff", 3));
  EXPECT_EQ(blob->AsBytes(), QByteArray("\x00\x01\xff", 3));
  EXPECT_EQ(static_cast<TBlobField*>(blob)->BlobSize(), 3);
  EXPECT_EQ(blob->DisplayText(), "(BLOB)");
}

TEST_F(FieldsTest, ValidateChangeReadOnlyAndLabels) {
  TField* i = f(FieldType::Integer);
  QVariant seen;
  int changes = 0;
  // During validation the field itself reports the proposed value. Throwing here discards it: the
  // field keeps 5 and OnChange does not run.
  i->OnValidate = [&](TField* s) {
    seen = s->Value();  // the new value, before it is stored
    if (s->AsInteger() < 0) throw EDatabaseError("negativo");
  };
  i->OnChange = [&](TField*) { ++changes; };
  i->setAsInteger(5);
  EXPECT_EQ(seen, QVariant(5));
  EXPECT_EQ(changes, 1);
  EXPECT_THROW(i->setAsInteger(-1), EDatabaseError);
  EXPECT_EQ(i->AsInteger(), 5);
  EXPECT_EQ(changes, 1);

  TField* s = f(FieldType::String);
  EXPECT_EQ(s->DisplayName(), "F1");
  s->setDisplayLabel("Nombre");
  EXPECT_EQ(s->DisplayName(), "Nombre");
  s->setReadOnly(true);
  EXPECT_THROW(s->setAsString("x"), EDatabaseError);
  EXPECT_EQ(s->Index(), 0);
  EXPECT_EQ(ds.FieldByName("f1"), s);  // names ignore case
  try {
    ds.FieldByName("NO_EXISTE");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "CdsPrueba: Campo 'NO_EXISTE' no encontrado");
  }
}

TEST(Params, ByNameByPositionAndParse) {
  TParams p;
  // A colon inside quotes, a double-colon cast and the rest of a comment line are skipped. ":pa"
  // repeats pA, as case is ignored, and ":pC" counts because the line break ends the comment.
  const QStringList names = p.ParseSQL(
      "SELECT * FROM T WHERE A = :pA AND B = ':no' AND C::text = :pB AND D = :pa -- :x\n AND E = :pC");
  EXPECT_EQ(names, QStringList({"pA", "pB", "pC"}));
  p.ParamByName("PA")->setAsFloat(1.5);
  // No type was declared, so the setter decides it.
  EXPECT_EQ(p[0].DataType(), FieldType::Float);
  p.Items(1)->setAsString("x");
  // The new order is pB, pA, nuevo. Kept values move with their names, so position 0 now holds
  // "x", and pC is gone.
  p.ParseSQL("SELECT :pB, :pA, :nuevo");  // values of kept names survive
  EXPECT_EQ(p.Count(), 3);
  EXPECT_EQ(p[0].AsString(), "x");
  EXPECT_DOUBLE_EQ(p[1].AsFloat(), 1.5);
  EXPECT_TRUE(p[2].IsNull());
  EXPECT_EQ(p.FindParam("zz"), nullptr);
  try {
    p.ParamByName("zz");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Parámetro 'zz' no encontrado");
  }
  const remote::Params r = p.toRemote();
  ASSERT_EQ(r.size(), 3);
  // Keeps the spelling from the SQL, although the value was set through "PA".
  EXPECT_EQ(r[1].name, "pA");
  EXPECT_EQ(r[1].type, FieldType::Float);
  EXPECT_EQ(r[1].value, QVariant(1.5));
}

} // namespace
