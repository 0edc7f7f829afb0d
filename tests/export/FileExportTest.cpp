#include "export/FileExport.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using remote::FieldType;

namespace {

QByteArray bytesOf(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sin archivo>");
}

// Three records with the audit fields and a calculated field.
class FileExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFormatSettings();
    ds.setObjectName(QStringLiteral("QryNmDalvo"));
    for (auto [name, type, size] : {std::tuple{"NOMBRE", FieldType::String, 10}, {"DIAS", FieldType::Integer, 0},
                                    {"ACT_USUA", FieldType::String, 8}, {"act_esta", FieldType::String, 1}})
      ds.FieldDefs().append({name, type, size});
    ds.CreateDataSet();
    ds.AppendRecord({QVariant(), 30, "ADMIN", "A"});
    ds.AppendRecord({"Peña", 31, "ADMIN", "M"});
    ds.AppendRecord({"Luis", QVariant(), QVariant(), "A"});
    ds.MergeChangeLog();
    ds.setRecNo(2);
  }
  QTemporaryDir dir;
  TClientDataSet ds;
  QString file = dir.filePath(QStringLiteral("datos.txt"));
};

TEST_F(FileExport, TextLinesByteForByteForEachUserType) {
  struct Case { const char* userType; const char* bytes; } cases[] = {
      {"C", "\t30\r\nPeña\t31\r\nLuis\t\r\n"},
      {"A", "\t30\tADMIN\tA\r\nPeña\t31\tADMIN\tM\r\nLuis\t\t\tA\r\n"},
  };
  for (const Case& c : cases) {
    exports::writeText(ds, file, {c.userType, false});
    EXPECT_EQ(bytesOf(file), QByteArray(c.bytes)) << c.userType;
    EXPECT_EQ(ds.RecNo(), 2) << "the current record comes back";
  }
}

// A text field whose text cannot be given for one value.
struct FailingField : TStringField {
  QString textOf(const QVariant& v, bool display) const override {
    if (v.toString() == QLatin1String("Luis")) throw EDatabaseError(QStringLiteral("falla"));
    return TStringField::textOf(v, display);
  }
};

TEST_F(FileExport, AnErrorMidwayWritesTheLinesBuiltSoFar) {
  TClientDataSet failing;
  auto f = std::make_unique<FailingField>();
  f->setFieldName(QStringLiteral("NOMBRE"));
  f->setSize(10);
  failing.addField(std::move(f));
  failing.addField<TIntegerField>(QStringLiteral("DIAS"));
  failing.CreateDataSet();
  failing.AppendRecord({QVariant(), 30});
  failing.AppendRecord({"Peña", 31});
  failing.AppendRecord({"Luis", 32});
  EXPECT_THROW(exports::writeText(failing, file, {"C", false}), EDatabaseError);
  EXPECT_EQ(bytesOf(file), QByteArray("\t30\r\nPeña\t31\r\n"));
}

TEST_F(FileExport, XmlIsADataPacketTheClientDatasetLoadsBack) {
  ds.setRecNo(1);
  ds.Edit();
  ds.FieldByName(QStringLiteral("NOMBRE"))->setAsString("Ana");
  ds.Post();
  const QString xml = dir.filePath(QStringLiteral("datos.xml"));
  exports::writeXml(ds, xml);
  TClientDataSet back;
  back.LoadFromFile(xml);
  EXPECT_EQ(back.Data().rows, ds.Data().rows);
  EXPECT_EQ(back.ChangeCount(), 1);
}

TEST_F(FileExport, DefaultExtensionOnlyWhenThereIsNone) {
  EXPECT_EQ(exports::withExtension("/tmp/a", "txt"), "/tmp/a.txt");
  EXPECT_EQ(exports::withExtension("/tmp/a.csv", "txt"), "/tmp/a.csv");
  EXPECT_EQ(exports::withExtension("", "txt"), "");
}

}  // namespace
