// The multichannel methods (codes 16, 8 and 32) recover the direction of a broadband source on
// simulated arrays of 2 to 16 microphones, through the processing cycle fed with host pin
// buffers in either layout.
//
// Tolerances, from each method's lag grid (48 kHz, spacing 0.05 m: maxLag 7 samples):
// - Code 16 fits sin(theta) by least squares to every pair's delay, each refined by a parabola
//   through its correlation peak to within about a fifth of a sample. An error e_p on pair p
//   moves u = sin(theta) by 343.7 * sum(b_p e_p) / (rate * sum(b_p^2)) with b_p = (j - i) d, so
//   the bound is 0.2 * 343.7 * sum|b_p| / (rate * sum b_p^2).
// - Codes 8 and 32 test whole-sample delays between neighbours and refine the lowest score by a
//   parabola; between a parabolic and a V-shaped minimum the refinement is off by at most a
//   tenth of a step, and sensor noise and the smoothing of the matrices add to it: a quarter of a
//   sample per neighbour, that is du = 0.25 * 343.7 / (d * rate).
// Either way the bound in degrees is the larger angle step that du makes at the true direction,
// plus half a degree for the residue of the output smoothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/process_cycle.h"
#include "scene_simulator.h"
#include "support/pair_baselines.h"
#include "test_effect.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int32_t kBuffer = 4096;
constexpr int32_t kBlock = 1024;
constexpr int32_t kRate = 48000;
constexpr double kSpacing = 0.05;
constexpr double kFullScale = 32767.0;  // the host delivers 16-bit integer samples
constexpr double kSeconds = 0.5;
constexpr double kResidueDegrees = 0.5;

struct SceneRun {
  int32_t code;
  int32_t mics;
  double degrees;
  uint8_t whitening = 0;
  int32_t interval = 1;
};

double SinError(const SceneRun& r) {
  if (r.code != 16) return 0.25 * scenes::kSpeedOfSound / (kSpacing * kRate);
  double sumAbs = 0.0, sumSquares = 0.0;
  for (int32_t i = 0; i < r.mics; ++i) {
    for (int32_t j = i + 1; j < r.mics; ++j) {
      sumAbs += (j - i) * kSpacing;
      sumSquares += (j - i) * kSpacing * (j - i) * kSpacing;
    }
  }
  return 0.2 * scenes::kSpeedOfSound * sumAbs / (kRate * sumSquares);
}

double Tolerance(const SceneRun& r) {
  const double du = SinError(r);
  const double u = std::sin(r.degrees / kDegreesPerRadian);
  const double high = std::asin(std::min(1.0, u + du)) * kDegreesPerRadian;
  const double low = std::asin(std::max(-1.0, u - du)) * kDegreesPerRadian;
  return std::max(high - r.degrees, r.degrees - low) + kResidueDegrees;
}

// The scene at integer full scale, rendered once per array size and direction.
const std::vector<std::vector<double>>& Recording(int32_t mics, double degrees) {
  static std::map<std::tuple<int32_t, double>, std::vector<std::vector<double>>> cache;
  auto& channels = cache[{mics, degrees}];
  if (channels.empty()) {
    scenes::Scene scene;
    scene.mics = mics;
    scene.spacing = kSpacing;
    scene.sampleRate = kRate;
    scene.seconds = kSeconds;
    scene.sources = {{degrees, degrees}};
    scene.snrDb = 30.0;
    scene.seed = 3;
    channels = scenes::RenderScene(scene);
    for (auto& m : channels) {
      for (double& v : m) v = std::round(v * kFullScale);
    }
  }
  return channels;
}

// Runs the recording buffer by buffer through Process, with host pins in the given layout, and
// returns slot 0 of every frame.
std::vector<double> Directions(const SceneRun& r, uint8_t serial,
                               const std::vector<std::vector<double>>& channels) {
  TestShape shape;
  shape.numMics = r.mics;
  shape.micDistance = kSpacing;
  shape.sampleRate = kRate;
  shape.blockLength = kBlock;
  shape.hostBufferLength = kBuffer;
  shape.algorithm = r.code;
  TestEffect t(shape);
  t.e.settings.ioStructure = serial;
  t.e.settings.preWhitening = r.whitening;
  t.e.settings.updateInterval = r.interval;
  test_support::SetReferenceBaselines(t.e);

  const size_t length = kBuffer;
  const size_t inputCount = serial ? 1 : static_cast<size_t>(r.mics);
  std::vector<std::vector<double>> inputs(inputCount,
                                          std::vector<double>(serial ? length * r.mics : length));
  std::vector<std::vector<double>> outputs(inputCount, std::vector<double>(inputs[0].size()));
  outputs.emplace_back(4 * (kBuffer / kBlock));  // DOA
  outputs.emplace_back(1);                       // Source Direction
  std::vector<QVPin> inputPins, outputPins;
  for (auto& b : inputs) inputPins.push_back(QVPin{b.data()});
  for (auto& b : outputs) outputPins.push_back(QVPin{b.data()});
  std::vector<QVPin*> inputList, outputList;
  for (auto& p : inputPins) inputList.push_back(&p);
  for (auto& p : outputPins) outputList.push_back(&p);

  const size_t buffers = channels[0].size() / length;
  std::vector<double> directions;
  for (size_t b = 0; b < buffers; ++b) {
    for (int32_t m = 0; m < r.mics; ++m) {
      const double* from = channels[static_cast<size_t>(m)].data() + b * length;
      double* to = serial ? inputs[0].data() + static_cast<size_t>(m) * length
                          : inputs[static_cast<size_t>(m)].data();
      std::copy(from, from + length, to);
    }
    EXPECT_EQ(Process(t.e, inputList.data(), outputList.data()), 1);
    const auto& frames = outputs[outputs.size() - 2];
    for (int32_t f = 0; f < kBuffer / kBlock; ++f)
      directions.push_back(frames[static_cast<size_t>(4 * f)]);
  }
  return directions;
}

