#pragma once
// A scene in a shoebox room (or in the free field): the room, the array placed in it, the
// sources with their signals and paths, and the noise. Rendered by SceneRenderer.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "room_geometry.h"
#include "room_response.h"
#include "scene_simulator.h"
#include "signal_streams.h"

namespace scenes {

struct RoomSceneSource {
  double startDegrees = 0.0;
  double endDegrees = 0.0;       // equal to startDegrees for a static source
  double distance = 2.0;         // metres from the array's centre (in a room)
  std::optional<double> height;  // metres above the floor; the array's height when not given
  SignalKind signal = SignalKind::Speech;
  bool bursts = false;  // talk-spurts: sounding intervals with pauses between them
  // A recording played instead of `signal`: each call gives a fresh stream from its start, at
  // unit mean power.
  std::function<std::unique_ptr<SignalStream>()> recording;
};

struct RoomScene {
  std::optional<RoomSize> room;  // none: the free field, every source a plane wave
  double rt60 = 0.0;             // seconds; 0: no reflections. Ignored when walls are given
  std::optional<WallReflections> walls;
  int maxOrder = 200;
  int32_t mics = 4;
  double spacing = 0.05;
  std::optional<Point> arrayCentre;  // the room's DefaultArrayCentre when not given
  double arrayYawDegrees = 0.0;
  int32_t sampleRate = 16000;
  double seconds = 4.0;
  std::vector<RoomSceneSource> sources;
  // Mean source power at a microphone (direct sound and reverberation) over the power of each
  // microphone's independent noise; +inf: none.
  double snrDb = 30.0;
  // The same over a diffuse noise field (sound from every direction alike); +inf: none.
  double diffuseSnrDb = std::numeric_limits<double>::infinity();
  uint32_t seed = 1;
};

ArrayPlacement PlacementOf(const RoomScene& scene);
// The room with its walls: given ones, or the Eyring coefficient of the RT60 on every wall.
Room RoomOf(const RoomScene& scene);
// Where a source is at `seconds` (in a room scene).
std::optional<Point> SourcePositionAt(const RoomScene& scene, size_t source, double seconds);

// The angle of source `source` at the array's centre at `seconds`: static sources keep theirs,
// moving ones move linearly from startDegrees at 0 to endDegrees at the end (at a constant
// distance from the centre).
double TrueDirection(const RoomScene& scene, size_t source, double seconds);

// When source `source` is heard at the array's centre: its sounding intervals delayed by the
// direct path, within the scene's duration.
std::vector<Interval> SoundingIntervals(const RoomScene& scene, size_t source);

// The same free-field scene as a room scene without a room (plane waves drawn with windowed-sinc
// delays, streamed), so that any length renders in constant memory.
RoomScene FreeFieldOf(const Scene& scene);

// What is wrong with a scene, if anything, with the part it concerns (for the message of a
// command that names its option).
struct SceneProblem {
  enum Part { Room, Rt60, Walls, ArrayPosition, Spacing, Source, Other };
  Part part;
  size_t source;  // for Source
  std::string message;
};
std::optional<SceneProblem> CheckRoomScene(const RoomScene& scene);

// The longest reverberation time a room is given: beyond it the image count explodes and the
// walls would have to reflect nearly everything.
inline constexpr double kMaxRt60 = 3.0;
// The least absorption a wall is given from an RT60 (energy share absorbed per reflection).
inline constexpr double kMinAbsorption = 0.01;

}  // namespace scenes
