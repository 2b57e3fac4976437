#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "command_errors.h"
#include "command_line.h"
#include "commands.h"
#include "option_values.h"
#include "direction_plot.h"
#include "plugin_session.h"
#include "room_scene.h"
#include "scene_renderer.h"
#include "scene_simulator.h"
#include "scene_truth.h"
#include "srp_analysis.h"

namespace bearingscan {
namespace {

// A scene of the demo, rendered, with its true directions.
struct DemoScene {
  std::string name;         // for the table and the panels
  std::string description;  // one sentence
  int32_t mics = 4;
  double spacing = 0.05;
  int32_t rate = 48000;
  double seconds = 8.0;
  std::vector<std::vector<double>> channels;
  TruthTrack truth;
};

// The free field: a talker walking across the front of a small array while a second talker
// stands still.
DemoScene FreeFieldScene() {
  scenes::Scene scene;
  scene.mics = 4;
  scene.spacing = 0.05;
  scene.sampleRate = 48000;
  scene.seconds = 8.0;
  scene.snrDb = 30.0;
  scene.seed = 1;
  scene.sources = {{-60.0, 60.0, scenes::SignalKind::Speech},
                   {35.0, 35.0, scenes::SignalKind::Speech}};
  DemoScene d{"free field",
              "a speech-like source sweeping from -60 to +60 degrees and another one still at "
              "+35 degrees, SNR 30 dB",
              scene.mics,
              scene.spacing,
              scene.sampleRate,
              scene.seconds,
              scenes::RenderScene(scene),
              TruthOf(scene)};
  return d;
}

// A reverberant room (6 x 5 x 3 m, RT60 0.6 s): one talker walking from -50 to +10 degrees
// 2 m from the array, another still at +45 degrees 2.5 m away.
DemoScene RoomScene() {
  scenes::RoomScene scene;
  scene.room = scenes::RoomSize{6.0, 5.0, 3.0};
  scene.rt60 = 0.6;
  scene.mics = 4;
  scene.spacing = 0.05;
  scene.arrayYawDegrees = 20.0;
  scene.sampleRate = 16000;
  scene.seconds = 8.0;
  scene.seed = 2;
  scenes::RoomSceneSource walking;
  walking.startDegrees = -50.0;
  walking.endDegrees = 10.0;
  walking.distance = 2.0;
  walking.signal = scenes::SignalKind::Speech;
  scenes::RoomSceneSource still = walking;
  still.startDegrees = still.endDegrees = 45.0;
  still.distance = 2.5;
  scene.sources = {walking, still};
  DemoScene d{"room",
              "a 6 x 5 x 3 m room with RT60 0.6 s: a speech-like source walking from -50 to +10 "
              "degrees 2 m away and another one still at +45 degrees 2.5 m away, SNR 30 dB",
              scene.mics,
              scene.spacing,
              scene.sampleRate,
              scene.seconds,
              scenes::RenderRoomScene(scene),
              TruthOf(scene, {"speech", "speech"})};
  return d;
}

// One method of each family of the plug-in (a weighted pair correlation, the pairwise delays, a
// matrix scan), and srp from analysis.
const char* const kDemoMethods[] = {"phat", "tde", "mccc", kSrpMethodName};

// The true directions at a time.
std::vector<double> TruthAt(const TruthTrack& truth, double seconds) {
  std::vector<double> at;
  for (size_t s = 0; s < truth.sources(); ++s) at.push_back(truth.DegreesAt(s, seconds));
  return at;
}

std::string Cell(std::optional<double> degrees) {
  char text[16];
  if (!degrees) return "      -";
  std::snprintf(text, sizeof text, "%7.1f", *degrees);
  return text;
}

Analysis Analyse(const DemoScene& scene, const std::string& method, const DemoRequest& r) {
  AnalysisOptions options;
  options.spacing = scene.spacing;
  options.sources = static_cast<int32_t>(scene.truth.degrees.size());
  options.method = method;
  MemorySource source(scene.channels);
  if (method == kSrpMethodName) {
    const analysis::SrpSettings s = SrpSettingsFor(options, SrpOptions{}, scene.mics, scene.rate);
    return RunSrpAnalysis(source, s, {}, nullptr);
  }
  CheckAnalysisOptions(options, scene.mics);
  PluginSession session(r.plugin, scene.rate, options.buffer, options.fullScale);
  session.Apply(options, scene.mics);
  return session.Run(source);
}

// The mean absolute error over every block after the first half second: each block's
// directions matched to the true ones in the order that fits them best (the plug-in sorts its
// slots, srp keeps each on its source).
double MeanError(const Analysis& a, const TruthTrack& truth, double blockSeconds) {
  double sum = 0.0;
  long count = 0;
  for (size_t b = 0; b < a.frames.size(); ++b) {
    const double centre = (static_cast<double>(b) + 0.5) * blockSeconds;
    if (centre < 0.5) continue;
    const std::vector<double> t = TruthAt(truth, centre);
    const std::optional<double> d0 = DirectionOf(a, b, 0), d1 = DirectionOf(a, b, 1);
    const auto error = [](std::optional<double> d, double truth) {
      return d ? std::abs(*d - truth) : 0.0;
    };
    const double straight = error(d0, t[0]) + error(d1, t[1]);
    const double crossed = error(d0, t[1]) + error(d1, t[0]);
    sum += std::min(straight, crossed);
    count += (d0 ? 1 : 0) + (d1 ? 1 : 0);
  }
  return count ? sum / static_cast<double>(count) : NAN;
}

// Prints the scene's table (one row a second) and its mean errors, and adds a panel per method.
void Report(const DemoScene& scene, const DemoRequest& r, std::vector<PlotPanel>& panels) {
  std::printf("%s: %d microphones %.2f m apart at %d Hz, %.0f s;\n%s.\n\n", scene.name.c_str(),
              scene.mics, scene.spacing, scene.rate, scene.seconds, scene.description.c_str());
  std::fflush(stdout);
  std::vector<Analysis> runs;
  for (const char* method : kDemoMethods) runs.push_back(Analyse(scene, method, r));

  const double blockSeconds = static_cast<double>(runs[0].settings.blockLength) / scene.rate;
  std::ostringstream table;
  table << " time s |   true directions";
  for (const char* method : kDemoMethods) {
    char heading[32];
    std::snprintf(heading, sizeof heading, " | %17s", method);
    table << heading;
  }
  table << "\n--------+------------------";
  for (size_t i = 0; i < std::size(kDemoMethods); ++i) table << "+-------------------";
  table << "\n";
  for (int second = 1; second <= static_cast<int>(scene.seconds); ++second) {
    // The last block that ends by this second.
    const size_t block = static_cast<size_t>(std::floor(second / blockSeconds)) - 1;
    const double centre = (static_cast<double>(block) + 0.5) * blockSeconds;
    const std::vector<double> truth = TruthAt(scene.truth, centre);
    char time[16];
    std::snprintf(time, sizeof time, "%7d", second);
    table << time << " | " << Cell(truth[0]) << "   " << Cell(truth[1]);
    for (const Analysis& a : runs) {
      const size_t row = std::min(block, a.frames.size() - 1);
      table << " | " << Cell(DirectionOf(a, row, 0)) << "   " << Cell(DirectionOf(a, row, 1));
    }
    table << "\n";
  }
  table << "\nmean absolute error:";
  for (size_t m = 0; m < runs.size(); ++m) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %.1f deg", m == 0 ? "" : ",", kDemoMethods[m],
                  MeanError(runs[m], scene.truth, blockSeconds));
    table << text;
  }
  table << "\n\n";
  std::cout << table.str() << std::flush;

