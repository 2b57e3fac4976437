#pragma once
// Runs the srp method over a recording held as channels[m][t], block by block as a caller
// streams it, and keeps every block's output.

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/srp_method.h"

namespace srp_test {

struct SrpRun {
  std::vector<std::array<double, 4>> directions;  // per block; NaN: no direction
  std::vector<bool> active;
  double blockSeconds = 0.0;
};

// Interleaves the channels as an audio file holds them.
std::vector<double> Interleave(const std::vector<std::vector<double>>& channels);

SrpRun RunSrp(const analysis::SrpSettings& settings,
              const std::vector<std::vector<double>>& channels);

// The median over the blocks starting at `fromSeconds` or later of the error of whichever slot
// follows the source at `truth` best; a block where the slot has no direction counts 180.
double BestSlotMedianError(const SrpRun& run, double truth, double fromSeconds);

}  // namespace srp_test
