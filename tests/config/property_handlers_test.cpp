// The setting handlers on an effect state of their own, with the test host and an allocator that
// remembers every block: which storage each change rebuilds, what an allocation failure or an
// oversized configuration leaves behind, and the values a host may send that make no sense.
#include "config/property_handlers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/test_allocator.h"
#include "support/storage_items.h"
#include "config/construction.h"
#include "config/direction_text.h"
#include "config/storage_for_settings.h"
#include "support/in_process_host.h"

namespace {

using storage_test::Group;
using test_support::InProcessHost;
using test_support::TestAllocator;

// Public members: the change tables call them through lambdas that take the fixture.
class SettingChanges : public ::testing::Test {
 public:
  void SetUp() override { Construct(4096, 48000); }
  void TearDown() override { ReleaseEffectState(e); }

  // Starts over with a new object, so a test can call it again for each case. The release must
  // come first, while e still describes the old storage, and the host's answers must be set before
  // ConstructEffectState asks for them. Requests made by the construction are dropped, so that a
  // test sees only those of its own changes. The ASSERT ends this method only, not the calling
  // test.
  void Construct(int32_t bufferLength, int32_t sampleRate) {
    ReleaseEffectState(e);
    e = EffectState{};
    host.values().bufferLength = bufferLength;
    host.values().sampleRate = sampleRate;
    ASSERT_TRUE(ConstructEffectState(e, host.bareEffect()));
    host.ClearRequests();
  }
  // The handler gets a bare pointer, so the three setters differ only in the type it leads to.
  // Nothing here compares that type with the property: the caller must pick the setter that
  // matches the id.
  void SetInt(int32_t id, int32_t v) { SetProperty(e, host.bareEffect(), id, &v); }
  void SetDouble(int32_t id, double v) { SetProperty(e, host.bareEffect(), id, &v); }
  void SetByte(int32_t id, uint8_t v) { SetProperty(e, host.bareEffect(), id, &v); }
  int32_t GetInt(int32_t id) {
    int32_t v = -1;
    EXPECT_EQ(GetProperty(e, id, &v), 1);
    return v;
  }
  double GetDouble(int32_t id) {
    double v = -1.0;
    EXPECT_EQ(GetProperty(e, id, &v), 1);
    return v;
  }
  std::string Text() {
    char text[kQVDirectionTextSize];
    EXPECT_EQ(GetProperty(e, PropertyDirectionText, text), 1);
    return text;
  }
  std::string StorageMismatch() {
    return storage_test::CompleteStorageMismatch(e.storage, ShapeOf(e.settings), registry);
  }

  // One value per group, written into an item that only a rebuild of that group clears.
  void MarkGroups() {
    e.storage.cepstrumAverage[0][0] = 7.0;  // microphone
    e.storage.channelBuffer[0][0] = 7.0;    // history
    e.storage.pairDelays[0][0] = 7.0;       // pair
    e.storage.blockScratch[0] = 7.0;        // block
    e.storage.correlationWindow[0] = 7.0;   // lag
  }
  // True while the group's value from MarkGroups survives, that is, while the group has not been
  // rebuilt. It reads the items themselves, so call it only when they are present.
  bool Marked(Group g) {
    switch (g) {
      case storage_test::Microphone: return e.storage.cepstrumAverage[0][0] == 7.0;
      case storage_test::History: return e.storage.channelBuffer[0][0] == 7.0;
      case storage_test::Pair: return e.storage.pairDelays[0][0] == 7.0;
      case storage_test::Block: return e.storage.blockScratch[0] == 7.0;
      case storage_test::Lag: return e.storage.correlationWindow[0] == 7.0;
    }
    return false;
  }

