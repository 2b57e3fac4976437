// Plays a few minutes of scenes through the loaded plug-in while the settings change every
// couple of seconds (method, microphones, spacing, block length, sources, smoothing, the
// pre-filter, pre-whitening, update interval, layout, sampling rate) and writes every frame of
// the DOA pin bit for bit, one line a block. The scenes are made with integer arithmetic and
// exact sums only, so that they are the same on every build; the native library's frames and
// the DLL's can then be compared line by line:
//   mixed_settings_frames --plugin LIB --write FILE
//   mixed_settings_frames --plugin LIB --compare FILE   (exit 1 at any difference)
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "qvhost/qvhost.h"

namespace {

constexpr int32_t kHostBuffer = 4096;
constexpr int32_t kSegments = 90;
constexpr int32_t kBuffersPerSegment = 24;  // two seconds at 48 kHz

// splitmix64: the same numbers on every build.
struct Random {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int32_t Below(int32_t n) { return static_cast<int32_t>(Next() % static_cast<uint64_t>(n)); }
  // A uniform value in [-1, 1) with 53 bits, exact on every build.
  double Uniform() { return static_cast<double>(Next() >> 11) / 4503599627370496.0 - 1.0; }
};

struct Segment {
  int32_t code, mics, block, sources, interval, rate;
  double spacing, smoothing;
  uint8_t cepstral, whitening, serial;
  int32_t delays[2];  // per-microphone delay of each source in samples
  int32_t sourceCount;
};

Segment Choose(Random& r) {
  static const int32_t kCodes[] = {1, 2, 4, 64, 16, 8, 32, 1, 4, 16};
  static const int32_t kMics[] = {2, 3, 4, 4, 6, 8};
  static const double kSpacings[] = {0.02, 0.04, 0.05, 0.1, 0.2};
  static const int32_t kBlocks[] = {256, 512, 1024, 1024, 2048};
  static const int32_t kRates[] = {16000, 44100, 48000, 48000};
  static const double kSmoothings[] = {0.0, 0.5, 0.9, 0.95, 1.0};
  Segment s{};
  s.code = kCodes[r.Below(10)];
  const bool matrix = s.code == 8 || s.code == 32;
  s.mics = kMics[r.Below(matrix ? 5 : 6)];
  s.spacing = kSpacings[r.Below(matrix ? 3 : 5)];
  s.block = kBlocks[r.Below(5)];
  s.sources = 1 + r.Below(4);
  s.interval = matrix ? 1 << r.Below(3) : 1;
  s.rate = kRates[r.Below(4)];
  s.smoothing = kSmoothings[r.Below(5)];
  s.cepstral = r.Below(3) == 0 ? 1 : 0;
  s.whitening = matrix && r.Below(2) == 0 ? 1 : 0;
  s.serial = r.Below(3) == 0 ? 1 : 0;
  s.sourceCount = 1 + r.Below(2);
  for (int32_t& d : s.delays) d = r.Below(9) - 4;
  return s;
}

// One host buffer of the scene: each source white noise, smoothed by a short integer-weighted
// sum and delayed by whole samples per microphone, plus independent sensor noise.
class Scene {
 public:
  explicit Scene(uint64_t seed) : random_{seed} {}

  void Fill(const Segment& s, std::vector<std::vector<double>>& channels) {
    constexpr int32_t kReach = 64;  // the most samples a delay reaches back
    for (int32_t t = 0; t < kHostBuffer; ++t) {
      for (int32_t k = 0; k < 2; ++k) {
        source_[k].push_back(k < s.sourceCount ? 16384.0 * random_.Uniform() : 0.0);
      }
    }
    channels.assign(static_cast<size_t>(s.mics), std::vector<double>(kHostBuffer, 0.0));
    const size_t start = source_[0].size() - kHostBuffer;
    for (int32_t m = 0; m < s.mics; ++m) {
      for (int32_t t = 0; t < kHostBuffer; ++t) {
        double v = 0.0;
        for (int32_t k = 0; k < s.sourceCount; ++k) {
          const int64_t at = static_cast<int64_t>(start) + t - s.delays[k] * m - kReach / 2;
          if (at < 2) continue;
          const std::vector<double>& x = source_[k];
          v += x[static_cast<size_t>(at)] + 0.5 * x[static_cast<size_t>(at - 1)] +
               0.25 * x[static_cast<size_t>(at - 2)];
        }
        channels[static_cast<size_t>(m)][static_cast<size_t>(t)] = v + 64.0 * random_.Uniform();
      }
    }
    for (auto& x : source_) {
      if (x.size() > 4 * kHostBuffer) x.erase(x.begin(), x.end() - 2 * kHostBuffer);
    }
  }

