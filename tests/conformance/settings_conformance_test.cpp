// The settings as a host sees them, through the loaded library and qvhost only: the eleven
// registrations byte for byte, the exact requests every setting change and host change sends,
// the limits, and the direction text.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_path.h"

namespace {

using qvhost::Instance;
using qvhost::Request;

// Property identifiers as the host knows them.
enum : int32_t {
  // The numbers 1 and 7 are not used: the plug-in answers 0 for them, which the test of unknown
  // identifiers checks.
  kNumMic = 0,
  kIoStructure = 2,
  kMicDistance = 3,
  kAlgorithm = 4,
  kCepstral = 5,
  kSmoothing = 6,
  kNumSources = 8,
  kSignalLength = 9,
  // This one can be read but not set.
  kDirectionText = 10,
  kUpdateInterval = 11,
  kPreWhitening = 12,
  kCurrentSource = 13,
};

// Tests compare only the start of the text with this, so the rest of the message is free to vary.
constexpr char kMemoryWarningPrefix[] = "WARNING: the settings need more memory than is available";

// One request as a line: "code a", then the pin record ("type=65 in=0 count=16,16") or, for
// code 30, the identifier and enabled flag it carried.
std::string Line(const Request& r) {
  std::string line = std::to_string(r.code) + " " + std::to_string(r.a);
  if (r.hasPinFormat) {
    // Both counts are printed, so a record in which only one of them was updated does not match.
    line += " type=" + std::to_string(r.pinFormat.dataType) +
            " in=" + std::to_string(r.pinFormat.input) +
            " count=" + std::to_string(r.pinFormat.values) + "," +
            std::to_string(r.pinFormat.valuesAgain);
  }
  // Registrations carry a property as well, but they are compared byte for byte elsewhere, so only
  // the enable requests get this suffix.
  if (r.code == qvhost::code::kPropertyEnabled && r.hasProperty) {
    line +=
        " id=" + std::to_string(r.property.id) + " enabled=" + std::to_string(r.property.enabled);
  }
  return line;
}

std::vector<std::string> Lines(const Instance& instance) {
  std::vector<std::string> lines;
  for (const Request& r : instance.requests()) lines.push_back(Line(r));
  return lines;
}

// Builds the same text as Line does for a request with a pin record, so the two formats must
// change together. One count stands for both fields, which must agree.
std::string PinLine(int32_t code, int32_t pin, int32_t type, int32_t input, int64_t count) {
  const std::string c = std::to_string(count);
  return std::to_string(code) + " " + std::to_string(pin) + " type=" + std::to_string(type) +
         " in=" + std::to_string(input) + " count=" + c + "," + c;
}

// The pin announcement of a layout, as the host must receive it.
std::vector<std::string> Announcement(int32_t mics, bool serial, int32_t buffer, int32_t frames) {
  std::vector<std::string> lines;
  // The serial layout puts all microphones in one pin, the parallel layout has a pin for each.
  // Four microphones give "2 4" and "3 6" in parallel, "2 1" and "3 3" in serial.
  const int32_t copies = serial ? 1 : mics;
  lines.push_back("2 " + std::to_string(copies) + "");
  // The two extra outputs are the direction pin and the single-value pin that follow the signal
  // outputs.
  lines.push_back("3 " + std::to_string(copies + 2));
  for (int32_t i = 0; i < copies; ++i) {
    const int32_t type = serial ? 65 : 2;
    // Serial multiplies the length: 4 microphones with a buffer of 4096 make 16384 values. The
    // product is formed in 64 bits so that large cases do not overflow.
    const int64_t count = serial ? int64_t{mics} * buffer : buffer;
    // Input and output formats alternate pin by pin. The lists are compared in order, so sending
    // all inputs first would not match.
    lines.push_back(PinLine(6, i, type, 1, count));
    lines.push_back(PinLine(7, i, type, 0, count));
  }
  // The direction pin has four values per frame whatever the number of sources is set to.
  lines.push_back(PinLine(7, copies, 65, 0, int64_t{frames} * 4));
  lines.push_back(PinLine(7, copies + 1, 320, 0, 1));
  return lines;
}

// The direction pin's correction after a new block or buffer length: the zeroed record asked
// with code 9, then the host's record with the new counts back with code 7.
std::vector<std::string> DoaCorrection(int32_t pin, int32_t frames) {
  // The pin number moves with the layout, as the direction pin comes right after the signal
  // outputs: 4 by default, 1 in serial, 6 with six microphones. Four frames give a count of 16.
  return {"9 " + std::to_string(pin) + " type=0 in=0 count=0,0",
          PinLine(7, pin, 65, 0, int64_t{frames} * 4)};
}

// Keeps the order of the parts, which matters because the joined list is compared as a sequence.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A value of the property's own type.
struct Value {
  // A double holds every 32-bit integer and every byte exactly, so one field can carry all three
  // kinds without loss.
  enum Kind { Int, Double, Byte } kind;
  double number;
};
Value I(int64_t v) { return {Value::Int, static_cast<double>(v)}; }
Value D(double v) { return {Value::Double, v}; }
Value B(int v) { return {Value::Byte, static_cast<double>(v)}; }

// The setter has to match the property's real type, since the plug-in receives only an address and
// reads as many bytes as that type has.
void Set(Instance& instance, int32_t id, Value v) {
  switch (v.kind) {
    case Value::Int: instance.SetInt(id, static_cast<int32_t>(v.number)); break;
    case Value::Double: instance.SetDouble(id, v.number); break;
    case Value::Byte: instance.SetByte(id, static_cast<uint8_t>(v.number)); break;
  }
}

double Get(Instance& instance, int32_t id, Value::Kind kind) {
  union {
    int32_t i;
    double d;
    uint8_t b;
    unsigned char raw[8];
  } result;
  // The filling makes a short write visible: a property that wrote one byte where four are
  // expected would read back as a wrong number instead of a plausible small one.
  std::memset(result.raw, 0xA5, sizeof result.raw);
  EXPECT_EQ(instance.GetProperty(id, &result), 1) << id;
  // Only the member that matches the property's type is read; the other bytes still hold the
  // filling.
  switch (kind) {
    case Value::Int: return result.i;
    case Value::Double: return result.d;
    case Value::Byte: return result.b;
  }
  return 0;
}

std::string Text(Instance& instance) {
  // The field is 1024 characters long, and the 32 marks behind it reveal a write past its end.
  std::vector<char> field(1024 + 32, '#');
  EXPECT_EQ(instance.GetProperty(kDirectionText, field.data()), 1);
  for (size_t i = 1024; i < field.size(); ++i)
    EXPECT_EQ(field[i], '#') << "written past the field at " << i;
  // Ends the text even if the plug-in filled the whole field, so building the string cannot run on
  // into the marks.
  field[1023] = '\0';
  return field.data();
}

// An instance as a host holds it after loading: it has asked for the default pins.
std::unique_ptr<Instance> Loaded(int32_t bufferLength = 4096) {
  qvhost::HostAnswers answers;
  answers.bufferLength = bufferLength;
  auto instance = Plugin().Create(answers);
  // Null is handed on to the caller, because an ASSERT can't be used in a function that returns a
  // value.
  if (instance == nullptr) return instance;
  // Four inputs and six outputs are the default parallel layout: one pair per microphone, plus the
  // direction pin and the source pin.
  instance->AdoptPinFormats(4, 6);
  // Drops what was sent during construction, so each test sees only the requests it causes itself.
  instance->ClearRequests();
  return instance;
}

struct Step {
  int32_t id;
  Value value;
};

struct ChangeCase {
  const char* what;
  std::vector<Step> before;  // applied first; their requests are not part of the case
  int32_t id;
  Value value;
  // What reading the property back gives afterwards, which differs from the value set when the
  // plug-in limits or rounds it.
  double stored;
  std::vector<std::string> requests;
};

TEST(SettingsConformance, EachChangeSendsExactlyItsRequests) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::string> none;
  // The interval and pre-whitening settings are enabled when the algorithm value has bit 8 or bit
  // 32 set, and disabled otherwise. The value is tested as bits and stored as given: 40 has both,
  // and so do 1000 (512 + 256 + 128 + 64 + 32 + 8) and -7 in two's complement. Both enable
  // requests come before the "29 4".
  const std::vector<std::string> enableMatrix = {"30 2 id=11 enabled=1", "30 2 id=12 enabled=1",
                                                 "29 4"};
  const std::vector<std::string> disableMatrix = {"30 2 id=11 enabled=0", "30 2 id=12 enabled=0",
                                                  "29 4"};
  // Frames are the buffer of 4096 divided by the block. A block is rounded up to a power of two
  // and kept between 16 and the buffer: 1000 becomes 1024 with 4 frames, 300 becomes 512 with 8, 5
  // becomes 16 with 256. Code 29 names the changed property; it follows the pins for the
  // microphone count but precedes them for the layout. Unchanged values and NaN send nothing,
  // except that the two filter switches are applied again each time.
  const ChangeCase cases[] = {
      {"Num Mic 6", {}, kNumMic, I(6), 6, Join({Announcement(6, false, 4096, 4), {"29 0"}})},
      {"Num Mic 1 is raised",
       {},
       kNumMic,
       I(1),
       2,
       Join({Announcement(2, false, 4096, 4), {"29 0"}})},
      {"Num Mic 1000 is lowered",
       {},
       kNumMic,
       I(1000),
       500,
       Join({Announcement(500, false, 4096, 4), {"29 0"}})},
      {"Num Mic unchanged", {}, kNumMic, I(4), 4, none},
      {"Num Mic in the serial layout",
       {{kIoStructure, B(1)}},
       kNumMic,
       I(6),
       6,
       Join({Announcement(6, true, 4096, 4), {"29 0"}})},
      {"I/O structure serial",
       {},
       kIoStructure,
       B(1),
       1,
       Join({{"29 2"}, Announcement(4, true, 4096, 4)})},
      {"I/O structure back to parallel",
       {{kIoStructure, B(1)}},
       kIoStructure,
       B(0),
       0,
       Join({{"29 2"}, Announcement(4, false, 4096, 4)})},
      {"I/O structure unchanged", {}, kIoStructure, B(0), 0, none},
      {"Mic Distance", {}, kMicDistance, D(0.05), 0.05, {"29 3"}},
      {"Mic Distance below 0", {}, kMicDistance, D(-0.5), 0.0, {"29 3"}},
      {"Mic Distance above 100", {}, kMicDistance, D(250.0), 100.0, {"29 3"}},
      {"Mic Distance infinite", {}, kMicDistance, D(inf), 100.0, {"29 3"}},
      {"Mic Distance unchanged", {}, kMicDistance, D(0.01), 0.01, none},
      {"Mic Distance not a number", {}, kMicDistance, D(std::nan("")), 0.01, none},
      {"Tracking Algorithm 8", {}, kAlgorithm, I(8), 8, enableMatrix},
      {"Tracking Algorithm 32", {}, kAlgorithm, I(32), 32, enableMatrix},
      {"Tracking Algorithm 16", {}, kAlgorithm, I(16), 16, disableMatrix},
      {"Tracking Algorithm 2", {}, kAlgorithm, I(2), 2, disableMatrix},
      {"Tracking Algorithm 4", {}, kAlgorithm, I(4), 4, disableMatrix},
      {"Tracking Algorithm 64", {}, kAlgorithm, I(64), 64, disableMatrix},
      {"Tracking Algorithm 1 after 8", {{kAlgorithm, I(8)}}, kAlgorithm, I(1), 1, disableMatrix},
      {"Tracking Algorithm 40 has both bits", {}, kAlgorithm, I(40), 40, enableMatrix},
      {"Tracking Algorithm -7 is stored as it is", {}, kAlgorithm, I(-7), -7, enableMatrix},
      {"Tracking Algorithm 1000 is stored as it is", {}, kAlgorithm, I(1000), 1000, enableMatrix},
      {"Tracking Algorithm unchanged", {}, kAlgorithm, I(1), 1, none},
      {"Cepstral Pre Filtering on", {}, kCepstral, B(1), 1, {"29 5"}},
      {"Cepstral Pre Filtering unchanged is still applied", {}, kCepstral, B(0), 0, {"29 5"}},
      {"Smoothing", {}, kSmoothing, D(0.5), 0.5, {"29 6"}},
      {"Smoothing above 1", {}, kSmoothing, D(2.0), 1.0, {"29 6"}},
      {"Smoothing below 0", {}, kSmoothing, D(-1.0), 0.0, {"29 6"}},
      {"Smoothing unchanged", {}, kSmoothing, D(0.95), 0.95, none},
      {"Smoothing not a number", {}, kSmoothing, D(std::nan("")), 0.95, none},
      {"Num. Sources 9 is lowered", {}, kNumSources, I(9), 4, {"29 8"}},
      {"Num. Sources 0 is raised", {}, kNumSources, I(0), 1, {"29 8"}},
      {"Num. Sources below the current source",
       {{kNumSources, I(4)}, {kCurrentSource, I(3)}},
       kNumSources,
       I(2),
       2,
       {"29 13", "29 8"}},
      {"Num. Sources unchanged", {}, kNumSources, I(1), 1, none},
      {"Signal Length 1000 gives 1024",
       {},
       kSignalLength,
       I(1000),
       1024,
       Join({DoaCorrection(4, 4), {"29 9"}})},
      {"Signal Length 5 gives 16",
       {},
       kSignalLength,
       I(5),
       16,
       Join({DoaCorrection(4, 256), {"29 9"}})},
      {"Signal Length 8192 gives the buffer",
       {},
       kSignalLength,
       I(8192),
       4096,
       Join({DoaCorrection(4, 1), {"29 9"}})},
      {"Signal Length 300 gives 512",
       {},
       kSignalLength,
       I(300),
       512,
       Join({DoaCorrection(4, 8), {"29 9"}})},
      {"Signal Length unchanged", {}, kSignalLength, I(1024), 1024, none},
      {"Signal Length in the serial layout",
       {{kIoStructure, B(1)}},
       kSignalLength,
       I(2048),
       2048,
       Join({DoaCorrection(1, 2), {"29 9"}})},
      {"Signal Length with six microphones",
       {{kNumMic, I(6)}},
       kSignalLength,
       I(512),
       512,
       Join({DoaCorrection(6, 8), {"29 9"}})},
      {"update interval 0 is raised", {}, kUpdateInterval, I(0), 1, {"29 11"}},
      {"update interval 500 is lowered", {}, kUpdateInterval, I(500), 200, {"29 11"}},
      {"update interval 10", {}, kUpdateInterval, I(10), 10, {"29 11"}},
      {"update interval unchanged", {}, kUpdateInterval, I(1), 1, none},
      {"Input Pre Whitening on", {}, kPreWhitening, B(1), 1, {"29 12"}},
      {"Input Pre Whitening unchanged is still applied", {}, kPreWhitening, B(0), 0, {"29 12"}},
      {"Current Source above Num. Sources", {}, kCurrentSource, I(3), 1, {"29 13"}},
      {"Current Source within Num. Sources",
       {{kNumSources, I(4)}},
       kCurrentSource,
       I(3),
       3,
       {"29 13"}},
      {"Current Source 9", {{kNumSources, I(4)}}, kCurrentSource, I(9), 4, {"29 13"}},
      {"Current Source 0",
       {{kNumSources, I(4)}, {kCurrentSource, I(3)}},
       kCurrentSource,
       I(0),
       1,
       {"29 13"}},
      {"Current Source unchanged", {}, kCurrentSource, I(1), 1, none},
  };
  for (const ChangeCase& c : cases) {
    // A new instance for each case, so no setting carries over from the one before.
    auto instance = Loaded();
    ASSERT_NE(instance, nullptr);
    for (const Step& step : c.before) Set(*instance, step.id, step.value);
    // Removes the requests of the preparing steps, which would otherwise be counted as part of the
    // case.
    instance->ClearRequests();
    Set(*instance, c.id, c.value);
    // Compares the whole list, so an extra, missing or reordered request fails the case.
    EXPECT_EQ(Lines(*instance), c.requests) << c.what;
    EXPECT_EQ(Get(*instance, c.id, c.value.kind), c.stored) << c.what;
  }
}

