#pragma once
// For several sources: one set of averaged pair spectra per source slot, so that each source is
// placed on an average that leans to the sub-frames it dominates instead of one that merges all
// sources in every bin.
//
// Talkers overlap only part of the time. Each sub-frame goes into every slot's average in the
// share that the slot's direction fits it (the delay-and-sum power towards the direction over
// the sub-frame's power, taken over the band, to the power kSrpSlotSharpness, as a share of the
// slots' sum; every slot takes every sub-frame until the slots have directions). Each source
// found on the merged maps then moves to the nearest maximum, within kSrpSlotRefineDegrees, of
// its slot's top sub-band map (pairs weighted by their length), and on out as one source does
// (see MatchOuterEdge in srp_estimator.cpp): by as much as the measured lobe's outer edge lies
// beyond that of plane waves from the directions found, through the same processing; here the
// model holds every source's plane wave, each bin weighted by how well the slot's bin agrees
// with that source, since what is left of the others in a slot widens its lobe too. The edge is
// taken at kSrpSlotEdgeShare of the lobe's height, and the move is at most kSrpSlotEdgeDegrees:
// another source's reflections can widen a slot's lobe outwards, which the model cannot know.
// Peaks are matched to slots by the nearest directions overall, so that slots follow sources
// through crossings.
//
// Everything is allocated on construction; Average, Place and Reset allocate nothing.

#include <cstdint>
#include <vector>

#include "analysis/srp_settings.h"
#include "analysis/srp_steering.h"

namespace analysis {

inline constexpr double kSrpSlotSharpness = 8.0;
inline constexpr double kSrpSlotRefineDegrees = 10.0;
inline constexpr double kSrpSlotEdgeShare = 0.8;
inline constexpr double kSrpSlotEdgeDegrees = 10.0;
// The slot maps are steered from this far inside a peak to this far outside it, all that placing
// and the outer edge need (the edges are measured above the lowest value there, and an edge
// beyond the outer end counts as none).
inline constexpr double kSrpSlotInnerDegrees = 30.0;
inline constexpr double kSrpSlotOuterDegrees = 20.0;

class SrpSourceSlots {
 public:
  // settings.sources >= 2; layout = LayoutOf(settings).
  SrpSourceSlots(const SrpSettings& settings, const SrpLayout& layout);

  void Reset();

  // One sub-frame: specRe, specIm hold each microphone's band bins (microphone m's bin k at
  // m * bins + k); take is the weight a full share of a new sub-frame gets in an average.
  void Average(const SteeringTable& steering, const double* specRe, const double* specIm,
               double take);

  // Moves each of `count` peaks (degrees) to its slot's map as above. The first time count
  // reaches the number of sources, the slots just take the peaks' directions.
  void Place(const SteeringTable& steering, double* peaks, int32_t count);

 private:
  // baseRe_, baseIm_ := the slot's phase-transformed top sub-band baseline spectra.
  void SlotBaselines(int32_t slot);
  // map := the top sub-band map of baselines re, im over first <= g < end, +infinity elsewhere
  // (so that nothing outside counts as the lowest value).
  void SteerTop(const double* re, const double* im, int32_t first, int32_t end, double* map);
  // modelRe_, modelIm_ := every source's plane wave (direction i: directions[i]), each bin
  // weighted by how well the slot's bin agrees with it.
  void Model(const double* directions, int32_t count);
  double MatchOuterEdge(double direction, const double* directions, int32_t count, int32_t first,
                        int32_t end);

  SrpSettings settings_;
  SrpLayout layout_;
  std::vector<double> re_[kSrpMaxSources], im_[kSrpMaxSources];  // per slot, per pair per top bin
  double directions_[kSrpMaxSources] = {};
  bool placed_ = false;  // whether the slots have directions yet
  double share_[kSrpMaxSources] = {};
  int32_t topFirst_, topBins_;               // the top sub-band's bins within the band
  const SteeringTable* steering_ = nullptr;  // the one Place was given
  std::vector<double> baseRe_, baseIm_, modelRe_, modelIm_, accRe_, accIm_, crossRe_, crossIm_;
  std::vector<double> top_, model_;  // maps over the grid
};

}  // namespace analysis
