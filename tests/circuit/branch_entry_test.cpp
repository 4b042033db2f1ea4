// Branch entry and the circuit check, through whole sessions typed in-process: the
// stored branch table is inspected after the session has ended.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "circuit/argument_prompt.h"
#include "circuit/branch_entry.h"
#include "circuit/program.h"
#include "config/config_file.h"
#include "lib/clock.h"
#include "lib/fixed_format.h"

namespace fs = std::filesystem;
using zenta::BranchRecord;
using zenta::Program;

namespace {

// Installed as the program's clock in SetUp, so whatever a session takes from the time of day is
// the same on every run.
zt::ClockReading fixed_clock() { return {14, 30, 12, 6, 1993}; }

// Each test gets an empty directory, named by process id so that parallel test processes stay
// apart, holding a standard configuration file. run() plays a typed session there, and the tests
// then read the program's state through slot() and control(), and its output through shows().
struct EntrySession : ::testing::Test {
  // Being static, its contents outlive a test; run() is what clears them, so state read before the
  // first run() of a test belongs to an earlier session.
  static inline Program p;  // large; one session at a time
  fs::path old_cwd;
  fs::path scratch;
  std::string screen;

  void SetUp() override {
    old_cwd = fs::current_path();
    scratch = fs::temp_directory_path() / ("zenta-entry-" + std::to_string(getpid()));
    // Clears what a process with the same id may have left behind.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    // Entered before the configuration is written, so that a relative file name lands in the
    // scratch directory.
    fs::current_path(scratch);
    std::ofstream cfg(zcfg::configuration_file_name(false), std::ios::binary);
    for (const std::string& line : zcfg::format_configuration(zcfg::standard_configuration(false)))
      cfg << line << "\r\n";
    zt::set_clock(fixed_clock);
  }
  void TearDown() override {
    zt::set_clock(nullptr);
    // Left before it is removed: with the working directory gone, current_path() in the next SetUp
    // would throw.
    fs::current_path(old_cwd);
    fs::remove_all(scratch);
  }

  // Types the lines; the session ends at the end of input, leaving the program's state.
  void run(const std::string& typed) {
    std::istringstream input(typed);
    std::ostringstream out;
    // Reset first, because the assignment also replaces p.con and would wipe the two stream
    // pointers set below.
    p = Program{};
    p.con.input = &input;
    p.con.screen = &out;
    EXPECT_EQ(zenta::run(p), 0);
    screen = out.str();
  }
  const BranchRecord& slot(int k) { return p.branches.slot[k]; }
  // Name fields are padded with blanks to eight characters; trimming lets a test compare with the
  // name alone.
  std::string control(int k) { return zt::trim_right(slot(k).control_name); }
  bool shows(const std::string& text) { return screen.find(text) != std::string::npos; }
};

// Q1 takes one type letter and two value lines but fills four slots, 2 to 5, after R1 in slot 1.
// The expected values are derived from the typed ones: the capacitance is 1 / (2 pi 1E6 * 2700),
// about 5.9E-11, slot 5 holds 1 / 10u = 1E5, and a resistance's coefficient is its reciprocal.
TEST_F(EntrySession, TransistorGroup) {
  run("new\nR1,1,0,1K\nQ1,1,2,3\n100,1M\n1m,10u\nEND\n");
  ASSERT_EQ(p.branches.count, 5);
  // The last two digits are the plain element type that recognise_type gives: 01 a resistor, 02 a
  // capacitor, 13 an H source. The leading digits mark the group and the place in it.
  const int codes[] = {3001, 3102, 3213, 3301};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(slot(2 + i).type_code, codes[i]);
    EXPECT_EQ(slot(2 + i).name, "Q1      ");
  }
  EXPECT_DOUBLE_EQ(slot(2).value1, 2700.0);
  EXPECT_DOUBLE_EQ(slot(2).value2, 100.0);
  EXPECT_DOUBLE_EQ(slot(3).value1, 1.0 / (2.0 * M_PI * 1.0E6 * 2700.0));
  EXPECT_DOUBLE_EQ(slot(3).value2, 1.0E6);
  EXPECT_DOUBLE_EQ(slot(4).value1, -100.0);
  EXPECT_DOUBLE_EQ(slot(4).value2, 1.0E-3);
  EXPECT_EQ(slot(4).status, 2);  // the group's base resistance
  EXPECT_DOUBLE_EQ(slot(5).value1, 1.0E5);
  EXPECT_DOUBLE_EQ(slot(5).value2, 1.0E-5);
  // Base, emitter, collector.
  EXPECT_EQ(slot(2).plus_node, 1);
  EXPECT_EQ(slot(2).minus_node, 2);
  EXPECT_EQ(slot(4).plus_node, 3);
  EXPECT_EQ(slot(4).minus_node, 2);
  EXPECT_EQ(p.state.node_count, 3);
  EXPECT_EQ(p.state.open_count, 0);
  EXPECT_DOUBLE_EQ(p.branches.coef[2].coef1, 1.0 / 2700.0);
}

