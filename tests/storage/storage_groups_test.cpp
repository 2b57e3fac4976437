/*
 * Tests how the working storage is built, released, cleared and limited by a budget. Each fixture
 * test builds groups of arrays into one WorkingStorage from a StorageShape, then compares the
 * references in it with the list that ItemsOf derives from the same shape, and asks the registry
 * for the size of the block behind them. The shape given to a check must therefore be the one used
 * for the build. Groups depend on each other, and a build fills in what is absent, so tests
 * release between builds when they need fresh contents.
 */
#include "storage/storage_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_allocator.h"
#include "support/storage_items.h"
#include "dsp/elementary.h"
#include "dsp/fft.h"

namespace {

using test_support::TestAllocator;

using storage_test::Block;
using storage_test::Group;
using storage_test::History;
using storage_test::Item;
using storage_test::ItemsOf;
using storage_test::Lag;
using storage_test::Microphone;
using storage_test::Pair;

constexpr int64_t kD = sizeof(double);
constexpr int64_t kPtr = sizeof(void*);

// The defaults at 48 kHz: M 4, N 1024, maxLag 2 (K 5, H 13), P 6, spacing 0.01 m.
constexpr StorageShape kDefaults{4, 1024, 13, 5, 6, 0.01};

// Holds one storage and the allocator that watches it. gtest creates a new fixture for every test,
// so request counts and references start afresh each time.
class StorageGroups : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, and also after a failed ASSERT, so blocks are released
  // while the registry still exists. Many tests have released everything by then, so this relies
  // on a repeated release being harmless.
  void TearDown() override { ReleaseAllStorage(s); }

  // Every present reference is a live block of the expected size.
  void ExpectPresentItemsValid(const StorageShape& shape) {
    // An empty string means that nothing mismatched; otherwise gtest prints the returned text.
    EXPECT_EQ(storage_test::PresentItemsMismatch(s, shape, registry), "");
  }
  // True only if every listed item of the group is set. A half-built group fails both this and
  // GroupAbsent, so neither answer can hide a partial build or release.
  bool GroupPresent(Group g, const StorageShape& shape) {
    for (const Item& item : ItemsOf(s, shape)) {
      if (item.group == g && item.ref == nullptr) return false;
    }
    return true;
  }
  bool GroupAbsent(Group g, const StorageShape& shape) {
    for (const Item& item : ItemsOf(s, shape)) {
      if (item.group == g && item.ref != nullptr) return false;
    }
    return true;
  }

  TestAllocator registry;
  // Value-initialised so that all references start null. A build treats a non-null reference as
  // present, and an indeterminate one would be kept and later released.
  WorkingStorage s{};
};

TEST_F(StorageGroups, EveryItemHasItsSizeAtTheDefaults) {
  ASSERT_TRUE(BuildAllStorage(s, kDefaults));
  for (const Item& item : ItemsOf(s, kDefaults)) {
    ASSERT_NE(item.ref, nullptr) << item.name;
    // A negative size marks an item without a fixed expected size, such as a transform set-up; for
    // those only presence is checked.
    if (item.bytes >= 0) {
      EXPECT_EQ(registry.SizeOf(item.ref), item.bytes) << item.name;
    }
  }
  // The figures of the contract's own example.
  EXPECT_EQ(registry.SizeOf(s.channelBuffer[3]), 1037 * kD);
  // Each matrix is M x M, 4 * 4 = 16 values, and index 4 is the last of K = 5. The channel buffer
  // above holds N + H = 1024 + 13 values, and a power spectrum N / 2 + 1 = 513.
  EXPECT_EQ(registry.SizeOf(s.smoothedMatrix[4]), 16 * kD);
  EXPECT_EQ(registry.SizeOf(s.noisePowerSpectra[1]), 513 * kD);
  // N = 1024 needs no transform work memory.
  EXPECT_EQ(s.realFftWork, nullptr);
  EXPECT_EQ(s.complexFftWork, nullptr);

  ReleaseAllStorage(s);
  EXPECT_EQ(registry.liveBlocks(), 0);
  // Releasing must also reset the references, since a stale one would look present to the next
  // build.
  for (const Item& item : ItemsOf(s, kDefaults)) EXPECT_EQ(item.ref, nullptr) << item.name;
}

