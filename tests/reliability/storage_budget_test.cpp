// The largest configurations within the limits are refused like an allocation failure: the
// plug-in never asks for more than its storage budget in one request nor holds more in all,
// and the object stays safe and recovers when the configuration shrinks again.
#include <string>

#include <gtest/gtest.h>

#include "support/test_allocator.h"
#include "invariants.h"
#include "test_session.h"

namespace {

using test_support::HostValues;
using test_support::InProcessHost;
using test_support::TestAllocator;

using namespace reliability;

constexpr size_t kStorageBudget = size_t{512} << 20;  // bytes of working storage at most
constexpr size_t kSlack = size_t{1} << 20;            // the object itself and alignment

struct Case {
  std::string name;
  int32_t bufferLength, sampleRate, numMics;
  double micDistance;
  int32_t blockLength;
};

TEST(StorageBudget, LargestConfigurationsAreRefusedCleanly) {
  const Case cases[] = {
      {"500 microphones 100 m apart", 4096, 48000, 500, 100.0, 1024},
      {"500 microphones, longest lags at 192 kHz", 4096, 192000, 500, 100.0, 4096},
      {"500 microphones, long block", 1 << 20, 48000, 500, 0.01, 1 << 20},
      {"two microphones, longest block", 1 << 30, 48000, 2, 0.01, 1 << 30},
      {"longest host buffer", INT32_MAX, 48000, 4, 0.01, INT32_MAX},
      {"two microphones 100 m apart at the highest rate", 4096, INT32_MAX, 2, 100.0, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestAllocator tracker;
    InProcessHost h(HostValues{c.bufferLength, c.sampleRate, 0});
    ASSERT_TRUE(h.Load());
    h.AdoptPinFormats(4, 6);
    SetInt(h, 4, 32);
    SetInt(h, 0, c.numMics);
    SetDouble(h, 3, c.micDistance);
    SetInt(h, 9, c.blockLength);

    EXPECT_LE(TestAllocator::largestRequest(), kStorageBudget);
    EXPECT_LE(static_cast<size_t>(TestAllocator::liveBytes()), kStorageBudget + kSlack);
    EXPECT_TRUE(StorageIncomplete(h));
    const PropertySnapshot p = CheckProperties(h);
    EXPECT_EQ(p.numMics, c.numMics);
    // Processing is safe; a host buffer this host can hand over is left alone.
    if (h.TotalBufferValues() < (int64_t{1} << 24)) {
      ProcessOnce(h, Wave{}, 0);
      CheckOutputs(h, p, -77777.0);
    }

    // Back to a small configuration: whole again, and processing.
    SetDouble(h, 3, 0.02);
    SetInt(h, 0, 4);
    h.ChangeBufferLength(4096, 1);
    h.ChangeSampleRate(48000, 1);
    SetInt(h, 9, 1024);
    EXPECT_FALSE(StorageIncomplete(h));
    CheckPins(h, CheckProperties(h));
    for (int64_t t = 0; t < 4; ++t) ProcessOnce(h, Wave{}, t * 4096);
    CheckOutputs(h, CheckProperties(h), -77777.0);
    EXPECT_NE(h.outputBuffer(5)[0], -77777.0);
    h.Unload();
    EXPECT_EQ(TestAllocator::liveBlocks(), 0);
  }
}

}  // namespace
