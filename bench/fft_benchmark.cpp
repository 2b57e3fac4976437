// Time per transform of our real forward, real inverse and complex forward transforms against
// FFTW with FFTW_MEASURE plans, for N = 64 .. 65536, run in one process. After the usual
// Google Benchmark output it prints one line per transform and length:
//   transform,n,ours_ns,fftw_ns,ours_over_fftw
// from the medians of the repetitions, so a noisy machine slows both sides alike.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dsp/allocator.h"
#include "dsp/fft.h"

namespace {

constexpr int kFirstOrder = 6;
constexpr int kLastOrder = 16;
constexpr int kOrderStep = 2;

std::vector<double> Random(size_t count) {
  std::mt19937 generator(5);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> values(count);
  for (double& v : values) v = uniform(generator);
  return values;
}

// 64-byte aligned doubles from our allocator, as the plug-in's storage is.
struct Buffer {
  explicit Buffer(size_t count)
      : data(static_cast<double*>(dsp::AlignedAlloc(static_cast<int32_t>(count * 8)))) {}
  ~Buffer() { dsp::AlignedFree(data); }
  double* data;
};

struct OurReal {
  explicit OurReal(int order) {
    dsp::RealFftCreate(&setup, order, 2, 0);
    int32_t bytes = 0;
    dsp::RealFftWorkSize(setup, &bytes);
    work.resize(static_cast<size_t>(bytes));
  }
  ~OurReal() { dsp::RealFftDestroy(setup); }
  uint8_t* area() { return work.empty() ? nullptr : work.data(); }
  dsp::RealFftSetup* setup = nullptr;
  std::vector<uint8_t> work;
};

void OursRealForward(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const size_t n = size_t{1} << order;
  OurReal fft(order);
  Buffer in(n), out(n);
  const std::vector<double> values = Random(n);
  std::copy(values.begin(), values.end(), in.data);
  for (auto _ : state) {
    dsp::RealFftForward(in.data, out.data, fft.setup, fft.area());
    benchmark::DoNotOptimize(out.data);
    benchmark::ClobberMemory();
  }
}

void OursRealInverse(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const size_t n = size_t{1} << order;
  OurReal fft(order);
  Buffer in(n), out(n);
  const std::vector<double> values = Random(n);
  std::copy(values.begin(), values.end(), in.data);
  for (auto _ : state) {
    dsp::RealFftInverse(in.data, out.data, fft.setup, fft.area());
    benchmark::DoNotOptimize(out.data);
    benchmark::ClobberMemory();
  }
}

void OursComplexForward(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const size_t n = size_t{1} << order;
  dsp::ComplexFftSetup* setup = nullptr;
  dsp::ComplexFftCreate(&setup, order, 2, 0);
  int32_t bytes = 0;
  dsp::ComplexFftWorkSize(setup, &bytes);
  std::vector<uint8_t> work(static_cast<size_t>(bytes));
  Buffer in(2 * n), out(2 * n);
  const std::vector<double> values = Random(2 * n);
  std::copy(values.begin(), values.end(), in.data);
  auto* src = reinterpret_cast<const dsp::Complex*>(in.data);
  auto* dst = reinterpret_cast<dsp::Complex*>(out.data);
  for (auto _ : state) {
    dsp::ComplexFftForward(src, dst, setup, work.empty() ? nullptr : work.data());
    benchmark::DoNotOptimize(out.data);
    benchmark::ClobberMemory();
  }
  dsp::ComplexFftDestroy(setup);
}

void FftwRealForward(benchmark::State& state) {
  const int n = 1 << state.range(0);
  double* in = fftw_alloc_real(static_cast<size_t>(n));
  fftw_complex* out = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
  fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
  const std::vector<double> values = Random(static_cast<size_t>(n));
  std::copy(values.begin(), values.end(), in);
  for (auto _ : state) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  fftw_free(out);
  fftw_free(in);
}

// FFTW's out-of-place c2r plans overwrite their input by default. Whichever of its two forms is
// faster serves as the peer: the input-preserving plan (our own semantics), or the default plan
// restored from a copy before every pass.
void FftwRealInverse(benchmark::State& state) {
  const int n = 1 << state.range(0);
  const size_t bins = static_cast<size_t>(n / 2 + 1);
  fftw_complex* in = fftw_alloc_complex(bins);
  fftw_complex* saved = fftw_alloc_complex(bins);
  double* out = fftw_alloc_real(static_cast<size_t>(n));
  const bool preserve = state.range(1) != 0;
  fftw_plan plan = fftw_plan_dft_c2r_1d(
      n, in, out, preserve ? FFTW_MEASURE | FFTW_PRESERVE_INPUT : FFTW_MEASURE);
  const std::vector<double> values = Random(2 * bins);
  std::copy(values.begin(), values.end(), &saved[0][0]);
  saved[0][1] = 0.0;
  saved[n / 2][1] = 0.0;
  std::copy(&saved[0][0], &saved[0][0] + 2 * bins, &in[0][0]);
  for (auto _ : state) {
    if (!preserve) std::copy(&saved[0][0], &saved[0][0] + 2 * bins, &in[0][0]);
    fftw_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  fftw_free(out);
  fftw_free(saved);
  fftw_free(in);
}

void FftwComplexForward(benchmark::State& state) {
  const int n = 1 << state.range(0);
  fftw_complex* in = fftw_alloc_complex(static_cast<size_t>(n));
  fftw_complex* out = fftw_alloc_complex(static_cast<size_t>(n));
  fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_MEASURE);
  const std::vector<double> values = Random(2 * static_cast<size_t>(n));
  std::copy(values.begin(), values.end(), &in[0][0]);
  for (auto _ : state) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  fftw_free(out);
  fftw_free(in);
}

#define BS_FFT_BENCHMARK(function) \
  BENCHMARK(function)->DenseRange(kFirstOrder, kLastOrder, kOrderStep)->Unit(benchmark::kNanosecond)

BS_FFT_BENCHMARK(OursRealForward);
BS_FFT_BENCHMARK(FftwRealForward);
BS_FFT_BENCHMARK(OursRealInverse);
BENCHMARK(FftwRealInverse)
    ->ArgsProduct({benchmark::CreateDenseRange(kFirstOrder, kLastOrder, kOrderStep), {0, 1}})
    ->Unit(benchmark::kNanosecond);
BS_FFT_BENCHMARK(OursComplexForward);
BS_FFT_BENCHMARK(FftwComplexForward);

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
      // With repetitions the run name carries no aggregate suffix; the key is function/order.
      std::string key = run.run_name.function_name;
      key += '/';
      key += run.run_name.args;
      times_[key] = run.GetAdjustedRealTime();
    }
  }

  void PrintRatios() const {
    std::printf("\ntransform,n,ours_ns,fftw_ns,ours_over_fftw\n");
    for (const char* transform : {"RealForward", "RealInverse", "ComplexForward"}) {
      for (int order = kFirstOrder; order <= kLastOrder; order += kOrderStep) {
        const double ours = Find("Ours", transform, order, "");
        const double fftw =
            std::min({Find("Fftw", transform, order, ""), Find("Fftw", transform, order, "/0"),
                      Find("Fftw", transform, order, "/1")});
        if (ours == kMissing || fftw == kMissing) continue;
        std::printf("%s,%d,%.1f,%.1f,%.2f\n", transform, 1 << order, ours, fftw, ours / fftw);
      }
    }
  }

 private:
  static constexpr double kMissing = 1e300;

  double Find(const char* side, const char* transform, int order, const char* variant) const {
    char key[64];
    std::snprintf(key, sizeof key, "%s%s/%d%s", side, transform, order, variant);
    const auto found = times_.find(key);
    return found == times_.end() ? kMissing : found->second;
  }

  std::map<std::string, double> times_;
  bool seenMedian_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
