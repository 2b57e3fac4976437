// The split step between a real transform of N points and the complex transform of N/2 points
// that computes it. Internal to src/dsp.
#pragma once

#include <cstdint>

namespace dsp {

// Bytes of the split step's factor table for a real transform of 2^order points (a multiple of
// 64; 0 for orders below 2, which need no split step).
int64_t SplitTableBytes(int32_t order);
void BuildSplitTable(int32_t order, double* table);

// data holds Z, the complex DFT of z[n] = x[2n] + i x[2n+1] over half = N/2 points. Afterwards
// it holds X[0], X[N/2], then Re, Im of X[1] .. X[N/2 - 1]. half >= 2.
void SplitForward(double* data, int32_t half, const double* table);
// The reverse: data holds X[0], X[N/2], then X[1] .. X[N/2 - 1]; afterwards 2 Z, whose inverse
// complex DFT over half points is N z.
void SplitInverse(double* data, int32_t half, const double* table);

}  // namespace dsp
