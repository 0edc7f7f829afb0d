#pragma once
// How the library's entry points get the module's objects. libCNmDalvo.so
// links ModuleObjects.cpp (the data module, the decent-salary form and the
// value-list dialog); a stand-in library links a source of its own instead.
namespace module {

// Registers the objects' creation (setModuleFactory) and the bare master
// form of PFormCreate (setFormCreateFactory). The exports call it on the
// first load or PFormCreate while no factory is registered.
void installModuleObjects();

}  // namespace module
