// bearingscan.score: an analysis's directions against the truth of its scene, by the scoring
// `bearingscan score` uses, from arrays or from a truth file.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/scoring.h"
#include "analysis/table_text.h"
#include "analysis/truth_track.h"
#include "python_conversions.h"

namespace bearingscan {
namespace {

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// (times, degrees, active) as simulate returns it, or (times, degrees) for sources always heard.
analysis::TruthTrack TruthFromArrays(const py::tuple& parts) {
  // The truth is turned round on the way in: the arrays hold one row per step, while TruthTrack
  // keeps one series per source, so degrees(i, s) ends up in degrees[s][i]. Each shape is checked
  // before its unchecked accessor is used, because those accessors do no bounds checks.
  if (parts.size() != 2 && parts.size() != 3)
    throw py::value_error("truth is (times, degrees) or (times, degrees, active), or a file");
  const DoubleArray times = Take<DoubleArray>(parts[0], "truth times", "an array of seconds");
  const DoubleArray degrees = Take<DoubleArray>(parts[1], "truth degrees", "an array of degrees");
  if (times.ndim() != 1 || degrees.ndim() != 2 || degrees.shape(0) != times.shape(0)) {
    throw py::value_error(
        "truth times must be shaped (steps,) and degrees (steps, sources)");
  }
  const ssize_t steps = times.shape(0), sources = degrees.shape(1);
  // An array shaped (0, 2) or (5, 0) passes the shape test above but holds nothing to score
  // against, so it is refused here.
  if (steps < 1 || sources < 1) throw py::value_error("the truth has no rows or no sources");
  analysis::TruthTrack truth;
  auto t = times.unchecked<1>();
  auto d = degrees.unchecked<2>();
  for (ssize_t i = 0; i < steps; ++i) {
    // Strictly increasing: times 0, 0.01, 0.01 fail at i = 2. The i > 0 test comes first so that
    // t(-1) is never read.
    if (!std::isfinite(t(i)) || (i > 0 && !(t(i) > t(i - 1))))
      throw py::value_error("truth times must be finite and increase");
    truth.times.push_back(t(i));
  }
  truth.degrees.assign(static_cast<size_t>(sources), {});
  // Everything starts as heard. A truth of two parts keeps these ones, and a third part overwrites
  // each of them below.
  truth.active.assign(static_cast<size_t>(sources), std::vector<uint8_t>(steps, 1));
  for (ssize_t s = 0; s < sources; ++s) {
    for (ssize_t i = 0; i < steps; ++i) {
      // Written as a negated range so that NaN, which fails both comparisons, is refused with the
      // values outside the range.
      if (!(d(i, s) >= -90.0 && d(i, s) <= 90.0))
        throw py::value_error("truth directions must lie in -90..90 degrees");
      truth.degrees[static_cast<size_t>(s)].push_back(d(i, s));
    }
  }
  if (parts.size() == 3) {
    const DoubleArray active = Take<DoubleArray>(parts[2], "truth active", "an array of 0 and 1");
    if (active.ndim() != 2 || active.shape(0) != steps || active.shape(1) != sources)
      throw py::value_error("truth active must be shaped like its degrees (steps, sources)");
    auto a = active.unchecked<2>();
    // The third array may be booleans or numbers: after the conversion to double, whatever differs
    // from 0 counts as heard, so 0.5 becomes 1.
    for (ssize_t s = 0; s < sources; ++s)
      for (ssize_t i = 0; i < steps; ++i)
        truth.active[static_cast<size_t>(s)][static_cast<size_t>(i)] = a(i, s) != 0.0;
  }
  return truth;
}

// Chooses between a file and arrays. A str or an object with __fspath__, such as a pathlib.Path,
// goes through os.fspath to ReadTruth, and a TableError from there becomes a ValueError like those
// of the array checks. A list is accepted and turned into a tuple, so [times, degrees] works as
// (times, degrees) does.
analysis::TruthTrack TruthOf(const py::object& truth) {
  if (py::isinstance<py::str>(truth) || py::hasattr(truth, "__fspath__")) {
    const std::string path = py::str(py::module_::import("os").attr("fspath")(truth));
    try {
      return analysis::ReadTruth(path);
    } catch (const analysis::TableError& e) {
      throw py::value_error(e.what());
    }
  }
  if (!py::isinstance<py::tuple>(truth) && !py::isinstance<py::list>(truth))
    throw py::type_error("truth is (times, degrees[, active]) or the path of a truth file");
  return TruthFromArrays(py::tuple(truth));
}

// NaN becomes None. The first branch names py::object because py::none and py::float_ share no
// type that the conditional could settle on by itself.
py::object Number(double v) { return std::isnan(v) ? py::object(py::none()) : py::float_(v); }

// Checks the Python values and copies them into plain C++ blocks, scores those without the
// interpreter lock, then builds the dict with the lock held again.
py::dict Score(const py::object& timesIn, const py::object& directionsIn, const py::object& truthIn,
               const py::object& lengthIn, double skip) {
  const DoubleArray times = Take<DoubleArray>(timesIn, "times", "an array of seconds");
  const DoubleArray directions =
      Take<DoubleArray>(directionsIn, "directions", "an array of degrees");
  if (times.ndim() != 1 || directions.ndim() != 2 || directions.shape(0) != times.shape(0)) {
    throw py::value_error(
        "times must be shaped (blocks,) and directions (blocks, sources), as analyze returns "
        "them");
  }
  // NaN fails this comparison as well and is refused.
  if (!(skip >= 0.0)) throw py::value_error("skip must be 0 or more seconds");
  const ssize_t n = times.shape(0);
  // The block length: one for all blocks, or one each.
  const DoubleArray length = Take<DoubleArray>(lengthIn, "length", "seconds");
  if (!(length.ndim() == 0 || (length.ndim() == 1 && length.shape(0) == n)))
    throw py::value_error("length is the blocks' length in seconds, one number or one per block");
  const analysis::TruthTrack truth = TruthOf(truthIn);

  std::vector<analysis::ScoredBlock> blocks(static_cast<size_t>(n));
  auto t = times.unchecked<1>();
  auto d = directions.unchecked<2>();
  // DoubleArray is contiguous and in C order, since the conversion copies a strided view, so the
  // lengths can be read through a plain pointer.
  const double* lengths = length.data();
  for (ssize_t i = 0; i < n; ++i) {
    analysis::ScoredBlock& b = blocks[static_cast<size_t>(i)];
    b.start = t(i);
    // An array of no dimensions holds a single value, read at index 0 for every block; otherwise
    // block i takes lengths[i].
    b.length = lengths[length.ndim() == 0 ? 0 : i];
    if (!std::isfinite(b.start) || !(b.length > 0.0 && std::isfinite(b.length)))
      throw py::value_error("block times must be finite and lengths positive");
    // The directions are copied unchecked on purpose: NaN is a legal value here and means that the
    // block has no direction for that source.
    for (ssize_t j = 0; j < directions.shape(1); ++j) b.directions.push_back(d(i, j));
  }
  analysis::Score score;
  {
    // Other Python threads can run while the blocks are scored. Only C++ objects may be touched in
    // this scope; the lock is taken back at its closing brace, before the list and dicts below are
    // made.
    py::gil_scoped_release unlocked;
    score = analysis::ScoreBlocks(blocks, truth, analysis::ScoreOptions{skip});
  }
  py::list sources;
  for (size_t s = 0; s < score.sources.size(); ++s) {
    const analysis::SourceScore& r = score.sources[s];
    py::dict one;
    // Sources are numbered from 1 in the result, in the order of the truth's columns: column 0 is
    // source 1.
    one["source"] = s + 1;
    one["blocks"] = r.blocks;
    one["no_direction"] = r.noDirection;
    one["mean_error_deg"] = Number(r.meanError);
    one["median_error_deg"] = Number(r.medianError);
    one["within_5deg"] = Number(r.within5);
    one["within_10deg"] = Number(r.within10);
    one["found"] = r.found;
    sources.append(one);
  }
  py::dict result;
  result["skip_s"] = skip;
  result["blocks"] = score.blocks;
  result["found"] = score.found();
  result["sources"] = sources;
  return result;
}

}  // namespace

// Only skip has a default. The other four arguments must be given, and their order here must stay
// that of Score's parameters.
void AddScore(py::module_& m) {
  m.def("score", &Score, py::arg("times"), py::arg("directions"), py::arg("truth"),
        py::arg("length"), py::arg("skip") = 0.0,
        "score(times, directions, truth, length, skip=0.0) -> dict\n\n"
        "An analysis against the truth of its scene, as `bearingscan score` scores a table.\n"
        "times, directions: as analyze returns them (NaN: no direction). truth: (times,\n"
        "degrees, active) as simulate returns it (active true while a source is heard),\n"
        "(times, degrees) for sources heard throughout, or the path of a truth file. length: the blocks' length in seconds (block /\n"
        "rate), one number or one per block. Blocks starting before `skip` seconds are left\n"
        "out. Block by block the directions are matched to the truths by the smallest total\n"
        "error; each source is scored over the blocks wholly inside its sounding time.\n"
        "Returns {'skip_s', 'blocks', 'found', 'sources': [{'source', 'blocks',\n"
        "'no_direction', 'mean_error_deg', 'median_error_deg', 'within_5deg', 'within_10deg',\n"
        "'found'}, ...]} with None for an error where a source was never given a direction;\n"
        "found: the median error within 10 degrees.");
}

}  // namespace bearingscan
