// libFuzzer entry: the call sequences of call_sequence_fuzzer, but their plane waves replaced by
// recordings of rooms made by the room simulator (speech and noise, reverberant, one source
// moving), so that the methods see signals shaped like real ones: reflections, pauses, several
// talkers. The scenes are rendered once, before the first input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "reliability/call_sequence.h"
#include "reliability/sequence_signal.h"
#include "room_scene.h"
#include "scene_renderer.h"
#include "support/test_allocator.h"

namespace {

scenes::RoomScene Room(int32_t mics, int32_t rate, double rt60, double snrDb) {
  scenes::RoomScene scene;
  scene.room = scenes::RoomSize{6.0, 4.5, 3.0};
  scene.rt60 = rt60;
  scene.mics = mics;
  scene.spacing = 0.05;
  scene.sampleRate = rate;
  scene.seconds = 1.0;
  scene.snrDb = snrDb;
  return scene;
}

std::vector<std::vector<std::vector<double>>> Recordings() {
  std::vector<scenes::RoomScene> rooms;
  scenes::RoomScene talkers = Room(8, 16000, 0.3, 20.0);
  talkers.sources = {{.startDegrees = -30.0, .endDegrees = -30.0, .bursts = true},
                     {.startDegrees = 25.0, .endDegrees = 25.0, .distance = 1.5}};
  rooms.push_back(talkers);
  scenes::RoomScene walker = Room(4, 48000, 0.15, 10.0);
  walker.sources = {{.startDegrees = -60.0, .endDegrees = 50.0}};
  rooms.push_back(walker);
  scenes::RoomScene noise = Room(6, 16000, 0.2, 30.0);
  noise.sources = {{.startDegrees = 10.0, .endDegrees = 10.0, .signal = scenes::SignalKind::Noise}};
  noise.diffuseSnrDb = 6.0;
  rooms.push_back(noise);
  std::vector<std::vector<std::vector<double>>> recordings;
  for (const scenes::RoomScene& room : rooms) recordings.push_back(scenes::RenderRoomScene(room));
  return recordings;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static test_support::TestAllocator tracker;
  reliability::PlayRecordings(Recordings());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reliability::RunCallSequence(data, size);
  return 0;
}
