// Square-root-free Cholesky factorisation A = L D L^T of a small symmetric matrix, the common
// core of the per-sample scores of the matrix methods.
#pragma once

#include <cstdint>

// The matrix order as the per-sample kernels see it: a compile-time constant for the common
// array sizes, so that their loops unroll completely, or the run-time value (kFixed 0).
template <int32_t kFixed>
struct Order {
  static constexpr int32_t kFixedOrder = kFixed;
  int32_t runtime;
  constexpr int32_t operator()() const { return kFixed > 0 ? kFixed : runtime; }
};

// Calls body(Order<k>{m}) with k = m for the orders that get their own unrolled code, else 0.
template <typename Body>
inline auto WithOrder(int32_t m, Body body) {
  switch (m) {
    case 2: return body(Order<2>{m});
    case 3: return body(Order<3>{m});
    case 4: return body(Order<4>{m});
    case 8: return body(Order<8>{m});
    case 16: return body(Order<16>{m});
    case 32: return body(Order<32>{m});
    case 64: return body(Order<64>{m});
    default: return body(Order<0>{m});
  }
}

// Reduces columns j .. j + kWidth - 1 of row i of each of the kBatch matrices by the rows above
// it, in registers; the matrices are independent, so their chains interleave.
template <int32_t kBatch, int32_t kWidth, int32_t kFixed>
inline void ReduceColumns(double* const* w, Order<kFixed> order, int32_t i, int32_t j) {
  const int32_t m = order();
  double t[kBatch][kWidth];
  for (int32_t b = 0; b < kBatch; ++b) {
    for (int32_t c = 0; c < kWidth; ++c) t[b][c] = w[b][i * m + j + c];
  }
  for (int32_t k = 0; k < i; ++k) {
    for (int32_t b = 0; b < kBatch; ++b) {
      const double f = w[b][i * m + k];
      const double* above = w[b] + k * m + j;
      for (int32_t c = 0; c < kWidth; ++c) t[b][c] -= f * above[c];
    }
  }
  for (int32_t b = 0; b < kBatch; ++b) {
    for (int32_t c = 0; c < kWidth; ++c) w[b][i * m + j + c] = t[b][c];
  }
}

// Factors kBatch independent matrices w[0 .. kBatch-1], each m x m, row-major, in lockstep. On
// entry the upper triangle (with the diagonal) of each holds a symmetric A, the strict lower
// triangle is ignored. Row by row, each receives in its upper triangle D L^T (w[i][j] = d_i
// L[j][i] for j > i) with 1 / d_i on the diagonal, and in its strict lower triangle L itself
// (w[i][k] = L[i][k] for k < i), where A = L D L^T. onPivot(b, i, d_i) is called for each pivot
// of matrix b in turn, as long as all its pivots so far were accepted. A pivot is accepted when
// it is greater than 0 and greater than relativeFloor times the row's diagonal entry as it
// entered the factorisation (relativeFloor 0: greater than 0 alone). Returns a bit mask:
// bit b is set when matrix b is positive definite; a failed matrix goes on with pivot 1 so that
// the others are not held up, and its contents are meaningless.
//
// Each row is formed in registers, up to four columns at a time, from the rows above it, so
// that the dependence runs through registers rather than through repeated stores to the row.
template <int32_t kBatch, int32_t kFixed, typename OnPivot>
inline uint32_t FactorLdlBatch(double* const* w, Order<kFixed> order, OnPivot onPivot,
                               double relativeFloor = 0.0) {
  const int32_t m = order();
  uint32_t positive = (1u << kBatch) - 1u;
  for (int32_t i = 0; i < m; ++i) {
    double entered[kBatch];
    for (int32_t b = 0; b < kBatch; ++b) {
      entered[b] = w[b][i * m + i];
      double* row = w[b] + i * m;
      for (int32_t k = 0; k < i; ++k) row[k] = w[b][k * m + i] * w[b][k * m + k];
    }
    // The ragged first group, then groups of four.
    int32_t j = i;
    switch ((m - i) % 4) {
      case 1:
        ReduceColumns<kBatch, 1>(w, order, i, j);
        j += 1;
        break;
      case 2:
        ReduceColumns<kBatch, 2>(w, order, i, j);
        j += 2;
        break;
      case 3:
        ReduceColumns<kBatch, 3>(w, order, i, j);
        j += 3;
        break;
      default: break;
    }
    for (; j < m; j += 4) ReduceColumns<kBatch, 4>(w, order, i, j);
    for (int32_t b = 0; b < kBatch; ++b) {
      double d = w[b][i * m + i];
      if (!(d > 0.0) || d <= relativeFloor * entered[b]) {
        positive &= ~(1u << b);
        d = 1.0;
      } else if ((positive >> b) & 1u) {
        onPivot(b, i, d);
      }
      w[b][i * m + i] = 1.0 / d;
    }
    if (positive == 0) return 0;
  }
  return positive;
}

// The number of matrices the per-sample kernels factor in lockstep: four of the orders up to 4,
// whose chains are short and latency-bound; two of the larger ones, whose rows already fill
// the registers.
template <int32_t kFixed>
inline constexpr int32_t kLockstep = kFixed > 0 && kFixed <= 4 ? 4 : 2;
