/*
 * Decodes a signal description once, then computes any sample of it on demand from the
 * description, the microphone and the time. Nothing is remembered between samples, so they can be
 * asked for in any order and repeated; the one shared state is the set of recordings, which must
 * not change while sequences are being compared.
 */
#include "sequence_signal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace reliability {

Signal ReadSignal(SequenceReader& in) {
  Signal s;
  s.kind = static_cast<SignalKind>(in.Byte() % static_cast<uint8_t>(SignalKind::Count));
  switch (s.kind) {
    case SignalKind::Silence: break;
    case SignalKind::PlaneWave:
    case SignalKind::Sprinkled:
      s.amplitude = in.Double();
      s.delay = static_cast<int8_t>(in.Byte());
      s.frequency = in.Byte();
      s.noise = in.Byte();
      if (s.kind == SignalKind::Sprinkled) {
        s.special = in.Double();
        // Widening before abs matters for INT32_MIN, whose magnitude does not fit 32 bits. The
        // stride ends up in 1 to 4096, never 0, since RawSample divides by it; -4097 gives 2.
        s.stride = std::abs(static_cast<int64_t>(in.Int())) % 4096 + 1;
      }
      break;
    case SignalKind::RawValues: {
      // At least one value is read, so the modulo by raw.size() in RawSample is never by zero.
      const int n = in.Byte() % 16 + 1;
      for (int i = 0; i < n; ++i) s.raw.push_back(in.Double());
      break;
    }
    case SignalKind::Constant: s.special = in.Double(); break;
    case SignalKind::Count: break;
  }
  s.dropMask = in.Byte();
  return s;
}

namespace {

std::vector<std::vector<std::vector<double>>>& Recordings() {
  static std::vector<std::vector<std::vector<double>>> scenes;
  return scenes;
}

// A uniform value in [-1, 1) from the position alone, so that every object sees the same noise.
double Noise(int64_t mic, int64_t t) {
  uint64_t x = static_cast<uint64_t>(t) * 0x9E3779B97F4A7C15ull ^
               static_cast<uint64_t>(mic) * 0xD1B54A32D192ED03ull;
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  // The top 53 bits divided by 2^52 lie in [0, 2), exactly representable in a double.
  return static_cast<double>(x >> 11) / 4503599627370496.0 - 1.0;
}

double RawSample(const Signal& s, int64_t mic, int64_t t) {
  switch (s.kind) {
    case SignalKind::PlaneWave:
    case SignalKind::Sprinkled: {
      if (s.kind == SignalKind::Sprinkled && t % s.stride == 0) return s.special;
      const double noise = s.noise / 255.0 * Noise(mic, t);
      const auto& scenes = Recordings();
      if (!scenes.empty()) {
        const auto& scene = scenes[s.frequency % scenes.size()];
        const auto& channel = scene[static_cast<size_t>(mic) % scene.size()];
        const int64_t length = static_cast<int64_t>(channel.size());
        // Adding the length after the first remainder makes a negative offset wrap: with length
        // 1000, t 0 and delay -1, -4801 leaves -801 and ends at 199. Scenes and channels must not
        // be empty.
        const int64_t at = ((t + int64_t{s.delay} * 4801) % length + length) % length;
        return s.amplitude * (channel[static_cast<size_t>(at)] + noise);
      }
      const double w = (s.frequency + 1) * 3.141592653589793 / 300.0;
      // Each microphone lags the previous one by delay samples; a negative delay makes it lead.
      const double u = static_cast<double>(t - mic * s.delay);
      const double wave = std::sin(w * u) + 0.5 * std::sin(2.3 * w * u + 1.0);
      return s.amplitude * (wave + noise);
    }
    case SignalKind::RawValues:
      return s.raw[static_cast<size_t>((t + mic * 7) % static_cast<int64_t>(s.raw.size()))];
    case SignalKind::Constant: return s.special;
    default: return 0.0;
  }
}

}  // namespace

void PlayRecordings(std::vector<std::vector<std::vector<double>>> scenes) {
  Recordings() = std::move(scenes);
}

double Sample(const Signal& s, int64_t mic, int64_t t) {
  const double v = RawSample(s, mic, t);
  // The marker itself, read from the input, becomes its neighbour.
  return std::memcmp(&v, &kUntouched, sizeof v) == 0 ? std::nextafter(v, 0.0) : v;
}

}  // namespace reliability
