/*
 * Checks the dsp vector operations against small tables whose results were worked out by hand,
 * mostly with values that binary floating point holds exactly, so that plain equality can be used.
 * Outputs are often filled with a marker value first, which shows whether a call wrote to them.
 * The earlier tests cover results, including NaN, infinity, signed zero and operands that share an
 * array. The last one covers rejected arguments, and relies on the order in which each operation
 * checks its pointers and its length.
 */
#include "dsp/vector_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Exactly representable, so it can be compared with ==, and different from the results expected
// below.
constexpr double kCanary = -987.125;

TEST(ElementWise, ComputeTheirDocumentedResults) {
  const std::vector<double> a = {1.5, -2.0, 3.0, 0.25}, b = {2.0, 4.0, -0.5, 8.0};
  std::vector<double> out(4);
  ASSERT_EQ(dsp::VecMultiply(a.data(), b.data(), out.data(), 4), dsp::StatusOk);
  EXPECT_EQ(out, (std::vector<double>{3.0, -8.0, -1.5, 2.0}));
  // The in-place forms read their second operand from the destination, so it is loaded with b
  // again before each call.
  out = b;
  ASSERT_EQ(dsp::VecMultiplyInPlace(a.data(), out.data(), 4), dsp::StatusOk);
  EXPECT_EQ(out, (std::vector<double>{3.0, -8.0, -1.5, 2.0}));
  out = b;
  ASSERT_EQ(dsp::VecAddInPlace(a.data(), out.data(), 4), dsp::StatusOk);
  EXPECT_EQ(out, (std::vector<double>{3.5, 2.0, 2.5, 8.25}));
  ASSERT_EQ(dsp::VecSquare(a.data(), out.data(), 4), dsp::StatusOk);
  EXPECT_EQ(out, (std::vector<double>{2.25, 4.0, 9.0, 0.0625}));
  // Fills three of the four elements; the last must keep 0.0625 from the squaring above, which
  // shows that the fill stops at its length.
  ASSERT_EQ(dsp::VecFill(999.0, out.data(), 3), dsp::StatusOk);
  EXPECT_EQ(out, (std::vector<double>{999.0, 999.0, 999.0, 0.0625}));
  // The same array as both operands squares in place.
  out = a;
  ASSERT_EQ(dsp::VecMultiply(out.data(), out.data(), out.data(), 4), dsp::StatusOk);
  EXPECT_EQ(out, (std::vector<double>{2.25, 4.0, 9.0, 0.0625}));
}

// Lengths 1 and 3 have a middle element that stays where it is, while 2 and 6 consist of swapped
// pairs only. Reversing in place would lose values if an element were overwritten before its
// partner had been read.
TEST(VecReverse, ReversesIntoAnotherArrayAndInPlace) {
  for (const std::vector<double>& v :
       {std::vector<double>{1}, std::vector<double>{1, 2}, std::vector<double>{1, 2, 3},
        std::vector<double>{4, 3, 9, 1, 7, 6}}) {
    std::vector<double> expected(v.rbegin(), v.rend());
    std::vector<double> other(v.size(), kCanary), same = v;
    const int32_t len = static_cast<int32_t>(v.size());
    ASSERT_EQ(dsp::VecReverse(v.data(), other.data(), len), dsp::StatusOk);
    ASSERT_EQ(dsp::VecReverse(same.data(), same.data(), len), dsp::StatusOk);
    EXPECT_EQ(other, expected);
    EXPECT_EQ(same, expected);
  }
}

