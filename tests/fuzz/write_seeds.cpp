// Writes the seed corpus of the call-sequence fuzzer: meaningful sequences that reach every
// method, both layouts, the setting changes that rebuild storage, allocation failures and
// special sample values. Usage: write_seeds DIRECTORY (the files are kept in the repository).
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "reliability/call_sequence.h"
#include "reliability/sequence_codec.h"

using reliability::Op;
using reliability::SequenceWriter;
using reliability::SignalKind;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kLoud = 20000.0;  // well above the starting noise estimate of the detector

// Every seed starts with this call. The fields go into the bytes one after another with no names,
// so the order of the chained calls is part of the format, and the defaults let a seed state just
// the leading fields it cares about.
SequenceWriter Header(uint8_t flags = 0, int32_t bufferLength = 4096, int32_t rate = 48000,
                      uint8_t scale = 0, uint8_t loadFailure = 0) {
  SequenceWriter w;
  w.Byte(flags).Int(bufferLength).Int(rate).Byte(scale).Byte(loadFailure);
  return w;
}

// Returns the writer it was given, so a seed can end with "return Waves(...)". The lambdas deduce
// their return type by value, so the local writer is copied out; a lambda returning a reference
// would leave it dangling.
SequenceWriter& Waves(SequenceWriter& w, int times, int8_t delay = 1) {
  for (int i = 0; i < times; ++i) w.PlaneWave(kLoud, delay, 20, 30);
  return w;
}

// Spelled out field by field: the kind byte comes first and decides what follows it. The bytes 1,
// 20 and 30 match what Waves passes by default, so the special value and its stride are what set
// these calls apart.
SequenceWriter& Sprinkled(SequenceWriter& w, double special, int32_t stride) {
  w.Operation(Op::Process).Byte(static_cast<uint8_t>(SignalKind::Sprinkled)).Double(kLoud);
  return w.Byte(1).Byte(20).Byte(30).Double(special).Int(stride).Byte(0);
}

SequenceWriter& BufferLength(SequenceWriter& w, int32_t length) {
  return w.Operation(Op::BufferLengthChanged).Int(length).Selector(1);
}

SequenceWriter& SampleRate(SequenceWriter& w, int32_t rate) {
  return w.Operation(Op::SampleRateChanged).Int(rate).Selector(1);
}

// Counts from 1 while the byte written counts from 0: k = 4 writes 3. k must be at least 1, as 0
// would give -1.
SequenceWriter& FailNext(SequenceWriter& w, uint8_t k) {
  return w.Operation(Op::FailAllocation).Byte(k - 1);
}

