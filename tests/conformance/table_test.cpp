// The table of operations: PlugIn's replaced entries that need no settings, the entries it
// inherits, and the base results of all 26 once Destroy has handed the object back to the base.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "plugin_path.h"

namespace {

// The three answers differ, so a returned value shows which kind of request the host served: 4242
// can come only from a code other than 129 and 130.
constexpr int32_t kAnswer129 = 129129;
constexpr int32_t kAnswer130 = 130130;
constexpr int32_t kOtherAnswer = 4242;

// Creates an instance whose request list starts empty: whatever creation itself asked of the host
// is dropped, so a test counts only its own requests. The result is null when creation fails,
// hence the null check at the start of each test.
std::unique_ptr<qvhost::Instance> CreateQuiet() {
  qvhost::HostAnswers answers;
  answers.answer129 = kAnswer129;
  answers.answer130 = kAnswer130;
  answers.otherwise = kOtherAnswer;
  auto instance = Plugin().Create(answers);
  if (instance) instance->ClearRequests();
  return instance;
}

// Needs the list cleared since any earlier request, because it demands exactly one entry. The size
// check is an ASSERT, so a wrong count leaves this helper before index 0 is read; the calling test
// still goes on.
void ExpectSingleRequest(const qvhost::Instance& instance, int32_t code, int32_t a, intptr_t b) {
  ASSERT_EQ(instance.requests().size(), 1u);
  EXPECT_EQ(instance.requests()[0].code, code);
  EXPECT_EQ(instance.requests()[0].a, a);
  EXPECT_EQ(instance.requests()[0].b, b);
}

TEST(Table, GetNameFillsExactlyTwelveBytes) {
  auto instance = CreateQuiet();
  ASSERT_NE(instance, nullptr);
  char field[16];
  // The filler makes stray writes visible: bytes 12 to 15 must still be # after the call.
  std::memset(field, '#', sizeof field);
  instance->GetName(field);
  // The explicit length keeps the terminating zero in the comparison: eleven letters and the zero
  // make twelve bytes. Built from the literal alone, the string would stop at eleven.
  EXPECT_EQ(std::string(field, 12), std::string("Bearingscan\0", 12));
  EXPECT_EQ(std::string(field + 12, 4), "####");
}

TEST(Table, PinCountChangesSendOnlyCodes129And130) {
  struct Case {
    int32_t count, extra;
  };
  // Whatever count and extra are passed, the request must carry 0 and 0. Each case takes a fresh
  // instance, so no earlier call can influence it.
  for (auto c : {Case{0, 0}, Case{7, 9}, Case{-1, 123456}}) {
    auto instance = CreateQuiet();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->ChangeInputPinCount(c.count, c.extra), kAnswer129);
    ExpectSingleRequest(*instance, 129, 0, 0);
    instance->ClearRequests();
    EXPECT_EQ(instance->ChangeOutputPinCount(c.count, c.extra), kAnswer130);
    ExpectSingleRequest(*instance, 130, 0, 0);
  }
}

// The entries PlugIn leaves to the base: hooks and the two code senders.
TEST(Table, InheritedEntriesGiveTheBaseResults) {
  auto instance = CreateQuiet();
  ASSERT_NE(instance, nullptr);
  instance->HookA();
  EXPECT_EQ(instance->HookB(), 0);
  EXPECT_EQ(instance->HookC(5), 0);
  // HookD and HookE answer 1, unlike the other hooks with a result, which answer 0.
  EXPECT_EQ(instance->HookD(1, 2, 3, 4, 5, 6, 7), 1);
  EXPECT_EQ(instance->HookE(1, 2), 1);
  instance->HookF();
  instance->HookG();
  instance->HookH(1, 2, 3);
  EXPECT_EQ(instance->HookI(1, 2, 3), 0);
  EXPECT_EQ(instance->HookJ(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), 0);
  EXPECT_EQ(instance->HookK(1, 2, 3, 4), 0);
  // Has to come before the code senders, which do add requests.
  EXPECT_TRUE(instance->requests().empty()) << "the hooks ask the host nothing";
  EXPECT_EQ(instance->SendCode129(), kAnswer129);
  ExpectSingleRequest(*instance, 129, 0, 0);
  instance->ClearRequests();
  EXPECT_EQ(instance->SendCode130(), kAnswer130);
  ExpectSingleRequest(*instance, 130, 0, 0);
}

