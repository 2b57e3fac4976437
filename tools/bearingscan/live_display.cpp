#include "live_display.h"

#include <unistd.h>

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

class BarDisplay : public LiveDisplay {
 public:
  BarDisplay(int32_t sources, FILE* out) : sources_(sources), out_(out) {}
  ~BarDisplay() override { std::fflush(out_); }
  void Block(double seconds, const std::array<double, 4>& frame) override {
    seconds_ = seconds;
    frame_ = frame;
    pending_ = true;
  }
  void Flush() override {
    if (!pending_) return;
    // Back to the top of the previous drawing, then every line redrawn and cleared to its end.
    if (drawn_) std::fprintf(out_, "\x1b[%dA", sources_ + 1);
    // The scale over the bars: -90 at the left end, 0 in the middle, +90 at the right end.
    std::string scale(static_cast<size_t>(kWidth), ' ');
    scale.replace(0, 3, "-90");
    scale[static_cast<size_t>(kWidth / 2)] = '0';
    scale.replace(static_cast<size_t>(kWidth - 3), 3, "+90");
    std::fprintf(out_, "\r%10.2f s%*s%s\x1b[K\n", seconds_, kPrefix - 12, "", scale.c_str());
    for (int32_t j = 0; j < sources_; ++j) {
      const double d = frame_[static_cast<size_t>(j)];
      char value[16] = "     -";
      if (HasDirection(d)) std::snprintf(value, sizeof value, "%+6.1f", d);
      std::fprintf(out_, "\rsource %d %6s  |%s|\x1b[K\n", j + 1, value,
                   DirectionBar(d, kWidth).c_str());
    }
    std::fflush(out_);
    drawn_ = true;
    pending_ = false;
  }

 private:
  static constexpr int32_t kWidth = 61;   // three degrees a column, 0 in the middle
  static constexpr int32_t kPrefix = 18;  // "source 1  +30.0  |" before each bar
  int32_t sources_;
  FILE* out_;
  bool drawn_ = false;
  bool pending_ = false;
  double seconds_ = 0.0;
  std::array<double, 4> frame_{};
};

class NoDisplay : public LiveDisplay {
 public:
  void Block(double, const std::array<double, 4>&) override {}
};

}  // namespace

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

std::unique_ptr<LiveDisplay> MakeLiveDisplay(const std::string& kind, int32_t sources, FILE* out) {
  const std::string chosen = kind == "auto" ? (isatty(fileno(out)) ? "bars" : "lines") : kind;
  if (chosen == "bars") return std::make_unique<BarDisplay>(sources, out);
  if (chosen == "none") return std::make_unique<NoDisplay>();
  return std::make_unique<LineDisplay>(sources, out);
}

}  // namespace bearingscan
