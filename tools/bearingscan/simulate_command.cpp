/*
 * Turns a simulate request into a multichannel recording and a truth file beside it. The values
 * that need no parsing are checked first, then the text options are parsed into a scene that is
 * checked as a whole, and only then are outputs opened. Rendering takes two passes over the
 * samples: the first writes them unscaled to a scratch file and finds the peak, the second scales
 * them into the recording. The recording is committed before the truth, and is removed again if
 * the truth cannot follow. The command-line part fills a shared request that the returned callback
 * runs later.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "audio_file.h"
#include "audio_writer.h"
#include "command_errors.h"
#include "command_line.h"
#include "direction_table.h"
#include "commands.h"
#include "option_values.h"
#include "progress_bar.h"
#include "safe_output.h"
#include "scene_renderer.h"
#include "scene_truth.h"
#include "source_signal.h"

namespace bearingscan {
namespace {

// Numbers separated by `separator`, `count` of them (or any of `counts`); throws UsageError
// naming the option.
std::vector<double> ParseList(const std::string& option, const std::string& text, char separator,
                              std::vector<size_t> counts, const std::string& shape) {
  // The text is split first and each cell must then be a number to its last character. For --room,
  // "6x4x3" gives {6, 4, 3}, while "6x4" yields two values and fails the count test below.
  std::vector<double> values;
  std::string cell;
  std::istringstream in(text);
  while (std::getline(in, cell, separator)) {
    char* end = nullptr;
    const double v = std::strtod(cell.c_str(), &end);
    // The empty test is needed because strtod on "" returns 0 with end at the terminator, so
    // "5::7" would pass as 5, 0, 7. An overflow such as 1e999 comes back infinite and is refused
    // by isfinite.
    if (cell.empty() || *end != '\0' || !std::isfinite(v))
      throw UsageError(option + " " + text + " is not " + shape);
    values.push_back(v);
  }
  // getline yields no last cell after a trailing separator, so "1,2," would read as two good
  // values. Clearing the list makes the count test refuse it, as no caller accepts a count of 0.
  if (!text.empty() && text.back() == separator) values.clear();
  if (std::find(counts.begin(), counts.end(), values.size()) == counts.end())
    throw UsageError(option + " " + text + " is not " + shape);
  return values;
}

// ANGLE[:ANGLE_END][@DISTANCE[,HEIGHT]]
scenes::RoomSceneSource ParseSource(const std::string& text, bool inRoom) {
  const std::string shape = "ANGLE[:ANGLE_END][@DISTANCE[,HEIGHT]] (degrees, metres)";
  // For "30:60@2,1.5" the angles are 30 and 60, the distance 2 and the height 1.5. Without an '@',
  // find returns npos and substr hands the whole text over as angles.
  const size_t at = text.find('@');
  const std::vector<double> angles = ParseList("--source", text.substr(0, at), ':', {1, 2}, shape);
  for (double a : angles) {
    if (a < -90.0 || a > 90.0)
      throw UsageError("--source " + text + ": angles must lie in -90..90 degrees");
  }
  scenes::RoomSceneSource source;
  source.startDegrees = angles[0];
  // With a single angle back() is also the first element, so the source starts and ends in the
  // same direction and stands still.
  source.endDegrees = angles.back();
  if (at != std::string::npos) {
    if (!inRoom)
      throw UsageError("--source " + text +
                       ": a distance needs a room (--room); in the free "
                       "field every source is a plane wave");
    const std::vector<double> place =
        ParseList("--source", text.substr(at + 1), ',', {1, 2}, shape);
    source.distance = place[0];
    // Without a height the source keeps the default of RoomSceneSource, just as it keeps its
    // default distance when there is no '@'.
    if (place.size() == 2) source.height = place[1];
  }
  return source;
}

// Checks what can be judged without parsing text or opening a file; RunSimulate calls it before
// BuildScene, which relies on room-only options having been refused here. Each failure throws a
// UsageError that names the option.
void CheckPlainValues(const SimulateRequest& r) {
  if (r.output.empty()) throw UsageError("-o SCENE.wav is required");
  if (r.output == "-") {
    throw UsageError("-o - : simulate writes a file, its truth beside it, not standard output");
  }
  if (r.mics < 2 || r.mics > 500)
    throw UsageError("--mics " + std::to_string(r.mics) +
                     " is outside 2..500, the plug-in's range");
  // Zero is treated as not given, so it gets the message that the option is required rather than
  // the range message.
  if (r.spacing == 0.0) throw UsageError("--spacing is required: the microphone spacing in metres");
  // The range is written as a negated test so that NaN, for which every comparison is false, is
  // refused too. The test of --seconds below works the same way.
  if (!(r.spacing > 0.0 && r.spacing <= 100.0))
    throw UsageError("--spacing " + FormatDouble(r.spacing) +
                     " is outside 0..100 metres (above 0), the plug-in's range");
  if (r.rate < 1000 || r.rate > 768000)
    throw UsageError("--rate " + std::to_string(r.rate) + " is outside 1000..768000 Hz");
  if (!(r.seconds > 0.0 && r.seconds <= 3600.0))
    throw UsageError("--seconds " + FormatDouble(r.seconds) + " is outside 0..3600 (above 0)");
  if (r.sources.empty() || r.sources.size() > 4) {
    throw UsageError("--source is needed one to four times (" + std::to_string(r.sources.size()) +
                     " given)");
  }
  if (!r.room) {
    // The first element is spelled out as a std::pair because the bare braces after it take their
    // type from it. Presence is tested, not value, so --rt60 0 without a room is refused as well.
    for (const auto& [given, name] : {std::pair{r.rt60.has_value(), "--rt60"},
                                      {r.absorption.has_value(), "--absorption"},
                                      {r.arrayPosition.has_value(), "--array-position"},
                                      {r.arrayYaw.has_value(), "--array-yaw"},
                                      {r.maxOrder.has_value(), "--max-order"}}) {
      if (given) throw UsageError(std::string(name) + " needs a room (--room LxWxH)");
    }
  }
  if (r.rt60 && r.absorption)
    throw UsageError("--rt60 and --absorption both set the walls: give one of them");
  if (r.maxOrder && (*r.maxOrder < 0 || *r.maxOrder > 1000))
    throw UsageError("--max-order " + std::to_string(*r.maxOrder) + " is outside 0..1000");
}

// The scene and the names for its truth file. Both lists are filled in the same loop, so
// signals[i] belongs to scene.sources[i].
struct Built {
  scenes::RoomScene scene;
  std::vector<std::string> signals;  // the name of each source's signal
};

// Parses the text options into a scene and has CheckRoomScene judge the combination. It expects
// CheckPlainValues to have passed, since room options are read only when a room is given and would
// otherwise be dropped silently.
Built BuildScene(const SimulateRequest& r) {
  Built b;
  scenes::RoomScene& scene = b.scene;
  scene.mics = r.mics;
  scene.spacing = r.spacing;
  scene.sampleRate = r.rate;
  scene.seconds = r.seconds;
  scene.snrDb = r.snrDb;
  // An infinite ratio of source to diffuse noise means no diffuse noise, which is the default when
  // the option is absent.
  scene.diffuseSnrDb = r.diffuseSnrDb.value_or(std::numeric_limits<double>::infinity());
  scene.seed = r.seed;
  if (r.room) {
    const std::vector<double> sides = ParseList("--room", *r.room, 'x', {3}, "LxWxH in metres");
    scene.room = scenes::RoomSize{sides[0], sides[1], sides[2]};
    scene.rt60 = r.rt60.value_or(0.0);
    if (r.absorption) {
      const std::vector<double> a =
          ParseList("--absorption", *r.absorption, ',', {1, 6}, "one absorption or six (0..1)");
      // The result is empty when a value is out of range. One number or six are accepted here;
      // ParseList has already refused other counts.
      scene.walls = scenes::WallsFromAbsorption(a);
      if (!scene.walls)
        throw UsageError("--absorption " + *r.absorption + ": each absorption lies in (0, 1]");
    }
    if (r.arrayPosition) {
      const std::vector<double> p =
          ParseList("--array-position", *r.arrayPosition, ',', {3}, "X,Y,Z in metres");
      scene.arrayCentre = scenes::Point{p[0], p[1], p[2]};
    }
    scene.arrayYawDegrees = r.arrayYaw.value_or(0.0);
    if (r.maxOrder) scene.maxOrder = *r.maxOrder;
  }
  // The signal is resolved once, before the loop, so a recording is read through for its level a
  // single time however many sources play it. The sources share the function that opens the
  // recording, not an open stream.
  const SourceSignal signal = SourceSignalFor(r.signal, r.rate);
  for (const std::string& text : r.sources) {
    scenes::RoomSceneSource source = ParseSource(text, scene.room.has_value());
    source.signal = signal.kind;
    source.recording = signal.recording;
    source.bursts = r.bursts;
    scene.sources.push_back(source);
    b.signals.push_back(signal.name);
  }

  // Some limits depend on several options together, so they are checked on the finished scene. The
  // switch translates the part at fault back into the option as the user typed it.
  if (const auto problem = scenes::CheckRoomScene(scene)) {
    std::string option;
    switch (problem->part) {
      case scenes::SceneProblem::Room: option = "--room " + r.room.value_or(""); break;
      case scenes::SceneProblem::Rt60: option = "--rt60 " + FormatDouble(scene.rt60); break;
      case scenes::SceneProblem::Walls: option = "--absorption " + r.absorption.value_or(""); break;
      case scenes::SceneProblem::ArrayPosition:
        // Position and yaw share one problem part. If no position was given, the array stands at
        // its default place, so the yaw is the option to name.
        option = r.arrayPosition ? "--array-position " + *r.arrayPosition
                                 : "--array-yaw " + FormatDouble(scene.arrayYawDegrees);
        break;
      case scenes::SceneProblem::Spacing: option = "--spacing " + FormatDouble(r.spacing); break;
      // The index fits r.sources because scene.sources was filled from it in the same order, one
      // entry for each text.
      case scenes::SceneProblem::Source: option = "--source " + r.sources[problem->source]; break;
      case scenes::SceneProblem::Other: option = "the scene"; break;
    }
    throw UsageError(option + ": " + problem->message);
  }
  return b;
}

}  // namespace

// Returns 0 on success and reports failure by throwing. The scratch file is never committed, and
// the other two outputs are committed only after every sample has been written.
int RunSimulate(const SimulateRequest& r) {
  CheckPlainValues(r);
  const Built built = BuildScene(r);
  const scenes::RoomScene& scene = built.scene;
  // Rounding keeps a product that lands just under a whole number from losing a frame. 64 bits are
  // needed: 3600 s at 768000 Hz is 2764800000 frames, more than an int32_t holds.
  const int64_t frames = std::llround(r.seconds * r.rate);
  const OutputFormat format = ChooseOutputFormat(r.output, r.sampleFormat, r.mics, r.rate, frames);

  // Everything that can fail before the samples is tried first: the folders, the format, the
  // space the samples need.
  SafeOutput output(r.output);
  const std::string truthPath = TruthPathFor(r.output);
  SafeOutput truth(truthPath);
  // The scene is rendered once, unscaled, into a scratch file beside the output (removed when
  // done), and then copied into the recording scaled so that its peak is 0.5 (full scale 1.0):
  // the level is known only at the end, and memory stays that of a chunk.
  SafeOutput scratch(r.output + ".unscaled");
  std::error_code error;
  const uint64_t bytes = SampleBytes(format, r.mics, frames);
  // The scratch file holds doubles whatever the output format. For 4 microphones, 4 s and 48000 Hz
  // that is 192000 * 4 * 8 = 6144000 bytes, needed at the same time as the recording itself.
  const uint64_t scratchBytes =
      static_cast<uint64_t>(frames) * static_cast<uint64_t>(r.mics) * sizeof(double);
  // The path is made absolute first because a bare "scene.wav" has an empty parent path. If the
  // free space cannot be found out, the check is skipped and a full disk shows up at the writes
  // instead.
  const auto space =
      std::filesystem::space(std::filesystem::absolute(r.output, error).parent_path(), error);
  if (!error && bytes + scratchBytes > space.available) {
    throw InputError("cannot write '" + r.output + "': it needs " +
                     std::to_string((bytes + scratchBytes) / 1000000) +
                     " MB while rendering, "
                     "the disk has " +
                     std::to_string(space.available / 1000000) + " MB free");
  }
  const std::string comment = SceneComment(scene, built.signals);
  AudioWriter writer(output, format, r.mics, r.rate, comment);
  truth.WriteText(TruthCsv(TruthOf(scene, built.signals)));
  // Mode "w+b" allows writing and then reading back through the same handle. As raw is declared
  // after scratch it is destroyed first, so the file is closed before the SafeOutput that owns its
  // path goes away.
  std::unique_ptr<FILE, int (*)(FILE*)> raw(std::fopen(scratch.temporaryPath().c_str(), "w+b"),
                                            &std::fclose);
  if (!raw) throw InputError("cannot write beside '" + r.output + "': the scratch file failed");

  scenes::SceneRenderer renderer(scene);
  ProgressBar bar(r.quiet ? 0.0 : r.seconds, 5.0, "simulating");
  const size_t chunk = 8192;
  const size_t mics = static_cast<size_t>(r.mics);
  std::vector<double> samples;
  double peak = 0.0;
  int64_t done = 0;
  auto failed = [&r] { return InputError("cannot write '" + r.output + "': the disk is full?"); };
  while (const size_t n = renderer.Render(chunk, samples)) {
    // One peak is taken over all channels, so a single gain applies to every microphone and the
    // level differences between them survive.
    for (size_t i = 0; i < n * mics; ++i) peak = std::max(peak, std::abs(samples[i]));
    if (std::fwrite(samples.data(), sizeof(double), n * mics, raw.get()) != n * mics)
      throw failed();
    done += static_cast<int64_t>(n);
    // Each frame is counted twice, once when rendered and once when copied, so the total is 2 *
    // frames and the bar reaches half way at the end of this pass.
    bar.Update(done, 2 * frames);
  }
  // A peak of 2.0 gives a gain of 0.25. An all-zero scene keeps a gain of 1, which avoids a
  // division by zero.
  const double gain = peak > 0.0 ? 0.5 / peak : 1.0;
  // C requires a repositioning call between writing and reading on the same stream; rewind does
  // that and also puts the reading at the first frame.
  std::rewind(raw.get());
  // The renderer sets the size of this vector, so it must be brought back to a full chunk before
  // fread writes into it.
  samples.resize(chunk * mics);
  while (const size_t got = std::fread(samples.data(), sizeof(double), chunk * mics, raw.get())) {
    const size_t n = got / mics;
    for (size_t i = 0; i < n * mics; ++i) samples[i] *= gain;
    writer.Write(samples.data(), static_cast<int64_t>(n));
    done += static_cast<int64_t>(n);
    bar.Update(done, 2 * frames);
  }
  // fread stops alike at the end of the file and on an error, so a short scratch file would look
  // like a normal end. Comparing the count of both passes catches that before anything is
  // committed.
  if (done != 2 * frames) throw failed();
  writer.Close();
  output.Commit();
  // A recording must not be left without its truth, so if the second commit fails the recording
  // just put in place is removed and the error passed on.
  try {
    truth.Commit();
  } catch (const InputError&) {
    std::remove(r.output.c_str());
    throw;
  }
  if (!r.quiet) {
    std::fprintf(stderr, "bearingscan: wrote %s (%s, %s, %d channels, %d Hz, %g s%s) and %s\n",
                 r.output.c_str(), format.name.c_str(), format.sampleName.c_str(), r.mics, r.rate,
                 r.seconds, format.switchedToRf64 ? "; RF64 because WAV holds at most 4 GB" : "",
                 truthPath.c_str());
  }
  return 0;
}

}  // namespace bearingscan

namespace bearingscan {

// Registers the options and returns the subcommand with the callback that runs it. Range checks
// are left to RunSimulate, so parsing alone accepts values such as --mics 1.
Subcommand AddSimulateCommand(CLI::App& app) {
  // The options hold references into this request and are written to when the command line is
  // parsed, after this function has returned. The callback's shared pointer keeps the request
  // alive until then and through the run.
  auto request = std::make_shared<SimulateRequest>();
  SimulateRequest& r = *request;
  CLI::App* c = app.add_subcommand(
      "simulate", "simulate a recording of a linear array, in the free field or in a room");
  c->footer(
      "Angles are in degrees from -90 to +90: 0 at broadside, positive when the sound reaches "
      "microphone 0 first. Sound travels at 343.7 m/s, as the plug-in assumes.\n"
      "In a room (x along its length, y its width, z up, the origin in a corner) the array's "
      "axis lies at --array-yaw degrees from the length, microphone 0 at the end positive "
      "angles reach first; a source lies at its angle and distance from the array's centre.\n");
  AddTextOption(*c, "-o,--output", r.output,
                "the recording to write; its extension chooses the format (.wav, .flac, .aiff, "
                ".caf, .w64, .rf64, .ogg, ...); its truth goes beside it",
                "FILE")
      ->required();
  AddTextOption(*c, "--sample-format", r.sampleFormat,
                "float, double, 16, 24 or 32 (default: float, or the widest integer the format "
                "has)",
                "NAME");
  AddWholeNumberOption(*c, "--mics", r.mics, "microphones, 2 to 500 (default 4)");
  // The parser does not enforce this option; leaving it out is reported by CheckPlainValues.
  AddNumberOption(*c, "--spacing", r.spacing,
                  "metres between neighbouring microphones, at most 100 (required)");
  AddWholeNumberOption(*c, "--rate", r.rate, "sampling rate in Hz, 1000 to 768000 (default 48000)");
  AddNumberOption(*c, "--seconds", r.seconds, "duration in seconds, at most 3600 (default 4)");
  c->add_option("--source", r.sources,
                "ANGLE or ANGLE:ANGLE_END in degrees (a sweep), in a room also @DISTANCE in "
                "metres (default 2) and ,HEIGHT (default the array's); one to four times")
      ->type_name("ANGLE");
  AddNumberOption(*c, "--snr", r.snrDb,
                  "source over independent sensor-noise power per microphone, dB (default 30)");
  AddNumberOption(*c, "--diffuse-snr", r.diffuseSnrDb,
                  "source over diffuse-noise power, dB (default: no diffuse noise)");
  AddTextOption(*c, "--signal", r.signal,
                "noise, speech, tone, or a mono recording at the scene's rate (default noise)",
                "NAME|FILE");
  c->add_flag("--bursts", r.bursts,
              "sources talk in bursts of 0.8 to 2.5 s with pauses of 0.3 to 1.2 s");
  AddWholeNumberOption(*c, "--seed", r.seed, "random seed (default 1)");
  // Kept as text and parsed in BuildScene, so that an error can quote what was typed.
  AddTextOption(*c, "--room", r.room, "a shoebox room, length x width x height in metres", "LxWxH");
  AddNumberOption(*c, "--rt60", r.rt60,
                  "reverberation time in seconds, 0 (no reflections, the default) to 3");
  AddTextOption(*c, "--absorption", r.absorption,
                "instead of --rt60: the share of sound each wall absorbs, one value or six (x=0, "
                "x=L, y=0, y=W, floor, ceiling)",
                "A[,A...]");
  AddTextOption(*c, "--array-position", r.arrayPosition,
                "the array's centre in metres (default: the room's centre at 1.3 m height)",
                "X,Y,Z");
  AddNumberOption(*c, "--array-yaw", r.arrayYaw,
                  "the array's axis in degrees from the room's length (default 0)");
  AddWholeNumberOption(*c, "--max-order", r.maxOrder,
                       "the highest reflection order drawn (default 200)");
  c->add_flag("-q,--quiet", r.quiet, "no progress bar and no summary; errors still shown");
  return {c, [request] { return RunSimulate(*request); }};
}

}  // namespace bearingscan
