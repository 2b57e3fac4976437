#include "scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

#include "scene_fft.h"
#include "scene_signals.h"

namespace scenes {

using Spectrum = std::vector<std::complex<double>>;
using Responses = std::vector<std::vector<double>>;

// One signal through its responses, by overlap-add: frames of `hop` samples (a static source)
// or Hann-windowed frames of 2 x hop at a hop's step (a moving one, each frame through the
// responses at its centre, so that neighbouring responses cross-fade).
class SourceConvolver {
 public:
  using ResponsesAt = std::function<Responses(double seconds)>;

  SourceConvolver(std::unique_ptr<SignalStream> signal, size_t mics, int32_t rate, size_t hop,
                  size_t maxResponseLength, const Responses* fixed, ResponsesAt moving)
      : signal_(std::move(signal)),
        mics_(mics),
        rate_(rate),
        hop_(hop),
        frame_(moving ? 2 * hop : hop),
        plan_(NextPowerOfTwo(frame_ + maxResponseLength)),
        moving_(std::move(moving)),
        history_(frame_, 0.0),
        accumulator_(mics, std::vector<double>(plan_.size() + hop, 0.0)),
        ready_(mics, std::vector<double>(hop, 0.0)),
        readyPosition_(hop) {
    if (fixed) spectra_ = SpectraOf(*fixed);
    frameStart_ = -static_cast<long long>(hop_);
    // A moving source starts with a frame reaching back a hop before the scene, so that the
    // first hop gets both of its cross-fading frames.
    if (moving_) {
      signal_->Fill(history_.data() + hop_, hop_);
      ProcessFrame();
    }
  }

  // Adds the next `count` samples of every microphone into out[m][offset...].
  void Add(size_t count, std::vector<std::vector<double>>& out, size_t offset) {
    while (count > 0) {
      if (readyPosition_ == hop_) NextFrame();
      const size_t n = std::min(count, hop_ - readyPosition_);
      for (size_t m = 0; m < mics_; ++m) {
        for (size_t i = 0; i < n; ++i) out[m][offset + i] += ready_[m][readyPosition_ + i];
      }
      readyPosition_ += n;
      offset += n;
      count -= n;
    }
  }

 private:
  std::vector<Spectrum> SpectraOf(const Responses& responses) const {
    // Two real responses share one complex transform: one in the real part, one in the
    // imaginary part; the products are separated again in the inverse transform.
    std::vector<Spectrum> spectra;
    for (size_t m = 0; m < mics_; m += 2) {
      Spectrum s(plan_.size(), 0.0);
      for (size_t t = 0; t < responses[m].size(); ++t) s[t] = responses[m][t];
      if (m + 1 < mics_) {
        for (size_t t = 0; t < responses[m + 1].size(); ++t)
          s[t] += std::complex<double>(0.0, responses[m + 1][t]);
      }
      plan_.Transform(s, false);
      spectra.push_back(std::move(s));
    }
    return spectra;
  }

  void NextFrame() {
    if (moving_) {
      std::copy(history_.begin() + static_cast<long>(hop_), history_.end(), history_.begin());
      signal_->Fill(history_.data() + hop_, hop_);
    } else {
      signal_->Fill(history_.data(), hop_);
    }
    frameStart_ += static_cast<long long>(hop_);
    ProcessFrame();
  }

