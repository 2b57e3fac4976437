// Process of the loaded plug-in through qvhost, for every method at 4, 16 and 32 microphones
// 0.05 m apart (and the phase transform with the cepstral pre-filter at 4), 1024-sample blocks,
// update interval 1, 48 kHz, 4096-sample host buffers of active broadband sound. The phase
// transform and the time-delay method are paired in one run with their floor: FFTW (with
// FFTW_MEASURE plans) doing only the transforms the method needs per buffer. After the usual
// output it prints the summary rows: the real-time factor (seconds of audio per second of one
// core) against its target, and for the paired ones our time over the transforms' time.
#include <fftw3.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "qvhost/qvhost.h"

namespace {

constexpr int32_t kBlock = 1024;
constexpr int32_t kBuffer = 4096;
constexpr int32_t kRate = 48000;
constexpr double kSpacing = 0.05;
constexpr double kBufferSeconds = static_cast<double>(kBuffer) / kRate;

const qvhost::Library& Plugin() {
  static const qvhost::Library library(BS_PLUGIN_PATH);
  return library;
}

struct Case {
  const char* method;
  int32_t code;
  int32_t mics;
  uint8_t cepstral;
  double target;  // least real-time factor; 0 for none
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = [] {
    std::vector<Case> all;
    struct Method {
      const char* name;
      int32_t code;
      double targets[3];  // at 4, 16, 32 microphones
    };
    const Method methods[] = {{"gcc", 1, {0, 0, 0}},      {"scot", 2, {0, 0, 0}},
                              {"phat", 4, {3000, 0, 0}},  {"eckart", 64, {0, 0, 0}},
                              {"tde", 16, {800, 60, 0}},  {"mccc", 8, {60, 8, 1.5}},
                              {"entropy", 32, {20, 4, 1}}};
    for (const Method& m : methods) {
      const int32_t mics[3] = {4, 16, 32};
      for (int i = 0; i < 3; ++i) all.push_back({m.name, m.code, mics[i], 0, m.targets[i]});
    }
    all.push_back({"phat+cepstral", 4, 4, 1, 500});
    return all;
  }();
  return cases;
}

std::string Name(const Case& c) {
  return std::string("Process/") + c.method + "/" + std::to_string(c.mics);
}

// A source at about 20 degrees: microphone m hears the noise 2 m samples after microphone 0, at
// 16-bit scale so that every block is active.
std::unique_ptr<qvhost::Instance> Loaded(const Case& c) {
  qvhost::HostAnswers answers;
  answers.bufferLength = kBuffer;
  answers.sampleRate = kRate;
  auto instance = Plugin().Create(answers);
  instance->SetInt(0, c.mics);
  instance->SetDouble(3, kSpacing);
  instance->SetInt(9, kBlock);
  instance->SetInt(4, c.code);
  instance->SetByte(5, c.cepstral);
  instance->AdoptPinFormats(c.mics, c.mics + 2);
  const int32_t lead = 2 * c.mics;
  const std::vector<double> source = bench::Random(static_cast<size_t>(kBuffer + lead), 3);
  for (int32_t m = 0; m < c.mics; ++m) {
    auto& pin = instance->input(m);
    for (int32_t t = 0; t < kBuffer; ++t)
      pin[static_cast<size_t>(t)] = 10000.0 * source[t + lead - 2 * m];
  }
  return instance;
}

// FFTW doing the transforms of one buffer of the method: per block a forward transform of every
// microphone the method reads and an inverse one per pair it correlates.
struct FftwFloor {
  FftwFloor(int32_t forwards, int32_t inverses) : forwards(forwards), inverses(inverses) {
    in = fftw_alloc_real(kBlock);
    out = fftw_alloc_real(kBlock);
    spectrum = fftw_alloc_complex(kBlock / 2 + 1);
    forward = fftw_plan_dft_r2c_1d(kBlock, in, spectrum, FFTW_MEASURE);
    inverse = fftw_plan_dft_c2r_1d(kBlock, spectrum, out, FFTW_MEASURE);
    const std::vector<double> values = bench::Random(kBlock, 4);
    std::copy(values.begin(), values.end(), in);
  }
  ~FftwFloor() {
    fftw_destroy_plan(inverse);
    fftw_destroy_plan(forward);
    fftw_free(spectrum);
    fftw_free(out);
    fftw_free(in);
  }
  void Buffer() {
    for (int32_t block = 0; block < kBuffer / kBlock; ++block) {
      for (int32_t f = 0; f < forwards; ++f) fftw_execute(forward);
      for (int32_t i = 0; i < inverses; ++i) fftw_execute(inverse);
      benchmark::DoNotOptimize(out);
      benchmark::ClobberMemory();
    }
  }
  int32_t forwards, inverses;
  double *in, *out;
  fftw_complex* spectrum;
  fftw_plan forward, inverse;
};

bool HasFloor(const Case& c) { return c.code == 4 || c.code == 16; }

void Process(benchmark::State& state, Case c) {
  auto instance = Loaded(c);
  auto ours = [&] {
    instance->Process();
    benchmark::ClobberMemory();
  };
  if (!HasFloor(c)) {
    bench::TimeAlone(state, ours);
    return;
  }
  // The phase transform correlates the outer pair; the time-delay method every pair.
  const int32_t forwards = c.code == 16 ? c.mics : 2;
  const int32_t inverses = c.code == 16 ? c.mics * (c.mics - 1) / 2 : 1;
  FftwFloor floor(forwards, inverses);
  bench::TimePaired(state, ours, [&] { floor.Buffer(); });
}

}  // namespace

int main(int argc, char** argv) {
  for (const Case& c : Cases()) {
    benchmark::RegisterBenchmark(Name(c).c_str(), Process, c)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nSUMMARY\n");
  for (const Case& c : Cases()) {
    const double ours = reporter.Counter(Name(c), "ours_ns");
    if (ours <= 0.0) continue;
    const double factor = kBufferSeconds / (ours * 1e-9);
    const double peer = reporter.Counter(Name(c), "peer_ns");
    bench::PrintRow(
        std::string(c.method) + " real-time factor", "M = " + std::to_string(c.mics),
        bench::Format("%.0f us/buffer", ours * 1e-3),
        peer > 0.0 ? bench::Format("FFTW transforms %.0f us", peer * 1e-3) : "",
        bench::Format(factor >= 10 ? "%.0fx" : "%.2fx", factor) +
            (peer > 0.0 ? bench::Format(" (%.2fx the transforms)", ours / peer) : ""),
        c.target > 0 ? bench::Format(c.target >= 10 ? ">= %.0fx" : ">= %.1fx", c.target) : "",
        factor >= c.target);
  }
  benchmark::Shutdown();
  return 0;
}
