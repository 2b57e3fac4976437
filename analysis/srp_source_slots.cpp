/*
 * Separates sources by keeping, for each slot, its own running average of every pair's
 * cross-spectrum over the top sub-band. Each sub-frame is shared among the slots by how well it
 * fits their directions. Placing the peaks then steers each slot's average alone, moves the peak
 * to that map's maximum and corrects it by a model of the lobe. The resulting directions steer the
 * sharing of the next sub-frames, so the two steps form a loop. The baseline and map buffers hold
 * one slot at a time, which fixes the order: baselines, measured map, model, comparison.
 */
#include "analysis/srp_source_slots.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "analysis/srp_peaks.h"
#include "config/settings.h"

namespace analysis {

SrpSourceSlots::SrpSourceSlots(const SrpSettings& settings, const SrpLayout& layout)
    : settings_(settings), layout_(layout) {
  const size_t bins = static_cast<size_t>(layout.bins);
  // Only the last sub-band is averaged; bins below it still count in the fit of a sub-frame.
  topFirst_ = layout.subBandEnd[1];
  topBins_ = layout.bins - topFirst_;
  for (int32_t j = 0; j < settings.sources; ++j) {
    re_[j].resize(static_cast<size_t>(layout.pairs) * topBins_);
    im_[j].resize(re_[j].size());
  }
  // One row per microphone distance, as wide as the whole band, of which only the entries from
  // topFirst_ on are filled.
  baseRe_.resize(static_cast<size_t>(settings.mics - 1) * bins);
  baseIm_.resize(baseRe_.size());
  modelRe_.resize(baseRe_.size());
  modelIm_.resize(baseRe_.size());
  accRe_.resize(bins);
  accIm_.resize(bins);
  crossRe_.resize(bins);
  crossIm_.resize(bins);
  top_.resize(layout.gridPoints);
  model_.resize(layout.gridPoints);
  Reset();
}

void SrpSourceSlots::Reset() {
  for (int32_t j = 0; j < settings_.sources; ++j) {
    std::fill(re_[j].begin(), re_[j].end(), 0.0);
    std::fill(im_[j].begin(), im_[j].end(), 0.0);
  }
  // Enough to retire the old directions: they are not read again until a placement has overwritten
  // them.
  placed_ = false;
}

void SrpSourceSlots::Average(const SteeringTable& steering, const double* specRe,
                             const double* specIm, double take) {
  const int32_t m = settings_.mics, bins = layout_.bins, slots = settings_.sources;
  auto at = [bins](int32_t mic, int32_t k) { return static_cast<size_t>(mic) * bins + k; };
  // Until the slots have directions, every one takes every sub-frame alike.
  std::fill(share_, share_ + slots, 1.0);
  if (placed_) {
    double fit[kSrpMaxSources] = {};
    for (int32_t j = 0; j < slots; ++j) {
      const size_t row = static_cast<size_t>(
          NearestGridPoint(directions_[j], settings_.gridDegrees, layout_.gridPoints));
      const double* zRe = steering.re.data() + row * bins;
      const double* zIm = steering.im.data() + row * bins;
      for (int32_t k = 0; k < bins; ++k) {
        // The delay-and-sum output sum_m X_m conj(z)^m by Horner's rule, over m |X_m|^2.
        double yRe = specRe[at(m - 1, k)], yIm = specIm[at(m - 1, k)], power = 0.0;
        for (int32_t mic = m - 2; mic >= 0; --mic) {
          // One step of y = y * conj(z) + X, from the last microphone down to the first.
          const double re = yRe * zRe[k] + yIm * zIm[k] + specRe[at(mic, k)];
          const double im = yIm * zRe[k] - yRe * zIm[k] + specIm[at(mic, k)];
          yRe = re;
          yIm = im;
        }
        for (int32_t mic = 0; mic < m; ++mic)
          power +=
              specRe[at(mic, k)] * specRe[at(mic, k)] + specIm[at(mic, k)] * specIm[at(mic, k)];
        // With steering factors of magnitude 1 the quotient lies between 0 and 1, and is 1 when
        // the microphones line up exactly. A silent bin adds nothing but still counts in the mean.
        if (power > 0.0) fit[j] += (yRe * yRe + yIm * yIm) / (m * power);
      }
    }
    double total = 0.0;
    for (int32_t j = 0; j < slots; ++j) {
      // Raising the fits to a power above 1 widens their differences: squared, fits of 0.6 and 0.3
      // would share 0.8 to 0.2.
      fit[j] = std::pow(fit[j] / bins, kSrpSlotSharpness);
      total += fit[j];
    }
    // The shares add up to 1; a silent sub-frame, which fits no slot, is split evenly.
    for (int32_t j = 0; j < slots; ++j) share_[j] = total > 0.0 ? fit[j] / total : 1.0 / slots;
  }
  // Each pair's cross-spectrum over the top sub-band (all the slots are placed on) once, into
  // every slot.
  size_t pair = 0;
  // SlotBaselines walks the pairs in this same order; the running index is all that ties an
  // average to its microphones.
  for (int32_t a = 0; a < m; ++a) {
    for (int32_t b = a + 1; b < m; ++b, ++pair) {
      const double *aRe = specRe + at(a, topFirst_), *aIm = specIm + at(a, topFirst_);
      const double *bRe = specRe + at(b, topFirst_), *bIm = specIm + at(b, topFirst_);
      for (int32_t k = 0; k < topBins_; ++k) {
        // X_a times the conjugate of X_b.
        crossRe_[k] = aRe[k] * bRe[k] + aIm[k] * bIm[k];
        crossIm_[k] = aIm[k] * bRe[k] - aRe[k] * bIm[k];
      }
      for (int32_t j = 0; j < slots; ++j) {
        // Every slot forgets at the same pace whatever its share, so one that a sub-frame does not
        // fit fades instead of holding its old value. A take of 0.1 with a share of 0.8 keeps 0.9
        // and adds 0.08.
        const double keep = 1.0 - take, w = take * share_[j];
        double* re = re_[j].data() + pair * topBins_;
        double* im = im_[j].data() + pair * topBins_;
        for (int32_t k = 0; k < topBins_; ++k) {
          re[k] = keep * re[k] + w * crossRe_[k];
          im[k] = keep * im[k] + w * crossIm_[k];
        }
      }
    }
  }
}

void SrpSourceSlots::SlotBaselines(int32_t slot) {
  const int32_t m = settings_.mics, bins = layout_.bins;
  std::fill(baseRe_.begin(), baseRe_.end(), 0.0);
  std::fill(baseIm_.begin(), baseIm_.end(), 0.0);
  // Phase transform of each pair's average, weighted by the pair's length (as the merged maps
  // place sources), summed per baseline.
  size_t pair = 0;
  for (int32_t a = 0; a < m; ++a) {
    for (int32_t b = a + 1; b < m; ++b, ++pair) {
      const size_t from = pair * topBins_;
      const size_t at = static_cast<size_t>(b - a - 1) * bins + topFirst_;
      AddPhaseTransform(re_[slot].data() + from, im_[slot].data() + from, topBins_, b - a,
                        baseRe_.data() + at, baseIm_.data() + at);
    }
  }
}

void SrpSourceSlots::SteerTop(const double* re, const double* im, int32_t first, int32_t end,
                              double* map) {
  // Every point is reset, so nothing of the previous slot's map survives.
  std::fill(map, map + layout_.gridPoints, std::numeric_limits<double>::infinity());
  double* maps[1] = {map};
  SteerBaselinesOver(*steering_, first, end, topFirst_, re, im, settings_.mics - 1,
                     &layout_.subBandEnd[2], 1, accRe_.data(), accIm_.data(), maps);
}

// Predicts the baselines the slot would have if it held only plane waves from these directions,
// each bin weighted by how strongly the slot's measured baselines agree. It reads baseRe_ and
// baseIm_, so they must still be those of the slot in question.
void SrpSourceSlots::Model(const double* directions, int32_t count) {
  const int32_t m = settings_.mics;
  double full = 0.0;  // the baselines' weights summed: a bin's agreement when it fits exactly
  // m - d pairs have length d and each weighs d: four microphones give 3 * 1 + 2 * 2 + 1 * 3 = 10.
  for (int32_t d = 1; d < m; ++d) full += (m - d) * d;
  std::fill(modelRe_.begin(), modelRe_.end(), 0.0);
  std::fill(modelIm_.begin(), modelIm_.end(), 0.0);
  for (int32_t i = 0; i < count; ++i) {
    // The delay between neighbouring microphones: 0.05 m at 30 degrees is a path of 0.025 m,
    // divided by the speed of sound.
    const double tau =
        settings_.spacing * std::sin(directions[i] * std::numbers::pi / 180.0) / kSpeedOfSound;
    for (int32_t k = 0; k < topBins_; ++k) {
      // The angular frequency of the bin, counted from DC. With 333 bins from bin 9 and the top
      // sub-band at 91, k = 0 is bin 100, or 2343.75 Hz at 48000 Hz.
      const double w = 2.0 * std::numbers::pi * (layout_.firstBin + topFirst_ + k) *
                       settings_.sampleRate / layout_.frameLength;
      const double stepRe = std::cos(w * tau), stepIm = std::sin(w * tau);
      // The slot's baselines steered to the direction (they turn like exp(+i w d tau)); then
      // the plane wave's, exp(+i w d tau) at full weight, scaled by that agreement.
      double turnRe = 1.0, turnIm = 0.0, agree = 0.0;
      // Multiplying by the same step each time reaches exp(+i w d tau) without a sine and cosine
      // per baseline.
      for (int32_t d = 1; d < m; ++d) {
        const double re = turnRe * stepRe - turnIm * stepIm;
        turnIm = turnRe * stepIm + turnIm * stepRe;
        turnRe = re;
        const size_t at = static_cast<size_t>(d - 1) * layout_.bins + topFirst_ + k;
        agree += baseRe_[at] * turnRe + baseIm_[at] * turnIm;
      }
      // A bin that disagrees with the direction is left out rather than subtracted.
      const double weight = std::max(0.0, agree / full);
      turnRe = 1.0;
      turnIm = 0.0;
      for (int32_t d = 1; d < m; ++d) {
        const double re = turnRe * stepRe - turnIm * stepIm;
        turnIm = turnRe * stepIm + turnIm * stepRe;
        turnRe = re;
        const size_t at = static_cast<size_t>(d - 1) * layout_.bins + topFirst_ + k;
        modelRe_[at] += weight * (m - d) * d * turnRe;
        modelIm_[at] += weight * (m - d) * d * turnIm;
      }
    }
  }
}

// Expects top_ to hold the slot's measured map over the same range. A widening that the model
// shows as well cancels out, and only what lies beyond it moves the direction.
double SrpSourceSlots::MatchOuterEdge(double direction, const double* directions, int32_t count,
                                      int32_t first, int32_t end) {
  Model(directions, count);
  SteerTop(modelRe_.data(), modelIm_.data(), first, end, model_.data());
  return MatchedOuterEdge(top_.data(), model_.data(), layout_.gridPoints, settings_.gridDegrees,
                          direction, kSrpSlotEdgeShare, kSrpSlotEdgeDegrees);
}

void SrpSourceSlots::Place(const SteeringTable& steering, double* peaks, int32_t count) {
  steering_ = &steering;
  const int32_t slots = settings_.sources, points = layout_.gridPoints;
  const double grid = settings_.gridDegrees;
  // With too few peaks for the slots, both the peaks and the slots' directions stay as they are.
  if (count < slots) return;
  if (!placed_) {
    // Up to here every slot has averaged the same data, so there is nothing yet to tell them apart
    // by.
    std::copy(peaks, peaks + slots, directions_);
    placed_ = true;
    return;
  }
  // Each peak's slot: the assignment with the least sum of distances.
  int32_t order[kSrpMaxSources], slotOf[kSrpMaxSources];
  // Ascending order is where next_permutation must start to visit every order, at most 24 for four
  // slots.
  for (int32_t j = 0; j < slots; ++j) order[j] = j;
  double least = -1.0;
  do {
    double cost = 0.0;
    // Peaks 40 and -10 against slots at -12 and 38 cost 100 in order and 4 swapped, so the first
    // peak goes to slot 1.
    for (int32_t j = 0; j < slots; ++j) cost += std::fabs(peaks[j] - directions_[order[j]]);
    if (least < 0.0 || cost < least) {
      least = cost;
      std::copy(order, order + slots, slotOf);
    }
  } while (std::next_permutation(order, order + slots));

  for (int32_t j = 0; j < slots; ++j) {
    // From kSrpSlotInnerDegrees inside the peak to kSrpSlotOuterDegrees outside it.
    const int32_t at = NearestGridPoint(peaks[j], grid, points);
    const int32_t inner = static_cast<int32_t>(kSrpSlotInnerDegrees / grid);
    const int32_t outer = static_cast<int32_t>(kSrpSlotOuterDegrees / grid);
    // Outside means away from broadside, so the wider side flips with the sign of the peak. end is
    // exclusive.
    const int32_t first = std::max(0, peaks[j] >= 0.0 ? at - inner : at - outer);
    const int32_t end = std::min(points, (peaks[j] >= 0.0 ? at + outer : at + inner) + 1);
    SlotBaselines(slotOf[j]);
    SteerTop(baseRe_.data(), baseIm_.data(), first, end, top_.data());
    double moved = peaks[j];
    // Given alone and without a separation, the peak is limited only by its reach; its distance to
    // the others is tested after the edge correction.
    RefinePeaks(top_.data(), points, grid, kSrpSlotRefineDegrees, 0.0, &moved, 1);
    double others[kSrpMaxSources];
    // Includes the moves already made to earlier peaks in this loop.
    std::copy(peaks, peaks + slots, others);
    others[j] = moved;
    moved = MatchOuterEdge(moved, others, slots, first, end);
    bool clear = true;
    for (int32_t i = 0; i < slots; ++i)
      clear = clear && (i == j || std::fabs(moved - peaks[i]) >= settings_.minSeparationDegrees);
    if (clear) peaks[j] = moved;
    // Stored even when the move was refused, so the slot follows the peak that is reported.
    directions_[slotOf[j]] = peaks[j];
  }
}

}  // namespace analysis
