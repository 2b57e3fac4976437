#pragma once
// Renders a room scene a chunk at a time: each source's signal is convolved with its impulse
// responses by overlap-add over the simulator's own transform, moving sources are cross-faded
// between responses recomputed every few tens of milliseconds, and sensor and diffuse noise are
// added. Memory stays the same however long the scene; the output does not depend on the chunk
// sizes asked for.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <memory>
#include <vector>

#include "room_scene.h"

namespace scenes {

class SourceConvolver;

class SceneRenderer {
 public:
  // The scene must pass CheckRoomScene. The responses of static sources are computed here, once
  // for every pass over the scene.
  explicit SceneRenderer(const RoomScene& scene);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  int32_t channels() const { return mics_; }
  int64_t frames() const { return frames_; }
  int64_t rendered() const { return rendered_; }
  // The static responses of source `source` (empty for a moving one): responses[m][t].
  const std::vector<std::vector<double>>& StaticResponses(size_t source) const;

  // Renders the next frames, at most `count`, interleaved (frame t, microphone m at
  // t x channels + m), at the simulator's level (not normalised); returns how many, 0 at the end.
  size_t Render(size_t count, std::vector<double>& interleaved);
  // Back to the scene's start: the next Render gives the same samples as the first did.
  void Rewind();

 private:
  RoomScene scene_;
  int32_t mics_;
  int64_t frames_;
  int64_t rendered_ = 0;
  std::vector<std::unique_ptr<SourceConvolver>> convolvers_;
  // Per source and then per diffuse-field direction: the responses of the static ones.
  std::vector<std::vector<std::vector<double>>> staticResponses_;
  // Per source: the responses at a time and their longest length, for the moving ones.
  std::vector<std::function<std::vector<std::vector<double>>(double)>> moving_;
  std::vector<size_t> movingLength_;
  double noiseSigma_ = 0.0;
  std::mt19937 noiseEngine_;
  std::vector<std::vector<double>> work_;
};

// The whole scene in memory, channels[m][t], scaled so that its largest magnitude is 0.5 (full
// scale 1.0), like RenderScene.
std::vector<std::vector<double>> RenderRoomScene(const RoomScene& scene);

}  // namespace scenes
