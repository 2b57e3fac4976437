// libFuzzer entry: every input is a call sequence on an object of the built plug-in library,
// loaded through qvhost as a host loads it, with what a host can see checked after every call.
// The library is built with the same checkers; a broken invariant aborts, so the input is kept.
#include <cstddef>
#include <cstdint>

#include "reliability/loaded_call_sequence.h"

namespace {

// Loaded before the first input, so that the library's coverage counters are known from the start.
const qvhost::Library& Plugin() {
  static const qvhost::Library library(BS_PLUGIN_PATH);
  return library;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Plugin();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reliability::RunLoadedCallSequence(Plugin(), data, size);
  return 0;
}