  for (size_t m = 0; m < runs.size(); ++m) {
    panels.push_back({"Bearingscan demo, " + scene.name + ", " + kDemoMethods[m] + ": " +
                          std::to_string(scene.mics) + " microphones 5 cm apart, two sources",
                      {SeriesOf(runs[m], kDemoMethods[m])},
                      blockSeconds,
                      scene.truth});
  }
}

}  // namespace

int RunDemo(const DemoRequest& r) {
  // The picture's place is checked before the scenes are rendered and analysed.
  CheckPlotOutput(r.plot);
  std::printf(
      "Bearingscan demo: two scenes, each analysed by three of the plug-in's methods and "
      "by srp.\n\n");
  std::vector<PlotPanel> panels;
  Report(FreeFieldScene(), r, panels);
  Report(RoomScene(), r, panels);
  PlotDirections(r.plot, panels);
  std::printf("picture: %s\n", std::filesystem::absolute(r.plot).string().c_str());
  return 0;
}

}  // namespace bearingscan

namespace bearingscan {

Subcommand AddDemoCommand(CLI::App& app) {
  auto request = std::make_shared<DemoRequest>();
  request->plugin = DefaultPluginPath();
  DemoRequest& r = *request;
  CLI::App* c =
      app.add_subcommand("demo",
                         "simulate two-source scenes in the free field and in a reverberant "
                         "room, analyse them with three of the plug-in's methods and srp");
  AddTextOption(*c, "--plot", r.plot, "the picture to write (default demo.png)", "FILE");
  AddTextOption(*c, "--plugin", r.plugin,
                "the plug-in library (default: the one beside this program)", "FILE");
  return {c, [request] { return RunDemo(*request); }};
}

}  // namespace bearingscan
