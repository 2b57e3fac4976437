#pragma once
// The truth of a scene, kept beside its recording as SCENE.truth.csv, so that an analysis of the
// recording can be scored and drawn against it.
//
// The file: a few lines starting with '#' that describe the scene (room, reverberation, array
// placement, sources; ignored by readers), then a CSV table with a header row: time_s, and for
// each source N sourceN_deg (its direction in degrees at the array's centre) and, optionally,
// sourceN_active (1 while it sounds at the array, else 0; always 1 when the column is absent).
// Columns are found by name, so a table measured by other means reads as well.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/truth_track.h"
#include "room_scene.h"
#include "scene_simulator.h"

namespace bearingscan {

using analysis::TruthTrack;

// The truth of a free-field scene: every source sounds throughout.
TruthTrack TruthOf(const scenes::Scene& scene, double step = 0.01);
// The truth of a room scene; signals[s] names the signal of source s in the description.
TruthTrack TruthOf(const scenes::RoomScene& scene, const std::vector<std::string>& signals,
                   double step = 0.01);
std::string TruthCsv(const TruthTrack& truth);
// Reads a truth file; throws InputError naming the file and line when it is not one.
TruthTrack ReadTruth(const std::string& path);
// The truth file that belongs to a recording: its path with the extension replaced.
std::string TruthPathFor(const std::string& recordingPath);
// The truth file beside a recording, if there is one and it reads as a truth table.
std::optional<TruthTrack> ReadTruthFor(const std::string& recordingPath);
// A one-line description of the scene for the recording's metadata.
std::string SceneComment(const scenes::Scene& scene);
std::string SceneComment(const scenes::RoomScene& scene, const std::vector<std::string>& signals);
const char* SignalName(scenes::SignalKind kind);

}  // namespace bearingscan
