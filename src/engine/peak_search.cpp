#include "engine/peak_search.h"

#include <cmath>

#include "dsp/vector_ops.h"

namespace {

constexpr double kSilenceBound = 1e-15;
constexpr double kParabolaFactor = 2.0;
constexpr double kTakenMaximum = 0.0;
constexpr double kTakenMinimum = 1e10;

enum class Extremum { Maximum, Minimum };

void FillSlots(const EffectState& e, double* out, double value) {
  for (int32_t s = 0; s < e.settings.numSources; ++s) out[s] = value;
}

// True when both values lie within the silence bound, so the window carries no signal.
bool IsSilent(const double* window, int32_t n) {
  double mx = 0.0;
  double mn = 0.0;
  dsp::VecMax(window, n, &mx);
  dsp::VecMin(window, n, &mn);
  return std::fabs(mx) < kSilenceBound && std::fabs(mn) < kSilenceBound;
}

// Appends every local extremum of window[0..n-1] to the scratch lists, in position order, and
// returns their count. The ends need a strict step; inside, a plateau yields one entry per
// equal value. A comparison with NaN fails, so NaN is never an extremum.
int32_t ListExtrema(EffectState& e, const double* window, int32_t n, Extremum kind) {
  int32_t* positions = e.storage.peakIndexScratch;
  double* values = e.storage.peakValueScratch;
  for (int32_t i = 0; i < n; ++i) {
    positions[i] = 0;
    values[i] = 0.0;
  }
  const bool maximum = kind == Extremum::Maximum;
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double y = window[i];
    bool found;
    if (i == 0) {
      found = maximum ? window[1] < y : window[1] > y;
    } else if (i == n - 1) {
      found = maximum ? window[n - 2] < y : window[n - 2] > y;
    } else {
      found = maximum ? (window[i - 1] <= y && window[i + 1] <= y)
                      : (window[i - 1] >= y && window[i + 1] >= y);
    }
    if (found) {
      positions[count] = i;
      values[count] = y;
      ++count;
    }
  }
  return count;
}

// Picks the strongest remaining entry (the earliest among equals, entry 0 of an empty list),
// marks it taken and returns its window position.
int32_t TakeStrongest(EffectState& e, int32_t count, Extremum kind) {
  int32_t entry = 0;
  double value = 0.0;
  if (count > 0) {
    if (kind == Extremum::Maximum) {
      dsp::VecMaxWithIndex(e.storage.peakValueScratch, count, &value, &entry);
    } else {
      dsp::VecMinWithIndex(e.storage.peakValueScratch, count, &value, &entry);
    }
  }
  e.storage.peakValueScratch[entry] = kind == Extremum::Maximum ? kTakenMaximum : kTakenMinimum;
  return e.storage.peakIndexScratch[entry];
}

// Offset of the vertex of the parabola through the position and its two neighbours; 0 at the
// ends of the window and where the three points are collinear.
double ParabolicOffset(const double* window, int32_t n, int32_t p) {
  if (p <= 0 || p + 1 >= n) return 0.0;
  const double below = window[p - 1];
  const double centre = window[p];
  const double above = window[p + 1];
  const double den = kParabolaFactor * (kParabolaFactor * centre - above - below);
  if (den == 0.0) return 0.0;
  return (above - below) / den;
}

// asin of the normalised delay in degrees. A span of zero (no spacing or no sampling rate) has
// no defined direction and reads broadside, so no NaN ever leaves the search.
double DelayToDegrees(double lagSamples, double spanSamplesPerUnit) {
  if (spanSamplesPerUnit == 0.0) return 0.0;
  double u = kSpeedOfSound * lagSamples / spanSamplesPerUnit;
  if (u > 1.0) u = 1.0;
  if (u < -1.0) u = -1.0;
  if (std::isnan(u)) return 0.0;
  return kDegreesPerRadian * std::asin(u);
}

// Steps shared by both searches; convert maps a refined lag in samples to the output value.
template <typename Convert>
void Search(EffectState& e, const double* window, int32_t n, double* out, Extremum kind,
            Convert convert) {
  // One entry has no neighbour to compare with; it can only be lag 0, which reads 0.
  if (n < 2) {
    FillSlots(e, out, 0.0);
    return;
  }
  if (IsSilent(window, n)) {
    FillSlots(e, out, 0.0);
    return;
  }
  // The whole window is searched, also when it is longer than the block, so that wide arrays
  // with short blocks still see every lag that carries a source.
  const int32_t count = ListExtrema(e, window, n, kind);
  const double centre = static_cast<double>(n - 1) / 2.0;
  for (int32_t s = 0; s < e.settings.numSources; ++s) {
    const int32_t p = TakeStrongest(e, count, kind);
    const double lag = static_cast<double>(p) + ParabolicOffset(window, n, p) - centre;
    out[s] = convert(lag);
  }
}

}  // namespace

void SearchPeaks(EffectState& e, const double* window, int32_t n, double* out, int32_t mode) {
  const Settings& st = e.settings;
  const double rate = static_cast<double>(st.sampleRate);
  if (mode == kDelayMode) {
    Search(e, window, n, out, Extremum::Maximum,
           [rate](double lag) { return rate == 0.0 ? 0.0 : lag / rate; });
    return;
  }
  const double span =
      static_cast<double>(st.outerPair[1] - st.outerPair[0]) * st.micDistance * rate;
  Search(e, window, n, out, Extremum::Maximum,
         [span](double lag) { return -DelayToDegrees(lag, span); });
}

void SearchMinima(EffectState& e, const double* window, int32_t n, double* out) {
  const Settings& st = e.settings;
  const double span = st.micDistance * static_cast<double>(st.sampleRate);
  Search(e, window, n, out, Extremum::Minimum,
         [span](double lag) { return DelayToDegrees(lag, span); });
}
