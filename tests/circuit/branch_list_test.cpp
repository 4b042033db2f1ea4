// The branch list ("lis"), the circuit results header and the printer's page continuation,
// on a branch table filled directly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "circuit/branch_list.h"
#include "circuit/branch_entry.h"
#include "circuit/listing.h"
#include "circuit/program.h"
#include "config/config_file.h"
#include "lib/clock.h"
#include "lib/fixed_format.h"

namespace fs = std::filesystem;
using zenta::Program;

namespace {

// Fills the branch table directly and compares what the list command writes, on the screen and in
// the printer file, with exact text. The fixture resets the shared program before each test and
// gives it known settings, a string as screen and a fixed clock. The add functions append records
// in call order, which fixes the branch numbers expected in the output. Tests then run the list
// and read the screen string, or the file through printed().
zt::ClockReading fixed_clock() { return {14, 30, 12, 6, 1993}; }

// A program as start-up leaves it, with the screen on a string and the clock fixed.
struct ListSession : ::testing::Test {
  static inline Program p;  // large; one session at a time
  std::ostringstream screen;
  fs::path printer_file;

  void SetUp() override {
    p = Program{};
    p.config = zcfg::standard_configuration(false);
    p.con.screen = &screen;
    p.con.left_margin = 5;
    p.state.top_margin = 3;
    p.state.page_length = 51;
    p.state.circuit_name = "AMP1    ";
    p.state.remarks = zt::pad_right("two-stage test", 48);
    // Differs from the fixed clock in each part but the year, so a mix-up of creation time and
    // current time would show in the header.
    p.state.time_stamp = {9, 5, 3, 7, 1993};
    p.state.node_of_solution = 3;
    printer_file = fs::temp_directory_path() / ("zenta-list-" + std::to_string(getpid()));
    fs::remove(printer_file);
    p.con.printer_path = printer_file.string();
    zt::set_clock(fixed_clock);
  }
  void TearDown() override {
    // The printer is switched off before its file is removed. After a test that called printed()
    // this is the second call.
    zt::printer_off(p.con);
    fs::remove(printer_file);
    zt::set_clock(nullptr);
  }

  void add(int code, const char* name, int plus, int minus, double v1, double v2 = 0.0, int status = 1,
           const char* control = "") {
    // The count goes up before it is used, so the first branch lands in slot 1.
    zenta::BranchRecord& b = p.branches.slot[++p.branches.count];
    // In the record the control name comes before the status, the reverse of this function's
    // parameters.
    b = {code, zt::pad_right(name, 8), plus, minus, v1, v2, zt::pad_right(control, 8), status};
  }
  // The four macromodel groups stored as branch entry builds them, from slot j0 on.
  void add_transformer(const char* name, int n1, int n2, int n3, int n4, double lp, double n, double k) {
    // Taken before the first add, because each add raises the count; the links below are relative
    // to this slot.
    int j0 = p.branches.count + 1;
    add(1003, name, n1, n2, (1 - k * k) * lp, lp);
    add(1103, name, n4, n3, (1 - k * k) * lp / (n * n), lp / (n * n));
    // The sources are linked crosswise: this one on the primary nodes to the secondary inductor,
    // the next one on the secondary nodes to the primary inductor.
    add(1213, name, n1, n2, k / n, k, j0 + 1);
    add(1313, name, n4, n3, k * n, n, j0);
  }
  void add_transistor(const char* name, int b, int e, int c, double hfe, double fc, double ic, double hoe) {
    int j0 = p.branches.count + 1;
    // For the transistor used below, 100 * 0.027 / 0.001 = 2700 ohms.
    double hie = hfe * 0.027 / ic;
    add(3001, name, b, e, hie, hfe);
    add(3102, name, b, e, 1 / (2 * M_PI * fc * hie), fc);
    add(3213, name, c, e, -hfe, ic, j0);
    add(3301, name, c, e, 1 / hoe, hoe);
  }
  void add_amplifier(const char* name, int in_plus, int in_minus, int out, int common, double gain_db, double fc,
                     double rin, double rout) {
    int j0 = p.branches.count + 1;
    // Decibels to voltage gain, then divided by the output resistance: 100 dB and 75 ohms give
    // 100000 / 75, about 1333.
    double gm = std::pow(10.0, gain_db / 20) / rout;
    add(4001, name, in_plus, common, rin, gain_db);
    add(4101, name, in_minus, common, rin, fc);
    add(4201, name, out, common, rout, 0);
    add(4312, name, out, common, gm, -1 / fc, j0);
    add(4412, name, out, common, -gm, 1 / fc, j0 + 1);
  }
  void add_line(const char* name, int in, int out, int common, double zo, double velocity, double length,
                double attenuation) {
    add(2015, name, in, common, zo, velocity);
    add(2115, name, in, out, length, 0);
    add(2215, name, out, common, attenuation, 0);
  }

