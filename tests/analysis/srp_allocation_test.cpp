// The srp method allocates nothing per block: every operator new and every allocation of the
// primitives is counted while blocks are processed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "analysis/srp_method.h"
#include "dsp/allocator.h"
#include "scene_simulator.h"
#include "srp_runs.h"

namespace {

std::atomic<int64_t> allocations{0};

void* CountedAllocate(size_t bytes) {
  ++allocations;
  return std::malloc(bytes);
}

}  // namespace

// The replacements allocate with malloc; GCC, inlining a default-new call site into a replaced
// delete, takes the pair for a mismatch, so that warning is off for this file's replacements.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t bytes) {
  ++allocations;
  if (void* p = std::malloc(bytes ? bytes : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// Several sources (three sub-bands), averages per baseline, and 96 kHz, whose 4096-sample
// sub-frames need the transform's work area.
TEST(SrpAllocation, NoneWhileProcessingBlocks) {
  struct Case {
    int32_t sources;
    bool perBaseline;
    int32_t rate;
  };
  dsp::SetAllocatorHooks(CountedAllocate, std::free);
  for (const Case c : {Case{1, false, 16000}, Case{3, false, 16000}, Case{1, true, 16000},
                       Case{3, true, 16000}, Case{2, false, 96000}}) {
    scenes::Scene scene;
    scene.mics = 6;
    scene.sampleRate = c.rate;
    scene.seconds = 1.0;
    scene.sources = {{-30.0, 30.0}, {50.0, 50.0}};
    const std::vector<double> samples = srp_test::Interleave(scenes::RenderScene(scene));
    analysis::SrpSettings s;
    s.mics = 6;
    s.sampleRate = c.rate;
    s.blockLength = 300;  // not a multiple of the hop: sub-frames straddle blocks
    s.sources = c.sources;
    if (c.perBaseline) s.pairMemoryCap = 0;
    analysis::SrpMethod method(s);
    const int64_t before = allocations;
    int32_t active = 0;
    for (int64_t start = 0; start + 300 <= c.rate; start += 300) {
      active += method.ProcessBlock(samples.data() + start * 6, 6, 1);
    }
    method.Reset();
    EXPECT_EQ(allocations - before, 0) << c.sources << " sources at " << c.rate << " Hz";
    EXPECT_GT(active, 40);
    if (c.rate == 96000) {
      EXPECT_EQ(method.estimator().layout().frameLength, 4096);
    }
  }
  dsp::SetAllocatorHooks(nullptr, nullptr);
}

}  // namespace
