// The frames every method reports on a set of fixed scenes, through the loaded plug-in and the
// stand-in host, held against the record in frames.txt.
//
// A frame matches when each of its four values equals the recorded one or lies within 1e-9
// degrees of it: a change that only rounds differently passes. Where rounding flips a decision
// (a peak, the activity test, the outlier test) a frame moves by far more; such frames are
// accepted only when flips.txt lists them, one "run frame" per line with the reason. When a
// frame fails, the test prints the line to add to flips.txt.
//
// `recorded_frames_tests --record` (or `make record-frames`) runs every scene, prints the frames
// that moved beyond the tolerance, rewrites frames.txt and empties the list in flips.txt, whose
// entries refer to the old record.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qvhost/qvhost.h"
#include "recorded_scenes.h"

namespace {

using Frame = std::array<double, 4>;
using Frames = std::vector<Frame>;

constexpr double kTolerance = 1e-9;  // degrees

std::string RecordPath() { return std::string(BS_RECORD_DIR) + "/frames.txt"; }
std::string FlipsPath() { return std::string(BS_RECORD_DIR) + "/flips.txt"; }

struct RecordedRun {
  const recorded::Scene* scene;
  int32_t code;
  int32_t sources;
  bool serial;
  bool cepstral;
  bool whitening;
  int32_t interval;

  std::string Name() const {
    std::ostringstream name;
    name << "m" << scene->mics << "." << scene->name << ".code" << code << "."
         << (serial ? "serial" : "parallel") << ".cepstral" << cepstral << ".whitening" << whitening
         << ".interval" << interval << ".sources" << sources;
    return name.str();
  }
};

const std::vector<recorded::Scene>& Scenes() {
  static const std::vector<recorded::Scene> scenes = {
      {"one", 4, 1, 4, {{2.6, 1.1, false}}},
      {"two", 4, 1, 4, {{-3.4, -3.4, false}, {1.8, 2.4, true}}},
      {"one", 6, 1, 2, {{-1.7, -2.9, false}}},
      {"one", 8, 1, 2, {{3.3, 2.2, false}}},
      {"one", 16, 1, 2, {{-0.6, 0.9, false}}},
      {"one", 32, 1, 2, {{1.4, 1.9, false}}},
      {"one", 64, 1, 1, {{-2.1, -1.5, false}}},
  };
  return scenes;
}

bool IsMatrixMethod(int32_t code) { return code == 8 || code == 32; }

// Four microphones: every method, both layouts, with and without the cepstral pre-filter, one
// and two sources; the matrix methods also with and without pre-whitening, at update intervals
// 1 and 4. Larger arrays, parallel layout: the phase transform and the time-delay method with
// and without the pre-filter, the matrix methods plain and with pre-whitening at interval 4.
std::vector<RecordedRun> AllRuns() {
  std::vector<RecordedRun> runs;
  for (const auto& scene : Scenes()) {
    const int32_t sources = static_cast<int32_t>(scene.sources.size());
    for (int32_t code : {1, 2, 4, 8, 16, 32, 64}) {
      if (scene.mics != 4) {
        if (code == 4 || code == 16) {
          for (bool cepstral : {false, true})
            runs.push_back({&scene, code, sources, false, cepstral, false, 1});
        } else if (IsMatrixMethod(code)) {
          runs.push_back({&scene, code, sources, false, false, false, 1});
          runs.push_back({&scene, code, sources, false, false, true, 4});
        }
        continue;
      }
      for (bool serial : {false, true}) {
        for (bool cepstral : {false, true}) {
          if (!IsMatrixMethod(code)) {
            runs.push_back({&scene, code, sources, serial, cepstral, false, 1});
            continue;
          }
          for (bool whitening : {false, true}) {
            for (int32_t interval : {1, 4})
              runs.push_back({&scene, code, sources, serial, cepstral, whitening, interval});
          }
        }
      }
    }
  }
  return runs;
}

const qvhost::Library& Plugin() {
  static const qvhost::Library library(BS_PLUGIN_PATH);
  return library;
}

const std::vector<std::vector<double>>& Rendered(const recorded::Scene& scene) {
  static std::map<const recorded::Scene*, std::vector<std::vector<double>>> cache;
  auto found = cache.find(&scene);
  if (found == cache.end()) found = cache.emplace(&scene, recorded::Render(scene)).first;
  return found->second;
}

// Every frame of the DOA pin, buffer by buffer, as a host would see them.
Frames Play(const RecordedRun& run) {
  const auto& channels = Rendered(*run.scene);
  const int32_t mics = run.scene->mics;
  qvhost::HostAnswers answers;
  answers.bufferLength = recorded::kHostBuffer;
  answers.sampleRate = recorded::kSampleRate;
  auto instance = Plugin().Create(answers);
  instance->SetInt(0, mics);
  instance->SetDouble(3, recorded::kSpacing);
  instance->SetInt(9, recorded::kBlock);
  instance->SetInt(4, run.code);
  instance->SetInt(8, run.sources);
  instance->SetByte(5, run.cepstral ? 1 : 0);
  instance->SetByte(12, run.whitening ? 1 : 0);
  instance->SetInt(11, run.interval);
  instance->SetByte(2, run.serial ? 1 : 0);
  instance->AdoptPinFormats(run.serial ? 1 : mics, run.serial ? 3 : mics + 2);
  const int32_t doaPin = run.serial ? 1 : mics;
  Frames frames;
  for (size_t b = 0; b + recorded::kHostBuffer <= channels[0].size(); b += recorded::kHostBuffer) {
    for (int32_t m = 0; m < mics; ++m) {
      const double* from = channels[static_cast<size_t>(m)].data() + b;
      auto& to = run.serial ? instance->input(0) : instance->input(m);
      const size_t at = run.serial ? static_cast<size_t>(m) * recorded::kHostBuffer : 0;
      std::copy(from, from + recorded::kHostBuffer, to.begin() + static_cast<long>(at));
    }
    instance->Process();
    const auto& out = instance->output(doaPin);
    for (int32_t f = 0; f < recorded::kHostBuffer / recorded::kBlock; ++f) {
      Frame frame;
      std::copy(out.begin() + 4 * f, out.begin() + 4 * f + 4, frame.begin());
      frames.push_back(frame);
    }
  }
  return frames;
}

std::map<std::string, Frames> ReadRecord() {
  std::map<std::string, Frames> record;
  std::ifstream in(RecordPath());
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    size_t index = 0;
    Frame frame;
    fields >> name >> index;
    for (double& v : frame) {
      std::string text;
      fields >> text;
      v = std::strtod(text.c_str(), nullptr);
    }
    auto& frames = record[name];
    if (frames.size() <= index) frames.resize(index + 1);
    frames[index] = frame;
  }
  return record;
}

