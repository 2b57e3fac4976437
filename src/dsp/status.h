// Status codes returned by every signal-processing primitive: 0 for success, negative on failure.
// A failing primitive writes nothing; callers in the plug-in do not inspect the code.
#pragma once

#include <cstdint>

namespace dsp {

enum Status : int32_t {
  StatusOk = 0,
  StatusBadLength = -6,    // an element count below the operation's minimum
  StatusNullPointer = -8,  // a pointer the operation needs is null
  StatusNoMemory = -9,     // a set-up or a temporary work area could not be allocated
  StatusBadOrder = -15,    // transform order outside the permitted range
  StatusBadScaling = -16,  // scaling code other than 1, 2, 4 or 8
  StatusWrongSetup = -17,  // a set-up record of the wrong kind (or already destroyed)
};

}  // namespace dsp
