/*
 * Checks how ini files are read and edited in place, working on real files below a temporary suite
 * root. Tests write exact bytes with writeFile, open the same file through its Windows-style suite
 * path, and compare either the parsed values or the raw bytes left on disk. TempHome has to be
 * constructed first, since both the file's location and the path mapping depend on the root it
 * sets.
 */
#include "platform/ProfileFile.h"
#include "platform/SuitePaths.h"
#include "platform/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using platform::ProfileFile;

namespace {

// Creates the parent folders first, because the temporary root starts without them. The file is
// opened without text mode, so "\r\n" and non-UTF-8 bytes reach the disk unchanged.
QString writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

}  // namespace

TEST(ProfileFile, ReadRules) {
  TempHome t;
  const QString path = writeFile(t.root() + "/Version/textos.ini",
                                 "; comment=1\r\n"
                                 "[GRILLA]\r\n"
                                 "ColorFilaA = 16777215 \r\n"
                                 "Quoted=\"  padded  \"\r\n"
                                 "Single='x'\r\n"
                                 "Half=\"open\r\n"
                                 "Empty=\r\n"
                                 "NoEquals\r\n"
                                 "Dup=first\r\n"
                                 "Dup=second\r\n"
                                 " [ Correo ] \r\n"
                                 "Servidor=smtp.local\r\n");
  // Folder and file name differ in case from the file on disk, and fileName() must still report
  // the existing spelling.
  ProfileFile ini("C:\\VELMOR\\Version\\TEXTOS.INI");
  EXPECT_EQ(ini.fileName(), path);
  struct Case { const char* section; const char* key; const char* expected; };
  const Case cases[] = {
      {"GRILLA", "ColorFilaA", "16777215"},  // trimmed
      {"grilla", "colorfilaa", "16777215"},  // names ignore case
      {"GRILLA", "Quoted", "  padded  "},    // one pair of quotes stripped, inside kept
      {"GRILLA", "Single", "x"},
      {"GRILLA", "Half", "\"open"},          // unbalanced quote stays
      {"GRILLA", "Empty", ""},
      {"GRILLA", "Dup", "first"},            // first entry wins
      {"CORREO", "servidor", "smtp.local"},  // blanks around the section name
      {"GRILLA", "Missing", "def"},
      {"Nope", "ColorFilaA", "def"},
      {"GRILLA", "; comment", "def"},        // comments are no entries
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.readString(c.section, c.key, "def"), QString::fromUtf8(c.expected))
        << c.section << "/" << c.key;
  EXPECT_EQ(ini.readInteger("GRILLA", "ColorFilaA", -1), 16777215);
  // The key exists, but its empty value is not a number, so the default is returned.
  EXPECT_EQ(ini.readInteger("GRILLA", "Empty", -1), -1);
  EXPECT_EQ(ini.readSections(), QStringList({"GRILLA", "Correo"}));
  // Both Dup entries are listed although readString returns just the first. The comment and the
  // line without "=" are left out.
  EXPECT_EQ(ini.readSection("grilla"),
            QStringList({"ColorFilaA", "Quoted", "Single", "Half", "Empty", "Dup", "Dup"}));
  EXPECT_TRUE(ini.valueExists("Grilla", "EMPTY"));
  EXPECT_FALSE(ini.valueExists("Grilla", "NoEquals"));
}

TEST(ProfileFile, WriteCreatesFileAndSectionAndKeepsTheRest) {
  TempHome t;
  // Neither the file nor its Version folder exists yet, so the write has to create both. A new
  // file gets "\n" line ends.
  ProfileFile fresh("c:\\Velmor\\Version\\nuevo.ini");
  ASSERT_TRUE(fresh.writeString("GRILLA", "ColorFoco", "255"));
  EXPECT_EQ(readFile(t.root() + "/Version/nuevo.ini"), "[GRILLA]\nColorFoco=255\n");

  // This file uses "\r\n", and the lines added below must follow it instead of the "\n" used for
  // new files.
  const QString path = writeFile(t.root() + "/Version/textos.ini",
                                 "; kept comment\r\n"
                                 "[Grilla]\r\n"
                                 "colorfilaa=1\r\n"
                                 "Other=x\r\n"
                                 "\r\n"
                                 "[Unknown]\r\n"
                                 "a=b\r\n");
  ProfileFile ini("c:\\Velmor\\Version\\textos.ini");
  ASSERT_TRUE(ini.writeString("GRILLA", "ColorFilaA", "2"));   // existing key, its spelling kept
  ASSERT_TRUE(ini.writeString("GRILLA", "ColorFilaB", "3"));   // new key at the section's end
  ASSERT_TRUE(ini.writeString("CORREO", "Puerto", "25"));      // new section at the end
  // ColorFilaB goes before the blank line that closes [Grilla], so the gap to [Unknown] survives.
  // The new section brings its own blank line in front.
  EXPECT_EQ(readFile(path),
            "; kept comment\r\n"
            "[Grilla]\r\n"
            "colorfilaa=2\r\n"
            "Other=x\r\n"
            "ColorFilaB=3\r\n"
            "\r\n"
            "[Unknown]\r\n"
            "a=b\r\n"
            "\r\n"
            "[CORREO]\r\n"
            "Puerto=25\r\n");
  ASSERT_TRUE(ini.deleteKey("grilla", "OTHER"));
  ASSERT_TRUE(ini.eraseSection("unknown"));
  EXPECT_EQ(ini.readSections(), QStringList({"Grilla", "CORREO"}));
  EXPECT_EQ(ini.readSection("Grilla"), QStringList({"colorfilaa", "ColorFilaB"}));
}

TEST(ProfileFile, LatinOneFilesAreRead) {
  TempHome t;
  // The byte f1 followed by "o" is not valid UTF-8, so the text comes out right only if the reader
  // falls back to Latin-1.
  writeFile(t.root() + "/Version/textos.ini", "[Letras]\nUno=Uno con a\xf1o\n");
  EXPECT_EQ(ProfileFile("c:\\velmor\\version\\textos.ini").readString("Letras", "Uno"),
            QString::fromUtf8("Uno con año"));
}
