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

// The first byte's bit 4 set lets a sequence make Process calls of any cost the plug-in's work
// budget admits and set arrays of any size. Clear (in most inputs), the host skips a Process
// estimated above kQuickProcessWork operations and the setting changes that build large
// storage (QuickHostSkips), so that most inputs take milliseconds and the fuzzer tries many;
// every legal setting stays within reach of the others.
inline constexpr uint8_t kCostlyCalls = 0x10;
inline constexpr double kQuickProcessWork = 1e7;

// Whether a quick sequence's host leaves out setting property `id` to `value`: more than 16
// microphones, more than 0.25 m between them, blocks longer than 2048 samples (the storage of
// the matrix methods grows with the microphones squared times the lags spacing allows).
inline bool QuickHostSkips(int32_t id, double value) {
  return (id == 0 && value > 16) || (id == 3 && value > 0.25) || (id == 9 && value > 2048);
}

// Whether a quick sequence's host leaves out a change to a sampling rate above 96 kHz.
inline bool QuickHostSkipsRate(int32_t rate) { return rate > 96000; }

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