TEST(VecScaleInPlace, TakesItsShortcutsForOneAndZero) {
  struct Case {
    double factor;
    std::vector<double> in, out;
  };
  // Factor 0 must give +0.0 throughout, where real multiplication would give NaN for the infinity
  // and the NaN, and -0.0 for -5.0. Factor -1 is ordinary multiplication, so 0.0 becomes -0.0.
  const Case cases[] = {
      {1.0, {kNaN, -kInf, 2.0}, {kNaN, -kInf, 2.0}},
      {0.0, {-5.0, kInf, kNaN, -0.0}, {0.0, 0.0, 0.0, 0.0}},
      {-1.0, {-5.0, 0.0, 2.5}, {5.0, -0.0, -2.5}},
      {0.5, {kInf, 3.0}, {kInf, 1.5}},
  };
  for (const Case& c : cases) {
    std::vector<double> data = c.in;
    ASSERT_EQ(dsp::VecScaleInPlace(c.factor, data.data(), static_cast<int32_t>(data.size())),
              dsp::StatusOk);
    for (size_t i = 0; i < data.size(); ++i) {
      // NaN compares unequal to itself, so it needs its own check.
      if (std::isnan(c.out[i])) {
        EXPECT_TRUE(std::isnan(data[i]));
      } else {
        EXPECT_EQ(data[i], c.out[i]) << c.factor << " " << i;
        // 0.0 == -0.0 holds, so the value check alone would miss a wrong sign on a zero.
        EXPECT_EQ(std::signbit(data[i]), std::signbit(c.out[i])) << c.factor << " " << i;
      }
    }
  }
}

TEST(Reductions, SumAndDotAccumulateInIndexOrder) {
  // In index order 1e16 + 1 + 1 - 1e16 loses both ones; another order would keep them.
  const std::vector<double> v = {1e16, 1.0, 1.0, -1e16};
  double sum = kCanary;
  ASSERT_EQ(dsp::VecSum(v.data(), 4, &sum), dsp::StatusOk);
  EXPECT_EQ(sum, 0.0);
  const std::vector<double> ones = {1.0, 1.0, 1.0, 1.0}, w = {2.0, -1.0, 0.5, 4.0};
  double dot = kCanary;
  ASSERT_EQ(dsp::VecDot(v.data(), ones.data(), 4, &dot), dsp::StatusOk);
  EXPECT_EQ(dot, 0.0);
  ASSERT_EQ(dsp::VecDot(w.data(), w.data(), 4, &dot), dsp::StatusOk);
  EXPECT_EQ(dot, 4.0 + 1.0 + 0.25 + 16.0);
  // With length 1 only the first element, 2.0, may count.
  ASSERT_EQ(dsp::VecSum(w.data(), 1, &sum), dsp::StatusOk);
  EXPECT_EQ(sum, 2.0);
}

TEST(Searches, FirstOccurrenceAndNaNRules) {
  struct Case {
    std::vector<double> v;
    double min;
    int32_t minAt;
    double max;
    int32_t maxAt;
  };
  // Ties go to the lowest index: in {3, 7, 7, 1} the maximum is reported at 1, not 2. A NaN after
  // the start is passed over, as comparisons with it are false, so {1, NaN, -2, NaN, 9} still
  // gives -2 at 2 and 9 at 4.
  const Case cases[] = {
      {{3, 7, 7, 1}, 1, 3, 7, 1},
      {{2, 1, 1}, 1, 1, 2, 0},
      {{5}, 5, 0, 5, 0},
      {{4, 4, 4}, 4, 0, 4, 0},
      {{1, kNaN, -2, kNaN, 9}, -2, 2, 9, 4},
      {{kNaN, 3, -3}, kNaN, 0, kNaN, 0},  // a leading NaN is never replaced
      {{-kInf, 0, kInf}, -kInf, 0, kInf, 2},
  };
  for (const Case& c : cases) {
    const int32_t len = static_cast<int32_t>(c.v.size());
    double min = kCanary, max = kCanary, plainMin = kCanary, plainMax = kCanary;
    int32_t minAt = -1, maxAt = -1;
    ASSERT_EQ(dsp::VecMinWithIndex(c.v.data(), len, &min, &minAt), dsp::StatusOk);
    ASSERT_EQ(dsp::VecMaxWithIndex(c.v.data(), len, &max, &maxAt), dsp::StatusOk);
    ASSERT_EQ(dsp::VecMin(c.v.data(), len, &plainMin), dsp::StatusOk);
    ASSERT_EQ(dsp::VecMax(c.v.data(), len, &plainMax), dsp::StatusOk);
    // In this table the minimum and the maximum are NaN together, so testing one of them covers
    // both.
    if (std::isnan(c.min)) {
      EXPECT_TRUE(std::isnan(min) && std::isnan(plainMin) && std::isnan(max) &&
                  std::isnan(plainMax));
    } else {
      EXPECT_EQ(min, c.min);
      EXPECT_EQ(plainMin, c.min);
      EXPECT_EQ(max, c.max);
      EXPECT_EQ(plainMax, c.max);
    }
    EXPECT_EQ(minAt, c.minAt);
    EXPECT_EQ(maxAt, c.maxAt);
    // A null index gives only the value.
    ASSERT_EQ(dsp::VecMinWithIndex(c.v.data(), len, &min, nullptr), dsp::StatusOk);
    ASSERT_EQ(dsp::VecMaxWithIndex(c.v.data(), len, &max, nullptr), dsp::StatusOk);
  }
}

