// The four two-microphone methods recover the direction of a broadband source on simulated
// arrays, through the loaded plug-in and the stand-in host, in both pin layouts.
//
// Tolerance. The methods measure the delay between the outer microphones, D = M - 1 spacings
// apart, to a fraction of a sample: the parabola through the correlation peak of a broadband
// source is off by at most about a fifth of a sample. A delay error of e samples moves
// u = sin(theta) by e * 343.7 / (D * spacing * rate), so the tolerance is the angle that a
// fifth of a sample makes at the true direction, plus half a degree of smoothing residue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "qvhost/qvhost.h"
#include "scene_simulator.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int32_t kBuffer = 4096;
constexpr int32_t kBlock = 1024;
constexpr double kFullScale = 32767.0;  // the host delivers 16-bit integer samples
constexpr double kLagErrorSamples = 0.2;
constexpr double kResidueDegrees = 0.5;

const qvhost::Library& Plugin() {
  static const qvhost::Library library(BS_PLUGIN_PATH);
  return library;
}

struct SceneCase {
  int32_t mics;
  double spacing;
  int32_t rate;
  double degrees;
};

std::vector<SceneCase> SceneTable() {
  std::vector<SceneCase> cases;
  for (int32_t mics : {2, 4, 8}) {
    for (double spacing : {0.05, 0.1}) {
      for (int32_t rate : {16000, 48000}) {
        for (double degrees : {-60.0, -25.0, 0.0, 35.0, 60.0})
          cases.push_back({mics, spacing, rate, degrees});
      }
    }
  }
  return cases;
}

double Tolerance(const SceneCase& c) {
  const double span = (c.mics - 1) * c.spacing * c.rate;
  const double du = kLagErrorSamples * scenes::kSpeedOfSound / span;
  const double u = std::sin(c.degrees / kDegreesPerRadian);
  const double high = std::asin(std::min(1.0, u + du)) * kDegreesPerRadian;
  const double low = std::asin(std::max(-1.0, u - du)) * kDegreesPerRadian;
  return std::max(high - c.degrees, c.degrees - low) + kResidueDegrees;
}

// Host buffers of the scene at integer full scale, rendered once per scene and duration.
const std::vector<std::vector<double>>& Recording(const SceneCase& c, double seconds) {
  static std::map<std::tuple<int32_t, double, int32_t, double, double>,
                  std::vector<std::vector<double>>>
      cache;
  auto& channels = cache[{c.mics, c.spacing, c.rate, c.degrees, seconds}];
  if (channels.empty()) {
    scenes::Scene scene;
    scene.mics = c.mics;
    scene.spacing = c.spacing;
    scene.sampleRate = c.rate;
    scene.seconds = seconds;
    scene.sources = {{c.degrees, c.degrees}};
    scene.snrDb = 30.0;
    scene.seed = 7;
    channels = scenes::RenderScene(scene);
    for (auto& m : channels) {
      for (double& v : m) v = std::round(v * kFullScale);
    }
  }
  return channels;
}

// Runs the recording through one plug-in instance; returns slot 0 of every frame.
std::vector<double> Directions(const SceneCase& c, int32_t code, uint8_t prefilter, uint8_t serial,
                               double seconds) {
  qvhost::HostAnswers answers;
  answers.bufferLength = kBuffer;
  answers.sampleRate = c.rate;
  auto instance = Plugin().Create(answers);
  instance->SetInt(0, c.mics);
  instance->SetDouble(3, c.spacing);
  instance->SetInt(4, code);
  instance->SetByte(5, prefilter);
  instance->SetByte(2, serial);
  instance->AdoptPinFormats(serial ? 1 : c.mics, serial ? 3 : c.mics + 2);
  const auto& channels = Recording(c, seconds);
  const auto buffers = static_cast<int32_t>(channels[0].size() / kBuffer);
  const int32_t doaPin = serial ? 1 : c.mics;
  std::vector<double> directions;
  for (int32_t b = 0; b < buffers; ++b) {
    for (int32_t m = 0; m < c.mics; ++m) {
      const double* from =
          channels[static_cast<size_t>(m)].data() + static_cast<size_t>(b) * kBuffer;
      auto& to = serial ? instance->input(0) : instance->input(m);
      std::copy(from, from + kBuffer, to.begin() + (serial ? static_cast<long>(m) * kBuffer : 0));
    }
    EXPECT_EQ(instance->Process(), 1);
    const auto& frames = instance->output(doaPin);
    for (int32_t f = 0; f < kBuffer / kBlock; ++f)
      directions.push_back(frames[static_cast<size_t>(4 * f)]);
  }
  return directions;
}

