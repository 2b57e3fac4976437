// How long the two heaviest setting changes take, each against its peer, building the whole
// working storage of the same final configuration from nothing, timed in the same process:
//   "Num Mic" 4 -> 64 (rebuilds the pair, lag, microphone and history groups)
//   "Signal Length" 1024 -> 16384 with a 16384-sample host buffer (block, microphone, history)
// After the usual Google Benchmark output it prints a summary row per change from the medians
// of the repetitions.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "config/construction.h"
#include "config/property_handlers.h"
#include "config/storage_for_settings.h"
#include "storage/storage_groups.h"

namespace {

// A host that answers the construction's questions and ignores everything else.
struct QuietHost : QVEffect {
  int32_t bufferLength = 4096;
};

int32_t Answer(QVEffect* effect, int32_t code, int32_t a, intptr_t) {
  if (code != QVCodeHostValue) return 0;
  return a == 0 ? static_cast<QuietHost*>(effect)->bufferLength : 48000;
}

struct Change {
  const char* name;
  int32_t bufferLength;
  int32_t id;
  int32_t value;
};
const Change kChanges[] = {
    {"NumMic4To64", 4096, PropertyNumMics, 64},
    {"SignalLength16384", 16384, PropertyBlockLength, 16384},
};

using Clock = std::chrono::steady_clock;

// The setting change itself, on an object freshly built with the defaults (untimed).
void SettingChange(benchmark::State& state, const Change* change) {
  QuietHost host{};
  host.hostCallback = Answer;
  host.bufferLength = change->bufferLength;
  for (auto _ : state) {
    EffectState e{};
    if (!ConstructEffectState(e, &host)) state.SkipWithError("construction failed");
    const auto start = Clock::now();
    SetProperty(e, &host, change->id, &change->value);
    const auto stop = Clock::now();
    if (e.storageIncomplete) state.SkipWithError("storage incomplete");
    ReleaseEffectState(e);
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
}

// The peer: the whole storage of the changed configuration, built from nothing.
void FullBuild(benchmark::State& state, const Change* change) {
  QuietHost host{};
  host.hostCallback = Answer;
  host.bufferLength = change->bufferLength;
  for (auto _ : state) {
    EffectState e{};
    if (!ConstructEffectState(e, &host)) state.SkipWithError("construction failed");
    SetProperty(e, &host, change->id, &change->value);
    ReleaseAllStorage(e.storage);
    const StorageShape shape = ShapeOf(e.settings);
    const auto start = Clock::now();
    const bool built = BuildAllStorage(e.storage, shape);
    const auto stop = Clock::now();
    if (!built) state.SkipWithError("build failed");
    ReleaseEffectState(e);
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const Change& change : kChanges) {
    benchmark::RegisterBenchmark((std::string("Change/") + change.name).c_str(), SettingChange,
                                 &change)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("FullBuild/") + change.name).c_str(), FullBuild,
                                 &change)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nSUMMARY\n");
  for (const Change& change : kChanges) {
    const double ours = reporter.Counter(std::string("Change/") + change.name, "real_time");
    const double peer = reporter.Counter(std::string("FullBuild/") + change.name, "real_time");
    if (ours <= 0.0 || peer <= 0.0) continue;
    bench::PrintRow(std::string("setting change ") + change.name, "",
                    bench::Format("%.0f us", ours), bench::Format("full build %.0f us", peer),
                    bench::Format("%.2fx the full build", ours / peer), "", true);
  }
  benchmark::Shutdown();
  return 0;
}
