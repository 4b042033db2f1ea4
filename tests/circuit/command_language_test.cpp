// The command-line splitter and the dispatcher's reading of first and second words.
#include "circuit/command_language.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "circuit/program.h"
#include "lib/fixed_format.h"

namespace {

struct Split {
  bool ok;
  int command, argument;
  std::string word2;  // trimmed
};

// Runs one line through the splitter and copies out the results. The Program is static and only
// its console and line text are renewed, so indexes and words of the line before are still there
// and the splitter must overwrite them.
Split split(const std::string& line) {
  static zenta::Program p;
  std::ostringstream screen;
  p.con = zt::Console{};
  // The stream lives only for this call, so the console must be pointed at a new one each time.
  p.con.screen = &screen;
  p.state.line.text = zt::pad_right(line, 64);
  Split s;
  s.ok = zenta::split_command_line(p);
  s.command = p.state.line.command_index;
  s.argument = p.state.line.argument_index;
  s.word2 = zt::trim_right(p.buffers.field[1]);
  // Checks both directions: a refused line prints the message and an accepted one does not.
  EXPECT_EQ(screen.str().find("Improper command") != std::string::npos, !s.ok) << line;
  return s;
}

TEST(SplitCommandLine, WordsAndIndexes) {
  struct Case { const char* line; bool ok; int command, argument; const char* word2; };
  // An argument of 0 means no second word. In these rows -100 goes with a word that holds a digit,
  // such as 5 or AMP1. Naming one command twice is refused even when shortened, as "fre f" gives 3
  // and 3. After rem and nam the whole rest of the line is the second word, while add takes only
  // "more".
  const Case cases[] = {
      {"pri fre", true, 1, 3, "fre"},         {"print freq", true, 1, 3, "freq"},
      {"p f", true, 1, 3, "f"},               {"PRF", true, 43, 0, ""},
      {"  plo   tim  ", true, 2, 6, "tim"},   {"tim plo", true, 6, 2, "plo"},
      {"pri 5", true, 1, -100, "5"},          {"pri", true, 1, 0, ""},
      {"pri pri", false, 1, 1, "pri"},        {"fre f", false, 3, 3, "f"},
      {"fre 10,1E6,100", true, 3, -100, "10,1E6,100"},
      {"fre dc", true, 3, 26, "dc"},          {"& ", true, 10, 0, ""},
      {"###", true, 13, 0, ""},              {"xyz", false, -3, 0, ""},
      {"1abc", false, -100, 0, ""},           {"rem first filter, 3rd order", true, 8, -5, "first filter, 3rd order"},
      {"nam  my amp  ", true, 9, -2, "my amp"}, {"dri /tmp/work/", true, 10, -10, "/tmp/work/"},
      {"add more words here", true, 27, -1, "more"}, {"exi now", true, 33, -1, "now"},
      {"wav", true, 23, 0, ""},               {"get AMP1", true, 22, -100, "AMP1"},
  };
  for (const Case& c : cases) {
    Split s = split(c.line);
    EXPECT_EQ(s.ok, c.ok) << c.line;
    EXPECT_EQ(s.command, c.command) << c.line;
    EXPECT_EQ(s.argument, c.argument) << c.line;
    EXPECT_EQ(s.word2, c.word2) << c.line;
  }
}

TEST(SplitCommandLine, WordsRunningToColumn64HaveNoEnd) {
  EXPECT_FALSE(split(std::string(64, 'a')).ok);
  Split s = split(std::string(63, 'p') + " ");  // ends in column 64: a word, key "ppp"
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.command, -48);  // only 48 columns are kept
  // A second word that reaches column 64 counts as absent.
  Split t = split("pri " + std::string(60, 'f'));
  // Four columns and 60 letters fill the line exactly, leaving no blank to end the word.
  EXPECT_EQ(t.argument, 0);
}

TEST(SplitCommandLine, FreeTextKeepsInnerBlanksUpTo48Columns) {
  // 54 columns, of which the 48 kept are "a  b" and 44 letters c.
  std::string text = "a  b" + std::string(50, 'c');
  Split s = split("rem " + text);
  EXPECT_EQ(s.word2, text.substr(0, 48));
}

// The print/plot request that a line makes: output form and result kind.
TEST(DispatchCommand, ResultsRequests) {
  struct Case { const char* line; int form, kind; };
  // Form 1 is print, 2 is plot and 0 is neither, as for "spe" alone. Word order does not matter,
  // and the three-letter forms such as "prf" equal the two-word request.
  const Case cases[] = {
      {"pri fre", 1, 1}, {"plo imp", 2, 2}, {"pri spe", 1, 3}, {"plo tim", 2, 4}, {"pri env", 1, 5},
      {"fre pri", 1, 1}, {"imp plo", 2, 2}, {"spe pri", 1, 3}, {"spe", 0, 3},     {"tim plo", 2, 4},
      {"env pri", 1, 5}, {"prf", 1, 1},     {"prz", 1, 2},     {"prs", 1, 3},     {"prt", 1, 4},
      {"pre", 1, 5},     {"plf", 2, 1},     {"plz", 2, 2},     {"pls", 2, 3},     {"plt", 2, 4},
      {"ple", 2, 5},     {"PLOT ENV", 2, 5},
  };
  for (const Case& c : cases) {
    static zenta::Program p;
    std::ostringstream screen;
    std::istringstream input;
    p.con = zt::Console{};
    p.con.screen = &screen;
    p.con.input = &input;
    // No request yields -7, so both fields must really be written, including the 0 for "spe".
    p.limits.output_form = -7;
    p.limits.result_kind = -7;
    p.state.line.text = zt::pad_right(c.line, 64);
    EXPECT_TRUE(zenta::dispatch_command(p)) << c.line;
    EXPECT_EQ(p.limits.output_form, c.form) << c.line;
    EXPECT_EQ(p.limits.result_kind, c.kind) << c.line;
  }
}

}  // namespace
