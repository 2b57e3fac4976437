// Process of the loaded plug-in through qvhost, for the four two-microphone methods with and
// without the cepstral pre-filter, at 4 microphones 0.05 m apart, 1024-sample blocks, 48 kHz
// and 4096-sample host buffers of active broadband sound. The peer, timed in the same process,
// is FFTW doing the transforms the plain method needs per buffer (two forward and one inverse
// real transform of 1024 points per block). After the usual output it prints
//   code,prefilter,us_per_buffer,realtime_factor,ours_over_fftw_transforms
// from the medians of the repetitions; the real-time factor is seconds of audio per CPU second.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qvhost/qvhost.h"

namespace {

constexpr int32_t kMics = 4;
constexpr int32_t kBlock = 1024;
constexpr int32_t kBuffer = 4096;
constexpr int32_t kRate = 48000;
constexpr double kSpacing = 0.05;
constexpr double kBufferSeconds = static_cast<double>(kBuffer) / kRate;

const qvhost::Library& Plugin() {
  static const qvhost::Library library(BS_PLUGIN_PATH);
  return library;
}

// A source at 20 degrees: microphone m hears the noise m * 2 samples after microphone 0, at
// 16-bit scale so that every block is active.
std::vector<std::vector<double>> Sound() {
  std::mt19937 generator(3);
  std::normal_distribution<double> normal(0.0, 6000.0);
  const int32_t samples = kBuffer + 16;
  std::vector<double> source(static_cast<size_t>(samples));
  for (double& v : source) v = normal(generator);
  std::vector<std::vector<double>> mics(kMics);
  for (int32_t m = 0; m < kMics; ++m) {
    mics[static_cast<size_t>(m)].assign(source.begin() + 16 - 2 * m,
                                        source.begin() + 16 - 2 * m + kBuffer);
  }
  return mics;
}

void Process(benchmark::State& state) {
  const auto code = static_cast<int32_t>(state.range(0));
  const auto prefilter = static_cast<uint8_t>(state.range(1));
  qvhost::HostAnswers answers;
  answers.bufferLength = kBuffer;
  answers.sampleRate = kRate;
  auto instance = Plugin().Create(answers);
  instance->SetDouble(3, kSpacing);
  instance->SetInt(4, code);
  instance->SetByte(5, prefilter);
  instance->AdoptPinFormats(kMics, kMics + 2);
  // One buffer of sound, processed again and again: the work per buffer does not depend on
  // what the blocks hold as long as they are active.
  const auto sound = Sound();
  for (int32_t m = 0; m < kMics; ++m) {
    std::copy(sound[static_cast<size_t>(m)].begin(), sound[static_cast<size_t>(m)].end(),
              instance->input(m).begin());
  }
  for (auto _ : state) {
    instance->Process();
    benchmark::ClobberMemory();
  }
  state.counters["realtime_factor"] = benchmark::Counter(
      kBufferSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The transforms of one buffer of the plain method, with FFTW_MEASURE plans.
void FftwTransforms(benchmark::State& state) {
  double* a = fftw_alloc_real(kBlock);
  double* b = fftw_alloc_real(kBlock);
  double* r = fftw_alloc_real(kBlock);
  fftw_complex* xa = fftw_alloc_complex(kBlock / 2 + 1);
  fftw_complex* xb = fftw_alloc_complex(kBlock / 2 + 1);
  fftw_plan forwardA = fftw_plan_dft_r2c_1d(kBlock, a, xa, FFTW_MEASURE);
  fftw_plan forwardB = fftw_plan_dft_r2c_1d(kBlock, b, xb, FFTW_MEASURE);
  fftw_plan inverse = fftw_plan_dft_c2r_1d(kBlock, xa, r, FFTW_MEASURE);
  std::mt19937 generator(4);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int32_t i = 0; i < kBlock; ++i) {
    a[i] = normal(generator);
    b[i] = normal(generator);
  }
  for (auto _ : state) {
    for (int32_t block = 0; block < kBuffer / kBlock; ++block) {
      fftw_execute(forwardA);
      fftw_execute(forwardB);
      fftw_execute(inverse);
      benchmark::DoNotOptimize(r);
      benchmark::ClobberMemory();
    }
  }
  state.counters["realtime_factor"] = benchmark::Counter(
      kBufferSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  fftw_destroy_plan(inverse);
  fftw_destroy_plan(forwardB);
  fftw_destroy_plan(forwardA);
  fftw_free(xb);
  fftw_free(xa);
  fftw_free(r);
  fftw_free(b);
  fftw_free(a);
}

BENCHMARK(Process)->ArgsProduct({{1, 2, 4, 64}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(FftwTransforms)->Unit(benchmark::kMicrosecond);

// Collects the median CPU time per buffer of each run while printing as usual.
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
      std::string key = run.run_name.function_name;
      if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
      cpuMicroseconds_[key] = run.GetAdjustedCPUTime();
    }
  }

  void PrintTable() const {
    const auto peer = cpuMicroseconds_.find("FftwTransforms");
    if (peer == cpuMicroseconds_.end()) return;
    std::printf("\ncode,prefilter,us_per_buffer,realtime_factor,ours_over_fftw_transforms\n");
    for (int code : {1, 2, 4, 64}) {
      for (int prefilter : {0, 1}) {
        const auto found = cpuMicroseconds_.find("Process/" + std::to_string(code) + "/" +
                                                 std::to_string(prefilter));
        if (found == cpuMicroseconds_.end()) continue;
        const double us = found->second;
        std::printf("%d,%d,%.1f,%.0f,%.2f\n", code, prefilter, us, kBufferSeconds * 1e6 / us,
                    us / peer->second);
      }
    }
    std::printf("fftw_transforms,-,%.1f,%.0f,1.00\n", peer->second,
                kBufferSeconds * 1e6 / peer->second);
  }

 private:
  std::map<std::string, double> cpuMicroseconds_;
  bool seenMedian_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
