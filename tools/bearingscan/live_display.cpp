#include "live_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "plugin_settings.h"

namespace bearingscan {
namespace {

bool HasDirection(double d) { return d != kEmptySlot && std::isfinite(d); }

class LineDisplay : public LiveDisplay {
 public:
  LineDisplay(int32_t sources, FILE* out) : sources_(sources), out_(out) {}
  void Block(double seconds, const std::array<double, 4>& frame) override {
    std::fputs(LiveLine(seconds, frame, sources_).c_str(), out_);
    std::fputc('\n', out_);
  }
  void Flush() override { std::fflush(out_); }

 private:
  int32_t sources_;
  FILE* out_;
};

// Columns a terminal shows on `out` (0 when it is not one); asked before every drawing, so that
// a resized window is followed.
int32_t TerminalColumns(FILE* out) {
  winsize size{};
  if (ioctl(fileno(out), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

class BarDisplay : public LiveDisplay {
 public:
  BarDisplay(int32_t sources, FILE* out) : sources_(sources), out_(out) {}
  ~BarDisplay() override { std::fflush(out_); }
  void Block(double seconds, const std::array<double, 4>& frame) override {
    seconds_ = seconds;
    frame_ = frame;
    pending_ = true;
  }
  void Status(const std::string& text) override {
    status_ = text;
    pending_ = true;
  }
  void Flush() override {
    if (!pending_) return;
    const int32_t columns = TerminalColumns(out_);
    const int32_t width = BarWidthFor(columns);
    // Back to the top of the previous drawing, then every line redrawn and cleared to its end.
    // No line reaches the terminal's last column, so none wraps and the count stays right.
    if (drawn_) std::fprintf(out_, "\x1b[%dA", sources_ + 2);
    // The status after the time, cut short rather than wrapped on a narrow terminal.
    const size_t room = columns > 0 ? static_cast<size_t>(std::max(columns - 15, 0)) : status_.size();
    std::fprintf(out_, "\r%10.2f s  %s\x1b[K\n", seconds_, status_.substr(0, room).c_str());
    // The scale over the bars: -90 at the left end, 0 in the middle, +90 at the right end.
    std::string scale(static_cast<size_t>(width), ' ');
    scale.replace(0, 3, "-90");
    scale[static_cast<size_t>(width / 2)] = '0';
    scale.replace(static_cast<size_t>(width - 3), 3, "+90");
    std::fprintf(out_, "\r%*s%s\x1b[K\n", kPrefix, "", scale.c_str());
    for (int32_t j = 0; j < sources_; ++j) {
      const double d = frame_[static_cast<size_t>(j)];
      char value[16] = "     -";
      if (HasDirection(d)) std::snprintf(value, sizeof value, "%+6.1f", d);
      std::fprintf(out_, "\rsource %d %6s |%s|\x1b[K\n", j + 1, value,
                   DirectionBar(d, width).c_str());
    }
    std::fflush(out_);
    drawn_ = true;
    pending_ = false;
  }

 private:
  static constexpr int32_t kPrefix = 17;  // "source 1  +30.0 |" before each bar
  int32_t sources_;
  FILE* out_;
  bool drawn_ = false;
  bool pending_ = false;
  double seconds_ = 0.0;
  std::array<double, 4> frame_{kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot};  // none yet
  std::string status_;
};

class NoDisplay : public LiveDisplay {
 public:
  void Block(double, const std::array<double, 4>&) override {}
};

}  // namespace

void LiveDisplay::Status(const std::string& text) {
  std::fprintf(stderr, "bearingscan: %s\n", text.c_str());
}

std::string LiveLine(double seconds, const std::array<double, 4>& frame, int32_t sources) {
  char text[32];
  std::snprintf(text, sizeof text, "%10.3f", seconds);
  std::string line = text;
  for (int32_t j = 0; j < sources; ++j) {
    const double d = frame[static_cast<size_t>(j)];
    if (HasDirection(d)) {
      std::snprintf(text, sizeof text, " %+8.2f", d);
    } else {
      std::snprintf(text, sizeof text, " %8s", "-");
    }
    line += text;
  }
  return line;
}

std::string DirectionBar(double direction, int32_t width) {
  std::string bar(static_cast<size_t>(width), ' ');
  bar[static_cast<size_t>(width / 2)] = ':';
  if (HasDirection(direction)) {
    const double clamped = std::fmax(-90.0, std::fmin(90.0, direction));
    const long column = std::lround((clamped + 90.0) / 180.0 * (width - 1));
    bar[static_cast<size_t>(column)] = '#';
  }
  return bar;
}

int32_t BarWidthFor(int32_t columns) {
  constexpr int32_t kWidest = 61, kNarrowest = 11, kLabels = 17 + 1 + 1;  // labels, '|', a spare
  if (columns <= 0) return kWidest;
  int32_t width = std::clamp(columns - kLabels, kNarrowest, kWidest);
  if (width % 2 == 0) --width;
  return width;
}

std::unique_ptr<LiveDisplay> MakeLiveDisplay(const std::string& kind, int32_t sources, FILE* out) {
  const std::string chosen = kind == "auto" ? (isatty(fileno(out)) ? "bars" : "lines") : kind;
  if (chosen == "bars") return std::make_unique<BarDisplay>(sources, out);
  if (chosen == "none") return std::make_unique<NoDisplay>();
  return std::make_unique<LineDisplay>(sources, out);
}

}  // namespace bearingscan
