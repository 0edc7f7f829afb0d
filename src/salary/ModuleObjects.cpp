/*
 * Hands the entry points the functions that create the module's objects; nothing is created here.
 */
#include "salary/ModuleObjects.h"

#include "module/EntryPoints.h"
#include "salary/DNmDalvo.h"
#include "salary/UNmDalvo.h"

namespace salary {

void installModuleObjects() {
  module::ModuleFactory f;
  f.createDataModule = [] { return static_cast<QObject*>(new TDtmNmDalvo()); };
  // The form's constructor reads DtmNmDalvo, so the data module must be created first. It also
  // runs FormCreate itself, unlike the master form below.
  f.createForm = [] { return static_cast<QWidget*>(new TFrmNmDalvo()); };
  // The value-list dialog arrives with the value-list lookup.
  f.createCaptura = nullptr;
  module::setModuleFactory(std::move(f));
  module::setFormCreateFactory([](QWidget* owner) {
    auto* form = new TfrmFormaMaestro(owner);
    form->GnNormaFormCreate();
    form->FormCreate();
    return static_cast<QWidget*>(form);
  });
}

} // namespace salary
