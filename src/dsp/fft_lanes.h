// The vector types a transform kernel computes with: `Wide` holds as many complex values as the
// kernel's instruction set fits in one register, `One` holds one. The generic kernel uses plain
// scalar pairs for both. Every operation is element-wise IEEE arithmetic or an exact move of
// elements, so a kernel's width never changes a result. Internal to the kernel sources.
#pragma once

#include <cstring>

namespace dsp {
namespace BS_FFT_KERNEL_NAMESPACE {

// One complex value as two scalars: the generic kernel's only type.
struct ScalarPair {
  static constexpr int kComplex = 1;
  double re, im;
  friend ScalarPair operator+(ScalarPair a, ScalarPair b) { return {a.re + b.re, a.im + b.im}; }
  friend ScalarPair operator-(ScalarPair a, ScalarPair b) { return {a.re - b.re, a.im - b.im}; }
  friend ScalarPair operator*(ScalarPair a, double f) { return {a.re * f, a.im * f}; }
  static ScalarPair Load(const double* p) { return {p[0], p[1]}; }
  static void Store(double* p, ScalarPair v) {
    p[0] = v.re;
    p[1] = v.im;
  }
  // (re, im) -> (im, re)
  static ScalarPair Swap(ScalarPair v) { return {v.im, v.re}; }
  static ScalarPair DupRe(ScalarPair v) { return {v.re, v.re}; }
  static ScalarPair DupIm(ScalarPair v) { return {v.im, v.im}; }
  static ScalarPair Reverse(ScalarPair v) { return v; }  // order of the complex values
  static ScalarPair Mul(ScalarPair a, ScalarPair b) { return {a.re * b.re, a.im * b.im}; }
  // (s, -s) for sign s = +1 or -1: multiplying by it is exact.
  static ScalarPair Signs(double s) { return {s, -s}; }
  static void Transpose4(const ScalarPair* b, ScalarPair* o) {
    for (int r = 0; r < 4; ++r) o[r] = b[r];
  }
};

typedef double Doubles2 __attribute__((vector_size(16)));
typedef double Doubles4 __attribute__((vector_size(32)));
typedef double Doubles8 __attribute__((vector_size(64)));
template <int kComplexCount>
struct VectorOf;
template <>
struct VectorOf<1> {
  using Type = Doubles2;
};
template <>
struct VectorOf<2> {
  using Type = Doubles4;
};
template <>
struct VectorOf<4> {
  using Type = Doubles8;
};

// kComplex complex values in one vector register of 2 kComplex doubles.
template <int kComplexCount>
struct VectorLanes {
  static constexpr int kComplex = kComplexCount;
  using V = typename VectorOf<kComplexCount>::Type;
  V v;
  friend VectorLanes operator+(VectorLanes a, VectorLanes b) { return {a.v + b.v}; }
  friend VectorLanes operator-(VectorLanes a, VectorLanes b) { return {a.v - b.v}; }
  friend VectorLanes operator*(VectorLanes a, double f) { return {a.v * f}; }
  static VectorLanes Load(const double* p) {
    VectorLanes r;
    std::memcpy(&r.v, p, sizeof r.v);
    return r;
  }
  static void Store(double* p, VectorLanes a) { std::memcpy(p, &a.v, sizeof a.v); }
  static VectorLanes Mul(VectorLanes a, VectorLanes b) { return {a.v * b.v}; }
  static VectorLanes Signs(double s) {
    VectorLanes r;
    for (int i = 0; i < 2 * kComplex; ++i) r.v[i] = i % 2 == 0 ? s : -s;
    return r;
  }
  static VectorLanes Swap(VectorLanes a) {
    if constexpr (kComplex == 1) return {__builtin_shufflevector(a.v, a.v, 1, 0)};
    if constexpr (kComplex == 2) return {__builtin_shufflevector(a.v, a.v, 1, 0, 3, 2)};
    if constexpr (kComplex == 4)
      return {__builtin_shufflevector(a.v, a.v, 1, 0, 3, 2, 5, 4, 7, 6)};
  }
  static VectorLanes DupRe(VectorLanes a) {
    if constexpr (kComplex == 1) return {__builtin_shufflevector(a.v, a.v, 0, 0)};
    if constexpr (kComplex == 2) return {__builtin_shufflevector(a.v, a.v, 0, 0, 2, 2)};
    if constexpr (kComplex == 4)
      return {__builtin_shufflevector(a.v, a.v, 0, 0, 2, 2, 4, 4, 6, 6)};
  }
  static VectorLanes DupIm(VectorLanes a) {
    if constexpr (kComplex == 1) return {__builtin_shufflevector(a.v, a.v, 1, 1)};
    if constexpr (kComplex == 2) return {__builtin_shufflevector(a.v, a.v, 1, 1, 3, 3)};
    if constexpr (kComplex == 4)
      return {__builtin_shufflevector(a.v, a.v, 1, 1, 3, 3, 5, 5, 7, 7)};
  }
  static VectorLanes Reverse(VectorLanes a) {
    if constexpr (kComplex == 1) return a;
    if constexpr (kComplex == 2) return {__builtin_shufflevector(a.v, a.v, 2, 3, 0, 1)};
    if constexpr (kComplex == 4)
      return {__builtin_shufflevector(a.v, a.v, 6, 7, 4, 5, 2, 3, 0, 1)};
  }
  // b[r] holds the r-th output of the butterflies j .. j + kComplex - 1; afterwards o[t] holds
  // the outputs 4j + t kComplex .. 4j + (t + 1) kComplex - 1 in order (output 4j' + r of
  // butterfly j' is b[r] at lane j' - j).
  static void Transpose4(const VectorLanes* b, VectorLanes* o) {
    if constexpr (kComplex == 1) {
      for (int r = 0; r < 4; ++r) o[r] = b[r];
    }
    if constexpr (kComplex == 2) {
      o[0].v = __builtin_shufflevector(b[0].v, b[1].v, 0, 1, 4, 5);
      o[1].v = __builtin_shufflevector(b[2].v, b[3].v, 0, 1, 4, 5);
      o[2].v = __builtin_shufflevector(b[0].v, b[1].v, 2, 3, 6, 7);
      o[3].v = __builtin_shufflevector(b[2].v, b[3].v, 2, 3, 6, 7);
    }
    if constexpr (kComplex == 4) {
      const V low01 = __builtin_shufflevector(b[0].v, b[1].v, 0, 1, 8, 9, 2, 3, 10, 11);
      const V low23 = __builtin_shufflevector(b[2].v, b[3].v, 0, 1, 8, 9, 2, 3, 10, 11);
      const V high01 = __builtin_shufflevector(b[0].v, b[1].v, 4, 5, 12, 13, 6, 7, 14, 15);
      const V high23 = __builtin_shufflevector(b[2].v, b[3].v, 4, 5, 12, 13, 6, 7, 14, 15);
      o[0].v = __builtin_shufflevector(low01, low23, 0, 1, 2, 3, 8, 9, 10, 11);
      o[1].v = __builtin_shufflevector(low01, low23, 4, 5, 6, 7, 12, 13, 14, 15);
      o[2].v = __builtin_shufflevector(high01, high23, 0, 1, 2, 3, 8, 9, 10, 11);
      o[3].v = __builtin_shufflevector(high01, high23, 4, 5, 6, 7, 12, 13, 14, 15);
    }
  }
};

#if BS_FFT_SCALAR
using Wide = ScalarPair;
using One = ScalarPair;
#else
using Wide = VectorLanes<BS_FFT_WIDE_COMPLEX>;
using One = VectorLanes<1>;
#endif

// a times w (forward) or times conj(w) (inverse), with w = (wr, wi) in each complex lane:
//   forward: (ar wr - ai wi, ai wr + ar wi); inverse: (ar wr + ai wi, ai wr - ar wi).
template <typename L, bool kInverse>
inline L Rotate(L a, L w) {
  const L straight = L::Mul(a, L::DupRe(w));
  const L crossed = L::Mul(L::Swap(a), L::DupIm(w));
  return straight + L::Mul(crossed, L::Signs(kInverse ? 1.0 : -1.0));
}

// -i a (forward) or +i a (inverse): (ai, -ar) or (-ai, ar).
template <typename L, bool kInverse>
inline L TimesMinusI(L a) {
  return L::Mul(L::Swap(a), L::Signs(kInverse ? -1.0 : 1.0));
}

}  // namespace BS_FFT_KERNEL_NAMESPACE
}  // namespace dsp
