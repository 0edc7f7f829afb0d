/*
 * Checks the translation of Windows-style paths into local ones. The suite folder maps to the
 * temporary root, other drive paths go to a drive_ folder below it, and local or relative paths
 * just get forward slashes. Where a file or folder already exists, its spelling on disk wins over
 * the one asked for, so TempHome and any folders must be in place before toLocal is called.
 */
#include "platform/SuitePaths.h"
#include "platform/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using platform::SuitePaths;

TEST(SuitePaths, MapsSuiteAndUserPaths) {
  TempHome t;
  EXPECT_EQ(SuitePaths::root(), t.root());
  EXPECT_EQ(SuitePaths::env("USERPROFILE"), t.home());
  EXPECT_EQ(SuitePaths::desktop(), t.home() + "/Desktop");
  struct Case { QString in; QString out; };
  const Case cases[] = {
      {"c:\\Velmor\\Consultas\\", t.root() + "/Consultas/"},
      {"C:\\VELMOR\\Version\\Textos.ini", t.root() + "/Version/textos.ini"},  // canonical spelling
      {"c:\\velmor", t.root()},
      {"c:/Velmor/Datos/demo.db", t.root() + "/Datos/demo.db"},
      {"d:\\Temp\\x.txt", t.root() + "/drive_d/Temp/x.txt"},
      {"C:\\VelmorX\\a", t.root() + "/drive_c/VelmorX/a"},  // not the suite folder
      {t.home() + "\\Desktop\\Velmor Combinacion Word\\", t.home() + "/Desktop/Velmor Combinacion Word/"},
      {"/usr/share/x", "/usr/share/x"},
      {"relativo\\a.txt", "relativo/a.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(SuitePaths::toLocal(c.in), c.out) << c.in.toStdString();
}

TEST(SuitePaths, EverySpellingFindsTheExistingFile) {
  TempHome t;
  // The folder is lower case and the file name upper case, so neither part matches the spellings
  // asked for below.
  QDir().mkpath(t.root() + "/version");
  QFile f(t.root() + "/version/TEXTOS.ini");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  for (const char* spelling : {"c:\\Velmor\\Version\\textos.ini", "C:\\VELMOR\\VERSION\\TEXTOS.INI",
                               "c:\\velmor\\version\\Textos.Ini"})
    EXPECT_EQ(SuitePaths::toLocal(spelling), t.root() + "/version/TEXTOS.ini") << spelling;
  // A missing file under an existing folder keeps the folder's spelling.
  EXPECT_EQ(SuitePaths::toLocal("C:\\Velmor\\VERSION\\help.INI"), t.root() + "/version/help.ini");
  QDir().mkpath(t.home() + "/desktop");
  // The match against existing names works below the user's home too: "Desktop" finds the folder
  // "desktop".
  EXPECT_EQ(SuitePaths::toLocal(SuitePaths::env("USERPROFILE") + "\\Desktop\\a.txt"),
            t.home() + "/desktop/a.txt");
}
