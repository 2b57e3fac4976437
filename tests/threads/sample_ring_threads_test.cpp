// The live input's sample ring between a callback thread that writes one period at a time at a
// steady pace, as an audio server's real-time thread does, and a reader that takes what is
// there whenever it wakes. Every frame arrives once, in order, whole, or is counted as dropped.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sample_ring.h"

namespace bearingscan {
namespace {

constexpr size_t kChannels = 3;
constexpr size_t kPeriod = 64;

float Value(uint64_t frame, size_t channel) {
  return static_cast<float>((frame % 100000) * 10 + channel);
}

struct Received {
  uint64_t frames = 0;
  bool inOrder = true;
};

struct Sent {
  uint64_t accepted = 0, dropped = 0;
};

// Periods written every `pace` (zero: as fast as possible) while the reader sleeps `nap`
// between reads; returns what the reader saw, after the callback thread has ended.
Received Stream(size_t capacity, size_t periods, std::chrono::microseconds pace,
             std::chrono::microseconds nap, Sent* sent) {
  SampleRing local(kChannels, capacity);
  std::atomic<bool> done{false};
  uint64_t accepted = 0;
  std::thread callback([&] {
    std::vector<std::vector<float>> buffers(kChannels, std::vector<float>(kPeriod));
    std::vector<const float*> pointers;
    for (auto& b : buffers) pointers.push_back(b.data());
    uint64_t next = 0;  // the frame the next period starts with, counted over accepted frames
    auto wake = std::chrono::steady_clock::now();
    for (size_t p = 0; p < periods; ++p) {
      for (size_t c = 0; c < kChannels; ++c)
        for (size_t t = 0; t < kPeriod; ++t) buffers[c][t] = Value(next + t, c);
      next += local.Write(pointers.data(), kPeriod);
      if (pace.count() > 0) {
        wake += pace;
        std::this_thread::sleep_until(wake);
      }
    }
    accepted = next;
    done.store(true, std::memory_order_release);
  });
  Received got;
  std::vector<float> out(kChannels * 256);
  auto drain = [&] {
    while (const size_t n = local.Read(out.data(), 256)) {
      for (size_t t = 0; t < n; ++t)
        for (size_t c = 0; c < kChannels; ++c)
          if (out[t * kChannels + c] != Value(got.frames + t, c)) got.inOrder = false;
      got.frames += n;
    }
  };
  while (!done.load(std::memory_order_acquire)) {
    drain();
    if (nap.count() > 0) std::this_thread::sleep_for(nap);
  }
  callback.join();
  drain();
  sent->accepted = accepted;
  sent->dropped = local.droppedFrames();
  return got;
}

TEST(SampleRingThreads, AStreamAtAudioPaceArrivesWholeAndInOrder) {
  Sent sent;
  // 64 frames every 1.33 ms is 48 kHz; the reader wakes every 2 ms, as a worker would.
  const Received got = Stream(4096, 1500, std::chrono::microseconds(1333),
                           std::chrono::microseconds(2000), &sent);
  EXPECT_TRUE(got.inOrder);
  EXPECT_EQ(got.frames, 1500u * kPeriod);
  EXPECT_EQ(sent.accepted, got.frames);
  EXPECT_EQ(sent.dropped, 0u);
}

TEST(SampleRingThreads, ASlowReaderLosesWholeFramesOnlyAndCountsThem) {
  Sent sent;
  // A ring of 256 frames, a callback writing as fast as it can, a reader that naps: periods
  // overflow, and what arrives is still every accepted frame in order.
  const Received got =
      Stream(256, 20000, std::chrono::microseconds(0), std::chrono::microseconds(50), &sent);
  EXPECT_TRUE(got.inOrder);
  EXPECT_EQ(got.frames, sent.accepted);
  EXPECT_GT(sent.dropped, 0u);
  EXPECT_EQ(sent.accepted + sent.dropped, 20000u * kPeriod);
}

}  // namespace
}  // namespace bearingscan
