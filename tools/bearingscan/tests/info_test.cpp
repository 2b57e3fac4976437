// info shows what the plug-in reports to its host: name, the eleven registered properties with
// their kinds and current values, the unregistered update interval, and the pins.

#include <gtest/gtest.h>

#include "command_runner.h"

namespace commandtest {
namespace {

// Run without options, so the values are the defaults. The pin sizes agree with them: a buffer of
// 4096 values over a signal length of 1024 makes 4 frames, and 4 sources x 4 frames make the 16
// values of the DOA vector. Mic[3] is the last of 4 microphones, counted from 0.
TEST(Info, ListsTheElevenPropertiesAndThePins) {
  ScratchFolder folder;
  const Outcome o = RunBearingscan({"info"}, folder.path());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("Plug-in: Bearingscan"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Properties (11 registered)"), std::string::npos) << o.out;
  // Labels are compared character for character, spelling included, so a changed name, range or
  // default shows up here.
  for (const char* label :
       {"\"Current Source in Pin DOA Output\"  integer, range 1 to 4",
        "\"Sorces Direction of Arrival [deg]\"  text", "\"Smoothing\"  double, range 0 to 1",
        "\"Input Pre Whitening\"  boolean, \"Enable\" = 1, \"Disable\" = 0",
        "\"Tracking Algorithm\"  integer, options \"Minimum Entropy Method\" = 32",
        "\"Cepstral Pre Filtering\"", "\"Num. Sources\"  integer; value 1",
        "\"Signal Length\"  integer; value 1024", "\"Mic Distance [m]\"  double; value 0.01",
        "\"Num Mic\"  integer; value 4",
        "\"I/O structure\"  boolean, \"Serial\" = 1, \"Parallel\" = 0",
        "\"Mic[3]\"  one channel, 4096 values", "\"DOA (4 sources X 4 frames)\"  vector, 16 values",
        "\"Source Direction\"  single value, 1 value per buffer"}) {
    EXPECT_NE(o.out.find(label), std::string::npos) << label << "\n" << o.out;
  }
}

// Halving the buffer to 2048 halves the microphone pins and leaves 2048 / 1024 = 2 frames, so the
// DOA vector shrinks to 4 x 2 = 8 values.
TEST(Info, FollowsTheHostsBuffer) {
  ScratchFolder folder;
  const Outcome o = RunBearingscan({"info", "--buffer", "2048"}, folder.path());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("\"Mic[0]\"  one channel, 2048 values"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\"DOA (4 sources X 2 frames)\"  vector, 8 values"), std::string::npos)
      << o.out;
}

}  // namespace
}  // namespace commandtest
