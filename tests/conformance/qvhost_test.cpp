// The stand-in host itself, checked against a probe plug-in whose every entry answers with its
// table position: the slots qvhost calls, the answers it gives, what it records and decodes,
// and the pin buffers it hands to Process.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_path.h"

namespace {

// The static loads the library on the first call, and all tests in this file then share it.
const qvhost::Library& Probe() {
  static const qvhost::Library library(ProbePluginPath());
  return library;
}

// Throwing on null lets the tests use the pointer without a check, as the exception fails the test
// that called. The 5 and 6 are creation values that the first test reads back from the object.
std::unique_ptr<qvhost::Instance> CreateProbe(qvhost::HostAnswers answers = {}) {
  auto instance = Probe().Create(answers, 5, 6);
  if (instance == nullptr) throw qvhost::Error("the probe did not load");
  return instance;
}

TEST(QvHost, AnswersTheConstructionRequests) {
  struct Case {
    int32_t buffer, rate, scale;
  };
  // Unlikely values such as 777, 555 and -1 show that the host hands its answers on unchanged,
  // without limits or defaults of its own.
  for (auto c : {Case{4096, 48000, 0}, Case{777, 555, 2}, Case{-1, 0, 17}}) {
    qvhost::HostAnswers answers;
    answers.bufferLength = c.buffer;
    answers.sampleRate = c.rate;
    answers.sampleScale = c.scale;
    auto probe = CreateProbe(answers);
    int32_t seen[3] = {};
    // Property 1 copies the three answers the probe stored while it was being built.
    probe->GetProperty(1, seen);
    EXPECT_EQ(seen[0], c.buffer);
    EXPECT_EQ(seen[1], c.rate);
    EXPECT_EQ(seen[2], c.scale);
    // An assertion, since the lines below index the list; it also proves that construction sends
    // nothing else.
    ASSERT_EQ(probe->requests().size(), 3u);
    EXPECT_EQ(probe->requests()[2].code, 17);
    EXPECT_EQ(probe->requests()[2].answer, c.scale);
    EXPECT_EQ(probe->base().creationValueB, 5);
    EXPECT_EQ(probe->base().creationValueC, 6);
  }
}

TEST(QvHost, CallsEveryEntryThroughItsSlot) {
  qvhost::HostAnswers answers;
  // The two answers are large and different, so the sums below show which code was sent and which
  // slot was called.
  answers.answer129 = 100000;
  answers.answer130 = 200000;
  auto probe = CreateProbe(answers);
  char text[16] = {};
  EXPECT_EQ(probe->GetPinName(2, 1, text), 1006);
  EXPECT_STREQ(text, "c1");
  probe->GetName(text);
  EXPECT_STREQ(text, "Probe");
  EXPECT_EQ(probe->SendCode129(), 101007);
  EXPECT_EQ(probe->SendCode130(), 201008);
  // 1009 + 3 * 10 + 4.
  EXPECT_EQ(probe->ChangeInputPinCount(3, 4), 1043);
  EXPECT_EQ(probe->ChangeOutputPinCount(3, 4), 1044);
  int32_t unused = 0;
  // The probe has no property 9, so it returns its bare position and leaves the field alone.
  EXPECT_EQ(probe->GetProperty(9, &unused), 1012);
  qvhost::PinFormat f{};
  EXPECT_EQ(probe->GetPinFormat(0, 1, &f), 1013);
  EXPECT_EQ(probe->HookB(), 1014);
  EXPECT_EQ(probe->HookC(1), 1016);
  // Six ones and a final 2 that counts a hundredfold: 1016 + 6 + 200.
  EXPECT_EQ(probe->HookD(1, 1, 1, 1, 1, 1, 2), 1222);
  EXPECT_EQ(probe->HookE(1, 2), 1218);
  EXPECT_EQ(probe->HookI(1, 1, 2), 1225);
  // Ten ones and the weighted 2: 1024 + 10 + 200.
  EXPECT_EQ(probe->HookJ(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2), 1234);
  EXPECT_EQ(probe->HookK(1, 1, 1, 2), 1228);

  // The entries without a result leave a request of their position (and arguments).
  probe->ClearRequests();
  // Each call below leaves exactly one request, so the calls must stay in the same order as the
  // expected list.
  probe->Reset();
  probe->HookA();
  // Property 3 makes the probe send its value back under code 1011.
  probe->SetInt(3, 77);
  probe->HookF();
  probe->HookG();
  probe->SampleRateChanged(44100, 1);
  probe->BufferLengthChanged(512, 0);
  // The probe adds the first two arguments, so 1, 2 and 3 arrive as 3 and 3.
  probe->HookH(1, 2, 3);
  probe->RegisterProperties();
  struct Seen {
    int32_t code, a;
    intptr_t b;
  };
  const Seen expected[] = {{1003, 0, 0},   {1005, 0, 0}, {1011, 77, 0},
                           {1018, 0, 0},   {1019, 0, 0}, {1020, 44100, 1},
                           {1021, 512, 0}, {1022, 3, 3}, {1026, 0, 0}};
  // The sizes must match before the loop, which indexes the recorded list by the expected one.
  ASSERT_EQ(probe->requests().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(probe->requests()[i].code, expected[i].code) << i;
    EXPECT_EQ(probe->requests()[i].a, expected[i].a) << i;
    EXPECT_EQ(probe->requests()[i].b, expected[i].b) << i;
  }
}

TEST(QvHost, DecodesPropertyDescriptorsAndKindRecords) {
  auto probe = CreateProbe();
  probe->ClearRequests();
  // Setting property 2 makes the probe send its registrations; the value 0 plays no part.
  probe->SetInt(2, 0);
  // The probe's records were on its stack and are gone by now, so everything checked below must
  // have been copied while the callback ran.
  const auto added = probe->RequestsWithCode(27);
  ASSERT_EQ(added.size(), 4u);
  for (const auto& r : added) ASSERT_TRUE(r.hasProperty);

  const qvhost::Property& range = added[0].property;
  EXPECT_EQ(added[0].a, 1);
  EXPECT_EQ(range.label, "Range");
  EXPECT_EQ(range.enabled, 1);
  EXPECT_EQ(range.valueType, qvhost::kValueDouble);
  EXPECT_EQ(range.valueBytes, 8);
  EXPECT_EQ(range.id, 6);
  ASSERT_TRUE(range.hasKind);
  EXPECT_EQ(range.kind, qvhost::kKindRange);
  EXPECT_EQ(range.kindBytes, 32);
  EXPECT_EQ(range.range.one, 1);
  EXPECT_EQ(range.range.maximum, 4.0);
  EXPECT_EQ(range.range.minimum, 1.0);
  EXPECT_EQ(range.descriptorBytes.size(), sizeof(qvhost::PropertyDescriptor));
  // The raw bytes are kept beside the decoded fields, so that other tests can compare whole
  // records.
  EXPECT_EQ(range.kindRecordBytes.size(), 32u);

  const qvhost::Property& options = added[1].property;
  EXPECT_EQ(options.kind, qvhost::kKindOptions);
  EXPECT_EQ(options.optionCount, 3);
  ASSERT_EQ(options.options.size(), 3u);
  const char* texts[3] = {"First", "Second", "Third"};
  const int32_t values[3] = {32, 8, 16};
  for (size_t i = 0; i < 3; ++i) {
    // Entries must keep the order in which they were sent, 32, 8, 16, and each value is read
    // through the address in its entry.
    EXPECT_EQ(options.options[i].text, texts[i]);
    EXPECT_EQ(options.options[i].value, values[i]);
    EXPECT_NE(options.options[i].valueAddress, 0);
  }

  const qvhost::Property& two = added[2].property;
  EXPECT_EQ(two.kind, qvhost::kKindTwoTexts);
  EXPECT_EQ(two.kindBytes, 572);
  EXPECT_EQ(two.textForOne, "Serial");
  EXPECT_EQ(two.textForZero, "Parallel");

  const qvhost::Property& text = added[3].property;
  EXPECT_EQ(added[3].a, 0);
  EXPECT_EQ(text.display, 1);
  EXPECT_EQ(text.enabled, 0);
  // A zero kind address has to be decoded as no kind record at all.
  EXPECT_FALSE(text.hasKind);

  const auto enabled = probe->RequestsWithCode(30);
  // The enable request is decoded with the same descriptor layout, though it carries little more
  // than an identifier and a flag.
  ASSERT_EQ(enabled.size(), 1u);
  EXPECT_EQ(enabled[0].a, 2);
  EXPECT_EQ(enabled[0].property.enabled, 1);
  EXPECT_EQ(enabled[0].property.id, 11);
  EXPECT_EQ(enabled[0].property.label, "");
}

TEST(QvHost, KeepsThePinListAndAnswersFormatQueries) {
  struct Case {
    int32_t query, type, values, answer;
  };
  // Pins 2 and 1 are known to the host and pin 5 is not, so its record stays zero. The answer is
  // whatever the host was told to give and does not depend on whether the pin was found.
  for (auto c : {Case{2, qvhost::kPinVector, 8, 77}, Case{1, qvhost::kPinOneChannel, 100, 0},
                 Case{5, 0, 0, 3}}) {
    qvhost::HostAnswers answers;
    answers.otherwise = c.answer;
    auto probe = CreateProbe(answers);
    // Makes the probe announce two inputs and three outputs, then query the given output.
    probe->SetInt(1, c.query);
    EXPECT_EQ(probe->pins().inputCount, 2);
    EXPECT_EQ(probe->pins().outputCount, 3);
    ASSERT_EQ(probe->inputBufferCount(), 2);
    ASSERT_EQ(probe->outputBufferCount(), 3);
    EXPECT_EQ(probe->input(1).size(), 100u);
    EXPECT_EQ(probe->output(1).size(), 100u);
    EXPECT_EQ(probe->output(2).size(), 8u);
    qvhost::PinFormat filled{};
    probe->GetProperty(2, &filled);
    EXPECT_EQ(filled.dataType, c.type) << c.query;
    EXPECT_EQ(filled.values, c.values) << c.query;
    // Null is fine here, since the probe returns for property 3 before it uses the pointer.
    EXPECT_EQ(probe->GetProperty(3, nullptr), c.answer);
    const auto query = probe->RequestsWithCode(9);
    ASSERT_EQ(query.size(), 1u);
    EXPECT_TRUE(query[0].hasPinFormat);
    // The host must take its copy before it fills the record in; otherwise this would show the
    // type found above.
    EXPECT_EQ(query[0].pinFormat.dataType, 0) << "the record as the plug-in sent it";
  }
}

TEST(QvHost, ProcessHandsOverThePinBuffers) {
  auto probe = CreateProbe();
  // The announcement creates the 100-value buffers that the loop and the probe's Process rely on.
  probe->SetInt(1, 0);
  for (int i = 0; i < 100; ++i) {
    probe->input(0)[size_t(i)] = i;
    probe->input(1)[size_t(i)] = 1000.0 * i;
  }
  // The argument reaches the plug-in: 1004 + 3.
  EXPECT_EQ(probe->Process(3), 1007);
  EXPECT_EQ(probe->output(0)[99], 99.0 + 99000.0);
  EXPECT_EQ(probe->output(2)[0], 1.0);
  // Output 1 is passed as null, which the probe reports as 0 in output 2. Without an extra
  // argument the result is the plain 1004.
  EXPECT_EQ(probe->ProcessWith({probe->input(0).data(), probe->input(1).data()},
                               {probe->output(0).data(), nullptr, probe->output(2).data()}),
            1004);
  EXPECT_EQ(probe->output(2)[0], 0.0);
}

TEST(QvHost, AdoptsPinFormatsAsAHostDoesAfterLoading) {
  auto probe = CreateProbe();
  // Asks for one output more than the probe has formats for, to cover a refused pin.
  probe->AdoptPinFormats(2, 4);
  ASSERT_EQ(probe->inputBufferCount(), 2);
  ASSERT_EQ(probe->outputBufferCount(), 4);
  EXPECT_EQ(probe->input(0).size(), 10u);
  EXPECT_EQ(probe->input(1).size(), 20u);
  // 10 * (2 + 1) + 1 for output 2.
  EXPECT_EQ(probe->output(2).size(), 31u);
  EXPECT_EQ(probe->output(3).size(), 0u) << "a pin without a format gets no buffer";
  // The refused pin counts as a buffer position but is not entered in the pin list.
  EXPECT_EQ(probe->pins().outputs.count(3), 0u);
}

// Both instances come from one library, so the host has to sort the requests by the object that
// sent them.
TEST(QvHost, KeepsTheRequestsOfEachInstanceApart) {
  auto first = CreateProbe();
  auto second = CreateProbe();
  first->ClearRequests();
  second->ClearRequests();
  first->Reset();
  second->HookA();
  second->HookA();
  ASSERT_EQ(first->requests().size(), 1u);
  EXPECT_EQ(first->requests()[0].code, 1003);
  ASSERT_EQ(second->requests().size(), 2u);
  EXPECT_EQ(second->requests()[1].code, 1005);
}

TEST(QvHost, ReadsPropertiesOfEachType) {
  auto probe = CreateProbe();
  int32_t result = 0;
  EXPECT_EQ(probe->GetText(4, &result), "-12.5 3.25");
  EXPECT_EQ(result, 1);
  // An unknown property must give an empty text, not what the previous call left behind.
  EXPECT_EQ(probe->GetText(9, &result), "") << "nothing written";
  EXPECT_EQ(result, 1012);
  double smoothing = 0;
  EXPECT_EQ(probe->GetDouble(5, &smoothing), 1);
  EXPECT_EQ(smoothing, 0.95);
  uint8_t flag = 0;
  EXPECT_EQ(probe->GetByte(6, &flag), 1);
  EXPECT_EQ(flag, 1);
  int32_t untouched = 42;
  EXPECT_EQ(probe->GetInt(9, &untouched), 1012);
  // A refused read must not change the caller's variable.
  EXPECT_EQ(untouched, 42);
}

TEST(QvHost, DefPropsLeavesWhatTheExportDoesNotWrite) {
  const qvhost::DefProps props = Probe().CallDefProps(true);
  EXPECT_EQ(props.name, "Probe");
  EXPECT_EQ(props.value, 1);
  EXPECT_EQ(props.counts[0], 2);
  // The probe's export fills in the first count only, so the host's own mark must survive in the
  // second.
  EXPECT_EQ(props.counts[1], qvhost::kUntouched);
}

}  // namespace
