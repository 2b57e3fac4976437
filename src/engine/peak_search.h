// Turns a window of scores, one per candidate lag with lag 0 in the middle, into up to
// `count` results: the strongest local maxima (correlation windows) or the deepest local
// minima (lag scores), each refined by a three-point parabola and mapped to a delay or a
// direction.
#pragma once

#include <cstdint>

#include "config/settings.h"

// What SearchPeaks writes for each peak.
enum class PeakOutput : int32_t {
  DelaySeconds,  // the refined lag in seconds
  Degrees,       // the direction over the span of the pair the window belongs to
};

// Where a search lists its candidates: at least n entries each.
struct PeakScratch {
  int32_t* positions;
  double* values;
};

// window: n entries, n = 2h + 1, entry i holds lag i - h samples. Writes count values to out.
// samplesPerUnit converts a lag in samples: for DelaySeconds the sampling rate (0 gives 0 s),
// for Degrees the samples of delay at a sine of 1 over the speed of sound, span * rate (0 reads
// broadside). A positive direction means the sound reaches microphone 0 first, which in these
// windows is a negative lag. Allocates nothing.
void SearchPeaks(const double* window, int32_t n, int32_t count, PeakOutput output,
                 double samplesPerUnit, PeakScratch scratch, double* out);

// As SearchPeaks, for the smallest local minima, written as directions; the lag counts samples
// per adjacent pair and a positive lag means microphone 0 hears first.
void SearchMinima(const double* window, int32_t n, int32_t count, double samplesPerUnit,
                  PeakScratch scratch, double* out);

// samplesPerUnit of the outer pair's window, and of one adjacent pair's.
double OuterPairSpanSamples(const Settings& s);
double AdjacentPairSpanSamples(const Settings& s);