  TestAllocator registry;
  InProcessHost host;
  EffectState e{};
};

TEST_F(SettingChanges, ConstructionBuildsTheWholeStorageAndMarksEmptySlots) {
  EXPECT_EQ(StorageMismatch(), "");
  EXPECT_FALSE(e.storageIncomplete);
  // Slot 0 holds the one source's direction (0 before any block); the others are empty.
  EXPECT_EQ(e.processing.doaOutput[0], 0.0);
  for (int i = 1; i < kDirectionSlots; ++i)
    EXPECT_EQ(e.processing.doaOutput[i], kEmptySlotValue) << i;
  ReleaseEffectState(e);
  EXPECT_EQ(registry.liveBlocks(), 0);
  ReleaseEffectState(e);  // twice is harmless
}

TEST_F(SettingChanges, EachChangeRebuildsOnlyTheGroupsItsRowNames) {
  using G = Group;
  struct Case {
    const char* what;
    std::function<void(SettingChanges&)> apply;
    std::vector<G> rebuilt;
  };
  // Each row starts from four microphones, a spacing of 0.01, blocks of 1024 and a buffer of 4096.
  // A microphone change leaves just the block group alone; spacing and rate reach the lag and
  // history groups. A request for 1000 samples ends at 1024 again and still rebuilds, while a
  // buffer of 512 no longer holds the block and forces a rebuild. An empty list means that the
  // change must keep all storage.
  const Case cases[] = {
      {"Num Mic",
       [](SettingChanges& t) { t.SetInt(PropertyNumMics, 6); },
       {storage_test::Pair, storage_test::Microphone, storage_test::History, storage_test::Lag}},
      {"Mic Distance",
       [](SettingChanges& t) { t.SetDouble(PropertyMicDistance, 0.05); },
       {storage_test::Lag, storage_test::History}},
      {"sampling rate",
       [](SettingChanges& t) { SampleRateChanged(t.e, t.host.bareEffect(), 96000, 1); },
       {storage_test::Lag, storage_test::History}},
      {"Signal Length",
       [](SettingChanges& t) { t.SetInt(PropertyBlockLength, 512); },
       {storage_test::Block, storage_test::Microphone, storage_test::History}},
      {"Signal Length to the same power of two",
       [](SettingChanges& t) { t.SetInt(PropertyBlockLength, 1000); },
       {storage_test::Block, storage_test::Microphone, storage_test::History}},
      {"buffer length below the block",
       [](SettingChanges& t) { BufferLengthChanged(t.e, t.host.bareEffect(), 512, 1); },
       {storage_test::Block, storage_test::Microphone, storage_test::History}},
      {"buffer length above the block",
       [](SettingChanges& t) { BufferLengthChanged(t.e, t.host.bareEffect(), 8192, 1); },
       {}},
      {"Smoothing", [](SettingChanges& t) { t.SetDouble(PropertySmoothing, 0.5); }, {}},
      {"Num. Sources", [](SettingChanges& t) { t.SetInt(PropertyNumSources, 3); }, {}},
      {"I/O structure", [](SettingChanges& t) { t.SetByte(PropertyIoStructure, 1); }, {}},
      {"Cepstral Pre Filtering off",
       [](SettingChanges& t) { t.SetByte(PropertyCepstralPrefilter, 0); },
       {}},
      {"sampling rate with selector 0",
       [](SettingChanges& t) { SampleRateChanged(t.e, t.host.bareEffect(), 96000, 0); },
       {}},
  };
  for (const Case& c : cases) {
    Construct(4096, 48000);
    MarkGroups();
    c.apply(*this);
    EXPECT_EQ(StorageMismatch(), "") << c.what;
    for (G g : {storage_test::Microphone, storage_test::History, storage_test::Pair,
                storage_test::Block, storage_test::Lag}) {
      // Checked in both directions: a listed group must have lost its mark and an unlisted one
      // must have kept it, so a needless rebuild fails just as a missed one does.
      const bool rebuilt = std::find(c.rebuilt.begin(), c.rebuilt.end(), g) != c.rebuilt.end();
      EXPECT_EQ(Marked(g), !rebuilt) << c.what << ", group " << g;
    }
  }
}

TEST_F(SettingChanges, NewSpacingRecomputesTheBaselines) {
  SetDouble(PropertyMicDistance, 0.05);
  // Pair 5 is (0, 3); the sum of squared baselines of four microphones is 20 d^2.
  EXPECT_DOUBLE_EQ(e.storage.pairBaselines[5], -0.15);
  // Three pairs lie one spacing apart, two lie two apart and one lies three apart: 3 * 1 + 2 * 4 +
  // 1 * 9 = 20. With 0.05 the sum is 0.05 and its inverse 20.
  EXPECT_DOUBLE_EQ(e.storage.baselineNormInverse, 1.0 / (20 * 0.05 * 0.05));
  // No spacing: maxLag 0, one candidate lag, one matrix per family, a window of one value.
  SetDouble(PropertyMicDistance, -0.5);
  // The negative spacing is raised to 0, which makes the sum of squares 0; the inverse is then
  // expected to be 0 as well, since dividing would give infinity.
  EXPECT_EQ(e.storage.baselineNormInverse, 0.0);
  EXPECT_EQ(e.settings.historyLength, 1);
  EXPECT_EQ(e.settings.lagCount, 1);
  EXPECT_EQ(StorageMismatch(), "");
  EXPECT_EQ(registry.SizeOf(e.storage.correlationWindow), static_cast<int64_t>(sizeof(double)));
}

TEST_F(SettingChanges, ANewBlockLengthRestartsTheActivityDetector) {
  struct Case {
    int32_t requested;
    double energy;  // 1024^2 * 2 * blockLength, or the marked value when nothing changed
    int32_t counter;
  };
  // For 1000 the block becomes 1024, and 1024 * 1024 * 2 * 1024 = 2147483648; for 512 it is half
  // of that. Asking for 1024, the length already in use, is no change, so the marks 5.0 and 3 must
  // survive.
  for (const Case c :
       {Case{1000, 2147483648.0, 0}, Case{512, 1073741824.0, 0}, Case{1024, 5.0, 3}}) {
    Construct(4096, 48000);
    e.processing.noiseEnergy = 5.0;
    e.processing.noiseEnergyFloor = 5.0;
    e.processing.updateCounter = 3;
    SetInt(PropertyBlockLength, c.requested);
    EXPECT_EQ(e.processing.noiseEnergy, c.energy) << c.requested;
    EXPECT_EQ(e.processing.noiseEnergyFloor, c.energy == 5.0 ? 5.0 : c.energy / 64) << c.requested;
    EXPECT_EQ(e.processing.updateCounter, c.counter) << c.requested;
  }
}

TEST_F(SettingChanges, AlgorithmAndCepstralChangesClearTheirState) {
  e.storage.crossSpectrum[3] = 1.0;
  // These marks sit at the ends of their items, so that a clear that stops early is noticed: lag 4
  // is the last of 5, and entry 15 the last of a 4 by 4 matrix.
  e.storage.smoothedMatrix[4][15] = 1.0;
  e.storage.noisePowerSpectra[1][512] = 1.0;
  e.storage.correlationMatrix[0][0] = 1.0;
  SetInt(PropertyAlgorithm, AlgorithmMinimumEntropy);
  EXPECT_EQ(e.storage.crossSpectrum[3], 0.0);
  EXPECT_EQ(e.storage.smoothedMatrix[4][15], 0.0);
  EXPECT_EQ(e.storage.noisePowerSpectra[1][512], 0.0);
  EXPECT_EQ(e.storage.correlationMatrix[0][0], 1.0);  // not part of the methods' smoothed state

  e.storage.cepstrumAverage[3][1023] = 1.0;
  // Switching off leaves the averages as they are; switching on again clears them, so old averages
  // cannot mix with the blocks that follow the pause.
  SetByte(PropertyCepstralPrefilter, 0);
  EXPECT_EQ(e.storage.cepstrumAverage[3][1023], 1.0);
  SetByte(PropertyCepstralPrefilter, 1);
  EXPECT_EQ(e.storage.cepstrumAverage[3][1023], 0.0);
}

TEST_F(SettingChanges, EveryFailedAllocationOfAChangeLeavesAUsableObject) {
  struct Case {
    const char* what;
    std::function<void(SettingChanges&)> apply;
    int32_t id;  // the property whose new value must stay, -1 for a host change
  };
  const Case cases[] = {
      {"Num Mic", [](SettingChanges& t) { t.SetInt(PropertyNumMics, 8); }, PropertyNumMics},
      {"Mic Distance", [](SettingChanges& t) { t.SetDouble(PropertyMicDistance, 0.05); },
       PropertyMicDistance},
      {"Signal Length", [](SettingChanges& t) { t.SetInt(PropertyBlockLength, 2048); },
       PropertyBlockLength},
      {"sampling rate",
       [](SettingChanges& t) { SampleRateChanged(t.e, t.host.bareEffect(), 96000, 1); }, -1},
  };
  for (const Case& c : cases) {
    Construct(4096, 48000);
    // A first run without failures counts the allocations the change makes and records the
    // settings it leads to. The loop below then repeats the change from a new object and fails a
    // different allocation each time, so every point at which the rebuild can stop is tried once.
    const int64_t before = registry.requests();
    c.apply(*this);
    const int64_t needed = registry.requests() - before;
    ASSERT_GT(needed, 0) << c.what;
    const Settings wanted = e.settings;

    for (int64_t k = 1; k <= needed; ++k) {
      Construct(4096, 48000);
      // Armed after Construct, so that the count starts with the change itself: k = 1 fails its
      // first request. It has to be switched off before the recovery below, which allocates again.
      registry.FailRequestFromNow(k);
      c.apply(*this);
      registry.FailNothing();
      const std::string where = std::string(c.what) + ", allocation " + std::to_string(k);
      EXPECT_TRUE(e.storageIncomplete) << where;
      // Items may be absent after the failure, but one that is present must already have the size
      // for the new settings; a leftover of the old size would be used with the wrong bounds.
      EXPECT_EQ(storage_test::PresentItemsMismatch(e.storage, ShapeOf(e.settings), registry), "")
          << where;
      // The new settings stay although their storage could not be built, and they must equal those
      // of the run without failures.
      EXPECT_EQ(e.settings.numMics, wanted.numMics) << where;
      EXPECT_EQ(e.settings.micDistance, wanted.micDistance) << where;
      EXPECT_EQ(e.settings.blockLength, wanted.blockLength) << where;
      EXPECT_EQ(e.settings.sampleRate, wanted.sampleRate) << where;
      EXPECT_EQ(Text(), kMemoryWarningText) << where;
      if (c.id >= 0) {
        EXPECT_EQ(host.RequestLines().back(), "29 " + std::to_string(c.id)) << where;
      }

      // The next change that fits brings everything back.
      SetDouble(PropertySmoothing, 0.5);
      // Smoothing by itself rebuilds no group, as the table of rebuilds shows, so the storage can
      // only have come back because this change retried what was missing.
      EXPECT_FALSE(e.storageIncomplete) << where;
      EXPECT_EQ(StorageMismatch(), "") << where;
      EXPECT_EQ(Text(), "0.0") << where;
    }
  }
  ReleaseEffectState(e);
  // Covers all the failure runs at once: a block lost in one of them would still be counted here.
  EXPECT_EQ(registry.liveBlocks(), 0);
}

TEST_F(SettingChanges, AConfigurationOverTheBudgetIsAnAllocationFailure) {
  SetInt(PropertyNumMics, 500);
  EXPECT_FALSE(e.storageIncomplete);
  host.ClearRequests();
  const int64_t before = registry.requests();
  SetDouble(PropertyMicDistance, 100.0);   // maxLag 13965: terabytes of matrices
  EXPECT_EQ(registry.requests(), before);  // refused before asking for anything
  EXPECT_TRUE(e.storageIncomplete);
  EXPECT_EQ(GetDouble(PropertyMicDistance), 100.0);
  // A refused change still announces its property, once, and sends nothing else.
  EXPECT_EQ(host.RequestLines(), std::vector<std::string>{"29 3"});
  EXPECT_EQ(Text(), kMemoryWarningText);
  EXPECT_EQ(storage_test::PresentItemsMismatch(e.storage, ShapeOf(e.settings), registry), "");

  // Changes that still do not fit keep the object incomplete but consistent.
  SetInt(PropertyBlockLength, 16);
  SetInt(PropertyNumMics, 300);
  SampleRateChanged(e, host.bareEffect(), 44100, 1);
  EXPECT_TRUE(e.storageIncomplete);
  EXPECT_EQ(storage_test::PresentItemsMismatch(e.storage, ShapeOf(e.settings), registry), "");

  // Only the spacing goes back. The 300 microphones, the block of 16 and the rate of 44100 set
  // while the object was incomplete remain, and the complete storage is built for them.
  SetDouble(PropertyMicDistance, 0.01);
  EXPECT_FALSE(e.storageIncomplete);
  EXPECT_EQ(StorageMismatch(), "");
  EXPECT_EQ(Text(), "0.0");
}

TEST_F(SettingChanges, ABlockTooLongForTheBudgetIsAnAllocationFailure) {
  // A buffer of 2^30 lets the block grow to 2^30, the largest power of two an int32_t holds;
  // INT32_MAX has to be cut to it, since rounding up to 2^31 would overflow. The long buffer alone
  // does not stop the construction.
  Construct(1 << 30, 48000);
  SetInt(PropertyBlockLength, INT32_MAX);
  EXPECT_EQ(GetInt(PropertyBlockLength), 1 << 30);
  EXPECT_TRUE(e.storageIncomplete);
  EXPECT_EQ(host.RequestLines().back(), "29 9");
  SetInt(PropertyBlockLength, 4096);
  EXPECT_FALSE(e.storageIncomplete);
  EXPECT_EQ(StorageMismatch(), "");
}

TEST_F(SettingChanges, NullValuesAndNotANumberChangeNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int32_t id : {0, 2, 3, 4, 5, 6, 8, 9, 11, 12, 13})
    SetProperty(e, host.bareEffect(), id, nullptr);
  // Ordered comparisons with a NaN are false, so limiting to a range cannot be relied on to stop
  // it; the old value has to stay.
  SetDouble(PropertyMicDistance, nan);
  SetDouble(PropertySmoothing, nan);
  EXPECT_TRUE(host.requests().empty());
  EXPECT_EQ(GetDouble(PropertyMicDistance), 0.01);
  EXPECT_EQ(GetDouble(PropertySmoothing), 0.95);
  for (int32_t id : {0, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13})
    EXPECT_EQ(GetProperty(e, id, nullptr), 0) << id;