  void ProcessFrame() {
    const size_t n = plan_.size();
    Spectrum x(n, 0.0);
    for (size_t i = 0; i < frame_; ++i) {
      const double w = moving_ ? 0.5 * (1.0 - std::cos(std::numbers::pi * static_cast<double>(i) /
                                                       static_cast<double>(hop_)))
                               : 1.0;
      x[i] = w * history_[i];
    }
    plan_.Transform(x, false);
    const std::vector<Spectrum>* spectra = &spectra_;
    std::vector<Spectrum> local;
    if (moving_) {
      const double centre = (static_cast<double>(frameStart_) + static_cast<double>(hop_)) / rate_;
      local = SpectraOf(moving_(centre));
      spectra = &local;
    }
    // The product of the frame's spectrum with the packed pair (A + iB) is X A + i X B, whose
    // inverse transform is a + i b for real a = x * ra and b = x * rb.
    Spectrum y(n);
    const double scale = 1.0 / static_cast<double>(n);
    for (size_t pair = 0; pair < spectra->size(); ++pair) {
      const Spectrum& h = (*spectra)[pair];
      for (size_t k = 0; k < n; ++k) y[k] = x[k] * h[k];
      plan_.Transform(y, true);
      const size_t m = 2 * pair;
      std::vector<double>& a = accumulator_[m];
      for (size_t i = 0; i < n; ++i) a[i] += y[i].real() * scale;
      if (m + 1 < mics_) {
        std::vector<double>& b = accumulator_[m + 1];
        for (size_t i = 0; i < n; ++i) b[i] += y[i].imag() * scale;
      }
    }
    // The first hop of the accumulator has had every frame that reaches it.
    for (size_t m = 0; m < mics_; ++m) {
      std::vector<double>& a = accumulator_[m];
      std::copy(a.begin(), a.begin() + static_cast<long>(hop_), ready_[m].begin());
      std::copy(a.begin() + static_cast<long>(hop_), a.end(), a.begin());
      std::fill(a.end() - static_cast<long>(hop_), a.end(), 0.0);
    }
    // Samples before the scene's start (the first frame of a moving source) are dropped.
    readyPosition_ = frameStart_ < 0 ? hop_ : 0;
  }

