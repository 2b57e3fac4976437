// Worked cases, round trips, aliasing, work memory and every failure status of the transforms.
#include "dsp/fft.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "support/reference_dft.h"
#include "dsp/fft_setup.h"
#include "support/test_allocator.h"

namespace {

using test_support::RandomValues;
using test_support::TestAllocator;

// A value no transform produces from the inputs below, to see that nothing was written.
constexpr double kCanary = -123456.75;

// Owns a set-up and a work area of the size it asks for, and releases the set-up even when an
// ASSERT leaves the test early. Scaling 2 is the default because the inverse then undoes the
// forward transform. It is not to be copied, since both copies would destroy the same set-up.
struct RealSetup {
  explicit RealSetup(int32_t order, int32_t scaling = 2) {
    EXPECT_EQ(dsp::RealFftCreate(&setup, order, scaling, 0), dsp::StatusOk);
    int32_t bytes = 0;
    EXPECT_EQ(dsp::RealFftWorkSize(setup, &bytes), dsp::StatusOk);
    work.resize(static_cast<size_t>(bytes));
  }
  ~RealSetup() { dsp::RealFftDestroy(setup); }
  // Null when the order needs no work memory, which the transforms accept.
  uint8_t* area() { return work.empty() ? nullptr : work.data(); }
  // Null until creation succeeds; if that fails, the destructor passes null, which RealFftDestroy
  // answers with a status.
  dsp::RealFftSetup* setup = nullptr;
  std::vector<uint8_t> work;
};

// The complex counterpart of RealSetup, with the same ownership and the same default scaling.
struct ComplexSetup {
  explicit ComplexSetup(int32_t order, int32_t scaling = 2) {
    EXPECT_EQ(dsp::ComplexFftCreate(&setup, order, scaling, 0), dsp::StatusOk);
    int32_t bytes = 0;
    EXPECT_EQ(dsp::ComplexFftWorkSize(setup, &bytes), dsp::StatusOk);
    work.resize(static_cast<size_t>(bytes));
  }
  ~ComplexSetup() { dsp::ComplexFftDestroy(setup); }
  uint8_t* area() { return work.empty() ? nullptr : work.data(); }
  dsp::ComplexFftSetup* setup = nullptr;
  std::vector<uint8_t> work;
};

// Draws 2n doubles and takes them in pairs as real and imaginary parts.
std::vector<dsp::Complex> RandomComplex(size_t n, uint32_t seed) {
  const std::vector<double> parts = RandomValues(2 * n, seed);
  std::vector<dsp::Complex> out(n);
  // Relies on dsp::Complex being two doubles with no padding, as do the comparisons that read
  // &v[0].re as an array.
  std::memcpy(out.data(), parts.data(), sizeof(double) * 2 * n);
  return out;
}

TEST(RealFft, WorkedFourPointCase) {
  RealSetup s(2);
  const double x[4] = {1.5, -2.0, 4.25, 8.0};
  double out[4];
  ASSERT_EQ(dsp::RealFftForward(x, out, s.setup, s.area()), dsp::StatusOk);
  // The packed order is DC, the real and imaginary parts of bin 1, then Nyquist: 11.75, -2.75, 10
  // and -0.25. Scaling 2 leaves the forward result unscaled.
  const double expected[4] = {x[0] + x[1] + x[2] + x[3], x[0] - x[2], x[3] - x[1],
                              x[0] - x[1] + x[2] - x[3]};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(out[i], expected[i]) << i;
}

TEST(RealFft, OrdersZeroAndOneForEveryScaling) {
  // For N = 1 every scale is 1; for N = 2 the scales are 1/2 or 1/sqrt(2) where the code says.
  struct Case {
    // The scales in each row are those for two points; one point needs no column, as its scale is
    // 1 for each code.
    int32_t scaling;
    double forwardScale, inverseScale;
  };
  const double root = 1 / std::sqrt(2.0);
  for (const Case c :
       {Case{1, 0.5, 1.0}, Case{2, 1.0, 0.5}, Case{4, root, root}, Case{8, 1.0, 1.0}}) {
    RealSetup one(0, c.scaling);
    const double x = 3.25;
    // Starts from the canary so that a call that wrote nothing cannot pass.
    double y = kCanary;
    ASSERT_EQ(dsp::RealFftForward(&x, &y, one.setup, nullptr), dsp::StatusOk);
    EXPECT_EQ(y, 3.25);
    y = kCanary;
    ASSERT_EQ(dsp::RealFftInverse(&x, &y, one.setup, nullptr), dsp::StatusOk);
    EXPECT_EQ(y, 3.25);

    RealSetup two(1, c.scaling);
    // With two points both packed values, DC and Nyquist, are real, so forward and inverse are the
    // same sum and difference, 5 + 2 = 7 and 5 - 2 = 3, and only the scale tells them apart.
    const double ab[2] = {5.0, 2.0};
    double out[2];
    ASSERT_EQ(dsp::RealFftForward(ab, out, two.setup, nullptr), dsp::StatusOk);
    EXPECT_DOUBLE_EQ(out[0], 7.0 * c.forwardScale) << c.scaling;
    EXPECT_DOUBLE_EQ(out[1], 3.0 * c.forwardScale) << c.scaling;
    ASSERT_EQ(dsp::RealFftInverse(ab, out, two.setup, nullptr), dsp::StatusOk);
    EXPECT_DOUBLE_EQ(out[0], 7.0 * c.inverseScale) << c.scaling;
    EXPECT_DOUBLE_EQ(out[1], 3.0 * c.inverseScale) << c.scaling;
  }
}

// An impulse at index 0 has the value 1 in each bin, so both directions have exact answers and a
// misplaced bin shows at once.
TEST(RealFft, ImpulseAndFlatSpectrumAreEachOthersTransforms) {
  for (int32_t order = 0; order <= 14; ++order) {
    const size_t n = size_t{1} << order;
    RealSetup s(order);
    std::vector<double> impulse(n, 0.0), flat(n, 0.0), out(n);
    impulse[0] = 1.0;
    // The packed all-ones spectrum: 1 at DC, pairs (1, 0), 1 at Nyquist.
    flat[0] = 1.0;
    // Sets the real parts only. For n = 8, k runs over 1, 2 and 3 and fills the slots 1, 3 and 5;
    // the imaginary slots 2, 4 and 6 stay zero.
    for (size_t k = 1; 2 * k < n; ++k) flat[2 * k - 1] = 1.0;
    // Nyquist sits in the last slot. A single point has no Nyquist value, and its only slot
    // already holds DC.
    if (n > 1) flat[n - 1] = 1.0;

    ASSERT_EQ(dsp::RealFftForward(impulse.data(), out.data(), s.setup, s.area()), dsp::StatusOk);
    for (size_t i = 0; i < n; ++i) ASSERT_NEAR(out[i], flat[i], 1e-15) << order << " " << i;
    // Needs scaling 2: without the factor 1/n the inverse of the flat spectrum would be n at index
    // 0 instead of 1.
    ASSERT_EQ(dsp::RealFftInverse(flat.data(), out.data(), s.setup, s.area()), dsp::StatusOk);
    for (size_t i = 0; i < n; ++i) ASSERT_NEAR(out[i], impulse[i], 1e-15) << order << " " << i;
  }
}

// With scaling 2 the inverse undoes the forward transform; the error is that of two transforms.
TEST(RealFft, InverseAfterForwardReproducesTheBlock) {
  for (int32_t order = 0; order <= 16; ++order) {
    const size_t n = size_t{1} << order;
    RealSetup s(order);
    const std::vector<double> block = RandomValues(n, 7 + order);
    std::vector<double> data = block;
    // Runs both directions in one array, so the round trip also covers the in-place calls.
    ASSERT_EQ(dsp::RealFftForwardInPlace(data.data(), s.setup, s.area()), dsp::StatusOk);
    ASSERT_EQ(dsp::RealFftInverseInPlace(data.data(), s.setup, s.area()), dsp::StatusOk);
    const std::vector<long double> expected(block.begin(), block.end());
    // Twice the bound of 5 eps per stage that the accuracy test allows one transform; at order 16
    // it is 180 eps, about 4e-14.
    EXPECT_LT(test_support::RelativeError(data.data(), expected), 10 * DBL_EPSILON * (order + 2))
        << order;
  }
}

// Unlike the real round trip this one uses three separate arrays, so the original is still at hand
// for the comparison.
TEST(ComplexFft, InverseAfterForwardReproducesTheVector) {
  for (int32_t order = 0; order <= 16; ++order) {
    const size_t n = size_t{1} << order;
    ComplexSetup s(order);
    const std::vector<dsp::Complex> vector = RandomComplex(n, 17 + order);
    std::vector<dsp::Complex> spectrum(n), back(n);
    ASSERT_EQ(dsp::ComplexFftForward(vector.data(), spectrum.data(), s.setup, s.area()),
              dsp::StatusOk);
    ASSERT_EQ(dsp::ComplexFftInverse(spectrum.data(), back.data(), s.setup, s.area()),
              dsp::StatusOk);
    std::vector<long double> expected(2 * n);
    for (size_t i = 0; i < n; ++i) {
      expected[2 * i] = vector[i].re;
      expected[2 * i + 1] = vector[i].im;
    }
    EXPECT_LT(test_support::RelativeError(&back[0].re, expected), 10 * DBL_EPSILON * (order + 2))
        << order;
  }
}

TEST(Fft, InPlaceEqualsTwoArraysAndLeavesTheSourceAlone) {
  // The orders include both sides of the limits where work memory starts, 10 and 11 for complex
  // transforms, 11 and 12 for real ones.
  for (int32_t order : {0, 1, 2, 3, 5, 6, 7, 10, 11, 12, 13, 15}) {
    const size_t n = size_t{1} << order;
    // Code 4 scales both directions, so the scaling step is part of each comparison.
    RealSetup r(order, 4);
    const std::vector<double> block = RandomValues(n, 31 + order);
    for (bool forward : {true, false}) {
      std::vector<double> source = block, out(n), inPlace = block;
      if (forward) {
        ASSERT_EQ(dsp::RealFftForward(source.data(), out.data(), r.setup, r.area()), 0);
        ASSERT_EQ(dsp::RealFftForwardInPlace(inPlace.data(), r.setup, r.area()), 0);
      } else {
        ASSERT_EQ(dsp::RealFftInverse(source.data(), out.data(), r.setup, r.area()), 0);
        ASSERT_EQ(dsp::RealFftInverseInPlace(inPlace.data(), r.setup, r.area()), 0);
      }
      EXPECT_EQ(source, block) << order;
      // Compares bytes, so the in-place result may not differ even in rounding or in the sign of a
      // zero.
      EXPECT_EQ(std::memcmp(out.data(), inPlace.data(), n * sizeof(double)), 0) << order;
    }

    ComplexSetup c(order, 4);
    const std::vector<dsp::Complex> vector = RandomComplex(n, 41 + order);
    for (bool forward : {true, false}) {
      std::vector<dsp::Complex> source = vector, out(n), inPlace = vector;
      // Both directions have the same signature, so one pointer serves the two-array call and the
      // in-place call.
      auto run = forward ? dsp::ComplexFftForward : dsp::ComplexFftInverse;
      ASSERT_EQ(run(source.data(), out.data(), c.setup, c.area()), 0);
      ASSERT_EQ(run(inPlace.data(), inPlace.data(), c.setup, c.area()), 0);
      EXPECT_EQ(std::memcmp(source.data(), vector.data(), n * sizeof(dsp::Complex)), 0);
      EXPECT_EQ(std::memcmp(out.data(), inPlace.data(), n * sizeof(dsp::Complex)), 0) << order;
    }
  }
}

// Real orders up to 11 and complex orders up to 10 need no work memory; larger ones report
// their need. With the work area given, no transform allocates; with a null one it takes a
// temporary block for the call (and gives the same results), or returns -9 and writes nothing
// when it cannot get one.
TEST(Fft, WorkMemoryBeyondTheSmallOrdersAndNoAllocationWithIt) {
  for (int32_t order : {0, 1, 2, 5, 6, 10, 11, 12, 16, 20}) {
    const size_t n = size_t{1} << order;
    // The set-ups are made before any TestAllocator exists in this test, so the counters below see
    // only what the transforms request.
    RealSetup r(order);
    ComplexSetup c(order);
    // The need is n doubles plus 64 bytes: at order 12, 8 * 4096 + 64 = 32832.
    EXPECT_EQ(r.work.size(), order <= 11 ? 0u : 8 * n + 64) << order;
    // A complex point takes 16 bytes, so order 11 already needs 16 * 2048 + 64 = 32832 bytes, the
    // same as a real set-up of order 12.
    EXPECT_EQ(c.work.size(), order <= 10 ? 0u : 16 * n + 64) << order;
    const std::vector<double> block = RandomValues(n, 51 + order);
    const std::vector<dsp::Complex> vector = RandomComplex(n, 61 + order);
    // Results obtained with a work area, kept as the reference for the calls with a null one.
    std::vector<std::vector<double>> given(4, std::vector<double>(n));
    std::vector<std::vector<dsp::Complex>> givenComplex(2, std::vector<dsp::Complex>(n));
    {
      TestAllocator counter;
      EXPECT_EQ(dsp::RealFftForward(block.data(), given[0].data(), r.setup, r.area()), 0);
      EXPECT_EQ(dsp::RealFftInverse(block.data(), given[1].data(), r.setup, r.area()), 0);
      given[2] = block;
      EXPECT_EQ(dsp::RealFftForwardInPlace(given[2].data(), r.setup, r.area()), 0);
      given[3] = block;
      EXPECT_EQ(dsp::RealFftInverseInPlace(given[3].data(), r.setup, r.area()), 0);
      EXPECT_EQ(dsp::ComplexFftForward(vector.data(), givenComplex[0].data(), c.setup, c.area()),
                0);
      givenComplex[1] = vector;
      EXPECT_EQ(
          dsp::ComplexFftInverse(givenComplex[1].data(), givenComplex[1].data(), c.setup, c.area()),
          0);
      // Covers the six calls above, in place and out of place, in orders that need work memory and
      // orders that do not.
      EXPECT_EQ(counter.requests(), 0) << order;
    }
    std::vector<double> out(n);
    std::vector<dsp::Complex> spectrum(n);
    {
      TestAllocator counter;
      EXPECT_EQ(dsp::RealFftForward(block.data(), out.data(), r.setup, nullptr), 0);
      EXPECT_EQ(out, given[0]) << order;
      EXPECT_EQ(dsp::ComplexFftForward(vector.data(), spectrum.data(), c.setup, nullptr), 0);
      EXPECT_EQ(std::memcmp(spectrum.data(), givenComplex[0].data(), n * sizeof(dsp::Complex)), 0)
          << order;
      // One block for each transform past its limit: none at order 10, one at order 11 where only
      // the complex transform needs it, two from order 12 on.
      EXPECT_EQ(counter.requests(), (order > 11 ? 1 : 0) + (order > 10 ? 1 : 0)) << order;
      // The temporary blocks must be gone by the time the calls return.
      EXPECT_EQ(counter.liveBlocks(), 0) << order;
    }
    // Smaller orders request nothing, so a failing allocator could not make them fail.
    if (order > 10) {
      TestAllocator failing;
      failing.FailEveryRequest();
      std::vector<dsp::Complex> untouched(n, dsp::Complex{kCanary, kCanary});
      EXPECT_EQ(dsp::ComplexFftForward(vector.data(), untouched.data(), c.setup, nullptr),
                dsp::StatusNoMemory);
      EXPECT_EQ(untouched[n - 1].re, kCanary);
      // At order 11 the real transform still needs no memory and would succeed, so its failure is
      // tested from order 12 on.
      if (order > 11) {
        std::vector<double> canaries(n, kCanary);
        EXPECT_EQ(dsp::RealFftInverse(block.data(), canaries.data(), r.setup, nullptr),
                  dsp::StatusNoMemory);
        EXPECT_EQ(canaries, std::vector<double>(n, kCanary));
      }
    }
  }
}

// Most rows break more than one rule at once or sit on a limit, so the status shows which check
// comes first.
TEST(FftCreate, RefusesBadArgumentsInTheDocumentedOrder) {
  struct Case {
    bool nullOut;
    int32_t order, scaling;
    dsp::Status real, complex;
  };
  // The rows fix the order of the checks: the null pointer, then an order outside 0 to 30, then
  // the scaling code, and last the largest order of the type. Order 28 therefore gives a bad
  // scaling with code 3 but a bad order with code 2, and order 27 is too large for a complex
  // set-up only.
  const Case cases[] = {
      {true, 40, 3, dsp::StatusNullPointer, dsp::StatusNullPointer},
      {false, -1, 2, dsp::StatusBadOrder, dsp::StatusBadOrder},
      {false, 31, 3, dsp::StatusBadOrder, dsp::StatusBadOrder},
      {false, 30, 3, dsp::StatusBadScaling, dsp::StatusBadScaling},
      {false, 28, 3, dsp::StatusBadScaling, dsp::StatusBadScaling},
      {false, 28, 2, dsp::StatusBadOrder, dsp::StatusBadOrder},
      {false, 27, 2, dsp::StatusOk, dsp::StatusBadOrder},
      {false, 5, 0, dsp::StatusBadScaling, dsp::StatusBadScaling},
      {false, 5, 16, dsp::StatusBadScaling, dsp::StatusBadScaling},
      {false, 5, -1, dsp::StatusBadScaling, dsp::StatusBadScaling},
  };
  for (const Case& c : cases) {
    // Only refusals are checked here; a successful creation would replace the canary and leave a
    // set-up to destroy.
    if (c.real != dsp::StatusOk) {
      // An address that is never read through; it only shows whether a refused call stored
      // something in the caller's pointer.
      auto* canary = reinterpret_cast<dsp::RealFftSetup*>(uintptr_t{0x40});
      dsp::RealFftSetup* real = canary;
      EXPECT_EQ(dsp::RealFftCreate(c.nullOut ? nullptr : &real, c.order, c.scaling, 0), c.real)
          << c.order << " " << c.scaling;
      EXPECT_EQ(real, canary);
    }
    // Needs no condition like the one above, as each row holds a failure for the complex set-up.
    auto* canary = reinterpret_cast<dsp::ComplexFftSetup*>(uintptr_t{0x40});
    dsp::ComplexFftSetup* complex = canary;
    EXPECT_EQ(dsp::ComplexFftCreate(c.nullOut ? nullptr : &complex, c.order, c.scaling, 0),
              c.complex)
        << c.order << " " << c.scaling;
    EXPECT_EQ(complex, canary);
  }
}

// Works in two passes: the first counts the requests that both creations make, the second repeats
// them with a failure at each position in turn.
TEST(FftCreate, AllocationFailureReturnsNoMemoryAndKeepsNothing) {
  for (int32_t order : {0, 1, 6, 12, 16}) {
    int64_t needed = 0;
    {
      TestAllocator counter;
      dsp::RealFftSetup* real = nullptr;
      dsp::ComplexFftSetup* complex = nullptr;
      ASSERT_EQ(dsp::RealFftCreate(&real, order, dsp::kFftScaleInverse, dsp::kFftNoHint), 0);
      ASSERT_EQ(dsp::ComplexFftCreate(&complex, order, dsp::kFftScaleInverse, dsp::kFftNoHint), 0);
      // Read before the set-ups are destroyed, so it covers creation alone.
      needed = counter.requests();
      dsp::RealFftDestroy(real);
      dsp::ComplexFftDestroy(complex);
      EXPECT_EQ(counter.liveBytes(), 0);
    }
    // Each of the two set-ups needs at least one block, or the loop below would not reach both.
    ASSERT_GE(needed, 2);
    for (int64_t k = 1; k <= needed; ++k) {
      // The creations run in the same order as in the counting pass, so small k hit the real
      // set-up and larger ones the complex set-up.
      TestAllocator failing(k);
      dsp::RealFftSetup* real = nullptr;
      dsp::ComplexFftSetup* complex = nullptr;
      const dsp::Status realStatus =
          dsp::RealFftCreate(&real, order, dsp::kFftScaleInverse, dsp::kFftNoHint);
      const dsp::Status complexStatus =
          dsp::ComplexFftCreate(&complex, order, dsp::kFftScaleInverse, dsp::kFftNoHint);
      // Either creation may meet the failing request, but at least one must report it; a failure
      // that went unnoticed would show here.
      EXPECT_TRUE(realStatus == dsp::StatusNoMemory || complexStatus == dsp::StatusNoMemory);
      if (realStatus == dsp::StatusNoMemory) {
        // No pointer to a half-built set-up may reach the caller.
        EXPECT_EQ(real, nullptr);
      }
      if (complexStatus == dsp::StatusNoMemory) {
        EXPECT_EQ(complex, nullptr);
      }
      // The creation that did succeed is released first, so the bytes still live below can only
      // come from the failed one.
      if (real != nullptr) dsp::RealFftDestroy(real);
      if (complex != nullptr) dsp::ComplexFftDestroy(complex);
      EXPECT_EQ(failing.liveBytes(), 0) << order << " " << k;
    }
  }
}

// The record's documented fields for every scaling code; the hint changes nothing.
TEST(FftSetupRecord, HoldsTheDocumentedFields) {
  // The expected fields for 64 points: 1/64 for a scale in one direction, 1/sqrt(64) = 1/8 for
  // both, and 0 where nothing is scaled.
  struct Case {
    int32_t scaling, forwardScaled, inverseScaled;
    double factor;
  };
  const int32_t order = 6;
  for (const Case c : {Case{1, 1, 0, 1.0 / 64}, Case{2, 0, 1, 1.0 / 64}, Case{4, 1, 1, 1.0 / 8},
                       Case{8, 0, 0, 0.0}}) {
    dsp::RealFftSetup* real = nullptr;
    dsp::ComplexFftSetup* complex = nullptr;
    ASSERT_EQ(dsp::RealFftCreate(&real, order, c.scaling, 12345), dsp::StatusOk);
    ASSERT_EQ(dsp::ComplexFftCreate(&complex, order, c.scaling, -7), dsp::StatusOk);
    // Both set-up types convert to the common record, so one loop checks the fields they share.
    const dsp::FftSetupRecord* records[2] = {real, complex};
    for (const dsp::FftSetupRecord* r : records) {
      EXPECT_EQ(r->order, order);
      EXPECT_EQ(r->forwardScaled, c.forwardScaled) << c.scaling;
      EXPECT_EQ(r->inverseScaled, c.inverseScaled) << c.scaling;
      // Exact equality holds because 1/64 and 1/8 are powers of two; an odd order with code 4
      // would give a rounded square root.
      EXPECT_EQ(r->scaleFactor, c.factor) << c.scaling;
      EXPECT_EQ(r->workSize, 0);  // orders up to 10 need no work memory
      EXPECT_EQ(r->ownsMemory, 1);
      // The record lies at the very start of the block that it owns.
      EXPECT_EQ(r->memoryBlock, static_cast<const void*>(r));
      EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 64, 0u);
    }
    // The kind is what differs between the two records, so that a set-up of one type can be
    // refused by the calls of the other.
    EXPECT_EQ(real->kind, 9);
    EXPECT_EQ(complex->kind, 7);
    EXPECT_EQ(real->hint, 12345);
    EXPECT_EQ(complex->hint, -7);

    // Same order and scaling as the set-up above, so the hint is the only difference between the
    // two outputs compared below.
    RealSetup plain(order, c.scaling);  // hint 0
    const std::vector<double> block = RandomValues(64, 5);
    std::vector<double> withHint(64), without(64);
    ASSERT_EQ(dsp::RealFftForward(block.data(), withHint.data(), real, nullptr), 0);
    ASSERT_EQ(dsp::RealFftForward(block.data(), without.data(), plain.setup, nullptr), 0);
    EXPECT_EQ(withHint, without);
    dsp::RealFftDestroy(real);
    dsp::ComplexFftDestroy(complex);
  }
}