// With inductance L = 4, ratio n = 2 and coupling k = 0.5, the inductors are L = 4 and L / n^2 =
// 1, each stored in value1 times 1 - k^2 = 0.75, giving 3 and 0.75. The two sources hold k / n =
// 0.25 and k n = 1, with k and n themselves in value2.
TEST_F(EntrySession, TransformerGroup) {
  // Nodes primary, primary return, secondary return, secondary; the 7 after k is ignored.
  run("new\nT1,1,0,0,2\n4,2\n0.5,7\nR1,2,0,1K\nSI1,1,0,1,0\nEND\n");
  ASSERT_EQ(p.branches.count, 6);
  const double value1[] = {0.75 * 4, 0.1875 * 4, 0.25, 1.0};
  const double value2[] = {4, 1, 0.5, 2};
  const int status[] = {1, 1, 2, 1};  // each current source on the other winding
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(slot(1 + i).type_code, (10 + i) * 100 + (i < 2 ? 3 : 13));
    EXPECT_DOUBLE_EQ(slot(1 + i).value1, value1[i]) << i;
    EXPECT_DOUBLE_EQ(slot(1 + i).value2, value2[i]) << i;
    EXPECT_EQ(slot(1 + i).status, status[i]) << i;
  }
  // The secondary's plus node is the fourth one typed and its minus node the third.
  EXPECT_EQ(slot(2).plus_node, 2);
  EXPECT_EQ(slot(2).minus_node, 0);
}

// Z1 fills slots 1 to 3, O1 slots 4 to 8 and R1 slot 9. O1's sources in slots 7 and 8 have equal
// and opposite gains, about +1333.3 and -1333.3, and their status is the slot each is controlled
// by, 4 and 5.
TEST_F(EntrySession, LineAndAmplifierGroups) {
  run("new\nZ1,1,2,0\n50,0.66\n120,3\nO1,3,4,5,0\n100,10\n1M,75\nR1,5,0,1K\nEND\n");
  ASSERT_EQ(p.branches.count, 9);
  EXPECT_EQ(slot(1).type_code, 2015);
  EXPECT_EQ(slot(1).minus_node, 0);
  EXPECT_DOUBLE_EQ(slot(2).value1, 120.0);
  EXPECT_EQ(slot(3).plus_node, 2);
  EXPECT_DOUBLE_EQ(slot(3).value1, 3.0);
  const double gm = 1.0E5 / 75.0;
  EXPECT_EQ(slot(7).type_code, 4312);
  EXPECT_DOUBLE_EQ(slot(7).value1, gm);
  EXPECT_DOUBLE_EQ(slot(7).value2, -0.1);
  EXPECT_EQ(slot(7).status, 4);
  EXPECT_EQ(slot(8).type_code, 4412);
  EXPECT_DOUBLE_EQ(slot(8).value1, -gm);
  EXPECT_EQ(slot(8).status, 5);
  EXPECT_DOUBLE_EQ(slot(4).value2, 100.0);
  EXPECT_DOUBLE_EQ(slot(5).value2, 10.0);
  EXPECT_EQ(p.state.node_count, 5);
}

// The check run at END turns a typed name into a slot number, and the name as typed, r1, into the
// branch's own spelling, R1. Before that the status holds only the marker.
TEST_F(EntrySession, TypedLinkStaysUntilTheCheck) {
  run("new\nG1,2,0\n0.01,r1\n");  // end of input inside list entry: no check has run
  ASSERT_EQ(p.branches.count, 1);
  EXPECT_EQ(slot(1).status, zenta::kLinkByName);
  EXPECT_EQ(control(1), "r1");
  EXPECT_DOUBLE_EQ(slot(1).value2, 0.0);
  run("new\nG1,2,0\n0.01,r1\nR1,2,0,1K\nEND\n");
  EXPECT_EQ(slot(1).status, 2);
  EXPECT_EQ(control(1), "R1");
  EXPECT_EQ(p.state.open_count, 0);
}

