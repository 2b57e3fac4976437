// The serial pin layout as a host sees it once the setting selects it: the announcement, the
// pin list and buffers the host keeps from it, and the name and format of every pin.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_path.h"

namespace {

constexpr int32_t kNumMic = 0;
constexpr int32_t kIoStructure = 2;

// For codes other than 6 and 7 the last three fields stay 0 and are not compared.
struct Expected {
  int32_t code, a;
  int32_t type = 0, input = 0, values = 0;  // the record of codes 6 and 7
};

void ExpectRequests(const qvhost::Instance& instance, const std::vector<Expected>& expected) {
  const auto& got = instance.requests();
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code, expected[i].code) << i;
    EXPECT_EQ(got[i].a, expected[i].a) << i;
    if (expected[i].code != 6 && expected[i].code != 7) {
      // A request without a record must carry 0 in b, so a stray pointer or value is noticed.
      EXPECT_EQ(got[i].b, 0) << i;
      continue;
    }
    ASSERT_TRUE(got[i].hasPinFormat) << i;
    const qvhost::PinFormat& f = got[i].pinFormat;
    EXPECT_EQ(f.hostWord, 0) << i;
    EXPECT_EQ(f.dataType, expected[i].type) << i;
    EXPECT_EQ(f.input, expected[i].input) << i;
    EXPECT_EQ(f.values, expected[i].values) << i;
    EXPECT_EQ(f.valuesAgain, expected[i].values) << i;
    for (uint8_t byte : f.tail) EXPECT_EQ(byte, 0) << i;
  }
}

std::unique_ptr<qvhost::Instance> CreateWithBuffer(int32_t bufferLength) {
  qvhost::HostAnswers answers;
  answers.bufferLength = bufferLength;
  auto instance = Plugin().Create(answers);
  // Throws because the fatal ASSERT macros work only in functions that return void; GoogleTest
  // reports the exception as a failure of the calling test.
  if (instance == nullptr) throw qvhost::Error("the plug-in did not load");
  instance->ClearRequests();
  return instance;
}

TEST(Layouts, SwitchingToSerialAnnouncesOnePinInAndThreeOut) {
  auto instance = CreateWithBuffer(512);
  // Set before the switch, and its requests dropped, so that only the announcement of the layout
  // is compared. Six microphones times 512 samples give 3072 values per serial pin. The middle
  // output has 0 values because a buffer of 512 holds no whole block of 1024.
  instance->SetInt(kNumMic, 6);
  instance->ClearRequests();
  instance->SetByte(kIoStructure, 1);
  ExpectRequests(*instance, {{29, 2},
                             {2, 1},
                             {3, 3},
                             {6, 0, 65, 1, 3072},
                             {7, 0, 65, 0, 3072},
                             {7, 1, 65, 0, 0},
                             {7, 2, 320, 0, 1}});
  EXPECT_EQ(instance->pins().inputCount, 1);
  EXPECT_EQ(instance->pins().outputCount, 3);
  ASSERT_EQ(instance->inputBufferCount(), 1);
  ASSERT_EQ(instance->outputBufferCount(), 3);
  EXPECT_EQ(instance->input(0).size(), 3072u);
  EXPECT_EQ(instance->output(0).size(), 3072u);
  // A pin without values still keeps its place in the list, with an empty buffer.
  EXPECT_EQ(instance->output(1).size(), 0u);
  EXPECT_EQ(instance->output(2).size(), 1u);
}

TEST(Layouts, SerialNamesAndFormatsForEveryIndexAndDirection) {
  auto instance = CreateWithBuffer(4096);
  instance->SetByte(kIoStructure, 1);
  struct Case {
    int32_t index, direction;
    const char* name;                     // "" when the field stays untouched
    int32_t result, type, input, values;  // of GetPinFormat; -7 marks an untouched field
  };
  // With four microphones and a buffer of 4096 a serial pin holds 16384 values, and 4096 / 1024 =
  // 4 frames of 4 sources make 16. The input ignores its index, so 3 and -1 answer like 0, while
  // output index 3 and direction 2 give -1 and leave the record alone.
  const Case cases[] = {
      {0, 0, "All Mic", 0, 65, 1, 16384},
      {3, 0, "All Mic", 0, 65, 1, 16384},
      {-1, 0, "All Mic", 0, 65, 1, 16384},
      {0, 1, "All Mic", 1, 65, 0, 16384},
      {1, 1, "DOA (4 sources X 4 frames)", 1, 65, 0, 16},
      {2, 1, "Source Direction", 1, 320, 0, 1},
      {3, 1, "", -1, -7, 7, -7},
      {0, 2, "", -1, -7, 7, -7},
  };
  for (const Case& c : cases) {
    int32_t result = 0;
    EXPECT_EQ(instance->PinName(c.index, c.direction, &result), c.name)
        << c.index << " " << c.direction;
    // The name request reports 1 even where it writes no name, unlike GetPinFormat, which returns
    // -1 there.
    EXPECT_EQ(result, 1);
    qvhost::PinFormat record{};
    // Fillers that none of the expected pins uses, so that an untouched field can be told from a
    // written one.
    record.dataType = -7;
    record.input = 7;
    record.values = record.valuesAgain = -7;
    EXPECT_EQ(instance->GetPinFormat(c.index, c.direction, &record), c.result)
        << c.index << " " << c.direction;
    EXPECT_EQ(record.dataType, c.type) << c.index << " " << c.direction;
    EXPECT_EQ(record.input, c.input) << c.index << " " << c.direction;
    EXPECT_EQ(record.values, c.values) << c.index << " " << c.direction;
    EXPECT_EQ(record.valuesAgain, c.values) << c.index << " " << c.direction;
  }
}

}  // namespace
