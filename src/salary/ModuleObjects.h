#pragma once
// The module's three objects for the load entry point: the data module, the
// decent-salary form and the value-list dialog, created in that order.
namespace salary {

// Registers their creation (and the bare master form of PFormCreate) with
// the entry points.
void installModuleObjects();

} // namespace salary
