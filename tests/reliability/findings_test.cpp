// Faults the call-sequence fuzzer found, each held by the behaviour that mends it. The shortest
// inputs that showed them are kept in the seed corpus as finding-*.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_allocator.h"
#include "call_sequence.h"
#include "invariants.h"
#include "test_session.h"

namespace {

using test_support::HostValues;
using test_support::InProcessHost;
using test_support::TestAllocator;

using namespace reliability;

// An "I/O structure" byte other than 0 or 1 once gave parallel pins while Process read the
// serial layout, past the end of the first input pin. Any byte but 0 now means serial, stored
// as 1, for the pins and Process alike.
TEST(Findings, AnyNonzeroLayoutByteIsTheSerialLayoutEverywhere) {
  TestAllocator tracker;
  for (uint8_t byte : {1, 2, 20, 128, 255}) {
    InProcessHost h(HostValues{1024, 48000, 0});
    ASSERT_TRUE(h.Load());
    h.AdoptPinFormats(4, 6);
    SetByte(h, 2, byte);
    uint8_t stored = 0;
    h.table().getProperty(h.effect(), 2, &stored);
    EXPECT_EQ(stored, 1) << int{byte};
    EXPECT_EQ(h.input(0).dataType, QVPinVector) << int{byte};
    EXPECT_EQ(h.inputCount(), 1) << int{byte};
    const std::vector<double> out = ProcessOnce(h, Wave{}, 0);
    EXPECT_TRUE(SameBits(std::vector<double>(out.begin(), out.begin() + 4096), h.inputBuffer(0)))
        << int{byte};
    const PropertySnapshot p = CheckProperties(h);
    CheckPins(h, p);
    CheckOutputs(h, p, -77777.0);
    SetByte(h, 2, 0);
    EXPECT_EQ(h.input(0).dataType, QVPinOneChannel) << int{byte};
  }
}

// A sample equal to the harness's own marker of an untouched output buffer, copied through
// correctly, was once reported as a copy pin left unwritten. No signal sample carries the
// marker's bits now, so a copy pin that repeats its input always reads as written.
TEST(Findings, AnInputSampleEqualToTheUntouchedMarkerIsNoUnwrittenPin) {
  const uint8_t input[] = {0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x80, 0xbb,
                           0x00, 0x00, 0x00, 0x00, 0x08, 0x02, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x10, 0xfd, 0xf2, 0xc0, 0x00};
  TestAllocator tracker;
  const SequenceSummary summary = RunCallSequence(input, sizeof input);  // aborts on a violation
  EXPECT_EQ(summary.processCalls, 1);
}

}  // namespace
