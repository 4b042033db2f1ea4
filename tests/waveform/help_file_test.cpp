// The help file shown by "hel": four pages of 22 lines, a blank carriage control in
// column 1 of each, at most 80 columns, naming every command and the number notation.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "waveform/command_language.h"

namespace {

constexpr const char* kHelpPath = SOURCE_DIR "/data/SIGSHAPE.HLP";

TEST(WaveformHelpFile, FourPagesOfCarriageControlledLinesCoveringEveryCommand) {
  std::ifstream in(kHelpPath, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << kHelpPath;
  std::ostringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << "the last line has no line end";
  std::vector<std::string> lines;
  std::stringstream split(text);
  for (std::string l; std::getline(split, l);) lines.push_back(l);
  EXPECT_EQ(lines.size(), 88u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": \"" + lines[i] + "\"");
    ASSERT_FALSE(lines[i].empty());
    EXPECT_EQ(lines[i][0], ' ');
    EXPECT_LE(lines[i].size(), 80u);
    for (char c : lines[i]) EXPECT_TRUE(c >= ' ' && c <= '~');
  }
  // Every command word stands at the start of a help line or in its text.
  for (const auto& command : sigshape::kWaveformShell.commands) {
    const std::string_view word = command.words.three;
    std::string w(word.substr(0, word.find(' ')));
    EXPECT_NE(text.find(" " + w + " "), std::string::npos) << w;
  }
  for (const char* topic : {"10u", "Repetition Time", "-n holds", ".ZWF", "Over-Write", "carrier", "sideband"})
    EXPECT_NE(text.find(topic), std::string::npos) << topic;
}

}  // namespace
