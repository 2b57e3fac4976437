// bearingscan.simulate: the project's scene simulator over numpy, free-field plane waves or a
// shoebox room by image sources, as `bearingscan simulate` makes them, with the scene's truth.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "python_conversions.h"
#include "room_scene.h"
#include "scene_renderer.h"
#include "scene_simulator.h"
#include "scene_truth.h"
#include "source_signal.h"

namespace bearingscan {
namespace {

// Where a source starts and ends, in degrees. A source that stands still has the same value in
// both.
struct Angles {
  double start, end;
};

// Reads one entry of sources: 45 gives {45, 45} and (-30, 30) gives {-30, 30}.
Angles AnglesOf(const py::handle& item) {
  double start = 0.0, end = 0.0;
  // A Python str is a sequence too. It is kept out of this branch so that "30" reaches the number
  // conversion and is refused as a str, rather than being taken for the pair "3" and "0".
  if (py::isinstance<py::sequence>(item) && !py::isinstance<py::str>(item)) {
    const py::sequence pair = py::reinterpret_borrow<py::sequence>(item);
    if (pair.size() != 2) throw py::value_error("a sweeping source is (start, end) in degrees");
    start = Take<double>(pair[0], "a source's start", "a number");
    end = Take<double>(pair[1], "a source's end", "a number");
  } else {
    start = end = Take<double>(item, "a source", "a number of degrees or (start, end)");
  }
  // Both ends are tested in the positive form and the whole is negated, so NaN at either end is
  // refused.
  if (!(start >= -90.0 && start <= 90.0 && end >= -90.0 && end <= 90.0))
    throw py::value_error("source directions must lie in -90..90 degrees");
  return {start, end};
}

// A value given for every source at once (a number) or one per source (a sequence); None gives
// none for each.
std::vector<std::optional<double>> PerSource(const py::object& value, size_t sources,
                                             const std::string& name) {
  // The result has one entry per source in every case, which lets Simulate index it by source.
  // With two sources, None gives two empty entries, 2.0 gives 2.0 twice, and (1.5, 3) gives one
  // each; three values raise a ValueError that names both counts.
  if (value.is_none()) return std::vector<std::optional<double>>(sources);
  if (!py::isinstance<py::sequence>(value) || py::isinstance<py::str>(value))
    return std::vector<std::optional<double>>(sources, Take<double>(value, name, "metres"));
  const auto each = Take<std::vector<double>>(value, name, "metres, or one per source");
  if (each.size() != sources) {
    throw py::value_error(name + " gives " + std::to_string(each.size()) + " values for " +
                          std::to_string(sources) + " sources");
  }
  return std::vector<std::optional<double>>(each.begin(), each.end());
}

// Copies the channels into a new numpy array, one row per microphone. The first channel's length
// is taken for all, so the channels must be equally long and, unless there are none, at least mics
// in number. With no channels n is 0 and the inner loop never indexes them.
py::array_t<double> SignalsArray(const std::vector<std::vector<double>>& channels, int32_t mics) {
  const ssize_t n = channels.empty() ? 0 : static_cast<ssize_t>(channels[0].size());
  py::array_t<double> signals({static_cast<ssize_t>(mics), n});
  auto sv = signals.mutable_unchecked<2>();
  for (ssize_t m = 0; m < mics; ++m)
    for (ssize_t t = 0; t < n; ++t)
      sv(m, t) = channels[static_cast<size_t>(m)][static_cast<size_t>(t)];
  return signals;
}

py::tuple TruthArrays(const TruthTrack& truth) {
  const ssize_t steps = static_cast<ssize_t>(truth.times.size());
  const ssize_t k = static_cast<ssize_t>(truth.degrees.size());
  py::array_t<double> times(steps);
  py::array_t<double> degrees({steps, k});
  py::array_t<bool> active({steps, k});
  auto tv = times.mutable_unchecked<1>();
  auto dv = degrees.mutable_unchecked<2>();
  auto av = active.mutable_unchecked<2>();
  for (ssize_t i = 0; i < steps; ++i) {
    tv(i) = truth.times[static_cast<size_t>(i)];
    for (ssize_t j = 0; j < k; ++j) {
      dv(i, j) = truth.degrees[static_cast<size_t>(j)][static_cast<size_t>(i)];
      av(i, j) = truth.active[static_cast<size_t>(j)][static_cast<size_t>(i)] != 0;
    }
  }
  return py::make_tuple(times, degrees, active);
}

// An absent value passes through as absent; one that is given must have exactly three numbers,
// because Simulate indexes 0 to 2 without further checks.
std::optional<std::vector<double>> Triple(const std::optional<std::vector<double>>& values,
                                          const char* what) {
  if (values && values->size() != 3) throw py::value_error(std::string(what));
  return values;
}

// The walls of a room that absorb the given share of sound, one share for all six walls or one
// each (x=0, x=L, y=0, y=W, floor, ceiling), as reflection factors.
scenes::WallReflections WallsOf(const py::object& absorption) {
  // One share stays a list of one and six stay six; WallsFromAbsorption gets either form. The
  // count is checked first so that a wrong number of walls and a share out of range give different
  // messages: an empty result from that call is reported as the range error.
  std::vector<double> shares;
  if (py::isinstance<py::sequence>(absorption) && !py::isinstance<py::str>(absorption)) {
    shares = Take<std::vector<double>>(absorption, "absorption", "one share or six");
  } else {
    shares.push_back(Take<double>(absorption, "absorption", "one share or six"));
  }
  if (shares.size() != 1 && shares.size() != 6)
    throw py::value_error("absorption is one share for every wall or six (0..1)");
  const std::optional<scenes::WallReflections> walls = scenes::WallsFromAbsorption(shares);
  if (!walls) throw py::value_error("each wall's absorption lies in (0, 1]");
  return *walls;
}

// One scene description for both, as the command builds it: the free field is a room scene
// without a room. The truth is kept every 10 ms at the array's centre.
py::tuple Simulate(int32_t mics, double spacing, int32_t rate, double seconds,
                   const py::sequence& sources, double snr, const std::string& signal,
                   uint32_t seed, const std::optional<std::vector<double>>& roomSides, double rt60,
                   const py::object& distance, const py::object& height, double diffuseSnr,
                   bool bursts, const std::optional<std::vector<double>>& arrayPosition,
                   double arrayYaw, const py::object& absorption, int32_t maxOrder) {
  // Plain numbers are checked before the signal is looked up or the scene is built. The
  // floating-point limits are negated ranges, so that NaN fails them too.
  if (mics < 2 || mics > 500) throw py::value_error("mics must be 2..500");
  if (!(spacing > 0.0 && spacing <= 100.0))
    throw py::value_error("spacing must be in (0, 100] metres");
  if (rate < 1000 || rate > 768000) throw py::value_error("rate must be 1000..768000 Hz");
  if (!(seconds > 0.0 && seconds <= 3600.0)) throw py::value_error("seconds must be in (0, 3600]");
  if (sources.size() < 1 || sources.size() > 4) throw py::value_error("one to four sources");
  // Looked up once, and its kind, recording and name serve every source. Checked turns a
  // UsageError or an InputError from the lookup into a Python exception.
  const SourceSignal played = Checked([&] { return SourceSignalFor(signal, rate); });
  const auto room = Triple(roomSides, "room is (length, width, height) in metres");
  const auto position = Triple(arrayPosition, "array_position is (x, y, z) in metres");
  // Room settings without a room raise an error instead of being silently ignored. A setting
  // counts as given when it differs from its default, so 0.0 and 200 here must match the defaults
  // in AddSimulate: were max_order's default changed only there, every plain free-field call would
  // be refused. distance and diffuse_snr are not in the test and may be given without a room.
  if (!room && (rt60 != 0.0 || position || arrayYaw != 0.0 || !absorption.is_none() ||
                maxOrder != 200 || !height.is_none())) {
    throw py::value_error(
        "rt60, absorption, array_position, array_yaw, max_order and height belong to a room: "
        "give room=(length, width, height)");
  }
  // 0.0 stands for rt60 not given, so rt60=0.0 together with absorption is accepted.
  if (rt60 != 0.0 && !absorption.is_none())
    throw py::value_error("rt60 and absorption both set the walls: give one of them");
  if (maxOrder < 0 || maxOrder > 1000) throw py::value_error("max_order must be 0..1000");
  scenes::RoomScene scene;
  scene.mics = mics;
  scene.spacing = spacing;
  scene.sampleRate = rate;
  scene.seconds = seconds;
  scene.snrDb = snr;
  scene.diffuseSnrDb = diffuseSnr;
  scene.seed = seed;
  // Without a room these fields keep the values RoomScene starts with. The same holds inside a
  // room for the array's centre and the walls when their arguments are None.
  if (room) {
    scene.room = scenes::RoomSize{(*room)[0], (*room)[1], (*room)[2]};
    scene.rt60 = rt60;
    if (position) scene.arrayCentre = scenes::Point{(*position)[0], (*position)[1], (*position)[2]};
    scene.arrayYawDegrees = arrayYaw;
    scene.maxOrder = maxOrder;
    if (!absorption.is_none()) scene.walls = WallsOf(absorption);
  }
  // Both lists have exactly sources.size() entries, so the loop can index them by source. For
  // sources=(30, (-20, 20)) and distance=2.0 it adds one source at 30 to 30 degrees and one at -20
  // to 20, both at 2.0 metres.
  const auto distances = PerSource(distance, sources.size(), "distance");
  const auto heights = PerSource(height, sources.size(), "height");
  for (size_t i = 0; i < sources.size(); ++i) {
    const Angles a = AnglesOf(sources[i]);
    scenes::RoomSceneSource s;
    s.startDegrees = a.start;
    s.endDegrees = a.end;
    // With distance=None the source keeps the distance RoomSceneSource starts with. A height stays
    // optional and is handed on empty when none was given.
    s.distance = distances[i].value_or(s.distance);
    s.height = heights[i];
    s.signal = played.kind;
    s.recording = played.recording;
    s.bursts = bursts;
    scene.sources.push_back(s);
  }
  // The last check, on the finished scene, where the settings can be judged together; its message
  // goes to Python as a ValueError. It must stay ahead of the rendering.
  if (const auto problem = scenes::CheckRoomScene(scene)) throw py::value_error(problem->message);
  std::vector<std::vector<double>> channels;
  TruthTrack truth;
  {
    // Rendering can take long, so other Python threads may run meanwhile. The scene, the channels
    // and the truth are C++ objects; the numpy arrays are made only after this scope, when the
    // lock is held again.
    py::gil_scoped_release unlocked;
    channels = scenes::RenderRoomScene(scene);
    // The truth takes one name per source, and all of them are the same because every source plays
    // the same signal.
    truth = TruthOf(scene, std::vector<std::string>(scene.sources.size(), played.name));
  }
  return py::make_tuple(SignalsArray(channels, mics), TruthArrays(truth));
}

}  // namespace

// The defaults are part of Simulate's logic: its test for room settings without a room compares
// with them. The default for sources is a tuple, which a caller cannot alter, since the one object
// is shared by all calls.
void AddSimulate(py::module_& m) {
  m.def("simulate", &Simulate, py::arg("mics") = 4, py::arg("spacing") = 0.05,
        py::arg("rate") = 48000, py::arg("seconds") = 4.0,
        py::arg("sources") = py::make_tuple(30.0), py::arg("snr") = 30.0,
        py::arg("signal") = "noise", py::arg("seed") = 1, py::arg("room") = py::none(),
        py::arg("rt60") = 0.0, py::arg("distance") = 2.0, py::arg("height") = py::none(),
        py::arg("diffuse_snr") = std::numeric_limits<double>::infinity(), py::arg("bursts") = false,
        py::arg("array_position") = py::none(), py::arg("array_yaw") = 0.0,
        py::arg("absorption") = py::none(), py::arg("max_order") = 200,
        "simulate(mics=4, spacing=0.05, rate=48000, seconds=4.0, sources=(30,), snr=30.0,\n"
        "         signal='noise', seed=1, room=None, rt60=0.0, distance=2.0, height=None,\n"
        "         diffuse_snr=inf, bursts=False, array_position=None, array_yaw=0.0,\n"
        "         absorption=None, max_order=200)\n"
        "    -> (signals, (times, degrees, active))\n\n"
        "A simulated recording of a uniform linear array, as `bearingscan simulate` makes it:\n"
        "signals shaped (mics, samples), float64, peak 0.5. sources: one to four, each degrees\n"
        "(static) or (start, end) (a linear sweep). signal: 'noise', 'speech', 'tone', or the\n"
        "path of a mono recording at `rate` Hz, which every source plays from its start, looped,\n"
        "scaled to unit mean power.\n"
        "bursts: the sources talk in bursts of 0.8 to 2.5 s with pauses of 0.3 to 1.2 s.\n"
        "Without a room, far-field plane waves. With room=(length, width, height) in metres, a\n"
        "shoebox room by image sources: walls for the given rt60 (seconds), or absorbing the\n"
        "share `absorption` of sound (one share, or six: x=0, x=L, y=0, y=W, floor, ceiling),\n"
        "reflections up to order max_order, the array's centre\n"
        "at array_position (x, y, z; default the room's centre at 1.3 m) with its axis\n"
        "array_yaw degrees from the room's length, each source `distance` metres from the\n"
        "array's centre and `height` metres above the floor (default the array's height); each\n"
        "of the two is one number for every source or a sequence of one per source. diffuse_snr: "
        "diffuse noise in dB. The truth, every 10 ms, as the\n"
        "truth file holds it: each source's direction at the array's centre, degrees shaped\n"
        "(steps, sources), and whether it is heard there, active (booleans, same shape).");
}

}  // namespace bearingscan
