// What a host sees while an effect object is created: the exact requests and the base part.
#include <gtest/gtest.h>

#include "plugin_path.h"

namespace {

struct Asked {
  int32_t code, a;
  intptr_t b;
};

void ExpectConstructionRequests(const qvhost::Instance& instance) {
  // Code 11 asks for the buffer length with a = 0 and for the rate with a = 1; code 17 asks for
  // the scale. The order counts, and a fourth request would fail the size check.
  const Asked expected[] = {{11, 0, 1}, {11, 1, 1}, {17, 1, 0}};
  const auto& requests = instance.requests();
  // The fatal check must come before the loop, which indexes three requests without looking at the
  // size again.
  ASSERT_EQ(requests.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[i].code, expected[i].code) << i;
    EXPECT_EQ(requests[i].a, expected[i].a) << i;
    EXPECT_EQ(requests[i].b, expected[i].b) << i;
  }
}

TEST(Construction, AsksBufferLengthRateAndScaleOnly) {
  // Whatever the host answers for the scale, the same three requests are expected and no further
  // question may follow.
  for (int32_t scale : {0, 2}) {
    qvhost::HostAnswers answers;
    answers.sampleScale = scale;
    auto instance = Plugin().Create(answers);
    ASSERT_NE(instance, nullptr);
    ExpectConstructionRequests(*instance);
    EXPECT_EQ(instance->pins().inputCount, 0) << "construction announces no pins";
  }
}

TEST(Construction, BasePartHoldsTheCreationValues) {
  struct Case {
    int32_t b, c;
  };
  for (auto c : {Case{0, 0}, Case{7, -3}, Case{INT32_MIN, INT32_MAX}}) {
    auto instance = Plugin().Create({}, c.b, c.c);
    ASSERT_NE(instance, nullptr);
    const qvhost::Effect& base = instance->base();
    EXPECT_NE(base.table, nullptr);
    EXPECT_EQ(base.callback, qvhost::HostCallback());
    EXPECT_EQ(base.byte, 0);
    EXPECT_EQ(base.creationValueB, c.b);
    EXPECT_EQ(base.words[0], 0);
    EXPECT_EQ(base.words[1], 0);
    EXPECT_EQ(base.creationValueC, c.c);
    EXPECT_EQ(base.lastWord, 2);
  }
}

// A host may answer nonsense for the buffer length or the rate; the object still works and
// its pins carry no negative count.
TEST(Construction, UnusableHostAnswersStillGiveAWorkingObject) {
  struct Case {
    int32_t bufferLength, sampleRate, micValues;
  };
  // Only the buffer length reaches the pin counts: a length of 0 or below gives 0 values, while an
  // unusable rate leaves 4096.
  for (auto c : {Case{0, 48000, 0}, Case{-4096, 48000, 0}, Case{4096, 0, 4096},
                 Case{4096, -48000, 4096}, Case{INT32_MIN, INT32_MIN, 0}}) {
    qvhost::HostAnswers answers;
    answers.bufferLength = c.bufferLength;
    answers.sampleRate = c.sampleRate;
    auto instance = Plugin().Create(answers);
    ASSERT_NE(instance, nullptr) << c.bufferLength << " " << c.sampleRate;
    ExpectConstructionRequests(*instance);
    qvhost::PinFormat mic{}, doa{};
    EXPECT_EQ(instance->GetPinFormat(0, 0, &mic), 0);
    EXPECT_EQ(instance->GetPinFormat(4, 1, &doa), 1);
    EXPECT_EQ(mic.values, c.micValues);
    EXPECT_EQ(mic.valuesAgain, c.micValues);
    // The division comes first and counts whole blocks: 4096 / 1024 = 4 frames with 4 directions
    // each make 16 values, and 0 stays 0.
    EXPECT_EQ(doa.values, c.micValues / 1024 * 4);
    EXPECT_EQ(instance->Process(), 1);
  }
}

}  // namespace