TEST(SettingsConformance, UnknownAndReadOnlyIdentifiersAreIgnored) {
  auto instance = Loaded();
  ASSERT_NE(instance, nullptr);
  // None of the defaults is 3, so a value taken by mistake could not pass as an unchanged setting.
  const int32_t value = 3;
  // The direction text, 10, is in this list because it can't be set, but not in the reading list
  // below, because it can be read.
  for (int32_t id : {1, 7, 10, 14, 15, -1, 1000}) instance->SetProperty(id, &value);
  // A null value must be ignored for the settings that do exist, without any request.
  for (int32_t id : {0, 2, 3, 4, 5, 6, 8, 9, 11, 12, 13}) instance->SetProperty(id, nullptr);
  EXPECT_TRUE(instance->requests().empty());
  for (int32_t id : {1, 7, 14, 15, -1, 1000}) {
    int32_t result = 12345;
    EXPECT_EQ(instance->GetProperty(id, &result), 0) << id;
    // A refused read must leave the caller's field as it was, not clear it.
    EXPECT_EQ(result, 12345) << id;
  }
  for (int32_t id : {0, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13})
    EXPECT_EQ(instance->GetProperty(id, nullptr), 0) << id;
}

TEST(SettingsConformance, DefaultsReadBackInTheirTypes) {
  struct Case {
    int32_t id;
    Value::Kind kind;
    double value;
  };
  auto instance = Loaded();
  ASSERT_NE(instance, nullptr);
  // The fractions can be compared exactly, because the default passes through no arithmetic on its
  // way back.
  for (const Case c : {Case{kNumMic, Value::Int, 4}, Case{kIoStructure, Value::Byte, 0},
                       Case{kMicDistance, Value::Double, 0.01}, Case{kAlgorithm, Value::Int, 1},
                       Case{kCepstral, Value::Byte, 0}, Case{kSmoothing, Value::Double, 0.95},
                       Case{kNumSources, Value::Int, 1}, Case{kSignalLength, Value::Int, 1024},
                       Case{kUpdateInterval, Value::Int, 1}, Case{kPreWhitening, Value::Byte, 0},
                       Case{kCurrentSource, Value::Int, 1}}) {
    EXPECT_EQ(Get(*instance, c.id, c.kind), c.value) << c.id;
  }
  // A byte property writes one byte, an integer four: the rest of the field stays as it was.
  unsigned char field[8];
  std::memset(field, 0xA5, sizeof field);
  ASSERT_EQ(instance->GetProperty(kIoStructure, field), 1);
  EXPECT_EQ(field[0], 0);
  // The byte after the first still holds the filling, so a switch is written as one byte and not
  // as a full integer.
  EXPECT_EQ(field[1], 0xA5);
  std::memset(field, 0xA5, sizeof field);
  ASSERT_EQ(instance->GetProperty(kNumMic, field), 1);
  // Byte 4 is the first one after a 32-bit integer.
  EXPECT_EQ(field[4], 0xA5);
}

