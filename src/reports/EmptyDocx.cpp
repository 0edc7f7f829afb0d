/*
 * Writes a minimal .docx, which is a ZIP package of three XML parts, using libzip. The parts are
 * constant texts that are queued one by one, and libzip writes the file when the archive is
 * closed. A failure at any stage gives up the archive and raises the same exception.
 */
#include "reports/EmptyDocx.h"

#include "platform/db/DbErrors.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <cstring>
#include <zip.h>

namespace reports {

namespace {

// Page measures in twentieths of a point: Letter is 8.5 by 11 inches;
// 30 mm = 1701 and 25 mm = 1417.
const char* const kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:body><w:p/>"
    "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
    "<w:pgMar w:top=\"1417\" w:right=\"1701\" w:bottom=\"1417\" w:left=\"1701\" "
    "w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>"
    "</w:body></w:document>";

// Maps parts to content types. The Default entries go by file extension, and the Override names
// the main document, which would otherwise count as plain XML.
const char* const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

// Readers find the main document through this relationship, so its target must match the part name
// word/document.xml used below.
const char* const kPackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "</Relationships>";

// Being noreturn, it ends the function at each call, so the code after a failed check can rely on
// a valid archive.
[[noreturn]] void fail(const QString& path) {
  throw Exception(QStringLiteral("No fue posible crear el documento de Word %1.").arg(path));
}

}  // namespace

void writeEmptyDocx(const QString& path) {
  // The content-types part comes first, as readers of the format expect.
  const QList<QPair<const char*, const char*>> parts = {
      {"[Content_Types].xml", kContentTypes}, {"_rels/.rels", kPackageRels}, {"word/document.xml", kDocument}};
  int error = 0;
  // ZIP_TRUNCATE ignores the content of an existing file, so old entries do not survive into the
  // new document.
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!z) fail(path);
  for (const auto& [name, text] : parts) {
    // The last argument, 0, tells libzip not to free the text. The buffer must stay valid until
    // zip_close, which these static strings do.
    zip_source_t* src = zip_source_buffer(z, text, strlen(text), 0);
    if (!src || zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      // A successful zip_file_add takes over the source, so it is freed here only when the add
      // failed. Freeing it after a success would release it twice.
      if (src) zip_source_free(src);
      zip_discard(z);
      fail(path);
    }
  }
  // A full disk or a folder without write access can show up only here. A failed zip_close leaves
  // the archive open, so it still has to be discarded, and removing the path leaves no file
  // behind.
  if (zip_close(z) != 0) {
    zip_discard(z);
    QFile::remove(path);
    fail(path);
  }
}

}  // namespace reports
