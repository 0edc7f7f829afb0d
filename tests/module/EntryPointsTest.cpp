// The module's exported entry points, driven in-process with a factory of
// plain Qt objects that log their creation, close and release.
#include "module/EntryPoints.h"
#include "module/ModuleExports.h"
#include "module/ModuleObjects.h"
#include "session/Session.h"
#include "platform/db/DbErrors.h"
#include "platform/ui/Ui.h"

#include <QCloseEvent>
#include <QDialog>
#include <QRegularExpression>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;

// The exports' factory source: every test here registers its own factory.
void module::installModuleObjects() {}

namespace {

// File-level because the objects' constructors and destructors and the tests all write to or read
// it. Tests compare the whole list, so a wrong order and an extra entry both fail.
QStringList gLog;

// Stands for both the data module and the captura object; the name it keeps tells their log
// entries apart, down to the destructor.
class LoggedObject : public QObject {
 public:
  // The body reads name_, not name, because the parameter has already been moved from.
  explicit LoggedObject(QString name) : name_(std::move(name)) { gLog << "create " + name_; }
  ~LoggedObject() override { gLog << "free " + name_; }
 private:
  QString name_;
};

class LoggedForm : public QWidget {
 public:
  LoggedForm() {
    gLog << "create form";
    gLog << "form sees filter " + gStFiltro;  // the session is stored before the form
  }
  ~LoggedForm() override { gLog << "free form"; }
 protected:
  // The nested close() does not log a second time: Qt returns at once from close() on a widget
  // that is already closing. Unloading is therefore expected to leave exactly one "close form".
  void closeEvent(QCloseEvent* e) override {
    gLog << "close form";
    QWidget::close();
    e->accept();
  }
};

class EntryPoints : public ::testing::Test {
 protected:
  // The session values are globals that survive an unload, so without the reset a test could pass
  // on what an earlier one stored. The factory's three functions make, in order, the data module,
  // the form and the captura object.
  void SetUp() override {
    gLog.clear();
    resetSession();
    module::setModuleFactory({[] { return new LoggedObject("DtmNmDalvo"); },
                              [] { return new LoggedForm; },
                              [] { return new LoggedObject("Captura"); }});
  }
  // Runs after a failed assertion too, so no objects reach the next test. Tests that unload
  // themselves are unaffected, since a second unload does nothing.
  void TearDown() override { VMiUnLoadDll(); }

  // The condition ends up in gStFiltro, and the version argument is split at ';' into
  // gStVersionCliente and gStFechaCliente. The other arguments are fixed, so tests can compare
  // them literally.
  void* load(const char16_t* condition = u"", const char16_t* version = u"1.0;2024-01-31") {
    return VMiLoadDllW(u"x", u"EMBEDDED", u"inicio", u"servidor", u"ana", u"clave", u"15CSNNSSNNNN",
                       condition, version);
  }
  // Declared before scope_, which refers to it: members are built in this order and destroyed in
  // reverse. TearDown runs before either is gone, so unloading still has the scripted Ui.
  ScriptedUi ui_;
  UiScope scope_{ui_};
};

}  // namespace

// The condition shows the reduction at work inside a load: of the pieces /x, AND COD_EMPR = 15 and
// fin, just the middle one reaches gStFiltro.
TEST_F(EntryPoints, LoadStoresSessionAndCreatesInOrder) {
  void* handle = load(u"/x \"AND COD_EMPR = 15\" fin");
  ASSERT_NE(handle, nullptr);
  // The handle is a void*, so this cast is valid only if the export converted it from a QWidget*,
  // not from a derived pointer.
  EXPECT_EQ(static_cast<QWidget*>(handle), module::form());
  EXPECT_EQ(gLog, QStringList({"create DtmNmDalvo", "create form",
                               "form sees filter AND COD_EMPR = 15", "create Captura"}));
  EXPECT_EQ(gStConexion, "EMBEDDED");
  EXPECT_EQ(gStParamInicio, "inicio");
  EXPECT_EQ(gStServidor, "servidor");
  EXPECT_EQ(gStUsuarioHost, "ana");
  EXPECT_EQ(gStClaveHost, "clave");
  EXPECT_EQ(gStPermisos, "15CSNNSSNNNN");
  EXPECT_EQ(gStVersionCliente, "1.0");
  EXPECT_EQ(gStFechaCliente, "2024-01-31");
  EXPECT_EQ(gStServerName, "VNmDalvo.VNmDalvoDmr");
  EXPECT_EQ(gStServerNameNet, "VNmDalvoBD.VNmDalvo");
  // Only the shape is checked: upper-case hex groups of 8, 4, 4, 4 and 12 digits in braces. The
  // token below is 16 lower-case digits, which is 8 bytes.
  const QRegularExpression guid("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
  EXPECT_TRUE(guid.match(gStServerGUID).hasMatch());
  EXPECT_TRUE(guid.match(gStServerGUIDNet).hasMatch());
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}$").match(gStPublicKeyToken).hasMatch());

  gLog.clear();
  VMiUnLoadDll();
  // Release runs in the reverse order of creation, and the form is closed before it is freed.
  EXPECT_EQ(gLog, QStringList({"free Captura", "close form", "free form", "free DtmNmDalvo"}));
  EXPECT_EQ(module::form(), nullptr);
  EXPECT_EQ(module::dataModule(), nullptr);
  EXPECT_EQ(module::captura(), nullptr);
  // Twice, or without a load: nothing left to release.
  gLog.clear();
  VMiUnLoadDll();
  EXPECT_TRUE(gLog.isEmpty());
  // The session values stay.
  EXPECT_EQ(gStUsuarioHost, "ana");
}

