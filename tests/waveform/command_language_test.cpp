// The command tables as the lookup sees them, and the time limits taken from a text.
#include "waveform/command_language.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/waveform/session.h"

namespace {

using namespace sigshape;

TEST(WaveformCommands, TablePositionsAndAbbreviations) {
  struct Case {
    const char* word;
    int index;
  };
  // Words that match no command, or too many, expect minus their typed length here: "m" gives -1,
  // "ma" gives -2 and "onx" gives -3.
  const Case cases[] = {
      {"pri", kPri}, {"PRINT", kPri}, {"pr", kPri}, {"p", kPri}, {"=", kPlo}, {"spectrum", kSpe},
      {"t", kTim}, {"e", kEnv}, {"u", kEqu}, {"i", kInd}, {"n", kNam}, {"rm", kRem}, {"*", kRem},
      {"#", kCle}, {"&", kDri}, {"dr", kDri}, {"di", kDir}, {"directory", kDir}, {"g", kGet},
      {"w", kWri}, {"!", kPul}, {"on", kOn}, {"(", kOn}, {")", kOff}, {"\\", kDos}, {"?", kHel},
      {"x", kExi}, {"q", kQui}, {"rf", kRfc}, {"prs", kPrs}, {"prt", kPrt}, {"pre", kPre},
      {"pls", kPls}, {"plt", kPlt}, {"ple", kPle}, {"mar", kMar}, {"ma", -2}, {"m", -1},
      {"rfc", kRfc}, {"onx", -3}, {"2pul", zt::kWordHasDigit}, {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // The 40 trailing blanks mean the empty word reaches the lookup as an all-blank field, not as
    // an empty string.
    EXPECT_EQ(zt::lookup_command(std::string(c.word) + std::string(40, ' '), kWaveformShell.commands), c.index);
  }
}

TEST(WaveformTimeLimits, PointCountsAndRefusals) {
  struct Case {
    const char* text;
    int points;     // after the text; -1: refused, limits unchanged
  };
  // An accepted range gives its increments plus one: 1m/10u is 100, so 101 points. 5m over 1 makes
  // exactly 200 increments and passes, while 4m makes 250 and is refused. 0.3m and 0.4m make 3.33
  // and 2.5 increments, and both give 4 points, which fits rounding to nearest but not truncation.
  const Case cases[] = {
      {"0,1m,10u", 101}, {"0,1,5m", 201}, {"0,1,4m", -1}, {"1,0,1m", -1}, {"0,1,0", -1},
      {"0,1m,-1u", 1},   {"1m,1m,1u", 1}, {"0,1m,0.3m", 4}, {"0,1m,0.4m", 4}, {"0,", 0}, {"0,0,0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Program& p = sigshape_test::fresh_program();
    std::ostringstream screen;
    p.con.screen = &screen;
    p.time_limits.point_count = 7;  // marks the limits that were there before
    // Set beforehand so the test can tell accepted limits, which invalidate the samples even at 0
    // points, from refused ones, which leave them alone.
    p.wave.samples_valid = true;
    set_time_limits(p, c.text);
    if (c.points < 0) {
      EXPECT_EQ(p.time_limits.point_count, 7);
      EXPECT_TRUE(p.wave.samples_valid);
      EXPECT_NE(screen.str().find("Error - or more than 200 increments requested"), std::string::npos);
    } else {
      EXPECT_EQ(p.time_limits.point_count, c.points);
      EXPECT_FALSE(p.wave.samples_valid);
      EXPECT_EQ(screen.str(), "");
    }
  }
}

TEST(WaveformTimeLimits, CommandLineFormsReachTheLimits) {
  Program& p = sigshape_test::fresh_program();
  sigshape_test::run_session(p, "tim 0,1m,10u\nexi\n");
  EXPECT_EQ(p.time_limits.point_count, 101);
  EXPECT_DOUBLE_EQ(p.time_limits.step, 10e-6);
  // The blank ends the command's second word, so only "0," arrives, the same text that gives 0
  // points in the table above.
  sigshape_test::run_session(p, "tim 0, 1m, 10u\nexi\n");
  EXPECT_EQ(p.time_limits.point_count, 0);
  EXPECT_EQ(p.time_limits.maximum, 0.0);
}

TEST(WaveformSmallCommands, NameRemarkDirectoryAndMargins) {
  Program& p = sigshape_test::fresh_program();
  // Only the second word counts: "words", "x" and "y" are dropped, and mar takes its margins from
  // the next line, not from "1,1".
  sigshape_test::run_session(p, "rem two words\nnam amp1 x\ndri sub/ y\nmar 1,1\n3,7\nexi\n");
  EXPECT_EQ(p.state.remark, "two" + std::string(45, ' '));
  EXPECT_EQ(p.state.waveform_name, "amp1    ");
  EXPECT_EQ(p.state.directory, "sub/" + std::string(44, ' '));
  EXPECT_EQ(p.state.top_margin, 3);
  EXPECT_EQ(p.con.left_margin, 7);
  EXPECT_EQ(p.state.lines_per_page, 50);
  // Without a second word the whole next line is the answer, leading blank included. Names are cut
  // to 8 characters and margins truncated, 6.9 to 6. Both page lengths equal 56 minus twice the
  // top margin: 50 for 3, 44 for 6.
  sigshape_test::run_session(p, "nam\nlongername\nrem\n a remark\nmar\n6.9,1.5\nexi\n");
  EXPECT_EQ(p.state.waveform_name, "longerna");
  EXPECT_EQ(p.state.remark, " a remark" + std::string(39, ' '));
  EXPECT_EQ(p.state.top_margin, 6);
  EXPECT_EQ(p.con.left_margin, 1);
  EXPECT_EQ(p.state.lines_per_page, 44);
}

}  // namespace
