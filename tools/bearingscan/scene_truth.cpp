#include "scene_truth.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "command_errors.h"
#include "direction_table.h"

namespace bearingscan {
namespace {

std::string Number(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

std::vector<std::string> SplitCells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream row(line);
  while (std::getline(row, cell, ',')) {
    while (!cell.empty() && (cell.back() == '\r' || cell.back() == ' ')) cell.pop_back();
    while (!cell.empty() && cell.front() == ' ') cell.erase(cell.begin());
    cells.push_back(cell);
  }
  if (!line.empty() && line.back() == ',') cells.emplace_back();
  return cells;
}

std::string Intervals(const std::vector<scenes::Interval>& intervals) {
  std::ostringstream out;
  for (size_t i = 0; i < intervals.size(); ++i) {
    out << (i ? ", " : "") << FormatDouble(std::round(intervals[i].start * 1e4) / 1e4) << "-"
        << FormatDouble(std::round(intervals[i].end * 1e4) / 1e4);
  }
  return intervals.empty() ? "never" : out.str() + " s";
}

}  // namespace

const char* SignalName(scenes::SignalKind kind) {
  switch (kind) {
    case scenes::SignalKind::Noise: return "noise";
    case scenes::SignalKind::Speech: return "speech";
    case scenes::SignalKind::Tone: return "tone";
  }
  return "noise";
}

double TruthTrack::DegreesAt(size_t source, double seconds) const {
  const std::vector<double>& d = degrees[source];
  if (times.empty()) return std::nan("");
  const auto after = std::lower_bound(times.begin(), times.end(), seconds);
  if (after == times.begin()) return d.front();
  if (after == times.end()) return d.back();
  const size_t i = static_cast<size_t>(after - times.begin());
  const double f = (seconds - times[i - 1]) / (times[i] - times[i - 1]);
  return d[i - 1] + f * (d[i] - d[i - 1]);
}

bool TruthTrack::SoundsThroughout(size_t source, double start, double end) const {
  if (times.empty() || start < times.front() || end > times.back()) return false;
  size_t first =
      static_cast<size_t>(std::upper_bound(times.begin(), times.end(), start) - times.begin());
  first = first == 0 ? 0 : first - 1;
  const size_t last = std::min(
      times.size() - 1,
      static_cast<size_t>(std::lower_bound(times.begin(), times.end(), end) - times.begin()));
  for (size_t i = first; i <= last; ++i) {
    if (!active[source][i]) return false;
  }
  return true;
}

TruthTrack TruthOf(const scenes::Scene& scene, double step) {
  TruthTrack truth;
  const long steps = std::lround(scene.seconds / step);
  truth.degrees.resize(scene.sources.size());
  truth.active.resize(scene.sources.size());
  for (long i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) * step;
    truth.times.push_back(t);
    for (size_t s = 0; s < scene.sources.size(); ++s) {
      truth.degrees[s].push_back(scenes::TrueDirection(scene, s, t));
      truth.active[s].push_back(1);
    }
  }
  truth.description = {SceneComment(scene)};
  return truth;
}

