#pragma once
// The launch-marker library: the suite's menu program leaves a marker with
// SetParams before it starts a program, and the program reads it once with
// GetParams and clears it. The marker is kept per operating-system user in
// <suite root>/VMiParams.ini, so it passes from the host to the module.
#include "platform/ComString.h"
#include "platform/Export.h"

extern "C" {
// The current marker as a new COM string (the caller frees it); empty when none.
VELMOR_EXPORT ComStr GetParams();
// Replaces the marker; an empty or null text clears it.
VELMOR_EXPORT void SetParams(ComStr marker);
}
