/*
 * Produces source signals chunk by chunk, with the state needed to continue held inside each
 * stream, so the samples do not depend on how calls to Fill are split. MakeSignalStream picks the
 * generator and seeds it through SceneEngine; speech also gets a gain measured once per sampling
 * rate. Gated wraps a stream and multiplies it by a gate over time intervals, such as those from
 * BurstIntervals. Streams only run forward: starting over takes a new one made from the same seed.
 */
#include "signal_streams.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include "scene_signals.h"

namespace scenes {
namespace {

double Uniform(std::mt19937& engine, double low, double high) {
  return low + (high - low) * ((static_cast<double>(engine()) + 0.5) / 4294967296.0);
}

class NoiseStream : public SignalStream {
 public:
  explicit NoiseStream(std::mt19937 engine) : engine_(engine) {}
  void Fill(double* out, size_t n) override {
    for (size_t i = 0; i < n; ++i) out[i] = NextGaussian(engine_);
  }

 private:
  std::mt19937 engine_;
};

class ToneStream : public SignalStream {
 public:
  ToneStream(double hz, int32_t rate, double phase)
      : step_(hz / static_cast<double>(rate)), phase_(phase) {}
  void Fill(double* out, size_t n) override {
    for (size_t i = 0; i < n; ++i) {
      out[i] = std::sqrt(2.0) * std::sin(2.0 * std::numbers::pi * cycle_ + phase_);
      // The cycle is kept in [0, 1) so that the argument stays small and exact for hours.
      cycle_ += step_;
      // One subtraction is enough while the frequency is below the sampling rate, as then step_ is
      // below 1.
      if (cycle_ >= 1.0) cycle_ -= 1.0;
    }
  }

