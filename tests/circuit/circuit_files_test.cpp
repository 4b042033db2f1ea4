// Circuit and solution file layouts, column by column, and damaged files refused whole.
#include "circuit/circuit_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "config/config_file.h"
#include "lib/waveform_file.h"

#include "lib/fixed_format.h"
#include "tests/damage_support.h"

namespace {

using zenta::BranchTable;

// Slots count from 1. The fields are type code, name, plus and minus node, two values, control
// name and status. G1's status of -1 is a link to slot 1 with the sign of an open branch, which
// gives the layout tests a negative number in the last column.
BranchTable small_circuit() {
  BranchTable t;
  t.count = 3;
  t.slot[1] = {1, "R1      ", 1, 0, 1000.0, 0.0, "        ", 1};
  t.slot[2] = {10, "SIN     ", 1, 0, 1.0, 45.0, "        ", 1};
  t.slot[3] = {12, "G1      ", 2, 0, -0.01, 0.0, "R1      ", -1};
  return t;
}

// The formatted lines carry no line end of their own, so it is added here.
std::string joined(const std::string* lines, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += lines[i] + "\n";
  return out;
}

// One header and three branches make four lines. The widths follow from the fields: 6 * 6 + 48 =
// 84 for the header and 6 + 8 + 4 + 3 + 15 + 15 + 5 = 56 for a branch. The control name is not
// written; only the status carries the link.
TEST(CircuitFile, ExactBytes) {
  std::array<std::string, zenta::kCircuitFileLines> lines;
  zt::TimeStamp stamp{14, 30, 12, 6, 1993};
  int n = zenta::format_circuit_file(small_circuit(), stamp, "first filter, 3rd order", lines);
  ASSERT_EQ(n, 4);
  // 6(I6),A48, then I6,A8,I4,I3,E15.7,E15.7,I5.
  EXPECT_EQ(joined(lines.data(), n),
            "     3    14    30    12     6  1993first filter, 3rd order                         \n"
            "     1R1         1  0  1.0000000E+03  0.0000000E+00    1\n"
            "    10SIN        1  0  1.0000000E+00  4.5000000E+01    1\n"
            "    12G1         2  0 -1.0000000E-02  0.0000000E+00   -1\n");
  EXPECT_EQ(lines[0].size(), 84u);
  EXPECT_EQ(lines[1].size(), 56u);
}

TEST(CircuitFile, RoundTripKeepsEightDigits) {
  BranchTable t = small_circuit();
  // More digits than the file holds: it is written as 4.7123457E+03 and must come back as
  // 4712.3457.
  t.slot[1].value1 = 4.7123456789e3;
  t.count = 7;
  // A transformer group, slot by slot.
  t.slot[4] = {1003, "T1      ", 1, 0, 0.75e-3, 1e-3, "        ", 1};
  // The group has to be complete and in order to be read back. Its last two slots are linked
  // across the windings, slot 6 to slot 5 and slot 7 to slot 4.
  t.slot[5] = {1103, "T1      ", 3, 4, 0.1875e-3, 0.25e-3, "        ", 1};
  t.slot[6] = {1213, "T1      ", 1, 0, 0.25, 0.5, "        ", 5};
  t.slot[7] = {1313, "T1      ", 3, 4, 1.0, 2.0, "        ", 4};
  std::array<std::string, zenta::kCircuitFileLines> lines;
  zt::TimeStamp stamp{9, 5, 3, 7, 1993};
  int n = zenta::format_circuit_file(t, stamp, "remark", lines);
  EXPECT_EQ(lines[4].substr(0, 6), "  1003");
  EXPECT_EQ(lines[5].substr(0, 6), "  1103");
  EXPECT_EQ(lines[6].substr(0, 6), "  1213");
  EXPECT_EQ(lines[7].substr(0, 6), "  1313");
  std::istringstream in(joined(lines.data(), n));
  zenta::CircuitFile back;
  ASSERT_EQ(zenta::parse_circuit_file(in, back), 0);
  EXPECT_EQ(back.table.count, 7);
  EXPECT_EQ(back.stamp.minute, 5);
  EXPECT_EQ(back.remarks.substr(0, 7), "remark ");
  for (int k = 1; k <= 7; ++k) {
    const auto& a = t.slot[k];
    const auto& b = back.table.slot[k];
    EXPECT_EQ(b.type_code, a.type_code);
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.plus_node, a.plus_node);
    EXPECT_EQ(b.minus_node, a.minus_node);
    // Seven decimals after a leading digit of at least 1 leave a relative rounding error of at
    // most 5e-8.
    EXPECT_NEAR(b.value1, a.value1, 5e-8 * std::fabs(a.value1));
    EXPECT_NEAR(b.value2, a.value2, 5e-8 * std::fabs(a.value2));
    EXPECT_EQ(b.status, a.status);
  }
  EXPECT_DOUBLE_EQ(back.table.slot[1].value1, 4712.3457);
}