// Q2 takes slots 5 to 8, so R5 and whatever followed it move up by four: R5 to 9, R6 to 10, H1 to
// 11, G3 to 13, G4 to 14. A link must grow by four when its target moved, wherever the linked
// branch itself stands: G1 stays in slot 3, yet its link goes from 6 to 10.
TEST_F(EntrySession, InsertMovesBranchesAndRenumbersLinks) {
  run("new\nSI1,1,0,1,0\nR1,1,0,1K\nG1,2,0,0.01,R6\nG2,2,0,0.02,2\nR5,2,0,1K\nR6,3,0,1K\n"
      "H1,3,0,2,R5\nR8,4,0,1K\nG3,4,0,1m,R1\nG4,4,0,1m,7\nEND\n"
      "ins 5\nQ2,2,3,4\n100,1M\n1m,10u\n");
  ASSERT_EQ(p.branches.count, 14);
  EXPECT_EQ(slot(4).status, 2);     // below the insert: unchanged
  EXPECT_EQ(slot(3).status, 10);    // R6 moved from 6 to 10
  EXPECT_EQ(slot(7).status, 5);     // the new group's own link
  EXPECT_EQ(slot(11).status, 9);    // H1 on R5, moved from 5 to 9
  EXPECT_EQ(slot(13).status, 2);    // G3 on R1
  EXPECT_EQ(slot(14).status, -11);  // G4 on H1 (not passive): sign kept
  EXPECT_EQ(slot(9).name, "R5      ");
  EXPECT_EQ(slot(14).name, "G4      ");
  EXPECT_EQ(control(3), "R6");
  EXPECT_EQ(p.state.open_count, 1);
  EXPECT_EQ(p.state.node_count, 4);
}

// Q1 occupies slots 2 to 5, so R6 falls from 6 to 2 and G2's link follows it. G1 pointed at slot
// 3, inside the deleted group, and has nothing left to follow: it gets the deleted marker and
// counts as open.
TEST_F(EntrySession, DeleteRenumbersAndCutsLinksIntoTheGroup) {
  // G1 is linked to the transistor's second slot, G2 to the branch above the transistor.
  run("new\nSI1,1,0,1,0\nQ1,1,0,2\n100,1M\n1m,10u\nR6,2,0,1K\nG1,2,0,1m,3\nG2,2,0,1m,R6\nEND\n"
      "del Q1\n");
  ASSERT_EQ(p.branches.count, 4);
  EXPECT_EQ(slot(3).status, zenta::kLinkDeleted);
  EXPECT_EQ(control(3), "<none>");
  EXPECT_EQ(slot(4).status, 2);
  EXPECT_EQ(control(4), "R6");
  EXPECT_EQ(p.state.open_count, 1);
  EXPECT_TRUE(shows(" Error:  G1       branch   3 has dependent branch at \"<none>\" due\n"
                    " to DELeted dependent branch.  Use MODify to restore branch.\n"));
}

// A negative status means the branch is out of circuit, with the link kept in its magnitude: -2 is
// G1 open and still tied to R2 in slot 2. Opening R2 takes G1 out with it, hence a count of 2.
TEST_F(EntrySession, OpenAndCloseController) {
  const std::string circuit = "new\nSI1,1,0,1,0\nR2,1,0,1K\nG1,2,0,0.01,R2\nR3,2,0,1K\nEND\n";
  struct Case {
    const char* commands;
    int g1_status;
    int open_count;
  };
  const Case cases[] = {
      {"ope R2\n", -2, 2},
      {"ope R2\nclo R2\n", -2, 1},  // closing the controller alone leaves G1 out
      {"ope R2\nclo R2\nclo G1\n", 2, 0},
      {"ope G1\n", -2, 1},
  };
  for (const Case& c : cases) {
    run(circuit + c.commands);
    EXPECT_EQ(slot(3).status, c.g1_status) << c.commands;
    EXPECT_EQ(p.state.open_count, c.open_count) << c.commands;
  }
}