 private:
  double step_, phase_, cycle_ = 0.0;
};

// A second-order section, transposed direct form II.
struct Biquad {
  double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
  double Step(double x) {
    const double y = b0 * x + z1;
    // z1 takes the old z2, so it must be updated before z2 is.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// Butterworth high-pass of order 2 at `hz`, by the bilinear transform.
Biquad HighPass(double hz, double rate) {
  // The tangent pre-warps the cut-off so that it lands on hz exactly; hz must stay below half the
  // rate.
  const double k = std::tan(std::numbers::pi * hz / rate), q = std::sqrt(0.5);
  const double norm = 1.0 / (1.0 + k / q + k * k);
  return {norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm, (1.0 - k / q + k * k) * norm};
}

// First-order low-pass at `hz`, by the bilinear transform.
Biquad LowPass(double hz, double rate) {
  const double k = std::tan(std::numbers::pi * hz / rate);
  const double norm = 1.0 / (1.0 + k);
  return {k * norm, k * norm, 0.0, (k - 1.0) * norm, 0.0};
}

// Speech-like: shaped noise under a syllable envelope (raised-cosine bursts of random length and
// level, with gaps and pauses).
class SpeechStream : public SignalStream {
 public:
  SpeechStream(int32_t rate, std::mt19937 engine)
      : rate_(static_cast<double>(rate)),
        engine_(engine),
        highPass_(HighPass(200.0, rate_)),
        lowPass_(LowPass(700.0, rate_)),
        gain_(1.0) {
    // At least one sample of gap, since a syllable's length and level are drawn only when the gap
    // counts down to 0.
    gap_ = std::max<size_t>(1, static_cast<size_t>(Uniform(engine_, 0.0, 0.05) * rate_));
    untilPause_ = 4 + static_cast<int>(engine_() % 4);
  }
  void Calibrate(double gain) { gain_ = gain; }
  void Fill(double* out, size_t n) override {
    for (size_t i = 0; i < n; ++i) {
      const double shaped = lowPass_.Step(highPass_.Step(NextGaussian(engine_)));
      out[i] = gain_ * shaped * Envelope();
    }
  }

 private:
  double Envelope() {
    if (gap_ > 0) {
      --gap_;
      // The last silent sample also draws the next syllable, which starts on the next call: a gap_
      // of 3 gives three zeros, then position_ 0.
      if (gap_ == 0) {
        duration_ = std::max<size_t>(2, static_cast<size_t>(Uniform(engine_, 0.12, 0.30) * rate_));
        level_ = Uniform(engine_, 0.5, 1.0);
        position_ = 0;
      }
      return 0.0;
    }
    const double phase =
        2.0 * std::numbers::pi * static_cast<double>(position_) / static_cast<double>(duration_);
    const double value = level_ * 0.5 * (1.0 - std::cos(phase));
    if (++position_ == duration_) {
      double gap = Uniform(engine_, 0.03, 0.12);
      if (--untilPause_ == 0) {
        gap = Uniform(engine_, 0.25, 0.5);
        untilPause_ = 4 + static_cast<int>(engine_() % 4);
      }
      // A gap of 0 would leave position_ at duration_; the next increment would step past it and
      // the equality test above would not end the syllable.
      gap_ = std::max<size_t>(1, static_cast<size_t>(gap * rate_));
    }
    return value;
  }

  // Declared before the filters because members are initialised in this order and both filters
  // read it.
  double rate_;
  std::mt19937 engine_;
  Biquad highPass_, lowPass_;
  double gain_;
  size_t gap_ = 0, duration_ = 2, position_ = 0;
  double level_ = 1.0;
  int untilPause_ = 4;
};

// The gain that gives the speech stream unit mean power, measured once per rate over 30 s of a
// fixed seed.
double SpeechGain(int32_t rate) {
  static std::mutex mutex;
  static std::map<int32_t, double> gains;
  // The lock is held through the measurement, so a second thread asking for the same rate waits
  // and then finds the stored gain.
  std::lock_guard<std::mutex> lock(mutex);
  auto found = gains.find(rate);
  if (found != gains.end()) return found->second;
  SpeechStream probe(rate, std::mt19937(12345));
  const size_t n = static_cast<size_t>(rate) * 30;
  std::vector<double> x(n);
  probe.Fill(x.data(), n);
  double power = 0.0;
  for (double v : x) power += v * v;
  const double gain = power > 0.0 ? 1.0 / std::sqrt(power / static_cast<double>(n)) : 1.0;
  gains[rate] = gain;
  return gain;
}

// Multiplies an inner stream by a gate. The intervals must be in time order and must not overlap,
// because next_ only moves forward.
class GatedStream : public SignalStream {
 public:
  GatedStream(std::unique_ptr<SignalStream> inner, std::vector<Interval> intervals, int32_t rate)
      : inner_(std::move(inner)), intervals_(std::move(intervals)), rate_(rate) {}
  void Fill(double* out, size_t n) override {
    // The inner stream advances while the gate is closed too, so its samples stay tied to time.
    inner_->Fill(out, n);
    const double ramp = 0.01;
    for (size_t i = 0; i < n; ++i, ++t_) {
      const double time = static_cast<double>(t_) / rate_;
      while (next_ < intervals_.size() && intervals_[next_].end < time) ++next_;
      double gate = 0.0;
      if (next_ < intervals_.size() && time >= intervals_[next_].start) {
        const double inside =
            std::min(time - intervals_[next_].start, intervals_[next_].end - time);
        // Halfway up the ramp, 5 ms from an end, the gate is 0.5 x (1 - cos(pi / 2)) = 0.5.
        gate = inside >= ramp ? 1.0 : 0.5 * (1.0 - std::cos(std::numbers::pi * inside / ramp));
      }
      out[i] *= gate;
    }
  }

 private:
  std::unique_ptr<SignalStream> inner_;
  std::vector<Interval> intervals_;
  double rate_;
  size_t next_ = 0;
  long long t_ = 0;
};

}  // namespace

std::mt19937 SceneEngine(uint32_t seed, uint32_t purpose, size_t index) {
  // Purpose 1 is used here for signals and 2 for bursts, so a source's burst times do not shift
  // its samples.
  std::seed_seq sequence{seed, purpose, static_cast<uint32_t>(index)};
  return std::mt19937(sequence);
}

std::unique_ptr<SignalStream> MakeSignalStream(SignalKind kind, int32_t sampleRate,
                                               size_t sourceIndex, uint32_t seed) {
  std::mt19937 engine = SceneEngine(seed, 1, sourceIndex);
  switch (kind) {
    case SignalKind::Noise: return std::make_unique<NoiseStream>(engine);
    case SignalKind::Speech: {
      auto speech = std::make_unique<SpeechStream>(sampleRate, engine);
      speech->Calibrate(SpeechGain(sampleRate));
      return speech;
    }
    case SignalKind::Tone:
      return std::make_unique<ToneStream>(1000.0 + 370.0 * static_cast<double>(sourceIndex),
                                          sampleRate, Uniform(engine, 0.0, 2.0 * std::numbers::pi));
  }
  // Reached only by a value outside the enumeration, which is treated as noise.
  return std::make_unique<NoiseStream>(engine);
}

std::vector<Interval> BurstIntervals(double seconds, uint32_t seed, size_t sourceIndex) {
  std::mt19937 engine = SceneEngine(seed, 2, sourceIndex);
  std::vector<Interval> intervals;
  double t = Uniform(engine, 0.0, 0.3);
  while (t < seconds) {
    const double end = std::min(seconds, t + Uniform(engine, 0.8, 2.5));
    intervals.push_back({t, end});
    // The pause of at least 0.3 s keeps the intervals ordered and apart, as GatedStream needs.
    t = end + Uniform(engine, 0.3, 1.2);
  }
  return intervals;
}

std::unique_ptr<SignalStream> Gated(std::unique_ptr<SignalStream> stream,
                                    std::vector<Interval> intervals, int32_t sampleRate) {
  return std::make_unique<GatedStream>(std::move(stream), std::move(intervals), sampleRate);
}

}  // namespace scenes