// The name becomes the file name, so it must be unique: a second seed of the same name would
// overwrite the first one's file. The sequence itself is built when main calls make.
struct Seed {
  std::string name;
  std::function<SequenceWriter()> make;
};

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  for (int32_t code : {1, 2, 4, 8, 16, 32, 64}) {
    // The code is captured by value because the lambda runs after this loop and Seeds have ended.
    seeds.push_back({"method-" + std::to_string(code), [code] {
                       SequenceWriter w = Header(0, 1024);
                       w.SetInt(4, code).SetInt(8, 2).SetInt(9, 256);
                       return Waves(w, 3);
                     }});
    seeds.push_back({"special-values-" + std::to_string(code), [code] {
                       SequenceWriter w = Header(0, 1024);
                       w.SetInt(4, code).SetInt(9, 256);
                       // Ordinary waves come before and after the special values, so these meet
                       // state left by a normal signal and a normal signal then meets whatever
                       // they left.
                       Waves(w, 1);
                       Sprinkled(w, kNaN, 97);
                       Sprinkled(w, kInf, 301);
                       // Finite, but doubling it already overflows, since the largest double is
                       // about 1.8e308. The next value is the smallest positive double, whose
                       // square underflows to zero.
                       Sprinkled(w, 1e308, 5);
                       Sprinkled(w, 4.9e-324, 2);
                       return Waves(w, 1);
                     }});
  }
  seeds.push_back({"serial-layout", [] {
                     SequenceWriter w = Header(0, 2048);
                     w.SetByte(2, 1).SetInt(0, 6).SetInt(4, 16);
                     Waves(w, 2, -2);
                     // Switches back in mid-sequence, so the last wave runs on an object that has
                     // already worked in the other layout.
                     w.SetByte(2, 0);
                     return Waves(w, 1, -2);
                   }});
  seeds.push_back(
      {"array-and-sources", [] {
         SequenceWriter w = Header(0, 1024);
         w.SetInt(0, 6).SetDouble(3, 0.02).SetInt(8, 3).SetInt(13, 2).SetInt(4, 8).SetInt(9, 128);
         Waves(w, 2, 3);
         w.Operation(Op::Reset);
         return Waves(w, 2, 3);
       }});
  seeds.push_back({"buffer-lengths", [] {
                     SequenceWriter w = Header();
                     // This 256 stays while the buffer length moves around it: 2048 is 8 times
                     // 256, 1000 leaves a remainder of 232, 128 is smaller than it, and 512 is
                     // twice it with byte setting 2 changed.
                     w.SetInt(9, 256);
                     BufferLength(w, 2048);
                     Waves(w, 1);
                     BufferLength(w, 1000);
                     Waves(w, 1);
                     BufferLength(w, 128);
                     Waves(w, 1);
                     w.SetByte(2, 1);
                     BufferLength(w, 512);
                     return Waves(w, 1);
                   }});
  seeds.push_back({"sample-rate-and-zero-spacing", [] {
                     SequenceWriter w = Header(0, 1024, 16000);
                     w.SetInt(4, 32).SetDouble(3, 0.0).SetInt(9, 64);
                     Waves(w, 2);
                     // The rate changes while the spacing is still zero; the spacing becomes
                     // positive only afterwards.
                     SampleRate(w, 96000);
                     w.SetDouble(3, 0.02);
                     return Waves(w, 2);
                   }});
  seeds.push_back(
      {"options", [] {
         SequenceWriter w = Header(0, 2048, 48000, 2);
         w.SetInt(4, 8).SetByte(5, 1).SetByte(12, 1).SetInt(11, 3).SetDouble(6, 0.5).SetInt(9, 512);
         // Above 2147483647, the largest 32-bit signed integer, unlike the kLoud waves at the end.
         w.PlaneWave(3e9, 1, 10, 10);
         w.SetInt(4, 64).SetByte(5, 0);
         w.Operation(Op::Process).Byte(static_cast<uint8_t>(SignalKind::Silence)).Byte(0);
         return Waves(w, 2);
       }});
  seeds.push_back(
      {"limits", [] {
         SequenceWriter w = Header(reliability::kCostlyCalls);
         // Values from both sides of a plausible range are set back to back. NaN compares false
         // with every bound, so it tests range checks in a way that no large or negative number
         // does.
         w.SetInt(0, 1000).SetInt(0, 1).SetDouble(3, kNaN).SetDouble(3, -0.5).SetDouble(6, kInf);
         w.SetDouble(6, kNaN).SetInt(8, 9).SetInt(13, 0).SetInt(11, 1000).SetInt(9, 5).SetInt(
             9, 1 << 30);
         w.SetInt(4, -7).Operation(Op::SetProperty).PropertyId(1).Byte(3);
         return Waves(w, 2);
       }});
  seeds.push_back({"largest-storage", [] {
                     SequenceWriter w = Header(reliability::kCostlyCalls, 2048);
                     w.SetInt(0, 500).SetDouble(3, 100.0).SetInt(9, 2048);
                     Waves(w, 1);
                     // Small values replace the large ones within the same sequence, and a wave
                     // follows each shape.
                     w.SetDouble(3, 0.01).SetInt(0, 4).SetInt(9, 1024);
                     return Waves(w, 1);
                   }});
  seeds.push_back({"allocation-failures", [] {
                     SequenceWriter w = Header(0, 4096, 48000, 0, 3);
                     // The failure is requested just before the change it is meant to hit. A wave
                     // then runs on whatever that change left, and a different value, 5, follows
                     // with no failure requested.
                     FailNext(w, 2).SetInt(0, 6);
                     Waves(w, 1);
                     w.SetInt(0, 5);
                     Waves(w, 1);
                     FailNext(w, 4).SetInt(9, 512);
                     Waves(w, 1);
                     w.SetInt(9, 256);
                     // Two failures in a row, one for the spacing and one for the sample rate,
                     // with no wave between them.
                     FailNext(w, 1).SetDouble(3, 0.03);
                     FailNext(w, 1);
                     SampleRate(w, 44100);
                     return Waves(w, 1);
                   }});
  seeds.push_back({"twins", [] {
                     SequenceWriter w = Header(reliability::kTwinObjects, 1024);
                     w.SetInt(4, 32).SetInt(9, 256).SetInt(0, 3);
                     Waves(w, 2);
                     w.SetInt(4, 16);
                     Waves(w, 1);
                     w.SetInt(4, 4).SetByte(5, 1);
                     return Waves(w, 1);
                   }});
  seeds.push_back(
      {"host-queries", [] {
         SequenceWriter w = Header();
         w.Operation(Op::RegisterProperties);
         w.Operation(Op::GetPinName).Int(5).Int(1).Operation(Op::GetPinFormat).Int(-1).Int(1);
         w.Operation(Op::OtherEntry)
             .Byte(0)
             .Int(0)
             .Int(0)
             .Operation(Op::OtherEntry)
             .Byte(1)
             .Int(9)
             .Int(9);
         w.Operation(Op::GetProperty).PropertyId(10).Operation(Op::AdoptPinFormats);
         // Registers a second time, now after setting 4 has changed.
         w.SetInt(4, 8).Operation(Op::RegisterProperties);
         return Waves(w, 1);
       }});
  // The shortest sequence that showed a fault since mended.
  seeds.push_back({"finding-io-structure-byte", [] {
                     SequenceWriter w = Header(0, 1024);
                     // The other seeds give this setting only 0 or 1; 20 is neither, yet fits in
                     // the byte.
                     w.SetByte(2, 20);
                     return Waves(w, 1);
                   }});
  return seeds;
}

}  // namespace

// Exits with 2 for wrong usage and 1 at the first file that fails, keeping those already written.
// The directory must exist, as fopen does not create it.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_seeds DIRECTORY\n");
    return 2;
  }
  for (const Seed& seed : Seeds()) {
    const std::string path = std::string(argv[1]) + "/" + seed.name;
    // Held in a vector of its own, because the writer returned by make is gone at the end of this
    // statement.
    const std::vector<uint8_t> bytes = seed.make().bytes();
    // Replaces an existing file of that name, but files of renamed or removed seeds stay in the
    // directory.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
      std::fprintf(stderr, "write_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
    std::fclose(file);
  }
  return 0;
}
