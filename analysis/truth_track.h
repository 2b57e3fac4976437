#pragma once
// The truth of a scene as analyses are scored and drawn against it: each source's direction at
// the array's centre and whether it sounds, at a series of times; and reading it from its file.
//
// The truth file: lines starting with '#' describe the scene (kept as the description, ignored
// otherwise), then a CSV table with a header row: time_s, and for each source N sourceN_deg
// (its direction in degrees, -90 to 90) and, optionally, sourceN_active (1 while it sounds at the
// array, 0 while it is silent; always 1 when the column is absent). Columns are found by name,
// in any order, so that a table measured by other means reads as well. Times increase.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace analysis {

struct TruthTrack {
  std::vector<double> times;                 // seconds, increasing
  std::vector<std::vector<double>> degrees;  // degrees[source][i] at times[i]
  std::vector<std::vector<uint8_t>> active;  // active[source][i]: 1 while it sounds
  std::vector<std::string> description;      // the scene, a line each

  size_t sources() const { return degrees.size(); }
  // The direction of a source at a time, interpolated linearly between rows (held beyond them).
  double DegreesAt(size_t source, double seconds) const;
  // Whether a source sounds throughout [start, end]: every row from the last at or before start
  // to the first at or after end is active. False outside the rows' span.
  bool SoundsThroughout(size_t source, double start, double end) const;
};

// The truth in a file's lines; `name` names the file in errors. Throws TableError naming the
// line at fault.
TruthTrack TruthFromLines(const std::vector<std::string>& lines, const std::string& name);
// Reads a truth file; throws TableError when it cannot be read or is not a truth table.
TruthTrack ReadTruth(const std::string& path);

}  // namespace analysis
