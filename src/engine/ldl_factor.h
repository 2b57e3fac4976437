// Square-root-free Cholesky factorisation A = L D L^T of a small symmetric matrix, the common
// core of the per-sample scores of the matrix methods.
#pragma once

#include <cstdint>

// The matrix order as the per-sample kernels see it: a compile-time constant for the common
// small arrays, so that their loops unroll completely, or the run-time value (kFixed 0).
template <int32_t kFixed>
struct Order {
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
    default: return body(Order<0>{m});
  }
}

// Reduces columns j .. j + kWidth - 1 of row i by the rows above it, in registers.
template <int32_t kWidth, int32_t kFixed>
inline void ReduceColumns(double* w, Order<kFixed> order, int32_t i, int32_t j) {
  const int32_t m = order();
  double* row = w + i * m;
  double t[kWidth];
  for (int32_t c = 0; c < kWidth; ++c) t[c] = row[j + c];
  for (int32_t k = 0; k < i; ++k) {
    const double f = row[k];
    const double* above = w + k * m + j;
    for (int32_t c = 0; c < kWidth; ++c) t[c] -= f * above[c];
  }
  for (int32_t c = 0; c < kWidth; ++c) row[j + c] = t[c];
}

// w: m x m, row-major; on entry its upper triangle (with the diagonal) holds A, the strict lower
// triangle is ignored. Row by row, w receives in its upper triangle D L^T (w[i][j] = d_i L[j][i]
// for j > i) with 1 / d_i on the diagonal, and in its strict lower triangle L itself (w[i][k] =
// L[i][k] for k < i). onPivot(i, d_i) is called for each pivot in turn. Returns false at the
// first pivot not greater than 0 (not positive definite, or not a number).
//
// Each row is formed in registers, up to four columns at a time, from the rows above it, so
// that the dependence runs through registers rather than through repeated stores to the row.
template <int32_t kFixed, typename OnPivot>
inline bool FactorLdlInPlace(double* w, Order<kFixed> order, OnPivot onPivot) {
  const int32_t m = order();
  for (int32_t i = 0; i < m; ++i) {
    double* row = w + i * m;
    for (int32_t k = 0; k < i; ++k) row[k] = w[k * m + i] * w[k * m + k];
    // The ragged first group, then groups of four.
    int32_t j = i;
    switch ((m - i) % 4) {
      case 1: ReduceColumns<1>(w, order, i, j); j += 1; break;
      case 2: ReduceColumns<2>(w, order, i, j); j += 2; break;
      case 3: ReduceColumns<3>(w, order, i, j); j += 3; break;
      default: break;
    }
    for (; j < m; j += 4) ReduceColumns<4>(w, order, i, j);
    const double d = row[i];
    if (!(d > 0.0)) return false;
    onPivot(i, d);
    row[i] = 1.0 / d;
  }
  return true;
}
