// Real-time factor of Process for the multichannel methods (codes 16, 8 and 32) at 4, 8 and 16
// microphones (48 kHz, spacing 0.05 m so maxLag 7, block 1024, update interval 1), and the cost
// of one per-sample matrix score against its step-by-step transcription on the documented
// routines, timed in the same process. After the usual output it prints
//   code,mics,realtime_factor,target,factor_over_target
//   step,mics,ours_ns,transcribed_ns,transcribed_over_ours
// from the medians of the repetitions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/coefficient_score.h"
#include "engine/entropy_score.h"
#include "engine/process_cycle.h"
#include "engine/spatial_correlation.h"
#include "matrix_score_reference.h"
#include "test_effect.h"

namespace {

constexpr int32_t kRate = 48000;
constexpr int32_t kHostBuffer = 4096;
// The cast keeps the division in floating point: 4096 / 48000 is about 0.0853 s, where integers
// would give 0.
constexpr double kBufferSeconds = static_cast<double>(kHostBuffer) / kRate;

// The documented pair baselines, which the engine reads but does not build.
void SetBaselines(EffectState& e) {
  const Settings& s = e.settings;
  double sum = 0.0;
  int32_t p = 0;
  // Pairs are numbered from the last microphone backwards, and the storage index p has to follow
  // that order. For 4 microphones it runs (2,3), (1,2), (1,3), (0,1), (0,2), (0,3), giving -0.05,
  // -0.05, -0.10, -0.05, -0.10, -0.15 m at 0.05 m spacing.
  for (int32_t i = s.numMics - 1; i >= 0; --i) {
    for (int32_t j = i + 1; j < s.numMics; ++j, ++p) {
      e.storage.pairBaselines[p] = (i - j) * s.micDistance;
      sum += e.storage.pairBaselines[p] * e.storage.pairBaselines[p];
    }
  }
  // The squares of those six baselines sum to 0.05, so the inverse is 20. At least two microphones
  // are needed, or the sum stays 0.
  e.storage.baselineNormInverse = 1.0 / sum;
}

// Parallel pins holding noise that reaches microphone m 3 m samples after microphone 0.
struct Pins {
  explicit Pins(int32_t mics) {
    std::mt19937 gen(3);
    std::normal_distribution<double> normal;
    // The extra 3 * mics samples leave room for the shifts. With 4 microphones, channel 0 starts
    // at offset 12 and ends exactly at the end of source, while channel 3 starts at 3, so a value
    // at t in channel 0 appears at t + 9 in channel 3.
    std::vector<double> source(kHostBuffer + 3 * mics);
    for (double& v : source) v = normal(gen);
    for (int32_t m = 0; m < mics; ++m) {
      inputs.emplace_back(source.begin() + 3 * (mics - m),
                          source.begin() + 3 * (mics - m) + kHostBuffer);
      outputs.emplace_back(kHostBuffer);
    }
    // The 1024 repeats the blockLength set in ProcessBuffer, so the two have to change together: 4
    // * (4096 / 1024) gives 16 values, four per block.
    outputs.emplace_back(4 * (kHostBuffer / 1024));
    outputs.emplace_back(1);
    for (auto& b : inputs) inputPins.push_back(QVPin{b.data()});
    for (auto& b : outputs) outputPins.push_back(QVPin{b.data()});
    // Addresses are taken only once the pin vectors are full, because a growing vector moves its
    // elements and would leave these pointers dangling. A copied Pins would still point into the
    // original.
    for (auto& p : inputPins) inputList.push_back(&p);
    for (auto& p : outputPins) outputList.push_back(&p);
  }
  std::vector<std::vector<double>> inputs, outputs;
  std::vector<QVPin> inputPins, outputPins;
  std::vector<QVPin*> inputList, outputList;
};

void ProcessBuffer(benchmark::State& state) {
  TestShape shape;
  shape.algorithm = static_cast<int32_t>(state.range(0));
  shape.numMics = static_cast<int32_t>(state.range(1));
  shape.micDistance = 0.05;
  shape.sampleRate = kRate;
  shape.blockLength = 1024;
  shape.hostBufferLength = kHostBuffer;
  TestEffect t(shape);
  // This writes into the storage of t.e and reads its settings, so it has to follow the
  // construction of t.
  SetBaselines(t.e);
  // Every block counts as active, so every block runs the method.
  t.e.processing.noiseEnergy = t.e.processing.noiseEnergyFloor = 1e-9;
  Pins pins(shape.numMics);
  for (auto _ : state) {
    // Each iteration feeds the same buffer to the same effect, so whatever state Process keeps
    // carries over from one iteration to the next.
    Process(t.e, pins.inputList.data(), pins.outputList.data());
    benchmark::DoNotOptimize(t.e.processing.doaOutput);
  }
  // kIsRate divides the audio seconds by the measured CPU time: 1000 iterations are 85.3 s of
  // audio, and if they take 0.5 s the factor is about 171.
  state.counters["realtime_factor"] = benchmark::Counter(
      kBufferSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// The code comes first and the microphone count second, which gives names such as
// ProcessBuffer/16/4; PrintTables looks its rows up in that order.
BENCHMARK(ProcessBuffer)
    ->ArgsProduct({{AlgorithmTimeDelay, AlgorithmCorrelationCoefficient, AlgorithmMinimumEntropy},
                   {4, 8, 16}})
    ->Unit(benchmark::kMillisecond);

// A smoothed matrix after a few hundred updates from correlated noise, and the last sample.
struct StepInput {
  explicit StepInput(int32_t mics) : m(mics), s(mics * mics, 0.0), x(mics) {
    std::mt19937 gen(9);
    std::normal_distribution<double> normal;
    for (int step = 0; step < 400; ++step) {
      const double common = normal(gen);
      // Two channels share a part of variance 1 and each adds its own of variance 0.25, so they
      // correlate at about 1 / 1.25 = 0.8. Without the separate part all channels would be equal
      // and the matrix singular.
      for (int32_t a = 0; a < m; ++a) x[a] = common + 0.5 * normal(gen);
      // The matrix is both source and destination, so each update replaces the previous one in
      // place.
      UpdateCorrelationMatrix(x.data(), m, 0.95, s.data(), s.data());
    }
  }
  int32_t m;
  std::vector<double> s, x;
};

EntropyModel Model(int32_t m) {
  // This is an integer division, exact for the even counts used here: -1, -3 and -7 for 4, 8 and
  // 16 microphones. An odd count would be truncated towards zero.
  return EntropyModel{(2 - m) / 2, LogEntropyConstant(EntropyConstantFor(m), m), 0.95};
}

void OursCoefficientStep(benchmark::State& state) {
  StepInput in(static_cast<int32_t>(state.range(0)));
  // The scratch matrix is allocated once, outside the timed loop.
  std::vector<double> work(in.m * in.m);
  for (auto _ : state)
    benchmark::DoNotOptimize(NormalisedDeterminant(in.s.data(), in.m, work.data()));
}
void TranscribedCoefficientStep(benchmark::State& state) {
  StepInput in(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(reference::CoefficientDeterminant(in.s, in.m));
}
void OursEntropyStep(benchmark::State& state) {
  StepInput in(static_cast<int32_t>(state.range(0)));
  const EntropyModel model = Model(in.m);
  std::vector<double> factor(in.m * in.m), rowSums(in.m);
  // lq and lb outlive the iterations, so each call receives what the last one left there. The
  // transcribed step starts them at 0 as well.
  double lq = 0.0, lb = 0.0, value = 0.0;
  for (auto _ : state) {
    EntropySample(in.s.data(), in.x.data(), in.m, model, &lq, &lb, factor.data(), rowSums.data(),
                  &value);
    benchmark::DoNotOptimize(value);
  }
}
void TranscribedEntropyStep(benchmark::State& state) {
  StepInput in(static_cast<int32_t>(state.range(0)));
  const EntropyModel model = Model(in.m);
  double lq = 0.0, lb = 0.0, value = 0.0;
  for (auto _ : state) {
    reference::EntropySample(in.s, in.x, in.m, model, &lq, &lb, &value);
    benchmark::DoNotOptimize(value);
  }
}
// The part of the name after Ours or Transcribed and the argument must match within a pair, since
// PrintTables joins the two times by them.
BENCHMARK(OursCoefficientStep)->Arg(4)->Arg(8)->Arg(16);
BENCHMARK(TranscribedCoefficientStep)->Arg(4)->Arg(8)->Arg(16);
BENCHMARK(OursEntropyStep)->Arg(4)->Arg(8)->Arg(16);
BENCHMARK(TranscribedEntropyStep)->Arg(4)->Arg(8)->Arg(16);

// Collects the medians (or the single runs without repetitions) while printing as usual.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      // Single runs count only until the first median arrives. A benchmark's own median replaces
      // the values its repetitions stored under the same key; without repetitions the single run
      // stays.
      if (!median && seenMedian_) continue;
      seenMedian_ = seenMedian_ || median;
      // The key is built from the function name and arguments alone, so suffixes such as the
      // repetition count do not disturb the lookups.
      const std::string key = run.run_name.function_name + "/" + run.run_name.args;
      // This is the time per iteration in the benchmark's own unit: nanoseconds by default for the
      // step benchmarks, milliseconds for ProcessBuffer, whose time is not printed.
      times_[key] = run.GetAdjustedCPUTime();
      const auto rtf = run.counters.find("realtime_factor");
      if (rtf != run.counters.end()) factors_[key] = rtf->second.value;
    }
  }
  void PrintTables() const {
    struct Target {
      int32_t code, mics;
      double target;
    };
    std::printf("\ncode,mics,realtime_factor,target,factor_over_target\n");
    // A target of 0 means none, and the row then shows dashes instead of dividing by it. A factor
    // of 650 for code 16 at 4 microphones prints as 16,4,650.0,500,1.30.
    for (Target t : {Target{16, 4, 500}, Target{16, 8, 0}, Target{16, 16, 40}, Target{8, 4, 20},
                     Target{8, 8, 0}, Target{8, 16, 2}, Target{32, 4, 8}, Target{32, 8, 0},
                     Target{32, 16, 1}}) {
      const auto f =
          factors_.find("ProcessBuffer/" + std::to_string(t.code) + "/" + std::to_string(t.mics));
      // A benchmark that was filtered out or failed has no entry, and its row is left out.
      if (f == factors_.end()) continue;
      if (t.target > 0) {
        std::printf("%d,%d,%.1f,%.0f,%.2f\n", t.code, t.mics, f->second, t.target,
                    f->second / t.target);
      } else {
        std::printf("%d,%d,%.1f,-,-\n", t.code, t.mics, f->second);
      }
    }
    std::printf("\nstep,mics,ours_ns,transcribed_ns,transcribed_over_ours\n");
    for (const char* step : {"CoefficientStep", "EntropyStep"}) {
      for (int mics : {4, 8, 16}) {
        const auto ours = times_.find(std::string("Ours") + step + "/" + std::to_string(mics));
        const auto peer =
            times_.find(std::string("Transcribed") + step + "/" + std::to_string(mics));
        if (ours == times_.end() || peer == times_.end()) continue;
        // A ratio above 1 means our step is faster: 250 ns against 1000 ns prints 4.00.
        std::printf("%s,%d,%.1f,%.1f,%.2f\n", step, mics, ours->second, peer->second,
                    peer->second / ours->second);
      }
    }
  }

 private:
  std::map<std::string, double> times_, factors_;
  bool seenMedian_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The tables read the maps that ReportRuns fills, so they can be printed only after the run.
  reporter.PrintTables();
  benchmark::Shutdown();
  return 0;
}