// Median of the second half of the frames, after the matrices and the output have settled.
double SettledDirection(const std::vector<double>& directions) {
  std::vector<double> settled(directions.begin() + static_cast<long>(directions.size() / 2),
                              directions.end());
  std::sort(settled.begin(), settled.end());
  return settled[settled.size() / 2];
}

std::string Describe(const SceneRun& r) {
  return "code " + std::to_string(r.code) + ", " + std::to_string(r.mics) + " mics, " +
         std::to_string(r.degrees) + " degrees, whitening " + std::to_string(r.whitening) +
         ", interval " + std::to_string(r.interval);
}

// Checks every run of the table in the parallel layout and prints the mean absolute error.
void CheckTable(const char* name, const std::vector<SceneRun>& runs) {
  double errorSum = 0.0, worstShare = 0.0;
  for (const SceneRun& r : runs) {
    const double found = SettledDirection(Directions(r, 0, Recording(r.mics, r.degrees)));
    EXPECT_NEAR(found, r.degrees, Tolerance(r)) << Describe(r);
    errorSum += std::fabs(found - r.degrees);
    worstShare = std::max(worstShare, std::fabs(found - r.degrees) / Tolerance(r));
  }
  std::printf(
      "%s: mean absolute error %.2f degrees over %zu scenes, worst %.0f%% of its tolerance\n", name,
      errorSum / runs.size(), runs.size(), 100.0 * worstShare);
}

const int32_t kMics[] = {2, 4, 8, 16};
const double kDegrees[] = {-60.0, -30.0, 0.0, 25.0, 60.0};

}  // namespace

TEST(MultichannelScenes, TimeDelayEstimate) {
  std::vector<SceneRun> runs;
  for (int32_t mics : kMics) {
    for (double degrees : kDegrees) runs.push_back({16, mics, degrees});
  }
  CheckTable("code 16", runs);
}

TEST(MultichannelScenes, CrossCorrelationCoefficient) {
  std::vector<SceneRun> runs;
  for (int32_t mics : kMics) {
    for (double degrees : kDegrees) {
      for (uint8_t whitening : {0, 1}) runs.push_back({8, mics, degrees, whitening, 1});
    }
    for (double degrees : {-45.0, 40.0}) runs.push_back({8, mics, degrees, 0, 4});
  }
  CheckTable("code 8", runs);
}

TEST(MultichannelScenes, MinimumEntropy) {
  std::vector<SceneRun> runs;
  for (int32_t mics : kMics) {
    for (double degrees : kDegrees) {
      for (uint8_t whitening : {0, 1}) runs.push_back({32, mics, degrees, whitening, 1});
    }
    for (double degrees : {-45.0, 40.0}) runs.push_back({32, mics, degrees, 0, 4});
  }
  CheckTable("code 32", runs);
}

TEST(MultichannelScenes, SerialAndParallelLayoutsAgree) {
  for (int32_t code : {16, 8, 32}) {
    for (int32_t mics : kMics) {
      const SceneRun r{code, mics, 35.0, uint8_t(code == 32 ? 1 : 0), code == 8 ? 4 : 1};
      const auto& channels = Recording(mics, r.degrees);
      EXPECT_EQ(Directions(r, 0, channels), Directions(r, 1, channels)) << Describe(r);
    }
  }
}

TEST(MultichannelScenes, ANonFiniteSampleOnAnyMicrophoneIsAbsorbed) {
  // A NaN and an infinity on the last microphone, in the first buffer: the blocks holding them
  // are skipped, and the methods go on to the clean direction with finite output throughout.
  for (int32_t code : {16, 8, 32}) {
    const SceneRun r{code, 4, -30.0};
    auto channels = Recording(r.mics, r.degrees);
    channels[3][1500] = std::numeric_limits<double>::quiet_NaN();
    channels[3][3000] = std::numeric_limits<double>::infinity();
    const auto directions = Directions(r, 0, channels);
    for (double d : directions) ASSERT_TRUE(std::isfinite(d)) << Describe(r);
    EXPECT_NEAR(SettledDirection(directions), r.degrees, Tolerance(r)) << Describe(r);
  }
}
