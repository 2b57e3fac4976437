#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "activity_replay.h"
#include "audio_file.h"
#include "command_errors.h"
#include "command_line.h"
#include "commands.h"
#include "direction_plot.h"
#include "direction_table.h"
#include "interruption.h"
#include "option_values.h"
#include "plugin_session.h"
#include "progress_bar.h"
#include "safe_output.h"
#include "scene_truth.h"
#include "score_report.h"
#include "srp_analysis.h"
#include "srp_map_plot.h"
#include "engine/direction_postfilter.h"

namespace bearingscan {
namespace {

// What the analysis read of a recording, beside what the plug-in reported about it.
struct InputStats {
  double rms = 0.0;   // of the finite samples of the microphones used, full scale 1.0
  double peak = 0.0;  // their largest magnitude
  int64_t nonFiniteSamples = 0;
  std::vector<int64_t> nonFiniteBlocks;  // the blocks holding any, ascending
  int64_t beyondFullScale = 0;           // samples --gain took past full scale
  // Microphone 0's energy of each whole block before the gain, as activity_replay.h takes them.
  std::vector<double> blockEnergies;
};

// The recording as the analysis reads it: the microphones' samples watched on the way (their
// level, the NaN or infinite ones and the blocks they fall in, microphone 0's block energies),
// then scaled by the gain.
class RecordingSource : public FrameSource {
 public:
  RecordingSource(AudioReader& reader, int32_t mics, int32_t blockLength, double gain)
      : reader_(reader), mics_(mics), blockLength_(blockLength), gain_(gain) {}
  int32_t channels() const override { return reader_.channels(); }
  int64_t frames() const override { return reader_.frames(); }
  size_t Read(size_t count, std::vector<double>& interleaved) override {
    const size_t got = reader_.Read(count, interleaved);
    const size_t channels = static_cast<size_t>(reader_.channels());
    for (size_t t = 0; t < got; ++t) {
      const double first = interleaved[t * channels] * kReplayScale;
      blockEnergy_ += first * first;
      for (size_t m = 0; m < static_cast<size_t>(mics_); ++m) {
        const double x = interleaved[t * channels + m];
        if (std::isfinite(x)) {
          sumOfSquares_ += x * x;
          stats_.peak = std::max(stats_.peak, std::abs(x));
          ++finite_;
          if (std::abs(x * gain_) > 1.0 && std::abs(x) <= 1.0) ++stats_.beyondFullScale;
          continue;
        }
        ++stats_.nonFiniteSamples;
        blockEnergy_ = NAN;
        const int64_t block = (position_ + static_cast<int64_t>(t)) / blockLength_;
        if (stats_.nonFiniteBlocks.empty() || stats_.nonFiniteBlocks.back() != block)
          stats_.nonFiniteBlocks.push_back(block);
      }
      if ((position_ + static_cast<int64_t>(t) + 1) % blockLength_ == 0) {
        stats_.blockEnergies.push_back(blockEnergy_);
        blockEnergy_ = 0.0;
      }
    }
    position_ += static_cast<int64_t>(got);
    if (gain_ != 1.0) {
      for (double& x : interleaved) x *= gain_;
    }
    return got;
  }
  InputStats stats() const {
    InputStats s = stats_;
    s.rms = finite_ > 0 ? std::sqrt(sumOfSquares_ / static_cast<double>(finite_)) : 0.0;
    return s;
  }

