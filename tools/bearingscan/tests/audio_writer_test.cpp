// The output format follows the file's extension and the size the recording will have.

#include "audio_writer.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include "command_errors.h"

namespace bearingscan {
namespace {

// Each row goes through ChooseOutputFormat with 8 channels at 48000 Hz. Upper-case .WAV selects
// the same container as .wav, and with no sample format given WAV gets float while FLAC gets
// 24-bit PCM. Only the oversized float WAV expects RF64 and the flag that reports the switch.
TEST(OutputFormat, ChosenByExtensionSampleFormatAndSize) {
  struct Case {
    std::string path;
    std::optional<std::string> sample;
    int64_t frames;
    int expected;
    bool rf64;
  };
  // A RIFF header keeps its size in 32 bits, just under 4.3 GB. The float WAV needs 172,800,000 x
  // 8 x 4 = 5,529,600,000 bytes, too many; the 16-bit row with half the frames needs 1,382,400,000
  // and stays plain WAV.
  const int64_t small = 48000, large = 48000LL * 3600;  // 8 channels of an hour: 5.5 GB in float
  const Case cases[] = {
      {"a.wav", std::nullopt, small, SF_FORMAT_WAV | SF_FORMAT_FLOAT, false},
      {"a.WAV", std::string("16"), small, SF_FORMAT_WAV | SF_FORMAT_PCM_16, false},
      {"a.flac", std::nullopt, small, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, false},
      {"a.aif", std::string("32"), small, SF_FORMAT_AIFF | SF_FORMAT_PCM_32, false},
      {"a.wav", std::nullopt, large, SF_FORMAT_RF64 | SF_FORMAT_FLOAT, true},
      {"a.wav", std::string("16"), large / 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, false},
      {"a.w64", std::string("double"), large, SF_FORMAT_W64 | SF_FORMAT_DOUBLE, false},
      {"a.flac", std::nullopt, large, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, false},
  };
  for (const Case& c : cases) {
    const OutputFormat f = ChooseOutputFormat(c.path, c.sample, 8, 48000, c.frames);
    EXPECT_EQ(f.format, c.expected) << c.path;
    EXPECT_EQ(f.switchedToRf64, c.rf64) << c.path;
  }
}

// An oversized AIFF is refused, not moved to another container as WAV is. The other rows have 10
// frames, so size cannot be their reason.
TEST(OutputFormat, RefusesWhatCannotBeWritten) {
  const int64_t large = 48000LL * 3600;
  EXPECT_THROW(ChooseOutputFormat("a.aiff", std::nullopt, 8, 48000, large), UsageError);
  EXPECT_THROW(ChooseOutputFormat("a.flac", std::string("float"), 8, 48000, 10), UsageError);
  EXPECT_THROW(ChooseOutputFormat("a.txt", std::nullopt, 8, 48000, 10), UsageError);
  EXPECT_THROW(ChooseOutputFormat("a", std::nullopt, 8, 48000, 10), UsageError);
  EXPECT_THROW(ChooseOutputFormat("a.wav", std::string("8"), 8, 48000, 10), UsageError);
}

}  // namespace
}  // namespace bearingscan
