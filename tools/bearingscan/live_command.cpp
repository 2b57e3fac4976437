// bearingscan live: the plug-in over live input from a JACK server. The JACK callback fills a
// ring; this thread takes it out one host buffer at a time (--buffer, independent of the JACK
// period), runs the plug-in through qvhost (or, with --method srp, the srp method of analysis/
// in this process) and shows every block as it is done.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "command_errors.h"
#include "command_line.h"
#include "commands.h"
#include "direction_plot.h"
#include "direction_table.h"
#include "interruption.h"
#include "jack_input.h"
#include "live_display.h"
#include "option_values.h"
#include "plugin_session.h"
#include "safe_output.h"
#include "srp_analysis.h"
#include "srp_map_plot.h"

namespace bearingscan {
namespace {

// The dot is included and case is kept: "run.csv" gives ".csv", while "run.CSV" gives ".CSV" and
// fails the comparisons in RunLive.
std::string Extension(const std::string& path) {
  return std::filesystem::path(path).extension().string();
}

// What has gone wrong so far with the input, as the run goes on.
std::string TroubleText(uint64_t xruns, uint64_t droppedFrames, int32_t rate) {
  char text[160];
  std::snprintf(text, sizeof text, "so far %llu xrun%s, %llu frames (%.2f s) lost to ring overflow",
                static_cast<unsigned long long>(xruns), xruns == 1 ? "" : "s",
                static_cast<unsigned long long>(droppedFrames),
                static_cast<double>(droppedFrames) / rate);
  return text;
}

// The smallest power of two that is at least n: 96000 gives 131072, 4096 stays 4096, and 0 gives
// 1.
size_t NextPowerOfTwo(size_t n) {
  size_t p = 1;
  while (p < n) p *= 2;
  return p;
}

}  // namespace

// Runs in a fixed order: check the options, open the client, choose the sources, prepare the
// outputs and the analysis, and only then start the audio. Errors up to that point are thrown;
// once the loop runs, a lost server or port ends it with a stop reason instead, so that the blocks
// analysed so far are still written.
int RunLive(const LiveRequest& r) {
  const std::string format = Extension(r.output);
  if (!r.output.empty() && format != ".csv" && format != ".json")
    throw UsageError("--output " + r.output + " must end in .csv or .json");
  if (!r.plot.empty() && Extension(r.plot) != ".png")
    throw UsageError("--plot " + r.plot + " must end in .png");
  if (!r.ports.empty() && !r.connect.empty())
    throw UsageError("--ports and --connect both name the input: give one of them");
  if (r.ports.empty() && r.connect.empty())
    throw UsageError("live input needs --ports PATTERN or --connect PORT,PORT,...");
  // Written as a negated comparison so that NaN is rejected too.
  if (r.seconds && !(*r.seconds > 0.0)) throw UsageError("--seconds must be positive");
  if (r.display != "auto" && r.display != "lines" && r.display != "bars" && r.display != "none")
    throw UsageError("--display " + r.display + " is not a display (auto, lines, bars, none)");

  JackInput jack(r.clientName);
  const int32_t rate = jack.sampleRate();
  if (rate < kMinSampleRate || rate > kMaxSampleRate) {
    throw InputError("the JACK server runs at " + std::to_string(rate) + " Hz, outside the " +
                     std::to_string(kMinSampleRate) + ".." + std::to_string(kMaxSampleRate) +
                     " Hz the command analyses");
  }
  std::vector<std::string> sources =
      r.connect.empty() ? jack.PortsMatching(r.ports) : jack.NamedPorts(r.connect);
  // Without --mics every source found is used. With --ports matching eight ports and --mics 4, the
  // resize below keeps the first four in the server's order. At least two sources must be found in
  // either case.
  const int32_t wanted = r.options.mics.value_or(static_cast<int32_t>(sources.size()));
  const std::string named = r.connect.empty() ? "--ports '" + r.ports + "'" : "--connect";
  if (static_cast<int32_t>(sources.size()) < std::max(wanted, 2)) {
    throw InputError(named + " gives " + std::to_string(sources.size()) +
                     " JACK output port(s), fewer than the " + std::to_string(std::max(wanted, 2)) +
                     " microphones needed" + (r.options.mics ? " (--mics)" : ""));
  }
  sources.resize(static_cast<size_t>(wanted));
  const bool srp = r.options.method == kSrpMethodName;
  if (!srp) CheckAnalysisOptions(r.options, wanted);

  std::optional<analysis::SrpSettings> srpSettings;
  if (srp) srpSettings = SrpSettingsFor(r.options, r.srp, wanted, rate);
  if (!r.srp.plotMap.empty() && Extension(r.srp.plotMap) != ".png")
    throw UsageError("--plot-map " + r.srp.plotMap + " must end in .png");
  // Constructed before the run, so that a failure to open the output shows before any audio is
  // taken. Nothing is written to it until the loop has ended.
  std::optional<SafeOutput> output;
  if (!r.output.empty()) output.emplace(r.output);
  // This object lives only for the one statement: it tries the path now, while the plot itself is
  // drawn after the run.
  if (!r.plot.empty()) SafeOutput probe(r.plot);
  if (!r.srp.plotMap.empty()) SafeOutput probe(r.srp.plotMap);

  // Exactly one of the two is filled, according to the method. Both append their results to the
  // same Analysis, so the display and the output code below need not know which one ran.
  std::optional<PluginSession> session;
  std::optional<SrpStream> srpStream;
  Analysis analysis;
  if (srp) {
    srpStream.emplace(*srpSettings, wanted, !r.srp.plotMap.empty());
    analysis = srpStream->Empty();
  } else {
    session.emplace(r.plugin, rate, r.options.buffer, r.options.fullScale);
    try {
      session->Apply(r.options, wanted);
    } catch (const UsageError& e) {
      // The rate is the server's, not an option given: say at which rate the settings fail.
      throw UsageError("at the JACK server's " + std::to_string(rate) + " Hz, " + e.what());
    }
    analysis.sampleRate = rate;
    analysis.hostBuffer = r.options.buffer;
    analysis.settings = session->Start();
    const std::string text = session->DirectionText();
    // Matches only at position 0, so the word later in the text does not count. Stopping here
    // comes before the ring exists and before any port is registered.
    if (text.rfind("WARNING", 0) == 0) {
      throw InputError("the plug-in cannot work at the JACK server's " + std::to_string(rate) +
                       " Hz with these settings: " + text);
    }
  }
  // A reference into analysis, used to the end of the function; analysis may grow but must not be
  // assigned anew after this.
  const AppliedSettings& s = analysis.settings;

  // Two seconds of audio, and at least four host buffers and four periods, absorb the worker's
  // pauses; a longer stall overflows the ring, which is counted and reported.
  const size_t buffer = static_cast<size_t>(r.options.buffer);
  // At 48000 Hz with a host buffer and period of 1024 the largest term is 96000 frames, which
  // rounds up to 131072, about 2.7 s.
  const size_t capacity = NextPowerOfTwo(std::max(
      {static_cast<size_t>(2 * rate), 4 * buffer, 4 * static_cast<size_t>(jack.period())}));
  // Ctrl-C and SIGTERM end the run as --seconds would: the output written, then 130 or 143.
  DeferredInterruption interruption;
  // Started after the analysis is ready, so that the ring does not fill up while the plug-in is
  // being set up. The deferral already exists, so a signal from here on leads to the normal end of
  // the run.
  jack.Start(sources, capacity);
  std::fprintf(stderr,
               "bearingscan: live from %s at %d Hz (JACK period %d), %s, %d microphones, host "
               "buffer %zu, block %d%s\n",
               sources.size() == 1 ? sources[0].c_str()
                                   : (sources.front() + " .. " + sources.back()).c_str(),
               rate, jack.period(), MethodNameOf(s.algorithm).c_str(), s.numMics, buffer,
               s.blockLength, r.seconds ? "" : " (Ctrl-C to stop)");

  std::unique_ptr<LiveDisplay> display = MakeLiveDisplay(r.display, s.numSources, stdout);
  const size_t channels = sources.size();
  std::vector<float> interleaved(buffer * channels);
  // The limit is checked between host buffers, so the run ends on the first whole buffer at or
  // past it: one second at 48000 Hz with buffers of 1024 takes 47 buffers, 48128 samples.
  const int64_t wantedSamples =
      r.seconds ? static_cast<int64_t>(std::ceil(*r.seconds * rate)) : INT64_MAX;
  const double blockSeconds = static_cast<double>(s.blockLength) / rate;
  int64_t analysed = 0;
  std::string stopReason;
  // Xruns and overflows are shown as they happen, at most once a second, and summed at the end.
  uint64_t shownXruns = 0, shownDropped = 0;
  // One second in the past, so that the first trouble is shown without delay.
  auto lastShown = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  auto showTrouble = [&] {
    const uint64_t xruns = jack.xruns(), dropped = jack.ring().droppedFrames();
    const auto now = std::chrono::steady_clock::now();
    // A change held back by the one-second limit is not lost: the shown counts stay as they were,
    // so a later pass still sees the difference and prints it.
    if ((xruns == shownXruns && dropped == shownDropped) || now - lastShown < std::chrono::seconds(1))
      return;
    shownXruns = xruns;
    shownDropped = dropped;
    lastShown = now;
    display->Status(TroubleText(xruns, dropped, rate));
    display->Flush();
  };
  while (analysed < wantedSamples) {
    // These checks come before the wait for data, so they also run every 2 ms or so while no audio
    // arrives. Otherwise a dead server, which never fills the ring, would keep the loop waiting
    // forever.
    if (interruption.requested()) break;
    showTrouble();
    if (jack.serverGone()) {
      stopReason = "the JACK server shut down";
      break;
    }
    const std::string lost = jack.LostSource();
    if (!lost.empty()) {
      stopReason = "the JACK port '" + lost + "' went away";
      break;
    }
    // Only whole host buffers are taken. A buffer of 1024 frames at 48000 Hz lasts about 21 ms, so
    // a 2 ms sleep adds little delay.
    if (jack.ring().Available() < buffer) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    jack.ring().Read(interleaved.data(), buffer);
    // One host buffer may complete no block, one or several, so the display loop below covers
    // whatever was appended after this count.
    const size_t before = analysis.frames.size();
    if (srpStream) {
      srpStream->Process(interleaved.data(), buffer, analysis);
    } else {
      // The ring delivers the channels interleaved, and the plug-in asks by microphone and time:
      // with four channels, microphone 1 at time 2 is element 2 * 4 + 1 = 9.
      const double* doa = session->ProcessBuffer([&](int32_t m, size_t t) {
        return static_cast<double>(interleaved[t * channels + static_cast<size_t>(m)]);
      });
      // Each frame holds four directions in a row, so frame g starts at element 4 * g.
      for (int32_t g = 0; g < session->framesPerBuffer(); ++g) AppendFrame(analysis, doa + 4 * g);
    }
    for (size_t b = before; b < analysis.frames.size(); ++b) {
      // Shown as the table writes it: no direction before a slot's first estimate.
      std::array<double, 4> shown;
      for (int32_t j = 0; j < 4; ++j)
        shown[static_cast<size_t>(j)] =
            DirectionOf(analysis, b, j).value_or(std::numeric_limits<double>::quiet_NaN());
      // The time is the block's start counted from the first sample analysed: block 3 of 1024
      // samples at 48000 Hz starts at 0.064 s. Frames lost to overflow are not counted in it.
      display->Block(static_cast<double>(b) * blockSeconds, shown);
    }
    display->Flush();
    analysed += static_cast<int64_t>(buffer);
  }
  // Ends the callback before the results are written, so the ring no longer fills. Frames left in
  // it that do not make up a whole host buffer are not analysed.
  jack.Stop();
  // Destroyed before the summary goes to stderr; the bar display flushes its output as it goes.
  display.reset();
  analysis.directionText = srpStream ? SrpDirectionText(srpStream->directions(), s.numSources)
                                     : session->DirectionText();

  if (output) {
    output->WriteText(format == ".json" ? DirectionsJson(analysis) : DirectionsCsv(analysis));
    output->Commit();
  }
  if (!r.plot.empty()) {
    const std::string title = "Bearingscan live, " + MethodNameOf(s.algorithm) + ": " +
                              std::to_string(s.numMics) + " microphones " +
                              FormatDouble(s.micDistance) + " m apart";
    PlotDirections(r.plot, title, {SeriesOf(analysis, MethodNameOf(s.algorithm))}, blockSeconds,
                   std::nullopt);
  }
  // srpStream is dereferenced without a test, so plotMap may be set only together with the srp
  // method.
  if (!r.srp.plotMap.empty()) {
    PlotSrpMap(r.srp.plotMap,
               "Bearingscan live srp map: " + std::to_string(s.numMics) + " microphones " +
                   FormatDouble(s.micDistance) + " m apart",
               srpStream->map(), analysis, std::nullopt);
  }
  if (srpStream) std::fprintf(stderr, "bearingscan: %s\n", SrpDescription(*srpSettings).c_str());

  const SampleRing& ring = jack.ring();
  std::fprintf(stderr,
               "bearingscan: %zu blocks (%.2f s) analysed, %lld active (direction changed), final "
               "directions %s; %llu xruns, %llu frames lost to ring overflow in %llu periods\n",
               analysis.frames.size(), static_cast<double>(analysed) / rate,
               static_cast<long long>(analysis.changedBlocks), analysis.directionText.c_str(),
               static_cast<unsigned long long>(jack.xruns()),
               static_cast<unsigned long long>(ring.droppedFrames()),
               static_cast<unsigned long long>(ring.overflows()));
  // A lost server or port outranks a signal: the files are written as usual, but the exit status
  // reports the input failure.
  if (!stopReason.empty()) {
    std::fprintf(stderr, "bearingscan: stopped: %s\n", stopReason.c_str());
    return kExitInput;
  }
  // The deferral lasts until this return, so a first signal that arrives while the files are being
  // written does not cut them short, yet still gives 130 or 143.
  return interruption.requested() ? interruption.exitStatus() : 0;
}

Subcommand AddLiveCommand(CLI::App& app) {
  // Shared, because the options store into its fields during parsing and the returned action reads
  // them later, after this function has returned.
  auto request = std::make_shared<LiveRequest>();
  request->plugin = DefaultPluginPath();
  LiveRequest& r = *request;
  CLI::App* c = app.add_subcommand(
      "live", "analyse live input from a JACK server, block by block as it arrives");
  c->footer(
      "The plug-in runs at the JACK server's sampling rate; --buffer is independent of the JACK "
      "period. Ctrl-C stops the run with the files written (status 130).\n" +
      std::string(kDirectionConvention));
  AddTextOption(*c, "--ports", r.ports,
                "the JACK output ports to analyse, a pattern such as 'system:capture_.*' (the "
                "first --mics that match)",
                "PATTERN");
  AddTextOption(*c, "--connect", r.connect,
                "the JACK output ports to analyse, listed: system:capture_1,system:capture_2,...",
                "PORTS");
  AddPluginOptions(*c, r.options);
  AddNumberOption(*c, "--seconds", r.seconds,
                  "stop after this many seconds of audio (default: run until Ctrl-C)");
  AddTextOption(*c, "--display", r.display,
                "lines (one per block), bars (a bar per source, redrawn), none, or auto: bars "
                "on a terminal, else lines (default)",
                "NAME");
  AddTextOption(*c, "-o,--output", r.output,
                "also write the table to FILE.csv or FILE.json when the run ends", "FILE");
  AddTextOption(*c, "--plot", r.plot, "draw direction against time into FILE.png when the run ends",
                "FILE");
  AddTextOption(*c, "--name", r.clientName, "the JACK client's name (default bearingscan)", "NAME");
  AddTextOption(*c, "--plugin", r.plugin,
                "the plug-in library (default: the one beside this program)", "FILE");
  AddSrpOptions(*c, r.srp);
  return {c, [request, c] {
            // Checked here rather than when the options are declared, since the chosen method is
            // known only after parsing.
            CheckSrpOptionUse(*c, request->options.method == kSrpMethodName);
            return RunLive(*request);
          }};
}

}  // namespace bearingscan
