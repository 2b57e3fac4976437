// The pins of the default (parallel) layout as a host asks for them, and the pin buffers
// the stand-in host sizes from them.
#include <string>

#include <gtest/gtest.h>

#include "plugin_path.h"

namespace {

// The length goes into the answers before Create, so it is in place when the plug-in asks for it
// while it is built. Create can give null, which is why the tests assert on the pointer before
// using it.
std::unique_ptr<qvhost::Instance> CreateWithBuffer(int32_t bufferLength) {
  qvhost::HostAnswers answers;
  answers.bufferLength = bufferLength;
  return Plugin().Create(answers);
}

struct NameCase {
  int32_t index, direction;
  const char* name;  // "" when the field stays untouched
};

TEST(Pins, ParallelNamesForEveryIndexAndDirection) {
  // The frame count in the name is the buffer length divided by the default block of 1024, rounded
  // down: 4096 gives 4, 512 gives 0 and 16384 gives 16.
  struct BufferCase {
    int32_t bufferLength;
    const char* doaName;
  };
  for (auto b : {BufferCase{4096, "DOA (4 sources X 4 frames)"},
                 BufferCase{512, "DOA (4 sources X 0 frames)"},
                 BufferCase{16384, "DOA (4 sources X 16 frames)"}}) {
    auto instance = CreateWithBuffer(b.bufferLength);
    ASSERT_NE(instance, nullptr);
    // Input names are built from the index with no range check, so 77 and -2 get one too. Outputs
    // stop at index 5, and a direction other than 0 or 1 has no name.
    const NameCase cases[] = {
        {0, 0, "Mic[0]"},
        {3, 0, "Mic[3]"},
        {4, 0, "Mic[4]"},
        {77, 0, "Mic[77]"},
        {-2, 0, "Mic[-2]"},
        {0, 1, "Mic[0]"},
        {1, 1, "Mic[1]"},
        {2, 1, "Mic[2]"},
        {3, 1, "Mic[3]"},
        {4, 1, b.doaName},
        {5, 1, "Source Direction"},
        {6, 1, ""},
        {-1, 1, ""},
        {0, 2, ""},
        {0, -1, ""},
    };
    for (const NameCase& c : cases) {
      int32_t result = 0;
      EXPECT_EQ(instance->PinName(c.index, c.direction, &result), c.name)
          << c.index << " " << c.direction;
      // The result is 1 even where no name was written, so it can't tell a host whether the pin
      // exists.
      EXPECT_EQ(result, 1) << c.index << " " << c.direction;
    }
  }
}

TEST(Pins, ParallelFormatsForEveryIndexAndDirection) {
  struct FormatCase {
    int32_t index, direction, result, type, input, values;
  };
  // Inputs answer 0 and outputs 1, yet both fill in the record; only -1 leaves the marks. Pin 4
  // has 4096 / 1024 = 4 frames of 4 values, hence 16.
  const FormatCase cases[] = {
      {0, 0, 0, 2, 1, 4096},  {3, 0, 0, 2, 1, 4096}, {9, 0, 0, 2, 1, 4096},  {0, 1, 1, 2, 0, 4096},
      {3, 1, 1, 2, 0, 4096},  {4, 1, 1, 65, 0, 16},  {5, 1, 1, 320, 0, 1},   {6, 1, -1, -7, 7, -7},
      {-1, 1, -1, -7, 7, -7}, {0, 2, -1, -7, 7, -7}, {0, -1, -1, -7, 7, -7},
  };
  auto instance = CreateWithBuffer(4096);
  ASSERT_NE(instance, nullptr);
  for (const FormatCase& c : cases) {
    // A record full of marks shows what the plug-in writes and what it leaves alone.
    qvhost::PinFormat record{};
    record.hostWord = -7;
    record.dataType = -7;
    record.input = 7;
    record.values = -7;
    record.valuesAgain = -7;
    record.tail[0] = 7;
    record.tail[39] = 7;
    EXPECT_EQ(instance->GetPinFormat(c.index, c.direction, &record), c.result)
        << c.index << " " << c.direction;
    EXPECT_EQ(record.dataType, c.type) << c.index << " " << c.direction;
    EXPECT_EQ(record.input, c.input) << c.index << " " << c.direction;
    EXPECT_EQ(record.values, c.values) << c.index << " " << c.direction;
    EXPECT_EQ(record.valuesAgain, c.values) << c.index << " " << c.direction;
    EXPECT_EQ(record.hostWord, -7);
    EXPECT_EQ(record.tail[0], 7);
    EXPECT_EQ(record.tail[39], 7);
  }
}

// 512 / 1024 is 0 whole frames, so the pin keeps its type and its result of 1 but carries no
// values.
TEST(Pins, ShortHostBufferGivesAnEmptyDirectionPin) {
  auto instance = CreateWithBuffer(512);
  ASSERT_NE(instance, nullptr);
  qvhost::PinFormat doa{};
  EXPECT_EQ(instance->GetPinFormat(4, 1, &doa), 1);
  EXPECT_EQ(doa.dataType, 65);
  EXPECT_EQ(doa.values, 0);
}

// The host's side: the pin list it takes from GetPinFormat sizes the buffers Process gets.
TEST(Pins, HostBuffersFollowThePinFormats) {
  auto instance = CreateWithBuffer(2048);
  ASSERT_NE(instance, nullptr);
  const qvhost::DefProps props = Plugin().CallDefProps(true);
  instance->AdoptPinFormats(props.counts[0], props.counts[1]);
  ASSERT_EQ(instance->inputBufferCount(), 4);
  ASSERT_EQ(instance->outputBufferCount(), 6);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(instance->input(i).size(), 2048u) << i;
    EXPECT_EQ(instance->output(i).size(), 2048u) << i;
  }
  // 2048 / 1024 = 2 frames of 4 values.
  EXPECT_EQ(instance->output(4).size(), 8u);
  EXPECT_EQ(instance->output(5).size(), 1u);
  EXPECT_EQ(instance->Process(), 1);
}

}  // namespace
