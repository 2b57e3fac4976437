// Pin names, formats and the announcement of both layouts, on the effect state directly.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/pins.h"
#include "support/in_process_host.h"

namespace {

// Only these four settings are set; value-initialisation leaves everything else in the state at
// zero. No setter or derivation runs, so the frame count is whatever the test passes and need not
// agree with the buffer length.
EffectState Layout(uint8_t serial, int32_t mics, int32_t buffer, int32_t frames) {
  EffectState e{};
  e.settings.ioStructure = serial;
  e.settings.numMics = mics;
  e.settings.hostBufferLength = buffer;
  e.settings.framesPerBuffer = frames;
  return e;
}

// GetPinName has to return 1 even for a pin that does not exist, so the return value cannot tell
// the two apart. The buffer is filled with '#' first: if the first character is still '#', nothing
// was written and the result is "". The terminator in the last byte keeps the array a valid C
// string in that case too.
std::string NameOf(const EffectState& e, int32_t index, int32_t direction) {
  char text[64];
  std::fill(std::begin(text), std::end(text), '#');
  text[63] = 0;
  EXPECT_EQ(GetPinName(e, index, direction, text), 1);
  return text[0] == '#' ? "" : std::string(text);
}

// The input index is ignored here, so 5 and -3 still give "All Mic", while outputs stop after
// index 2 and direction 2 names nothing. The "4 sources" text appears although the number of
// sources in this state is 0.
TEST(PinNames, SerialLayout) {
  const EffectState e = Layout(1, 6, 512, 0);
  struct Case {
    int32_t index, direction;
    const char* name;
  };
  for (auto c : {Case{0, 0, "All Mic"}, Case{5, 0, "All Mic"}, Case{-3, 0, "All Mic"},
                 Case{0, 1, "All Mic"}, Case{1, 1, "DOA (4 sources X 0 frames)"},
                 Case{2, 1, "Source Direction"}, Case{3, 1, ""}, Case{-1, 1, ""}, Case{0, 2, ""}}) {
    EXPECT_EQ(NameOf(e, c.index, c.direction), c.name) << c.index << " " << c.direction;
  }
}

// Input names are not limited by the microphone count: index 9 gives "Mic[9]" with 6 microphones.
// Outputs are: 0 to 5 are microphones, 6 and 7 the two result pins, and 8 has no name.
TEST(PinNames, ParallelLayoutFollowsTheMicrophoneCount) {
  const EffectState e = Layout(0, 6, 8192, 8);
  struct Case {
    int32_t index, direction;
    const char* name;
  };
  for (auto c :
       {Case{9, 0, "Mic[9]"}, Case{5, 1, "Mic[5]"}, Case{6, 1, "DOA (4 sources X 8 frames)"},
        Case{7, 1, "Source Direction"}, Case{8, 1, ""}}) {
    EXPECT_EQ(NameOf(e, c.index, c.direction), c.name) << c.index << " " << c.direction;
  }
}

// The one microphone pin holds all channels, 6 * 512 = 3072 values, and the DOA pin holds 4 values
// for each of 2 frames, 8 in all. The result repeats the direction for a pin that exists and is -1
// otherwise.
TEST(PinFormats, SerialLayout) {
  const EffectState e = Layout(1, 6, 512, 2);
  struct Case {
    int32_t index, direction, result, type, input, values;
  };
  for (auto c : {Case{0, 0, 0, 65, 1, 3072}, Case{4, 0, 0, 65, 1, 3072}, Case{0, 1, 1, 65, 0, 3072},
                 Case{1, 1, 1, 65, 0, 8}, Case{2, 1, 1, 320, 0, 1}, Case{3, 1, -1, -7, 7, -7},
                 Case{0, 3, -1, -7, 7, -7}}) {
    // Start values that no valid answer uses show whether a field was written: after a result of
    // -1 all of them must still be there.
    QVPinFormat record{};
    record.hostValue = -7;
    record.dataType = -7;
    record.isInput = 7;
    record.valueCount = record.valueCount2 = -7;
    EXPECT_EQ(GetPinFormat(e, c.index, c.direction, &record), c.result)
        << c.index << " " << c.direction;
    EXPECT_EQ(record.dataType, c.type) << c.index << " " << c.direction;
    EXPECT_EQ(record.isInput, c.input) << c.index << " " << c.direction;
    EXPECT_EQ(record.valueCount, c.values) << c.index << " " << c.direction;
    EXPECT_EQ(record.valueCount2, c.values) << c.index << " " << c.direction;
    // This field stays untouched even when the call succeeds.
    EXPECT_EQ(record.hostValue, -7);
  }
}

// A serial pin of many microphones and a long host buffer saturates instead of overflowing.
TEST(PinFormats, SerialCountDoesNotOverflow) {
  // 500 * 2^30 is 536870912000, far beyond the int32_t range.
  const EffectState e = Layout(1, 500, 1 << 30, 0);
  QVPinFormat record{};
  EXPECT_EQ(GetPinFormat(e, 0, 0, &record), 0);
  EXPECT_EQ(record.valueCount, INT32_MAX);
}

// For codes 2 and 3, a is the number of input or output pins; for 6 and 7 it is the index of an
// input or output pin.
struct Expected {
  int32_t code, a;
  int32_t type, input, values;  // for codes 6 and 7
};

// Requests are compared in order, so the sequence of announcements is part of what is checked. The
// size assertion comes first because the loop indexes both lists with the same i.
void ExpectAnnouncement(const EffectState& e, const std::vector<Expected>& expected) {
  test_support::InProcessHost host;
  AnnouncePins(e, host.bareEffect());
  const auto& got = host.requests();
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code, expected[i].code) << i;
    EXPECT_EQ(got[i].a, expected[i].a) << i;
    // The pin counts carry no format record, so the remaining columns of those rows are unused.
    if (expected[i].code == 2 || expected[i].code == 3) {
      EXPECT_EQ(got[i].b, 0) << i;
      continue;
    }
    ASSERT_TRUE(got[i].hasFormat) << i;
    const QVPinFormat& f = got[i].format;
    // Unlike a direct GetPinFormat call, which leaves this field alone, an announced record must
    // carry 0 here.
    EXPECT_EQ(f.hostValue, 0) << i;
    EXPECT_EQ(f.dataType, expected[i].type) << i;
    EXPECT_EQ(f.isInput, expected[i].input) << i;
    EXPECT_EQ(f.valueCount, expected[i].values) << i;
    EXPECT_EQ(f.valueCount2, expected[i].values) << i;
    for (uint8_t byte : f.zero) EXPECT_EQ(byte, 0) << i;
  }
}