  std::unique_ptr<SignalStream> signal_;
  size_t mics_;
  double rate_;
  size_t hop_, frame_;
  FftPlan plan_;
  ResponsesAt moving_;
  std::vector<Spectrum> spectra_;
  std::vector<double> history_;
  Responses accumulator_, ready_;
  size_t readyPosition_ = 0;
  long long frameStart_ = 0;
};

namespace {

// A static source's hop: the response length rounded up to a power of two (at least 1024), so
// that each transform of twice that length yields a hop of output.
size_t StaticHop(size_t responseLength) {
  return std::max<size_t>(1024, NextPowerOfTwo(responseLength));
}

// A moving source's responses are recomputed every hop: a power of two near 40 ms.
size_t MovingHop(int32_t rate) {
  const size_t target = static_cast<size_t>(0.04 * rate);
  const size_t up = NextPowerOfTwo(std::max<size_t>(target, 16));
  return up - target < target - up / 2 ? up : up / 2;
}

double MeanEnergy(const Responses& responses) {
  double energy = 0.0;
  for (const auto& r : responses) {
    for (double v : r) energy += v * v;
  }
  return energy / static_cast<double>(responses.size());
}

// Directions of the diffuse field: their cosines to the array's axis spread evenly over -1..1,
// which is how directions uniform over a sphere look to a line array.
constexpr int kDiffuseDirections = 24;

}  // namespace

SceneRenderer::SceneRenderer(const RoomScene& scene)
    : scene_(scene), mics_(scene.mics), frames_(std::llround(scene.seconds * scene.sampleRate)) {
  const ArrayPlacement array = PlacementOf(scene);
  const std::vector<Point> mics = MicrophonePositions(array);
  const Room room = RoomOf(scene);
  const int32_t rate = scene.sampleRate;
  staticResponses_.resize(scene.sources.size());
  double sourcePower = 0.0;
  for (size_t s = 0; s < scene.sources.size(); ++s) {
    auto responsesAt = [sceneCopy = scene, s, room, mics, rate, array](double seconds) {
      if (!sceneCopy.room)
        return PlaneWaveResponses(array, TrueDirection(sceneCopy, s, seconds), rate);
      const Point p = SourcePositionAt(sceneCopy, s, seconds).value_or(array.centre);
      return RoomResponses(room, p, mics, rate, sceneCopy.sources[s].distance);
    };
    const RoomSceneSource& src = scene.sources[s];
    if (src.startDegrees != src.endDegrees) {
      const Responses first = responsesAt(0.0);
      sourcePower += MeanEnergy(first);
      movingLength_.push_back(scene.room ? MaxRoomResponseLength(room, rate) : first[0].size());
      moving_.push_back(responsesAt);
    } else {
      staticResponses_[s] = responsesAt(0.0);
      sourcePower += MeanEnergy(staticResponses_[s]);
      movingLength_.push_back(0);
      moving_.push_back(nullptr);
    }
  }
  if (std::isfinite(scene.diffuseSnrDb) && sourcePower > 0.0) {
    const double power = sourcePower / std::pow(10.0, scene.diffuseSnrDb / 10.0);
    const double gain = std::sqrt(power / kDiffuseDirections);
    for (int k = 0; k < kDiffuseDirections; ++k) {
      const double cosine = -1.0 + (2.0 * k + 1.0) / kDiffuseDirections;
      Responses r = PlaneWaveResponsesByCosine(array, cosine, rate);
      for (auto& channel : r) {
        for (double& v : channel) v *= gain;
      }
      staticResponses_.push_back(std::move(r));
    }
  }
  if (std::isfinite(scene.snrDb) && sourcePower > 0.0)
    noiseSigma_ = std::sqrt(sourcePower / std::pow(10.0, scene.snrDb / 10.0));
  Rewind();
}

void SceneRenderer::Rewind() {
  const RoomScene& scene = scene_;
  const int32_t rate = scene.sampleRate;
  const size_t count = static_cast<size_t>(mics_);
  convolvers_.clear();
  for (size_t s = 0; s < scene.sources.size(); ++s) {
    const RoomSceneSource& src = scene.sources[s];
    std::unique_ptr<SignalStream> signal =
        src.recording ? src.recording() : MakeSignalStream(src.signal, rate, s, scene.seed);
    if (src.bursts)
      signal = Gated(std::move(signal), BurstIntervals(scene.seconds, scene.seed, s), rate);
    if (moving_[s]) {
      convolvers_.push_back(std::make_unique<SourceConvolver>(
          std::move(signal), count, rate, MovingHop(rate), movingLength_[s], nullptr, moving_[s]));
    } else {
      const size_t length = staticResponses_[s][0].size();
      convolvers_.push_back(std::make_unique<SourceConvolver>(std::move(signal), count, rate,
                                                              StaticHop(length), length,
                                                              &staticResponses_[s], nullptr));
    }
  }
  for (size_t k = scene.sources.size(); k < staticResponses_.size(); ++k) {
    const Responses& r = staticResponses_[k];
    convolvers_.push_back(std::make_unique<SourceConvolver>(
        MakeSignalStream(SignalKind::Noise, rate, 100 + k, scene.seed), count, rate, 1024,
        r[0].size(), &r, nullptr));
  }
  noiseEngine_ = SceneEngine(scene.seed, 3, 0);
  work_.assign(count, {});
  rendered_ = 0;
}

SceneRenderer::~SceneRenderer() = default;

const std::vector<std::vector<double>>& SceneRenderer::StaticResponses(size_t source) const {
  return staticResponses_[source];
}

size_t SceneRenderer::Render(size_t count, std::vector<double>& interleaved) {
  const size_t n =
      static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), frames_ - rendered_));
  for (auto& channel : work_) channel.assign(n, 0.0);
  for (auto& convolver : convolvers_) convolver->Add(n, work_, 0);
  const size_t mics = static_cast<size_t>(mics_);
  interleaved.resize(n * mics);
  for (size_t t = 0; t < n; ++t) {
    for (size_t m = 0; m < mics; ++m) {
      double v = work_[m][t];
      if (noiseSigma_ > 0.0) v += noiseSigma_ * NextGaussian(noiseEngine_);
      interleaved[t * mics + m] = v;
    }
  }
  rendered_ += static_cast<int64_t>(n);
  return n;
}

std::vector<std::vector<double>> RenderRoomScene(const RoomScene& scene) {
  SceneRenderer renderer(scene);
  const size_t mics = static_cast<size_t>(renderer.channels());
  std::vector<std::vector<double>> channels(mics);
  std::vector<double> chunk;
  double peak = 0.0;
  while (const size_t n = renderer.Render(65536, chunk)) {
    for (size_t t = 0; t < n; ++t) {
      for (size_t m = 0; m < mics; ++m) {
        channels[m].push_back(chunk[t * mics + m]);
        peak = std::max(peak, std::abs(chunk[t * mics + m]));
      }
    }
  }
  if (peak > 0.0) {
    for (auto& channel : channels) {
      for (double& v : channel) v *= 0.5 / peak;
    }
  }
  return channels;
}

}  // namespace scenes