 private:
  AudioReader& reader_;
  int32_t mics_;
  int64_t blockLength_;
  double gain_;
  int64_t position_ = 0;
  double sumOfSquares_ = 0.0;
  int64_t finite_ = 0;
  double blockEnergy_ = 0.0;  // of the block being read, NaN once it holds a non-finite sample
  InputStats stats_;
};

std::string Extension(const std::string& path) {
  return std::filesystem::path(path).extension().string();
}

// Gains beyond this are a typing error rather than a level.
constexpr double kMaxGainDb = 120.0;
// The plug-in's activity detector starts from a noise level of 1024 at the 16-bit scale (1/32 of
// full scale) and takes a block as active at four times that energy: a steady source must lie
// above about -21 dBFS RMS. The gain to try aims 6 dB above it.
constexpr double kSuggestedLevelDb = -15.0;

bool ToStandardOutput(const AnalyzeRequest& r) { return r.output.empty() || r.output == "-"; }

void Warn(const std::string& line) {
  std::fprintf(stderr, "bearingscan: warning: %s\n", line.c_str());
}

// Damage is named in a warning, or fails the run under --strict.
void ReportDamage(const std::vector<std::string>& lines, bool strict) {
  for (const std::string& line : lines) {
    if (strict) throw InputError(line + " (--strict)");
    Warn(line);
  }
}

bool IsSrp(const AnalyzeRequest& r) { return r.options.method == kSrpMethodName; }

// A recording opened and checked, with the srp settings it gets when srp runs.
struct Recording {
  std::unique_ptr<AudioReader> reader;
  std::optional<analysis::SrpSettings> srp;
};

// Every recording is opened and checked before any is analysed, so that a bad one among
// several fails the run before work is spent on the others.
std::vector<Recording> OpenRecordings(const AnalyzeRequest& r) {
  std::vector<Recording> readers;
  if (std::count(r.recordings.begin(), r.recordings.end(), "-") > 1)
    throw UsageError("standard input (-) can be read only once");
  for (const std::string& path : r.recordings) {
    auto reader = std::make_unique<AudioReader>(path);
    const std::string& name = reader->name();
    if (reader->channels() < 2) {
      throw InputError(name + " has " + std::to_string(reader->channels()) +
                       " channel; the plug-in needs at least 2 microphones");
    }
    if (reader->sampleRate() < kMinSampleRate || reader->sampleRate() > kMaxSampleRate) {
      throw InputError(name + " has a sampling rate of " + std::to_string(reader->sampleRate()) +
                       " Hz, outside the " + std::to_string(kMinSampleRate) + ".." +
                       std::to_string(kMaxSampleRate) + " Hz the command supports");
    }
    std::optional<analysis::SrpSettings> srp;
    if (IsSrp(r))
      srp = SrpSettingsFor(r.options, r.srp, reader->channels(), reader->sampleRate());
    else
      CheckAnalysisOptions(r.options, reader->channels());
    ReportDamage(reader->damageAtOpen(), r.strict);
    readers.push_back({std::move(reader), srp});
  }
  return readers;
}

struct RecordingAnalysis {
  Analysis analysis;
  InputStats input;
};

// The plug-in over one recording, as its host would run it; or srp, beside the plug-in.
RecordingAnalysis AnalyseRecording(const AnalyzeRequest& r, const Recording& recording,
                                   const DeferredInterruption& interruption, SrpMapRecord* map) {
  AudioReader& reader = *recording.reader;
  const double gain = std::pow(10.0, r.gainDb / 20.0);
  const double seconds = r.quiet || reader.frames() < 0
                             ? 0.0
                             : static_cast<double>(reader.frames()) / reader.sampleRate();
  ProgressBar bar(seconds);
  const Progress progress = [&](int64_t done, int64_t total) { bar.Update(done, total); };
  RecordingAnalysis result;
  if (recording.srp) {
    RecordingSource source(reader, recording.srp->mics, recording.srp->blockLength, gain);
    result.analysis = RunSrpAnalysis(source, *recording.srp, progress, map);
    result.input = source.stats();
    return result;
  }
  PluginSession session(r.plugin, reader.sampleRate(), r.options.buffer, r.options.fullScale);
  const AppliedSettings s = session.Apply(r.options, reader.channels());
  RecordingSource source(reader, s.numMics, s.blockLength, gain);
  result.analysis = session.Run(source, progress, [&] { return interruption.requested(); });
  result.input = source.stats();
  return result;
}

// The direction text holds numbers separated by " | ", or the plug-in's warning.
bool IsDirectionText(const std::string& text) {
  size_t at = 0;
  while (true) {
    const size_t bar = text.find(" | ", at);
    const std::string part =
        text.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    char* end = nullptr;
    std::strtod(part.c_str(), &end);
    if (part.empty() || *end != '\0') return false;
    if (bar == std::string::npos) return true;
    at = bar + 3;
  }
}

std::string LevelText(double rms) {
  if (!(rms > 0.0)) return "digital silence";
  char text[48];
  std::snprintf(text, sizeof text, "%.1f dBFS RMS", 20.0 * std::log10(rms));
  return text;
}

// What kept the directions from changing, and what to try. The activity detector is replayed
// over the recording, so that --gain is suggested only where it would make blocks active.
std::string LowChangeAdvice(const AnalyzeRequest& r, const Analysis& a, const InputStats& input) {
  if (!IsSrp(r) && a.settings.smoothing == 0.0)
    return "--smoothing 0 keeps the first direction forever";
  if (!(input.rms > 0.0)) return "the recording is silent";
  // srp's activity is relative to the loudest recent block, so only a near-silent recording
  // keeps it still.
  if (IsSrp(r)) {
    return "srp takes a block as silence when its mean square is at most one step of 16-bit "
           "audio's (" + LevelText(std::sqrt(analysis::kSrpSilentMeanSquare)) +
           "), and otherwise as active within " + FormatDouble(analysis::kSrpActiveRangeDb) +
           " dB of the loudest block of the last " + FormatDouble(analysis::kSrpActiveSeconds) +
           " s: raise the level with --gain, or try another --band or --block";
  }
  const int64_t blocks = static_cast<int64_t>(a.frames.size());
  const int32_t blockLength = a.settings.blockLength;
  const double gain = std::pow(10.0, r.gainDb / 20.0);
  const int64_t active = ActiveBlocks(input.blockEnergies, blockLength, gain);
  const std::string tookActive = "the activity detector took " + std::to_string(active) + " of " +
                                 std::to_string(blocks) + " blocks as active";
  // Blocks were active but most of them left the directions as they were: no gain changes that.
  if (active >= 3 && a.changedBlocks * 2 < active) {
    return tookActive + ", so --gain would not help: the plug-in held its directions (it keeps " +
           "them while its last three estimates spread over more than " +
           FormatDouble(kOutlierSpread) + " degrees, as echoes in a reverberant room make " +
           "them) or answered exactly 0 (the same signal on every channel, or a source at " +
           "broadside), which cannot be told from its start-up 0: check the channels, or try " +
           "another --method (srp follows sources its own way) or --block";
  }
  // The gains worth trying keep every sample within full scale, as a host delivers them: the
  // one aiming 6 dB above the detector's starting threshold first, then each whole dB upwards.
  const int headroom = static_cast<int>(std::floor(-20.0 * std::log10(input.peak)));
  const int aimed = static_cast<int>(std::lround(kSuggestedLevelDb - 20.0 * std::log10(input.rms)));
  std::vector<int> gains;
  if (aimed > r.gainDb && aimed <= headroom) gains.push_back(aimed);
  for (int g = static_cast<int>(std::floor(r.gainDb)) + 1; g <= headroom; ++g) gains.push_back(g);
  const std::string other = "another --block";
  for (const int g : gains) {
    const int64_t activeThen =
        ActiveBlocks(input.blockEnergies, blockLength, std::pow(10.0, g / 20.0));
    if (activeThen * 10 >= blocks && activeThen >= 2 * active) {
      return tookActive + " (" + std::to_string(activeThen) + " at --gain " + std::to_string(g) +
             "): try --gain " + std::to_string(g) + ", or " + other;
    }
  }
  // Above its floor the detector follows the background and takes a block as active only at four
  // times its energy; scaling the whole recording moves both alike.
  return tookActive + ", and no --gain that keeps the samples within full scale would change " +
         "that: it takes a block as active at 4 times (6 dB above) the background energy it has " +
         "followed, and this recording's loud blocks do not stand that far above its quiet ones " +
         "(a steady or reverberant background): try " + other;
}

// Failures (the plug-in could not analyse the recording) throw; what a user should know about
// the result is a warning.
void CheckAnalysis(const AnalyzeRequest& r, const AudioReader& reader, const Analysis& a,
                   const InputStats& input) {
  const std::string& name = reader.name();
  if (!IsSrp(r) && !IsDirectionText(a.directionText))
    throw InputError("the plug-in reports \"" + a.directionText + "\" for " + name +
                     " instead of directions");
  const int64_t blocks = static_cast<int64_t>(a.frames.size());
  if (blocks == 0) {
    throw InputError("no block of " + name + " could be analysed: it holds " +
                     std::to_string(a.framesRead) + " frames, fewer than one block of " +
                     std::to_string(a.settings.blockLength));
  }
  // Blocks past the last row (a partial one at the end) hold no row to spoil.
  const int64_t spoilt =
      std::lower_bound(input.nonFiniteBlocks.begin(), input.nonFiniteBlocks.end(), blocks) -
      input.nonFiniteBlocks.begin();
  if (spoilt == blocks) {
    throw InputError("no block of " + name + " could be analysed: every block holds NaN or " +
                     "infinite samples (" + std::to_string(input.nonFiniteSamples) + " in all)");
  }
  std::vector<std::string> damage = reader.damageAtEnd();
  if (input.nonFiniteSamples > 0) {
    damage.push_back(name + " holds " + std::to_string(input.nonFiniteSamples) +
                     " NaN or infinite samples, in " + std::to_string(spoilt) + " of " +
                     std::to_string(blocks) + " blocks");
  }
  ReportDamage(damage, r.strict);
  // No host delivers samples beyond full scale; the plug-in gets them as they are.
  if (input.beyondFullScale > 0) {
    Warn("--gain " + FormatDouble(r.gainDb) + " takes " + std::to_string(input.beyondFullScale) +
         " samples of " + name + " beyond full scale, passed on unclipped: try a smaller --gain");
  }

  // The directions (almost) never changed: the table is mostly or wholly empty.
  if (a.changedBlocks * 10 < blocks) {
    const std::string advice = LowChangeAdvice(r, a, input);
    Warn(name + ": only " + std::to_string(a.changedBlocks) + " of " + std::to_string(blocks) +
         " blocks changed the directions (input level " + LevelText(input.rms) +
         (r.gainDb != 0.0 ? ", before --gain" : "") + "); " + advice);
  }
}

void PrintSummary(const AudioReader& reader, const Analysis& a, bool several) {
  std::fprintf(stderr,
               "bearingscan: %s%zu blocks analysed, %lld changed the directions, final "
               "directions %s\n",
               several ? (reader.name() + ": ").c_str() : "", a.frames.size(),
               static_cast<long long>(a.changedBlocks), FinalDirections(a).c_str());
}

void WriteTable(const AnalyzeRequest& r, std::optional<SafeOutput>& output,
                const std::vector<NamedAnalysis>& runs) {
  const bool json = !ToStandardOutput(r) && Extension(r.output) == ".json";
  const std::string table = json ? DirectionsJson(runs) : DirectionsCsv(runs);
  if (output) {
    output->WriteText(table);
    output->Commit();
  } else {
    std::cout << table << std::flush;
    if (!std::cout) throw InputError("cannot write the table to standard output");
  }
}

// The truth a recording is drawn against: the one given with --truth, else the one beside it.
std::optional<TruthTrack> TruthToDraw(const std::string& file,
                                      const std::optional<TruthTrack>& given) {
  if (given) return given;
  return file == "-" ? std::nullopt : ReadTruthFor(file);
}

void DrawPicture(const AnalyzeRequest& r, const std::vector<NamedAnalysis>& runs,
                 const std::optional<TruthTrack>& truth) {
  std::vector<PlotPanel> panels;
  for (const NamedAnalysis& run : runs) {
    const Analysis& a = run.analysis;
    const AppliedSettings& s = a.settings;
    std::string title = "Bearingscan " + MethodNameOf(s.algorithm) + ": " +
                        std::to_string(s.numMics) + " microphones " + FormatDouble(s.micDistance) +
                        " m apart";
    if (runs.size() > 1) title = run.file + ", " + title;
    panels.push_back({title,
                      {SeriesOf(a, MethodNameOf(s.algorithm))},
                      static_cast<double>(s.blockLength) / a.sampleRate,
                      TruthToDraw(run.file, truth)});
  }
  PlotDirections(r.plot, panels);
}

}  // namespace

int RunAnalyze(const AnalyzeRequest& r) {
  if (r.recordings.empty()) throw UsageError("recording is required");
  if (!ToStandardOutput(r) && Extension(r.output) != ".csv" && Extension(r.output) != ".json")
    throw UsageError("--output " + r.output +
                     " must end in .csv or .json (or be - for CSV on standard output)");
  if (!r.plot.empty() && Extension(r.plot) != ".png")
    throw UsageError("--plot " + r.plot + " must end in .png");
  if (!(std::abs(r.gainDb) <= kMaxGainDb)) {
    throw UsageError("--gain " + FormatDouble(r.gainDb) + " is outside -" +
                     std::to_string(static_cast<int>(kMaxGainDb)) + ".." +
                     std::to_string(static_cast<int>(kMaxGainDb)) + " dB");
  }

  if (!r.srp.plotMap.empty() && Extension(r.srp.plotMap) != ".png")
    throw UsageError("--plot-map " + r.srp.plotMap + " must end in .png");
  if (!r.srp.plotMap.empty() && r.recordings.size() > 1)
    throw UsageError("--plot-map draws the map of one recording; " +
                     std::to_string(r.recordings.size()) + " are given");

  CheckSkip(r.skipSeconds);
  if (r.truth.empty() && r.skipSeconds > 0.0)
    throw UsageError("--skip leaves out blocks from the score: it needs --truth");
  if (!r.truth.empty() && r.recordings.size() > 1)
    throw UsageError("--truth scores one recording; " + std::to_string(r.recordings.size()) +
                     " are given");
  const std::optional<TruthTrack> truth =
      r.truth.empty() ? std::nullopt : std::optional<TruthTrack>(ReadTruth(r.truth));

  const std::vector<Recording> readers = OpenRecordings(r);
  // Every output is checked for writability before any work is done.
  std::optional<SafeOutput> output;
  if (!ToStandardOutput(r)) output.emplace(r.output);
  if (!r.plot.empty()) CheckPlotOutput(r.plot);
  if (!r.srp.plotMap.empty()) CheckPlotOutput(r.srp.plotMap);

  DeferredInterruption interruption;
  std::vector<NamedAnalysis> runs;
  SrpMapRecord map;
  for (size_t i = 0; i < readers.size() && !interruption.requested(); ++i) {
    const AudioReader& reader = *readers[i].reader;
    RecordingAnalysis done =
        AnalyseRecording(r, readers[i], interruption, r.srp.plotMap.empty() ? nullptr : &map);
    Analysis& analysis = done.analysis;
    // An interrupted run keeps what it has; judging it would judge a part.
    if (!analysis.stopped && !interruption.requested()) {
      CheckAnalysis(r, reader, analysis, done.input);
      if (readers[i].srp && !r.quiet)
        std::fprintf(stderr, "bearingscan: %s\n", SrpDescription(*readers[i].srp).c_str());
      if (!r.quiet) PrintSummary(reader, analysis, readers.size() > 1);
    }
    runs.push_back({r.recordings[i], std::move(analysis)});
  }

  WriteTable(r, output, runs);
  if (truth && !runs.empty() && !interruption.requested()) {
    const analysis::ScoreOptions options{r.skipSeconds};
    const analysis::Score score =
        analysis::ScoreBlocks(ScoredBlocksOf(runs.front().analysis), *truth, options);
    std::fprintf(stderr, "%s",
                 ScoreText(score, r.recordings.front() + " against " + r.truth, options).c_str());
  }
  if (!r.plot.empty()) DrawPicture(r, runs, truth);
  if (!r.srp.plotMap.empty() && !runs.empty()) {
    const Analysis& a = runs.front().analysis;
    const AppliedSettings& s = a.settings;
    PlotSrpMap(r.srp.plotMap,
               "Bearingscan srp map: " + std::to_string(s.numMics) + " microphones " +
                   FormatDouble(s.micDistance) + " m apart",
               map, a, TruthToDraw(r.recordings.front(), truth));
  }
  if (interruption.requested()) {
    size_t blocks = 0;
    for (const NamedAnalysis& run : runs) blocks += run.analysis.frames.size();
    std::fprintf(stderr,
                 "bearingscan: interrupted by %s: %s holds the %zu blocks analysed so far\n",
                 interruption.signalName().c_str(),
                 ToStandardOutput(r) ? "the table" : ("'" + r.output + "'").c_str(), blocks);
    return interruption.exitStatus();
  }
  return 0;
}

void AddPluginOptions(CLI::App& command, AnalysisOptions& o) {
  CLI::App* c = &command;
  AddNumberOption(*c, "--spacing", o.spacing,
                  "metres between neighbouring microphones, above 0 and at most 100 (required: a "
                  "wrong spacing gives wrong angles)");
  AddTextOption(*c, "--method", o.method,
                "gcc, scot, phat, eckart, tde, mccc or entropy, the plug-in's (default gcc); "
                "or srp, steered response power over every microphone pair, run from analysis "
                "beside the plug-in (see --average, --band, --grid, --min-separation)",
                "NAME");
  AddWholeNumberOption(
      *c, "--mics", o.mics,
      "microphones used, the first N channels (live: ports), 2 to 500 (default: every channel)");
  AddWholeNumberOption(*c, "--block", o.block,
                       "analysis block length in samples, a power of two from 16 to the host "
                       "buffer (default 1024)");
  AddWholeNumberOption(*c, "--sources", o.sources,
                       "number of sources reported, 1 to 4 (default 1)");
  AddNumberOption(*c, "--smoothing", o.smoothing,
                  "weight of each new direction against the previous one, 0 to 1 (default 0.95; 0 "
                  "keeps the first direction forever)");
  AddWholeNumberOption(*c, "--update-interval", o.updateInterval,
                       "mccc and entropy: update the matrices every U-th sample, 1 to 200 "
                       "(default 1)");
  AddTextOption(*c, "--layout", o.layout,
                "the plug-in's pins: parallel (one per microphone) or serial (one for all) "
                "(default parallel)",
                "NAME");
  AddWholeNumberOption(*c, "--source", o.source,
                       "the source the plug-in puts on its single-value pin, 1 to --sources "
                       "(default 1); the table shows every source whatever it is");
  c->add_flag("--prewhiten", o.preWhitening,
              "pre-whiten the inputs (mccc and entropy; default off)");
  c->add_flag("--cepstral", o.cepstral,
              "cepstral pre-filtering of the outer microphones (default off)");
  AddWholeNumberOption(*c, "--buffer", o.buffer,
                       "host buffer length in samples, a power of two from 16 to 1048576 "
                       "(default 4096)");
  AddWholeNumberOption(*c, "--full-scale", o.fullScale,
                       "sample scale in bits the host delivers: 16 (samples x 32768, default) or "
                       "32 (x 2^31)");
}

Subcommand AddAnalyzeCommand(CLI::App& app) {
  auto request = std::make_shared<AnalyzeRequest>();
  request->plugin = DefaultPluginPath();
  AnalyzeRequest& r = *request;
  CLI::App* c =
      app.add_subcommand("analyze", "analyse a recording (one direction per source per block)");
  c->footer(kDirectionConvention);
  c->add_option("recording", r.recordings,
                "the recordings (WAV, FLAC, AIFF, ...; - reads standard input)")
      ->type_name("FILE...")
      ->required();
  AddPluginOptions(*c, r.options);
  AddNumberOption(*c, "--gain", r.gainDb,
                  "scale the samples by DB decibels before they reach the plug-in, -120 to 120 "
                  "(default 0)")
      ->type_name("DB");
  c->add_flag("--strict", r.strict,
              "fail (exit 1) on damaged input (truncated, header mismatch, NaN or infinite "
              "samples, lossy encoding) instead of warning");
  c->add_flag("-q,--quiet", r.quiet, "no progress bar and no summary; warnings still shown");
  AddTextOption(*c, "-o,--output", r.output,
                "write the table to FILE.csv or FILE.json; - or nothing: CSV on standard output",
                "FILE");
  AddTextOption(*c, "--plot", r.plot, "draw direction against time into FILE.png (default none)",
                "FILE");
  AddTextOption(*c, "--plugin", r.plugin,
                "the plug-in library (default: the one beside this program)", "FILE");
  AddTextOption(*c, "--truth", r.truth,
                "score the analysis against this truth file (as bearingscan score does) and "
                "print the score on standard error; --plot draws it",
                "FILE");
  AddNumberOption(*c, "--skip", r.skipSeconds,
                  "with --truth: leave out of the score the blocks that start in the first "
                  "SECONDS (default 0)");
  AddSrpOptions(*c, r.srp);
  return {c, [request, c] {
            CheckSrpOptionUse(*c, request->options.method == kSrpMethodName);
            return RunAnalyze(*request);
          }};
}

}  // namespace bearingscan
