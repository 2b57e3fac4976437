/*
 * Computes delay-and-sum responses of a uniform linear array over a grid of directions.
 * Phase-transformed pair spectra are summed per baseline, then turned by a table built once for
 * the grid, and the real parts are added up per sub-band into maps. The table holds the turn for
 * one microphone spacing only; longer baselines get theirs by repeated multiplication with the
 * same entry.
 */
#include "analysis/srp_steering.h"

#include <cmath>
#include <numbers>

#include "analysis/widest_vectors.h"
#include "config/settings.h"

namespace analysis {

SRP_WIDEST_VECTORS void AddPhaseTransform(const double* re, const double* im, int32_t bins, double weight,
                       double* outRe, double* outIm) {
  for (int32_t k = 0; k < bins; ++k) {
    const double magnitude = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    // A bin of magnitude 0 gets scale 0, which avoids a division by zero that would put NaN into
    // the sum. With weight 2, the value 3 + 4i has magnitude 5 and scale 0.4, and adds 1.2 + 1.6i.
    const double scale = magnitude > 0.0 ? weight / magnitude : 0.0;
    outRe[k] += scale * re[k];
    outIm[k] += scale * im[k];
  }
}

SteeringTable MakeSteeringTable(int32_t points, double gridDegrees, int32_t firstBin, int32_t bins,
                                int32_t sampleRate, int32_t frameLength, double spacing) {
  SteeringTable t;
  t.points = points;
  t.bins = bins;
  t.re.resize(static_cast<size_t>(points) * bins);
  t.im.resize(t.re.size());
  for (int32_t g = 0; g < points; ++g) {
    // With 1-degree steps, g = 0 is -90 degrees and g = 90 is straight ahead, where tau is 0 and
    // every bin's entry is 1 + 0i.
    const double theta = (-90.0 + g * gridDegrees) * std::numbers::pi / 180.0;
    const double tau = spacing * std::sin(theta) / kSpeedOfSound;
    for (int32_t k = 0; k < bins; ++k) {
      const double w = 2.0 * std::numbers::pi * (firstBin + k) * sampleRate / frameLength;
      const size_t at = static_cast<size_t>(g) * bins + k;
      t.re[at] = std::cos(w * tau);
      t.im[at] = -std::sin(w * tau);
    }
  }
  return t;
}

void SteerBaselines(const SteeringTable& table, const double* baseRe, const double* baseIm,
                    int32_t baselines, const int32_t* subBandEnd, int32_t subBands, double* accRe,
                    double* accIm, double* const* maps) {
  SteerBaselinesOver(table, 0, table.points, 0, baseRe, baseIm, baselines, subBandEnd, subBands,
                     accRe, accIm, maps);
}

SRP_WIDEST_VECTORS void SteerBaselinesOver(const SteeringTable& table, int32_t firstPoint, int32_t endPoint,
                        int32_t firstBin, const double* baseRe, const double* baseIm,
                        int32_t baselines, const int32_t* subBandEnd, int32_t subBands,
                        double* accRe, double* accIm, double* const* maps) {
  const int32_t bins = table.bins;
  for (int32_t g = firstPoint; g < endPoint; ++g) {
    const double* zRe = table.re.data() + static_cast<size_t>(g) * bins;
    const double* zIm = table.im.data() + static_cast<size_t>(g) * bins;
    // Horner's rule in z = exp(-i w tau): sum_d B_d z^d = z (B_1 + z (B_2 + ... z B_D)), one
    // complex multiplication per baseline, the bins side by side so that the loop vectorises.
    const double* topRe = baseRe + static_cast<size_t>(baselines - 1) * bins;
    // Horner's rule starts from the longest baseline, so baselines must be at least 1.
    const double* topIm = baseIm + static_cast<size_t>(baselines - 1) * bins;
    for (int32_t k = firstBin; k < bins; ++k) {
      accRe[k] = topRe[k];
      accIm[k] = topIm[k];
    }
    for (int32_t d = baselines - 1; d >= 1; --d) {
      const double* bRe = baseRe + static_cast<size_t>(d - 1) * bins;
      const double* bIm = baseIm + static_cast<size_t>(d - 1) * bins;
      for (int32_t k = firstBin; k < bins; ++k) {
        // Both parts are worked out before either is stored, because im still needs the old accRe.
        const double re = accRe[k] * zRe[k] - accIm[k] * zIm[k] + bRe[k];
        const double im = accRe[k] * zIm[k] + accIm[k] * zRe[k] + bIm[k];
        accRe[k] = re;
        accIm[k] = im;
      }
    }
    // k runs on from one sub-band to the next, so the ends must ascend. The outermost factor z is
    // applied here, where only the real part is needed: with 3 baselines the loop above leaves B_1
    // + z (B_2 + z B_3).
    int32_t k = firstBin;
    for (int32_t b = 0; b < subBands; ++b) {
      double sum = 0.0;
      for (; k < subBandEnd[b]; ++k) sum += accRe[k] * zRe[k] - accIm[k] * zIm[k];
      maps[b][g] = sum;
    }
  }
}

}  // namespace analysis