TEST_F(StorageGroups, InitialContents) {
  ASSERT_TRUE(BuildAllStorage(s, kDefaults));
  for (const Item& item : ItemsOf(s, kDefaults)) {
    // Set-ups, arrays of references, and the windows and baselines checked below.
    if (item.bytes < 0 || item.references || item.name.rfind("exp", 0) == 0 ||
        item.name == "pairBaselines") {
      continue;
    }
    // Compares raw bytes, so even a negative zero would fail.
    std::vector<unsigned char> zero(static_cast<size_t>(item.bytes), 0);
    EXPECT_EQ(std::memcmp(item.ref, zero.data(), zero.size()), 0) << item.name << " is not zeroed";
  }
  // The plug-in's own power function, the same on every build (its accuracy is tested with
  // the other elementary functions); within one unit in the last place of the C library's.
  for (int32_t n = 0; n < kDefaults.blockLength; ++n) {
    // Exact equality holds because the expected value comes from the same power function with the
    // same arguments.
    EXPECT_EQ(s.expWindow[n], dsp::PowInteger(0.9985, n)) << n;
    EXPECT_EQ(s.expWindowInverse[n], 1.0 / dsp::PowInteger(0.9985, n)) << n;
    const double libraryPower = std::pow(0.9985, n);
    // The power lies between 0 and 1, so stepping towards 2.0 gives the next larger double, and
    // the difference is one unit in the last place: 2^-52 at n = 0.
    EXPECT_LE(std::fabs(s.expWindow[n] - libraryPower),
              std::nextafter(libraryPower, 2.0) - libraryPower)
        << n;
  }
  // Pairs (2,3) (1,2) (1,3) (0,1) (0,2) (0,3): baselines (i - j) * 0.01, sum of squares 0.002.
  const double expected[] = {-0.01, -0.01, -0.02, -0.01, -0.02, -0.03};
  for (int p = 0; p < 6; ++p) EXPECT_DOUBLE_EQ(s.pairBaselines[p], expected[p]) << p;
  // The squares add up to (1 + 1 + 4 + 1 + 4 + 9) * 0.0001 = 0.002, whose inverse is 500.
  EXPECT_NEAR(s.baselineNormInverse, 500.0, 1e-9);
}

TEST(PairOrder, OuterIndexDescendsInnerAscends) {
  struct Case {
    int32_t mics;
    std::vector<MicPair> pairs;
  };
  // The outer index runs from M - 2 down to 0 and the inner from i + 1 up to M - 1. The pair
  // behind an index thus depends on M: index 0 is (0,1), (1,2) or (2,3) for 2, 3 or 4 microphones.
  const Case cases[] = {
      {2, {{0, 1}}},
      {3, {{1, 2}, {0, 1}, {0, 2}}},
      {4, {{2, 3}, {1, 2}, {1, 3}, {0, 1}, {0, 2}, {0, 3}}},
  };
  for (const Case& c : cases) {
    for (int32_t p = 0; p < static_cast<int32_t>(c.pairs.size()); ++p) {
      const MicPair pair = PairAt(c.mics, p);
      EXPECT_EQ(pair.i, c.pairs[p].i) << c.mics << " mics, pair " << p;
      EXPECT_EQ(pair.j, c.pairs[p].j) << c.mics << " mics, pair " << p;
    }
  }
}

TEST_F(StorageGroups, BaselinesFollowTheSpacing) {
  struct Case {
    double spacing;
    double normInverse;
  };
  // M = 3: baselines -d, -d, -2d, sum of squares 6 d^2.
  for (const Case c : {Case{0.0, 0.0}, Case{0.5, 1.0 / 1.5}, Case{2.0, 1.0 / 24.0}}) {
    const StorageShape shape{3, 16, 5, 3, 3, c.spacing};
    ASSERT_TRUE(BuildPairGroup(s, shape));
    EXPECT_DOUBLE_EQ(s.pairBaselines[0], -c.spacing);
    EXPECT_DOUBLE_EQ(s.pairBaselines[2], -2.0 * c.spacing);
    // With spacing 0 the sum of squares is 0 and the stored inverse is 0, not infinity. With 0.5
    // it is 1 / (6 * 0.25) = 1 / 1.5.
    EXPECT_DOUBLE_EQ(s.baselineNormInverse, c.normInverse) << c.spacing;
    EXPECT_EQ(s.pairScratch[0], 0.0);
    // Needed before the next spacing: a build keeps what is present, so the old baselines would
    // otherwise survive.
    ReleasePairGroup(s);
  }
}

