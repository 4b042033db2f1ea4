// The configuration file's lines at their exact columns, the text block and its scrambling,
// and the reader's handling of damaged and short files.
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "lib/fixed_format.h"
#include "tests/damage_support.h"
#include "tests/config/same_configuration.h"

namespace {

using zcfg::Configuration;
using zcfg::kFileLines;
using zcfg::kTextLines;
using Lines = std::array<std::string, kFileLines>;

Lines standard_lines(bool coprocessor = false) {
  return zcfg::format_configuration(zcfg::standard_configuration(coprocessor));
}

TEST(ConfigFile, LinesHaveTheirFullWidths) {
  Lines lines = standard_lines();
  for (int i = 0; i < kTextLines; ++i) EXPECT_EQ(lines[i].size(), 80u) << "line " << i + 1;
  // 20 branch types of 6 columns (codes of 3, 2 and 1 characters) make 120, then come 10 unit
  // names of 3, the caution word of 8 and 6 prompts of 8: 120 + 30 + 8 + 48 = 206.
  EXPECT_EQ(lines[48].size(), 206u);
  // 48 columns of directory, 18 of re-enter suffix, two plot rulings of 61 and 11 prefix rows of
  // 14 (letter 1, bound 9, power 4): 48 + 18 + 122 + 154 = 342.
  EXPECT_EQ(lines[49].size(), 342u);
  // Five constants of 23 columns and 16 connection labels of 4: 115 + 64 = 179.
  EXPECT_EQ(lines[50].size(), 179u);
}

TEST(ConfigFile, FieldsStandAtTheirColumns) {
  // Positions are written as a person counts them, from 1, and turned into indexes in the loop
  // below. The expected texts are literals rather than values taken from the configuration, so a
  // shift made alike in writer and reader still fails here.
  struct Case {
    int line;
    std::size_t column;  // 1-based
    std::string text;
  };
  const std::string background = "+         +         +         +         +         +         +";
  const std::string frame = "+---------+---------+---------+---------+---------+---------+";
  const Case cases[] = {
      {49, 1, "RESRERCAPCACINDINL"},
      {49, 19, "LQ LQ-CQ CQ-SRLRL-"},
      {49, 49, "PRL---SIGSI-IDCDC-"},
      {49, 115, "ENDNDN"},
      {49, 121, "Hy Fd V  OhmAmpDegmhoSecHz db "},
      {49, 151, "Caution:"},
      {49, 159, " MAIN*>  Circuit Main-> Solution moan-! Waveform"},
      {50, 1, std::string(48, ' ') + ", please re-enter." + background + frame},
      {50, 189, "T  1.0E+15  12G  1.0E+12   9M  1.0E+09   6K  1.0E+06   3"},
      {50, 245, "   1.0E+03   0m  1.0E+00  -3u  1.0E-03  -6"},
      {50, 287, "n  1.0E-06  -9p  1.0E-09 -12f  1.0E-12 -15a  1.0E-15 -18"},
      {51, 1,
       "  5.729577951308232E+01  6.283185307179586E+00  1.570796326794897E+00"
       "  1.000000000000000E+18  1.000000000000000E-18"},
      {51, 116, "Pri.Sec.PrtnSrtnIn  Out ComnComnBaseEmitColl    +In -In Out Comn"},
  };
  Lines lines = standard_lines();
  for (const Case& c : cases) {
    const std::string& line = lines[c.line - 1];
    // Must come before the substr, which throws when the start lies past the end of the line. It
    // also reports a line that is too short as such, instead of as a wrong text.
    ASSERT_LE(c.column - 1 + c.text.size(), line.size()) << "line " << c.line;
    EXPECT_EQ(line.substr(c.column - 1, c.text.size()), c.text) << "line " << c.line << " column " << c.column;
  }
}

// Short texts are aligned to the right: "Note:" has 5 characters in a field of 8, so 3 blanks go
// in front, and "P" gets 3 in its field of 4. The columns after them therefore do not move.
TEST(ConfigFile, ShortTextIsWrittenWithBlanksInFront) {
  Configuration config = zcfg::standard_configuration(false);
  config.caution_word = "Note:";
  config.connection_labels[0] = "P";
  Lines lines = zcfg::format_configuration(config);
  EXPECT_EQ(lines[48].substr(150, 8), "   Note:");
  EXPECT_EQ(lines[50].substr(115, 4), "   P");
}

TEST(ConfigFile, PlainTextBlockIsUsableByTheReader) {
  for (bool coprocessor : {false, true}) {
    SCOPED_TRACE(coprocessor ? "coprocessor build" : "standard build");
    const auto text = zcfg::standard_text_block(coprocessor);
    for (int i = 0; i < kTextLines; ++i) {
      ASSERT_EQ(text[i].size(), 80u) << "line " << i + 1;
      EXPECT_EQ(text[i][0], ' ') << "carriage control of line " << i + 1;
      // The plain text may use codes 32 to 125 only. These are 94 codes, as many as the stored
      // range 33 to 126 checked in the next test, so each plain code can have its own stored code.
      // A '~' in a text would fall outside.
      for (char c : text[i]) EXPECT_TRUE(c >= ' ' && c <= '}') << "line " << i + 1 << " holds code " << int(c);
    }
    // The value prompts come first in the block and must fit in 48 of the 80 columns, with the
    // rest blank.
    for (int i = 0; i < zcfg::kValuePromptCount; ++i) {
      std::string prompt = text[i].substr(0, 48);
      EXPECT_EQ(text[i].substr(48), std::string(32, ' ')) << "prompt " << i + 1 << " is wider than 48";
      std::size_t last = prompt.find_last_not_of(' ');
      ASSERT_NE(last, std::string::npos) << "prompt " << i + 1;
      // Takes the last two characters that remain once trailing blanks are dropped. For "
      // Resistance [Ohm] :" last is 18, so the part from index 17 on is " :". The ASSERT_NE above
      // keeps a blank prompt from reaching this with npos.
      EXPECT_EQ(prompt.substr(0, last + 1).substr(last - 1), " :") << "prompt " << i + 1;
    }
    EXPECT_EQ(text[25], std::string(80, ' '));
    EXPECT_EQ(text[47], std::string(80, ' '));
  }
  auto standard = zcfg::standard_text_block(false);
  EXPECT_EQ(standard[0].substr(0, 19), " Resistance [Ohm] :");
  EXPECT_EQ(standard[11].substr(0, 45), " Transconductance [mho], Controlling branch :");
  EXPECT_EQ(standard[12].substr(0, 35), " Current gain, Controlling branch :");
}

TEST(ConfigFile, StoredTextBlockHasNoBlanksOrControlCharacters) {
  for (bool coprocessor : {false, true}) {
    Lines lines = standard_lines(coprocessor);
    for (int i = 0; i < kTextLines; ++i) {
      for (char c : lines[i]) {
        // Plain char may be signed, and a code above 127 would then be reported as a negative
        // number.
        auto code = static_cast<unsigned char>(c);
        EXPECT_TRUE(code >= 33 && code <= 126) << "line " << i + 1 << " stores code " << int(code);
      }
    }
  }
}

TEST(ConfigFile, ScramblingInvertsEveryPlainCodeAtEveryPosition) {
  // Every code 32..125 at many positions of the generator's run.
  std::array<std::string, kTextLines> plain;
  int next = 0;
  for (auto& line : plain) {
    line.clear();
    for (int column = 0; column < 80; ++column) line.push_back(static_cast<char>(32 + (next++ % 94)));
  }
  auto stored = zcfg::scramble_text(plain);
  EXPECT_EQ(zcfg::unscramble_text(stored), plain);
  // A line of blanks must not be stored as one repeated character.
  std::array<std::string, kTextLines> blank;
  blank.fill(std::string(80, ' '));
  std::string first = zcfg::scramble_text(blank)[0];
  // Passes as soon as one character differs from the first, which shows that the stored code
  // depends on the position and not just on the plain character.
  EXPECT_NE(first.find_first_not_of(first[0]), std::string::npos);
}

TEST(ConfigFile, ParseOfWrittenLinesGivesBackTheConfiguration) {
  for (bool coprocessor : {false, true}) {
    SCOPED_TRACE(coprocessor ? "coprocessor build" : "standard build");
    const Configuration expected = zcfg::standard_configuration(coprocessor);
    Configuration parsed;
    ASSERT_EQ(zcfg::parse_configuration(zcfg::format_configuration(expected), parsed), 0);
    expect_same_configuration(parsed, expected);
  }
}

// The edited values fit their fields without rounding: 2.5E3 needs just the two digits that a
// bound has. They also break rules that read_configuration_file enforces, such as constant 4 being
// 1E15 or more. parse_configuration must still take them, as it checks the layout and not the
// meaning.
TEST(ConfigFile, ParseKeepsNonStandardValues) {
  Configuration edited = zcfg::standard_configuration(false);
  edited.default_directory = zt::pad_right("C:\\CIRCUITS\\", 48);
  edited.prefixes[4] = {'x', 2.5E3, -7};
  edited.constants[3] = -4.25E-7;
  Configuration parsed;
  ASSERT_EQ(zcfg::parse_configuration(zcfg::format_configuration(edited), parsed), 0);
  expect_same_configuration(parsed, edited);
}

// Numeric fields as the reader takes them: the field text is put at its columns.
TEST(ConfigFile, NumericFieldsAreReadWithBlanksIgnored) {
  // Blanks are dropped even inside a number, so "1. 5E+0 2" reads as 1.5E+02 = 150 and " 1 2" as
  // 12, while a wholly blank field is 0. The exponent may be marked by D, or by its sign alone.
  // "42" without a point stays 42 and is not scaled by the 15 decimals of the format. A missing
  // exponent digit, a lone point, "inf" and an overflowing exponent are refused.
  struct Case {
    int line;
    std::size_t column;
    std::string field;
    int error_line;   // 0 = read
    double expected;  // value read when no error
  };
  // Line 51 column 1: constant 1 (E23.15); line 50 column 199: power of prefix row 1 (I4);
  // line 50 column 190: bound of prefix row 1 (E9.1).
  const Case cases[] = {
      {51, 1, std::string(23, ' '), 0, 0.0},
      {51, 1, "    1. 5E+0 2          ", 0, 150.0},
      {51, 1, "              -2.5E-03 ", 0, -2.5E-3},
      {51, 1, "                  1.5D2", 0, 150.0},
      {51, 1, "                 1.5+02", 0, 150.0},
      {51, 1, "                     42", 0, 42.0},
      {51, 1, "                    .25", 0, 0.25},
      {51, 1, "              abcdefgh ", 51, 0},
      {51, 1, "                  1.5E ", 51, 0},
      {51, 1, "                 1.5E+x", 51, 0},
      {51, 1, "                     . ", 51, 0},
      {51, 1, "                    inf", 51, 0},
      {51, 1, "             1.5E999999", 51, 0},
      {50, 199, "    ", 0, 0},
      {50, 199, " 1 2", 0, 12},
      {50, 199, " -18", 0, -18},
      {50, 199, " 1.5", 50, 0},
      {50, 199, "12 x", 50, 0},
      {50, 190, " 1.0E+ 15", 0, 1.0E15},
      {50, 190, "  1.0 E15", 0, 1.0E15},
      {50, 190, "  1.0Q+15", 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " field \"" + c.field + "\"");
    Lines lines = standard_lines();
    // The replacement is as long as the text it covers, so the fields behind it keep their
    // columns. A new case must have the full width of its field or start at the right column
    // within it.
    lines[c.line - 1].replace(c.column - 1, c.field.size(), c.field);
    // Starts from the coprocessor configuration while the lines hold the standard one. A refused
    // parse that had already copied some fields would show wherever the two differ.
    Configuration config = zcfg::standard_configuration(true);
    int status = zcfg::parse_configuration(lines, config);
    ASSERT_EQ(status, c.error_line);
    if (status != 0) {
      expect_same_configuration(config, zcfg::standard_configuration(true));  // untouched
    } else if (c.line == 51) {
      EXPECT_DOUBLE_EQ(config.constants[0], c.expected);
    } else if (c.column == 199) {
      EXPECT_EQ(config.prefixes[0].power, static_cast<int>(c.expected));
    } else {
      EXPECT_DOUBLE_EQ(config.prefixes[0].bound, c.expected);
    }
  }
}

// Files written by hand for the reader tests.
class ConfigFileReader : public ::testing::Test {
 protected:
  // The process number keeps test processes running at the same time from overwriting each other's
  // file.
  std::filesystem::path path_ =
      std::filesystem::temp_directory_path() / ("config_reader_" + std::to_string(::getpid()) + ".CFG");