struct HostChangeCase {
  const char* what;
  std::vector<Step> before;
  bool rate;  // SampleRateChanged, else BufferLengthChanged
  int32_t value;
  int32_t selector;
  std::vector<std::string> requests;
  // The block expected afterwards, read back as the "Signal Length" setting.
  int32_t blockLength;
  bool warning;
};

TEST(SettingsConformance, HostChangesSendExactlyTheirRequests) {
  // A new buffer first corrects the direction pin with the old block, then lowers the block if it
  // no longer fits. With 512 that is 512 / 1024 = 0 frames, then a block of 512 and 1 frame. A
  // buffer of 1000 rounds back up to 1024, so both corrections say 0. Zero and negative lengths
  // end at a block of 1. In serial the signal pins grow too: 4 * 8192 = 32768. Selector 0 and an
  // equal length do nothing, and rate changes send no requests.
  const HostChangeCase cases[] = {
      {"longer buffer", {}, false, 8192, 1, DoaCorrection(4, 8), 1024, false},
      {"selector 0", {}, false, 8192, 0, {}, 1024, false},
      {"same buffer", {}, false, 4096, 1, {}, 1024, false},
      {"buffer below the block lowers the block",
       {},
       false,
       512,
       1,
       Join({DoaCorrection(4, 0), DoaCorrection(4, 1), {"29 9"}}),
       512,
       false},
      {"buffer of 1000",
       {},
       false,
       1000,
       1,
       Join({DoaCorrection(4, 0), DoaCorrection(4, 0), {"29 9"}}),
       1024,
       true},
      {"buffer of 3000 keeps the block", {}, false, 3000, 1, DoaCorrection(4, 2), 1024, true},
      {"serial layout",
       {{kIoStructure, B(1)}},
       false,
       8192,
       1,
       Join({DoaCorrection(1, 8),
             {PinLine(9, 0, 0, 0, 0), PinLine(6, 0, 65, 0, 32768), PinLine(7, 0, 65, 0, 32768)}}),
       1024,
       false},
      {"buffer of 0",
       {},
       false,
       0,
       1,
       Join({DoaCorrection(4, 0), DoaCorrection(4, 0), {"29 9"}}),
       1,
       true},
      {"negative buffer",
       {},
       false,
       -4096,
       1,
       Join({DoaCorrection(4, 0), DoaCorrection(4, 0), {"29 9"}}),
       1,
       true},
      {"new rate", {}, true, 96000, 1, {}, 1024, false},
      {"rate with selector 0", {}, true, 96000, 0, {}, 1024, false},
      {"rate of 0", {}, true, 0, 1, {}, 1024, false},
      {"negative rate", {}, true, -44100, 1, {}, 1024, false},
  };
  for (const HostChangeCase& c : cases) {
    auto instance = Loaded();
    ASSERT_NE(instance, nullptr);
    for (const Step& step : c.before) Set(*instance, step.id, step.value);
    instance->ClearRequests();
    if (c.rate) {
      // Rates of 0 and below go through this same call, and the checks after it show that block,
      // text and requests stay as they were.
      instance->SampleRateChanged(c.value, c.selector);
    } else {
      instance->BufferLengthChanged(c.value, c.selector);
    }
    EXPECT_EQ(Lines(*instance), c.requests) << c.what;
    EXPECT_EQ(Get(*instance, kSignalLength, Value::Int), c.blockLength) << c.what;
    // The comparison runs in both directions: the warning must be there in the marked cases and
    // absent in the others.
    EXPECT_EQ(Text(*instance) == "WARNING: FrameSize must be pot2!!!!", c.warning) << c.what;
  }
}

