// What every benchmark program shares: paired timing of our code against its peer in one
// run, and the reporter that keeps each benchmark's median counters for the summary table.
//
// Paired timing: each iteration of a benchmark times a batch of calls of our code, then a batch
// of the peer's on the same data, so that both see the same state of a shared, noisy machine;
// the counters ours_ns and peer_ns are the medians over the batches of the time per call, and
// over the repetitions the reporter keeps the median of each. Their quotient is the ratio of
// medians the summary shows.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace bench {

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t half = values.size() / 2;
  return values.size() % 2 == 1 ? values[half] : 0.5 * (values[half - 1] + values[half]);
}

// Uniform values in [-1, 1) from a fixed seed.
inline std::vector<double> Random(size_t count, unsigned seed = 5) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> values(count);
  for (double& v : values) v = uniform(generator);
  return values;
}

// 64-byte aligned doubles, as the plug-in's storage is.
struct AlignedDoubles {
  explicit AlignedDoubles(size_t count)
      : data(
            static_cast<double*>(std::aligned_alloc(64, (count * sizeof(double) + 63) / 64 * 64))) {
  }
  ~AlignedDoubles() { std::free(data); }
  AlignedDoubles(const AlignedDoubles&) = delete;
  AlignedDoubles& operator=(const AlignedDoubles&) = delete;
  double* data;
};

// Calls per batch so that one batch of `call` lasts about a millisecond.
template <typename Call>
int64_t CallsPerBatch(Call& call) {
  using Clock = std::chrono::steady_clock;
  int64_t calls = 1;
  for (;;) {
    const auto start = Clock::now();
    for (int64_t i = 0; i < calls; ++i) call();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (seconds > 1e-3 || calls >= (int64_t{1} << 24)) return calls;
    calls *= 2;
  }
}

// Times `ours` and `peer` alternately, batch against batch; for a benchmark registered with
// UseManualTime. Sets the counters ours_ns and peer_ns (median time per call).
template <typename Ours, typename Peer>
void TimePaired(benchmark::State& state, Ours ours, Peer peer) {
  using Clock = std::chrono::steady_clock;
  const int64_t calls = std::max(CallsPerBatch(ours), CallsPerBatch(peer));
  std::vector<double> oursNs, peerNs;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int64_t i = 0; i < calls; ++i) ours();
    const auto t1 = Clock::now();
    for (int64_t i = 0; i < calls; ++i) peer();
    const auto t2 = Clock::now();
    oursNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / calls);
    peerNs.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count() / calls);
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
  }
  state.counters["ours_ns"] = Median(oursNs);
  state.counters["peer_ns"] = Median(peerNs);
}

// Times `ours` alone in batches; sets ours_ns (median time per call).
template <typename Ours>
void TimeAlone(benchmark::State& state, Ours ours) {
  using Clock = std::chrono::steady_clock;
  const int64_t calls = CallsPerBatch(ours);
  std::vector<double> oursNs;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int64_t i = 0; i < calls; ++i) ours();
    const auto t1 = Clock::now();
    oursNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / calls);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["ours_ns"] = Median(oursNs);
}

// Prints as the console reporter does and keeps, per benchmark name, the counters of its median
// aggregate (or of its single run when there are no repetitions), and its time as "real_time".
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      if (!median && medians_.count(name) != 0) continue;
      if (median) medians_.insert(name);
      auto& counters = counters_[name];
      for (const auto& [key, counter] : run.counters) counters[key] = counter.value;
      counters["real_time"] = run.GetAdjustedRealTime();  // in the benchmark's time unit
    }
  }

  // The counter of a benchmark, or a negative value when it did not run.
  double Counter(const std::string& name, const std::string& key) const {
    const auto found = counters_.find(name);
    if (found == counters_.end()) return -1.0;
    const auto value = found->second.find(key);
    return value == found->second.end() ? -1.0 : value->second;
  }

 private:
  std::map<std::string, std::map<std::string, double>> counters_;
  std::set<std::string> medians_;
};

// One row of the summary table, in Markdown; rows of all programs form one table in make bench.
inline void PrintRow(const std::string& what, const std::string& size, const std::string& ours,
                     const std::string& peer, const std::string& measure, const std::string& target,
                     bool met) {
  std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", what.c_str(), size.c_str(), ours.c_str(),
              peer.c_str(), measure.c_str(), target.c_str(),
              target.empty() ? "" : (met ? "met" : "MISSED"));
}

inline std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace bench
