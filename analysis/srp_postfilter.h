#pragma once
// The post-filter of the srp method: it turns the raw directions of each active block (the
// peaks of the map, strongest first) into one direction per source slot.
//
// Each slot follows one source. A slot with a track predicts where its source is now (its
// position moved on at the track's rate of change over about the last second), and the
// block's peaks go to the slots whose predictions they match best, within kSrpGateDegrees
// (a slot left with none takes a farther peak for its output while its track coasts).
// Two tracks may share one peak when their sources have merged into it (within a few
// degrees of the prediction of each): both report it,
// while each track coasts on its prediction, so that sources keep their slots when they cross.
// A peak far from every track starts a new one in a free slot, free slots filling in ascending
// order of direction. A slot that gets no peak reads "no direction"
// (NaN) for that block; it loses its track after `loseAfterBlocks` blocks in a row without a peak
// near its prediction, and then starts a new one at the next peak it gets. A slot that takes a
// far peak of its own kSrpRestartBlocks blocks in a row starts its track anew there: its
// track had gone astray (a spurious peak at the start, say) while its output followed the
// source, and left coasting it would drift onto another source's peak. A slot's output is the
// median of its last three raw directions (the mean of two when only two exist).

#include <cstdint>

#include "analysis/srp_settings.h"

namespace analysis {

// Farthest a peak may lie from a slot's prediction and still continue its track.
inline constexpr double kSrpGateDegrees = 20.0;
inline constexpr int32_t kSrpRestartBlocks = 3;

class SrpPostFilter {
 public:
  SrpPostFilter(int32_t slots, int32_t loseAfterBlocks);

  // One active block's raw directions, `count` of them (at most the slot count), strongest
  // first. Allocates nothing.
  void Update(const double* raw, int32_t count);
  void Reset();

  // The direction of each slot in degrees, NaN where there is none; slots() entries.
  const double* output() const { return output_; }
  int32_t slots() const { return slots_; }

 private:
  static constexpr int32_t kTrail = 32;  // longest stretch the rate of change is taken over
  struct Slot {
    bool tracked = false;
    int32_t missed = 0;      // active blocks in a row without a peak
    int32_t farRun = 0;      // active blocks in a row with a far peak of its own
    double trail[kTrail];    // the track's position in its latest blocks, a ring
    int32_t trailCount = 0;  // positions in the ring, up to the trail length
    int32_t trailNext = 0;   // where the next position goes
    double history[3];       // last three raw directions, oldest first; NaN for none
  };
  double Predicted(const Slot& slot) const;
  void Assign(const double* raw, int32_t count, int32_t* peakOf) const;
  void Follow(Slot& slot, double position);
  bool IsFar(const Slot& slot, double x) const;

  int32_t slots_;
  int32_t loseAfter_;
  int32_t trailLength_;
  Slot slot_[kSrpMaxSources];
  double output_[kSrpMaxSources];
  double candidate_ = 0.0;       // direction of the latest peak nobody took
  int32_t candidateBlocks_ = 0;  // active blocks in a row it was seen near there
};

}  // namespace analysis
