// The lag kernel (lag_kernel.h), compiled once per instruction set into its own namespace.
// Each tile holds element e of lane b at t[e][b]; every loop over the lanes is innermost, so
// that it runs as vector code where the instruction set allows, and each element sees the
// operations of FactorLdlBatch and the solves of the entropy step in their order.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/lag_kernel.h"

namespace BS_LAG_KERNEL_NAMESPACE {
namespace {

// Row i, columns j .. j + kWidth - 1, reduced by the rows above it.
template <int32_t kLanes, int32_t kM, int32_t kWidth>
inline void ReduceColumns(double (*t)[kLanes], int32_t i, int32_t j) {
  double acc[kWidth][kLanes];
  for (int32_t c = 0; c < kWidth; ++c) {
    for (int32_t b = 0; b < kLanes; ++b) acc[c][b] = t[i * kM + j + c][b];
  }
  for (int32_t k = 0; k < i; ++k) {
    const double* f = t[i * kM + k];
    for (int32_t c = 0; c < kWidth; ++c) {
      const double* above = t[k * kM + j + c];
      for (int32_t b = 0; b < kLanes; ++b) acc[c][b] -= f[b] * above[b];
    }
  }
  for (int32_t c = 0; c < kWidth; ++c) {
    for (int32_t b = 0; b < kLanes; ++b) t[i * kM + j + c][b] = acc[c][b];
  }
}

// The compiler's vector types of kLanes doubles and of their comparison masks.
template <int32_t kLanes>
struct LaneVectors;
template <>
struct LaneVectors<4> {
  typedef double Doubles __attribute__((vector_size(32)));
  typedef int64_t Masks __attribute__((vector_size(32)));
};
template <>
struct LaneVectors<8> {
  typedef double Doubles __attribute__((vector_size(64)));
  typedef int64_t Masks __attribute__((vector_size(64)));
};
// The lanes of a tile are taken in vectors of at most 8, the widest the instruction sets have;
// wider ones would leave their selects to scalar code.
template <int32_t kLanes>
constexpr int32_t kChunk = kLanes < 8 ? kLanes : 8;

// The pivot test and the reciprocal of row i for every lane: pivots[b] receives the pivot (1
// where it fails), failed[b] is set where it fails. Written with the compiler's vector type,
// since the loop over the lanes is unrolled before it could be turned into vector selects.
template <int32_t kLanes>
inline void TakePivots(double* diagonal, const double* entered, double relativeFloor,
                       double* pivots, int64_t* failed) {
#if BS_LAG_SCALAR
  for (int32_t b = 0; b < kLanes; ++b) {
    const double d = diagonal[b];
    const bool bad = !(d > 0.0) || d <= relativeFloor * entered[b];
    failed[b] |= bad ? -1 : 0;
    pivots[b] = bad ? 1.0 : d;
    diagonal[b] = 1.0 / pivots[b];
  }
#else
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  using Masks = typename LaneVectors<kLanes>::Masks;
  Doubles d, e, one;
  Masks f;
  std::memcpy(&d, diagonal, sizeof d);
  std::memcpy(&e, entered, sizeof e);
  std::memcpy(&f, failed, sizeof f);
  for (int32_t b = 0; b < kLanes; ++b) one[b] = 1.0;
  const Masks bad = ((d > 0.0) == 0) | (d <= relativeFloor * e);
  const Doubles pivot = bad != 0 ? one : d;
  const Doubles reciprocal = 1.0 / pivot;
  f |= bad;
  std::memcpy(pivots, &pivot, sizeof pivot);
  std::memcpy(diagonal, &reciprocal, sizeof reciprocal);
  std::memcpy(failed, &f, sizeof f);
#endif
}

// Row i of FactorLdlBatch on the tile.
template <int32_t kLanes, int32_t kM>
__attribute__((always_inline)) inline void FactorRow(double (*t)[kLanes], double relativeFloor,
                                                     double (*pivots)[kLanes], int64_t* failed,
                                                     int32_t i) {
  alignas(64) double entered[kLanes];
  for (int32_t b = 0; b < kLanes; ++b) entered[b] = t[i * kM + i][b];
  for (int32_t k = 0; k < i; ++k) {
    for (int32_t b = 0; b < kLanes; ++b) t[i * kM + k][b] = t[k * kM + i][b] * t[k * kM + k][b];
  }
  int32_t j = i;
  switch ((kM - i) % 4) {
    case 1: ReduceColumns<kLanes, kM, 1>(t, i, j), j += 1; break;
    case 2: ReduceColumns<kLanes, kM, 2>(t, i, j), j += 2; break;
    case 3: ReduceColumns<kLanes, kM, 3>(t, i, j), j += 3; break;
    default: break;
  }
  for (; j < kM; j += 4) ReduceColumns<kLanes, kM, 4>(t, i, j);
  for (int32_t c = 0; c < kLanes; c += kChunk<kLanes>) {
    TakePivots<kChunk<kLanes>>(t[i * kM + i] + c, entered + c, relativeFloor, pivots[i] + c,
                               failed + c);
  }
}

// Up to this order the rows are factored as written out one by one, i a constant in each, so
// that every loop over the rows above has a fixed length (whose end the processor then
// predicts); at 16 and 32 the code so written out outgrows the caches and is slower.
constexpr int32_t kConstantRowsUpTo = 8;

template <int32_t kLanes, int32_t kM, int32_t... kRows>
inline void FactorRows(double (*t)[kLanes], double relativeFloor, double (*pivots)[kLanes],
                       int64_t* failed, std::integer_sequence<int32_t, kRows...>) {
  (FactorRow<kLanes, kM>(t, relativeFloor, pivots, failed, kRows), ...);
}

template <int32_t kLanes, int32_t kM>
inline void FactorRowsAt(double (*t)[kLanes], double relativeFloor, double (*pivots)[kLanes],
                         int64_t* failed) {
  for (int32_t i = 0; i < kM; ++i) FactorRow<kLanes, kM>(t, relativeFloor, pivots, failed, i);
}

// FactorLdlBatch on the tile; pivots[i][b] receives pivot i of lane b.
template <int32_t kLanes, int32_t kM>
uint32_t Factor(double (*t)[kLanes], double relativeFloor, double (*pivots)[kLanes]) {
  alignas(64) int64_t failed[kLanes];
  for (int32_t b = 0; b < kLanes; ++b) failed[b] = 0;
  if constexpr (kM <= kConstantRowsUpTo) {
    FactorRows<kLanes, kM>(t, relativeFloor, pivots, failed,
                           std::make_integer_sequence<int32_t, kM>{});
  } else {
    FactorRowsAt<kLanes, kM>(t, relativeFloor, pivots, failed);
  }
  uint32_t positive = 0;
  for (int32_t b = 0; b < kLanes; ++b) positive |= failed[b] == 0 ? 1u << b : 0u;
  return positive;
}

// z = A^-1 1 from the factors: L y = 1 forwards, then L^T z = D^-1 y backwards.
template <int32_t kLanes, int32_t kM>
void SolveForRowSums(const double (*t)[kLanes], double (*z)[kLanes]) {
  for (int32_t i = 0; i < kM; ++i) {
    double acc[kLanes];
    for (int32_t b = 0; b < kLanes; ++b) acc[b] = 1.0;
    for (int32_t k = 0; k < i; ++k) {
      for (int32_t b = 0; b < kLanes; ++b) acc[b] -= t[i * kM + k][b] * z[k][b];
    }
    for (int32_t b = 0; b < kLanes; ++b) z[i][b] = acc[b];
  }
  for (int32_t i = kM - 1; i >= 0; --i) {
    double acc[kLanes];
    for (int32_t b = 0; b < kLanes; ++b) acc[b] = 0.0;
    for (int32_t j = i + 1; j < kM; ++j) {
      for (int32_t b = 0; b < kLanes; ++b) acc[b] += t[i * kM + j][b] * z[j][b];
    }
    for (int32_t b = 0; b < kLanes; ++b) z[i][b] = (z[i][b] - acc[b]) * t[i * kM + i][b];
  }
}

// det[b] = product over i of (s_i == 0 ? d_i : d_i / s_i), in the order of i.
template <int32_t kLanes, int32_t kM>
void NormalisedDeterminants(const double (*p)[kLanes], const double (*s)[kLanes], double* det) {
#if BS_LAG_SCALAR
  for (int32_t b = 0; b < kLanes; ++b) {
    double v = 1.0;
    for (int32_t i = 0; i < kM; ++i) v *= s[i][b] == 0.0 ? p[i][b] : p[i][b] / s[i][b];
    det[b] = v;
  }
#else
  using Doubles = typename LaneVectors<kChunk<kLanes>>::Doubles;
  for (int32_t c = 0; c < kLanes; c += kChunk<kLanes>) {
    Doubles v;
    for (int32_t b = 0; b < kChunk<kLanes>; ++b) v[b] = 1.0;
    for (int32_t i = 0; i < kM; ++i) {
      Doubles pivot, diagonal;
      std::memcpy(&pivot, p[i] + c, sizeof pivot);
      std::memcpy(&diagonal, s[i] + c, sizeof diagonal);
      v *= diagonal == 0.0 ? pivot : pivot / diagonal;
    }
    std::memcpy(det + c, &v, sizeof v);
  }
#endif
}

// The matrix update of each lane's candidate (as UpdateCorrelationMatrix), straight into the
// tile; with unitSilentRows, then the rows and columns of microphones without power replaced
// by the identity's (as the coefficient step does to its copy), after diagonal[i][b] has
// received the updated diagonal.
#if !BS_LAG_SCALAR
// The values p[b][e] of the lanes as one vector, assembled in registers: a tile element
// written lane by lane through memory would make its next vector load wait for the stores.
template <int32_t kLanes>
inline void Assemble(const double* const* p, int32_t e, typename LaneVectors<kLanes>::Doubles* v) {
  if constexpr (kLanes == 4) {
    *v = typename LaneVectors<kLanes>::Doubles{p[0][e], p[1][e], p[2][e], p[3][e]};
  } else {
    *v = typename LaneVectors<kLanes>::Doubles{p[0][e], p[1][e], p[2][e], p[3][e],
                                               p[4][e], p[5][e], p[6][e], p[7][e]};
  }
}

// The update of kWidth lanes element by element, each assembled from the lanes' matrices.
template <int32_t kLanes, int32_t kM, int32_t kWidth>
void UpdateAssembled(const double* const* x, const double* const* r, double* const* out,
                     double smoothing, double (*t)[kLanes], int32_t c) {
  using Doubles = typename LaneVectors<kWidth>::Doubles;
  Doubles samples[kM];
  for (int32_t i = 0; i < kM; ++i) Assemble<kWidth>(x, i, &samples[i]);
  for (int32_t i = 0; i < kM; ++i) {
    for (int32_t j = i; j < kM; ++j) {
      Doubles old;
      Assemble<kWidth>(r, i * kM + j, &old);
      const Doubles value = samples[i] * samples[j] + smoothing * old;
      std::memcpy(t[i * kM + j] + c, &value, sizeof value);
      for (int32_t b = 0; b < kWidth; ++b) out[b][i * kM + j] = value[b];
    }
  }
}

// Transposes kWidth x kWidth values in place: v[a][b] becomes v[b][a]. Pure data movement, in
// two (4 wide) or three (8 wide) rounds of two-input shuffles (__builtin_shufflevector, which
// both GCC and clang take, with the lane indices as constants).
template <int32_t kWidth>
inline void Transpose(typename LaneVectors<kWidth>::Doubles* v) {
  using Doubles = typename LaneVectors<kWidth>::Doubles;
  Doubles u[kWidth];
  if constexpr (kWidth == 4) {
    for (int32_t a = 0; a < 4; a += 2) {
      u[a] = __builtin_shufflevector(v[a], v[a + 1], 0, 4, 2, 6);
      u[a + 1] = __builtin_shufflevector(v[a], v[a + 1], 1, 5, 3, 7);
    }
    for (int32_t a = 0; a < 2; ++a) {
      v[a] = __builtin_shufflevector(u[a], u[a + 2], 0, 1, 4, 5);
      v[a + 2] = __builtin_shufflevector(u[a], u[a + 2], 2, 3, 6, 7);
    }
  } else {
    for (int32_t a = 0; a < 8; a += 2) {
      u[a] = __builtin_shufflevector(v[a], v[a + 1], 0, 8, 2, 10, 4, 12, 6, 14);
      u[a + 1] = __builtin_shufflevector(v[a], v[a + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    }
    for (int32_t a = 0; a < 8; a += 4) {
      for (int32_t k = 0; k < 2; ++k) {
        v[a + k] = __builtin_shufflevector(u[a + k], u[a + k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        v[a + k + 2] = __builtin_shufflevector(u[a + k], u[a + k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
      }
    }
    for (int32_t a = 0; a < 4; ++a) {
      u[a] = __builtin_shufflevector(v[a], v[a + 4], 0, 1, 2, 3, 8, 9, 10, 11);
      u[a + 4] = __builtin_shufflevector(v[a], v[a + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
    for (int32_t a = 0; a < 8; ++a) v[a] = u[a];
  }
}

// The update of kWidth lanes whose order is a multiple of kWidth, in square blocks: each lane's
// row segment is updated as it lies in memory, a vector along the row, and the kWidth new
// segments are transposed in registers into tile elements. The block on the diagonal also
// covers elements below it, which keep their stored values (the tile receives them too; the
// factorisation overwrites them before it reads them).
template <int32_t kLanes, int32_t kM, int32_t kWidth>
void UpdateBlocks(const double* const* x, const double* const* r, double* const* out,
                  double smoothing, double (*t)[kLanes], int32_t c) {
  using Doubles = typename LaneVectors<kWidth>::Doubles;
  using Masks = typename LaneVectors<kWidth>::Masks;
  Masks column;
  for (int32_t k = 0; k < kWidth; ++k) column[k] = k;
  for (int32_t i = 0; i < kM; ++i) {
    for (int32_t jb = i - i % kWidth; jb < kM; jb += kWidth) {
      const Masks below = column < i - jb;
      Doubles value[kWidth];
      for (int32_t b = 0; b < kWidth; ++b) {
        Doubles old, samples;
        std::memcpy(&old, r[b] + i * kM + jb, sizeof old);
        std::memcpy(&samples, x[b] + jb, sizeof samples);
        const Doubles updated = x[b][i] * samples + smoothing * old;
        value[b] = below != 0 ? old : updated;
      }
      for (int32_t b = 0; b < kWidth; ++b) {
        std::memcpy(out[b] + i * kM + jb, &value[b], sizeof(Doubles));
      }
      Transpose<kWidth>(value);
      for (int32_t k = 0; k < kWidth; ++k) {
        std::memcpy(t[i * kM + jb + k] + c, &value[k], sizeof(Doubles));
      }
    }
  }
}
#endif

template <int32_t kLanes, int32_t kM>
void UpdateIntoTile(double* const* smoothed, const double* const* aligned, int32_t count,
                    double smoothing, bool unitSilentRows, double (*t)[kLanes],
                    double (*diagonal)[kLanes]) {
#if BS_LAG_SCALAR
  for (int32_t b = 0; b < count; ++b) {
    const double* x = aligned[b];
    double* r = smoothed[b];
    for (int32_t i = 0; i < kM; ++i) {
      for (int32_t j = i; j < kM; ++j) {
        const double value = x[i] * x[j] + smoothing * r[i * kM + j];
        r[i * kM + j] = value;
        t[i * kM + j][b] = value;
      }
    }
  }
  // The lanes past count repeat the first candidate, so that they compute on ordinary numbers.
  for (int32_t i = 0; i < kM; ++i) {
    for (int32_t j = i; j < kM; ++j) {
      for (int32_t b = count; b < kLanes; ++b) t[i * kM + j][b] = t[i * kM + j][0];
    }
  }
#else
  // The same update with the lanes in a vector; the lanes past count repeat the first
  // candidate, so that they compute on ordinary numbers, and their results go nowhere.
  constexpr int32_t kWidth = kChunk<kLanes>;
  const double* x[kLanes];
  const double* r[kLanes];
  double* out[kLanes];
  double sink[kM * kM];
  for (int32_t b = 0; b < kLanes; ++b) {
    x[b] = aligned[b < count ? b : 0];
    r[b] = smoothed[b < count ? b : 0];
    out[b] = b < count ? smoothed[b] : sink;
  }
  // The last lanes first: those past count read the first candidate's matrix before it is
  // updated.
  for (int32_t c = kLanes - kWidth; c >= 0; c -= kWidth) {
    if constexpr (kM % kWidth == 0) {
      UpdateBlocks<kLanes, kM, kWidth>(x + c, r + c, out + c, smoothing, t, c);
    } else {
      UpdateAssembled<kLanes, kM, kWidth>(x + c, r + c, out + c, smoothing, t, c);
    }
  }
#endif
  for (int32_t i = 0; i < kM; ++i) {
    for (int32_t b = 0; b < kLanes; ++b) diagonal[i][b] = t[i * kM + i][b];
  }
  if (!unitSilentRows) return;
  bool anySilent = false;
#if BS_LAG_SCALAR
  for (int32_t i = 0; i < kM; ++i) {
    for (int32_t b = 0; b < kLanes; ++b) anySilent |= t[i * kM + i][b] == 0.0;
  }
#else
  // One comparison per vector of lanes rather than per lane.
  typename LaneVectors<kChunk<kLanes>>::Masks zeros{};
  for (int32_t i = 0; i < kM; ++i) {
    for (int32_t c = 0; c < kLanes; c += kChunk<kLanes>) {
      typename LaneVectors<kChunk<kLanes>>::Doubles d;
      std::memcpy(&d, diagonal[i] + c, sizeof d);
      zeros |= d == 0.0;
    }
  }
  for (int32_t b = 0; b < kChunk<kLanes>; ++b) anySilent |= zeros[b] != 0;
#endif
  if (!anySilent) return;
  for (int32_t b = 0; b < kLanes; ++b) {
    for (int32_t i = 0; i < kM; ++i) {
      const bool silent = t[i * kM + i][b] == 0.0;
      for (int32_t j = i + 1; j < kM; ++j) {
        if (silent || t[j * kM + j][b] == 0.0) t[i * kM + j][b] = 0.0;
      }
    }
    for (int32_t i = 0; i < kM; ++i) {
      if (t[i * kM + i][b] == 0.0) t[i * kM + i][b] = 1.0;
    }
  }
}

template <int32_t kM>
uint32_t UpdateAndFactorFixed(double* const* smoothed, const double* const* aligned,
                              int32_t count, double smoothing, bool unitSilentRows,
                              double relativeFloor, double* pivots, double* const* rowSums,
                              double* determinants) {
  constexpr int32_t kLanes = LagLanes(kM);
  alignas(64) double t[kM * kM][kLanes];
  alignas(64) double p[kM][kLanes];
  alignas(64) double diagonal[kM][kLanes];
  UpdateIntoTile<kLanes, kM>(smoothed, aligned, count, smoothing, unitSilentRows, t, diagonal);
  const uint32_t positive = Factor<kLanes, kM>(t, relativeFloor, p);
  if (pivots != nullptr) {
    for (int32_t b = 0; b < count; ++b) {
      for (int32_t i = 0; i < kM; ++i) pivots[b * kM + i] = p[i][b];
    }
  }
  if (determinants != nullptr) {
    alignas(64) double det[kLanes];
    NormalisedDeterminants<kLanes, kM>(p, diagonal, det);
    for (int32_t b = 0; b < count; ++b) determinants[b] = det[b];
  }
  if (rowSums != nullptr) {
    alignas(64) double z[kM][kLanes];
    SolveForRowSums<kLanes, kM>(t, z);
    for (int32_t b = 0; b < count; ++b) {
      for (int32_t i = 0; i < kM; ++i) rowSums[b][i] = z[i][b];
    }
  }
  return positive & ((1u << count) - 1u);
}

uint32_t UpdateAndFactor(double* const* smoothed, const double* const* aligned, int32_t count,
                         int32_t m, double smoothing, bool unitSilentRows, double relativeFloor,
                         double* pivots, double* const* rowSums, double* determinants) {
  const auto run = [&](auto order) {
    return UpdateAndFactorFixed<decltype(order)::value>(smoothed, aligned, count, smoothing,
                                                        unitSilentRows, relativeFloor, pivots,
                                                        rowSums, determinants);
  };
  switch (m) {
    case 2: return run(std::integral_constant<int32_t, 2>{});
    case 3: return run(std::integral_constant<int32_t, 3>{});
    case 4: return run(std::integral_constant<int32_t, 4>{});
    case 8: return run(std::integral_constant<int32_t, 8>{});
    case 16: return run(std::integral_constant<int32_t, 16>{});
    case 32: return run(std::integral_constant<int32_t, 32>{});
    default: return 0;
  }
}

}  // namespace

extern const LagKernel kLagKernel;
const LagKernel kLagKernel{UpdateAndFactor};

}  // namespace BS_LAG_KERNEL_NAMESPACE
