// How long the two heaviest setting changes take, each against its peer, building the whole
// working storage of the same final configuration from nothing, timed in the same process:
//   "Num Mic" 4 -> 64 (rebuilds the pair, lag, microphone and history groups)
//   "Signal Length" 1024 -> 16384 with a 16384-sample host buffer (block, microphone, history)
// After the usual Google Benchmark output it prints, from the medians of the repetitions:
//   change,change_us,full_build_us,change_over_full_build
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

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

// Collects the medians (or the single runs without repetitions) while printing as usual.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      if (!median && seenMedian_) continue;
      seenMedian_ = seenMedian_ || median;
      seconds_[run.run_name.function_name] =
          run.GetAdjustedRealTime() * 1e-6;  // reported in microseconds
    }
  }

  void PrintRatios() const {
    std::printf("\nchange,change_us,full_build_us,change_over_full_build\n");
    for (const Change& change : kChanges) {
      const auto ours = seconds_.find(std::string("Change/") + change.name);
      const auto peer = seconds_.find(std::string("FullBuild/") + change.name);
      if (ours == seconds_.end() || peer == seconds_.end()) continue;
      std::printf("%s,%.1f,%.1f,%.2f\n", change.name, ours->second * 1e6, peer->second * 1e6,
                  ours->second / peer->second);
    }
  }

 private:
  std::map<std::string, double> seconds_;
  bool seenMedian_ = false;
};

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
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
