// The series of Exp and Log after their argument reduction, as templates over the value type, so
// that the scalar functions (elementary.cpp) and the vector kernels (elementwise_lanes.cpp)
// compute every element by the same operations in the same order and so round alike. Internal
// to src/dsp.
#pragma once

namespace dsp {
namespace series {

// ln 2 in two parts: the first with its low 32 bits zero, so that k * kLn2High is exact for
// every exponent k of a double.
inline constexpr double kLn2High = 6.93147180369123816490e-01;
inline constexpr double kLn2Low = 1.90821492927058770002e-10;
inline constexpr double kInverseLn2 = 1.44269504088896338700e+00;

// The arguments beyond which e^x overflows or is 0.
inline constexpr double kExpOverflow = 709.782712893384;
inline constexpr double kExpUnderflow = -745.1332191019412;

// 1 / n! for n = 0 .. 13, the Taylor series of e^r.
inline constexpr double kExpTerms[] = {1.0,
                                       1.0,
                                       1.0 / 2.0,
                                       1.0 / 6.0,
                                       1.0 / 24.0,
                                       1.0 / 120.0,
                                       1.0 / 720.0,
                                       1.0 / 5040.0,
                                       1.0 / 40320.0,
                                       1.0 / 362880.0,
                                       1.0 / 3628800.0,
                                       1.0 / 39916800.0,
                                       1.0 / 479001600.0,
                                       1.0 / 6227020800.0};
// 2 / (2k + 1) for k = 1 .. 11, the series of 2 atanh(s) / s - 2 in powers of s^2.
inline constexpr double kLogTerms[] = {2.0 / 3.0,  2.0 / 5.0,  2.0 / 7.0,  2.0 / 9.0,
                                       2.0 / 11.0, 2.0 / 13.0, 2.0 / 15.0, 2.0 / 17.0,
                                       2.0 / 19.0, 2.0 / 21.0, 2.0 / 23.0};

// e^r for x = kd ln 2 + r (kd the whole number nearest x / ln 2): the Taylor series to r^13 / 13!.
template <typename D>
D ExpOfRemainder(D x, D kd) {
  const D r = (x - kd * kLn2High) - kd * kLn2Low;
  D p = D{} + kExpTerms[13];
  for (int n = 12; n >= 0; --n) p = kExpTerms[n] + r * p;
  return p;
}

// ln(2^ed (1 + f)) for f = m - 1 with m in [sqrt(1/2), sqrt(2)): ln(1 + f) = 2 atanh(s) with
// s = f / (2 + f) = f - f^2 / 2 + s (f^2 / 2 + R), R = sum over k >= 1 of 2 s^(2k) / (2k + 1).
template <typename D>
D LogOfReduced(D f, D ed) {
  const D s = f / (2.0 + f);
  const D z = s * s;
  D r = D{} + kLogTerms[10];
  for (int k = 9; k >= 0; --k) r = kLogTerms[k] + z * r;
  r *= z;
  const D halfSquare = 0.5 * f * f;
  return ed * kLn2High - ((halfSquare - (s * (halfSquare + r) + ed * kLn2Low)) - f);
}

}  // namespace series
}  // namespace dsp
