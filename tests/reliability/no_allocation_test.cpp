// Process and Reset never allocate: every method, both layouts, with the options off and on,
// over active, silent and non-finite blocks, counted by the allocation tracker.
#include <cmath>
#include <limits>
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

struct Config {
  int32_t code;
  uint8_t serial;
  bool options;  // cepstral pre-filter, pre-whitening, three sources, update interval 3
};

std::string Name(const Config& c) {
  return "code " + std::to_string(c.code) + (c.serial ? " serial" : " parallel") +
         (c.options ? " options on" : " options off");
}

void Configure(InProcessHost& h, const Config& c) {
  SetInt(h, 4, c.code);
  SetInt(h, 0, 5);
  SetDouble(h, 3, 0.05);
  SetInt(h, 9, 256);
  if (c.serial) SetByte(h, 2, 1);
  if (c.options) {
    SetByte(h, 5, 1);
    SetByte(h, 12, 1);
    SetInt(h, 8, 3);
    SetInt(h, 13, 2);
    SetInt(h, 11, 3);
  }
}

TEST(NoAllocationWhileProcessing, EveryMethodLayoutAndOption) {
  TestAllocator tracker;
  int32_t configurations = 0;
  for (int32_t code : {1, 2, 4, 8, 16, 32, 64}) {
    for (uint8_t serial : {0, 1}) {
      for (bool options : {false, true}) {
        const Config c{code, serial, options};
        InProcessHost h(HostValues{1024, 48000, 0});
        ASSERT_TRUE(h.Load());
        h.AdoptPinFormats(4, 6);
        Configure(h, c);
        ASSERT_FALSE(StorageIncomplete(h)) << Name(c);

        const Wave loud{20000.0, 2}, silent{0.0, 0}, huge{1e300, 1};
        const int64_t before = TestAllocator::requests();
        int64_t t = 0;
        std::vector<double> out;
        for (const Wave& w : {loud, loud, silent, loud, huge, loud}) {
          out = ProcessOnce(h, w, t);
          t += 1024;
        }
        // A non-finite block and a reset on the way.
        h.PrepareBuffers(0.0);
        FillInputs(h, loud, t);
        h.inputBuffer(0)[7] = std::numeric_limits<double>::quiet_NaN();
        h.Process();
        h.table().reset(h.effect());
        for (int i = 0; i < 4; ++i, t += 1024) out = ProcessOnce(h, loud, t);
        EXPECT_EQ(TestAllocator::requests() - before, 0) << Name(c);

        // The methods really ran: the last frame holds directions that are not all 0.
        const PropertySnapshot p = CheckProperties(h);
        CheckOutputs(h, p, -77777.0);
        const std::vector<double>& doa = h.outputBuffer(serial ? 1 : 5);
        ASSERT_EQ(doa.size(), 16u) << Name(c);
        bool moved = false;
        for (int32_t j = 0; j < p.numSources; ++j) moved = moved || doa[12 + j] != 0.0;
        EXPECT_TRUE(moved) << Name(c);
        ++configurations;
      }
    }
  }
  EXPECT_EQ(configurations, 28);
}

}  // namespace
