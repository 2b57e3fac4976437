// The room simulator: 3 s of an 8-microphone scene at 16 kHz in a 6 x 5 x 3 m room with an RT60
// of 0.7 s (image sources, responses and convolution), against the free-field plane-wave
// simulator rendering the same array and duration, in the same run.

#include <benchmark/benchmark.h>

#include "room_response.h"
#include "room_scene.h"
#include "scene_renderer.h"
#include "scene_simulator.h"

namespace {

scenes::RoomScene Room(double rt60) {
  scenes::RoomScene scene;
  scene.room = scenes::RoomSize{6.0, 5.0, 3.0};
  scene.rt60 = rt60;
  scene.mics = 8;
  scene.spacing = 0.045;
  scene.sampleRate = 16000;
  scene.seconds = 3.0;
  scene.snrDb = 20.0;
  scenes::RoomSceneSource source;
  source.startDegrees = source.endDegrees = 35.0;
  source.distance = 2.0;
  scene.sources = {source};
  return scene;
}

void BM_RoomScene8Mics3sRt07(benchmark::State& state) {
  const scenes::RoomScene scene = Room(0.7);
  scenes::ReflectionForRt60(*scene.room, 0.7);  // the walls' calibration is cached per process
  for (auto _ : state) benchmark::DoNotOptimize(scenes::RenderRoomScene(scene));
}
BENCHMARK(BM_RoomScene8Mics3sRt07)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WallCalibrationRt07(benchmark::State& state) {
  const scenes::RoomSize size{6.0, 5.0, 3.0};
  for (auto _ : state) {
    scenes::Room room;
    room.size = size;
    room.walls.fill(scenes::EyringReflection(size, 0.7));
    room.tailSeconds = 0.84;
    benchmark::DoNotOptimize(scenes::MeasuredRt60(room));
  }
}
BENCHMARK(BM_WallCalibrationRt07)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlaneWaveScene8Mics3s(benchmark::State& state) {
  scenes::Scene scene;
  scene.mics = 8;
  scene.spacing = 0.045;
  scene.sampleRate = 16000;
  scene.seconds = 3.0;
  scene.snrDb = 20.0;
  scene.sources = {{35.0, 35.0, scenes::SignalKind::Speech}};
  for (auto _ : state) benchmark::DoNotOptimize(scenes::RenderScene(scene));
}
BENCHMARK(BM_PlaneWaveScene8Mics3s)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