TEST(SettingsConformance, FrameSizeWarningFollowsBufferAndBlock) {
  struct Case {
    int32_t buffer;
    int32_t block;  // a "Signal Length" to choose, 0 for none
    bool warning;
  };
  // The warning appears when the buffer is not a power of two or is shorter than the block. A
  // buffer of 512 given at construction keeps the default block of 1024 and so warns, until a
  // block that fits is chosen: 256 does, and 4096 is lowered to 512. With 1000 no block helps.
  for (const Case c :
       {Case{4096, 0, false}, Case{1000, 0, true}, Case{1000, 16, true}, Case{512, 0, true},
        Case{512, 256, false}, Case{512, 4096, false}, Case{1, 0, true}, Case{65536, 0, false}}) {
    auto instance = Loaded(c.buffer);
    ASSERT_NE(instance, nullptr);
    // Zero leaves the default block in place, which is what a host meets right after loading.
    if (c.block != 0) instance->SetInt(kSignalLength, c.block);
    EXPECT_EQ(Text(*instance) == "WARNING: FrameSize must be pot2!!!!", c.warning)
        << c.buffer << " " << c.block;
  }
}

TEST(SettingsConformance, DirectionTextShowsTheReportedSources) {
  auto instance = Loaded();
  ASSERT_NE(instance, nullptr);
  // One source is the default, and its direction reads 0.0 before any signal has been processed.
  EXPECT_EQ(Text(*instance), "0.0");
  instance->SetInt(kNumSources, 3);
  // Slots without a found source hold 999, and the text shows as many slots as there are sources
  // set.
  EXPECT_EQ(Text(*instance), "0.0 | 999.0 | 999.0");
  instance->SetInt(kNumSources, 4);
  EXPECT_EQ(Text(*instance), "0.0 | 999.0 | 999.0 | 999.0");
  instance->SetInt(kNumSources, 2);
  // Lowering the number shortens the text; the first slot keeps its value.
  EXPECT_EQ(Text(*instance), "0.0 | 999.0");
  // Right after loading, the empty slots already hold 999.
  auto fresh = Loaded();
  ASSERT_NE(fresh, nullptr);
  // Goes straight from one source to four, so the 999 entries can't come from an earlier change.
  fresh->SetInt(kNumSources, 4);
  EXPECT_EQ(Text(*fresh), "0.0 | 999.0 | 999.0 | 999.0");
}

