// The same input gives bit-identical output on two objects in one program, and an object after
// Reset answers the same input exactly as a fresh object does.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_allocator.h"
#include "invariants.h"
#include "test_session.h"

namespace {

using test_support::HostValues;
using test_support::InProcessHost;
using test_support::TestAllocator;

using namespace reliability;

int32_t SourcesFor(int32_t code) { return code == 8 || code == 16 || code == 32 ? 2 : 1; }

void Configure(InProcessHost& h, int32_t code, uint8_t serial) {
  h.AdoptPinFormats(4, 6);
  SetInt(h, 4, code);
  SetInt(h, 0, 6);
  SetDouble(h, 3, 0.04);
  SetInt(h, 9, 512);
  SetInt(h, 8, SourcesFor(code));  // setting 1 again changes nothing
  SetByte(h, 5, code == 1 ? 1 : 0);
  SetByte(h, 12, code == 8 ? 1 : 0);
  if (serial) SetByte(h, 2, 1);
}

std::vector<double> ProcessStream(InProcessHost& h, const std::vector<Wave>& waves, int64_t start) {
  std::vector<double> all;
  for (const Wave& w : waves) {
    const std::vector<double> out = ProcessOnce(h, w, start);
    all.insert(all.end(), out.begin(), out.end());
    start += h.values().bufferLength;
  }
  return all;
}

struct Case {
  int32_t code;
  uint8_t serial;
};

const Case kCases[] = {{1, 0}, {2, 1}, {4, 0}, {8, 0}, {8, 1}, {16, 0}, {16, 1}, {32, 0}, {64, 1}};

TEST(Determinism, TwoObjectsGiveIdenticalFrames) {
  TestAllocator tracker;
  const std::vector<Wave> waves = {
      {20000.0, 2}, {0.0, 0}, {20000.0, 2}, {30000.0, -3}, {20000.0, -3}};
  for (const Case& c : kCases) {
    InProcessHost a(HostValues{2048, 48000, 0}), b(HostValues{2048, 48000, 0});
    ASSERT_TRUE(a.Load());
    ASSERT_TRUE(b.Load());
    Configure(a, c.code, c.serial);
    Configure(b, c.code, c.serial);
    const std::vector<double> first = ProcessStream(a, waves, 0),
                              second = ProcessStream(b, waves, 0);
    EXPECT_TRUE(SameBits(first, second)) << "code " << c.code << " serial " << int{c.serial};
    CheckOutputs(a, CheckProperties(a), -77777.0);
  }
}

TEST(Determinism, ResetGivesTheFreshObjectsAnswers) {
  TestAllocator tracker;
  const std::vector<Wave> before = {{20000.0, 1}, {25000.0, -2}, {0.0, 0}, {20000.0, 3}};
  const std::vector<Wave> after = {{0.0, 0}, {20000.0, 2}, {20000.0, 2}, {30000.0, -1}};
  for (const Case& c : kCases) {
    InProcessHost used(HostValues{2048, 48000, 0}), fresh(HostValues{2048, 48000, 0}),
        pristine(HostValues{2048, 48000, 0});
    ASSERT_TRUE(used.Load());
    ASSERT_TRUE(fresh.Load());
    ASSERT_TRUE(pristine.Load());
    Configure(used, c.code, c.serial);
    Configure(fresh, c.code, c.serial);
    Configure(pristine, c.code, c.serial);
    ProcessStream(used, before, 0);
    used.table().reset(used.effect());
    // The fresh object is reset too, as a host does before streaming: Reset starts the slots
    // below numSources at 0, while on a fresh object a slot that joined when "Num. Sources" was
    // raised still holds 999. Everything the used object learned must be gone.
    fresh.table().reset(fresh.effect());
    // The stream goes on where it was for the used object; the fresh one starts there too.
    const int64_t start = 4 * 2048;
    const std::vector<double> afterReset = ProcessStream(used, after, start);
    EXPECT_TRUE(SameBits(afterReset, ProcessStream(fresh, after, start)))
        << "code " << c.code << " serial " << int{c.serial};
    // With the one source of a new object no slot joined, and the object never reset answers alike.
    if (SourcesFor(c.code) == 1) {
      EXPECT_TRUE(SameBits(afterReset, ProcessStream(pristine, after, start))) << "code " << c.code;
    }
  }
}

}  // namespace
