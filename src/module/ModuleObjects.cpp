#include "module/ModuleObjects.h"

#include "controls/DLLUFORM.h"
#include "module/EntryPoints.h"
#include "qbe/UGNDLG.h"
#include "salary/DNmDalvo.h"
#include "salary/UNmDalvo.h"

namespace module {

void installModuleObjects() {
  // The query dialog and the value-list window's query button, before any
  // form exists.
  InstalarDialogoQBE();
  ModuleFactory f;
  f.createDataModule = [] { return static_cast<QObject*>(new TDtmNmDalvo()); };
  f.createForm = [] { return static_cast<QWidget*>(new TFrmNmDalvo()); };
  f.createCaptura = [] { return static_cast<QObject*>(new TCaptura()); };
  setModuleFactory(std::move(f));
  setFormCreateFactory([](QWidget* owner) {
    auto* form = new TfrmFormaMaestro(owner);
    form->GnNormaFormCreate();
    form->FormCreate();
    return static_cast<QWidget*>(form);
  });
}

}  // namespace module
