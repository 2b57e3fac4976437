/*
 * Redraws a percentage bar in place on stderr, skipping updates that leave the whole percent
 * unchanged, and blanks the line on destruction if anything was drawn.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace bearingscan {

ProgressBar::ProgressBar(double inputSeconds, double minimumSeconds, const char* what)
    : shown_(isatty(STDERR_FILENO) == 1 && inputSeconds > minimumSeconds), what_(what) {}

ProgressBar::~ProgressBar() {
  if (shown_ && lastPercent_ >= 0) std::fprintf(stderr, "\r%60s\r", "");
}

void ProgressBar::Update(int64_t done, int64_t total) {
  if (!shown_ || total <= 0) return;
  const int percent = static_cast<int>(100 * done / total);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  constexpr int kWidth = 40;
  // Rounds down, so 41 percent fills 1640 / 100 = 16 cells; done must stay within 0 to total, or a
  // cell count turns negative.
  const int filled = percent * kWidth / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kWidth - filled), '.');
  std::fprintf(stderr, "\r%s [%s] %3d%%", what_, bar.c_str(), percent);
  std::fflush(stderr);
}

}  // namespace bearingscan
