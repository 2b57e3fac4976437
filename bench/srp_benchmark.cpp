// The srp method of analysis/ per host buffer (4096 samples, four 1024-sample blocks of active
// broadband sound from about 20 degrees, 0.05 m spacing) at 4, 8 and 16 microphones and 16 or
// 48 kHz, paired in one run with the plug-in's own all-pairs method (tde) through qvhost on the
// same samples. After the usual output it prints the summary rows: srp's real-time factor
// (seconds of audio per second of one core) against its target, and its time over tde's.
#include <memory>
#include <string>
#include <vector>

#include "analysis/srp_method.h"
#include "bench_support.h"
#include "qvhost/qvhost.h"

namespace {

constexpr int32_t kBlock = 1024;
constexpr int32_t kBuffer = 4096;
constexpr double kSpacing = 0.05;

const qvhost::Library& Plugin() {
  static const qvhost::Library library(BS_PLUGIN_PATH);
  return library;
}

struct Case {
  int32_t mics, rate, sources;
  double target;  // least real-time factor; 0 for none
};
const Case kCases[] = {{4, 16000, 1, 0}, {8, 16000, 1, 50}, {8, 16000, 2, 50},  {16, 16000, 1, 0},
                       {4, 48000, 1, 0}, {8, 48000, 1, 0},  {16, 48000, 1, 10}, {16, 48000, 2, 10}};

std::string Name(const Case& c) {
  return "Srp/" + std::to_string(c.mics) + "/" + std::to_string(c.rate) + "/" +
         std::to_string(c.sources);
}

// Noise reaching microphone m 2 m samples after microphone 0, at full scale 0.3: channel m of
// sample t at t * mics + m.
std::vector<double> Sound(int32_t mics) {
  const int32_t lead = 2 * mics;
  const std::vector<double> source = bench::Random(static_cast<size_t>(kBuffer + lead), 3);
  std::vector<double> x(static_cast<size_t>(kBuffer) * mics);
  for (int32_t t = 0; t < kBuffer; ++t)
    for (int32_t m = 0; m < mics; ++m) x[t * mics + m] = 0.3 * source[t + lead - 2 * m];
  return x;
}

void Srp(benchmark::State& state, Case c) {
  analysis::SrpSettings s;
  s.mics = c.mics;
  s.spacing = kSpacing;
  s.sampleRate = c.rate;
  s.blockLength = kBlock;
  s.sources = c.sources;
  analysis::SrpMethod method(s);
  const std::vector<double> x = Sound(c.mics);

  qvhost::HostAnswers answers;
  answers.bufferLength = kBuffer;
  answers.sampleRate = c.rate;
  auto tde = Plugin().Create(answers);
  tde->SetInt(0, c.mics);
  tde->SetDouble(3, kSpacing);
  tde->SetInt(9, kBlock);
  tde->SetInt(8, c.sources);
  tde->SetInt(4, 16);
  tde->AdoptPinFormats(c.mics, c.mics + 2);
  for (int32_t m = 0; m < c.mics; ++m) {
    auto& pin = tde->input(m);
    for (int32_t t = 0; t < kBuffer; ++t) pin[static_cast<size_t>(t)] = 32768.0 * x[t * c.mics + m];
  }

  auto ours = [&] {
    for (int32_t b = 0; b < kBuffer / kBlock; ++b)
      method.ProcessBlock(x.data() + static_cast<size_t>(b) * kBlock * c.mics, c.mics, 1);
    benchmark::DoNotOptimize(method.directions());
    benchmark::ClobberMemory();
  };
  auto peer = [&] {
    tde->Process();
    benchmark::ClobberMemory();
  };
  bench::TimePaired(state, ours, peer);
}

}  // namespace

int main(int argc, char** argv) {
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark(Name(c).c_str(), Srp, c)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nSUMMARY\n");
  for (const Case& c : kCases) {
    const double ours = reporter.Counter(Name(c), "ours_ns");
    if (ours <= 0.0) continue;
    const double factor = static_cast<double>(kBuffer) / c.rate / (ours * 1e-9);
    const double peer = reporter.Counter(Name(c), "peer_ns");
    bench::PrintRow("srp real-time factor",
                    "M = " + std::to_string(c.mics) + ", " + std::to_string(c.rate / 1000) +
                        " kHz, K = " + std::to_string(c.sources),
                    bench::Format("%.0f us/buffer", ours * 1e-3),
                    peer > 0.0 ? bench::Format("plug-in tde %.0f us", peer * 1e-3) : "",
                    bench::Format("%.0fx", factor) +
                        (peer > 0.0 ? bench::Format(" (%.2fx tde's time)", ours / peer) : ""),
                    c.target > 0 ? bench::Format(">= %.0fx", c.target) : "", factor >= c.target);
  }
  benchmark::Shutdown();
  return 0;
}