// Destruction clears the kind, so a second destruction (or any use) is refused. The released
// block stays readable here only because the test allocator keeps it.
TEST(FftSetupRecord, DestroyedRecordsAreRefused) {
  // Must exist before the set-ups are created, so that their blocks come from it, and must outlast
  // the reads after destruction.
  TestAllocator keeping;
  keeping.KeepReleasedBlocks();
  dsp::RealFftSetup* real = nullptr;
  dsp::ComplexFftSetup* complex = nullptr;
  ASSERT_EQ(dsp::RealFftCreate(&real, 5, dsp::kFftScaleInverse, dsp::kFftNoHint), dsp::StatusOk);
  ASSERT_EQ(dsp::ComplexFftCreate(&complex, 5, dsp::kFftScaleInverse, dsp::kFftNoHint),
            dsp::StatusOk);
  // At this order each set-up is a single block, tables included.
  EXPECT_EQ(keeping.liveBlocks(), 2);
  EXPECT_EQ(dsp::RealFftDestroy(real), dsp::StatusOk);
  EXPECT_EQ(dsp::ComplexFftDestroy(complex), dsp::StatusOk);
  EXPECT_EQ(keeping.liveBlocks(), 0);
  // Reads the released record, which works only while the allocator keeps its block.
  EXPECT_EQ(real->kind, 0);
  EXPECT_EQ(complex->kind, 0);
  EXPECT_EQ(dsp::RealFftDestroy(real), dsp::StatusWrongSetup);
  EXPECT_EQ(dsp::ComplexFftDestroy(complex), dsp::StatusWrongSetup);
  std::vector<double> dst(32, kCanary);
  const std::vector<double> src = RandomValues(32, 8);
  // A use after destruction is refused before anything is written, so the canaries survive.
  EXPECT_EQ(dsp::RealFftForward(src.data(), dst.data(), real, nullptr), dsp::StatusWrongSetup);
  EXPECT_EQ(dst, std::vector<double>(32, kCanary));
  // A value that no size can have, to show that the refused call left the output alone.
  int32_t bytes = -1;
  EXPECT_EQ(dsp::ComplexFftWorkSize(complex, &bytes), dsp::StatusWrongSetup);
  EXPECT_EQ(bytes, -1);
}

