/*
 * Derives the storage dimensions from the settings and closes a configuration change by recording
 * whether storage and work budget are met.
 */
#include "config/storage_for_settings.h"

#include "config/work_budget.h"
#include "storage/storage_groups.h"

StorageShape ShapeOf(const Settings& s) {
  return StorageShape{s.numMics,  s.blockLength, s.historyLength,
                      s.lagCount, s.pairCount,   s.micDistance};
}

void SettleStorage(EffectState& e, bool built) {
  // A change whose own rebuild failed skips the full build and leaves the storage marked
  // incomplete.
  if (built && e.storageIncomplete) built = BuildAllStorage(e.storage, ShapeOf(e.settings));
  e.storageIncomplete = !built;
  e.workOverBudget = !FitsWorkBudget(e.settings);
}