TEST(SettingsConformance, SettingsThatNeedTooMuchMemoryLeaveAUsableObject) {
  auto instance = Loaded();
  ASSERT_NE(instance, nullptr);
  // This many microphones still fit at the default spacing; it is the 100 m spacing set below that
  // makes the memory need too large.
  instance->SetInt(kNumMic, 500);
  // 500 signal outputs plus the direction and source pins make 502. The buffers have to exist
  // before Process runs.
  instance->AdoptPinFormats(500, 502);
  instance->ClearRequests();
  instance->SetDouble(kMicDistance, 100.0);
  // The change is announced and stored as usual even though it can't be carried out; only the text
  // tells the user.
  EXPECT_EQ(Lines(*instance), std::vector<std::string>{"29 3"});
  EXPECT_EQ(Get(*instance, kMicDistance, Value::Double), 100.0);
  // Position 0 from rfind with a start of 0 means that the text begins with the prefix.
  EXPECT_EQ(Text(*instance).rfind(kMemoryWarningPrefix, 0), 0u) << Text(*instance);
  // Process must still answer 1 while the warning stands, since a host goes on calling it.
  EXPECT_EQ(instance->Process(), 1);
  instance->Reset();
  // Further changes that still do not fit, then one that does.
  instance->SetInt(kSignalLength, 16);
  // A two-microphone method keeps the last Process at 500 microphones quick.
  instance->SetInt(kAlgorithm, 4);
  // Rate and buffer changes must also work in this state, and the warning has to outlast them.
  instance->SampleRateChanged(8000, 1);
  instance->BufferLengthChanged(8192, 1);
  instance->AdoptPinFormats(500, 502);  // a host sizes its buffers from the new formats
  EXPECT_EQ(Text(*instance).rfind(kMemoryWarningPrefix, 0), 0u);
  EXPECT_EQ(instance->Process(), 1);
  // Going back to a spacing that fits must bring the object to full use again, without a new
  // instance.
  instance->SetDouble(kMicDistance, 0.01);
  EXPECT_EQ(Text(*instance), "0.0");
  EXPECT_EQ(instance->Process(), 1);
  // Unloading must succeed after the failed and repeated changes as well.
  EXPECT_EQ(instance->UnLoad(), 1);

  // The other order: the spacing first, then the microphones that no longer fit. The pins
  // of the new count are still announced.
  auto other = Loaded();
  ASSERT_NE(other, nullptr);
  other->SetDouble(kMicDistance, 100.0);
  // With four microphones the same 100 m spacing fits, so it is the combination that fails and not
  // the distance alone.
  EXPECT_EQ(Text(*other), "0.0");
  other->ClearRequests();
  other->SetInt(kNumMic, 500);
  EXPECT_EQ(Lines(*other), Join({Announcement(500, false, 4096, 4), {"29 0"}}));
  EXPECT_EQ(Text(*other).rfind(kMemoryWarningPrefix, 0), 0u);
  EXPECT_EQ(other->Process(), 1);
  // Lowering the microphone count is the other way out of the warning.
  other->SetInt(kNumMic, 4);
  EXPECT_EQ(Text(*other), "0.0");
}

