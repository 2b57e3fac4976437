// Runs a call sequence (sequence_codec.h) on an object of a loaded plug-in library through
// qvhost, as a host application would: only the exports and the table of operations, nothing
// looked up inside the object. After every call it checks what a host can see (every property
// within its limits, the direction text, the pins' contents after Process); a broken invariant
// is reported with its step and aborts (invariants.h). The native library and the Windows DLL
// run the same sequences.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qvhost/qvhost.h"

namespace reliability {

struct LoadedSummary {
  int operations = 0;
  int processCalls = 0;
  int processSkipped = 0;  // Process operations on buffers longer than this host hands over
};

LoadedSummary RunLoadedCallSequence(const qvhost::Library& library, const uint8_t* data,
                                    size_t size);

}  // namespace reliability
