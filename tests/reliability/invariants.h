// What must hold after every host call, whatever the sequence of calls before it. A broken
// invariant is reported on stderr with the step that broke it, and the program aborts, so that
// a fuzzer keeps the input and a test program fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/in_process_host.h"

namespace reliability {

[[noreturn]] void Violation(const std::string& what);
// Where the run is, named in every report of a broken invariant.
void SetViolationContext(const std::string& where);

// Every property as GetProperty reports it, and the direction text.
struct PropertySnapshot {
  int32_t numMics, algorithm, numSources, blockLength, updateInterval, currentSource;
  double micDistance, smoothing;
  uint8_t ioStructure, cepstralPrefilter, preWhitening;
  std::string text;
  bool operator==(const PropertySnapshot& other) const;  // doubles compared bit for bit
};

// Reads every property, checking that each known identifier answers 1 within its limits, that
// an unknown identifier answers 0 and writes nothing, and that the direction text is
// zero-terminated inside its 1024 bytes and is either the frame-size warning or numSources
// directions.
PropertySnapshot CheckProperties(test_support::InProcessHost& host);

// The pin list the host was told agrees with what GetPinFormat and GetPinName answer now and
// with the settings (microphone count, layout, frames per host buffer).
void CheckPins(test_support::InProcessHost& host, const PropertySnapshot& p);

// After Process: on the DOA pin every slot below numSources holds a finite angle in [-90, 90]
// or 999 and every other slot 999; "Source Direction" holds such a value and repeats the chosen
// slot of the last frame, and each copy pin repeats its input. `untouched` is the value the output
// buffers held before the call; a pin is either wholly untouched or wholly written.
void CheckOutputs(test_support::InProcessHost& host, const PropertySnapshot& p, double untouched);

// Whether the object is missing storage its settings need (after an allocation failure).
bool StorageIncomplete(const test_support::InProcessHost& host);
// Whether the settings ask for more work than the work budget allows.
bool OverWorkBudget(const test_support::InProcessHost& host);

}  // namespace reliability