TEST_F(StorageGroups, BuildsAndReleasesTheGroupsTheyDependOn) {
  struct Case {
    const char* what;
    bool (*build)(WorkingStorage&, const StorageShape&);
    std::vector<Group> present;
  };
  // Each list is complete: groups not named must be absent after the build. The pair, block and
  // lag builds bring in the groups they rest on, and all five need the history group.
  const Case builds[] = {
      {"history", BuildHistoryGroup, {History}},
      {"microphone", BuildMicrophoneGroup, {Microphone, History}},
      {"pair", BuildPairGroup, {Pair, Microphone, History}},
      {"block", BuildBlockGroup, {Block, Microphone, History}},
      {"lag", BuildLagGroup, {Lag, History}},
  };
  for (const Case& c : builds) {
    ASSERT_TRUE(c.build(s, kDefaults)) << c.what;
    for (Group g : {Microphone, History, Pair, Block, Lag}) {
      const bool expected = std::find(c.present.begin(), c.present.end(), g) != c.present.end();
      EXPECT_EQ(expected ? GroupPresent(g, kDefaults) : GroupAbsent(g, kDefaults), true)
          << c.what << " group " << g;
    }
    ReleaseAllStorage(s);
    EXPECT_EQ(registry.liveBlocks(), 0) << c.what;
  }

  struct Release {
    const char* what;
    void (*release)(WorkingStorage&);
    std::vector<Group> absent;
  };
  // Releases are not the mirror image of builds. Releasing the microphone group leaves the history
  // group in place although its build creates it, while releasing the pair, block or lag group
  // also takes down the groups beneath it, even when another group that was built on them remains.
  const Release releases[] = {
      {"history", ReleaseHistoryGroup, {History}},
      {"microphone", ReleaseMicrophoneGroup, {Microphone}},
      {"pair", ReleasePairGroup, {Pair, Microphone, History}},
      {"block", ReleaseBlockGroup, {Block, Microphone, History}},
      {"lag", ReleaseLagGroup, {Lag, History}},
      {"lag items", ReleaseLagItems, {Lag}},
  };
  for (const Release& c : releases) {
    ASSERT_TRUE(BuildAllStorage(s, kDefaults));
    c.release(s);
    c.release(s);  // a second release finds only null references
    for (Group g : {Microphone, History, Pair, Block, Lag}) {
      const bool gone = std::find(c.absent.begin(), c.absent.end(), g) != c.absent.end();
      EXPECT_EQ(gone ? GroupAbsent(g, kDefaults) : GroupPresent(g, kDefaults), true)
          << c.what << " group " << g;
    }
    // What survives a partial release must still point at live blocks of the right size.
    ExpectPresentItemsValid(kDefaults);
    ReleaseAllStorage(s);
    EXPECT_EQ(registry.liveBlocks(), 0) << c.what;
  }
}

TEST_F(StorageGroups, ABuildOnlyFillsWhatIsAbsent) {
  ASSERT_TRUE(BuildAllStorage(s, kDefaults));
  // A marker value: a rebuilt history group would be zeroed and lose it.
  s.channelBuffer[0][0] = 5.0;
  const int64_t blocks = registry.liveBlocks();
  // Drops the lag items alone; ReleaseLagGroup would take the history group and the marker with
  // it.
  ReleaseLagItems(s);
  ASSERT_TRUE(BuildLagGroup(s, kDefaults));
  EXPECT_EQ(registry.liveBlocks(), blocks);
  EXPECT_EQ(s.channelBuffer[0][0], 5.0);  // the history group was present and is kept
}