TEST(CircuitFile, DamagedFilesAreRefusedWithTheirLine) {
  const std::string header = "     2    14    30    12     6  1993remark\n";
  const std::string r1 = "     1R1         1  0  1.0000000E+03  0.0000000E+00    1\n";
  struct Case { std::string text; int line; };
  const Case cases[] = {
      {"", 1},
      {header, 2},
      {header + r1, 3},
      {"   205    14    30    12     6  1993remark\n", 1},
      {"    xx    14    30    12     6  1993remark\n", 1},
      {header + r1 + "     1R2        41  0  1.0000000E+03  0.0000000E+00    1\n", 3},
      {header + r1 + "    99R2         1  0  1.0000000E+03  0.0000000E+00    1\n", 3},
      {header + r1 + "     1R2         1  0  1.00000x0E+03  0.0000000E+00    1\n", 3},
      {header + r1 + "    12G1         1  0  1.0000000E+03  0.0000000E+00    9\n", 3},
      {header + r1 + "  1003T1         1  0  1.0000000E+03  0.0000000E+00    1\n", 3},
      {header + r1 + "  1103T1         1  0  1.0000000E+03  0.0000000E+00    1\n", 3},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    zenta::CircuitFile out;
    // A value no case contains: if it survives, the refused file has changed nothing of the count.
    out.table.count = 77;
    EXPECT_EQ(zenta::parse_circuit_file(in, out), c.line) << c.text;
    EXPECT_EQ(out.table.count, 77) << "untouched";
  }
}

std::string circuit_text(const BranchTable& t, const char* line_end) {
  std::array<std::string, zenta::kCircuitFileLines> lines;
  int n = zenta::format_circuit_file(t, zt::TimeStamp{14, 30, 12, 6, 1993}, "remark", lines);
  std::string text;
  for (int i = 0; i < n; ++i) text += lines[i] + line_end;
  return text;
}

// Cut at every byte: the missing columns must not read as node 0 or a value of 0. Only a
// cut that loses no more than the last line end leaves a file to read.
TEST(CircuitFile, FileCutAnywhereIsRefusedAtTheCutLine) {
  const std::string text = circuit_text(small_circuit(), "\r\n");
  // Stops short of the full size, so each cut loses at least one byte.
  for (std::size_t cut = 0; cut < text.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::istringstream in(text.substr(0, cut));
    zenta::CircuitFile out;
    out.table.count = 77;
    int bad = zenta::parse_circuit_file(in, out);
    if (damage::cut_keeps_every_line(text, cut)) {
      EXPECT_EQ(bad, 0);
      // The status is the last field of the last line, so reading -1 shows that the line came
      // through to its end.
      EXPECT_EQ(out.table.slot[3].status, -1);
    } else {
      EXPECT_EQ(bad, damage::line_of_cut(text, cut));
      EXPECT_EQ(out.table.count, 77) << "untouched";
    }
  }
}

// A line end moved into any column splits a line: refused, whatever the column.
TEST(CircuitFile, LineEndInsideALineIsRefused) {
  const std::string text = circuit_text(small_circuit(), "\n");
  for (std::size_t at = 1; at < text.size(); ++at) {
    // A line end placed beside an existing one would only make an empty line, not split one.
    if (text[at] == '\n' || text[at - 1] == '\n') continue;
    SCOPED_TRACE(at);
    std::istringstream in(damage::split_at(text, at));
    zenta::CircuitFile out;
    out.table.count = 77;
    // The line number is left open because it varies: a header cut within its remark is still a
    // good, shorter header, and the fault shows up only on the line after it.
    EXPECT_NE(zenta::parse_circuit_file(in, out), 0);
    EXPECT_EQ(out.table.count, 77);
  }
}

// The header's count must match the branch lines, either way; empty lines may follow.
TEST(CircuitFile, CountThatDoesNotMatchTheLinesIsRefused) {
  const std::string text = circuit_text(small_circuit(), "\r\n");  // count 3
  struct Case { std::string count; std::string tail; int line; };
  const Case cases[] = {
      {"     3", "\r\n\r\n   \r\n", 0},  // empty and blank lines after the last branch
      {"     3", "\n", 0},
      {"     2", "", 4},            // one branch line more than counted: would be lost
      {"     2", "\r\n\r\n", 4},
      {"     1", "", 3},
      {"     3", "\r\nx\r\n", 6},   // text after an empty line
      {"     4", "", 5},            // one fewer than counted
      {"     4", "\r\n", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count + " +" + std::to_string(c.tail.size()));
    // Replaces the first six columns, which hold the count, and keeps the rest of the file as
    // written.
    std::istringstream in(c.count + text.substr(6) + c.tail);
    zenta::CircuitFile out;
    out.table.count = 77;
    EXPECT_EQ(zenta::parse_circuit_file(in, out), c.line);
    EXPECT_EQ(out.table.count, c.line == 0 ? 3 : 77);
  }
}