std::set<std::string> ReadFlips() {
  std::set<std::string> flips;
  std::ifstream in(FlipsPath());
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, index;
    fields >> name >> index;
    flips.insert(name + " " + index);
  }
  return flips;
}

bool Matches(const Frame& recorded, const Frame& now) {
  for (size_t i = 0; i < recorded.size(); ++i) {
    const bool same = std::memcmp(&recorded[i], &now[i], sizeof(double)) == 0;
    if (!same && !(std::fabs(recorded[i] - now[i]) <= kTolerance)) return false;
  }
  return true;
}

std::string Text(const Frame& frame) {
  char text[128];
  std::snprintf(text, sizeof text, "%.17g %.17g %.17g %.17g", frame[0], frame[1], frame[2],
                frame[3]);
  return text;
}

// Frames of this run that moved beyond the tolerance, as "run frame  # was ..., now ..." lines.
std::vector<std::string> Moved(const std::string& name, const Frames& recorded, const Frames& now) {
  std::vector<std::string> moved;
  for (size_t f = 0; f < now.size(); ++f) {
    if (f < recorded.size() && Matches(recorded[f], now[f])) continue;
    moved.push_back(name + " " + std::to_string(f) + "  # was " +
                    (f < recorded.size() ? Text(recorded[f]) : std::string("absent")) + ", now " +
                    Text(now[f]));
  }
  return moved;
}

class RecordedFrames : public ::testing::TestWithParam<int32_t> {};

TEST_P(RecordedFrames, EveryRunMatchesTheRecord) {
  const auto record = ReadRecord();
  ASSERT_FALSE(record.empty()) << "no record in " << RecordPath();
  const auto flips = ReadFlips();
  std::vector<std::string> unlisted;
  size_t runs = 0;
  for (const RecordedRun& run : AllRuns()) {
    if (run.code != GetParam()) continue;
    ++runs;
    const std::string name = run.Name();
    const auto found = record.find(name);
    ASSERT_NE(found, record.end()) << name << " is not in the record";
    const Frames now = Play(run);
    EXPECT_EQ(now.size(), found->second.size()) << name;
    for (const std::string& line : Moved(name, found->second, now)) {
      const std::string key = line.substr(0, line.find("  #"));
      if (flips.count(key) != 0) {
        std::cout << "listed flip: " << line << "\n";
      } else {
        unlisted.push_back(line);
      }
    }
  }
  EXPECT_GT(runs, 0u);
  std::string report;
  for (const auto& line : unlisted) report += line + "\n";
  EXPECT_TRUE(unlisted.empty()) << unlisted.size()
                                << " frames moved beyond 1e-9 degrees. If rounding flipped a "
                                   "decision there, list them in flips.txt with the reason:\n"
                                << report;
}

INSTANTIATE_TEST_SUITE_P(Codes, RecordedFrames, ::testing::Values(1, 2, 4, 8, 16, 32, 64),
                         [](const auto& info) { return "Code" + std::to_string(info.param); });

int Record() {
  const auto old = ReadRecord();
  std::ostringstream text;
  text << "# Frames of the DOA pin, per run and frame: the four direction slots in degrees.\n"
       << "# Written by `recorded_frames_tests --record`; see recorded_frames_test.cpp.\n";
  size_t moved = 0;
  for (const RecordedRun& run : AllRuns()) {
    const std::string name = run.Name();
    const Frames now = Play(run);
    const auto found = old.find(name);
    for (const std::string& line :
         Moved(name, found == old.end() ? Frames{} : found->second, now)) {
      std::cout << line << "\n";
      ++moved;
    }
    for (size_t f = 0; f < now.size(); ++f) text << name << " " << f << " " << Text(now[f]) << "\n";
  }
  std::ofstream(RecordPath()) << text.str();

  std::ifstream flipsIn(FlipsPath());
  std::string header, line;
  while (std::getline(flipsIn, line)) {
    if (!line.empty() && line[0] == '#') header += line + "\n";
  }
  flipsIn.close();
  std::ofstream(FlipsPath()) << header;
  std::cout << moved << " frames moved beyond " << kTolerance << " degrees; record written to "
            << RecordPath() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "--record") == 0) return Record();
  return RUN_ALL_TESTS();
}