 private:
  Random random_;
  std::vector<double> source_[2];
};

std::string Describe(const Segment& s) {
  std::ostringstream text;
  text << "code " << s.code << ", " << s.mics << " mics " << s.spacing << " m, block " << s.block
       << ", rate " << s.rate << ", sources " << s.sources << ", smoothing " << s.smoothing
       << ", cepstral " << int{s.cepstral} << ", whitening " << int{s.whitening} << ", interval "
       << s.interval << ", " << (s.serial != 0 ? "serial" : "parallel");
  return text.str();
}

uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Every line: segment, block, then the four values of the frame as hexadecimal bits.
std::vector<std::string> Play(const std::string& plugin, std::vector<std::string>* settings) {
  const qvhost::Library library(plugin);
  qvhost::HostAnswers answers;
  answers.bufferLength = kHostBuffer;
  std::unique_ptr<qvhost::Instance> p = library.Create(answers);
  Random choices{2027};
  Scene scene{7};
  std::vector<std::string> lines;
  std::vector<std::vector<double>> channels;
  for (int32_t g = 0; g < kSegments; ++g) {
    const Segment s = Choose(choices);
    settings->push_back(Describe(s));
    if (s.rate != p->answers().sampleRate) {
      p->answers().sampleRate = s.rate;
      p->SampleRateChanged(s.rate, 1);
    }
    p->SetInt(4, s.code);
    p->SetInt(0, s.mics);
    p->SetDouble(3, s.spacing);
    p->SetInt(9, s.block);
    p->SetInt(8, s.sources);
    p->SetDouble(6, s.smoothing);
    p->SetByte(5, s.cepstral);
    p->SetByte(12, s.whitening);
    p->SetInt(11, s.interval);
    p->SetByte(2, s.serial);
    p->AdoptPinFormats(s.serial != 0 ? 1 : s.mics, s.serial != 0 ? 3 : s.mics + 2);
    const int32_t doaPin = s.serial != 0 ? 1 : s.mics;
    for (int32_t b = 0; b < kBuffersPerSegment; ++b) {
      scene.Fill(s, channels);
      for (int32_t m = 0; m < s.mics; ++m) {
        std::vector<double>& pin = s.serial != 0 ? p->input(0) : p->input(m);
        const size_t at = s.serial != 0 ? static_cast<size_t>(m) * kHostBuffer : 0;
        std::copy(channels[static_cast<size_t>(m)].begin(), channels[static_cast<size_t>(m)].end(),
                  pin.begin() + static_cast<std::ptrdiff_t>(at));
      }
      p->Process();
      const std::vector<double>& doa = p->output(doaPin);
      for (size_t f = 0; f + 4 <= doa.size(); f += 4) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "%d %d %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64, g, b,
                      Bits(doa[f]), Bits(doa[f + 1]), Bits(doa[f + 2]), Bits(doa[f + 3]));
        lines.push_back(line);
      }
    }
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  std::string plugin, write, compare;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--plugin") plugin = argv[i + 1];
    if (option == "--write") write = argv[i + 1];
    if (option == "--compare") compare = argv[i + 1];
  }
  if (plugin.empty() || write.empty() == compare.empty()) {
    std::cerr << "usage: mixed_settings_frames --plugin LIB (--write FILE | --compare FILE)\n";
    return 2;
  }
  try {
    std::vector<std::string> settings;
    const std::vector<std::string> lines = Play(plugin, &settings);
    if (!write.empty()) {
      std::ofstream out(write, std::ios::binary);
      for (const std::string& line : lines) out << line << '\n';
      if (!out) throw std::runtime_error("cannot write " + write);
      return 0;
    }
    std::ifstream in(compare, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + compare + " (the native frames)");
    std::string line;
    size_t n = 0, differing = 0;
    while (std::getline(in, line)) {
      if (n < lines.size() && line != lines[n]) {
        if (differing == 0) {
          int segment = 0;
          std::sscanf(line.c_str(), "%d", &segment);
          std::cerr << "first difference, segment " << segment << " ("
                    << settings[static_cast<size_t>(segment)] << "):\n  expected " << line
                    << "\n  got      " << lines[n] << "\n";
        }
        ++differing;
      }
      ++n;
    }
    if (n != lines.size()) {
      std::cerr << "the native run has " << n << " frames, this one " << lines.size() << "\n";
      return 1;
    }
    std::cout << lines.size() << " frames over " << kSegments << " settings, "
              << kSegments * kBuffersPerSegment << " host buffers: " << differing << " differ\n";
    return differing == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "mixed_settings_frames: " << e.what() << "\n";
    return 1;
  }
}