TEST(FftSetupOperations, RefuseNullAndWrongKinds) {
  RealSetup r(6);
  ComplexSetup c(6);
  // The casts only present a record under the wrong type; the calls are expected to notice by its
  // kind and go no further.
  auto* realAsComplex = reinterpret_cast<dsp::ComplexFftSetup*>(r.setup);
  auto* complexAsReal = reinterpret_cast<dsp::RealFftSetup*>(c.setup);
  // Shared by the six calls that follow, so the one check after them covers them all.
  int32_t bytes = -5;
  EXPECT_EQ(dsp::RealFftWorkSize(nullptr, &bytes), dsp::StatusNullPointer);
  EXPECT_EQ(dsp::RealFftWorkSize(r.setup, nullptr), dsp::StatusNullPointer);
  EXPECT_EQ(dsp::RealFftWorkSize(complexAsReal, &bytes), dsp::StatusWrongSetup);
  EXPECT_EQ(dsp::ComplexFftWorkSize(nullptr, &bytes), dsp::StatusNullPointer);
  EXPECT_EQ(dsp::ComplexFftWorkSize(c.setup, nullptr), dsp::StatusNullPointer);
  EXPECT_EQ(dsp::ComplexFftWorkSize(realAsComplex, &bytes), dsp::StatusWrongSetup);
  EXPECT_EQ(bytes, -5);
  EXPECT_EQ(dsp::RealFftDestroy(nullptr), dsp::StatusNullPointer);
  // The refusal must also leave the set-up alive, because r and c still destroy their own when the
  // test ends.
  EXPECT_EQ(dsp::RealFftDestroy(complexAsReal), dsp::StatusWrongSetup);
  EXPECT_EQ(dsp::ComplexFftDestroy(nullptr), dsp::StatusNullPointer);
  EXPECT_EQ(dsp::ComplexFftDestroy(realAsComplex), dsp::StatusWrongSetup);
}