TEST(VecSortAscending, SortsShortAndLongArrays) {
  std::vector<std::vector<double>> inputs = {
      {3}, {2, 1}, {999, -4.5, 12, 12, 0}, {5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5}};
  std::vector<double> longer;
  // 1009 is prime and does not divide 7919, so the 1000 remainders are all different and come in
  // scrambled order. Subtracting 500 puts them between -500 and 508, which mixes signs.
  for (int i = 0; i < 1000; ++i) longer.push_back(static_cast<double>((i * 7919) % 1009) - 500);
  inputs.push_back(longer);
  // Equal elements throughout, a case where partitioning code can easily run past its ends or fail
  // to shrink its range.
  inputs.push_back(std::vector<double>(40, 2.5));
  // Taken by value because the sort works in place.
  for (std::vector<double> v : inputs) {
    std::vector<double> expected = v;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(dsp::VecSortAscending(v.data(), static_cast<int32_t>(v.size())), dsp::StatusOk);
    EXPECT_EQ(v, expected);
  }
}

TEST(ComplexParts, SplitJoinAndSubtract) {
  const std::vector<dsp::Complex> z = {{1, 2}, {-3, 4}, {5.5, -6}};
  std::vector<double> re(3, kCanary);
  ASSERT_EQ(dsp::ComplexRealPart(z.data(), re.data(), 3), dsp::StatusOk);
  EXPECT_EQ(re, (std::vector<double>{1, -3, 5.5}));

  const std::vector<double> a = {1, 2, 3}, b = {-1, -2, -3};
  // The expected values alternate real and imaginary parts, so element i is found at 2i and 2i +
  // 1. A null part stands for zeros, provided the other one is given.
  struct Case {
    const double* re;
    const double* im;
    std::vector<double> expected;
  };
  for (const Case& c : {Case{a.data(), b.data(), {1, -1, 2, -2, 3, -3}},
                        Case{a.data(), nullptr, {1, 0, 2, 0, 3, 0}},
                        Case{nullptr, b.data(), {0, -1, 0, -2, 0, -3}}}) {
    std::vector<dsp::Complex> out(3, {kCanary, kCanary});
    ASSERT_EQ(dsp::ComplexFromParts(c.re, c.im, out.data(), 3), dsp::StatusOk);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(out[i].re, c.expected[2 * i]);
      EXPECT_EQ(out[i].im, c.expected[2 * i + 1]);
    }
  }

  // The first argument is subtracted from the destination: {10, 10} - {1, 2} = {9, 8}. The
  // opposite order would flip the signs.
  std::vector<dsp::Complex> d = {{10, 10}, {0, 0}, {1, 1}};
  ASSERT_EQ(dsp::ComplexSubInPlace(z.data(), d.data(), 3), dsp::StatusOk);
  const double expected[] = {9, 8, 3, -4, -4.5, 7};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(d[i].re, expected[2 * i]);
    EXPECT_EQ(d[i].im, expected[2 * i + 1]);
  }
}

