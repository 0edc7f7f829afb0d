/*
 * Builds the shared clipboard on first use, as a function-local static.
 */
#include "framework/RecordClipboard.h"

RecordClipboard& RecordClipboard::instance() {
  static RecordClipboard clipboard;
  return clipboard;
}
