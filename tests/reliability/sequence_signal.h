// The signals of a call sequence's Process operations: how the bytes of an input become the
// samples of every input pin, the same for every object that receives them.
#pragma once

#include <cstdint>
#include <vector>

#include "sequence_codec.h"

namespace reliability {

// What output buffers hold before Process, so that an untouched pin can be told from a written
// one. No signal sample has these bits: a copy pin that repeats its input is always written.
inline constexpr double kUntouched = -77777.0;

struct Signal {
  SignalKind kind = SignalKind::Silence;
  double amplitude = 0.0;
  int32_t delay = 0;
  uint8_t frequency = 0, noise = 0;
  std::vector<double> raw;
  double special = 0.0;
  int64_t stride = 1;
  uint8_t dropMask = 0;  // bit i: output pin i gets no buffer
};

Signal ReadSignal(SequenceReader& in);

// Sample t of microphone mic; never the bits of kUntouched.
double Sample(const Signal& s, int64_t mic, int64_t t);

// Recorded scenes, channels[m][t] at full scale 1.0, that plane-wave signals play instead of
// their synthetic waves once given: the signal's frequency byte picks the scene, its delay an
// offset into it, and its amplitude and noise apply as to the waves. Set once, before any
// sequence runs; microphones beyond a scene's repeat its channels.
void PlayRecordings(std::vector<std::vector<std::vector<double>>> scenes);

}  // namespace reliability
