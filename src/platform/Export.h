#pragma once
// Marks a C-linkage function as exported from the shared library it is built into.
#define VELMOR_EXPORT __attribute__((visibility("default")))
