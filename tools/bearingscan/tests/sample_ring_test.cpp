/*
 * The tests write numbered frames into a SampleRing and read them back, so that position, order
 * and loss can be checked by value. Data goes in as one buffer per channel and comes out
 * interleaved, with the frame, drop and overflow counters checked along the way. The earlier tests
 * use one thread and fixed amounts; the last runs a writer and a reader at the same time through a
 * ring far smaller than the data.
 */
#include "sample_ring.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace bearingscan {
namespace {

// Channel c of frame f holds f * 10 + c: any frame read out of order, twice or torn shows.
float Value(uint64_t frame, size_t channel) { return static_cast<float>(frame * 10 + channel); }

// The ring must have room for all count frames, since a short write fails here. A failed ASSERT
// leaves only this helper, so the calling test carries on.
void WriteFrames(SampleRing& ring, uint64_t first, size_t count, size_t channels) {
  std::vector<std::vector<float>> buffers(channels, std::vector<float>(count));
  std::vector<const float*> pointers;
  for (size_t c = 0; c < channels; ++c) {
    for (size_t t = 0; t < count; ++t) buffers[c][t] = Value(first + t, c);
    pointers.push_back(buffers[c].data());
  }
  ASSERT_EQ(ring.Write(pointers.data(), count), count);
}

TEST(SampleRing, CapacityIsRoundedUpToAPowerOfTwo) {
  // Round-up takes 1000 to 1024 and leaves 1024 alone; a request for 0 still gives 2 slots.
  EXPECT_EQ(SampleRing(1, 1000).capacity(), 1024u);
  EXPECT_EQ(SampleRing(3, 1024).capacity(), 1024u);
  EXPECT_EQ(SampleRing(2, 0).capacity(), 2u);
  EXPECT_THROW(SampleRing(0, 16), std::invalid_argument);
}

TEST(SampleRing, FramesComeOutInterleavedInOrderAcrossTheWrap) {
  SampleRing ring(3, 8);
  std::vector<double> out(3 * 8);
  uint64_t next = 0;
  // Steps of 5 frames in and out make the positions cross the end of the storage repeatedly.
  for (int round = 0; round < 7; ++round) {
    // Taken modulo 8, the rounds start at slots 0, 5, 2, 7, 4, 1 and 6; the one from slot 5 covers
    // 5, 6, 7, 0 and 1.
    WriteFrames(ring, next, 5, 3);
    EXPECT_EQ(ring.Available(), 5u);
    ASSERT_EQ(ring.Read(out.data(), 8), 5u);
    for (size_t t = 0; t < 5; ++t)
      for (size_t c = 0; c < 3; ++c) EXPECT_EQ(out[t * 3 + c], Value(next + t, c));
    next += 5;
  }
  // The counters are running totals, 7 rounds of 5, and do not wrap at the capacity.
  EXPECT_EQ(ring.writtenFrames(), 35u);
  EXPECT_EQ(ring.readFrames(), 35u);
  EXPECT_EQ(ring.droppedFrames(), 0u);
}

TEST(SampleRing, AFullRingDropsTheNewFramesAndCountsThem) {
  SampleRing ring(2, 4);
  WriteFrames(ring, 0, 3, 2);
  std::vector<float> a(6, 1.0f), b(6, 2.0f);
  const float* pointers[] = {a.data(), b.data()};
  EXPECT_EQ(ring.Write(pointers, 6), 1u);  // one slot left of four
  EXPECT_EQ(ring.droppedFrames(), 5u);
  // overflows counts writes that fell short, not frames: two such calls lose 5 + 2 = 7 frames.
  EXPECT_EQ(ring.overflows(), 1u);
  EXPECT_EQ(ring.Write(pointers, 2), 0u);
  EXPECT_EQ(ring.droppedFrames(), 7u);
  EXPECT_EQ(ring.overflows(), 2u);
  // What was there before the overflow is intact, and the one frame that fitted follows it.
  std::vector<float> out(8);
  ASSERT_EQ(ring.Read(out.data(), 4), 4u);
  EXPECT_EQ(out[0], Value(0, 0));
  // Index 5 is frame 2, channel 1 (2 * 2 + 1), which holds 21.
  EXPECT_EQ(out[5], Value(2, 1));
  EXPECT_EQ(out[6], 1.0f);
  EXPECT_EQ(out[7], 2.0f);
}

TEST(SampleRing, AMissingChannelBufferGivesSilence) {
  SampleRing ring(2, 4);
  const float left[] = {0.5f, 0.25f};
  const float* pointers[] = {left, nullptr};
  ASSERT_EQ(ring.Write(pointers, 2), 2u);
  // The nines show that each zero was really written by Read and not left over.
  float out[4] = {9, 9, 9, 9};
  ASSERT_EQ(ring.Read(out, 2), 2u);
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], 0.25f);
  EXPECT_EQ(out[3], 0.0f);
}

TEST(SampleRing, AProducerAndAConsumerThreadHandOverEveryFrameInOrder) {
  constexpr size_t kChannels = 4;
  // The largest value is 1999993, below 2^24, so a float holds every one exactly.
  constexpr uint64_t kFrames = 200000;
  SampleRing ring(kChannels, 256);
  std::thread producer([&] {
    std::vector<std::vector<float>> buffers(kChannels, std::vector<float>(64));
    std::vector<const float*> pointers;
    for (auto& b : buffers) pointers.push_back(b.data());
    uint64_t next = 0;
    while (next < kFrames) {
      const size_t count = static_cast<size_t>(std::min<uint64_t>(64, kFrames - next));
      for (size_t c = 0; c < kChannels; ++c)
        for (size_t t = 0; t < count; ++t) buffers[c][t] = Value(next + t, c);
      // Retry what did not fit: this test wants every frame; a live callback would move on.
      size_t done = 0;
      // Write may take only part of a chunk, so the pointers move on by what is done and the
      // buffers stay unchanged until all of it is in. Refused frames count as dropped even when
      // retried, so droppedFrames is not checked here.
      while (done < count) {
        std::vector<const float*> shifted;
        for (auto* p : pointers) shifted.push_back(p + done);
        done += ring.Write(shifted.data(), count - done);
        if (done < count) std::this_thread::yield();
      }
      next += count;
    }
  });
  std::vector<float> out(kChannels * 100);
  uint64_t next = 0;
  // A flag instead of an ASSERT keeps the loop going to the join; returning with the producer
  // still joinable would end the program.
  bool inOrder = true;
  while (next < kFrames) {
    const size_t got = ring.Read(out.data(), 100);
    for (size_t t = 0; t < got; ++t)
      for (size_t c = 0; c < kChannels; ++c)
        inOrder = inOrder && out[t * kChannels + c] == Value(next + t, c);
    next += got;
    if (got == 0) std::this_thread::yield();
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(ring.readFrames(), kFrames);
  EXPECT_EQ(ring.Available(), 0u);
}

}  // namespace
}  // namespace bearingscan