// The array keeps the nine strings alive while the export works on their raw pointers. A version
// without ';' leaves the date empty.
TEST_F(EntryPoints, ComStringLoadDoesTheSame) {
  ComString a[9] = {ComString(""), ComString("DCOM"), ComString("p"), ComString("srv"), ComString("u"),
                    ComString("c"), ComString("1C"), ComString("  "), ComString("7.2")};
  ASSERT_NE(VMiLoadDll(a[0].get(), a[1].get(), a[2].get(), a[3].get(), a[4].get(), a[5].get(),
                       a[6].get(), a[7].get(), a[8].get()),
            nullptr);
  EXPECT_EQ(gStConexion, "DCOM");
  EXPECT_EQ(gStFiltro, "  ");  // blank: stored unchanged, not reduced
  EXPECT_EQ(gStVersionCliente, "7.2");
  EXPECT_EQ(gStFechaCliente, "");
}

// The input is cut into quoted pieces and bare words, and the last piece that starts with the
// whole word AND, in either case, is the result, trimmed at both ends. With no such piece the
// result is empty.
TEST(ConditionReduction, Table) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"ANDES", ""},                                     // a word that only begins with AND
      {"/ANDES \"AND COD_EMPR = 1\"", "AND COD_EMPR = 1"},
      {"\"AND X=1\" ANDES", "AND X=1"},                   // ANDES after the condition does not win
      {"/x \"and cod_empr = 1\" fin", "and cod_empr = 1"},  // lower case matched, kept as it came
      {"AND", "AND"},
      {"\"AND A=1\" \"AND B=2\"", "AND B=2"},             // the last condition wins
      {"sin condicion", ""},
      {"\"AND sin cierre", "AND"},  // unclosed quote: empty piece, the rest read as words
      {"   AND", "AND"},
      {"\"   AND C=3   \"", "AND C=3"},
      {"/x \"AND(COD_EMPR = 1)\"", "AND(COD_EMPR = 1)"},  // a bracket right after AND
      {"\"AND\tX=1\"", "AND\tX=1"},
      {"AND_X ANDX1", ""},                               // word characters continue the word
  };
  for (const Case& c : cases)
    EXPECT_EQ(module::reduceCondition(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
  // Quotes are dropped from a piece, but the blanks inside it stay, which is why a condition must
  // come quoted to survive whole.
  EXPECT_EQ(module::conditionPieces("/x \"AND A = 1\" fin"), QStringList({"/x", "AND A = 1", "fin"}));
}

// Anything after a second ';' is dropped. As session values outlive the unload, the row "1.0" also
// shows that a load overwrites the previous date, "31/01/2024", with an empty one.
TEST_F(EntryPoints, VersionAndDateSplit) {
  struct Case { const char16_t* arg; const char* version; const char* date; };
  const Case cases[] = {{u"1.0;31/01/2024", "1.0", "31/01/2024"},
                        {u"1.0;31/01/2024;extra", "1.0", "31/01/2024"},
                        {u"1.0", "1.0", ""},
                        {u"", "", ""}};
  for (const Case& c : cases) {
    load(u"", c.arg);
    EXPECT_EQ(gStVersionCliente, c.version);
    EXPECT_EQ(gStFechaCliente, c.date);
    VMiUnLoadDll();
  }
}

// The first argument is the height and the second the width. The form's limits are 18 less in
// height and 2 less in width: 500 gives 482 and 700 gives 698. Before a load even the non-number
// "x" raises nothing.
TEST_F(EntryPoints, ResizeSetsLimitsAndRejectsNonIntegers) {
  CambiarTamano(500, 700);  // before a load: nothing, no crash
  CambiarTamanoW(u"x", u"1");  // before a load: nothing at all
  load();
  QWidget* f = module::form();
  CambiarTamano(500, 700);
  EXPECT_EQ(f->maximumHeight(), 482);
  EXPECT_EQ(f->maximumWidth(), 698);
  // Changes the height alone: 300 - 18 = 282, with the width limit left at 698.
  CambiarAltura(300);
  EXPECT_EQ(f->maximumHeight(), 282);
  EXPECT_EQ(f->maximumWidth(), 698);
  // The width comes to -10 - 2 = -12, so the limit is lifted instead of set. The height case
  // further down reaches exactly 0 with 18 - 18.
  CambiarTamanoW(u"400", u"-10");
  EXPECT_EQ(f->maximumHeight(), 382);
  EXPECT_EQ(f->maximumWidth(), QWIDGETSIZE_MAX);  // a limit of 0 or less is none
  CambiarAltura(18);
  EXPECT_EQ(f->maximumHeight(), QWIDGETSIZE_MAX);
  // Puts the height back to 382. Had a rejected call below applied its good argument of 100, the
  // height would be 82.
  CambiarTamanoW(u"400", u"-10");
  // Trailing letters, an empty text, a leading blank, a fraction and a number too big for an int
  // are each refused, in either position.
  for (const char16_t* bad : {u"12a", u"", u" 12", u"1.5", u"99999999999"}) {
    EXPECT_THROW(CambiarTamanoW(u"100", bad), EConvertError);
    EXPECT_THROW(CambiarTamanoW(bad, u"100"), EConvertError);
  }
  EXPECT_EQ(f->maximumHeight(), 382);  // nothing resized
  try {
    CambiarTamanoW(u"abc", u"1");
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.message(), "'abc' is not a valid integer value");
  }
}

