#pragma once
// What `bearingscan live` shows while it runs: one line per analysis block (its start time and
// the direction of every source), or on a terminal a compact display that redraws a bar per
// source over -90..+90 degrees in place, sized to the terminal's width.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace bearingscan {

class LiveDisplay {
 public:
  virtual ~LiveDisplay() = default;
  // One analysis block: its start time in seconds and its four slots (999: no direction).
  virtual void Block(double seconds, const std::array<double, 4>& frame) = 0;
  // After the blocks of one host buffer: a chance to draw.
  virtual void Flush() {}
  // Trouble the user must see while the run goes on (xruns, lost audio): a line on standard
  // error, or, for the bars, a line of the drawing that stays until the next status.
  virtual void Status(const std::string& text);
};

// "lines", "bars" or "none"; "auto" is bars when `out` is a terminal, else lines.
std::unique_ptr<LiveDisplay> MakeLiveDisplay(const std::string& kind, int32_t sources, FILE* out);

// One line: the time and each source's direction, "-" where it has none.
std::string LiveLine(double seconds, const std::array<double, 4>& frame, int32_t sources);
// One bar of `width` columns over -90..+90 with a marker at the direction (none: no marker).
std::string DirectionBar(double direction, int32_t width);
// The bar width that fits a terminal of `columns` (0: not a terminal) beside the labels: odd,
// so that 0 degrees has a column of its own, at most 61 (three degrees a column), at least 11.
int32_t BarWidthFor(int32_t columns);

}  // namespace bearingscan
