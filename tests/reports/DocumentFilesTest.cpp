// The empty word-processing document read back with a zip reader and an XML
// reader, and the code page of the merge data files.
#include "reports/AnsiText.h"
#include "reports/EmptyDocx.h"

#include "platform/db/DbErrors.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <map>
#include <zip.h>

namespace {

// Maps each entry name to its unpacked bytes. An archive that cannot be opened gives an empty map,
// which fails the caller's count of parts.
std::map<std::string, QByteArray> readZip(const QString& path) {
  std::map<std::string, QByteArray> parts;
  int err = 0;
  // ZIP_CHECKCONS makes libzip check the archive's structure more strictly and refuse an
  // inconsistent one.
  zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!z) return parts;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, i, 0, &st);
    QByteArray data(qsizetype(st.size), '\0');
    zip_file_t* f = zip_fopen_index(z, i, 0);
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    parts[st.name] = data;
  }
  zip_close(z);
  return parts;
}

// Attributes of the first element named name (any namespace prefix "w:").
std::map<QString, QString> attributesOf(const QByteArray& xml, const QString& name) {
  QXmlStreamReader r(xml);
  std::map<QString, QString> out;
  while (!r.atEnd()) {
    if (r.readNext() == QXmlStreamReader::StartElement && r.name() == name) {
      // Keyed by the local name, so w:left is found as "left".
      for (const auto& a : r.attributes()) out[a.name().toString()] = a.value().toString();
      return out;
    }
  }
  // Reached only when the element was not found; this tells broken XML apart from a missing
  // element.
  EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
  return out;
}

TEST(EmptyDocx, IsAWellFormedLetterPage) {
  QTemporaryDir dir;
  const QString path = dir.filePath("CW_Plan01_FrmNmDalvo.docx");
  reports::writeEmptyDocx(path);
  const auto parts = readZip(path);
  // Exactly three, so together with the names below no further part can slip in.
  ASSERT_EQ(parts.size(), 3u);
  for (const char* name : {"[Content_Types].xml", "_rels/.rels", "word/document.xml"}) {
    ASSERT_TRUE(parts.count(name)) << name;
    QXmlStreamReader r(parts.at(name));
    while (!r.atEnd()) r.readNext();
    EXPECT_FALSE(r.hasError()) << name << ": " << r.errorString().toStdString();
  }
  EXPECT_TRUE(parts.at("[Content_Types].xml").contains("wordprocessingml.document.main+xml"));
  EXPECT_TRUE(parts.at("_rels/.rels").contains("Target=\"word/document.xml\""));
  const QByteArray doc = parts.at("word/document.xml");
  const auto size = attributesOf(doc, "pgSz");
  // Word measures in twentieths of a point, 1440 to the inch: 8.5 in is 12240.
  EXPECT_EQ(size.at("w"), "12240");  // 215.9 mm
  EXPECT_EQ(size.at("h"), "15840");  // 279.4 mm
  const auto margins = attributesOf(doc, "pgMar");
  // 30 / 25.4 * 1440 = 1700.8, rounded to 1701; 25 mm gives 1417.3, hence 1417.
  EXPECT_EQ(margins.at("left"), "1701");  // 30 mm
  EXPECT_EQ(margins.at("right"), "1701");
  EXPECT_EQ(margins.at("top"), "1417");  // 25 mm
  EXPECT_EQ(margins.at("bottom"), "1417");
}

TEST(EmptyDocx, MissingFolderIsAClearError) {
  QTemporaryDir dir;
  // Only the temporary folder exists; the writer must fail rather than create the one below it.
  const QString path = dir.filePath("no-such-folder/x.docx");
  try {
    reports::writeEmptyDocx(path);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QStringLiteral("No fue posible crear el documento de Word %1.").arg(path));
  }
}

TEST(AnsiText, WesternCodePage) {
  // The euro sign at 0x80 tells Windows-1252 from Latin-1, which has a control character there.
  EXPECT_EQ(reports::toAnsi(QStringLiteral("Año €\t")), QByteArray("A\xF1o \x80\t"));
  // A character outside the code page becomes a question mark.
  EXPECT_EQ(reports::toAnsi(QStringLiteral("Ω")), QByteArray("?"));
  EXPECT_EQ(reports::fromAnsi(QByteArray("Nro. Contrato \x93x\x94")), QStringLiteral("Nro. Contrato “x”"));
}

}  // namespace