TEST_F(EntrySession, BakKeepsWholeGroups) {
  // BAK after a transistor goes back to its first slot; END there drops it whole.
  run("new\nR1,1,0,1K\nQ1,1,0,2\n100,1M\n1m,10u\nBAK\nR2,2,0,1K\nEND\n");
  ASSERT_EQ(p.branches.count, 2);
  EXPECT_EQ(slot(2).name, "R2      ");
  // BAK and B at the first branch have nowhere to go and do no harm. The last BAK steps back onto
  // R2, and END there drops it, leaving R1.
  run("new\nBAK\nB\nR1,1,0,1K\nR2,1,0,1K\nBAK\nEND\n");
  EXPECT_EQ(p.branches.count, 1);
}

// There are two limits: add and ins are refused once 200 branches exist, but a list entry already
// under way may go on to slot 204. With 202 stored, Q1 would need slots 203 to 206 and Z1 203 to
// 205, so both are refused, while single resistors still fit.
TEST_F(EntrySession, ListEntryFillsSlotsUpTo204) {
  std::string typed = "new\n";
  for (int i = 0; i < 200; ++i) typed += "R" + std::to_string(i + 1) + ",1,0,1K\n";
  run(typed + "END\nadd\nins 1\nR0,1,0\n");
  EXPECT_EQ(p.branches.count, 200);
  EXPECT_TRUE(shows("\n\n Cannot increase this circuit of 200 branches.\n\n Maximum number of branches allowed is 200\n"));
  EXPECT_TRUE(shows(" Branch  1 Type, Plus-node, Minus-node: R0,1,0\n\n Insufficient space for an Insert\n"
                    "  Command disregarded\n"));
  // A group that would run past slot 204 is refused and the type asked again.
  run(typed + "R201,1,0,1K\nR202,1,0,1K\nQ1,1,0,2\nZ1,1,2,0\nR203,1,0,1K\nR204,1,0,1K\nadd\n");
  EXPECT_EQ(p.branches.count, 204);  // ended without END once slot 204 was filled
  EXPECT_EQ(slot(204).name, "R204    ");
  EXPECT_TRUE(shows(" Branch203 Type, Plus-node, Minus-node: Q1,1,0,2\n\n Insufficient space for an Insert\n\n"
                    " Branch203 Type, Plus-node, Minus-node: Z1,1,2,0\n\n Insufficient space for an Insert\n\n"
                    " Branch203 Type, Plus-node, Minus-node: R203,1,0,1K\n"));
  EXPECT_TRUE(shows(" List entry ended, Number of Branches =204"));
  EXPECT_TRUE(shows(" Cannot increase this circuit of 204 branches."));
}

// A value may follow the command or be typed on the next line. Names are cut to eight characters,
// and a reference voltage of 0 or -3 is asked for again until a positive one comes; if the input
// ends first, the voltage stays 1.0.
TEST_F(EntrySession, CircuitSettings) {
  run("rem\nfirst filter, 3rd order\nnam  amp1 long name\ndbr 0\n-3\n0.775\n");
  EXPECT_EQ(zt::trim_right(p.state.remarks), "first filter, 3rd order");
  EXPECT_EQ(p.state.circuit_name, "amp1 lon");
  EXPECT_DOUBLE_EQ(p.state.reference_voltage, 0.775);
  run("rem a remark typed on the line\nnam\nAMP2\ndbr 0\n");  // ends while a voltage is asked
  EXPECT_EQ(zt::trim_right(p.state.remarks), "a remark typed on the line");
  EXPECT_EQ(p.state.circuit_name, "AMP2    ");
  EXPECT_DOUBLE_EQ(p.state.reference_voltage, 1.0);
}

// R9 names no branch and there is no slot 12, so both links keep the typed marker and count as
// open.
TEST_F(EntrySession, UnresolvedLinksCountAsOpen) {
  run("new\nSI1,1,0,1,0\nG3,1,0,0.01,R9\nG4,1,0,0.01,12\nEND\n");
  EXPECT_EQ(slot(2).status, zenta::kLinkByName);
  EXPECT_EQ(slot(3).status, zenta::kLinkByName);
  EXPECT_EQ(p.state.open_count, 2);
  // Closing leaves a typed link alone; a later check still resolves it.
  run("new\nSI1,1,0,1,0\nG3,1,0,0.01,R9\nEND\nclo G3\nadd\nR9,1,0,1K\nEND\n");
  EXPECT_EQ(slot(2).status, 3);
  EXPECT_EQ(control(2), "R9");
  EXPECT_EQ(p.state.open_count, 0);
}

