// The waveform file both programs read: exact lines, reading them back, and a refused
// file leaving the caller's record as it was.
#include "lib/waveform_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/damage_support.h"

namespace {

// Builds a small record, formats it into five lines and parses intact and damaged copies of them.
// The parser returns 0 for a good file, otherwise the number of the offending line counted from 1,
// and a refusal must leave the caller's record alone. Coefficients are used from index 1, one line
// for each. The values here fit the eight significant digits of the format, so exact comparison
// after reading back holds.
zt::WaveformFile small_am() {
  zt::WaveformFile f;
  f.coefficient_count = 2;
  f.stamp = {9, 5, 3, 7, 1993};
  f.remark = "am pair";
  f.carrier = 1e6;
  f.line_spacing = 1000.0;
  f.low_frequency = 999000.0;
  f.high_frequency = 1e6;
  f.cosine[1] = 0.5;
  f.sine[1] = -0.63661975;
  f.cosine[2] = 1.0;
  return f;
}

TEST(WaveformFile, LinesAndReadingBack) {
  const std::vector<std::string> lines = zt::format_waveform_file(small_am());
  const std::vector<std::string> expected{
      "   2    9    5    3    7 1993am pair" + std::string(41, ' '),
      "  1.0000000E+06  1.0000000E+03",
      "  9.9900000E+05  1.0000000E+06",
      "  5.0000000E-01 -6.3661975E-01",
      "  1.0000000E+00  0.0000000E+00",
  };
  EXPECT_EQ(lines, expected);
  // The count takes 4 characters, the five stamp numbers 5 each, and the remark is padded to 48: 4
  // + 25 + 48 = 77.
  EXPECT_EQ(lines[0].size(), 77u);

  std::stringstream text;
  for (const std::string& l : lines) text << l << "\r\n";  // either line end reads
  zt::WaveformFile back;
  ASSERT_EQ(zt::parse_waveform_file(text, back), 0);
  EXPECT_EQ(back.coefficient_count, 2);
  EXPECT_EQ(back.stamp.year, 1993);
  // The remark starts at position 29 and keeps its padding when read, so the short original would
  // not match.
  EXPECT_EQ(back.remark, zt::format_waveform_file(small_am())[0].substr(29));
  EXPECT_EQ(back.carrier, 1e6);
  EXPECT_EQ(back.low_frequency, 999000.0);
  EXPECT_EQ(back.sine[1], -0.63661975);
  EXPECT_EQ(back.cosine[3], 0.0);
}

TEST(WaveformFile, ARefusedFileNamesItsLineAndChangesNothing) {
  std::vector<std::string> good = zt::format_waveform_file(small_am());
  struct Case {
    std::vector<std::string> lines;
    int bad_line;
  };
  auto with = [&](std::size_t i, const std::string& line) {
    std::vector<std::string> l = good;
    l[i] = line;
    return l;
  };
  const Case cases[] = {
      {with(0, "   0"), 1},
      {with(0, " 201"), 1},
      {with(0, "   2    0    0    0   13    0"), 1},
      {{}, 1},
      {std::vector<std::string>(good.begin(), good.begin() + 4), 5},
      {with(2, "  9.99000x0E+05  1.0000000E+06"), 3},
      {with(3, "  5.0000000E-01   -6.36E-01 x"), 4},
      {with(3, good[3] + "   7"), 4},          // text past the last field
      {with(1, good[1] + std::string(200, ' ')), 2},  // blanks beyond any line's bound
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad_line);
    std::stringstream text;
    for (const std::string& l : c.lines) text << l << "\n";
    zt::WaveformFile kept = small_am();
    EXPECT_EQ(zt::parse_waveform_file(text, kept), c.bad_line);
    EXPECT_EQ(zt::format_waveform_file(kept), good);
  }
}

// Cut at every byte, a line end inside any coefficient line, counts one off either way:
// each refused at its line, the record untouched. Empty lines may follow the last line.
TEST(WaveformFile, CutSplitOrMiscountedFilesAreRefused) {
  const std::vector<std::string> good = zt::format_waveform_file(small_am());
  std::string text;
  for (const std::string& l : good) text += l + "\r\n";
  auto parse = [&](const std::string& bytes) {
    std::istringstream in(bytes);
    zt::WaveformFile kept = small_am();
    kept.remark = "sentinel";
    int bad = zt::parse_waveform_file(in, kept);
    if (bad != 0) {
      EXPECT_EQ(kept.remark, "sentinel");
    }
    return bad;
  };
  for (std::size_t cut = 0; cut < text.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(parse(text.substr(0, cut)), damage::cut_keeps_every_line(text, cut) ? 0 : damage::line_of_cut(text, cut));
  }
  const std::size_t coefficients = text.find("  5.0000000E-01");
  for (std::size_t at = 1; at < text.size(); ++at) {
    if (text[at] == '\r' || text[at] == '\n' || text[at - 1] == '\n') continue;
    SCOPED_TRACE(at);
    // In the header the split may leave a whole line of blanks, refused further on.
    if (at < coefficients) EXPECT_NE(parse(damage::split_at(text, at)), 0);
    else EXPECT_EQ(parse(damage::split_at(text, at)), damage::line_of_cut(text, at));
  }
  // Line 1's line end moved one column left: line 2 would read 1 Hz and 61 Hz.
  const std::size_t header_end = text.find("\r\n");
  std::string moved = text;
  moved.erase(header_end - 1, 1);
  moved.insert(header_end + 1, " ");
  EXPECT_EQ(parse(moved), 2);
  // Trailing blanks, as an editor may leave them, are no damage.
  std::string padded;
  for (const std::string& l : good) padded += l + "      \r\n";
  EXPECT_EQ(parse(padded), 0);
  EXPECT_EQ(parse(text + "\r\n  \r\n"), 0);
  EXPECT_EQ(parse("   1" + text.substr(4)), 5);
  EXPECT_EQ(parse("   3" + text.substr(4)), 6);
  EXPECT_EQ(parse(text + "\r\n" + good[4] + "\r\n"), 7);
}

}  // namespace