  // Also copes with a path that was never created, and with the empty directory that the last test
  // leaves there.
  void TearDown() override { std::filesystem::remove(path_); }

  // Writes the first count lines. Binary mode keeps the given line end byte for byte, and the
  // stream closes on return, so the reader finds the complete file.
  void write_lines(const Lines& lines, int count, const char* line_end) {
    std::ofstream out(path_, std::ios::binary);
    for (int i = 0; i < count; ++i) out << lines[i] << line_end;
  }
};

TEST_F(ConfigFileReader, ReadsCrlfAndLfFiles) {
  for (const char* line_end : {"\r\n", "\n"}) {
    write_lines(standard_lines(), kFileLines, line_end);
    Configuration config;
    ASSERT_EQ(zcfg::read_configuration_file(path_.string(), config), 0);
    expect_same_configuration(config, zcfg::standard_configuration(false));
  }
}

TEST_F(ConfigFileReader, PadsShortLinesWithBlanks) {
  Lines lines = standard_lines();
  // 115 is the end of the fifth constant, so no numeric field is cut. One column less would be
  // refused, because padding is allowed for text fields but not for numbers.
  lines[50].resize(115);  // constants only: the labels read as blanks
  // 120 is the end of the twentieth branch type. Its code "END" is still read, while the unit
  // names, caution word and prompts behind it become blanks.
  lines[48].resize(120);  // codes only
  write_lines(lines, kFileLines, "\r\n");
  Configuration config;
  ASSERT_EQ(zcfg::read_configuration_file(path_.string(), config), 0);
  EXPECT_EQ(config.code3[19], "END");
  EXPECT_EQ(config.unit_names[0], "   ");
  EXPECT_EQ(config.prompts[0], std::string(8, ' '));
  EXPECT_EQ(config.constants[4], 1.0E-18);
  EXPECT_EQ(config.connection_labels[15], "    ");
}

TEST_F(ConfigFileReader, ShortFileIsRefusedAtItsFirstMissingLine) {
  for (int count : {0, 10, 48, 50}) {
    SCOPED_TRACE(count);
    write_lines(standard_lines(), count, "\r\n");
    Configuration config = zcfg::standard_configuration(true);
    // A positive result is the number of the line at fault: an empty file gives 1, and one with
    // just the 48 text lines gives 49.
    EXPECT_EQ(zcfg::read_configuration_file(path_.string(), config), count + 1);
    expect_same_configuration(config, zcfg::standard_configuration(true));
  }
}

// Cut at every byte: ZENTA must never start on constants read as zeros and blank labels.
TEST_F(ConfigFileReader, FileCutAnywhereIsRefusedAtTheCutLine) {
  std::string text;
  for (const std::string& line : standard_lines()) text += line + "\r\n";
  for (std::size_t cut = 0; cut < text.size(); ++cut) {
    SCOPED_TRACE(cut);
    // The temporary stream is closed at the end of this statement, before the reader opens the
    // file. Truncating matters because the same path is used again for each cut.
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text.substr(0, cut);
    Configuration config = zcfg::standard_configuration(true);
    std::string fault;
    int bad = zcfg::read_configuration_file(path_.string(), config, &fault);
    // The helpers work out from the text and the cut position alone whether the file still counts
    // as whole and which line was hit, so the reader is not compared with itself.
    if (damage::cut_keeps_every_line(text, cut)) {
      EXPECT_EQ(bad, 0);
      expect_same_configuration(config, zcfg::standard_configuration(false));
    } else {
      EXPECT_EQ(bad, damage::line_of_cut(text, cut));
      EXPECT_FALSE(fault.empty());
      expect_same_configuration(config, zcfg::standard_configuration(true));
    }
  }
}

TEST_F(ConfigFileReader, DamagedFilesNameTheirFault) {
  struct Case {
    int line;           // 1-based line changed
    std::size_t keep;   // its columns kept (the line end stays)
    std::string tail;   // bytes after line 51
    int bad_line;
    const char* fault;
  };
  const Case cases[] = {
      {50, 341, "", 50, "a numeric field is cut short"},
      {50, 200, "", 50, "a numeric field is cut short"},
      {51, 114, "", 51, "a numeric field is cut short"},
      {51, 115, "", 0, ""},  // the labels lost their trailing columns: padded
      {51, 179, "\r\n\r\n  \r\n", 0, ""},
      {51, 179, "extra\r\n", 52, "the file goes on past its 51 lines"},
      {51, 179, "\r\n\r\nx", 54, "the file goes on past its 51 lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.keep));
    Lines lines = standard_lines();
    lines[c.line - 1].resize(c.keep);
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text + c.tail;
    Configuration config = zcfg::standard_configuration(true);
    std::string fault;
    EXPECT_EQ(zcfg::read_configuration_file(path_.string(), config, &fault), c.bad_line);
    if (c.bad_line != 0) {
      EXPECT_EQ(fault, c.fault);
    }
  }
}

// Damage that the layout alone lets through but that would make results or entry wrong.
TEST_F(ConfigFileReader, ContentsThatWouldMisleadAreRefused) {
  using Edit = void (*)(Lines&);
  // The edits use indexes from 0. Branch type n starts at 6(n-1) in l[48], prefix row n at 188 +
  // 14(n-1) in l[49], and constant n at 23(n-1) in l[50]. For prefix row 3 the bound is at 188 +
  // 28 + 1; its power 6 requires 1000 x 1E6 = 1E9, so 1.0E+10 is refused. A minus in the first
  // column of constant 1 still reads as a number, since blanks are ignored, and only the
  // comparison with 180/pi catches it.
  struct Case {
    const char* what;
    Edit edit;
    int bad_line;  // 0: accepted
    const char* fault;
  };
  const Case cases[] = {
      {"one blank of line 51 made a minus", [](Lines& l) { l[50][0] = '-'; }, 51, "constant 1 is not 180/pi"},
      {"2 pi off in its last digit", [](Lines& l) { l[50][23 + 16] = '7'; }, 51, "constant 2 is not 2 pi"},
      {"pi/2 to fewer digits", [](Lines& l) { l[50].replace(46, 23, "       1.5707963268E+00"); }, 51,
       "constant 3 is not pi/2"},
      {"a large value that is not large", [](Lines& l) { l[50].replace(69, 23, "  1.000000000000000E+10"); }, 51,
       "constant 4 is not a large value (1E15 or more)"},
      {"lines 48 and 49 swapped", [](Lines& l) { std::swap(l[47], l[48]); }, 48, "the line is longer than its layout"},
      {"text after a text line's 80 columns", [](Lines& l) { l[10] += "  x"; }, 11,
       "characters follow the line's last field"},
      {"text after the code line's last field", [](Lines& l) { l[48] += "  x"; }, 49,
       "characters follow the line's last field"},
      {"a digit in a 3-letter code", [](Lines& l) { l[48][3 * 6 + 1] = '4'; }, 49,
       "the 3-letter code of branch type 4 is not letters"},
      {"END without its code", [](Lines& l) { l[48].replace(18 * 6, 3, "   "); }, 49,
       "the 3-letter code of branch type 19 is not letters"},
      {"two types with one 2-letter code", [](Lines& l) { l[48].replace(6 + 3, 2, "RE"); }, 49,
       "branch types 1 and 2 have the same 2-letter code"},
      {"a control character in the caution word", [](Lines& l) { l[48][151] = '\t'; }, 49,
       "a text field holds a control character"},
      {"a short re-enter suffix", [](Lines& l) { l[49].replace(48, 18, ", re-enter.       "); }, 50,
       "the re-enter suffix does not fill its 18 columns"},
      {"a prefix bound off by ten", [](Lines& l) { l[49].replace(188 + 14 * 2 + 1, 9, "  1.0E+10"); }, 50,
       "the bound of prefix row 3 is not 1000 times ten to its power"},
      {"two prefix rows of one letter", [](Lines& l) { l[49][188 + 14] = 'T'; }, 50,
       "prefix rows 1 and 2 have the same letter"},
      // Rewording stays the user's: texts and letters may change, and the codes of END,
      // "-" and "--" may repeat.
      {"reworded texts", [](Lines& l) { l[48].replace(150, 8, "Warning:"); l[49][188 + 14 * 3] = 'k'; }, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lines lines = standard_lines();
    // Works on this case's own copy. An edit may also lengthen a line, as the cases for text
    // behind the last field do.
    c.edit(lines);
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
    Configuration config = zcfg::standard_configuration(true);
    std::string fault;
    EXPECT_EQ(zcfg::read_configuration_file(path_.string(), config, &fault), c.bad_line);
    if (c.bad_line != 0) {
      EXPECT_EQ(fault, c.fault);
      // The content checks must be finished before the caller's configuration is changed, since
      // these files pass the layout or fail only late in it.
      expect_same_configuration(config, zcfg::standard_configuration(true));  // untouched
    }
  }
}

TEST_F(ConfigFileReader, MissingFileOrDirectoryCannotBeOpened) {
  Configuration config;
  // -1 stands apart from the line numbers: an existing but empty file gives 1. This call has to
  // come before the directory is created at the same path.
  EXPECT_EQ(zcfg::read_configuration_file(path_.string(), config), -1);
  std::filesystem::create_directory(path_);
  // A directory does exist under that name, but it must be reported like a missing file and not as
  // a file that lacks its first line.
  EXPECT_EQ(zcfg::read_configuration_file(path_.string(), config), -1);
}

}  // namespace
