// The real-time factor of every method through the loaded plug-in, with nothing but the
// stand-in host and the standard clock, so that it also runs as a 32-bit Windows program under
// Wine against the product DLL. The same cases as process_benchmark (4, 16 and 32 microphones
// 0.05 m apart, 1024-sample blocks, 48 kHz, 4096-sample host buffers of active sound): per case
// the median over rounds of the time per buffer, as one Markdown table.
//   process_speed [PLUGIN] [SECONDS_PER_CASE] [METHOD] [MICROPHONES]
// (an empty PLUGIN: the library built beside it; METHOD and MICROPHONES pick one case.)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "qvhost/qvhost.h"

namespace {

constexpr int32_t kBlock = 1024;
constexpr int32_t kBuffer = 4096;
constexpr int32_t kRate = 48000;
constexpr double kBufferSeconds = static_cast<double>(kBuffer) / kRate;

struct Case {
  const char* method;
  int32_t code;
  int32_t mics;
  uint8_t cepstral;
};

double SecondsPerBuffer(const qvhost::Library& plugin, const Case& c, double budget) {
  qvhost::HostAnswers answers;
  answers.bufferLength = kBuffer;
  answers.sampleRate = kRate;
  auto instance = plugin.Create(answers);
  instance->SetInt(0, c.mics);
  instance->SetDouble(3, 0.05);
  instance->SetInt(9, kBlock);
  instance->SetInt(4, c.code);
  instance->SetByte(5, c.cepstral);
  instance->AdoptPinFormats(c.mics, c.mics + 2);
  std::mt19937 generator(3);
  std::uniform_real_distribution<double> uniform(-10000.0, 10000.0);
  std::vector<double> source(static_cast<size_t>(kBuffer + 2 * c.mics));
  for (double& v : source) v = uniform(generator);
  for (int32_t m = 0; m < c.mics; ++m) {
    auto& pin = instance->input(m);
    for (int32_t t = 0; t < kBuffer; ++t)
      pin[static_cast<size_t>(t)] = source[static_cast<size_t>(t + 2 * (c.mics - m))];
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> rounds;
  const auto start = Clock::now();
  do {
    const auto t0 = Clock::now();
    instance->Process();
    rounds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  } while (std::chrono::duration<double>(Clock::now() - start).count() < budget ||
           rounds.size() < 3);
  std::sort(rounds.begin(), rounds.end());
  return rounds[rounds.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 && argv[1][0] != '\0' ? argv[1] : BS_PLUGIN_PATH;
  const double budget = argc > 2 ? std::atof(argv[2]) : 0.5;
  try {
    const qvhost::Library plugin(path);
    std::vector<Case> cases;
    const std::pair<const char*, int32_t> methods[] = {{"gcc", 1},     {"scot", 2}, {"phat", 4},
                                                       {"eckart", 64}, {"tde", 16}, {"mccc", 8},
                                                       {"entropy", 32}};
    for (const auto& [name, code] : methods) {
      for (int32_t mics : {4, 16, 32}) cases.push_back({name, code, mics, 0});
    }
    cases.push_back({"phat+cepstral", 4, 4, 1});
    std::printf("| method | M | us per buffer | real-time factor |\n|---|---|---|---|\n");
    for (const Case& c : cases) {
      if (argc > 3 && std::string(argv[3]) != c.method) continue;
      if (argc > 4 && std::atoi(argv[4]) != c.mics) continue;
      const double seconds = SecondsPerBuffer(plugin, c, budget);
      std::printf("| %s | %d | %.0f | %.1fx |\n", c.method, c.mics, seconds * 1e6,
                  kBufferSeconds / seconds);
      std::fflush(stdout);
    }
  } catch (const qvhost::Error& error) {
    std::fprintf(stderr, "process_speed: %s\n", error.what());
    return 1;
  }
  return 0;
}
