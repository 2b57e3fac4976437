#pragma once
// The delay between two recorded channels, measured independently of any simulator.

#include <vector>

namespace scenes {

// Delay of b behind a in samples, from the peak of their cross-correlation within +-maxLag,
// refined to a fraction of a sample.
double MeasureDelay(const std::vector<double>& a, const std::vector<double>& b, int maxLag);

}  // namespace scenes
