/*
 * Samples each source's true direction and sounding state at a fixed time step, and turns the
 * result into a CSV table that can be read back. Both TruthOf overloads fill times, degrees[s] and
 * active[s] in parallel, one entry per step, and TruthCsv relies on that when it indexes them by
 * row. Table errors met while reading become InputError, which ReadTruthFor in turn reduces to an
 * empty optional. The scene comments give the same scene parameters as a single line.
 */
#include "scene_truth.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "analysis/table_text.h"
#include "command_errors.h"
#include "direction_table.h"

namespace bearingscan {
namespace {

// Uses the stream's default six significant digits, so 0.05 stays 0.05 and 3.14159265 becomes
// 3.14159. It serves the description lines; the table's own values go through FormatDouble.
std::string Number(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

std::string Intervals(const std::vector<scenes::Interval>& intervals) {
  std::ostringstream out;
  for (size_t i = 0; i < intervals.size(); ++i) {
    // Rounds to four decimals: 1.23456 is scaled to 12345.6, rounded to 12346 and scaled back to
    // 1.2346.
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
  // Reached only by a value that is none of the enumerators. The switch has no default, so a
  // compiler can warn when a new kind is not handled.
  return "noise";
}

TruthTrack TruthOf(const scenes::Scene& scene, double step) {
  TruthTrack truth;
  // Rounds to the nearest whole step, and the loop includes both ends: 2.5 s at 0.01 gives 250
  // steps and 251 rows. When the length is not a multiple of step, the last row can lie up to half
  // a step before or after the end. The step must be above zero.
  const long steps = std::lround(scene.seconds / step);
  truth.degrees.resize(scene.sources.size());
  truth.active.resize(scene.sources.size());
  for (long i = 0; i <= steps; ++i) {
    // Time is computed from the index, not by adding step repeatedly, so rounding errors do not
    // build up over a long scene.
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
  // Worked out once per source before the time loop, then used twice: for the active flags and for
  // the "sounding" part of the description.
  for (size_t s = 0; s < count; ++s) sounding.push_back(scenes::SoundingIntervals(scene, s));
  for (long i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) * step;
    truth.times.push_back(t);
    for (size_t s = 0; s < count; ++s) {
      truth.degrees[s].push_back(scenes::TrueDirection(scene, s, t));
      bool on = false;
      // Both ends count: a sample exactly at an interval's start or end is active. A source
      // without intervals stays 0 in every row.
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
    for (double w : room.walls) {
      walls += ' ';
      walls += Number(std::round(w * 1e4) / 1e4);
    }
    // With walls given in the scene, the reverberation time is measured from the room, rounded to
    // milliseconds and marked as such; otherwise the scene's own rt60 is printed.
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
  // The diffuse noise part appears only for a finite ratio; an infinite one leaves it out.
  d.push_back("recording: " + std::to_string(scene.sampleRate) + " Hz, " + Number(scene.seconds) +
              " s, SNR " + Number(scene.snrDb) + " dB" +
              (std::isfinite(scene.diffuseSnrDb)
                   ? ", diffuse noise SNR " + Number(scene.diffuseSnrDb) + " dB"
                   : "") +
              ", seed " + std::to_string(scene.seed));
  for (size_t s = 0; s < count; ++s) {
    const scenes::RoomSceneSource& src = scene.sources[s];
    // Sources are numbered from 1 here to match the column names in TruthCsv. A signals list
    // shorter than the sources is allowed: the missing names print as empty text.
    std::string line = "source " + std::to_string(s + 1) + ": " +
                       (s < signals.size() ? signals[s] : "") + (src.bursts ? " in bursts" : "") +
                       ", " + Number(src.startDegrees);
    // A source whose two angles are exactly equal gets one angle instead of a range.
    if (src.endDegrees != src.startDegrees) line += " to " + Number(src.endDegrees);
    line += " deg";
    if (scene.room) {
      // A source without a height of its own is listed at the height of the array's centre.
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
  // Each entry gets a single '#', so it must not contain a line break: the remainder would be read
  // as part of the table.
  for (const std::string& line : truth.description) out << "# " << line << "\n";
  out << "time_s";
  for (size_t s = 0; s < truth.sources(); ++s)
    out << ",source" << s + 1 << "_deg,source" << s + 1 << "_active";
  out << "\n";
  for (size_t i = 0; i < truth.times.size(); ++i) {
    out << FormatDouble(truth.times[i]);
    // The cast makes the flag print as a digit even if its element type is a character type. Row i
    // is read without a bounds check, so each source needs as many entries as times has.
    for (size_t s = 0; s < truth.sources(); ++s)
      out << "," << FormatDouble(truth.degrees[s][i]) << "," << int(truth.active[s][i]);
    out << "\n";
  }
  return out.str();
}

TruthTrack ReadTruth(const std::string& path) {
  try {
    // The namespace must be spelled out: the bare name would find this function and recurse
    // without end.
    return analysis::ReadTruth(path);
  } catch (const analysis::TableError& e) {
    throw InputError(e.what());
  }
}

std::string TruthPathFor(const std::string& recordingPath) {
  std::filesystem::path path(recordingPath);
  // Only the last extension is swapped: "take.1.wav" becomes "take.1.truth.csv". A name without an
  // extension gets the suffix appended.
  path.replace_extension(".truth.csv");
  return path.string();
}

std::optional<TruthTrack> ReadTruthFor(const std::string& recordingPath) {
  try {
    return ReadTruth(TruthPathFor(recordingPath));
  } catch (const InputError&) {
    // An unreadable table gives the same empty result as an absent one; callers that need the
    // reason must use ReadTruth.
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
  // A free-field scene has no placement worth stating, so the room, the array position and the
  // source distances are all left out together.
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
