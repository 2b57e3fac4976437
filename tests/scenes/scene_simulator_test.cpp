/*
 * Checks the scene renderer against values worked out separately: a directly summed Fourier
 * transform, far-field geometry, power ratios and zero crossings. The delay tests render a scene,
 * measure the lag of a later channel against channel 0, and compare it with the lag that the
 * source angle implies. Tests of geometry or signal character ask for an infinite signal-to-noise
 * ratio, so that sensor noise does not blur the result. Fields that a test leaves unset keep the
 * defaults of Scene, and some expected numbers depend on them.
 */
#include "scene_simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "measured_delay.h"
#include "scene_fft.h"

namespace scenes {
namespace {

using Spectrum = std::vector<std::complex<double>>;

double ExpectedDelay(const Scene& scene, int32_t m, double degrees) {
  return m * scene.spacing * std::sin(degrees * std::numbers::pi / 180.0) / kSpeedOfSound *
         scene.sampleRate;
}

// The range is not checked, so the caller must keep start + length within x.
std::vector<double> Slice(const std::vector<double>& x, size_t start, size_t length) {
  return std::vector<double>(x.begin() + static_cast<long>(start),
                             x.begin() + static_cast<long>(start + length));
}

TEST(SceneFft, MatchesDirectTransform) {
  // Lengths 1 and 2 cover the transforms with no stage and with a single stage.
  for (size_t n : {1u, 2u, 8u, 64u, 256u}) {
    Spectrum x(n);
    for (size_t i = 0; i < n; ++i)
      x[i] = {std::sin(0.7 * static_cast<double>(i * i) + 0.3),
              std::cos(1.3 * static_cast<double>(i))};
    Spectrum fast = x;
    FftInPlace(fast, false);
    double worst = 0.0;
    for (size_t k = 0; k < n; ++k) {
      // Summed in long double, so where that type is wider than double the reference carries less
      // rounding than the transform under test.
      std::complex<long double> sum = 0.0L;
      for (size_t t = 0; t < n; ++t) {
        // The exponential repeats every n steps, so k * t is reduced modulo n while still an exact
        // integer. The angle stays within one turn and loses no precision for large products.
        const long double angle = -2.0L * std::numbers::pi_v<long double> *
                                  static_cast<long double>(k * t % n) / static_cast<long double>(n);
        sum += std::complex<long double>(x[t].real(), x[t].imag()) * std::polar(1.0L, angle);
      }
      worst = std::max(worst,
                       std::abs(fast[k] - std::complex<double>(static_cast<double>(sum.real()),
                                                               static_cast<double>(sum.imag()))));
    }
    // Rounding grows with the number of stages; the inputs are of order 1 and N terms add up.
    EXPECT_LT(worst, 1e-13 * static_cast<double>(n)) << n;
    // The inverse is unscaled: a round trip returns n times the input, hence the division by n
    // below.
    FftInPlace(fast, true);
    for (size_t i = 0; i < n; ++i)
      EXPECT_NEAR(std::abs(fast[i] / static_cast<double>(n) - x[i]), 0.0, 1e-13) << n;
  }
}

TEST(SceneSimulator, StaticSourceDelaysMatchGeometry) {
  struct Case {
    int32_t mics;
    double spacing;
    int32_t rate;
    double degrees;
    SignalKind kind;
  };
  // The 1 kHz tone repeats every 48 samples, so its correlation has many equal peaks. Its largest
  // lag here is about 4.8 samples, which makes the search limit 7, well inside half a period, and
  // the right peak is the only one in reach.
  for (const Case c : {Case{4, 0.05, 48000, 30.0, SignalKind::Noise},
                       Case{4, 0.05, 48000, -45.0, SignalKind::Speech},
                       Case{2, 0.10, 16000, 70.0, SignalKind::Noise},
                       Case{8, 0.02, 44100, -10.0, SignalKind::Noise},
                       Case{3, 0.05, 48000, 20.0, SignalKind::Tone},
                       Case{4, 0.05, 48000, 0.0, SignalKind::Noise}}) {
    Scene scene;
    scene.mics = c.mics;
    scene.spacing = c.spacing;
    scene.sampleRate = c.rate;
    scene.seconds = 0.5;
    scene.snrDb = std::numeric_limits<double>::infinity();
    scene.sources = {{c.degrees, c.degrees, c.kind}};
    const auto channels = RenderScene(scene);
    ASSERT_EQ(channels.size(), static_cast<size_t>(c.mics));
    // Microphone 0 is the reference, so the comparison starts at 1.
    for (int32_t m = 1; m < c.mics; ++m) {
      const double expected = ExpectedDelay(scene, m, c.degrees);
      // Two samples beyond the expected lag leave room for a peak on the wrong side to show up as
      // an error, and keep the search range non-empty at 0 degrees, where the limit is 2.
      const int maxLag = static_cast<int>(std::ceil(std::abs(expected))) + 2;
      EXPECT_NEAR(MeasureDelay(channels[0], channels[static_cast<size_t>(m)], maxLag), expected,
                  0.02)
          << "mics " << c.mics << " angle " << c.degrees << " microphone " << m;
    }
  }
}

TEST(SceneSimulator, SweepingSourceDelayFollowsTheAngle) {
  Scene scene;
  scene.mics = 4;
  scene.spacing = 0.05;
  scene.sampleRate = 48000;
  scene.seconds = 2.0;
  scene.snrDb = std::numeric_limits<double>::infinity();
  scene.sources = {{-60.0, 60.0, SignalKind::Noise}};
  const auto channels = RenderScene(scene);
  ASSERT_EQ(channels.size(), 4u);
  const size_t window = 2048;
  for (double t : {0.25, 0.7, 1.0, 1.4, 1.75}) {
    // Centres the window on t: 0.25 s gives 12000 - 1024 = 10976. The times must stay at least
    // half a window from both ends, because start is unsigned and Slice does not check its range.
    const size_t start = static_cast<size_t>(t * scene.sampleRate) - window / 2;
    // At 0.25 s the sweep has done an eighth of its 120 degrees and stands at -45, about -14.8
    // samples at microphone 3. The search limit of 24 also covers the extremes, about 18.1 samples
    // at 60 degrees.
    const double expected = ExpectedDelay(scene, 3, TrueDirection(scene, 0, t));
    // Within the window the angle moves by about 2.5 degrees; the correlation sees its middle.
    EXPECT_NEAR(
        MeasureDelay(Slice(channels[0], start, window), Slice(channels[3], start, window), 24),
        expected, 0.1)
        << "at " << t << " s";
  }
}

TEST(SceneSimulator, SensorNoiseHasTheRequestedPower) {
  for (double snr : {0.0, 10.0, 30.0}) {
    Scene scene;
    scene.seconds = 1.0;
    scene.sources = {{25.0, 25.0, SignalKind::Noise}, {-40.0, -40.0, SignalKind::Speech}};
    scene.snrDb = std::numeric_limits<double>::infinity();
    const auto clean = RenderScene(scene);
    scene.snrDb = snr;
    const auto noisy = RenderScene(scene);
    // The sources come first from the seed, so the noisy scene is the clean one, scaled, plus
    // the noise: the least-squares gain separates the two.
    double cross = 0.0, cleanPower = 0.0;
    for (size_t m = 0; m < clean.size(); ++m) {
      for (size_t t = 0; t < clean[m].size(); ++t) {
        cross += noisy[m][t] * clean[m][t];
        cleanPower += clean[m][t] * clean[m][t];
      }
    }
    // Least-squares fit of noisy = gain * clean + noise. It works because noise independent of the
    // sources adds almost nothing to the cross sum over this many samples.
    const double gain = cross / cleanPower;
    double noisePower = 0.0;
    for (size_t m = 0; m < clean.size(); ++m) {
      for (size_t t = 0; t < clean[m].size(); ++t)
        noisePower += std::pow(noisy[m][t] - gain * clean[m][t], 2);
    }
    // The signal inside the noisy scene is gain * clean, so its power needs the factor gain
    // squared; without it the change of level between the two renderings would count as an error
    // in the ratio.
    const double measured = 10.0 * std::log10(gain * gain * cleanPower / noisePower);
    EXPECT_NEAR(measured, snr, 0.1) << snr;
  }
}

TEST(SceneSimulator, SameSeedSameScene) {
  Scene scene;
  scene.mics = 3;
  scene.seconds = 0.25;
  scene.sources = {{10.0, 10.0, SignalKind::Noise}, {-30.0, 50.0, SignalKind::Speech}};
  const auto first = RenderScene(scene);
  const auto again = RenderScene(scene);
  scene.seed = 2;
  const auto other = RenderScene(scene);
  ASSERT_EQ(first.size(), 3u);
  // A quarter of a second at the default 48000 Hz.
  EXPECT_EQ(first[0].size(), 12000u);
  // Exact equality of every sample, with no tolerance.
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  double peak = 0.0;
  for (const auto& channel : first)
    for (double v : channel) peak = std::max(peak, std::abs(v));
  // The peak is taken over all channels together, so a single channel may stay below 0.5.
  EXPECT_DOUBLE_EQ(peak, 0.5);
}

TEST(SceneSimulator, SignalKindsHaveTheirCharacter) {
  Scene scene;
  scene.mics = 2;
  scene.seconds = 2.0;
  scene.snrDb = std::numeric_limits<double>::infinity();
  // Short-time power over 10 ms frames: speech has pauses (a loud-to-quiet range above 30 dB),
  // steady noise and a tone do not (below 3 dB).
  struct Case {
    SignalKind kind;
    bool pauses;
  };
  for (const Case c : {Case{SignalKind::Noise, false}, Case{SignalKind::Speech, true},
                       Case{SignalKind::Tone, false}}) {
    scene.sources = {{0.0, 0.0, c.kind}};
    const auto channels = RenderScene(scene);
    double loud = 0.0, quiet = std::numeric_limits<double>::infinity();
    // 480 samples are 10 ms at the default rate, ten whole periods of the tone, so its frame power
    // does not depend on phase. A partial last frame is skipped because its lower power would look
    // like a pause.
    for (size_t start = 0; start + 480 <= channels[0].size(); start += 480) {
      double power = 0.0;
      for (size_t t = start; t < start + 480; ++t) power += channels[0][t] * channels[0][t];
      loud = std::max(loud, power);
      quiet = std::min(quiet, power);
    }
    // The floor avoids a division by zero when a frame is completely silent; such a frame still
    // gives a very large range.
    const double rangeDb = 10.0 * std::log10(loud / std::max(quiet, 1e-300));
    if (c.pauses)
      EXPECT_GT(rangeDb, 30.0);
    else
      EXPECT_LT(rangeDb, 3.0);
  }
  // The tone sits at 1 kHz: its zero crossings come every half millisecond.
  scene.sources = {{0.0, 0.0, SignalKind::Tone}};
  const auto tone = RenderScene(scene)[0];
  int crossings = 0;
  // Two sign changes per period, 1000 periods per second and 2 seconds make 4000. A sample of
  // exactly zero counts as positive, so touching zero is not counted twice.
  for (size_t t = 1; t < tone.size(); ++t) crossings += (tone[t - 1] < 0.0) != (tone[t] < 0.0);
  EXPECT_NEAR(crossings, 4000, 4);
}

TEST(SceneSimulator, TrueDirectionMovesLinearly) {
  Scene scene;
  scene.seconds = 8.0;
  scene.sources = {{-60.0, 60.0, SignalKind::Speech}, {20.0, 20.0, SignalKind::Noise}};
  struct Case {
    size_t source;
    double seconds, degrees;
  };
  for (const Case c :
       {Case{0, 0.0, -60.0}, Case{0, 2.0, -30.0}, Case{0, 4.0, 0.0}, Case{0, 8.0, 60.0},
        Case{0, 9.0, 60.0}, Case{0, -1.0, -60.0}, Case{1, 3.0, 20.0}}) {
    // Source 0 turns 120 degrees in 8 s, or 15 per second: at 2 s it stands at -60 + 30 = -30.
    // Times before the start or after the end hold the nearest end angle.
    EXPECT_DOUBLE_EQ(TrueDirection(scene, c.source, c.seconds), c.degrees)
        << c.source << " at " << c.seconds;
  }
  // Index 2 is one past the last of the two sources, and the answer is NaN rather than an angle.
  EXPECT_TRUE(std::isnan(TrueDirection(scene, 2, 1.0)));
}

TEST(SceneSimulator, EmptyForAnImpossibleScene) {
  struct Case {
    int32_t mics, rate;
    double seconds;
  };
  // Each row spoils one field and keeps the others usable, so a failure points at the check
  // concerned.
  for (const Case c :
       {Case{0, 48000, 1.0}, Case{4, 0, 1.0}, Case{4, 48000, 0.0}, Case{4, 48000, -1.0}}) {
    Scene scene;
    scene.mics = c.mics;
    scene.sampleRate = c.rate;
    scene.seconds = c.seconds;
    scene.sources = {{0.0, 0.0, SignalKind::Noise}};
    EXPECT_TRUE(RenderScene(scene).empty()) << c.mics << " " << c.rate << " " << c.seconds;
  }
}

}  // namespace
}  // namespace scenes