TruthTrack TruthOf(const scenes::RoomScene& scene, const std::vector<std::string>& signals,
                   double step) {
  TruthTrack truth;
  const long steps = std::lround(scene.seconds / step);
  const size_t count = scene.sources.size();
  truth.degrees.resize(count);
  truth.active.resize(count);
  std::vector<std::vector<scenes::Interval>> sounding;
  for (size_t s = 0; s < count; ++s) sounding.push_back(scenes::SoundingIntervals(scene, s));
  for (long i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) * step;
    truth.times.push_back(t);
    for (size_t s = 0; s < count; ++s) {
      truth.degrees[s].push_back(scenes::TrueDirection(scene, s, t));
      bool on = false;
      for (const scenes::Interval& in : sounding[s]) on = on || (t >= in.start && t <= in.end);
      truth.active[s].push_back(on ? 1 : 0);
    }
  }

  std::vector<std::string>& d = truth.description;
  d.push_back(
      "bearingscan scene truth: directions in degrees at the array's centre, 0 at "
      "broadside, positive towards microphone 0's end");
  const scenes::ArrayPlacement array = scenes::PlacementOf(scene);
  if (scene.room) {
    const scenes::RoomSize& r = *scene.room;
    const scenes::Room room = scenes::RoomOf(scene);
    std::string walls = "reflection coefficients";
    for (double w : room.walls) walls += " " + Number(std::round(w * 1e4) / 1e4);
    d.push_back("room: " + Number(r.length) + " x " + Number(r.width) + " x " + Number(r.height) +
                " m (x along the length, y the width, z up), RT60 " +
                (scene.walls
                     ? Number(std::round(scenes::MeasuredRt60(room) * 1e3) / 1e3) + " s (measured)"
                     : Number(scene.rt60) + " s") +
                ", " + walls);
    d.push_back("array: " + std::to_string(scene.mics) + " microphones " + Number(scene.spacing) +
                " m apart, centre at " + Number(array.centre.x) + ", " + Number(array.centre.y) +
                ", " + Number(array.centre.z) + " m, yaw " + Number(scene.arrayYawDegrees) +
                " deg from the length; microphone 0 at the end positive angles reach first");
  } else {
    d.push_back("room: none (free field, plane waves)");
    d.push_back("array: " + std::to_string(scene.mics) + " microphones " + Number(scene.spacing) +
                " m apart");
  }
  d.push_back("recording: " + std::to_string(scene.sampleRate) + " Hz, " + Number(scene.seconds) +
              " s, SNR " + Number(scene.snrDb) + " dB" +
              (std::isfinite(scene.diffuseSnrDb)
                   ? ", diffuse noise SNR " + Number(scene.diffuseSnrDb) + " dB"
                   : "") +
              ", seed " + std::to_string(scene.seed));
  for (size_t s = 0; s < count; ++s) {
    const scenes::RoomSceneSource& src = scene.sources[s];
    std::string line = "source " + std::to_string(s + 1) + ": " +
                       (s < signals.size() ? signals[s] : "") + (src.bursts ? " in bursts" : "") +
                       ", " + Number(src.startDegrees);
    if (src.endDegrees != src.startDegrees) line += " to " + Number(src.endDegrees);
    line += " deg";
    if (scene.room) {
      line += ", " + Number(src.distance) + " m away, " +
              Number(src.height.value_or(array.centre.z)) + " m high";
    }
    line += "; sounding " + Intervals(sounding[s]);
    d.push_back(line);
  }
  return truth;
}

std::string TruthCsv(const TruthTrack& truth) {
  std::ostringstream out;
  for (const std::string& line : truth.description) out << "# " << line << "\n";
  out << "time_s";
  for (size_t s = 0; s < truth.sources(); ++s)
    out << ",source" << s + 1 << "_deg,source" << s + 1 << "_active";
  out << "\n";
  for (size_t i = 0; i < truth.times.size(); ++i) {
    out << FormatDouble(truth.times[i]);
    for (size_t s = 0; s < truth.sources(); ++s)
      out << "," << FormatDouble(truth.degrees[s][i]) << "," << int(truth.active[s][i]);
    out << "\n";
  }
  return out.str();
}

