// The working storage as the settings size it, and keeping it complete across setting changes.
#pragma once

#include "config/effect_state.h"
#include "storage/working_storage.h"

// The counts the current settings and geometry size the working storage by.
StorageShape ShapeOf(const Settings& s);

// Ends a change of the configuration. built tells whether the change's own rebuilds all
// succeeded. When the storage was already incomplete before the change, whatever is still
// missing is built now, so the first change that fits brings everything back.
// storageIncomplete then says whether anything is still missing, and workOverBudget whether
// the settings now ask for more work than the work budget allows.
void SettleStorage(EffectState& e, bool built);
