// The plug-in's objects on threads of their own, as a host with several instances runs them,
// and one object whose settings a second thread changes between Process calls. Every object
// must give the frames it gives alone on one thread, bit for bit.
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qvhost/qvhost.h"

namespace {

constexpr int32_t kBuffer = 1024;

const qvhost::Library& Plugin() {
  static const qvhost::Library library(BS_PLUGIN_PATH);
  return library;
}

struct Choice {
  int32_t code, mics;
  double spacing;
  int32_t block, sources;
  uint8_t cepstral;
};

// Settings of every method, a few array sizes, the pre-filter on and off.
const Choice kChoices[] = {{1, 4, 0.05, 256, 1, 0},  {2, 2, 0.1, 512, 1, 1},  {4, 6, 0.04, 256, 2, 0},
                           {8, 4, 0.05, 256, 1, 0},  {16, 8, 0.05, 512, 2, 0}, {32, 4, 0.04, 256, 1, 1},
                           {64, 6, 0.05, 1024, 1, 0}};

void Apply(qvhost::Instance& p, const Choice& c) {
  p.SetInt(4, c.code);
  p.SetInt(0, c.mics);
  p.SetDouble(3, c.spacing);
  p.SetInt(9, c.block);
  p.SetInt(8, c.sources);
  p.SetByte(5, c.cepstral);
  p.AdoptPinFormats(c.mics, c.mics + 2);
}

// Buffer n of a scene: a wave reaching microphone m `delay` x m samples late, and a little
// noise, made from integers so that every thread computes the same samples.
void Fill(qvhost::Instance& p, int32_t mics, int64_t n, int32_t delay) {
  for (int32_t m = 0; m < mics; ++m) {
    std::vector<double>& in = p.input(m);
    for (int32_t t = 0; t < kBuffer; ++t) {
      const int64_t u = n * kBuffer + t - int64_t{delay} * m;
      const uint64_t h = static_cast<uint64_t>(u) * 0x9E3779B97F4A7C15ull;
      in[static_cast<size_t>(t)] = static_cast<double>(static_cast<int64_t>(h >> 48) - 32768) +
                                   static_cast<double>(static_cast<int32_t>((h >> 20) & 255) - 128) * m;
    }
  }
}

std::vector<uint64_t> Bits(const std::vector<double>& frames) {
  std::vector<uint64_t> bits(frames.size());
  std::memcpy(bits.data(), frames.data(), frames.size() * sizeof(double));
  return bits;
}

// The direction frames of one object playing `buffers` buffers per choice, every choice in
// turn from `first`; `between` runs before every Process (another thread's setting changes).
template <typename Between>
std::vector<uint64_t> Play(size_t first, int32_t buffers, Between between) {
  qvhost::HostAnswers answers;
  answers.bufferLength = kBuffer;
  answers.sampleRate = 16000;
  std::unique_ptr<qvhost::Instance> p = Plugin().Create(answers);
  std::vector<double> frames;
  int64_t n = 0;
  for (size_t k = 0; k < std::size(kChoices); ++k) {
    const Choice& c = kChoices[(first + k) % std::size(kChoices)];
    Apply(*p, c);
    for (int32_t b = 0; b < buffers; ++b, ++n) {
      between(*p, n);
      Fill(*p, c.mics, n, 1 + static_cast<int32_t>(k % 3));
      p->Process();
      const std::vector<double>& doa = p->output(c.mics);
      frames.insert(frames.end(), doa.begin(), doa.end());
    }
  }
  return Bits(frames);
}

// How many values of the frames are directions (not the 999 of an empty slot).
size_t Directions(const std::vector<uint64_t>& bits) {
  size_t n = 0;
  for (uint64_t b : bits) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    n += v >= -90.0 && v <= 90.0 ? 1 : 0;
  }
  return n;
}

auto Nothing() {
  return [](qvhost::Instance&, int64_t) {};
}

TEST(PluginThreads, TwoObjectsOnTwoThreadsGiveTheirFramesAlone) {
  const std::vector<uint64_t> aloneA = Play(0, 12, Nothing());
  const std::vector<uint64_t> aloneB = Play(3, 12, Nothing());
  std::vector<uint64_t> a, b;
  std::thread first([&] { a = Play(0, 12, Nothing()); });
  std::thread second([&] { b = Play(3, 12, Nothing()); });
  first.join();
  second.join();
  EXPECT_EQ(a, aloneA);
  EXPECT_EQ(b, aloneB);
  EXPECT_GT(Directions(a), a.size() / 8);
  EXPECT_GT(Directions(b), b.size() / 8);
}

TEST(PluginThreads, ObjectsCreatedAndDestroyedOnManyThreadsAtOnce) {
  const std::vector<uint64_t> alone = Play(1, 2, Nothing());
  std::vector<std::vector<uint64_t>> results(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&results, i] { results[i] = Play(1, 2, Nothing()); });
  for (std::thread& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, alone);
}

// A settings thread beside the processing thread: before each Process the processing thread
// lets the settings thread make its change and waits until it is done, so that the calls never
// overlap but do come from two threads, as a host's user interface and audio threads.
TEST(PluginThreads, SettingsChangedFromAnotherThreadBetweenProcessCalls) {
  auto smoothing = [](int64_t n) { return (n % 5) * 0.2; };
  auto interval = [](int64_t n) { return static_cast<int32_t>(1 + n % 3); };
  const std::vector<uint64_t> oneThread = Play(2, 6, [&](qvhost::Instance& p, int64_t n) {
    p.SetDouble(6, smoothing(n));
    p.SetInt(11, interval(n));
  });

  std::mutex lock;
  std::condition_variable turn;
  qvhost::Instance* target = nullptr;
  int64_t pending = -1;  // the buffer whose change the settings thread is to make; -2: stop
  std::thread settings([&] {
    std::unique_lock<std::mutex> hold(lock);
    while (true) {
      turn.wait(hold, [&] { return pending != -1; });
      if (pending == -2) return;
      target->SetDouble(6, smoothing(pending));
      target->SetInt(11, interval(pending));
      int32_t text = 0;
      target->GetText(10, &text);
      pending = -1;
      turn.notify_all();
    }
  });
  const std::vector<uint64_t> twoThreads = Play(2, 6, [&](qvhost::Instance& p, int64_t n) {
    std::unique_lock<std::mutex> hold(lock);
    target = &p;
    pending = n;
    turn.notify_all();
    turn.wait(hold, [&] { return pending == -1; });
  });
  {
    std::lock_guard<std::mutex> hold(lock);
    pending = -2;
  }
  turn.notify_all();
  settings.join();
  EXPECT_EQ(twoThreads, oneThread);
  EXPECT_GT(Directions(oneThread), oneThread.size() / 8);
}

}  // namespace
