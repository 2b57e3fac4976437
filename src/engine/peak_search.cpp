#include "engine/peak_search.h"

#include <cmath>

#include "dsp/vector_ops.h"
#include "engine/sine_to_degrees.h"

namespace {

constexpr double kSilenceBound = 1e-15;
constexpr double kParabolaFactor = 2.0;
constexpr double kTakenMaximum = 0.0;
constexpr double kTakenMinimum = 1e10;

enum class Extremum { Maximum, Minimum };

void FillSlots(int32_t count, double* out, double value) {
  for (int32_t s = 0; s < count; ++s) out[s] = value;
}

// True when the window's maximum and minimum both lie within the silence bound, so the window
// carries no signal. Both skip NaN but for a first one, which they keep: so the window is silent
// when its first value is a number and every value lies within the bound or is NaN, which one
// pass that runs as vector code tells.
bool IsSilent(const double* window, int32_t n) {
  int32_t loud = window[0] != window[0] ? 1 : 0;
  for (int32_t i = 0; i < n; ++i) loud |= std::fabs(window[i]) >= kSilenceBound ? 1 : 0;
  return loud == 0;
}

// Appends every local extremum of window[0..n-1] to the scratch lists, in position order, and
// returns their count. The ends need a strict step; inside, a plateau yields one entry per
// equal value. A comparison with NaN fails, so NaN is never an extremum.
int32_t ListExtrema(PeakScratch scratch, const double* window, int32_t n, Extremum kind) {
  int32_t* positions = scratch.positions;
  double* values = scratch.values;
  // Only the first entry is read when the list stays empty.
  positions[0] = 0;
  values[0] = 0.0;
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
int32_t TakeStrongest(PeakScratch scratch, int32_t count, Extremum kind) {
  int32_t entry = 0;
  double value = 0.0;
  if (count > 0) {
    if (kind == Extremum::Maximum) {
      dsp::VecMaxWithIndex(scratch.values, count, &value, &entry);
    } else {
      dsp::VecMinWithIndex(scratch.values, count, &value, &entry);
    }
  }
  scratch.values[entry] = kind == Extremum::Maximum ? kTakenMaximum : kTakenMinimum;
  return scratch.positions[entry];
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

// The direction of a delay over a span. A span of zero (no spacing or no sampling rate) has
// no defined direction and reads broadside, so no NaN ever leaves the search.
double DelayToDegrees(double lagSamples, double spanSamplesPerUnit) {
  if (spanSamplesPerUnit == 0.0) return 0.0;
  return SineToDegrees(kSpeedOfSound * lagSamples / spanSamplesPerUnit);
}

// Steps shared by both searches; convert maps a refined lag in samples to the output value.
template <typename Convert>
void Search(const double* window, int32_t n, int32_t slots, PeakScratch scratch, double* out,
            Extremum kind, Convert convert) {
  // One entry has no neighbour to compare with; it can only be lag 0, which reads 0.
  if (n < 2) {
    FillSlots(slots, out, 0.0);
    return;
  }
  if (IsSilent(window, n)) {
    FillSlots(slots, out, 0.0);
    return;
  }
  // The whole window is searched, also when it is longer than the block, so that wide arrays
  // with short blocks still see every lag that carries a source.
  const int32_t count = ListExtrema(scratch, window, n, kind);
  const double centre = static_cast<double>(n - 1) / 2.0;
  for (int32_t s = 0; s < slots; ++s) {
    const int32_t p = TakeStrongest(scratch, count, kind);
    const double lag = static_cast<double>(p) + ParabolicOffset(window, n, p) - centre;
    out[s] = convert(lag);
  }
}

}  // namespace

void SearchPeaks(const double* window, int32_t n, int32_t count, PeakOutput output,
                 double samplesPerUnit, PeakScratch scratch, double* out) {
  if (output == PeakOutput::DelaySeconds) {
    const double rate = samplesPerUnit;
    Search(window, n, count, scratch, out, Extremum::Maximum,
           [rate](double lag) { return rate == 0.0 ? 0.0 : lag / rate; });
    return;
  }
  const double span = samplesPerUnit;
  Search(window, n, count, scratch, out, Extremum::Maximum,
         [span](double lag) { return -DelayToDegrees(lag, span); });
}

void SearchMinima(const double* window, int32_t n, int32_t count, double samplesPerUnit,
                  PeakScratch scratch, double* out) {
  const double span = samplesPerUnit;
  Search(window, n, count, scratch, out, Extremum::Minimum,
         [span](double lag) { return DelayToDegrees(lag, span); });
}

double OuterPairSpanSamples(const Settings& s) {
  return static_cast<double>(s.outerPair[1] - s.outerPair[0]) * s.micDistance *
         static_cast<double>(s.sampleRate);
}

double AdjacentPairSpanSamples(const Settings& s) {
  return s.micDistance * static_cast<double>(s.sampleRate);
}