TEST_F(StorageGroups, EveryFailedAllocationLeavesConsistentStorage) {
  const StorageShape shape{5, 8192, 41, 9, 10, 0.02};
  ASSERT_TRUE(BuildAllStorage(s, shape));
  ReleaseAllStorage(s);
  // The registry has counted one complete build so far, so this is the number of requests a build
  // from empty storage makes, and the loop can fail each of them in turn.
  const int64_t needed = registry.requests();

  for (int64_t k = 1; k <= needed; ++k) {
    registry.FailRequestFromNow(k);
    EXPECT_FALSE(BuildAllStorage(s, shape)) << "allocation " << k;
    ExpectPresentItemsValid(shape);  // every reference null or a live block of its size
    registry.FailNothing();
    // Starts from whatever the failed build left behind, without a release in between, so the
    // build must complete partial storage and not only empty storage.
    ASSERT_TRUE(BuildAllStorage(s, shape)) << "allocation " << k;
    for (const Item& item : ItemsOf(s, shape)) {
      ASSERT_NE(item.ref, nullptr) << item.name << " after failing allocation " << k;
      if (item.bytes >= 0) {
        EXPECT_EQ(registry.SizeOf(item.ref), item.bytes) << item.name;
      }
    }
    ReleaseAllStorage(s);
    EXPECT_EQ(registry.liveBlocks(), 0) << "allocation " << k;
  }
}

TEST_F(StorageGroups, TransformWorkAreasHaveTheSizeTheSetUpsAsk) {
  for (int32_t n : {16, 2048, 4096, 16384}) {
    const StorageShape shape{2, n, 3, 3, 1, 0.01};
    ASSERT_TRUE(BuildBlockGroup(s, shape)) << n;
    // Starting at -1 keeps a size query that writes nothing from passing as a work area of 0
    // bytes.
    int32_t realBytes = -1, complexBytes = -1;
    dsp::RealFftWorkSize(s.realFftSetup, &realBytes);
    dsp::ComplexFftWorkSize(s.complexFftSetup, &complexBytes);
    // A null work area counts as 0 bytes, so it is accepted only where the set-up asks for none.
    EXPECT_EQ(s.realFftWork == nullptr ? 0 : registry.SizeOf(s.realFftWork), realBytes) << n;
    EXPECT_EQ(s.complexFftWork == nullptr ? 0 : registry.SizeOf(s.complexFftWork), complexBytes)
        << n;
    // The set-ups are of length N: a forward transform of an impulse gives the all-ones spectrum.
    std::vector<double> block(static_cast<size_t>(n), 0.0);
    block[0] = 1.0;
    dsp::RealFftForwardInPlace(block.data(), s.realFftSetup, s.realFftWork);
    // The last value starts at 0 and a transform shorter than N would not reach it, so reading 1
    // here shows the full length.
    EXPECT_EQ(block[static_cast<size_t>(n) - 1], 1.0) << n;
    ReleaseBlockGroup(s);
  }
}

TEST_F(StorageGroups, TheBudgetCoversEverythingABuildObtains) {
  // The estimate of a shape is never below what its build really takes, transform set-ups
  // included, so a shape within the budget never exceeds it.
  const StorageShape shapes[] = {kDefaults,
                                 {2, 16, 1, 1, 1, 0.0},
                                 {64, 1024, 127, 3, 2016, 0.01},
                                 {4, 16384, 13, 5, 6, 0.01},
                                 {8, 65536, 141, 21, 28, 0.05}};
  for (const StorageShape& shape : shapes) {
    ASSERT_TRUE(BuildAllStorage(s, shape));
    // Measured while everything is still held, so the sum covers all groups at once.
    EXPECT_LE(registry.liveBytes(), StorageBytes(shape))
        << shape.numMics << " " << shape.blockLength;
    ReleaseAllStorage(s);
  }
}