  // Infinities are limited like any other value.
  SetDouble(PropertyMicDistance, std::numeric_limits<double>::infinity());
  EXPECT_EQ(GetDouble(PropertyMicDistance), 100.0);
  SetDouble(PropertySmoothing, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(GetDouble(PropertySmoothing), 0.0);
}

TEST_F(SettingChanges, HostLengthsAndRatesOfZeroOrBelowLeaveTheObjectConsistent) {
  struct Case {
    int32_t bufferLength;
    int32_t sampleRate;
  };
  for (const Case c : {Case{0, 48000}, Case{-4096, 48000}, Case{INT32_MIN, 48000}, Case{4096, 0},
                       Case{4096, -48000}, Case{4096, INT32_MIN}, Case{INT32_MIN, INT32_MIN}}) {
    Construct(4096, 48000);
    BufferLengthChanged(e, host.bareEffect(), c.bufferLength, 1);
    SampleRateChanged(e, host.bareEffect(), c.sampleRate, 1);
    SetByte(PropertyIoStructure, 1);
    // Going one up and back makes the second call a real change again, now with the other I/O
    // structure set. The step is + 1 because INT32_MIN - 1 would overflow.
    BufferLengthChanged(e, host.bareEffect(), c.bufferLength + 1, 1);
    BufferLengthChanged(e, host.bareEffect(), c.bufferLength, 1);
    const std::string what = std::to_string(c.bufferLength) + " " + std::to_string(c.sampleRate);
    EXPECT_EQ(StorageMismatch(), "") << what;
    EXPECT_GE(e.settings.blockLength, 1) << what;
    EXPECT_GE(e.settings.framesPerBuffer, 0) << what;
    EXPECT_GE(e.settings.maxLag, 0) << what;
    if (c.bufferLength <= 0) {
      EXPECT_EQ(Text(), kFrameSizeWarningText) << what;
    }
    for (const std::string& line : host.RequestLines())
      EXPECT_EQ(line.find("count=-"), std::string::npos) << line;
  }
}

TEST_F(SettingChanges, AShorterBlockClearsTheFrameSizeWarning) {
  struct Case {
    int32_t bufferLength;
    int32_t requested;
    int32_t block;
    uint8_t warning;
  };
  // A request for 4096 against a buffer of 512 ends at a block of 512, which the buffer holds
  // exactly; 1000 against 256 ends at 256. A buffer of 1000 keeps its warning even with blocks of
  // 16, since no shorter block makes the buffer a power of two.
  for (const Case c : {Case{512, 256, 256, 0}, Case{512, 4096, 512, 0}, Case{1000, 16, 16, 1},
                       Case{256, 1000, 256, 0}}) {
    Construct(c.bufferLength, 48000);
    EXPECT_EQ(e.settings.frameSizeWarning, 1)
        << c.bufferLength;  // shorter than 1024, or not a power of two
    SetInt(PropertyBlockLength, c.requested);
    EXPECT_EQ(GetInt(PropertyBlockLength), c.block) << c.bufferLength << " " << c.requested;
    EXPECT_EQ(e.settings.frameSizeWarning, c.warning) << c.bufferLength << " " << c.requested;
  }
}

TEST(DirectionText, FormatsTheReportedSources) {
  struct Case {
    uint8_t warning;
    bool incomplete;
    int32_t sources;
    double doa[4];
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Only as many slots as there are sources are printed, a 999 like any other number. The frame
  // size warning wins over the memory warning, and either replaces the numbers. -0.04 keeps its
  // sign as -0.0, and 0.05 becomes 0.1 because the nearest double lies slightly above 0.05.
  const Case cases[] = {
      {0, false, 1, {-12.34, 999, 999, 999}, "-12.3"},
      {0, false, 3, {10, -45.26, 999, 999}, "10.0 | -45.3 | 999.0"},
      {0, false, 1, {0, 0, 0, 0}, "0.0"},
      {0, false, 4, {-90, -0.04, 0.05, 90}, "-90.0 | -0.0 | 0.1 | 90.0"},
      {0, false, 2, {nan, 1e6, 0, 0}, "nan | 1000000.0"},
      {1, false, 4, {1, 2, 3, 4}, "WARNING: FrameSize must be pot2!!!!"},
      {1, true, 1, {1, 2, 3, 4}, "WARNING: FrameSize must be pot2!!!!"},
      {0, true, 2, {1, 2, 3, 4}, kMemoryWarningText},
  };
  for (const Case& c : cases) {
    EffectState e{};
    e.settings.frameSizeWarning = c.warning;
    e.storageIncomplete = c.incomplete;
    e.settings.numSources = c.sources;
    for (int i = 0; i < 4; ++i) e.processing.doaOutput[i] = c.doa[i];
    char text[kQVDirectionTextSize];
    FormatDirectionText(e, text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST(DirectionText, NeverWritesPastItsField) {
  EffectState e{};
  e.settings.numSources = 4;
  // With one decimal each number takes 312 characters (a sign, 309 digits, a point and a digit),
  // so four with their separators would need 1257 and the text has to be cut.
  for (double& d : e.processing.doaOutput) d = -std::numeric_limits<double>::max();
  std::vector<char> field(kQVDirectionTextSize + 64, '#');
  FormatDirectionText(e, field.data());
  EXPECT_EQ(field[kQVDirectionTextSize - 1], '\0');
  for (size_t i = kQVDirectionTextSize; i < field.size(); ++i) ASSERT_EQ(field[i], '#') << i;
  const std::string text(field.data());
  EXPECT_EQ(text.size(), static_cast<size_t>(kQVDirectionTextSize - 1));
  // Searching backwards from position 0 can match only at the start, so this checks that the cut
  // text keeps its beginning.
  EXPECT_EQ(text.rfind("-1797693134862315", 0), 0u);
}

}  // namespace