// Deleting or inserting a branch sets the node of solution to the highest node, even where node 2
// still exists, as after the insert. Node 3 has no branch at first, yet node_count is 4: it is the
// highest node number, not a tally of nodes in use.
TEST_F(EntrySession, NodeOfSolutionKeptByModifyAndOpenClose) {
  const std::string circuit = "new\nSI1,1,0,1,0\nR1,1,2,1K\nR2,4,0,1K\nEND\nnod 2\n";
  struct Case {
    const char* commands;
    int node_of_solution;
  };
  const Case cases[] = {
      {"", 2}, {"mod R1\n2K\n", 2}, {"ope R1\nclo R1\n", 2}, {"del R1\n", 4}, {"ins 1\nR3,3,0,1K\n", 4},
  };
  for (const Case& c : cases) {
    run(circuit + c.commands);
    EXPECT_EQ(p.state.node_of_solution, c.node_of_solution) << c.commands;
    EXPECT_EQ(p.state.node_count, 4) << c.commands;
    EXPECT_EQ(p.state.circuit_changed, zenta::kChanged) << c.commands;
  }
}

// A few letters decide between near names: IN1 is an inductor and IDC a direct source, while I1 is
// nothing. Types 18 and 20 are the words BAK and END of list entry, in any shortened form, and 0
// means not recognised, as for an empty name or a leading digit.
TEST(BranchTypes, RecognisedFromTheLeadingLetters) {
  const zcfg::Configuration cfg = zcfg::standard_configuration(false);
  struct Case {
    const char* name;
    int type;
  };
  const Case cases[] = {
      {"R1", 1},    {"RES9", 1},  {"RE", 1},    {"RL1", 6},  {"SRL", 6},  {"RC1", 7},  {"SRC2", 7},
      {"C1", 2},    {"CAP", 2},   {"CQ1", 5},   {"L1", 3},   {"IN1", 3},  {"I1", 0},   {"LQ1", 4},
      {"P1", 8},    {"PR1", 8},   {"PRL1", 9},  {"--1", 0},  {"-1", 0},   {"SI1", 10}, {"SIG", 10},
      {"DC1", 11},  {"IDC", 11},  {"G1", 12},   {"GMS", 12}, {"H1", 13},  {"HF", 13},  {"T1", 14},
      {"TR", 14},   {"Z1", 15},   {"ZLN", 15},  {"Q1", 16},  {"QT", 16},  {"O1", 17},  {"OPA", 17},
      {"B", 18},    {"BAK", 18},  {"BA", 18},   {"E", 19},   {"EN", 19},  {"END", 20}, {"N1", 20},
      {"ND", 20},   {"X1", 0},    {"", 0},      {"1R", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(zenta::recognise_type(cfg, c.name), c.type) << c.name;
}

TEST_F(EntrySession, FindBranchByNumberAndName) {
  run("new\nR1,1,0,1K\nQ1,1,0,2\n100,1M\n1m,10u\nR2,2,0,1K\nEND\n");
  std::ostringstream out;
  // The session's own output stream was local to run(), so the messages of the direct calls below
  // need a stream that is still alive.
  p.con.screen = &out;
  // Matches the empty stream, so the expected text does not depend on how the session left its
  // last line.
  p.con.screen_state = zt::LineState::fresh;
  EXPECT_EQ(zenta::find_branch(p, "q1"), 5);  // a macromodel's last slot
  EXPECT_EQ(zenta::find_branch(p, "3"), 3);   // a middle slot by number
  EXPECT_EQ(zenta::find_branch(p, "R2"), 6);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(zenta::find_branch(p, "7"), zenta::kNoBranch);
  EXPECT_EQ(zenta::find_branch(p, "r9"), zenta::kNoBranch);
  EXPECT_EQ(zenta::find_branch(p, "205"), zenta::kNoBranch);  // not a branch number: a name
  // The three successful lookups print nothing. A failed name is shown in capitals, r9 as R9, and
  // 205 lies beyond the last slot, 204, so it is looked up as a name.
  EXPECT_EQ(out.str(),
            "\n Branch Number  7 not in circuit, please re-enter.\n"
            " Branch nomenclature \"R9\" not in list, please re-enter.\n"
            " Branch nomenclature \"205\" not in list, please re-enter.");
}

}  // namespace
