#pragma once
// What the module's exported entry points do: store the host's session
// strings, create the module's three objects through the registered factory,
// release them on unload, pass the host frame's size on to the form, and
// create a bare master form. Exports.cpp wraps these as C functions.
//
// Window handles: the form is returned as its QWidget*, an opaque pointer for
// the host, which reparents the widget into its frame and shows it.
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;

namespace module {

// How the module's objects are made. The decent-salary unit fills this with
// the data module TDtmNmDalvo, the form TFrmNmDalvo and the value-list dialog
// TCaptura; they are created in that order. The form's creation runs the
// whole start-up. Any of the three may be empty (that object is skipped).
//
// Wiring in the library: Exports.cpp calls installModuleObjects
// (ModuleObjects.h) on the first load or PFormCreate; the library links the
// decent-salary factory, a stand-in library or a test links its own.
struct ModuleFactory {
  std::function<QObject*()> createDataModule;
  std::function<QWidget*()> createForm;
  std::function<QObject*()> createCaptura;
};
void setModuleFactory(ModuleFactory factory);
bool hasModuleFactory();

// How a bare master form is made for PFormCreate (owner: the host's window).
using FormCreateFn = std::function<QWidget*(QWidget* owner)>;
void setFormCreateFactory(FormCreateFn fn);

// The nine session strings of the load call, in argument order (1 to 9).
struct LoadArguments {
  QString args[9];
};

// The load: stores the session values in the documented order, reduces the
// host's condition, splits argument 9, sets the identity constants, creates
// the three objects and returns the form (nullptr when there is none).
// An error escaping an object's creation is shown through the Ui service's
// error box and the load goes on with what exists.
QWidget* loadModule(const LoadArguments& a);

// Releases the value-list dialog, closes (close handler runs) and releases
// the form, releases the data module; each missing object is skipped and each
// reference cleared. Safe without a load and when called twice.
void unloadModule();

// Maximum height := alto - 18 (and width := ancho - 2). No form: nothing.
void changeHeight(int alto);
void changeSize(int alto, int ancho);
// Converts both texts first; a text that is not a decimal integer raises
// EConvertError and nothing is resized. No form: nothing, no error.
void changeSize(const QString& alto, const QString& ancho);

// PFormCreate: a bare master form owned by (parented to) owner, remembered as
// the form the resize entry points act on when no module form is loaded.
QWidget* createBareForm(QWidget* owner);

// The objects of the current load (nullptr when released).
QObject* dataModule();
QWidget* form();
QObject* captura();
QWidget* resizeForm();

// The host's record condition reduced to the one piece that is a condition:
// the text is split like a command line into words and double-quoted pieces;
// the result is the last piece that starts with the word AND (any letter
// case), as it arrived; blank when none does.
QString reduceCondition(const QString& text);
QStringList conditionPieces(const QString& text);

// Decimal integer with an optional sign, nothing else; raises EConvertError.
int toInteger(const QString& text);

}  // namespace module