TEST_F(StorageGroups, AShapeOverTheBudgetIsRefusedBeforeAnyAllocation) {
  // 500 microphones 100 m apart at 48 kHz: maxLag 13965, H about 1.4e7, K 27931 matrices of
  // 250000 values: terabytes.
  const StorageShape huge{500, 1024, 2 * 13965 * 499 + 1, 2 * 13965 + 1, 124750, 100.0};
  // 2^26 doubles take 512 MiB, so the four cepstrum averages alone need 2 GiB.
  const StorageShape longBlock{4, 1 << 26, 13, 5, 6, 0.01};
  // Already 500 * 2^30 exceeds 32 bits, so this shape checks that the estimate does not wrap round
  // to a small number that would fit the budget.
  const StorageShape extreme{500, 1 << 30, INT32_MAX, INT32_MAX, INT32_MAX, 1e300};
  for (const StorageShape& shape : {huge, longBlock, extreme}) {
    EXPECT_GT(StorageBytes(shape), kStorageBudgetBytes);
    EXPECT_FALSE(FitsStorageBudget(shape));
    // Counts requests rather than live blocks, because a build that allocated and then gave
    // everything back would leave the live count unchanged.
    const int64_t before = registry.requests();
    EXPECT_FALSE(BuildPairGroup(s, shape));
    EXPECT_FALSE(BuildBlockGroup(s, shape));
    EXPECT_FALSE(BuildLagGroup(s, shape));
    EXPECT_FALSE(BuildAllStorage(s, shape));
    EXPECT_EQ(registry.requests(), before);
  }
  // A shape without microphones gets the largest possible size, so the comparison with the budget
  // refuses it too.
  EXPECT_EQ(StorageBytes(StorageShape{0, 1024, 13, 5, 6, 0.01}), INT64_MAX);
  EXPECT_TRUE(FitsStorageBudget(kDefaults));
}

TEST_F(StorageGroups, ClearingTheMethodStateKeepsEverythingElse) {
  ASSERT_TRUE(BuildAllStorage(s, kDefaults));
  const int32_t n = kDefaults.blockLength;
  // A fresh build is mostly zeros, so the arrays are set to 1 first; otherwise cleared and
  // untouched ones would look the same.
  auto fill = [](double* p, int64_t count) {
    for (int64_t i = 0; i < count; ++i) p[i] = 1.0;
  };
  fill(s.crossSpectrum, n);
  fill(s.autoSpectrumA, n);
  fill(s.autoSpectrumB, n);
  fill(s.logBesselState, 5);
  fill(s.logQuadraticState, 5);
  for (int k = 0; k < 5; ++k) fill(s.smoothedMatrix[k], 16), fill(s.correlationMatrix[k], 16);
  for (int k = 0; k < 2; ++k)
    fill(s.noisePowerSpectra[k], n / 2 + 1), fill(s.activePowerSpectra[k], n / 2 + 1);
  for (int k = 0; k < 4; ++k) fill(s.cepstrumAverage[k], n), fill(s.channelBuffer[k], 1037);

  ClearMethodState(s, kDefaults);
  // With every value set to 1, the sum counts the values left untouched: 16 for a kept matrix, 0
  // for a cleared one.
  auto sum = [](const double* p, int64_t count) {
    double total = 0.0;
    for (int64_t i = 0; i < count; ++i) total += p[i];
    return total;
  };
  EXPECT_EQ(sum(s.crossSpectrum, n) + sum(s.autoSpectrumA, n) + sum(s.autoSpectrumB, n), 0.0);
  EXPECT_EQ(sum(s.logBesselState, 5) + sum(s.logQuadraticState, 5), 0.0);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(sum(s.smoothedMatrix[k], 16), 0.0) << k;
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(sum(s.noisePowerSpectra[k], 513) + sum(s.activePowerSpectra[k], 513), 0.0);
  // The correlation matrices, cepstrum averages and channel buffers are not part of the method
  // state and must keep their contents.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(sum(s.correlationMatrix[k], 16), 16.0) << k;
  for (int k = 0; k < 4; ++k) EXPECT_EQ(sum(s.cepstrumAverage[k], n), n) << k;
  EXPECT_EQ(sum(s.channelBuffer[0], 1037), 1037.0);

  // The cepstrum averages have their own clearing call, which in turn must leave the channel
  // buffers alone.
  ClearCepstra(s, kDefaults);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(sum(s.cepstrumAverage[k], n), 0.0) << k;
  EXPECT_EQ(sum(s.channelBuffer[0], 1037), 1037.0);
}

}  // namespace