TEST(SpectrumMulConjugate, MultipliesByTheConjugateBinByBin) {
  struct Case {
    std::vector<double> src, dst, expected;
  };
  // Bin k takes positions 2k - 1 (real) and 2k (imaginary). The destination is the conjugated
  // operand: for s = 1 + 2i and d = 3 + 4i the result is (1*3 + 2*4) + (2*3 - 1*4)i = 11 + 2i.
  // Conjugating the source instead would give 11 - 2i.
  const Case cases[] = {
      // even length: DC, bins s * conj(d), Nyquist last
      {{2, 1, 2, 3, 4, 5, 6, -3}, {5, 3, 4, 1, -1, 2, 0, 7}, {10, 11, 2, -1, 7, 10, 12, -21}},
      // odd length: no Nyquist position, every later position belongs to a bin
      {{2, 1, 2, 3, 4, 5, -3}, {5, 3, 4, 1, -1, 2, 7}, {10, 11, 2, -1, 7, -11, -41}},
      {{2, 1, 2, 3, 4}, {5, 3, 4, 1, -1}, {10, 11, 2, -1, 7}},
      {{2, 1, 2, 3}, {5, 3, 4, 6}, {10, 11, 2, 18}},
      {{-2}, {4}, {-8}},
      {{3, 4}, {5, -1}, {15, -4}},
  };
  for (const Case& c : cases) {
    std::vector<double> dst = c.dst;
    ASSERT_EQ(dsp::SpectrumMulConjugate(c.src.data(), dst.data(), static_cast<int32_t>(dst.size())),
              dsp::StatusOk);
    EXPECT_EQ(dst, c.expected);
  }
}

TEST(SpectrumMulConjugate, OfASpectrumWithItselfGivesSquaredMagnitudes) {
  for (int32_t len : {7, 8}) {
    std::vector<double> s(static_cast<size_t>(len));
    // Multiples of 0.25 this small have exact squares and sums, so the comparisons below can be
    // exact.
    for (int32_t i = 0; i < len; ++i) s[i] = 0.5 * i - 1.25;
    std::vector<double> self = s;
    // Source and destination are the same array, so both parts of a bin must be read before either
    // is written.
    ASSERT_EQ(dsp::SpectrumMulConjugate(self.data(), self.data(), len), dsp::StatusOk);
    EXPECT_EQ(self[0], s[0] * s[0]);
    // For length 8 this visits bins 1 to 3 and leaves position 7 to the Nyquist check below; for
    // length 7 the same three bins reach the end of the array.
    for (int32_t k = 1; 2 * k < len; ++k) {
      EXPECT_EQ(self[2 * k - 1], s[2 * k - 1] * s[2 * k - 1] + s[2 * k] * s[2 * k]);
      EXPECT_EQ(self[2 * k], 0.0);
    }
    if (len % 2 == 0) {
      EXPECT_EQ(self[len - 1], s[len - 1] * s[len - 1]);
    }
  }
}

