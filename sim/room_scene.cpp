/*
 * Derives from a RoomScene what rendering and checking it need: the array's placement, the room
 * with its wall coefficients, and each source's angle, position and sounding times. Nothing is
 * cached, so calls may come in any order and each one works from the scene alone. CheckRoomScene
 * builds on the same placement and path functions that the renderer uses, so the positions it
 * accepts are the ones rendered. The scene's optional room decides the mode: without one, sources
 * are plane waves and there are no walls or travel delays.
 */
#include "room_scene.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace scenes {
namespace {

// Default stream formatting keeps messages short: 3.0 prints as 3, where std::to_string would give
// 3.000000.
std::string Metres(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

}  // namespace

ArrayPlacement PlacementOf(const RoomScene& scene) {
  ArrayPlacement array;
  array.mics = scene.mics;
  array.spacing = scene.spacing;
  array.yawDegrees = scene.arrayYawDegrees;
  if (scene.arrayCentre) {
    array.centre = *scene.arrayCentre;
  } else if (scene.room) {
    array.centre = DefaultArrayCentre(*scene.room);
  }
  return array;
}

// Given walls take precedence over rt60. Either way the coefficients come from simulated responses
// or feed them, so this costs far more than PlacementOf.
Room RoomOf(const RoomScene& scene) {
  Room room;
  if (scene.room) room.size = *scene.room;
  room.maxOrder = scene.maxOrder;
  if (scene.walls) {
    room.walls = *scene.walls;
    // The walls must be set first, and tailSeconds must still hold its negative default, so that
    // the measurement runs over the longer Eyring-based tail before this shorter one replaces it.
    room.tailSeconds = 1.2 * MeasuredRt60(room);
  } else if (scene.room && scene.rt60 > 0.0) {
    room.walls.fill(ReflectionForRt60(*scene.room, scene.rt60));
    room.tailSeconds = scene.rt60;
  } else {
    // With all coefficients 0 there is no tail to draw; the negative default would ask for one
    // based on Eyring's formula.
    room.tailSeconds = 0.0;
  }
  return room;
}

double TrueDirection(const RoomScene& scene, size_t source, double seconds) {
  if (source >= scene.sources.size()) return std::numeric_limits<double>::quiet_NaN();
  const RoomSceneSource& s = scene.sources[source];
  return AngleOnPath(s.startDegrees, s.endDegrees, seconds, scene.seconds);
}

// The source index must be valid here, unlike in TrueDirection, which answers NaN. An empty result
// means the height cannot be reached at that angle and distance.
std::optional<Point> SourcePositionAt(const RoomScene& scene, size_t source, double seconds) {
  const ArrayPlacement array = PlacementOf(scene);
  const RoomSceneSource& s = scene.sources[source];
  return SourcePosition(array, TrueDirection(scene, source, seconds), s.distance,
                        s.height.value_or(array.centre.z));
}

std::vector<Interval> SoundingIntervals(const RoomScene& scene, size_t source) {
  const RoomSceneSource& s = scene.sources[source];
  const double delay = scene.room ? s.distance / kSpeedOfSound : 0.0;
  std::vector<Interval> intervals;
  if (s.bursts) {
    // The same seed and source index gate the signal in SceneRenderer::Rewind, so these intervals
    // match what is rendered.
    for (const Interval& i : BurstIntervals(scene.seconds, scene.seed, source)) {
      // In a 4 s scene with a 0.01 s delay, a burst at 3.5..4 becomes 3.51..4, and one starting at
      // 3.995 is dropped because it would arrive after the end.
      if (i.start + delay < scene.seconds)
        intervals.push_back({i.start + delay, std::min(scene.seconds, i.end + delay)});
    }
  } else {
    intervals.push_back({delay, scene.seconds});
  }
  return intervals;
}

// The room stays unset, which selects plane waves; distance and height keep their defaults, since
// neither affects a plane wave.
RoomScene FreeFieldOf(const Scene& scene) {
  RoomScene room;
  room.mics = scene.mics;
  room.spacing = scene.spacing;
  room.sampleRate = scene.sampleRate;
  room.seconds = scene.seconds;
  room.snrDb = scene.snrDb;
  room.seed = scene.seed;
  for (const SceneSource& s : scene.sources) {
    RoomSceneSource source;
    source.startDegrees = s.startDegrees;
    source.endDegrees = s.endDegrees;
    source.signal = s.signal;
    room.sources.push_back(source);
  }
  return room;
}

// Returns the first problem found, so later checks can rely on earlier ones. Conditions written as
// !(x > 0.0) also reject NaN, which x <= 0.0 would let through.
std::optional<SceneProblem> CheckRoomScene(const RoomScene& scene) {
  if (scene.mics < 1 || !(scene.spacing > 0.0) || !std::isfinite(scene.spacing))
    return SceneProblem{SceneProblem::Spacing, 0, "the spacing must be a positive length"};
  if (scene.sampleRate < 1 || !(scene.seconds > 0.0))
    return SceneProblem{SceneProblem::Other, 0, "the scene needs a rate and a duration"};
  if (!(scene.rt60 >= 0.0) || scene.rt60 > kMaxRt60) {
    return SceneProblem{SceneProblem::Rt60, 0,
                        "the reverberation time must lie in 0.." + Metres(kMaxRt60) + " s"};
  }
  if (!scene.room) {
    if (scene.rt60 > 0.0 || scene.walls || scene.arrayCentre)
      return SceneProblem{SceneProblem::Room, 0, "reverberation and placement need a room"};
    return std::nullopt;
  }
  const RoomSize& r = *scene.room;
  for (double side : {r.length, r.width, r.height}) {
    if (!(side > 0.0 && side <= 1000.0))
      return SceneProblem{SceneProblem::Room, 0, "every side must lie in 0..1000 m"};
  }
  if (scene.walls) {
    for (double w : *scene.walls) {
      if (!(w >= 0.0 && w < 1.0))
        return SceneProblem{SceneProblem::Walls, 0, "every absorption must lie in (0, 1]"};
    }
    if (EyringRt60(r, *scene.walls) > kMaxRt60) {
      return SceneProblem{SceneProblem::Walls, 0,
                          "those walls give the room an RT60 above " + Metres(kMaxRt60) + " s"};
    }
  } else if (scene.rt60 > 0.0) {
    const double reflection = EyringReflection(r, scene.rt60);
    // Absorbed energy is 1 minus the squared coefficient: 0.99 absorbs 0.0199 and passes, 0.995
    // absorbs about 0.00998 and is refused.
    if (1.0 - reflection * reflection < kMinAbsorption) {
      return SceneProblem{SceneProblem::Rt60, 0,
                          "a " + Metres(r.length) + " x " + Metres(r.width) + " x " +
                              Metres(r.height) +
                              " m room cannot ring that long: its walls would "
                              "have to absorb less than 1% of the sound"};
    }
  }
  const ArrayPlacement array = PlacementOf(scene);
  // Four microphones 0.05 m apart span 0.15 m, so a source must be more than 0.075 m from the
  // centre.
  const double extent = (scene.mics - 1) * scene.spacing;
  if (extent >= std::max(r.length, r.width))
    return SceneProblem{SceneProblem::Spacing, 0, "the array is longer than the room"};
  for (const Point& m : MicrophonePositions(array)) {
    if (!InsideRoom(r, m, 0.0))
      return SceneProblem{SceneProblem::ArrayPosition, 0, "a microphone lies outside the room"};
  }
  for (size_t s = 0; s < scene.sources.size(); ++s) {
    const RoomSceneSource& src = scene.sources[s];
    if (!(src.distance > 0.0))
      return SceneProblem{SceneProblem::Source, s, "the distance must be positive"};
    if (src.distance <= extent / 2.0) {
      return SceneProblem{SceneProblem::Source, s,
                          "the source must lie farther from the centre than the array's ends"};
    }
    // Check the path at its ends and at steps of a degree in between.
    const int steps = 1 + static_cast<int>(std::abs(src.endDegrees - src.startDegrees));
    // A path from 0 to 90 degrees gives 91 steps, each just under a degree; a static source gives
    // one step, whose two ends coincide.
    for (int i = 0; i <= steps; ++i) {
      const double t = scene.seconds * i / steps;
      const std::optional<Point> p = SourcePositionAt(scene, s, t);
      if (!p) {
        return SceneProblem{SceneProblem::Source, s,
                            "that height cannot be reached at that angle and distance"};
      }
      if (!InsideRoom(r, *p, 0.0))
        return SceneProblem{SceneProblem::Source, s, "the source lies outside the room"};
    }
  }
  return std::nullopt;
}

}  // namespace scenes
