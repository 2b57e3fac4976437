// Gathering one block: every microphone the selected method reads, from the host's input pins
// into the block positions of its channel buffer, learning on the way whether every value is
// finite and the block energy the activity detector judges.
#pragma once

#include <cstdint>

#include "abi/qv_interface.h"
#include "config/effect_state.h"

struct GatheredBlock {
  bool finite;    // no NaN or infinity in any microphone read
  double energy;  // microphone 0's sum of squares, added in sample order with one accumulator
};

// Block g of the host buffer (inputs: the input pins in pin order, parallel or serial). The
// microphones the method does not read are not copied: nothing reads them before the next
// gather overwrites them.
GatheredBlock GatherBlock(EffectState& e, QVPin** inputs, int32_t g);
