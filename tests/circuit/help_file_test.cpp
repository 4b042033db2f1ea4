// The help file shown by "hel": six pages of 22 carriage-controlled lines that name every command.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "circuit/command_language.h"

namespace {

constexpr const char* kHelpPath = SOURCE_DIR "/data/ZENTA.HLP";
constexpr std::size_t kPageLines = 22;
constexpr std::size_t kHelpLines = 6 * kPageLines;
constexpr std::size_t kLineWidth = 80;

std::string read_help_file() {
  std::ifstream in(kHelpPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lines ended by LF; a last line without its LF is kept, so that the count test catches it.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// True when `word` (lower case) stands in `text` (lower case) with no letter or digit on either side.
bool contains_word(const std::string& text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    bool open_before = at == 0 || !is_word_char(text[at - 1]);
    std::size_t after = at + word.size();
    bool open_after = after == text.size() || !is_word_char(text[after]);
    if (open_before && open_after) return true;
  }
  return false;
}

TEST(HelpFile, HasSixPagesOfCarriageControlledPrintableLines) {
  std::string text = read_help_file();
  ASSERT_FALSE(text.empty()) << "cannot read " << kHelpPath;
  EXPECT_EQ(text.back(), '\n') << "the last line has no line end";

  std::vector<std::string> lines = split_lines(text);
  EXPECT_EQ(lines.size(), kHelpLines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": \"" + line + "\"");
    EXPECT_LE(line.size(), kLineWidth);
    // Column 1 is the carriage control: a blank, so the line starts on a new line and is shown from column 2.
    ASSERT_FALSE(line.empty()) << "an empty line must hold one blank";
    EXPECT_EQ(line[0], ' ');
    EXPECT_TRUE(line == " " || line.back() != ' ') << "trailing blank";
    for (char c : line) {
      auto code = static_cast<unsigned char>(c);
      EXPECT_TRUE(code >= 0x20 && code <= 0x7e) << "character code " << int{code};
    }
  }
  // Every page opens with its heading, not with an empty-looking line.
  for (std::size_t first = 0; first < lines.size(); first += kPageLines)
    EXPECT_NE(lines[first], " ") << "page " << first / kPageLines + 1 << " has no heading";
}

TEST(HelpFile, NamesEveryCommandWord) {
  std::string text = read_help_file();
  ASSERT_FALSE(text.empty()) << "cannot read " << kHelpPath;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<int> untyped;
  int position = 0;
  for (const auto& command : zenta::kCircuitShell.commands) {
    ++position;
    // "dc " and "on " are two letters; "###" and the blank row hold no word that can be typed.
    std::string_view word = command.words.three;
    word = word.substr(0, word.find(' '));
    if (word.empty() || word.find('#') != std::string_view::npos) {
      untyped.push_back(position);
      continue;
    }
    EXPECT_TRUE(contains_word(text, word)) << "command " << word;
  }
  EXPECT_EQ(untyped, (std::vector<int>{13, 36, 37}));
}

}  // namespace