struct Method {
  int32_t code;
  uint8_t prefilter;
};

class TwoMicrophoneScenes : public ::testing::TestWithParam<Method> {};

TEST_P(TwoMicrophoneScenes, RecoverTheSourceDirection) {
  const Method method = GetParam();
  const double seconds = 1.5;
  double errorSum = 0.0;
  int32_t frames = 0;
  for (const SceneCase& c : SceneTable()) {
    const auto parallel = Directions(c, method.code, method.prefilter, 0, seconds);
    const auto serial = Directions(c, method.code, method.prefilter, 1, seconds);
    EXPECT_EQ(parallel, serial) << "layouts differ: " << c.mics << " mics";
    // Settled: the second half of the recording.
    std::vector<double> settled(parallel.begin() + static_cast<long>(parallel.size() / 2),
                                parallel.end());
    std::vector<double> sorted = settled;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    EXPECT_NEAR(median, c.degrees, Tolerance(c))
        << "code " << method.code << " prefilter " << int{method.prefilter} << ": " << c.mics
        << " mics, " << c.spacing << " m, " << c.rate << " Hz, " << c.degrees << " degrees";
    for (double d : settled) errorSum += std::fabs(d - c.degrees);
    frames += static_cast<int32_t>(settled.size());
  }
  std::printf("code %d prefilter %d: mean absolute error %.3f degrees over %d settled frames\n",
              method.code, method.prefilter, errorSum / frames, frames);
}

INSTANTIATE_TEST_SUITE_P(AllCodes, TwoMicrophoneScenes,
                         ::testing::Values(Method{1, 0}, Method{1, 1}, Method{2, 0}, Method{2, 1},
                                           Method{4, 0}, Method{4, 1}, Method{64, 0},
                                           Method{64, 1}),
                         [](const auto& info) {
                           return "Code" + std::to_string(info.param.code) +
                                  (info.param.prefilter ? "Prefiltered" : "");
                         });

// A source that reaches microphone 0 first reads a positive direction, at both sample scales
// the host may announce (code 17).
TEST(SceneSignConvention, MicrophoneZeroFirstIsPositive) {
  for (int32_t scale : {0, 2}) {
    const SceneCase c{4, 0.05, 48000, 40.0};
    qvhost::HostAnswers answers;
    answers.bufferLength = kBuffer;
    answers.sampleRate = c.rate;
    answers.sampleScale = scale;
    auto instance = Plugin().Create(answers);
    instance->SetDouble(3, c.spacing);
    instance->SetInt(4, 4);
    instance->AdoptPinFormats(c.mics, c.mics + 2);
    const double gain = scale == 2 ? 65536.0 : 1.0;  // 32-bit samples
    const auto& channels = Recording(c, 1.5);
    double last = 0.0;
    for (size_t b = 0; b + kBuffer <= channels[0].size(); b += kBuffer) {
      for (int32_t m = 0; m < c.mics; ++m) {
        for (int32_t i = 0; i < kBuffer; ++i)
          instance->input(m)[static_cast<size_t>(i)] =
              gain * channels[static_cast<size_t>(m)][b + static_cast<size_t>(i)];
      }
      instance->Process();
      last = instance->output(c.mics + 1)[0];
    }
    EXPECT_NEAR(last, 40.0, Tolerance(c)) << "scale " << scale;
  }
}

}  // namespace
