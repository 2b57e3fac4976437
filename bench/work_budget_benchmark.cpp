// The work budget against the clock: for configurations from the lightest to beyond the budget,
// the estimated operations per second of audio, the real-time factor of Process on this machine
// (every block active) and the operations per second of CPU time that implies. The budget
// admits what one core runs in real time with a margin of 4 when every method's rate is at
// least a quarter of the budget. After the usual output it prints, from the medians:
//   config,work_per_second,budget_share,realtime_factor,operations_per_cpu_second
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "config/construction.h"
#include "config/property_handlers.h"
#include "config/work_budget.h"
#include "engine/process_cycle.h"

namespace {

// The rows of kConfigs fill these fields by position, so a field added or moved here must be
// matched in each row. The field types matter as well: Set passes a value by its address, so they
// decide how many bytes a property handler finds there.
struct Config {
  const char* name;
  int32_t code, mics;
  double spacing;
  int32_t rate, block, interval;
  uint8_t cepstral, whitening;
};

// The rows share a rate of 48000 and blocks of 1024, and the update interval is 1 except in the
// last, which uses 8. The name is also the key by which PrintTable finds the result.
const Config kConfigs[] = {
    {"phat_m4", 4, 4, 0.05, 48000, 1024, 1, 0, 0},
    {"phat_cepstral_m4", 4, 4, 0.05, 48000, 1024, 1, 1, 0},
    {"gcc_m2_100m", 1, 2, 100.0, 48000, 1024, 1, 0, 0},
    {"tde_m4", 16, 4, 0.05, 48000, 1024, 1, 0, 0},
    {"tde_m16", 16, 16, 0.05, 48000, 1024, 1, 0, 0},
    {"tde_m64", 16, 64, 0.05, 48000, 1024, 1, 0, 0},
    {"tde_m202", 16, 202, 0.05, 48000, 1024, 1, 0, 0},
    {"tde_m392", 16, 392, 0.05, 48000, 1024, 1, 0, 0},
    {"mccc_m4", 8, 4, 0.05, 48000, 1024, 1, 0, 0},
    {"mccc_m16", 8, 16, 0.05, 48000, 1024, 1, 0, 0},
    {"mccc_m32", 8, 32, 0.05, 48000, 1024, 1, 0, 0},
    {"mccc_m32_whitened", 8, 32, 0.05, 48000, 1024, 1, 0, 1},
    {"mccc_m64", 8, 64, 0.05, 48000, 1024, 1, 0, 0},
    {"mccc_m86", 8, 86, 0.05, 48000, 1024, 1, 0, 0},
    {"mccc_m8_1m", 8, 8, 1.0, 48000, 1024, 1, 0, 0},
    {"mccc_m4_5m", 8, 4, 5.0, 48000, 1024, 1, 0, 0},
    {"mccc_m4_3m", 8, 4, 3.0, 48000, 1024, 1, 0, 0},
    {"mccc_m8_5m", 8, 8, 5.0, 48000, 1024, 1, 0, 0},
    {"entropy_m4", 32, 4, 0.05, 48000, 1024, 1, 0, 0},
    {"entropy_m16", 32, 16, 0.05, 48000, 1024, 1, 0, 0},
    {"entropy_m32", 32, 32, 0.05, 48000, 1024, 1, 0, 0},
    {"entropy_m64", 32, 64, 0.05, 48000, 1024, 1, 0, 0},
    {"entropy_m86", 32, 86, 0.05, 48000, 1024, 1, 0, 0},
    {"entropy_m8_1m", 32, 8, 1.0, 48000, 1024, 1, 0, 0},
    {"entropy_m4_3m", 32, 4, 3.0, 48000, 1024, 1, 0, 0},
    {"entropy_m128_interval8", 32, 128, 0.02, 48000, 1024, 8, 0, 0},
};

constexpr int32_t kHostBuffer = 4096;

// Deriving from QVEffect lets the callback, which is handed a QVEffect pointer, cast back and read
// the rate of this configuration.
struct QuietHost : QVEffect {
  int32_t rate = 48000;
};

// Answers host queries: index 0 of QVCodeHostValue gives the buffer length, any other index the
// sample rate, and any other code gives 0. The cast holds only for effects that really are a
// QuietHost.
int32_t Answer(QVEffect* effect, int32_t code, int32_t a, intptr_t) {
  if (code != QVCodeHostValue) return 0;
  return a == 0 ? kHostBuffer : static_cast<QuietHost*>(effect)->rate;
}

// Parallel pins holding noise that reaches microphone m 3 m samples after microphone 0.
struct Pins {
  // The fixed seed gives each run the same noise. Microphone m starts 3 (mics - m) samples into
  // the source: with 4 microphones the starts are 12, 9, 6 and 3, and microphone 0 ends exactly at
  // the source's 4096 + 12 samples.
  explicit Pins(int32_t mics) {
    std::mt19937 gen(3);
    std::normal_distribution<double> normal;
    std::vector<double> source(kHostBuffer + 3 * mics);
    for (double& v : source) v = 1000.0 * normal(gen);
    for (int32_t m = 0; m < mics; ++m) {
      buffers.emplace_back(source.begin() + 3 * (mics - m),
                           source.begin() + 3 * (mics - m) + kHostBuffer);
    }
    for (int32_t m = 0; m < mics + 2; ++m) buffers.emplace_back(kHostBuffer);
    // The pins are complete before their addresses are taken below, because a growing vector may
    // move its elements. For the same reason nothing may be added to the vectors later, and a copy
    // of Pins would still point into the original.
    for (auto& b : buffers) pins.push_back(QVPin{b.data()});
    for (int32_t m = 0; m < mics; ++m) inputs.push_back(&pins[m]);
    for (int32_t m = 0; m < mics + 2; ++m) outputs.push_back(&pins[mics + m]);
  }
  std::vector<std::vector<double>> buffers;
  std::vector<QVPin> pins;
  std::vector<QVPin*> inputs, outputs;
};

// T is deduced from the argument, so the caller's type must be the one the property expects:
// double for the spacing, int32_t for counts, uint8_t for the two switches.
template <typename T>
void Set(EffectState& e, QVEffect* host, int32_t id, T value) {
  SetProperty(e, host, id, &value);
}

void ProcessConfig(benchmark::State& state, const Config* c) {
  QuietHost host{};
  host.hostCallback = Answer;
  host.rate = c->rate;
  EffectState e{};
  if (!ConstructEffectState(e, &host)) state.SkipWithError("construction failed");
  Set(e, &host, PropertyAlgorithm, c->code);
  Set(e, &host, PropertyNumMics, c->mics);
  Set(e, &host, PropertyMicDistance, c->spacing);
  Set(e, &host, PropertyBlockLength, c->block);
  Set(e, &host, PropertyUpdateInterval, c->interval);
  Set(e, &host, PropertyCepstralPrefilter, c->cepstral);
  Set(e, &host, PropertyPreWhitening, c->whitening);
  // After SkipWithError the timing loop runs no iterations, and the reporter leaves the run out of
  // the table.
  if (e.storageIncomplete) state.SkipWithError("storage incomplete");
  // Estimated after the last Set, so that it reflects the complete configuration.
  const double work = WorkPerSecond(e.settings);
  // Timed also beyond the budget, to show what the budget keeps from the host's thread.
  e.workOverBudget = false;
  // Every block counts as active, so every block runs the method.
  e.processing.noiseEnergy = e.processing.noiseEnergyFloor = 1e-9;
  Pins pins(c->mics);
  for (auto _ : state) {
    Process(e, pins.inputs.data(), pins.outputs.data());
    benchmark::DoNotOptimize(e.processing.doaOutput);
  }
  // Audio seconds per iteration. As a rate counter the total is divided by the measured CPU time:
  // 0.0853 s of audio processed in 1 ms gives a factor of about 85.
  const double seconds = static_cast<double>(kHostBuffer) / c->rate;
  state.counters["realtime_factor"] = benchmark::Counter(
      seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["work_per_second"] = work;
  ReleaseEffectState(e);
}

class TableReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps one row per benchmark. With three repetitions the first plain run stores a row, the next
  // two are skipped because the name is already seen, and the median then overwrites it. Without
  // repetitions the single run stands.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      if (!median && seen_.count(run.run_name.function_name) != 0) continue;
      seen_[run.run_name.function_name] = true;
      rows_[run.run_name.function_name] = {run.counters.at("work_per_second").value,
                                           run.counters.at("realtime_factor").value};
    }
  }
  void PrintTable() const {
    std::printf(
        "\nconfig,work_per_second,budget_share,realtime_factor,operations_per_cpu_second\n");
    // Walks kConfigs rather than the map, to print in table order instead of alphabetically.
    // Configurations that were filtered out or failed have no row and are passed over.
    for (const Config& c : kConfigs) {
      const auto row = rows_.find(std::string("Work/") + c.name);
      if (row == rows_.end()) continue;
      // Work per second of audio times seconds of audio per CPU second gives operations per CPU
      // second. A budget share above 1 marks a configuration beyond the budget.
      const double work = row->second.first, factor = row->second.second;
      std::printf("%s,%.3g,%.3f,%.3g,%.3g\n", c.name, work, work / kWorkBudgetPerSecond, factor,
                  work * factor);
    }
  }

 private:
  // Estimated work first, real-time factor second, keyed by the full name including the Work/
  // prefix.
  std::map<std::string, std::pair<double, double>> rows_;
  std::map<std::string, bool> seen_;
};

}  // namespace

int main(int argc, char** argv) {
  for (const Config& c : kConfigs) {
    // The pointer to c stays valid until the benchmarks run because kConfigs has static storage.
    // The Work/ prefix must match the one PrintTable looks up.
    benchmark::RegisterBenchmark((std::string("Work/") + c.name).c_str(), ProcessConfig, &c)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
