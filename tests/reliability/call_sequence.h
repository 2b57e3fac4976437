// Runs a call sequence (sequence_codec.h) on one effect object, or on two twin objects that
// receive the same calls and must answer bit for bit alike, checking the invariants
// (invariants.h) after every call. An TestAllocator must be installed: the run also checks
// that Process and Reset allocate nothing and that unloading gives every block back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace reliability {

// The first byte of a sequence: its low four bits equal to this select twin objects (one
// sequence in sixteen, as twins cost twice as much).
inline constexpr uint8_t kTwinObjects = 1;

// The most operations one sequence runs; the rest of a longer input is ignored.
inline constexpr int kMaxOperations = 48;

// What a run did, for tests that hold seeds to their purpose.
struct SequenceSummary {
  int operations = 0;
  int processCalls = 0;        // Process calls made
  int processSkipped = 0;      // Process operations the host could not afford and skipped
  int allocationFailures = 0;  // allocation requests answered with null
};

SequenceSummary RunCallSequence(const uint8_t* data, size_t size);

}  // namespace reliability