// Stripped trailing blanks of the remark are padded back; a missing numeric field is not.
TEST(CircuitFile, ShortTextFieldsArePaddedButNumbersMustBeWhole) {
  const std::string r1 = "     1R1         1  0  1.0000000E+03  0.0000000E+00    1\n";
  struct Case { std::string text; int line; };
  const Case cases[] = {
      {"     1    14    30    12     6  1993rem\n" + r1, 0},
      {"     1    14    30    12     6  1993\n" + r1, 0},
      {"     1    14    30    12     6  199\n" + r1, 1},
      {"     1    14    30    12     6\n" + r1, 1},
      {"     1    14    30    12     6  1993\n     1R1         1  0  1.0000000E+03  0.0000000E+00\n", 2},
      {"     1    14    30    12     6  1993\n     1R1     \n", 2},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    zenta::CircuitFile out;
    EXPECT_EQ(zenta::parse_circuit_file(in, out), c.line) << c.text;
    if (c.line == 0) {
      // The length is 48 whether the remark was three letters or absent, so its users can rely on
      // the full width.
      EXPECT_EQ(out.remarks.size(), 48u);
    }
  }
}

// Anything but blanks past a line's last field: the line was not written by its layout.
TEST(CircuitFile, TextPastTheLastFieldIsRefused) {
  // The remark is filled to its last column, so that one more character is already past the layout
  // rather than part of the text. The branch line likewise ends on its status, where an extra 0
  // would turn 1 into 10. Trailing blanks and a carriage return pass, but a tab does not.
  const std::string header = "     1    14    30    12     6  1993" + std::string(48, 'r');
  const std::string r1 = "     1R1         1  0  1.0000000E+03  0.0000000E+00    1";
  struct Case { std::string text; int line; };
  const Case cases[] = {
      {header + "\n" + r1 + "\n", 0},
      {header + "   \r\n" + r1 + "    \r\n", 0},
      {header + "x\n" + r1 + "\n", 1},
      {header + "\n" + r1 + "0\n", 2},   // status 1 would read as 1
      {header + "\n" + r1 + "  \t\n", 2},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    zenta::CircuitFile out;
    EXPECT_EQ(zenta::parse_circuit_file(in, out), c.line) << c.text;
  }
}

TEST(CircuitFile, LinksReadAsMarkersGetTheirNames) {
  std::istringstream in(
      "     2     0     0     0     0     0\n"
      "    12G1         1  0  1.0000000E+03  0.0000000E+00  250\n"
      "    13H1         1  0  1.0000000E+03  0.0000000E+00 -255\n");
  zenta::CircuitFile out;
  ASSERT_EQ(zenta::parse_circuit_file(in, out), 0);
  EXPECT_EQ(out.table.slot[1].control_name, "        ");
  EXPECT_EQ(out.table.slot[2].control_name, "<none>  ");
}