// Destroy without bit 0 releases the storage and leaves the object with the base table, so
// every entry now answers with the base result.
TEST(Table, AfterDestroyEveryEntryGivesTheBaseResult) {
  auto instance = CreateQuiet();
  ASSERT_NE(instance, nullptr);
  qvhost::Effect* object = instance->effect();
  // Read before Destroy, which swaps the table pointer inside the object; afterwards the old value
  // could no longer be fetched for the comparison.
  const qvhost::Table* plugInTable = object->table;
  EXPECT_EQ(instance->Destroy(0), object);
  ASSERT_EQ(instance->effect(), object) << "without bit 0 the memory stays";
  EXPECT_NE(object->table, plugInTable);
  EXPECT_TRUE(instance->requests().empty());

  char text[16];
  std::memset(text, '#', sizeof text);
  instance->GetName(text);
  // The base entry writes nothing, so the filler is still in the first byte. The value 31 and the
  // data type -5 below serve the same purpose for the property and pin format entries.
  EXPECT_EQ(text[0], '#');
  instance->Reset();
  EXPECT_EQ(instance->ProcessWith({}, {}), 1);
  instance->HookA();
  EXPECT_EQ(instance->GetPinName(0, 1, text), 0);
  EXPECT_EQ(text[0], '#');
  int32_t value = 31;
  instance->SetProperty(0, &value);
  EXPECT_EQ(instance->GetProperty(0, &value), 0);
  EXPECT_EQ(value, 31);
  qvhost::PinFormat record{};
  record.dataType = -5;
  EXPECT_EQ(instance->GetPinFormat(0, 0, &record), 0);
  EXPECT_EQ(record.dataType, -5);
  EXPECT_EQ(instance->HookB(), 0);
  EXPECT_EQ(instance->HookC(5), 0);
  EXPECT_EQ(instance->HookD(1, 2, 3, 4, 5, 6, 7), 1);
  EXPECT_EQ(instance->HookE(1, 2), 1);
  instance->HookF();
  instance->HookG();
  instance->SampleRateChanged(44100, 1);
  instance->BufferLengthChanged(512, 1);
  instance->HookH(1, 2, 3);
  EXPECT_EQ(instance->HookI(1, 2, 3), 0);
  EXPECT_EQ(instance->HookJ(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), 0);
  EXPECT_EQ(instance->HookK(1, 2, 3, 4), 0);
  instance->RegisterProperties();
  EXPECT_TRUE(instance->requests().empty()) << "no base entry but the code senders asks the host";

  // From here the list is not cleared, so the four calls pile up in order and the indices below
  // depend on that order: 129, 130, then 2 with (7, 9) and 3 with (8, 10).
  EXPECT_EQ(instance->SendCode129(), kAnswer129);
  EXPECT_EQ(instance->SendCode130(), kAnswer130);
  // The base passes the count on: code 2 and 3 with count and extra.
  EXPECT_EQ(instance->ChangeInputPinCount(7, 9), kOtherAnswer);
  EXPECT_EQ(instance->ChangeOutputPinCount(8, 10), kOtherAnswer);
  const auto& requests = instance->requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].code, 129);
  EXPECT_EQ(requests[1].code, 130);
  EXPECT_EQ(requests[2].code, 2);
  EXPECT_EQ(requests[2].a, 7);
  EXPECT_EQ(requests[2].b, 9);
  EXPECT_EQ(requests[3].code, 3);
  EXPECT_EQ(requests[3].a, 8);
  EXPECT_EQ(requests[3].b, 10);

  // Bit 0 is now set. The returned pointer is only compared as an address; object must not be
  // dereferenced after this call.
  EXPECT_EQ(instance->Destroy(1), object);  // the base frees the memory
  EXPECT_EQ(instance->effect(), nullptr);
}

}  // namespace
