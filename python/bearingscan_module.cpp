// The Python module `bearingscan`: the plug-in over numpy arrays, driven through qvhost exactly
// as the command drives it (the same session: settings by SetProperty, buffers of the host's
// length at the command's integer full scale), the srp method of analysis/ as analyze
// --method srp runs it, and the project's scene simulator.

#include <dlfcn.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/srp_method.h"
#include "command_errors.h"
#include "direction_table.h"
#include "plugin_session.h"
#include "plugin_settings.h"
#include "python_conversions.h"
#include "srp_analysis.h"

namespace py = pybind11;

namespace bearingscan {
namespace {

// The plug-in library the build places beside this module.
std::string PluginBesideModule() {
  // dladdr maps the address of this very function to the shared object that contains it, which is
  // the Python module. If that fails, the bare file name is returned without a directory.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&PluginBesideModule), &info) == 0 || info.dli_fname == nullptr)
    return "Bearingscan.so";
  return (std::filesystem::path(info.dli_fname).parent_path() / "Bearingscan.so").string();
}

// Builds the comma-separated list for the error about an unknown method. The srp name is appended
// by hand because it is not one of the plug-in's methods.
std::string MethodList() {
  std::string names;
  for (const MethodName& m : Methods()) names += (names.empty() ? "" : ", ") + std::string(m.name);
  return names + ", " + kSrpMethodName;
}

// The plug-in's own settings, which srp does not take, and srp's, which the plug-in does not.
const std::vector<std::string>& PluginOnlyNames() {
  // buffer and full_scale stand in neither this list nor the next, so the constructor accepts them
  // for both kinds of method.
  static const std::vector<std::string> names = {
      "smoothing", "prewhiten", "cepstral", "update_interval", "layout", "source", "plugin"};
  return names;
}
const std::vector<std::string>& SrpOnlyNames() {
  static const std::vector<std::string> names = {"average", "band", "grid", "min_separation"};
  return names;
}
bool Among(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The keyword settings beside the named ones, as analyze's long options name them.
const std::vector<std::string>& SettingNames() {
  // Serves the message about an unknown setting. A setting added to the constructor's chain of
  // names must be added here too, and to one of the two lists above if it belongs to one kind of
  // method.
  static const std::vector<std::string> names = {
      "smoothing", "prewhiten", "cepstral",      "update_interval", "layout",
      "source",    "buffer",    "full_scale",    "plugin",          "average",
      "band",      "grid",      "min_separation"};
  return names;
}

// The samples as the numpy array they must be; anything else is refused by its type's name
// rather than converted, so that no copy is made behind the caller's back.
py::array SamplesArray(const py::object& samples) {
  if (!py::isinstance<py::array>(samples)) {
    throw py::type_error(
        "samples must be a numpy array of float32 or float64 shaped (channels, samples), not " +
        std::string(py::str(py::type::of(samples).attr("__name__"))));
  }
  // Takes a new reference to the same array, so the samples are read in place and stay alive as
  // long as the returned object.
  return py::reinterpret_borrow<py::array>(samples);
}

class Analyzer {
 public:
  // Validates the method and rate, reads the keyword settings, then builds either srp_ or
  // session_. Exactly one of the two is set when construction succeeds; the other methods choose
  // their path by testing srp_, and closed() means that both are empty.
  Analyzer(int32_t mics, double spacing, int32_t rate, const std::string& method, int32_t sources,
           int32_t block, const py::kwargs& settings) {
    const bool srp = method == kSrpMethodName;
    if (FindMethod(method) == nullptr && !srp)
      throw py::value_error("method '" + method + "' is not known (" + MethodList() + ")");
    if (rate < kMinSampleRate || rate > kMaxSampleRate) {
      throw py::value_error("rate " + std::to_string(rate) + " Hz is outside the " +
                            std::to_string(kMinSampleRate) + ".." +
                            std::to_string(kMaxSampleRate) + " Hz the command analyses");
    }
    AnalysisOptions& o = options_;
    o.mics = mics;
    o.spacing = spacing;
    o.method = method;
    o.sources = sources;
    o.block = block;
    std::string plugin = PluginBesideModule();
    SrpOptions srpOptions;
    for (const auto& [key, value] : settings) {
      const std::string name = py::str(key);
      // Ownership is checked before the value is converted, so smoothing given to srp is reported
      // as misplaced whatever its value. A misplaced name raises ValueError, while a name nobody
      // knows raises TypeError, as Python does for an unexpected keyword.
      if (srp && Among(PluginOnlyNames(), name))
        throw py::value_error(name + " belongs to the plug-in's methods; srp does not take it");
      if (!srp && Among(SrpOnlyNames(), name))
        throw py::value_error(name + " is a setting of method 'srp' only");
      if (name == "average") {
        srpOptions.average = Take<double>(value, name, "a number of seconds");
      } else if (name == "band") {
        const auto edges = Take<std::pair<double, double>>(value, name, "(low, high) in Hz");
        // The band travels as text, the two edges joined by a colon, the form in which SrpOptions
        // holds it.
        srpOptions.band = FormatDouble(edges.first) + ":" + FormatDouble(edges.second);
      } else if (name == "grid") {
        srpOptions.grid = Take<double>(value, name, "a number of degrees");
      } else if (name == "min_separation") {
        srpOptions.minSeparation = Take<double>(value, name, "a number of degrees");
      } else if (name == "smoothing") {
        o.smoothing = Take<double>(value, name, "a number");
      } else if (name == "prewhiten") {
        o.preWhitening = Take<bool>(value, name, "True or False");
      } else if (name == "cepstral") {
        o.cepstral = Take<bool>(value, name, "True or False");
      } else if (name == "update_interval") {
        o.updateInterval = Take<int32_t>(value, name, "a whole number");
      } else if (name == "layout") {
        o.layout = Take<std::string>(value, name, "'parallel' or 'serial'");
      } else if (name == "source") {
        o.source = Take<int32_t>(value, name, "a whole number");
      } else if (name == "buffer") {
        o.buffer = Take<int32_t>(value, name, "a whole number");
      } else if (name == "full_scale") {
        o.fullScale = Take<int32_t>(value, name, "16 or 32");
      } else if (name == "plugin") {
        plugin = Take<std::string>(value, name, "a path");
      } else {
        std::string known;
        for (const std::string& n : SettingNames()) known += (known.empty() ? "" : ", ") + n;
        throw py::type_error("unknown setting '" + name + "' (known: " + known + ")");
      }
    }
    rate_ = rate;
    if (srp) {
      // SrpSettingsFor turns the options into settings before the method is built from them. The 0
      // merely gives the lambda a result to return.
      Checked([&] {
        const analysis::SrpSettings s = SrpSettingsFor(o, srpOptions, mics, rate);
        srp_.emplace(s);
        return 0;
      });
      settings_.numMics = mics;
      settings_.micDistance = spacing;
      settings_.algorithm = kSrpMethodCode;
      // Sources and block length are read back from the built method rather than from the
      // arguments, so the buffer below and the shape of the results follow what srp really uses.
      settings_.numSources = srp_->settings().sources;
      settings_.blockLength = srp_->settings().blockLength;
      // Room for one interleaved block: 4 microphones and 1024 samples make 4096 values.
      srpBlock_.resize(static_cast<size_t>(mics) * settings_.blockLength);
      return;
    }
    // The order matters: options are checked before the plug-in session is created, settings are
    // applied before Start, and what Start returns becomes settings_, on which channel checks,
    // block times and result shapes depend.
    Checked([&] {
      CheckAnalysisOptions(o, mics);
      session_.emplace(plugin, rate, o.buffer, o.fullScale);
      session_->Apply(o, mics);
      settings_ = session_->Start();
      return 0;
    });
  }

  // Takes (channels, samples) float32 or float64; returns (times, directions) of the blocks
  // completed so far.
  py::tuple Process(const py::object& samples) {
    CheckOpen();
    const py::array x = SamplesArray(samples);
    // Feed and FeedSrp read raw memory as float or double, so any other element type has to be
    // refused here instead of being misread.
    const bool single = py::dtype::of<float>().equal(x.dtype());
    if (!single && !py::dtype::of<double>().equal(x.dtype())) {
      throw py::type_error("samples must be float32 or float64, not " +
                           std::string(py::str(x.dtype())));
    }
    if (x.ndim() != 2) {
      throw py::value_error("samples must be shaped (channels, samples); this array has " +
                            std::to_string(x.ndim()) + " dimension(s)");
    }
    // Rows are microphones. An array shaped (samples, channels) is caught here unless its row
    // count happens to equal the number of microphones.
    if (x.shape(0) != settings_.numMics) {
      throw py::value_error("samples have " + std::to_string(x.shape(0)) +
                            " channels (rows); the analyzer has " +
                            std::to_string(settings_.numMics) + " microphones");
    }
    std::vector<std::array<double, 4>> frames;
    const char* data = static_cast<const char*>(x.data());
    // Strides are in bytes and need not match the element size, so slices and transposed views are
    // read without a copy.
    const ssize_t count = x.shape(1), rowStride = x.strides(0), columnStride = x.strides(1);
    {
      // The GIL is given up before busy_ is awaited, and busy_ is released before the GIL is taken
      // back. Reset and Close wait for busy_ while holding the GIL, so nothing inside this block
      // may need the GIL, or the two threads would wait for each other.
      py::gil_scoped_release unlocked;
      std::lock_guard<std::mutex> lock(busy_);
      if (srp_ && single) {
        FeedSrp<float>(data, count, rowStride, columnStride, frames);
      } else if (srp_) {
        FeedSrp<double>(data, count, rowStride, columnStride, frames);
      } else if (single) {
        Feed<float>(data, count, rowStride, columnStride, frames);
      } else {
        Feed<double>(data, count, rowStride, columnStride, frames);
      }
    }
    // Creating numpy arrays needs the GIL, so the results are gathered in plain C++ frames first
    // and converted here.
    return Frames(frames);
  }

  // Processes what is left of the last host buffer padded with silence and returns the blocks
  // that lie wholly within it; afterwards the analyzer continues on a fresh buffer.
  py::tuple Flush() {
    CheckOpen();
    std::vector<std::array<double, 4>> frames;
    {
      py::gil_scoped_release unlocked;
      std::lock_guard<std::mutex> lock(busy_);
      // srp reports whole blocks only, as the command does; the rest is dropped.
      if (srp_) filled_ = 0;
      if (filled_ > 0) {
        // The tail of each pin still holds samples of an earlier buffer; without the zeros they
        // would be analysed as part of the recording's end.
        for (int32_t m = 0; m < settings_.numMics; ++m) {
          double* pin = session_->MicrophoneSamples(m);
          std::fill(pin + filled_, pin + session_->hostBuffer(), 0.0);
        }
        // Rounds down to the blocks made entirely of real samples. With 2500 samples kept and
        // blocks of 1024, two blocks are reported, although the plug-in processes the whole padded
        // buffer.
        const size_t whole = filled_ / static_cast<size_t>(settings_.blockLength);
        Collect(session_->ProcessPins(), whole, frames);
        filled_ = 0;
      }
    }
    return Frames(frames);
  }

  // Restarts the chosen method while keeping its settings. The counters must be cleared with it:
  // blocks_ so that times begin at 0 again, and estimated_ so that the plug-in's start-up value is
  // once more read as no direction.
  void Reset() {
    CheckOpen();
    std::lock_guard<std::mutex> lock(busy_);
    if (srp_)
      srp_->Reset();
    else
      Checked([&] { return session_->Start(); });
    filled_ = 0;
    blocks_ = 0;
    estimated_ = {};
  }

  // Waits for a running call to leave the plug-in before releasing it. Closing twice does nothing
  // more, since resetting an empty optional has no effect.
  void Close() {
    std::lock_guard<std::mutex> lock(busy_);
    session_.reset();
    srp_.reset();
  }
  bool closed() const { return !session_.has_value() && !srp_.has_value(); }

  py::dict Settings() const {
    py::dict d;
    const AppliedSettings& s = settings_;
    if (srp_) {
      const analysis::SrpSettings& srp = srp_->settings();
      const analysis::SrpLayout& l = srp_->estimator().layout();
      d["mics"] = srp.mics;
      d["spacing"] = srp.spacing;
      d["rate"] = srp.sampleRate;
      d["method"] = kSrpMethodName;
      d["sources"] = srp.sources;
      d["block"] = srp.blockLength;
      d["average"] = srp.averageSeconds;
      // These are the band edges of the estimator's layout, not the text that was requested.
      d["band"] = py::make_tuple(l.bandLowHz, l.bandHighHz);
      d["grid"] = srp.gridDegrees;
      d["min_separation"] = srp.minSeparationDegrees;
      d["buffer"] = options_.buffer;
      return d;
    }
    d["mics"] = s.numMics;
    d["spacing"] = s.micDistance;
    d["rate"] = rate_;
    // The name is derived from the algorithm code the plug-in reported after Start, not from the
    // constructor's argument.
    d["method"] = MethodNameOf(s.algorithm);
    d["sources"] = s.numSources;
    d["block"] = s.blockLength;
    d["smoothing"] = s.smoothing;
    d["prewhiten"] = s.preWhitening != 0;
    d["cepstral"] = s.cepstral != 0;
    d["update_interval"] = s.updateInterval;
    d["layout"] = s.serial ? "serial" : "parallel";
    d["source"] = s.currentSource;
    d["buffer"] = options_.buffer;
    d["full_scale"] = options_.fullScale;
    return d;
  }

  std::string DirectionText() {
    CheckOpen();
    std::lock_guard<std::mutex> lock(busy_);
    // srp has no text of its own, so it is formatted here from the current directions, limited to
    // the number of sources.
    if (srp_) return SrpDirectionText(srp_->directions(), settings_.numSources);
    return session_->DirectionText();
  }

  // srp only: the spatial map of the latest block, (directions, values).
  py::tuple Map() {
    CheckOpen();
    if (!srp_) throw py::value_error("only method 'srp' has a spatial map");
    std::lock_guard<std::mutex> lock(busy_);
    // The values are copied into new arrays, so a map already handed to Python does not change
    // when later blocks are processed. Index g means the same grid point in the map and in
    // GridDirection.
    const std::vector<double>& map = srp_->estimator().map();
    const ssize_t n = static_cast<ssize_t>(map.size());
    py::array_t<double> directions(n), values(n);
    auto dv = directions.mutable_unchecked<1>();
    auto vv = values.mutable_unchecked<1>();
    for (ssize_t g = 0; g < n; ++g) {
      dv(g) = srp_->estimator().GridDirection(static_cast<int32_t>(g));
      vv(g) = map[static_cast<size_t>(g)];
    }
    return py::make_tuple(directions, values);
  }

 private:
  // Called first by the methods that need a live session or srp object, since using an empty
  // optional would be undefined behaviour.
  void CheckOpen() const {
    if (closed()) throw py::value_error("the analyzer is closed");
  }

  // Copies samples straight into the host's pin buffers; every full buffer is processed.
  template <typename Sample>
  void Feed(const char* data, ssize_t count, ssize_t rowStride, ssize_t columnStride,
            std::vector<std::array<double, 4>>& frames) {
    const size_t buffer = static_cast<size_t>(session_->hostBuffer());
    // Samples in -1.0..+1.0 are raised to the integer full scale the session was created with.
    const double scale = session_->fullScale();
    ssize_t t = 0;
    while (t < count) {
      // Takes what fits in the buffer or what is left of the input, whichever is less. With a
      // buffer of 4096, 1000 samples kept and 5000 arriving, the first pass takes 3096 and
      // processes the buffer; the second takes 1904, which wait for the next call.
      const size_t n = std::min(buffer - filled_, static_cast<size_t>(count - t));
      for (int32_t m = 0; m < settings_.numMics; ++m) {
        double* pin = session_->MicrophoneSamples(m) + filled_;
        // Byte address of sample t in row m. In a contiguous float32 array of 5000 columns the
        // column stride is 4 and the row stride 20000.
        const char* row = data + m * rowStride + t * columnStride;
        for (size_t i = 0; i < n; ++i)
          pin[i] =
              static_cast<double>(*reinterpret_cast<const Sample*>(row + i * columnStride)) * scale;
      }
      // Advanced after the loop over microphones, because each pin has to be filled from the same
      // offset.
      filled_ += n;
      t += static_cast<ssize_t>(n);
      if (filled_ == buffer) {
        Collect(session_->ProcessPins(), static_cast<size_t>(session_->framesPerBuffer()), frames);
        filled_ = 0;
      }
    }
  }

  // Gathers whole blocks, interleaved, and runs srp on each.
  template <typename Sample>
  void FeedSrp(const char* data, ssize_t count, ssize_t rowStride, ssize_t columnStride,
               std::vector<std::array<double, 4>>& frames) {
    // Unlike Feed, this works in blocks rather than host buffers, and the samples are stored
    // without scaling to full scale.
    const size_t block = static_cast<size_t>(settings_.blockLength);
    const size_t mics = static_cast<size_t>(settings_.numMics);
    ssize_t t = 0;
    while (t < count) {
      const size_t n = std::min(block - filled_, static_cast<size_t>(count - t));
      for (size_t m = 0; m < mics; ++m) {
        const char* row = data + static_cast<ssize_t>(m) * rowStride + t * columnStride;
        for (size_t i = 0; i < n; ++i) {
          // Interleaved position: with 4 microphones, sample 10 of microphone 2 goes to index 10 *
          // 4 + 2 = 42.
          srpBlock_[(filled_ + i) * mics + m] = static_cast<double>(
              *reinterpret_cast<const Sample*>(row + static_cast<ssize_t>(i) * columnStride));
        }
      }
      filled_ += n;
      t += static_cast<ssize_t>(n);
      if (filled_ == block) {
        // The two strides describe that layout: mics values from one sample to the next, 1 from
        // one microphone to the next.
        srp_->ProcessBlock(srpBlock_.data(), static_cast<int64_t>(mics), 1);
        std::array<double, 4> frame;
        // Slots beyond the number of sources are marked empty, so that Frames can treat both kinds
        // of method alike. The copy requires numSources to be at most 4, the size of a frame.
        frame.fill(kEmptySlot);
        std::copy(srp_->directions(), srp_->directions() + settings_.numSources, frame.begin());
        frames.push_back(frame);
        filled_ = 0;
      }
    }
  }

  // Copies the first count groups of four slots out of the session's output, so the frames do not
  // refer to memory the next buffer may overwrite.
  void Collect(const double* doa, size_t count, std::vector<std::array<double, 4>>& frames) {
    for (size_t g = 0; g < count; ++g) {
      std::array<double, 4> frame;
      std::copy(doa + 4 * g, doa + 4 * g + 4, frame.begin());
      frames.push_back(frame);
    }
  }

  // Turns frames into the two arrays given to Python and advances the state kept between calls.
  // Each frame has four slots, but only the first numSources become columns. Without frames the
  // shapes are (0) and (0, sources), which still concatenate with other results.
  py::tuple Frames(const std::vector<std::array<double, 4>>& frames) {
    const ssize_t n = static_cast<ssize_t>(frames.size());
    const ssize_t k = settings_.numSources;
    py::array_t<double> times(n);
    py::array_t<double> directions({n, k});
    auto tv = times.mutable_unchecked<1>();
    auto dv = directions.mutable_unchecked<2>();
    // Frames must be handled in time order, since a slot's first departure from the start-up value
    // affects the later ones. At 48000 Hz with blocks of 1024, block 47 starts at 47 * 1024 /
    // 48000, about 1.0027 s.
    for (ssize_t i = 0; i < n; ++i) {
      // As the command computes a block's start, so that both give the same double.
      tv(i) = static_cast<double>(blocks_ + i) * static_cast<double>(settings_.blockLength) /
              static_cast<double>(rate_);
      for (ssize_t j = 0; j < k; ++j) {
        const double d = frames[static_cast<size_t>(i)][static_cast<size_t>(j)];
        // As the command decides it (DirectionOf): a slot has no direction until it first
        // leaves the plug-in's start-up value.
        bool& estimated = estimated_[static_cast<size_t>(j)];
        // srp has no start-up value: its slots hold NaN until they have a direction.
        estimated = estimated || srp_.has_value() || !(d == kStartUpDirection);
        // Once a slot has left the start-up value, that same number counts as a real direction. A
        // slot reading start-up, 10, start-up therefore gives NaN, 10 and then the start-up number
        // itself. Empty slots and non-finite values become NaN at any time.
        dv(i, j) = !estimated || d == kEmptySlot || !std::isfinite(d)
                       ? std::numeric_limits<double>::quiet_NaN()
                       : d;
      }
    }
    // Added after the loop, because the times above are computed from the count before this call.
    // Only reported blocks are counted.
    blocks_ += n;
    return py::make_tuple(times, directions);
  }

  // Kept after construction because Settings() reports the buffer and full scale from here.
  AnalysisOptions options_;
  // At most one of session_ and srp_ holds a value; after Close neither does.
  std::optional<PluginSession> session_;
  std::optional<analysis::SrpMethod> srp_;
  std::vector<double> srpBlock_;  // srp: the block being gathered, interleaved
  // For the plug-in, what Start returned; for srp, just the microphones, spacing, algorithm code,
  // sources and block length, copied in by the constructor.
  AppliedSettings settings_;
  int32_t rate_ = 0;
  size_t filled_ = 0;   // samples of the current host buffer (srp: block) already taken
  int64_t blocks_ = 0;  // blocks returned since the last reset
  std::array<bool, 4> estimated_{};  // per slot: it has left the start-up value since the reset
  std::mutex busy_;  // one call at a time: the plug-in object is not shared between threads
};

py::tuple Analyze(const py::object& samples, int32_t rate, double spacing, const std::string& method,
                  int32_t sources, int32_t block, const py::kwargs& settings) {
  const py::array x = SamplesArray(samples);
  // Checked before the analyzer is built, because the number of rows is its microphone count and a
  // zero-dimensional array has no rows to ask for.
  if (x.ndim() != 2) {
    throw py::value_error("samples must be shaped (channels, samples); this array has " +
                          std::to_string(x.ndim()) + " dimension(s)");
  }
  Analyzer analyzer(static_cast<int32_t>(x.shape(0)), spacing, rate, method, sources, block,
                    settings);
  // Process must come before Flush, which handles what it leaves. For 10000 samples with a buffer
  // of 4096 and blocks of 1024, Process returns 8 blocks and keeps 1808 samples; Flush adds 1
  // block, giving the 9 whole blocks of the recording.
  const py::tuple body = analyzer.Process(x);
  const py::tuple end = analyzer.Flush();
  const py::module_ numpy = py::module_::import("numpy");
  return py::make_tuple(numpy.attr("concatenate")(py::make_tuple(body[0], end[0])),
                        numpy.attr("concatenate")(py::make_tuple(body[1], end[1])));
}

}  // namespace

// Rewrites the command's long options in a message as Python keywords, so that "--update-interval"
// becomes "update_interval". The rest of the text is copied unchanged.
std::string InPythonNames(const std::string& message) {
  std::string out;
  for (size_t i = 0; i < message.size(); ++i) {
    // Two hyphens count as an option only when a lowercase letter follows, so a dash used as
    // punctuation or before a number is left alone.
    const bool option = message.compare(i, 2, "--") == 0 && i + 2 < message.size() &&
                        std::islower(static_cast<unsigned char>(message[i + 2]));
    if (!option) {
      out += message[i];
      continue;
    }
    // Skips the two hyphens, then copies letters and turns inner hyphens into underscores until
    // another character ends the name.
    for (i += 2; i < message.size() && (std::islower(static_cast<unsigned char>(message[i])) ||
                                        message[i] == '-');
         ++i)
      out += message[i] == '-' ? '_' : message[i];
    // The inner loop stops one past the name; stepping back lets the outer increment land on that
    // character, which would otherwise be lost.
    --i;
  }
  return out;
}

}  // namespace bearingscan

// The first argument has to equal the name the module is imported by, as Python looks up its
// initialisation function by that name.
PYBIND11_MODULE(bearingscan, m) {
  using bearingscan::Analyzer;
  m.doc() =
      "Bearingscan: directions of arrival from a uniform linear microphone array.\n\n"
      "The plug-in runs through its stand-in host exactly as the bearingscan command runs it.\n"
      "Directions are degrees from -90 to +90: 0 at broadside, positive when the sound reaches\n"
      "microphone 0 (row 0) first; NaN where the plug-in reports no direction.\n"
      "method='srp' runs steered response power over every microphone pair from the project's\n"
      "analysis library, beside the plug-in, as `bearingscan analyze --method srp` does.";
  // One list serves both attributes. The first tuple is a copy taken before srp is appended, so
  // PLUGIN_METHODS does not gain it, and tuples keep callers from altering either.
  py::list methods;
  for (const bearingscan::MethodName& method : bearingscan::Methods()) methods.append(method.name);
  // The plug-in's own methods, then the ones that run beside it.
  m.attr("PLUGIN_METHODS") = py::tuple(methods);
  methods.append(bearingscan::kSrpMethodName);
  m.attr("METHODS") = py::tuple(methods);

  // Keywords other than the six named ones reach the constructor as settings. Used in a with
  // statement, the object closes itself on exit, and as the exit handler returns None, an
  // exception from the body still propagates.
  py::class_<Analyzer>(m, "Analyzer",
                       "Analyzer(mics, spacing, rate, method='gcc', sources=1, block=1024, "
                       "**settings)\n\n"
                       "One plug-in object analysing a stream. Settings as analyze's long "
                       "options, '_' for '-':\n"
                       "smoothing, prewhiten, cepstral, update_interval, layout ('parallel' or "
                       "'serial'), source,\n"
                       "buffer (the host buffer, default 4096), full_scale (16 or 32), plugin "
                       "(another library).\n"
                       "method='srp' takes instead average (seconds), band ((low, high) in Hz), "
                       "grid and\n"
                       "min_separation (degrees), and buffer; the plug-in's own settings raise "
                       "ValueError.\n"
                       "A value outside the plug-in's range raises ValueError naming the range.")
      .def(py::init<int32_t, double, int32_t, const std::string&, int32_t, int32_t,
                    const py::kwargs&>(),
           py::arg("mics"), py::arg("spacing"), py::arg("rate"), py::arg("method") = "gcc",
           py::arg("sources") = 1, py::arg("block") = 1024)
      .def("process", &Analyzer::Process, py::arg("x"),
           "process(x) -> (times, directions)\n\n"
           "x: float32 or float64 array shaped (channels, samples), samples in -1.0..+1.0, any\n"
           "length. Samples short of a whole host buffer are kept for the next call. Returns the\n"
           "start times (seconds since the last reset) and directions (blocks x sources, NaN\n"
           "for no direction) of the blocks completed by this call. The GIL is released while\n"
           "the plug-in works.")
      .def("flush", &Analyzer::Flush,
           "flush() -> (times, directions)\n\n"
           "Processes the kept samples padded with silence, as the command pads the end of a\n"
           "recording, and returns the blocks that lie wholly within them.")
      .def("reset", &Analyzer::Reset, "Forgets the kept samples and resets the plug-in.")
      .def("close", &Analyzer::Close, "Releases the plug-in; later calls raise ValueError.")
      .def_property_readonly("closed", &Analyzer::closed)
      .def_property_readonly("settings", &Analyzer::Settings,
                             "The settings as the plug-in reports them, as a dict.")
      .def_property_readonly("direction_text", &Analyzer::DirectionText,
                             "The plug-in's direction text after the last buffer.")
      .def("map", &Analyzer::Map,
           "map() -> (directions, values)\n\n"
           "method='srp' only: the spatial map of the latest block, one value per grid direction\n"
           "(degrees): for one source the mean phase-transformed response over pairs and bins,\n"
           "for several the product of three sub-band maps each scaled to 0..1.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](Analyzer& a, py::args) { a.Close(); });

  // The defaults for method, sources and block repeat those of the Analyzer constructor; change
  // them together, or the two ways of analysing the same recording would differ.
  m.def("analyze", &bearingscan::Analyze, py::arg("x"), py::arg("rate"), py::arg("spacing"),
        py::arg("method") = "gcc", py::arg("sources") = 1, py::arg("block") = 1024,
        "analyze(x, rate, spacing, method='gcc', sources=1, block=1024, **settings)\n"
        "    -> (times, directions)\n\n"
        "A whole recording, every row a microphone, as `bearingscan analyze` does it: the end\n"
        "padded with silence, one row per block that lies wholly within the recording.\n"
        "Settings as for Analyzer.");

  // These two add their own functions to the same module object.
  bearingscan::AddSimulate(m);
  bearingscan::AddScore(m);
}
