// Our real transforms against FFTW's (FFTW_MEASURE plans), paired in one run on the same data,
// for N = 16 .. 65536 in both directions with the kernel a set-up chooses here, and at N = 1024
// and 4096 with every kernel this machine runs. After the usual Google Benchmark output it
// prints the summary rows: time per transform of both, the ratio of medians and its target.
//
// Both sides transform from one array into another and leave the source as it was: FFTW's
// inverse plans are made with FFTW_PRESERVE_INPUT for that.
#include <fftw3.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "dsp/fft.h"
#include "dsp/fft_kernel.h"

namespace {

constexpr int kFirstOrder = 4;
constexpr int kLastOrder = 16;

struct Case {
  int order;
  bool inverse;
  dsp::FftKernelId kernel;
};

void RealTransform(benchmark::State& state, Case c) {
  const size_t n = size_t{1} << c.order;
  dsp::RealFftSetup* setup = nullptr;
  dsp::RealFftCreate(&setup, c.order, dsp::kFftScaleInverse, dsp::kFftNoHint);
  if (!dsp::UseFftKernel(setup, c.kernel)) {
    state.SkipWithError("kernel not available");
    dsp::RealFftDestroy(setup);
    return;
  }
  int32_t bytes = 0;
  dsp::RealFftWorkSize(setup, &bytes);
  std::vector<uint8_t> work(static_cast<size_t>(bytes));
  uint8_t* area = work.empty() ? nullptr : work.data();
  bench::AlignedDoubles in(n), out(n);
  const std::vector<double> values = bench::Random(n);
  std::copy(values.begin(), values.end(), in.data);

  double* fftwReal = fftw_alloc_real(n);
  fftw_complex* fftwComplex = fftw_alloc_complex(n / 2 + 1);
  fftw_plan plan =
      c.inverse ? fftw_plan_dft_c2r_1d(static_cast<int>(n), fftwComplex, fftwReal,
                                       FFTW_MEASURE | FFTW_PRESERVE_INPUT)
                : fftw_plan_dft_r2c_1d(static_cast<int>(n), fftwReal, fftwComplex, FFTW_MEASURE);
  // The same values for FFTW (planning overwrote its arrays); a Hermitian spectrum for c2r.
  std::copy(values.begin(), values.end(), fftwReal);
  for (size_t k = 0; k <= n / 2; ++k) {
    fftwComplex[k][0] = values[(2 * k) % n];
    fftwComplex[k][1] = k == 0 || k == n / 2 ? 0.0 : values[(2 * k + 1) % n];
  }

  auto ours = [&] {
    if (c.inverse) {
      dsp::RealFftInverse(in.data, out.data, setup, area);
    } else {
      dsp::RealFftForward(in.data, out.data, setup, area);
    }
    benchmark::DoNotOptimize(out.data);
    benchmark::ClobberMemory();
  };
  auto peer = [&] {
    fftw_execute(plan);
    benchmark::DoNotOptimize(fftwReal);
    benchmark::DoNotOptimize(fftwComplex);
    benchmark::ClobberMemory();
  };
  bench::TimePaired(state, ours, peer);

  fftw_destroy_plan(plan);
  fftw_free(fftwComplex);
  fftw_free(fftwReal);
  dsp::RealFftDestroy(setup);
}

std::string Name(const Case& c) {
  return std::string(c.inverse ? "RealInverse" : "RealForward") + "/" +
         dsp::FftKernelName(c.kernel) + "/" + std::to_string(1 << c.order);
}

double Target(int order) { return order == 10 || order == 12 ? 1.0 : 1.5; }

}  // namespace

int main(int argc, char** argv) {
  const dsp::FftKernelId chosen = dsp::WidestFftKernel();
  std::vector<Case> cases;
  for (bool inverse : {false, true}) {
    for (int order = kFirstOrder; order <= kLastOrder; ++order)
      cases.push_back({order, inverse, chosen});
  }
  for (bool inverse : {false, true}) {
    for (int order : {10, 12}) {
      for (int32_t id = 0; id < dsp::FftKernelCount; ++id) {
        const auto kernel = static_cast<dsp::FftKernelId>(id);
        if (kernel != chosen && dsp::FftKernelFor(kernel) != nullptr)
          cases.push_back({order, inverse, kernel});
      }
    }
  }
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(Name(c).c_str(), RealTransform, c)
        ->UseManualTime()
        ->Unit(benchmark::kNanosecond);
  }
  benchmark::Initialize(&argc, argv);
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nSUMMARY\n");
  for (const Case& c : cases) {
    const double ours = reporter.Counter(Name(c), "ours_ns");
    const double peer = reporter.Counter(Name(c), "peer_ns");
    if (ours <= 0.0 || peer <= 0.0) continue;
    const double ratio = ours / peer;
    const bool targeted = c.kernel == chosen;
    bench::PrintRow(std::string(c.inverse ? "real inverse" : "real forward") + " (" +
                        dsp::FftKernelName(c.kernel) + ")",
                    "N = " + std::to_string(1 << c.order), bench::Format("%.0f ns", ours),
                    bench::Format("%.0f ns", peer), bench::Format("%.2fx FFTW", ratio),
                    targeted ? bench::Format("<= %.1fx", Target(c.order)) : "",
                    ratio <= Target(c.order));
  }
  benchmark::Shutdown();
  return 0;
}
