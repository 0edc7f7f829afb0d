// The sibling libraries, loaded by their suite names from beside the test.
#include "platform/ComString.h"
#include "platform/LibraryLoader.h"
#include "platform/TempHome.h"
#include "platform/ui/Ui.h"
#include "satellites/VMiError/VMiError.h"

#include <QMessageBox>
#include <gtest/gtest.h>

using namespace platform;

TEST(ComString, RoundTrip) {
  // The literal is six UTF-8 bytes but five UTF-16 units, because ñ takes two bytes and one unit.
  // The explicit size carries the embedded NUL through; without it the text would end at "año".
  ComString s(QString::fromUtf8("año\0x", 6));
  EXPECT_EQ(comLength(s.get()), 5);
  EXPECT_EQ(s.toQString(), QString::fromUtf8("año\0x", 6));
  EXPECT_EQ(comToQString(nullptr), "");
  // A null QString still yields a readable buffer holding just the terminator, so get() can be
  // indexed at 0.
  ComString empty{QString()};
  EXPECT_EQ(comLength(empty.get()), 0);
  EXPECT_EQ(empty.get()[0], u'\0');
}

TEST(LibraryLoader, FindsSatellitesBesideTheModule) {
  EXPECT_EQ(LibraryLoader::fileNameFor("VMiError.dll"), "libVMiError.so");
  // The folder and extension are dropped and the rest keeps its case, so VMIPARAMS does not become
  // VMiParams.
  EXPECT_EQ(LibraryLoader::fileNameFor("c:\\x\\VMIPARAMS.DLL"), "libVMIPARAMS.so");
  LibraryLoader lib("VMiError.dll");
  ASSERT_TRUE(lib.load()) << lib.errorText().toStdString();
  EXPECT_EQ(lib.path(), LibraryLoader::moduleDirectory() + "/libVMiError.so");
  EXPECT_NE(lib.resolve("PGnMostrarError"), nullptr);
  EXPECT_EQ(lib.resolve("NoSuchExport"), nullptr);

  LibraryLoader missing("VMiNoExiste.dll");
  EXPECT_FALSE(missing.load());
  EXPECT_FALSE(missing.errorText().isEmpty());
  // Resolving on a library that failed to load gives null, the same answer as for an unknown
  // export.
  EXPECT_EQ(missing.resolve("x"), nullptr);
}

// A file path is loaded as it stands: no suite-name mapping, no search.
TEST(LibraryLoader, LoadsAFileByItsPath) {
  const QString file = LibraryLoader::moduleDirectory() + "/libVMiParams.so";
  LibraryLoader lib(file, LibraryLoader::Lookup::File);
  ASSERT_TRUE(lib.load()) << lib.errorText().toStdString();
  EXPECT_EQ(lib.path(), file);
  EXPECT_NE(lib.resolve("GetParams"), nullptr);

  // With Lookup::File the name is not turned into libVMiParams.so, so the load fails and leaves an
  // error text.
  LibraryLoader suiteName("VMiParams.dll", LibraryLoader::Lookup::File);
  EXPECT_FALSE(suiteName.load());
  EXPECT_FALSE(suiteName.errorText().isEmpty());
}

TEST(VMiParams, MarkerIsReadAndClearedPerUser) {
  TempHome t;
  LibraryLoader lib("VMiParams.dll");
  ASSERT_TRUE(lib.load()) << lib.errorText().toStdString();
  auto get = lib.function<ComStr (*)()>("GetParams");
  auto set = lib.function<void (*)(ComStr)>("SetParams");
  ASSERT_TRUE(get && set);
  // The marker starts empty because TempHome has already switched to fresh folders; it must be
  // constructed before the first call into the library.
  EXPECT_EQ(ComString::adopt(get()).toQString(), "");
  ComString marker("menu:VNmDalvo");
  set(marker.get());
  EXPECT_EQ(ComString::adopt(get()).toQString(), "menu:VNmDalvo");
  set(nullptr);
  EXPECT_EQ(ComString::adopt(get()).toQString(), "");
}

TEST(VMiError, ShowsMessageKindAndDetailsThroughTheCallersUi) {
  LibraryLoader lib("VMiError.dll");
  ASSERT_TRUE(lib.load());
  // decltype takes the signature from the header without evaluating the name, so the test needs no
  // link-time reference to the function.
  auto show = lib.function<decltype(&PGnMostrarError)>("PGnMostrarError");
  ASSERT_TRUE(show);

  ScriptedUi s;
  QString seenTitle;
  // The handler must be queued before show() runs, since it is called from inside that call while
  // the window is up.
  s.queueModal([&](QDialog& d) {
    seenTitle = d.windowTitle();
    return int(mrOk);
  });
  // The first member states the structure's size and the last hands over the caller's Ui, which is
  // how s comes to record a window opened inside the library.
  VMiErrorInfo info{sizeof(VMiErrorInfo), u"EDatabaseError", u"Clave duplicada", u"NM_DALVO", &s};
  show(nullptr, u"Salario Digno", VMIERROR_KIND_DATABASE, &info, 0);
  EXPECT_EQ(seenTitle, "Salario Digno");
  ASSERT_EQ(s.modals, std::vector<QString>({"VMiErrorWindow"}));
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].text, "Clave duplicada");
  EXPECT_EQ(s.messages[0].icon, MsgIcon::Error);
  EXPECT_TRUE(s.messages[0].details.contains("Tipo: D (Error de base de datos)"));
  EXPECT_TRUE(s.messages[0].details.contains("EDatabaseError"));
  EXPECT_TRUE(s.messages[0].details.contains("NM_DALVO"));

  // Kind "G" comes without an error object; the window still says something.
  VMiErrorInfo general{sizeof(VMiErrorInfo), nullptr, nullptr, nullptr, &s};
  // An empty title falls back to the caption "VelmoR". No modal handler is queued this time, yet
  // the window's message is still recorded.
  show(nullptr, u"", VMIERROR_KIND_GENERAL, &general, 0);
  ASSERT_EQ(s.messages.size(), 2u);
  EXPECT_EQ(s.messages[1].caption, "VelmoR");
  EXPECT_FALSE(s.messages[1].text.isEmpty());
  EXPECT_TRUE(s.messages[1].details.contains("Error general"));
}
