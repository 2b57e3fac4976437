/*
 * Parses a truth table into parallel series and answers questions about them by binary search over
 * the times. Parsing goes through the description lines, the header that maps names to columns,
 * then the rows. It refuses times that do not increase and gives each source one direction and one
 * activity flag per row, which the lookups rely on when they index by row.
 */
#include "analysis/truth_track.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "analysis/table_text.h"

namespace analysis {

double TruthTrack::DegreesAt(size_t source, double seconds) const {
  const std::vector<double>& d = degrees[source];
  if (times.empty()) return std::nan("");
  const auto after = std::lower_bound(times.begin(), times.end(), seconds);
  if (after == times.begin()) return d.front();
  if (after == times.end()) return d.back();
  // Here i is at least 1 and times[i - 1] < seconds <= times[i]. With rows at 0 s and 2 s holding
  // 10 and 30 degrees, 0.5 s gives f = 0.25 and 15 degrees.
  const size_t i = static_cast<size_t>(after - times.begin());
  const double f = (seconds - times[i - 1]) / (times[i] - times[i - 1]);
  return d[i - 1] + f * (d[i] - d[i - 1]);
}

bool TruthTrack::SoundsThroughout(size_t source, double start, double end) const {
  if (times.empty() || start < times.front() || end > times.back()) return false;
  // upper_bound finds the first row after start, so the one before it is the last at or before
  // start. With rows at 0, 1, 2 and 3 s, the span 1 to 1.5 s checks rows 1 and 2.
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

TruthTrack TruthFromLines(const std::vector<std::string>& lines, const std::string& name) {
  auto fail = [&name](size_t line, const std::string& why) {
    return TableError("truth '" + name + "' line " + std::to_string(line) + ": " + why);
  };
  TruthTrack truth;
  size_t at = 0;
  std::vector<std::string> header;
  for (; at < lines.size(); ++at) {
    const std::string& line = lines[at];
    if (line.empty()) continue;
    if (line[0] != '#') {
      header = SplitCsvRow(line);
      // Leaving by break keeps at on the header row, which headerLine and the row loop below count
      // from.
      break;
    }
    std::string text = line.substr(1);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    truth.description.push_back(text);
  }
  // SplitCsvRow returns at least one cell, so an empty header means that no line but blank and '#'
  // ones was found.
  if (header.empty()) {
    throw TableError("truth '" + name + "': no header row (time_s,source1_deg,...)");
  }
  const size_t headerLine = at + 1;
  std::map<std::string, size_t> column;
  // When a name occurs twice, the later column wins.
  for (size_t c = 0; c < header.size(); ++c) column[header[c]] = c;
  if (!column.count("time_s")) throw fail(headerLine, "the header has no time_s column");
  const size_t timeColumn = column["time_s"];
  std::vector<size_t> degreeColumn, activeColumn;
  // Sources are numbered from 1 without gaps: the search ends at the first missing number, so
  // source3_deg is ignored when there is no source2_deg.
  for (size_t s = 1;; ++s) {
    const auto d = column.find("source" + std::to_string(s) + "_deg");
    if (d == column.end()) break;
    degreeColumn.push_back(d->second);
    const auto a = column.find("source" + std::to_string(s) + "_active");
    // header.size() is no valid column and marks a source without an active column, which the row
    // loop then takes as sounding.
    activeColumn.push_back(a == column.end() ? header.size() : a->second);
  }
  if (degreeColumn.empty()) throw fail(headerLine, "the header has no source1_deg column");
  truth.degrees.resize(degreeColumn.size());
  truth.active.resize(degreeColumn.size());

  for (++at; at < lines.size(); ++at) {
    const std::string& line = lines[at];
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> cells = SplitCsvRow(line);
    auto number = [&](size_t c, const std::string& what) {
      // A row shorter than the header fails here as a missing number does; cells in columns not
      // looked up are never parsed.
      const std::optional<double> v = c < cells.size() ? NumberIn(cells[c]) : std::nullopt;
      if (!v) throw fail(at + 1, what + " is not a number");
      return *v;
    };
    const double t = number(timeColumn, "time_s");
    // Equal times are refused too, since DegreesAt divides by the difference between neighbouring
    // rows.
    if (!truth.times.empty() && !(t > truth.times.back()))
      throw fail(at + 1, "times must increase from row to row");
    truth.times.push_back(t);
    for (size_t s = 0; s < degreeColumn.size(); ++s) {
      const std::string source = "source" + std::to_string(s + 1);
      const double deg = number(degreeColumn[s], source + "_deg");
      if (deg < -90.0 || deg > 90.0) throw fail(at + 1, source + "_deg lies outside -90..90");
      truth.degrees[s].push_back(deg);
      uint8_t on = 1;
      if (activeColumn[s] < header.size()) {
        const double a = number(activeColumn[s], source + "_active");
        if (a != 0.0 && a != 1.0) throw fail(at + 1, source + "_active must be 0 or 1");
        on = a == 1.0 ? 1 : 0;
      }
      truth.active[s].push_back(on);
    }
  }
  if (truth.times.empty()) throw fail(headerLine, "no rows below the header");
  return truth;
}

TruthTrack ReadTruth(const std::string& path) {
  return TruthFromLines(ReadLines(path, "truth"), path);
}

}  // namespace analysis
