#include "analysis/srp_postfilter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Costs of the assignment, in degrees of distance: a tracked slot without a peak, a peak
// nobody takes, a peak starting a track in a free slot, a second track on a peak already taken.
// Starting a track is cheaper than leaving a peak unused, so free slots are always filled;
// sharing is dearer than a peak of one's own a few degrees farther away.
constexpr double kMissCost = kSrpGateDegrees;
// A tracked slot may still take a peak beyond the gate when it has nothing better: its output
// follows the peaks (the median votes single outliers down) while its track coasts.
constexpr double kFarCost = kMissCost + 1.0;
constexpr double kUnusedCost = 5.0;
constexpr double kStartCost = 4.0;
constexpr double kShareCost = 3.0;
// The fastest a track is believed to move, in degrees per block: faster apparent motion is a
// jump between peaks, not a source moving.
constexpr double kMaxRate = 1.0;
constexpr int32_t kNone = -1;
// Tracks share a peak only when it lies this close to each of their predictions: merged
// sources lie within the main lobe of one another.
constexpr double kShareDegrees = 8.0;

// Insertion sort: the arrays here hold at most four entries.
template <typename T, typename Less>
void SortFew(T* v, int32_t n, Less less) {
  for (int32_t i = 1; i < n; ++i)
    for (int32_t j = i; j > 0 && less(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
}

double MedianOfKnown(const double* h) {
  double v[3];
  int32_t n = 0;
  for (int32_t i = 0; i < 3; ++i)
    if (!std::isnan(h[i])) v[n++] = h[i];
  SortFew(v, n, [](double a, double b) { return a < b; });
  if (n == 3) return v[1];
  if (n == 2) return 0.5 * (v[0] + v[1]);
  return n == 1 ? v[0] : kNaN;
}

}  // namespace

SrpPostFilter::SrpPostFilter(int32_t slots, int32_t loseAfterBlocks)
    : slots_(std::clamp(slots, 1, kSrpMaxSources)),
      loseAfter_(std::max(1, loseAfterBlocks)),
      trailLength_(std::clamp(loseAfterBlocks, 2, kTrail)) {
  Reset();
}

void SrpPostFilter::Reset() {
  for (Slot& s : slot_) {
    s = Slot{};
    std::fill(s.history, s.history + 3, kNaN);
  }
  std::fill(output_, output_ + kSrpMaxSources, kNaN);
}

// The newest position moved on by one block at the mean rate over the trail.
double SrpPostFilter::Predicted(const Slot& slot) const {
  const int32_t newest = (slot.trailNext + kTrail - 1) % kTrail;
  if (slot.trailCount < 2) return slot.trail[newest];
  const int32_t oldest = (slot.trailNext + kTrail - slot.trailCount) % kTrail;
  const double rate = std::clamp((slot.trail[newest] - slot.trail[oldest]) / (slot.trailCount - 1),
                                 -kMaxRate, kMaxRate);
  return slot.trail[newest] + rate;
}

bool SrpPostFilter::IsFar(const Slot& slot, double x) const {
  return std::fabs(x - Predicted(slot)) > kSrpGateDegrees;
}

void SrpPostFilter::Follow(Slot& slot, double position) {
  slot.trail[slot.trailNext] = position;
  slot.trailNext = (slot.trailNext + 1) % kTrail;
  slot.trailCount = std::min(slot.trailCount + 1, trailLength_);
}

// Tries every choice of a peak or none for each slot (at most 5^4 cases) and keeps the
// cheapest: peakOf[s] is the peak slot s takes, or kNone.
void SrpPostFilter::Assign(const double* raw, int32_t count, int32_t* peakOf) const {
  double distance[kSrpMaxSources][kSrpMaxSources];
  for (int32_t s = 0; s < slots_; ++s) {
    const double predicted = slot_[s].tracked ? Predicted(slot_[s]) : 0.0;
    for (int32_t i = 0; i < count; ++i) {
      const double d = std::fabs(raw[i] - predicted);
      distance[s][i] = d <= kSrpGateDegrees ? d : kFarCost;
    }
  }
  int32_t cases = 1;
  for (int32_t s = 0; s < slots_; ++s) cases *= count + 1;
  double best = kInfinity;
  int32_t choice[kSrpMaxSources];
  for (int32_t c = 0; c < cases; ++c) {
    int32_t code = c;
    int32_t users[kSrpMaxSources] = {0, 0, 0, 0};
    bool badShare = false;
    double total = 0.0;
    for (int32_t s = 0; s < slots_; ++s) {
      const int32_t i = code % (count + 1) - 1;
      code /= count + 1;
      choice[s] = i;
      if (i == kNone) {
        if (slot_[s].tracked) total += kMissCost;
        continue;
      }
      total += slot_[s].tracked ? distance[s][i] : kStartCost;
      if (users[i]++ > 0) total += kShareCost;
    }
    // A shared peak lies close to the prediction of every track on it.
    for (int32_t s = 0; s < slots_; ++s) {
      if (choice[s] == kNone || users[choice[s]] < 2) continue;
      if (!slot_[s].tracked || distance[s][choice[s]] > kShareDegrees) badShare = true;
    }
    for (int32_t i = 0; i < count; ++i)
      if (users[i] == 0) total += kUnusedCost;
    if (!badShare && total < best) {
      best = total;
      std::copy(choice, choice + slots_, peakOf);
    }
  }

  // Among the peaks that start tracks, the lower direction takes the lower slot.
  int32_t starters[kSrpMaxSources], freeSlots[kSrpMaxSources], n = 0;
  for (int32_t s = 0; s < slots_; ++s) {
    if (!slot_[s].tracked && peakOf[s] != kNone) {
      starters[n] = peakOf[s];
      freeSlots[n++] = s;
    }
  }
  SortFew(starters, n, [&](int32_t a, int32_t b) { return raw[a] < raw[b]; });
  for (int32_t j = 0; j < n; ++j) peakOf[freeSlots[j]] = starters[j];
}

void SrpPostFilter::Update(const double* raw, int32_t count) {
  count = std::clamp(count, 0, slots_);
  int32_t peakOf[kSrpMaxSources];
  Assign(raw, count, peakOf);
  int32_t users[kSrpMaxSources] = {0, 0, 0, 0};
  for (int32_t s = 0; s < slots_; ++s)
    if (peakOf[s] != kNone) ++users[peakOf[s]];

  for (int32_t s = 0; s < slots_; ++s) {
    Slot& slot = slot_[s];
    const double x = peakOf[s] == kNone ? kNaN : raw[peakOf[s]];
    const bool farOwn = slot.tracked && !std::isnan(x) && users[peakOf[s]] == 1 && IsFar(slot, x);
    slot.farRun = farOwn ? slot.farRun + 1 : 0;
    if (!slot.tracked || slot.farRun >= kSrpRestartBlocks) {
      if (!std::isnan(x)) {
        slot.tracked = true;
        slot.missed = 0;
        slot.farRun = 0;
        slot.trailCount = 0;
        Follow(slot, x);
      }
    } else if (std::isnan(x) || users[peakOf[s]] > 1 || IsFar(slot, x)) {
      // Without a peak of its own near its prediction the track coasts; it is lost after
      // loseAfter blocks without one at all or with far ones only.
      const bool shared = !std::isnan(x) && !IsFar(slot, x);
      Follow(slot, Predicted(slot));
      if (!shared && ++slot.missed >= loseAfter_) slot.tracked = false;
      if (shared) slot.missed = 0;

    } else {
      Follow(slot, x);
      slot.missed = 0;
    }
    slot.history[0] = slot.history[1];
    slot.history[1] = slot.history[2];
    slot.history[2] = x;
    output_[s] = std::isnan(x) ? kNaN : MedianOfKnown(slot.history);
  }
}

}  // namespace analysis