// Three fixed lines, the header, a line the test leaves at its defaults and the limits, are
// followed by one line per point, so two points make five. The header's width is 8 * 4 + 8 + 8 +
// 48 + 5 * 4 = 116.
TEST(SolutionFile, ExactBytesAndRoundTrip) {
  zenta::SolutionFile s;
  s.node_of_solution = 2;
  s.point_count = 2;
  s.circuit_changed = 0;
  s.waveform_changed = -99;
  s.limits_changed = 0;
  s.output_form = 1;
  s.result_kind = 1;
  s.solution_name = "OLD     ";
  s.circuit_name = "AMP1    ";
  s.remarks = zt::pad_right("rc low-pass", 48);
  s.stamp = {14, 30, 12, 6, 1993};
  s.limit1 = 10.0;
  s.limit2 = 20.0;
  s.limit3 = 10.0;
  s.frequency[1] = 10.0;
  s.frequency[2] = 20.0;
  s.results.result_mag[1] = 0.5;
  s.results.result_phase[1] = -0.7853981633974483;
  s.results.result_mag[2] = 0.25;
  s.results.result_phase[2] = -1.0;
  std::array<std::string, zenta::kSolutionFileLines> lines;
  int n = zenta::format_solution_file(s, lines);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(joined(lines.data(), n),
            "   2   2   0   0 -99   0   1   1OLD     AMP1    rc low-pass" + std::string(37, ' ') +
                "  14  30  12   61993\n"
            "  1.000000000E+00 -1.800000000E+02  1.800000000E+02\n"
            "  1.000000000E+01  2.000000000E+01  1.000000000E+01\n"
            "  1.000000000E+01  5.000000000E-01 -7.853981634E-01\n"
            "  2.000000000E+01  2.500000000E-01 -1.000000000E+00\n");
  EXPECT_EQ(lines[0].size(), 116u);
  std::istringstream in(joined(lines.data(), n));
  zenta::SolutionFile back;
  ASSERT_EQ(zenta::parse_solution_file(in, back), 0);
  EXPECT_EQ(back.solution_name, "OLD     ");
  EXPECT_EQ(back.waveform_changed, -99);
  // Compared with the ten digits in the file, not with the longer value that was stored before
  // writing.
  EXPECT_DOUBLE_EQ(back.results.result_phase[1], -7.853981634E-01);
  // Too many points, a short file, text in a number.
  std::istringstream many("   2 201   0   0   0   0   1   1\n");
  EXPECT_EQ(zenta::parse_solution_file(many, back), 1);
  std::istringstream shortfile(joined(lines.data(), 4));
  EXPECT_EQ(zenta::parse_solution_file(shortfile, back), 5);

  // Cut at every byte, a point line too many, a point line split.
  std::string text;
  for (int i = 0; i < n; ++i) text += lines[i] + "\r\n";
  for (std::size_t cut = 0; cut < text.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::istringstream in_cut(text.substr(0, cut));
    zenta::SolutionFile kept;
    kept.point_count = 77;
    int bad = zenta::parse_solution_file(in_cut, kept);
    EXPECT_EQ(bad, damage::cut_keeps_every_line(text, cut) ? 0 : damage::line_of_cut(text, cut));
    if (bad != 0) {
      EXPECT_EQ(kept.point_count, 77);
    }
  }
  // A copy of the last point makes a sixth line that the count of 2 does not cover.
  std::istringstream extra(text + lines[4] + "\r\n\r\n");
  EXPECT_EQ(zenta::parse_solution_file(extra, back), 6);
  std::istringstream split(damage::split_at(text, text.find("-7.85")));
  EXPECT_EQ(zenta::parse_solution_file(split, back), 4);
  // Text past the last field of the header, a limits line and a point line.
  for (int line : {1, 3, 5}) {
    std::string marked;
    // The marked line gets a digit straight after its last field and the others get two blanks.
    // That the fault is found at exactly the marked line also shows that the blanks on the lines
    // before it were accepted.
    for (int i = 0; i < n; ++i) marked += lines[i] + (i + 1 == line ? "9" : "  ") + "\r\n";
    std::istringstream in_marked(marked);
    EXPECT_EQ(zenta::parse_solution_file(in_marked, back), line);
  }
}

// Every reader of the suite's files pointed at a link to /dev/zero (one endless line):
// refused at line 1, at once, without reading on.
TEST(FileReaders, LinkToDevZeroIsRefusedQuickly) {
  // mkdtemp overwrites the X's in place, so the name has to be a writable array.
  char dir[] = "/tmp/readers-zero-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string link = std::string(dir) + "/Z.ZCI";
  // The device never delivers a line end, so a reader has to give up once a line is longer than
  // its layout allows; one that waited for the end would go on taking memory.
  std::filesystem::create_symlink("/dev/zero", link);
  const auto start = std::chrono::steady_clock::now();
  {
    std::ifstream in(link, std::ios::binary);
    zenta::CircuitFile circuit;
    EXPECT_EQ(zenta::parse_circuit_file(in, circuit), 1);
  }
  {
    std::ifstream in(link, std::ios::binary);
    static zenta::SolutionFile solution;
    EXPECT_EQ(zenta::parse_solution_file(in, solution), 1);
  }
  {
    std::ifstream in(link, std::ios::binary);
    zt::WaveformFile wave;
    EXPECT_EQ(zt::parse_waveform_file(in, wave), 1);
  }
  {
    zcfg::Configuration config;
    std::string fault;
    // This reader opens the file itself from the path, and gives the reason in words besides the
    // line number.
    EXPECT_EQ(zcfg::read_configuration_file(link, config, &fault), 1);
    EXPECT_EQ(fault, "the line is longer than its layout");
  }
  // A loose bound: it catches a reader that takes in far more than one line's worth before
  // refusing.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // A directory opens as a file whose reads fail: no line, and no exception either.
  std::ifstream folder(dir, std::ios::binary);
  zenta::CircuitFile circuit;
  EXPECT_EQ(zenta::parse_circuit_file(folder, circuit), 1);
  // Removes the link itself, not the device it points to.
  std::filesystem::remove_all(dir);
}

}  // namespace
