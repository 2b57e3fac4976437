// The pair baselines as documented, written out independently of the storage builder: pair p
// runs through i from the last microphone down and j from i + 1 up, its baseline is (i - j) d,
// and the norm inverse is 1 / (sum of the squared baselines), 0 when that sum is 0.
#pragma once

#include <cstdint>

#include "config/effect_state.h"

namespace test_support {

inline void SetReferenceBaselines(EffectState& e) {
  const Settings& s = e.settings;
  double sum = 0.0;
  int32_t p = 0;
  for (int32_t i = s.numMics - 1; i >= 0; --i) {
    for (int32_t j = i + 1; j < s.numMics; ++j, ++p) {
      e.storage.pairBaselines[p] = (i - j) * s.micDistance;
      sum += e.storage.pairBaselines[p] * e.storage.pairBaselines[p];
    }
  }
  e.storage.baselineNormInverse = sum == 0.0 ? 0.0 : 1.0 / sum;
}

}  // namespace test_support
