// libFuzzer entry: every input is a call sequence on one effect object (or on twin objects),
// with the invariants checked after every call. Built with the address and undefined-behaviour
// checkers; a broken invariant aborts, so the input is kept as a finding.
#include <cstddef>
#include <cstdint>

#include "support/test_allocator.h"
#include "reliability/call_sequence.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Installed once for the whole run: every block the plug-in takes goes through it.
  static test_support::TestAllocator tracker;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reliability::RunCallSequence(data, size);
  return 0;
}
