// The multichannel methods through the loaded plug-in and the stand-in host: "Tracking
// Algorithm", "Input Pre Whitening" and the update interval (identifier 11) set as a host sets
// them, every storage item built by the plug-in itself, both pin layouts.
//
// Tolerance as in multichannel_scene_test.cpp: a fifth of a sample per pair for code 16
// (least-squares over the pairs of four microphones), a quarter of a sample per neighbour for
// codes 8 and 32, turned into degrees at the true direction, plus half a degree of residue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "qvhost/qvhost.h"
#include "scene_simulator.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int32_t kBuffer = 4096;
constexpr int32_t kBlock = 1024;
constexpr int32_t kRate = 48000;
constexpr int32_t kMics = 4;
constexpr double kSpacing = 0.05;
constexpr double kFullScale = 32767.0;

const qvhost::Library& Plugin() {
  static const qvhost::Library library(BS_PLUGIN_PATH);
  return library;
}

double Tolerance(int32_t code, double degrees) {
  // Code 16 at four microphones: sum |b| = 10 d, sum b^2 = 20 d^2.
  const double du = code == 16 ? 0.2 * scenes::kSpeedOfSound * 10.0 / (kRate * 20.0 * kSpacing)
                               : 0.25 * scenes::kSpeedOfSound / (kSpacing * kRate);
  const double u = std::sin(degrees / kDegreesPerRadian);
  const double high = std::asin(std::min(1.0, u + du)) * kDegreesPerRadian;
  const double low = std::asin(std::max(-1.0, u - du)) * kDegreesPerRadian;
  return std::max(high - degrees, degrees - low) + 0.5;
}

std::vector<double> Directions(int32_t code, uint8_t whitening, int32_t interval, uint8_t serial,
                               const std::vector<std::vector<double>>& channels) {
  qvhost::HostAnswers answers;
  answers.bufferLength = kBuffer;
  answers.sampleRate = kRate;
  auto instance = Plugin().Create(answers);
  instance->SetInt(0, kMics);
  instance->SetDouble(3, kSpacing);
  instance->SetInt(4, code);
  instance->SetByte(12, whitening);
  instance->SetInt(11, interval);
  instance->SetByte(2, serial);
  instance->AdoptPinFormats(serial ? 1 : kMics, serial ? 3 : kMics + 2);
  const int32_t doaPin = serial ? 1 : kMics;
  std::vector<double> directions;
  for (size_t b = 0; b + kBuffer <= channels[0].size(); b += kBuffer) {
    for (int32_t m = 0; m < kMics; ++m) {
      const double* from = channels[static_cast<size_t>(m)].data() + b;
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

}  // namespace

TEST(MultichannelPlugin, RecoversTheDirectionInBothLayouts) {
  struct Case {
    int32_t code;
    uint8_t whitening;
    int32_t interval;
    double degrees;
  };
  for (Case c : {Case{16, 0, 1, -40.0}, Case{8, 0, 1, 30.0}, Case{8, 1, 4, -20.0},
                 Case{32, 0, 1, 45.0}, Case{32, 1, 4, -55.0}}) {
    scenes::Scene scene;
    scene.mics = kMics;
    scene.spacing = kSpacing;
    scene.sampleRate = kRate;
    scene.seconds = 0.5;
    scene.sources = {{c.degrees, c.degrees}};
    scene.seed = 4;
    auto channels = scenes::RenderScene(scene);
    for (auto& m : channels) {
      for (double& v : m) v = std::round(v * kFullScale);
    }
    const auto parallel = Directions(c.code, c.whitening, c.interval, 0, channels);
    const auto serial = Directions(c.code, c.whitening, c.interval, 1, channels);
    EXPECT_EQ(parallel, serial) << "code " << c.code;
    std::vector<double> settled(parallel.begin() + static_cast<long>(parallel.size() / 2),
                                parallel.end());
    std::sort(settled.begin(), settled.end());
    EXPECT_NEAR(settled[settled.size() / 2], c.degrees, Tolerance(c.code, c.degrees))
        << "code " << c.code << ", whitening " << int{c.whitening} << ", interval " << c.interval;
  }
}
