// The built library loaded as a host loads it (natively the shared library, under Wine the
// DLL): the fuzzer's seed corpus and a bounded run of random call sequences, each checked after
// every call by what a host can see.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_sequence.h"
#include "loaded_call_sequence.h"

namespace {

const qvhost::Library& Plugin() {
  static const qvhost::Library library(BS_PLUGIN_PATH);
  return library;
}

TEST(LoadedLibrary, EverySeedKeepsTheInvariants) {
  int seeds = 0, processed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(BS_FUZZ_CORPUS)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    const reliability::LoadedSummary summary =
        reliability::RunLoadedCallSequence(Plugin(), bytes.data(), bytes.size());
    EXPECT_GE(summary.operations, 2) << entry.path().filename().string();
    ++seeds;
    processed += summary.processCalls > 0 ? 1 : 0;
  }
  EXPECT_GE(seeds, 20);
  EXPECT_GE(processed, seeds / 2);
}

// Random bytes, mostly small operation and value tags so that most sequences stay legal and
// reach Process; a fixed seed keeps the run repeatable.
TEST(LoadedLibrary, RandomCallSequencesKeepTheInvariants) {
  uint64_t state = 18;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint8_t>(state >> 56);
  };
  constexpr int kSequences = 400;
  int operations = 0, processCalls = 0;
  for (int n = 0; n < kSequences; ++n) {
    std::vector<uint8_t> bytes;
    // Settings of any size, then the host values: a buffer of 256 to 4096 samples at 48 kHz,
    // as small raw values.
    const int32_t lengths[] = {256, 512, 1024, 4096};
    const int32_t length = lengths[next() % 4];
    bytes.push_back(reliability::kCostlyCalls);
    for (int32_t v : {length, 48000}) {
      bytes.push_back(0);
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    const size_t size = 64 + next() % 448;
    while (bytes.size() < size) bytes.push_back(next() % 4 == 0 ? next() : next() % 16);
    const reliability::LoadedSummary summary =
        reliability::RunLoadedCallSequence(Plugin(), bytes.data(), bytes.size());
    operations += summary.operations;
    processCalls += summary.processCalls;
  }
  std::printf("%d random sequences: %d operations, %d Process calls\n", kSequences, operations,
              processCalls);
  EXPECT_GE(processCalls, kSequences);
}

}  // namespace
