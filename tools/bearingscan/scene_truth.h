#pragma once
// The true directions of a simulated scene, kept beside its recording as SCENE.truth.csv
// (time_s, then one column of degrees per source, every 10 ms) and summarised in the
// recording's comment, so that an analysis of the recording can be drawn against them.

#include <optional>
#include <string>
#include <vector>

#include "scene_simulator.h"

namespace bearingscan {

struct TruthTrack {
  std::vector<double> times;                 // seconds
  std::vector<std::vector<double>> degrees;  // degrees[source][i] at times[i]
};

TruthTrack TruthOf(const scenes::Scene& scene, double step = 0.01);
std::string TruthCsv(const TruthTrack& truth);
// The truth file that belongs to a recording: its path with the extension replaced.
std::string TruthPathFor(const std::string& recordingPath);
// The truth file beside a recording, if there is one and it reads as a truth table.
std::optional<TruthTrack> ReadTruthFor(const std::string& recordingPath);
// A one-line description of the scene for the recording's metadata.
std::string SceneComment(const scenes::Scene& scene);
const char* SignalName(scenes::SignalKind kind);

}  // namespace bearingscan
