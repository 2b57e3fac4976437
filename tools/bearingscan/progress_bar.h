#pragma once
// A one-line progress bar on stderr, drawn only when stderr is a terminal and the work is
// long enough for a user to wait on it.

#include <cstdint>

namespace bearingscan {

class ProgressBar {
 public:
  // Shown when stderr is a terminal and the input lasts more than `minimumSeconds`.
  // `what` names the work on the line ("analysing", "simulating").
  ProgressBar(double inputSeconds, double minimumSeconds = 5.0, const char* what = "analysing");
  ~ProgressBar();  // clears the line
  void Update(int64_t done, int64_t total);

 private:
  bool shown_ = false;
  int lastPercent_ = -1;
  const char* what_;
};

}  // namespace bearingscan