// Each failing call must leave its destination exactly as it was.
TEST(FftTransforms, FailuresWriteNothing) {
  RealSetup r(6);
  ComplexSetup c(6);
  auto* complexAsReal = reinterpret_cast<const dsp::RealFftSetup*>(c.setup);
  auto* realAsComplex = reinterpret_cast<const dsp::ComplexFftSetup*>(r.setup);
  const std::vector<double> src = RandomValues(64, 3);
  using RealOp = dsp::Status (*)(const double*, double*, const dsp::RealFftSetup*, uint8_t*);
  for (RealOp op : {RealOp{dsp::RealFftForward}, RealOp{dsp::RealFftInverse}}) {
    struct Case {
      const dsp::RealFftSetup* setup;
      bool nullSrc, nullDst;
      dsp::Status status;
    };
    // The second row passes a wrong set-up together with a null source and expects
    // StatusWrongSetup, which places the check of the kind before those of the arrays. A null
    // set-up comes first of all.
    for (const Case k : {Case{nullptr, true, true, dsp::StatusNullPointer},
                         Case{complexAsReal, true, false, dsp::StatusWrongSetup},
                         Case{r.setup, true, false, dsp::StatusNullPointer},
                         Case{r.setup, false, true, dsp::StatusNullPointer}}) {
      std::vector<double> dst(64, kCanary);
      EXPECT_EQ(
          op(k.nullSrc ? nullptr : src.data(), k.nullDst ? nullptr : dst.data(), k.setup, r.area()),
          k.status);
      EXPECT_EQ(dst, std::vector<double>(64, kCanary));
    }
  }
  // One array serves the three in-place refusals: a set-up of the wrong kind, a null set-up and
  // null data.
  std::vector<double> inPlace(64, kCanary);
  EXPECT_EQ(dsp::RealFftForwardInPlace(inPlace.data(), complexAsReal, nullptr),
            dsp::StatusWrongSetup);
  EXPECT_EQ(dsp::RealFftInverseInPlace(inPlace.data(), nullptr, nullptr), dsp::StatusNullPointer);
  EXPECT_EQ(dsp::RealFftInverseInPlace(nullptr, r.setup, nullptr), dsp::StatusNullPointer);
  EXPECT_EQ(inPlace, std::vector<double>(64, kCanary));

  const std::vector<dsp::Complex> vector = RandomComplex(64, 4);
  using ComplexOp =
      dsp::Status (*)(const dsp::Complex*, dsp::Complex*, const dsp::ComplexFftSetup*, uint8_t*);
  for (ComplexOp op : {ComplexOp{dsp::ComplexFftForward}, ComplexOp{dsp::ComplexFftInverse}}) {
    struct Case {
      const dsp::ComplexFftSetup* setup;
      bool nullSrc, nullDst;
      dsp::Status status;
    };
    // The same four cases in the same order as for the real transforms, so both families must
    // check their arguments alike.
    for (const Case k : {Case{nullptr, true, true, dsp::StatusNullPointer},
                         Case{realAsComplex, true, false, dsp::StatusWrongSetup},
                         Case{c.setup, true, false, dsp::StatusNullPointer},
                         Case{c.setup, false, true, dsp::StatusNullPointer}}) {
      std::vector<dsp::Complex> dst(64, dsp::Complex{kCanary, kCanary});
      EXPECT_EQ(op(k.nullSrc ? nullptr : vector.data(), k.nullDst ? nullptr : dst.data(), k.setup,
                   c.area()),
                k.status);
      // Both parts of each value are checked, so a write to a single double would be noticed.
      for (const dsp::Complex& v : dst) ASSERT_TRUE(v.re == kCanary && v.im == kCanary);
    }
  }
}

}  // namespace