// The descriptor as the host must receive it, written out byte by byte from its layout.
std::vector<uint8_t> ExpectedDescriptor(const char* label, uint8_t enabled, uint8_t display,
                                        int32_t type, int32_t size, int32_t id) {
  // Starts from zeros, so gaps and the unused rest of the label are expected to be zero as well.
  // The size comes from the type because the record ends in an address, whose width depends on the
  // platform.
  std::vector<uint8_t> bytes(sizeof(qvhost::PropertyDescriptor), 0);
  std::memcpy(bytes.data(), label, std::strlen(label));
  // Offsets are written as numbers instead of taken from the struct, so a mistake in the struct's
  // own layout can't hide itself. The two flags take bytes 280 and 281; bytes 282 and 283 stay
  // zero before the integers.
  bytes[280] = enabled;
  bytes[281] = display;
  std::memcpy(&bytes[284], &type, 4);
  std::memcpy(&bytes[288], &size, 4);
  std::memcpy(&bytes[292], &id, 4);
  return bytes;
}

std::vector<uint8_t> ExpectedRange(double minimum, double maximum) {
  std::vector<uint8_t> bytes(32, 0);
  // The record opens with its kind, 1, and its own size in bytes.
  const int32_t head[2] = {1, 32};
  std::memcpy(bytes.data(), head, 8);
  bytes[8] = 1;
  // The maximum lies before the minimum, the reverse of this function's parameters. For (1.0,
  // 4.0), byte 16 starts the 4.0 and byte 24 the 1.0.
  std::memcpy(&bytes[16], &maximum, 8);
  std::memcpy(&bytes[24], &minimum, 8);
  return bytes;
}

