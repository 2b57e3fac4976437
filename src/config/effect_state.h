// Everything an effect object owns beyond its base part: settings, working storage and
// processing state. The setting handlers and the engine both work on it.
#pragma once

#include "config/processing_state.h"
#include "config/settings.h"
#include "storage/working_storage.h"

struct EffectState {
  Settings settings;
  WorkingStorage storage;
  ProcessingState processing;
  // Set while some storage the settings need could not be obtained; Process then does nothing.
  bool storageIncomplete;
  // Set while the settings ask for more work than the work budget allows; Process then does
  // nothing.
  bool workOverBudget;
};
