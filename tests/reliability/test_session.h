// Small helpers for the reliability tests: typed settings, a plane wave on every microphone,
// and one Process whose output pins come back as one vector.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/in_process_host.h"

namespace reliability {

inline void SetInt(test_support::InProcessHost& h, int32_t id, int32_t v) {
  h.table().setProperty(h.effect(), id, &v, 0);
}
inline void SetDouble(test_support::InProcessHost& h, int32_t id, double v) {
  h.table().setProperty(h.effect(), id, &v, 0);
}
inline void SetByte(test_support::InProcessHost& h, int32_t id, uint8_t v) {
  h.table().setProperty(h.effect(), id, &v, 0);
}

inline int32_t GetInt(test_support::InProcessHost& h, int32_t id) {
  int32_t v = 0;
  h.table().getProperty(h.effect(), id, &v);
  return v;
}

// Two tones arriving at microphone m `delay` samples after microphone 0, loud enough for the
// activity detector, from sample `start` of the stream on. Amplitude 0 gives silence.
struct Wave {
  double amplitude = 20000.0;
  int32_t delay = 2;
};

inline double WaveSample(const Wave& w, int64_t mic, int64_t t) {
  const double u = static_cast<double>(t - mic * w.delay);
  return w.amplitude *
         (std::sin(0.07 * u) + 0.6 * std::sin(0.23 * u + 1.0) + 0.3 * std::sin(0.51 * u + 2.0));
}

// Fills every input pin from the wave (a serial pin holds the microphones one after another).
inline void FillInputs(test_support::InProcessHost& h, const Wave& w, int64_t start) {
  const int64_t length = h.values().bufferLength;
  for (int32_t i = 0; i < h.inputCount(); ++i) {
    std::vector<double>& buffer = h.inputBuffer(i);
    const bool oneChannel = h.input(i).dataType == QVPinOneChannel;
    for (size_t j = 0; j < buffer.size(); ++j) {
      const int64_t mic = oneChannel ? i : static_cast<int64_t>(j) / length;
      buffer[j] = WaveSample(w, mic, start + static_cast<int64_t>(j) % length);
    }
  }
}

// One Process on fresh buffers; returns every output pin's values, pin after pin.
inline std::vector<double> ProcessOnce(test_support::InProcessHost& h, const Wave& w, int64_t start,
                                       double untouched = -77777.0) {
  h.PrepareBuffers(untouched);
  FillInputs(h, w, start);
  h.Process();
  std::vector<double> out;
  for (int32_t i = 0; i < h.outputCount(); ++i)
    out.insert(out.end(), h.outputBuffer(i).begin(), h.outputBuffer(i).end());
  return out;
}

inline bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

}  // namespace reliability
