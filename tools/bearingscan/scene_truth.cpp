#include "scene_truth.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "direction_table.h"

namespace bearingscan {

const char* SignalName(scenes::SignalKind kind) {
  switch (kind) {
    case scenes::SignalKind::Noise: return "noise";
    case scenes::SignalKind::Speech: return "speech";
    case scenes::SignalKind::Tone: return "tone";
  }
  return "noise";
}

TruthTrack TruthOf(const scenes::Scene& scene, double step) {
  TruthTrack truth;
  const long steps = std::lround(scene.seconds / step);
  truth.degrees.resize(scene.sources.size());
  for (long i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) * step;
    truth.times.push_back(t);
    for (size_t s = 0; s < scene.sources.size(); ++s)
      truth.degrees[s].push_back(scenes::TrueDirection(scene, s, t));
  }
  return truth;
}

std::string TruthCsv(const TruthTrack& truth) {
  std::ostringstream out;
  out << "time_s";
  for (size_t s = 0; s < truth.degrees.size(); ++s) out << ",source" << s + 1 << "_deg";
  out << "\n";
  for (size_t i = 0; i < truth.times.size(); ++i) {
    out << FormatDouble(truth.times[i]);
    for (const auto& track : truth.degrees) out << "," << FormatDouble(track[i]);
    out << "\n";
  }
  return out.str();
}

std::string TruthPathFor(const std::string& recordingPath) {
  std::filesystem::path path(recordingPath);
  path.replace_extension(".truth.csv");
  return path.string();
}

std::optional<TruthTrack> ReadTruthFor(const std::string& recordingPath) {
  std::ifstream file(TruthPathFor(recordingPath));
  if (!file) return std::nullopt;
  std::string line;
  if (!std::getline(file, line) || line.rfind("time_s", 0) != 0) return std::nullopt;
  size_t columns = 0;
  for (char c : line) columns += c == ',' ? 1 : 0;
  TruthTrack truth;
  truth.degrees.resize(columns);
  while (std::getline(file, line)) {
    if (line.empty()) continue;
    std::istringstream row(line);
    std::string cell;
    std::vector<double> values;
    while (std::getline(row, cell, ',')) {
      char* end = nullptr;
      const double v = std::strtod(cell.c_str(), &end);
      if (end == cell.c_str()) return std::nullopt;
      values.push_back(v);
    }
    if (values.size() != columns + 1) return std::nullopt;
    truth.times.push_back(values[0]);
    for (size_t s = 0; s < columns; ++s) truth.degrees[s].push_back(values[s + 1]);
  }
  return truth;
}

std::string SceneComment(const scenes::Scene& scene) {
  std::ostringstream out;
  out << "bearingscan scene: " << scene.mics << " microphones " << scene.spacing << " m apart, "
      << scene.sampleRate << " Hz, " << scene.seconds << " s, SNR " << scene.snrDb << " dB, seed "
      << scene.seed;
  for (size_t s = 0; s < scene.sources.size(); ++s) {
    const scenes::SceneSource& src = scene.sources[s];
    out << "; source " << s + 1 << " " << SignalName(src.signal) << " " << src.startDegrees;
    if (src.endDegrees != src.startDegrees) out << " to " << src.endDegrees;
    out << " deg";
  }
  return out.str();
}

}  // namespace bearingscan