std::vector<uint8_t> ExpectedTwoTexts(const char* forOne, const char* forZero) {
  std::vector<uint8_t> bytes(572, 0);
  // Kind 4, then the full size, which includes the unused room behind both texts.
  const int32_t head[2] = {4, 572};
  std::memcpy(bytes.data(), head, 8);
  // The text for value 1 comes first, at byte 8, and the text for 0 starts at byte 288. Swapping
  // them would show a switch the wrong way round.
  std::memcpy(&bytes[8], forOne, std::strlen(forOne));
  std::memcpy(&bytes[288], forZero, std::strlen(forZero));
  return bytes;
}

TEST(SettingsConformance, RegistersElevenPropertiesByteForByte) {
  struct Registration {
    int32_t a;
    std::vector<uint8_t> descriptor;
    std::vector<uint8_t> kind;  // empty: no kind record; the option list is checked below
    bool options;
  };
  // The rows stand in the order of sending, which the loop relies on. Type and size go together: 4
  // with 4 bytes, 7 with 8, 9 with 1 and 8 with the 1024-byte text. Only the read-only direction
  // text has 0 for its argument and for its enabled flag. Labels are compared byte by byte, so
  // they must stay spelled exactly as here.
  const Registration expected[] = {
      {1, ExpectedDescriptor("Current Source in Pin DOA Output", 1, 0, 4, 4, 13),
       ExpectedRange(1.0, 4.0), false},
      {0, ExpectedDescriptor("Sorces Direction of Arrival [deg]", 0, 1, 8, 1024, 10), {}, false},
      {1, ExpectedDescriptor("Smoothing", 1, 0, 7, 8, 6), ExpectedRange(0.0, 1.0), false},
      {1, ExpectedDescriptor("Input Pre Whitening", 1, 0, 9, 1, 12),
       ExpectedTwoTexts("Enable", "Disable"), false},
      {1, ExpectedDescriptor("Tracking Algorithm", 1, 0, 4, 4, 4), {}, true},
      {1, ExpectedDescriptor("Cepstral Pre Filtering", 1, 0, 9, 1, 5),
       ExpectedTwoTexts("Enable", "Disable"), false},
      {1, ExpectedDescriptor("Num. Sources", 1, 0, 4, 4, 8), {}, false},
      {1, ExpectedDescriptor("Signal Length", 1, 0, 4, 4, 9), {}, false},
      {1, ExpectedDescriptor("Mic Distance [m]", 1, 0, 7, 8, 3), {}, false},
      {1, ExpectedDescriptor("Num Mic", 1, 0, 4, 4, 0), {}, false},
      {1, ExpectedDescriptor("I/O structure", 1, 0, 9, 1, 2),
       ExpectedTwoTexts("Serial", "Parallel"), false},
  };
  auto instance = Loaded();
  ASSERT_NE(instance, nullptr);
  // A change of the algorithm before registering does not change what is registered.
  instance->SetInt(kAlgorithm, 16);
  // The algorithm change has sent requests of its own, which must not be counted among the eleven.
  instance->ClearRequests();
  instance->RegisterProperties();
  const std::vector<Request>& requests = instance->requests();
  ASSERT_EQ(requests.size(), 11u);
  // The address of the kind record follows the identifier at 292. It differs from run to run, so
  // the comparison stops before it and only zero or not zero is checked.
  constexpr size_t kKindAt = 296;
  for (size_t n = 0; n < requests.size(); ++n) {
    const Request& r = requests[n];
    const Registration& e = expected[n];
    ASSERT_EQ(r.code, 27) << n;
    ASSERT_TRUE(r.hasProperty) << n;
    EXPECT_EQ(r.a, e.a) << n;
    const std::vector<uint8_t>& got = r.property.descriptorBytes;
    ASSERT_EQ(got.size(), e.descriptor.size()) << n;
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + kKindAt, e.descriptor.begin()))
        << "descriptor " << n;
    intptr_t kindAddress = 0;
    // Copied out instead of read through a cast pointer, since a byte vector does not hold an
    // object of that type.
    std::memcpy(&kindAddress, &got[kKindAt], sizeof kindAddress);
    EXPECT_EQ(kindAddress != 0, !e.kind.empty() || e.options) << n;
    // The option list is left out here because its record contains an address; its entries are
    // checked one by one below.
    if (!e.kind.empty()) {
      EXPECT_EQ(r.property.kindRecordBytes, e.kind) << "kind record " << n;
    }
  }

  // The option list: kind 2, its own size, seven entries whose values live in the object.
  const qvhost::Property& algorithm = requests[4].property;
  ASSERT_EQ(algorithm.kind, 2);
  // Taken from the type and not written as a number, as the record holds an address and so varies
  // with the platform.
  EXPECT_EQ(algorithm.kindBytes, static_cast<int32_t>(sizeof(qvhost::OptionsKind)));
  EXPECT_EQ(algorithm.optionCount, 7);
  struct OptionCase {
    const char* text;
    int32_t code;
  };
  // The display order is not the order of the codes, so each text is tied to its code here.
  const OptionCase options[] = {{"Minimum Entropy Method", 32},
                                {"Multichannel Cross-Correlation Coefficient", 8},
                                {"Multichannel Time Delay Estimate Based Method", 16},
                                {"Eckart Filter Transorm", 64},
                                {"Phase Transorm", 4},
                                {"Smoothed Coherence Transform", 2},
                                {"Generalized Cross-Correlation", 1}};
  ASSERT_EQ(algorithm.options.size(), 7u);
  // The last entry has code 1, the first of the stored codes, so its address serves as the base.
  // Code 32 is 2 to the power 5 and must lie 5 * 4 = 20 bytes further on.
  const intptr_t codeOne = algorithm.options[6].valueAddress;
  for (size_t k = 0; k < 7; ++k) {
    const qvhost::Option& got = algorithm.options[k];
    EXPECT_EQ(got.text, options[k].text) << k;
    EXPECT_EQ(got.value, options[k].code) << k;
    // The codes 1, 2, 4, ... 64 lie one after another, in the object, after the call too.
    EXPECT_EQ(got.valueAddress, codeOne + 4 * static_cast<intptr_t>(std::log2(options[k].code)))
        << k;
    // Reads through the address after the registration has returned, which works only if the codes
    // outlive the call.
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(got.valueAddress), options[k].code) << k;
  }

  // A second registration sends the same bytes and the same option addresses.
  instance->ClearRequests();
  instance->RegisterProperties();
  ASSERT_EQ(instance->requests().size(), 11u);
  // The same address again shows that the codes are not copied to a new place for each
  // registration.
  EXPECT_EQ(instance->requests()[4].property.options[6].valueAddress, codeOne);
  EXPECT_EQ(instance->requests()[2].property.kindRecordBytes, ExpectedRange(0.0, 1.0));
}

}  // namespace
