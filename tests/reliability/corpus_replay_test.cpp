// The fuzzer's seed corpus, replayed with the compilers and checkers of the ordinary builds:
// every seed keeps every invariant and reaches what it was written for.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_allocator.h"
#include "call_sequence.h"

namespace {

std::map<std::string, std::vector<uint8_t>> Corpus() {
  std::map<std::string, std::vector<uint8_t>> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(BS_FUZZ_CORPUS)) {
    std::ifstream file(entry.path(), std::ios::binary);
    seeds[entry.path().filename().string()] = std::vector<uint8_t>(
        std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return seeds;
}

TEST(SeedCorpus, EverySeedKeepsTheInvariantsAndProcesses) {
  test_support::TestAllocator tracker;
  const auto seeds = Corpus();
  ASSERT_GE(seeds.size(), 20u);
  for (const auto& [name, bytes] : seeds) {
    const reliability::SequenceSummary summary =
        reliability::RunCallSequence(bytes.data(), bytes.size());
    EXPECT_GE(summary.operations, 2) << name;
    EXPECT_GE(summary.processCalls, 1) << name;
    if (name.rfind("allocation-failures", 0) == 0) {
      EXPECT_GE(summary.allocationFailures, 1) << name;
    }
    EXPECT_EQ(tracker.liveBlocks(), 0) << name;
  }
}

}  // namespace