// Every operation against null pointers and short lengths, in its order of checks, with the
// destination left as it was.
TEST(VectorChecks, FailInTheirDocumentedOrderAndWriteNothing) {
  double src[4] = {1, 2, 3, 4};
  double dst[4];
  dsp::Complex z[2] = {{1, 2}, {3, 4}};
  dsp::Complex zd[2];
  double value;
  int32_t index;
  struct Case {
    const char* name;
    dsp::Status expected;
    dsp::Status actual;
  };
  auto reset = [&] {
    std::fill(dst, dst + 4, kCanary);
    zd[0] = zd[1] = {kCanary, kCanary};
    value = kCanary;
    index = -7;
  };
  std::vector<Case> cases;
  // The operation runs while the arguments of add are being evaluated, so by the time this body
  // starts the destinations show what the call did to them. They are then reset, so that one stray
  // write is not reported again for later cases.
  auto add = [&](const char* name, dsp::Status expected, dsp::Status actual) {
    cases.push_back({name, expected, actual});
    EXPECT_TRUE(std::all_of(dst, dst + 4, [](double d) { return d == kCanary; })) << name;
    EXPECT_TRUE(zd[0].re == kCanary && zd[1].im == kCanary) << name;
    EXPECT_TRUE(value == kCanary && index == -7) << name;
    reset();
  };
  // The destinations are uninitialized until this call, so it must come before the first add.
  reset();
  // Both the pointer and the length are wrong here, and the expected status shows that the pointer
  // is checked first. Most null cases below combine the two faults in the same way.
  add("Multiply null a", dsp::StatusNullPointer, dsp::VecMultiply(nullptr, src, dst, 0));
  add("Multiply null dst", dsp::StatusNullPointer, dsp::VecMultiply(src, src, nullptr, 4));
  add("Multiply len 0", dsp::StatusBadLength, dsp::VecMultiply(src, src, dst, 0));
  add("MultiplyInPlace null", dsp::StatusNullPointer, dsp::VecMultiplyInPlace(nullptr, dst, -1));
  add("MultiplyInPlace len", dsp::StatusBadLength, dsp::VecMultiplyInPlace(src, dst, -1));
  add("AddInPlace null", dsp::StatusNullPointer, dsp::VecAddInPlace(src, nullptr, 0));
  add("AddInPlace len", dsp::StatusBadLength, dsp::VecAddInPlace(src, dst, 0));
  add("Scale null", dsp::StatusNullPointer, dsp::VecScaleInPlace(2.0, nullptr, 0));
  // Factor 0 has a shortcut, but the length must still be rejected.
  add("Scale len", dsp::StatusBadLength, dsp::VecScaleInPlace(0.0, dst, 0));
  add("Square null", dsp::StatusNullPointer, dsp::VecSquare(nullptr, dst, 0));
  add("Square len", dsp::StatusBadLength, dsp::VecSquare(src, dst, 0));
  add("Reverse null", dsp::StatusNullPointer, dsp::VecReverse(src, nullptr, 4));
  add("Reverse len", dsp::StatusBadLength, dsp::VecReverse(src, dst, 0));
  add("Fill null", dsp::StatusNullPointer, dsp::VecFill(1.0, nullptr, 0));
  add("Fill len", dsp::StatusBadLength, dsp::VecFill(1.0, dst, 0));
  add("Sum null src", dsp::StatusNullPointer, dsp::VecSum(nullptr, 0, &value));
  add("Sum null result", dsp::StatusNullPointer, dsp::VecSum(src, 4, nullptr));
  add("Sum len", dsp::StatusBadLength, dsp::VecSum(src, 0, &value));
  add("Dot null b", dsp::StatusNullPointer, dsp::VecDot(src, nullptr, 0, &value));
  add("Dot len", dsp::StatusBadLength, dsp::VecDot(src, src, 0, &value));
  add("Min null", dsp::StatusNullPointer, dsp::VecMin(src, 0, nullptr));
  add("Min len", dsp::StatusBadLength, dsp::VecMin(src, 0, &value));
  add("Max null", dsp::StatusNullPointer, dsp::VecMax(nullptr, 4, &value));
  add("Max len", dsp::StatusBadLength, dsp::VecMax(src, -3, &value));
  add("MinIndex null", dsp::StatusNullPointer, dsp::VecMinWithIndex(src, 0, nullptr, &index));
  add("MinIndex len", dsp::StatusBadLength, dsp::VecMinWithIndex(src, 0, &value, &index));
  add("MaxIndex null", dsp::StatusNullPointer, dsp::VecMaxWithIndex(nullptr, 0, &value, &index));
  add("MaxIndex len", dsp::StatusBadLength, dsp::VecMaxWithIndex(src, 0, &value, &index));
  add("Sort null", dsp::StatusNullPointer, dsp::VecSortAscending(nullptr, 0));
  add("Sort len", dsp::StatusBadLength, dsp::VecSortAscending(dst, 0));
  add("RealPart null", dsp::StatusNullPointer, dsp::ComplexRealPart(z, nullptr, 0));
  add("RealPart len", dsp::StatusBadLength, dsp::ComplexRealPart(z, dst, 0));
  add("FromParts null dst", dsp::StatusNullPointer,
      dsp::ComplexFromParts(nullptr, nullptr, nullptr, 0));
  // Both parts are null as well, yet the length is reported: the order is destination, length,
  // then the parts.
  add("FromParts len", dsp::StatusBadLength, dsp::ComplexFromParts(nullptr, nullptr, zd, 0));
  // With a valid length, two null parts are an error, although either one alone is accepted.
  add("FromParts both null", dsp::StatusNullPointer,
      dsp::ComplexFromParts(nullptr, nullptr, zd, 2));
  // Here the length comes before the pointers, unlike in the other operations.
  add("Sub len first", dsp::StatusBadLength, dsp::ComplexSubInPlace(nullptr, nullptr, 0));
  add("Sub null", dsp::StatusNullPointer, dsp::ComplexSubInPlace(z, nullptr, 2));
  add("Spectrum null", dsp::StatusNullPointer, dsp::SpectrumMulConjugate(nullptr, dst, 0));
  add("Spectrum len", dsp::StatusBadLength, dsp::SpectrumMulConjugate(src, dst, 0));
  // Statuses are compared only after every call has been made, with the case name identifying a
  // mismatch.
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

}  // namespace
