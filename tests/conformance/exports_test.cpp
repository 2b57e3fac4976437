// The three exports, as a host finds and calls them.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_path.h"

namespace {

TEST(Exports, ExactlyTheThreeNames) {
  std::vector<std::string> names = Plugin().ExportedNames();
  // Sorted because only the set of names matters, not the order in which the library lists them.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LoadEffect", "QVKARBDefProps", "UnLoadEffect"}));
}

TEST(Exports, DefPropsWritesNameValueAndCounts) {
  const qvhost::DefProps props = Plugin().CallDefProps(true);
  // Twelve bytes, eleven letters and the terminator, compared as bytes so that a missing
  // terminator fails.
  const std::vector<uint8_t> expected{'B', 'e', 'a', 'r', 'i', 'n', 'g', 's', 'c', 'a', 'n', 0};
  EXPECT_EQ(props.nameBytes, expected);
  EXPECT_EQ(props.value, 75);
  EXPECT_EQ(props.counts[0], 4);
  EXPECT_EQ(props.counts[1], 6);
  // The third count must be left alone even when the others are written; the filler value shows
  // that it was.
  EXPECT_EQ(props.counts[2], qvhost::kUntouched);
  EXPECT_EQ(props.counts[3], 7);
  EXPECT_EQ(props.counts[4], 1);
}

TEST(Exports, DefPropsWithoutCountsWritesOnlyNameAndValue) {
  const qvhost::DefProps props = Plugin().CallDefProps(false);
  EXPECT_EQ(props.name, "Bearingscan");
  EXPECT_EQ(props.nameBytes.size(), 12u);
  EXPECT_EQ(props.value, 75);
  for (int32_t count : props.counts) EXPECT_EQ(count, qvhost::kUntouched);
}

TEST(Exports, UnLoadEffectOfNullReturnsOne) { EXPECT_EQ(Plugin().CallUnLoadEffect(nullptr), 1); }

TEST(Exports, UnLoadEffectDestroysAndReturnsOne) {
  auto instance = Plugin().Create();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->UnLoad(), 1);
  EXPECT_EQ(instance->effect(), nullptr);
}

TEST(Loading, PathThatDoesNotLoadIsNamed) {
  const std::string path = PluginPath() + ".missing";
  // Caught by hand because the message is examined. FAIL() records the failure and returns instead
  // of throwing qvhost::Error, so the handler cannot hide it.
  try {
    qvhost::Library library(path);
    FAIL() << "a missing file loaded";
  } catch (const qvhost::Error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

TEST(Loading, MissingExportIsNamed) {
  try {
    // This library exports QVKARBDefProps but neither LoadEffect nor UnLoadEffect; the error has
    // to name LoadEffect.
    qvhost::Library library(IncompletePluginPath());
    FAIL() << "a library without LoadEffect loaded";
  } catch (const qvhost::Error& e) {
    EXPECT_NE(std::string(e.what()).find("LoadEffect"), std::string::npos) << e.what();
  }
}

}  // namespace
