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
#include "scene_simulator.h"
#include "scene_truth.h"

namespace bearingscan {
namespace {

// The default scene: a talker walking across the front of a small array while a second talker
// stands still.
scenes::Scene DemoScene() {
  scenes::Scene scene;
  scene.mics = 4;
  scene.spacing = 0.05;
  scene.sampleRate = 48000;
  scene.seconds = 8.0;
  scene.snrDb = 30.0;
  scene.seed = 1;
  scene.sources = {{-60.0, 60.0, scenes::SignalKind::Speech},
                   {35.0, 35.0, scenes::SignalKind::Speech}};
  return scene;
}

// One method of each family: a weighted pair correlation, the pairwise delays, a matrix scan.
const char* const kDemoMethods[] = {"phat", "tde", "mccc"};

// The true directions at a time, sorted ascending as the plug-in sorts its slots.
std::vector<double> SortedTruth(const scenes::Scene& scene, double seconds) {
  std::vector<double> truth;
  for (size_t s = 0; s < scene.sources.size(); ++s)
    truth.push_back(scenes::TrueDirection(scene, s, seconds));
  std::sort(truth.begin(), truth.end());
  return truth;
}

std::string Cell(std::optional<double> degrees) {
  char text[16];
  if (!degrees) return "      -";
  std::snprintf(text, sizeof text, "%7.1f", *degrees);
  return text;
}

}  // namespace

int RunDemo(const DemoRequest& r) {
  // The picture's place is checked before the scene is rendered and analysed.
  CheckPlotOutput(r.plot);
  const scenes::Scene scene = DemoScene();
  std::printf("Bearingscan demo: %d microphones %.2f m apart at %d Hz, %.0f s;\n", scene.mics,
              scene.spacing, scene.sampleRate, scene.seconds);
  std::printf(
      "a speech-like source sweeping from -60 to +60 degrees and another one still at +35 degrees, "
      "SNR %.0f dB.\n\n",
      scene.snrDb);
  std::fflush(stdout);
  const auto channels = scenes::RenderScene(scene);

  AnalysisOptions options;
  options.spacing = scene.spacing;
  options.sources = static_cast<int32_t>(scene.sources.size());
  std::vector<Analysis> runs;
  for (const char* method : kDemoMethods) {
    options.method = method;
    CheckAnalysisOptions(options, scene.mics);
    PluginSession session(r.plugin, scene.sampleRate, options.buffer, options.fullScale);
    session.Apply(options, scene.mics);
    MemorySource source(channels);
    runs.push_back(session.Run(source));
  }

  const double blockSeconds = static_cast<double>(runs[0].settings.blockLength) / scene.sampleRate;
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
    const std::vector<double> truth = SortedTruth(scene, centre);
    char time[16];
    std::snprintf(time, sizeof time, "%7d", second);
    table << time << " | " << Cell(truth[0]) << "   " << Cell(truth[1]);
    for (const Analysis& a : runs) {
      const size_t row = std::min(block, a.frames.size() - 1);
      table << " | " << Cell(DirectionOf(a, row, 0)) << "   " << Cell(DirectionOf(a, row, 1));
    }
    table << "\n";
  }

  // Mean absolute error over every block after the first half second, slot against sorted truth.
  table << "\nmean absolute error:";
  for (size_t m = 0; m < runs.size(); ++m) {
    double sum = 0.0;
    long count = 0;
    for (size_t b = 0; b < runs[m].frames.size(); ++b) {
      const double centre = (static_cast<double>(b) + 0.5) * blockSeconds;
      if (centre < 0.5) continue;
      const std::vector<double> truth = SortedTruth(scene, centre);
      for (size_t j = 0; j < truth.size(); ++j) {
        const std::optional<double> d = DirectionOf(runs[m], b, static_cast<int32_t>(j));
        if (!d) continue;
        sum += std::abs(*d - truth[j]);
        ++count;
      }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %.1f deg", m == 0 ? "" : ",", kDemoMethods[m],
                  count ? sum / count : NAN);
    table << text;
  }
  table << "\n";
  std::cout << table.str() << std::flush;

  // One panel per method, each against the truth.
  std::vector<PlotPanel> panels;
  for (size_t m = 0; m < runs.size(); ++m) {
    panels.push_back({std::string("Bearingscan demo, ") + kDemoMethods[m] +
                          ": 4 microphones 5 cm apart, two sources",
                      {SeriesOf(runs[m], kDemoMethods[m])},
                      blockSeconds,
                      TruthOf(scene)});
  }
  PlotDirections(r.plot, panels);
  std::printf("\npicture: %s\n", std::filesystem::absolute(r.plot).string().c_str());
  return 0;
}

}  // namespace bearingscan

namespace bearingscan {

Subcommand AddDemoCommand(CLI::App& app) {
  auto request = std::make_shared<DemoRequest>();
  request->plugin = DefaultPluginPath();
  DemoRequest& r = *request;
  CLI::App* c =
      app.add_subcommand("demo", "simulate a two-source scene, analyse it with three methods");
  AddTextOption(*c, "--plot", r.plot, "the picture to write (default demo.png)", "FILE");
  AddTextOption(*c, "--plugin", r.plugin,
                "the plug-in library (default: the one beside this program)", "FILE");
  return {c, [request] { return RunDemo(*request); }};
}

}  // namespace bearingscan