TruthTrack ReadTruth(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw InputError("cannot read truth '" + path + "': no such file");
  auto fail = [&path](size_t line, const std::string& why) {
    return InputError("truth '" + path + "' line " + std::to_string(line) + ": " + why);
  };
  TruthTrack truth;
  std::string line;
  size_t number = 0;
  std::vector<std::string> header;
  while (std::getline(file, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '#') {
      std::string text = line.substr(1);
      if (!text.empty() && text[0] == ' ') text.erase(0, 1);
      truth.description.push_back(text);
      continue;
    }
    header = SplitCells(line);
    break;
  }
  if (header.empty()) throw fail(number, "no header row (time_s,source1_deg,...)");
  std::map<std::string, size_t> column;
  for (size_t c = 0; c < header.size(); ++c) column[header[c]] = c;
  if (!column.count("time_s")) throw fail(number, "the header has no time_s column");
  std::vector<size_t> degreeColumn, activeColumn;
  for (size_t s = 1;; ++s) {
    const auto d = column.find("source" + std::to_string(s) + "_deg");
    if (d == column.end()) break;
    degreeColumn.push_back(d->second);
    const auto a = column.find("source" + std::to_string(s) + "_active");
    activeColumn.push_back(a == column.end() ? header.size() : a->second);
  }
  if (degreeColumn.empty()) throw fail(number, "the header has no source1_deg column");
  truth.degrees.resize(degreeColumn.size());
  truth.active.resize(degreeColumn.size());
  auto number_at = [&](const std::vector<std::string>& cells, size_t c, const char* what) {
    char* end = nullptr;
    const double v = c < cells.size() ? std::strtod(cells[c].c_str(), &end) : 0.0;
    if (c >= cells.size() || cells[c].empty() || *end != '\0' || !std::isfinite(v))
      throw fail(number, std::string(what) + " is not a number");
    return v;
  };
  while (std::getline(file, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> cells = SplitCells(line);
    const double t = number_at(cells, column["time_s"], "time_s");
    if (!truth.times.empty() && !(t > truth.times.back()))
      throw fail(number, "times must increase from row to row");
    truth.times.push_back(t);
    for (size_t s = 0; s < degreeColumn.size(); ++s) {
      const std::string name = "source" + std::to_string(s + 1);
      const double deg = number_at(cells, degreeColumn[s], (name + "_deg").c_str());
      if (deg < -90.0 || deg > 90.0) throw fail(number, name + "_deg lies outside -90..90");
      truth.degrees[s].push_back(deg);
      uint8_t on = 1;
      if (activeColumn[s] < header.size()) {
        const double a = number_at(cells, activeColumn[s], (name + "_active").c_str());
        if (a != 0.0 && a != 1.0) throw fail(number, name + "_active must be 0 or 1");
        on = a == 1.0 ? 1 : 0;
      }
      truth.active[s].push_back(on);
    }
  }
  if (truth.times.empty()) throw fail(number, "no rows below the header");
  return truth;
}

std::string TruthPathFor(const std::string& recordingPath) {
  std::filesystem::path path(recordingPath);
  path.replace_extension(".truth.csv");
  return path.string();
}

std::optional<TruthTrack> ReadTruthFor(const std::string& recordingPath) {
  try {
    return ReadTruth(TruthPathFor(recordingPath));
  } catch (const InputError&) {
    return std::nullopt;
  }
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

std::string SceneComment(const scenes::RoomScene& scene, const std::vector<std::string>& signals) {
  std::ostringstream out;
  out << "bearingscan scene: " << scene.mics << " microphones " << scene.spacing << " m apart, "
      << scene.sampleRate << " Hz, " << scene.seconds << " s, SNR " << scene.snrDb << " dB, seed "
      << scene.seed;
  if (scene.room) {
    const scenes::ArrayPlacement array = scenes::PlacementOf(scene);
    out << "; room " << scene.room->length << " x " << scene.room->width << " x "
        << scene.room->height << " m, RT60 " << scene.rt60 << " s, array at " << array.centre.x
        << "," << array.centre.y << "," << array.centre.z << " m yaw " << scene.arrayYawDegrees
        << " deg";
  }
  for (size_t s = 0; s < scene.sources.size(); ++s) {
    const scenes::RoomSceneSource& src = scene.sources[s];
    out << "; source " << s + 1 << " " << (s < signals.size() ? signals[s] : "") << " "
        << src.startDegrees;
    if (src.endDegrees != src.startDegrees) out << " to " << src.endDegrees;
    out << " deg";
    if (scene.room) out << " at " << src.distance << " m";
    if (src.bursts) out << " in bursts";
  }
  return out.str();
}

}  // namespace bearingscan