// Nothing is loaded here, so the identity must not depend on a load. The W exports both return the
// text and store it through the pointer, which may be null; the others return a string that
// ComString::adopt wraps.
TEST_F(EntryPoints, ServerIdentityWithoutLoad) {
  const char16_t* out = nullptr;
  EXPECT_EQ(QString::fromUtf16(getServerNameNetW(&out)), "VNmDalvoBD.VNmDalvo");
  EXPECT_EQ(QString::fromUtf16(out), "VNmDalvoBD.VNmDalvo");
  EXPECT_EQ(QString::fromUtf16(getServerGuidNetW(nullptr)), ComString::adopt(getServerGuidNet()).toQString());
  EXPECT_EQ(QString::fromUtf16(getServerPublicTW(&out)), ComString::adopt(getServerPublicT()).toQString());
  EXPECT_EQ(ComString::adopt(getServerNameNet()).toQString(), "VNmDalvoBD.VNmDalvo");
}

// Replaces the factory from SetUp with one whose form fails. The error's text is shown, the load
// returns null for the missing form, and the captura object is still created after it.
TEST_F(EntryPoints, CreationErrorIsShownAndLoadGoesOn) {
  module::setModuleFactory({[] { return new LoggedObject("DtmNmDalvo"); },
                            []() -> QWidget* { throw EDatabaseError("No hay conexión"); },
                            [] { return new LoggedObject("Captura"); }});
  EXPECT_EQ(load(), nullptr);
  EXPECT_EQ(ui_.texts(), QStringList({"No hay conexión"}));
  EXPECT_EQ(gLog, QStringList({"create DtmNmDalvo", "create Captura"}));
}

// With no load, the resize export acts on the form made here: 100 - 18 = 82. The form is a child
// of owner and is destroyed with it.
TEST_F(EntryPoints, BareFormForTheHost) {
  EXPECT_EQ(PFormCreate(nullptr), nullptr);  // no master form factory
  QWidget owner;
  module::setFormCreateFactory([](QWidget* o) { return new QWidget(o); });
  auto* bare = static_cast<QWidget*>(PFormCreate(&owner));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->parentWidget(), &owner);
  CambiarTamano(100, 100);
  EXPECT_EQ(bare->maximumHeight(), 82);
  // The factory is module-wide and SetUp does not reset it, so it is removed here to keep it from
  // later tests.
  module::setFormCreateFactory(nullptr);
}