// Both counts come before any format, then the single input and the three outputs.
TEST(PinAnnouncement, SerialSixMicrophones) {
  ExpectAnnouncement(Layout(1, 6, 512, 0), {
                                               {2, 1, 0, 0, 0},
                                               {3, 3, 0, 0, 0},
                                               {6, 0, 65, 1, 3072},
                                               {7, 0, 65, 0, 3072},
                                               {7, 1, 65, 0, 0},
                                               {7, 2, 320, 0, 1},
                                           });
}

// Each microphone's input and output are announced as a pair before the next microphone, and the
// two result pins follow. Outputs number 4 + 2 = 6, and the DOA pin has 4 * 4 = 16 values.
TEST(PinAnnouncement, ParallelDefaults) {
  ExpectAnnouncement(Layout(0, 4, 4096, 4), {
                                                {2, 4, 0, 0, 0},
                                                {3, 6, 0, 0, 0},
                                                {6, 0, 2, 1, 4096},
                                                {7, 0, 2, 0, 4096},
                                                {6, 1, 2, 1, 4096},
                                                {7, 1, 2, 0, 4096},
                                                {6, 2, 2, 1, 4096},
                                                {7, 2, 2, 0, 4096},
                                                {6, 3, 2, 1, 4096},
                                                {7, 3, 2, 0, 4096},
                                                {7, 4, 65, 0, 16},
                                                {7, 5, 320, 0, 1},
                                            });
}

// With no whole frame in the buffer the DOA pin is still announced, with 0 values, so the output
// count stays at 2 + 2 = 4.
TEST(PinAnnouncement, ParallelTwoMicrophonesShortBuffer) {
  ExpectAnnouncement(Layout(0, 2, 256, 0), {
                                               {2, 2, 0, 0, 0},
                                               {3, 4, 0, 0, 0},
                                               {6, 0, 2, 1, 256},
                                               {7, 0, 2, 0, 256},
                                               {6, 1, 2, 1, 256},
                                               {7, 1, 2, 0, 256},
                                               {7, 2, 65, 0, 0},
                                               {7, 3, 320, 0, 1},
                                           });
}

}  // namespace