  // Switches the printer off before reading, so the file is complete; nothing more can be printed
  // in the test without switching it on again.
  std::string printed() {
    zt::printer_off(p.con);
    std::ifstream f(printer_file, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  // A line end at the very end of the text adds no empty entry, so the counts below are of whole
  // lines.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Expected screens are written line by line, each ended by "|" so that trailing blanks show.
std::string screen_of(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\n";
    // Drops the "|" marker, so each string must hold at least that one character. A lone "|" in
    // last place adds only the line end of the line before it.
    out += lines[i].substr(0, lines[i].size() - 1);
  }
  return out;
}

TEST_F(ListSession, EveryLineLayout) {
  add(1, "R1", 1, 0, 1000);
  // A negative status marks the branch as open, which the list shows with asterisks.
  add(1, "R3", 2, 0, 4700, 0, -1);
  add(2, "C1", 1, 2, 10e-9);
  add(4, "LQ1", 2, 0, 1e-3, 50);
  add(10, "SIG1", 1, 0, 1, 0);
  // The phase appears only here: SIG1, with phase 0, gets no degrees column.
  add(10, "SIG2", 1, 0, 2, 45);
  add(12, "G1", 2, 0, 0.01, 0, zenta::kLinkDeleted, "<none>");
  // For a dependent source the status is the controlling slot, here 1 for R1. The listing takes
  // its "Dep.Br.#" from it and prints 0 for the two links that have no slot.
  add(13, "H1", 3, 0, 50, 0, 1, "R1");
  add(13, "H2", 3, 0, 2, 0, zenta::kLinkByName, "R9");  // a typed link the check could not resolve
  // The rows show the data as typed, not the computed values: 1 mHy rather than the 0.75 mHy in
  // value1. The secondary is 1 mHy / 2² = 250 uHy.
  add_transformer("T1", 1, 0, 0, 3, 1e-3, 2, 0.5);
  add_transistor("Q1", 1, 2, 3, 100, 1e6, 1e-3, 10e-6);
  // The amplifier's rows do not follow its slots: the third shows the input resistance kept in the
  // first two slots, the fourth the output resistance kept in the third, and the fifth only the
  // name.
  add_amplifier("OP1", 1, 2, 3, 0, 100, 10, 1e6, 75);
  add_line("Z1", 1, 2, 0, 50, 0.66, 12, 3.5);
  // Set by hand, since no circuit check runs here. It has to agree with the open branches above:
  // R3, G1 and H2 in slots 2, 7 and 9.
  p.state.open_count = 3;
  zenta::command_list(p);
  EXPECT_EQ(screen.str(), screen_of({
      "    Circuit filename: AMP1,  Created at  9:05 on  3 Jul 1993|",
      "    Remarks: two-stage test                                  |",
      "    Node of Solution =  3,  Current Time is 14:30 on 12 Jun 1993|",
      "      3 Open Branches:   2   7   9 |",
      "|",
      "     Br#  Descr.   +Node -Node              Values|",
      "     ===  ========   ++   --    =============   =============|",
      "       1  R1          1    0     1.0000 KOhm   |",
      "    *  2**R3      **  2 *  0 **  4.7000 KOhm **|",
      "       3  C1          1    2     10.000 nFd    |",
      "       4  LQ1         2    0     1.0000 mHy       50.000  Q     |",
      "       5  SIG1        1    0     1.0000  Amp   |",
      "       6  SIG2        1    0     2.0000  Amp      45.00 Deg   |",
      "    *  7**G1      **  2 *  0 **  10.000 mmho ** Dep.Br.#  0, <none>  |",
      "       8  H1          3    0     50.000         Dep.Br.#  1, R1      |",
      "    *  9**H2      **  3 *  0 **  2.0000      ** Dep.Br.#  0, R9      |",
      "      10  T1          1  Pri.    1.0000 mHy Primary|",
      "      11  T1          3  Sec.    250.00 uHy Secondary|",
      "      12  T1          0  Prtn    Coefficient of Coupling = 0.500|",
      "      13  T1          0  Srtn    2.000  : 1  Pri:Sec turns Ratio|",
      "      14  Q1          1  Base    100.00      hfe|",
      "      15  Q1          2  Emit    1.0000 MHz  f-cutoff|",
      "      16  Q1          3  Coll    1.0000 mAmp Ic|",
      "      17  Q1                     10.000 umho Hoe|",
      "      18  OP1         1  +In    100.0 db open-loop Gain|",
      "      19  OP1         2  -In     10.000  Hz -3 db corner freq.|",
      "      20  OP1         3  Out     1.0000 MOhm  R-input  [each]|",
      "      21  OP1         0  Comn    75.000  Ohm  R-output|",
      "      22  OP1        |",
      "      23  Z1          1  In      50.000  Ohm Zo, 0.660 vel. prop.|",
      "      24  Z1          2  Out     12.000  Inch Length|",
      "      25  Z1          0  Comn    3.5000  db Atten. per 100 ft|",
      "|",
  }));
}

const fs::path kFixtures = fs::path(SOURCE_DIR) / "tests" / "transcripts" / "circuit";

// A file that cannot be opened gives an empty string, so the comparison fails instead of passing
// unnoticed.
std::string read_fixture(const std::string& name) {
  std::ifstream f(kFixtures / name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// 60 branches at 51 lines per page: 48 rows on page 1, 12 on page 2 with 39 fill lines.
TEST_F(ListSession, SixtyBranchesOnThePrinter) {
  // Plus nodes run from 1 to 40 and start again, so branch 41 is on node 1; the values rise from
  // 100 to 6000 ohms.
  for (int k = 1; k <= 60; ++k) add(1, ("R" + std::to_string(k)).c_str(), (k - 1) % 40 + 1, 0, 100.0 * k);
  ASSERT_TRUE(zt::printer_on(p.con));
  // Sends the list to the printer; the screen must then stay empty.
  p.con.output_unit = zt::kPrinter;
  zenta::command_list(p);
  EXPECT_EQ(screen.str(), "");
  std::string out = printed();
  // With the variable set and no stored file, this output becomes the expected text, and the
  // comparison below then reads it back. An existing file is not overwritten.
  if (std::getenv("ZENTA_NEW_TRANSCRIPTS") && !fs::exists(kFixtures / "lis_sixty_branches.prn"))
    std::ofstream(kFixtures / "lis_sixty_branches.prn", std::ios::binary) << out;
  EXPECT_EQ(out, read_fixture("lis_sixty_branches.prn"));
  std::vector<std::string> lines = lines_of(out);
  // Must stop the test on failure, because the fixed indexes below rely on these 140 lines.
  ASSERT_EQ(lines.size(), 140u);
  EXPECT_EQ(lines[59].substr(0, 12), "      48  R4");
  EXPECT_EQ(lines[62], std::string(57, ' ') + "Page  1 of  2");
  EXPECT_EQ(lines[69], "    AMP1     continued from Page  1;  Time is 14:30 on 12 Jun 1993");
  // Twelve rows from index 83 end at 94 and 39 fill lines end at 133. The footer at 136 is then
  // three lines further on, just as 62 is from row 48 at 59.
  EXPECT_EQ(lines[83].substr(0, 12), "      49  R4");
  EXPECT_EQ(lines[136], std::string(57, ' ') + "Page  2 of  2");
}

// On the screen the pages follow each other without fill lines or continuation line; the
// first page has no footer.
TEST_F(ListSession, SixtyBranchesOnTheScreen) {
  for (int k = 1; k <= 60; ++k) add(1, ("R" + std::to_string(k)).c_str(), (k - 1) % 40 + 1, 0, 100.0 * k);
  zenta::command_list(p);
  std::vector<std::string> lines = lines_of(screen.str());
  // Page 1 has 7 header lines, 48 rows and a blank line; page 2 has 7, 12 and 1, then two closing
  // lines, 78 in all. The second header therefore starts at index 56 and row 49 is at 63.
  ASSERT_EQ(lines.size(), 7u + 48 + 1 + 7 + 12 + 1 + 2);
  EXPECT_EQ(lines[7 + 48 + 1], lines[0]);  // the header again
  EXPECT_EQ(lines[7 + 48 + 1 + 7].substr(0, 12), "      49  R4");
  EXPECT_EQ(lines.back(), std::string(57, ' ') + "Page  2 of  2");
  EXPECT_EQ(screen.str().find("Page  1"), std::string::npos);
}

}  // namespace
