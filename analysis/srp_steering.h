#pragma once
// Steering of the baseline spectra of a uniform linear array over a grid of directions: the
// response of direction theta is the sum over bins k and baselines d (in microphone spacings)
// of Re(B_d[k] exp(-i w_k d tau(theta))), tau(theta) = spacing sin(theta) / c, where B_d holds
// the phase-transformed cross-spectra X_a conj(X_b) of the pairs with b - a = d. A source at
// theta reaches microphone m m tau(theta) after microphone 0, so its pairs' spectra turn like
// exp(+i w d tau(theta)) and the response peaks there.

#include <cstdint>
#include <vector>

namespace analysis {

// exp(-i w_k tau(theta_g)) for every grid direction g and band bin k: re and im at g * bins + k.
struct SteeringTable {
  int32_t points = 0;
  int32_t bins = 0;
  std::vector<double> re, im;
};

// out[k] += weight * x[k] / |x[k]| for k < bins (nothing where x[k] is 0): the phase transform
// of an averaged cross-spectrum x = re + i im, added into a baseline's sum.
void AddPhaseTransform(const double* re, const double* im, int32_t bins, double weight,
                       double* outRe, double* outIm);

// Directions -90 + g * gridDegrees (g < points); bin k at (firstBin + k) * sampleRate /
// frameLength Hz.
SteeringTable MakeSteeringTable(int32_t points, double gridDegrees, int32_t firstBin, int32_t bins,
                                int32_t sampleRate, int32_t frameLength, double spacing);

// maps[b][g] := the response of direction g summed over the bins of sub-band b, for the
// sub-bands ending (exclusive) at subBandEnd[0] < ... < subBandEnd[subBands - 1] = bins.
// baseRe, baseIm: B_d at (d - 1) * bins + k for d = 1 .. baselines. accRe and accIm are work
// arrays of bins entries each. Allocates nothing.
void SteerBaselines(const SteeringTable& table, const double* baseRe, const double* baseIm,
                    int32_t baselines, const int32_t* subBandEnd, int32_t subBands, double* accRe,
                    double* accIm, double* const* maps);
// The same for the directions firstPoint <= g < endPoint and the bins from firstBin only (the
// first sub-band starting there); the other entries of maps are left alone.
void SteerBaselinesOver(const SteeringTable& table, int32_t firstPoint, int32_t endPoint,
                        int32_t firstBin, const double* baseRe, const double* baseIm,
                        int32_t baselines, const int32_t* subBandEnd, int32_t subBands,
                        double* accRe, double* accIm, double* const* maps);

}  // namespace analysis
