#pragma once
// SampleRing: a lock-free single-producer single-consumer ring of multichannel sample frames,
// the hand-over between an audio callback (the producer, a real-time thread) and a worker that
// runs the analysis (the consumer).
//
// All storage is allocated by the constructor. Write and Read never allocate, lock or call the
// system: each touches only the ring's own memory and two atomic positions, so Write may run on
// a real-time thread. Positions count frames since construction (64 bits: they never wrap in
// practice); the slot of frame f is f % capacity, with capacity a power of two.
//
// Frames are stored interleaved (channel-major within a frame). The producer hands one buffer
// per channel, as audio APIs deliver them; the consumer reads interleaved frames.
//
// When the ring is full the producer drops what does not fit and counts the dropped frames:
// an overflow is reported to the user, never hidden and never allowed to overwrite unread data.
//
// One thread may call Write and one (possibly another) may call Read and Available; the
// counters may be read from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace bearingscan {

class SampleRing {
 public:
  // channels >= 1; capacityFrames is rounded up to a power of two (at least 2).
  SampleRing(size_t channels, size_t capacityFrames) : channels_(channels) {
    if (channels == 0) throw std::invalid_argument("a sample ring needs at least one channel");
    size_t capacity = 2;
    while (capacity < capacityFrames) {
      if (capacity > (SIZE_MAX / 2) / channels)
        throw std::length_error("sample ring capacity too large");
      capacity *= 2;
    }
    capacity_ = capacity;
    mask_ = capacity - 1;
    samples_.assign(capacity * channels, 0.0f);
  }

  SampleRing(const SampleRing&) = delete;
  SampleRing& operator=(const SampleRing&) = delete;

  size_t channels() const { return channels_; }
  size_t capacity() const { return capacity_; }

  // Producer: copies `frames` frames, channel c from channelBuffers[c][0..frames), and returns
  // how many fitted; the rest are dropped and added to droppedFrames(). A null channel buffer
  // writes zeros for that channel.
  size_t Write(const float* const* channelBuffers, size_t frames) noexcept {
    const uint64_t write = write_.load(std::memory_order_relaxed);
    const uint64_t read = read_.load(std::memory_order_acquire);
    const size_t free = capacity_ - static_cast<size_t>(write - read);
    const size_t n = frames < free ? frames : free;
    for (size_t t = 0; t < n; ++t) {
      float* slot = &samples_[((write + t) & mask_) * channels_];
      for (size_t c = 0; c < channels_; ++c)
        slot[c] = channelBuffers[c] != nullptr ? channelBuffers[c][t] : 0.0f;
    }
    write_.store(write + n, std::memory_order_release);
    if (n < frames) {
      dropped_.fetch_add(frames - n, std::memory_order_relaxed);
      overflows_.fetch_add(1, std::memory_order_relaxed);
    }
    return n;
  }

  // Consumer: frames ready to read.
  size_t Available() const noexcept {
    const uint64_t write = write_.load(std::memory_order_acquire);
    const uint64_t read = read_.load(std::memory_order_relaxed);
    return static_cast<size_t>(write - read);
  }

  // Consumer: copies up to `frames` frames, interleaved, into `interleaved` (room for
  // frames * channels() values) and returns how many it copied.
  template <typename Sample>
  size_t Read(Sample* interleaved, size_t frames) noexcept {
    const uint64_t read = read_.load(std::memory_order_relaxed);
    const uint64_t write = write_.load(std::memory_order_acquire);
    const size_t ready = static_cast<size_t>(write - read);
    const size_t n = frames < ready ? frames : ready;
    for (size_t t = 0; t < n; ++t) {
      const float* slot = &samples_[((read + t) & mask_) * channels_];
      for (size_t c = 0; c < channels_; ++c)
        interleaved[t * channels_ + c] = static_cast<Sample>(slot[c]);
    }
    read_.store(read + n, std::memory_order_release);
    return n;
  }

  // Frames written and read since construction, and frames dropped because the ring was full
  // (with the number of Write calls that dropped any). Any thread.
  uint64_t writtenFrames() const noexcept { return write_.load(std::memory_order_acquire); }
  uint64_t readFrames() const noexcept { return read_.load(std::memory_order_acquire); }
  uint64_t droppedFrames() const noexcept { return dropped_.load(std::memory_order_relaxed); }
  uint64_t overflows() const noexcept { return overflows_.load(std::memory_order_relaxed); }

 private:
  // The two positions live on cache lines of their own, so that the producer and the consumer
  // do not slow each other down by sharing one.
  static constexpr size_t kLine = 64;

  size_t channels_;
  size_t capacity_ = 0;
  size_t mask_ = 0;
  std::vector<float> samples_;
  alignas(kLine) std::atomic<uint64_t> write_{0};
  alignas(kLine) std::atomic<uint64_t> read_{0};
  alignas(kLine) std::atomic<uint64_t> dropped_{0};
  std::atomic<uint64_t> overflows_{0};
};

}  // namespace bearingscan
