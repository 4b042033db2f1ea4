// zentaplot --from-spice: SPICE's values and expressions, the refusals with their lines,
// netlists that zentaplot --spice wrote read back to the same circuit file, and netlists
// written as a schematic editor exports them, imported and solved by the circuit program
// against ngspice on the original netlist.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "circuit/branch_types.h"
#include "lib/fixed_format.h"
#include "tests/zentaplot/spice_support.h"
#include "zentaplot/spice_import.h"
#include "zentaplot/spice_import_read.h"

namespace {

namespace fs = std::filesystem;
using spice_test::Scratch;

std::string read_all(const fs::path& p) { return transcript::read_file(p); }

// Returns the exit status. Both names are taken inside the scratch directory; `name` becomes
// NAME.ZCI and NAME.map, and may carry the .ZCI ending itself.
int from_spice(const Scratch& s, const std::string& netlist, const std::string& name, std::string* out = nullptr,
               std::string* err = nullptr) {
  return spice_test::export_netlist({"--from-spice", (s / netlist).string(), "-o", (s / name).string()}, out, err);
}

// A circuit file without its time stamp (columns 7-36 of the first line).
std::string without_stamp(std::string text) {
  // Overwrites the stamp with as many dots, so the columns after it still line up and are still
  // compared, as is the branch count before it. A text shorter than the stamp comes back unchanged
  // and fails in the comparison, not here.
  if (text.size() >= 36) text.replace(6, 30, std::string(30, '.'));
  return text;
}

// ---- values --------------------------------------------------------------------------------

TEST(SpiceImportValues, SuffixesUnitsAndExpressions) {
  // Case does not matter, so M is milli in either case and mega has to be written MEG. Letters
  // after the suffix, or letters that are no suffix, count as a unit: 10uF is 10e-6 and 10V is 10.
  // An F straight after the digits is the suffix femto, so 5f is 5e-15. An exponent and a suffix
  // multiply: 1e3meg is 1e3 * 1e6 = 1e9.
  struct Row {
    const char* word;
    double value;
  } const rows[] = {
      {"10", 10},      {"2.2k", 2200},      {"2.2K", 2200},   {"1MEG", 1e6},   {"1meg", 1e6}, {"1M", 1e-3},
      {"1m", 1e-3},    {"10uF", 10e-6},     {"10U", 10e-6},   {"4.7n", 4.7e-9}, {"3p", 3e-12}, {"5f", 5e-15},
      {"1G", 1e9},     {"2T", 2e12},        {"1mil", 25.4e-6}, {"1e3", 1000},  {"1E-3", 1e-3}, {"-2.5e+2k", -250000},
      {".5", 0.5},     {"10V", 10},         {"5Ohm", 5},      {"1MEGohm", 1e6}, {"100mV", 0.1}, {"1e3meg", 1e9},
  };
  for (const Row& r : rows) {
    double v = 0.0;
    EXPECT_TRUE(zp::spice_in::spice_number(r.word, v)) << r.word;
    EXPECT_DOUBLE_EQ(v, r.value) << r.word;
  }
  // A number needs digits in front, which "k" and "e3" lack, and no digit may follow the suffix:
  // 1k2 is refused, not read as 1.2k.
  for (const char* bad : {"", "k", "1k2", "1.2.3", "abc", "e3"}) {
    double v = 0.0;
    EXPECT_FALSE(zp::spice_in::spice_number(bad, v)) << bad;
  }
  // The keys are in capitals, while the row "r*c" asks for them in small letters: names in an
  // expression match without regard to case. 1000 * 1e-9 gives its 1e-6.
  const std::map<std::string, double> params{{"R", 1000.0}, {"C", 1e-9}, {"N", 2.0}};
  // These rows fix the precedence. A power binds tighter than a leading minus, so -N^2 is -(2^2) =
  // -4, and powers group from the right, so 2**3**2 is 2^9 = 512 and not 8^2 = 64. Numbers inside
  // expressions keep SPICE's suffixes: min(1MEG, 1M) is 1e-3.
  struct Expr {
    const char* text;
    double value;
  } const exprs[] = {
      {"2*R", 2000},           {"R/N + 1", 501},        {"-N^2", -4},           {"2**3**2", 512},
      {"(R+R)*N", 4000},       {"1/(2*pi*R*C)", 1.0 / (2 * M_PI * 1000.0 * 1e-9)}, {"sqrt(16)+abs(-1)", 5},
      {"pow(N, 10)", 1024},    {"max(R, 2k)", 2000},    {"min(1MEG, 1M)", 1e-3}, {"log10(R)", 3},
      {"exp(0)+ln(1)", 1},     {"r*c", 1e-6},
  };
  for (const Expr& e : exprs) {
    double v = 0.0;
    std::string error;
    EXPECT_TRUE(zp::spice_in::evaluate(e.text, params, v, error)) << e.text << ": " << error;
    // The tolerance is relative to the expected value, so a row that expects 0 would demand an
    // exact result.
    EXPECT_NEAR(v, e.value, 1e-12 * std::fabs(e.value)) << e.text;
  }
  // The faults are a missing operand, an open bracket, an unknown parameter, an unknown function,
  // two values with nothing between them, and one argument too many. Each must also leave a
  // message, since a refusal quotes it.
  for (const char* bad : {"2*", "(1", "x+1", "foo(1)", "1 2", "sqrt(1,2)"}) {
    double v = 0.0;
    std::string error;
    EXPECT_FALSE(zp::spice_in::evaluate(bad, params, v, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// ---- refusals --------------------------------------------------------------------------------

// Each netlist is a title, `body` and ".end"; the refusal names line `line` (the title is 1)
// and says `reason`; no file is written.
TEST(SpiceImportRefusals, ExitTwoWithTheLineAndNoFile) {
  struct Row {
    // Names the case in a failure. For the two rows without a body it also picks the generator
    // below, so renaming "more than 40 nodes" would send that row to the wrong one.
    const char* what;
    // Null for the two netlists that are too long to write out here; the loop below builds them.
    const char* body;
    int line;
    const char* reason;
  } const rows[] = {
      {"ideal V", "V1 1 0 AC 1\nR1 1 0 1k\n", 2, "V1: an ideal voltage source"},
      {"V with two elements at its node", "V1 1 0 AC 1\nR1 1 2 1k\nR2 1 0 1k\nR3 2 0 1k\n", 2, "V1: an ideal voltage source"},
      {"E", "I1 0 1 AC 1\nR1 1 0 1k\nE1 2 0 1 0 10\nR2 2 0 1k\n", 4, "E1: a voltage-controlled voltage source (E)"},
      {"H", "I1 0 1 AC 1\nR1 1 0 1k\nV1 1 3 0\nR3 3 0 1k\nH1 2 0 V1 10\nR2 2 0 1k\n", 6,
       "H1: a current-controlled voltage source (H)"},
      {"B", "I1 0 1 AC 1\nR1 1 0 1k\nB1 2 0 V=V(1)*2\n", 4, "B1: a behavioural source (B)"},
      {"LTRA", "I1 0 1 AC 1\nR1 1 0 1k\nO1 1 0 2 0 LOSSY\n", 4, "O1: a lossy line (LTRA, O)"},
      {"W", "I1 0 1 AC 1\nR1 1 0 1k\nW1 1 0 V1 SW\n", 4, "W1: a current-controlled switch (W)"},
      {"U", "I1 0 1 AC 1\nR1 1 0 1k\nU1 1 2 0 URC\n", 4, "U1: a uniform RC line (U)"},
      {"diode", "I1 0 1 AC 1\nR1 1 0 1k\nD1 1 0 DMOD\n", 4, "D1: a nonlinear device"},
      {"transistor", "I1 0 1 AC 1\nR1 1 0 1k\nQ1 1 2 0 QMOD\n", 4, "Q1: a nonlinear device"},
      {".model", "I1 0 1 AC 1\nR1 1 0 1k\n.model DMOD D\n", 4, ".model: nonlinear devices"},
      {"differential output", "I1 0 1 AC 1\nR1 1 2 1k\nR2 2 0 1k\n.print ac vm(1,2)\n", 5,
       "differential output VM(1,2)"},
      {"ground missing", "I1 2 1 AC 1\nR1 1 2 1k\n", 2, "no element reaches node 0 (ground is missing)"},
      {"R of 0", "I1 0 1 AC 1\nR1 1 0 0\n", 3, "R1: a value of 0"},
      {"L of 0", "I1 0 1 AC 1\nL1 1 0 {1-1}\n", 3, "L1: a value of 0"},
      {"value beyond E15.7", "I1 0 1 AC 1\nR1 1 0 1e120\n", 3, "beyond what a circuit file holds"},
      {"G with no branch across its control nodes", "I1 0 1 AC 1\nR1 1 2 1k\nR2 2 0 1k\nG1 3 0 1 0 1m\nR3 3 0 1k\n", 5,
       "G1: no R, C or L joins exactly its control nodes 1 and 0"},
      {"G VALUE", "I1 0 1 AC 1\nR1 1 0 1k\nG1 2 0 VALUE={V(1)}\n", 4, "G1: only G name n+ n- nc+ nc- gm"},
      {"F sense not 0 V", "I1 0 1 AC 1\nR1 1 3 1k\nV1 3 0 DC 1\nF1 2 0 V1 5\nR2 2 0 1k\n", 5,
       "F1: its sense source V1 is not 0 V"},
      {"F sense with no series branch", "I1 0 1 AC 1\nR1 1 0 1k\nV1 1 0 0\nF1 2 0 V1 5\nR2 2 0 1k\n", 5,
       "F1: its sense source V1 is not in series with exactly one R, C or L"},
      {"F of no source", "I1 0 1 AC 1\nR1 1 0 1k\nF1 2 0 VX 5\nR2 2 0 1k\n", 4, "F1: no voltage source VX"},
      {"K out of range", "I1 0 1 AC 1\nL1 1 0 1m\nL2 2 0 1m\nR2 2 0 1k\nK1 L1 L2 1\n", 6,
       "K1: coupling 1 is outside the transformer's range"},
      {"K of a resistor", "I1 0 1 AC 1\nL1 1 0 1m\nR2 2 0 1k\nK1 L1 R2 0.5\n", 5, "K1: R2 is no inductor"},
      {"T of two references", "I1 0 1 AC 1\nR1 1 0 50\nT1 1 0 2 3 Z0=50 TD=1n\nR2 2 3 50\nR3 3 0 1\n", 4,
       "T1: its two references are different nodes"},
      {"more than 40 nodes", nullptr, 42, "more than 40 nodes after flattening"},
      {"more than 200 slots", nullptr, 202, "more than 200 branch slots"},
      {"continuation first", "+ R1 1 0 1k\n", 2, "a continuation line with no line before it"},
      {"unknown parameter", "I1 0 1 AC 1\nR1 1 0 {rx*2}\n", 3, "unknown parameter RX"},
      {"unknown subcircuit", "I1 0 1 AC 1\nR1 1 0 1k\nX1 1 0 NOPE\n", 4, "X1: no .subckt NOPE"},
      {"subcircuit's nodes", "I1 0 1 AC 1\n.subckt S a b\nR1 a b 1k\n.ends\nX1 1 S\n", 6, "X1: 1 nodes for .subckt S of 2"},
      {"unknown card", "I1 0 1 AC 1\nR1 1 0 1k\n.four 1k v(1)x\n.foo\n", 5, ".FOO is not in the subset"},
      {"an R's unknown parameter", "I1 0 1 AC 1\nR1 1 0 1k noisy=1\n", 3, "R1: NOISY= is not in the subset"},
      {"a second element of one name", "I1 0 1 AC 1\nR1 1 0 1k\nr1 1 0 2k\n", 4, "R1: a second element of this name"},
      {".include of a missing file", "I1 0 1 AC 1\n.include nothere.lib\n", 3, "cannot open"},
      {"a source without its nodes", "I1 0 1 AC 1\nR1 1 0 1k\nitTunh\n", 4, "ITTUNH: too few nodes (2 before its values)"},
      {"a line without its nodes", "I1 0 1 AC 1\nR1 1 0 1k\nT1 1 0 2\n", 4, "T1: too few nodes (4 before its values)"},
      {"nodes run together", "I1 0 1 AC 1\nR1 1 0 1k\nI2 v(7p)\n", 4, "I2: too few nodes (2 before its values)"},
      {"a dot in an element's name", "I1 0 1 AC 1\nR1 1 0 1k\nPGR.INT 1\n", 4, "PGR.INT"},
      {"a sweep of billions", "I1 0 1 AC 1\nR1 1 0 1k\n.ac lin 6g 1 10\n", 4, ".ac: more points than a sweep here can take"},
      {"decades of billions", "I1 0 1 AC 1\nR1 1 0 1k\n.ac dec 100000 1f 1t\n", 4, ".ac: more points than a sweep here can take"},
      {"own netlist, its slot numbers overlong", "* written by zentaplot --spice from X.ZCI\n* 99999999999 R1: RES, nodes 1 0\nI1 0 1 AC 1\nR1 1 0 1k\n",
       1, "a netlist of zentaplot with no branch lines"},
      {"a line of separators alone", "I1 0 1 AC 1\nR1 1 0 1k\n( , )\n", 4, "a line of no words"},
      {"only a subcircuit", ".subckt S a b\nR1 a b 1k\n.ends\n", 1, "no element the circuit program can hold"},
  };
  // One directory serves all the rows, which is why each row overwrites bad.cir and clears its
  // outputs at the end.
  Scratch s("import-refusals");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string body;
    if (r.body != nullptr) {
      body = r.body;
    } else if (std::string(r.what) == "more than 40 nodes") {
      body = "I1 0 1 AC 1\n";
      for (int n = 1; n <= 41; ++n) body += "R" + std::to_string(n) + " " + std::to_string(n) + " " + std::to_string(n + 1) + " 1k\n";
    } else {
      body = "I1 0 1 AC 1\n";
      for (int n = 1; n <= 201; ++n) body += "R" + std::to_string(n) + " 1 0 1k\n";
    }
    spice_test::write_text(s / "bad.cir", "refused\n" + body + ".end\n");
    std::string out, err;
    EXPECT_EQ(from_spice(s, "bad.cir", "BAD", &out, &err), 2);
    // The position has the form file:line: at the very start of the message, with the path as it
    // was given on the command line.
    EXPECT_EQ(err.rfind("zentaplot: " + (s / "bad.cir").string() + ":" + std::to_string(r.line) + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(r.reason), std::string::npos) << err;
    EXPECT_NE(err.find("; nothing written"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(s / "BAD.ZCI"));
    EXPECT_FALSE(fs::exists(s / "BAD.map"));
    // Clears what a wrongly accepted netlist would leave. Otherwise one failure would make the
    // existence checks of all later rows fail too.
    fs::remove(s / "BAD.ZCI");
    fs::remove(s / "BAD.map");
  }
}

TEST(SpiceImportCommandLine, OptionsAndOutputs) {
  Scratch s("import-cli");
  // One good netlist for the whole test, so every status other than 0 comes from the options or
  // from the place of the output.
  spice_test::write_text(s / "rc.cir", "rc\nI1 0 1 AC 1m\nR1 1 0 1k\nC1 1 0 1u\n.end\n");
  std::string out, err;
  // There is no default name in this direction: -o is required, whereas --spice writes beside its
  // input without it.
  EXPECT_EQ(spice_test::export_netlist({"--from-spice", (s / "rc.cir").string()}, &out, &err), 2);
  EXPECT_NE(err.find("--from-spice needs -o NAME"), std::string::npos) << err;
  EXPECT_EQ(spice_test::export_netlist({"--from-spice", (s / "rc.cir").string(), "-o", (s / "RC").string(), "--imp"},
                                       &out, &err),
            2);
  EXPECT_NE(err.find("--imp does not go with --from-spice"), std::string::npos) << err;
  // An output that is not a regular file is refused before anything is written.
  fs::create_directory(s / "RC.map");
  // Only the map's name is blocked, by a directory. That RC.ZCI is missing afterwards shows that
  // both names are checked before the first is written.
  EXPECT_EQ(from_spice(s, "rc.cir", "RC", &out, &err), 2);
  EXPECT_FALSE(fs::exists(s / "RC.ZCI"));
  // Has to go before the successful run below, which writes RC.map itself.
  fs::remove(s / "RC.map");
  // A place that cannot be written: exit 1, and neither file.
  spice_test::write_text(s / "plain", "a file, not a directory\n");
  // The parent of the output is a regular file, so opening it fails whatever rights the user has.
  // A directory without write permission would not stop a privileged user.
  EXPECT_EQ(spice_test::export_netlist({"--from-spice", (s / "rc.cir").string(), "-o", (s / "plain/RC").string()},
                                       &out, &err),
            1);
  EXPECT_NE(err.find("zentaplot: cannot write"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(s / "RC.ZCI"));
  // An -o that already ends in .ZCI is not given the ending twice, and the map is still called
  // RC.map.
  EXPECT_EQ(from_spice(s, "rc.cir", "RC.ZCI", &out, &err), 0) << err;
  EXPECT_TRUE(fs::exists(s / "RC.ZCI"));
  // The map file and standard output carry the same text, so a test may check either one.
  EXPECT_EQ(read_all(s / "RC.map"), out);
  EXPECT_NE(out.find("  rea RC "), std::string::npos) << out;
}

// ---- netlists of zentaplot --spice, read back -------------------------------------------------

struct RoundTrip {
  // Used both for the scratch directory and as the test's name, so it must be unique and hold only
  // letters, digits and underscores.
  const char* name;
  std::string circuit;            // entry lines between "new" and "END"
  const char* before_write = "";  // commands after entry (ope ...)
  // 21 points over the four decades from 10 Hz to 100 kHz: 20 intervals, 5 per decade.
  const char* fre = "10,100K,-21";
  // Exports with --imp. The sources are then left out of the analysis, yet the circuit file read
  // back must still contain them.
  bool impedance = false;
  // Optional change of the written circuit file before it is exported.
  std::function<std::string(std::string)> edit = nullptr;
};

// GoogleTest finds this through the type's own namespace and prints the name for a parameter;
// otherwise it would dump the bytes of the struct.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

// The entry lines come from an example's recorded session, with `block` choosing one of its
// circuits. Changing an example therefore changes these tests too.
std::string example(const char* dir, int block) {
  return spice_test::session_block(transcript::read_file(std::string(SOURCE_DIR) + "/examples/" + dir + "/session.txt"), block);
}

// One branch of every row, as tests/zentaplot/branch_rows_test.cpp enters them.
std::string every_row() {
  // Walks the program's own table of branch types, so a type added there is tested here without a
  // change, provided its layout has a case below or is content with the default's two nodes and
  // two values.
  std::string lines;
  for (const zenta::BranchTypeTraits& t : zenta::kBranchTypes) {
    if (t.role != zenta::EntryRole::branch) continue;
    std::string name;
    // Takes the first of the three codes that is set and adds the type number, as in RES1 for the
    // resistor. The number keeps rows with like codes apart.
    for (std::string_view code : {t.codes.code3, t.codes.code2, t.codes.code1})
      if (name.empty() && !zenta::is_no_code(code)) name = zt::trim_right(std::string(code)) + std::to_string(t.type);
    lines += name + "\n";
    // Each layout is entered with the number of lines and values it asks for; one too few would
    // make entry take the next branch's name for a value. The controlled rows name RES1 as their
    // controller, so the table has to yield a branch of that name.
    switch (t.layout) {
      case zenta::ValueLayout::controlled: lines += "1,0\n2,RES1\n"; break;
      case zenta::ValueLayout::transformer: lines += "1,0,0,2\n1m,2\n0.5\n"; break;
      case zenta::ValueLayout::line: lines += "1,2,0\n50,0.7\n10,1\n"; break;
      case zenta::ValueLayout::transistor: lines += "1,0,2\n100,1M\n1m,10u\n"; break;
      case zenta::ValueLayout::amplifier: lines += "1,2,2,0\n100,1M\n1M,75\n"; break;
      default: lines += "1,0\n2,3\n"; break;
    }
  }
  return lines;
}

std::vector<RoundTrip> round_trips() {
  // The controlled sources hang on branches of several kinds: a resistor, an RL, an LQ and a CQ.
  // HF3 and GM2 are entered before the branches that control them, R4 and CQ1, so the way back
  // must also find a controller in a later slot.
  const std::string controlled =
      "SIG1,1,0,1m,45\nR1,1,0,1K\nRL1,1,0,200,1m\nGM1,2,0,10m,R1\nR2,2,0,2K\nHF1,3,0,5,RL1\nLQ1,3,0,4.7m,20\n"
      "HF2,2,3,0.5,LQ1\nSIG2,3,0,0.2m,-60\nIDC1,2,0,1m\nHF3,4,0,2,R4\nR4,4,0,1K\nR5,3,4,1K\nGM2,4,1,1m,CQ1\n"
      "CQ1,2,4,1n,40\n";
  // Shared by three cases that differ only in the loss: 3 as entered here, then 0 and 1E-12 put
  // into the written file by `edit`.
  const std::string line = "SIG1,1,0,10m\nR1,1,0,75\nZ1,1,2,0\n75,0.8\n500,3\nR2,2,0,150\nC2,2,0,5p\n";
  std::vector<RoundTrip> cases = {
      {"every_row", every_row()},
      {"every_row_impedance", every_row(), "", "1K,1M,-7", true},
      {"passives", "SIG1,1,0,1m,30\nR1,1,0,1K\nRL1,1,2,100,10m\nC1,2,0,100n\nRC1,2,3,47,220n\nP1,3,0,2.2K,47n\n"
                   "PRL1,3,4,330,4.7m\nL1,4,0,22m\nR2,4,0,560\nRL2,4,0,0,1m\nRC2,4,0,10,0\n"},
      {"lq_cq", "SIG1,1,0,1m\nR1,1,0,10K\nLQ1,1,2,1m,30\nCQ1,2,0,10n,80\nR2,2,0,1K\n", "", "0,10K,1K"},
      {"controlled", controlled},
      {"dc_point", "SIG1,1,0,1m\nR1,1,0,1K\nRL1,1,2,100,1m\nR2,2,0,470\nC1,2,0,1u\nGM1,3,0,1m,R2\nR3,3,0,1K\n", "", "0,0,0"},
      // (No two passive branches join GM1's control nodes: its G card names nodes, and
      // the first branch across them is taken for its controller.)
      {"open_branches", "SIG1,1,0,1m\nR1,1,0,1K\nR2,1,3,2K\nR6,3,0,330\nGM1,2,0,1m,R2\nR3,2,0,1K\nR4,1,2,10K\nHF1,2,0,3,R4\n",
       "ope R3\n"},
      {"line_lossy", line},
      {"line_lossless", line, "", "10,100K,-21", false, spice_test::set_value1(2215, "  0.0000000E+00")},
      {"line_tiny_loss", line, "", "10,100K,-21", false, spice_test::set_value1(2215, "  1.0000000E-12")},
      {"transistor", "SIG1,1,0,10u\nR1,1,0,10K\nQ1,1,3,2\n150,30M\n2m,20u\nR3,3,0,100\nC3,3,0,1u\nR2,2,0,2.2K\n"},
      {"opamp", "SIG1,1,0,1m\nR1,1,0,1K\nOP1,1,2,3,0\n90,20\n500K,75\nR2,3,2,9K\nR3,2,0,1K\nC3,3,2,100p\n"},
      {"transformer_entered", "SIG1,1,0,1m\nR1,1,0,1K\nT1,1,2,3,4\n10m,0.5\n0.5,1\nR2,2,0,100\nR3,3,0,220\nR4,4,0,4.7K\n"},
  };
  // The name is kept as a pointer and not copied, which is fine for these literals but would
  // dangle for a string built in the loop.
  for (const char* dir : {"rc_lowpass", "rlc_bandpass", "ce_amplifier", "opamp_lowpass", "transformer",
                          "quarter_wave_stub", "am_tuned_envelope", "pulse_lowpass"})
    cases.push_back({dir, example(dir, 0)});
  // The second circuit of the same session. It needs a name of its own, because two tests of one
  // suite may not share one.
  cases.push_back({"quarter_wave_stub_1", example("quarter_wave_stub", 1)});
  return cases;
}

class SpiceImportRoundTrip : public testing::TestWithParam<RoundTrip> {};

// The path is entry in the circuit program, CASE.ZCI, --spice to case.cir, --from-spice to
// BACK.ZCI. Comparing the two circuit files checks both directions at once: whatever the export
// drops or the import misreads shows as a difference.
TEST_P(SpiceImportRoundTrip, TheSameCircuitFile) {
  const RoundTrip& c = GetParam();
  // An example block that could not be found would otherwise run as an empty circuit and fail much
  // later with a less clear message.
  ASSERT_FALSE(c.circuit.empty());
  Scratch s(std::string("import-") + c.name);
  // before_write runs after END, when all the branches exist, because a command such as "ope R3"
  // needs its branch to be there.
  spice_test::zenta_session(s.dir, "new\n" + c.circuit + "END\n" + c.before_write + "wri CASE\nexi\n");
  ASSERT_TRUE(fs::exists(s / "CASE.ZCI"));
  // The edit works on the file the program wrote, between writing and export, so BACK.ZCI is
  // compared with the edited text.
  if (c.edit) spice_test::write_text(s / "CASE.ZCI", c.edit(read_all(s / "CASE.ZCI")));
  std::vector<std::string> args{"--spice", (s / "CASE.ZCI").string(), "--fre", c.fre, "-o", (s / "case.cir").string()};
  if (c.impedance) args.push_back("--imp");
  std::string out, err;
  ASSERT_EQ(spice_test::export_netlist(args, &out, &err), 0) << err;
  ASSERT_EQ(from_spice(s, "case.cir", "BACK", &out, &err), 0) << err << read_all(s / "case.cir");
  // Everything but the stamp must agree byte for byte: order of slots, names, printed digits,
  // status fields, remark and line ends.
  EXPECT_EQ(without_stamp(read_all(s / "BACK.ZCI")), without_stamp(read_all(s / "CASE.ZCI"))) << read_all(s / "case.cir");
  // Reads the case's own --fre text to learn how many points it means, so the count expected in
  // the map need not be written into each case. A sweep of one point is announced in the singular.
  zp::SpiceSweep sweep;
  ASSERT_TRUE(zp::read_spice_sweep(c.fre, sweep, err)) << err;
  EXPECT_NE(out.find("(the same " + std::to_string(sweep.count) + (sweep.count == 1 ? " point" : " points") +
                     " as the .ac card)"),
            std::string::npos)
      << out;
}

INSTANTIATE_TEST_SUITE_P(Circuits, SpiceImportRoundTrip, testing::ValuesIn(round_trips()),
                         [](const testing::TestParamInfo<RoundTrip>& p) { return std::string(p.param.name); });

// ---- netlists as editors and people write them, against ngspice -----------------------------

struct Written {
  const char* file;     // under tests/zentaplot/netlists/
  // In small letters, as ngspice prints its column headings; "out" is looked up as vm(out) and
  // vp(out). Numbered nodes are given as text too.
  const char* output;   // the node ngspice prints, as its table names it
  // Compared with the import's note, with ZENTA's solution and with ngspice's table, so a change
  // to a netlist's .ac card needs a change here.
  int points;           // of the .ac card
};

void PrintTo(const Written& w, std::ostream* os) { *os << w.file; }

class SpiceImportAgainstNgspice : public testing::TestWithParam<Written> {};

// Imported, the circuit program solves the map's sweep at the map's node; ngspice solves the
// original netlist (its digits raised); every point agrees to 1E-6.
TEST_P(SpiceImportAgainstNgspice, EveryPointAgrees) {
  SKIP_WITHOUT_NGSPICE();
  const Written& w = GetParam();
  Scratch s(std::string("import-ng-") + w.file);
  const fs::path fixtures = fs::path(SOURCE_DIR) / "tests/zentaplot/netlists";
  // Copies the whole directory and not just the one netlist, so that a file named beside it would
  // be found from the scratch directory too.
  for (const auto& entry : fs::directory_iterator(fixtures)) fs::copy_file(entry.path(), s / entry.path().filename().string());
  std::string out, err;
  ASSERT_EQ(from_spice(s, w.file, "CKT", &out, &err), 0) << err;
  // The command above wrote CKT.ZCI; this second import of the same netlist gives the output node
  // and the sweep as data, which saves picking them out of the map's text.
  zp::spice_in::Imported imported;
  ASSERT_TRUE(zp::import_netlist((s / w.file).string(), imported, err)) << err;
  // A netlist that names no output node would leave nothing to compare.
  ASSERT_GT(imported.output_node, 0);
  ASSERT_NE(imported.fre_note.find("the same " + std::to_string(w.points) + " points"), std::string::npos)
      << imported.fre_note;
  // Does what the map tells a user to type: read the circuit, give the sweep, choose the node,
  // solve. The solution is then saved as CKT.ZSN for the next step.
  spice_test::zenta_session(s.dir, "rea CKT\n" + imported.fre + "\nnod " + std::to_string(imported.output_node) +
                                       "\nprf\nsav CKT\nexi\n");
  const std::vector<spice_test::Point> zenta = spice_test::read_solution(s / "CKT.ZSN");
  // An assertion and not an expectation, because the loop below walks both tables in step and
  // relies on equal lengths.
  ASSERT_EQ(static_cast<int>(zenta.size()), w.points) << out;

  // The original netlist, with ngspice's printed digits raised before its .end.
  std::string netlist = read_all(s / w.file);
  // The search runs on a copy in small letters, so .END is found as well. Folding keeps the
  // length, so the position holds for the original, whose own letters are left alone.
  std::string lower = netlist;
  // The cast matters for characters beyond ASCII: tolower on a negative char is undefined.
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // The last match is wanted, because "\n.end" also matches the .ends of a subcircuit. Adding 1
  // steps over the line break to the dot, and turns npos into 0, which is what the next line
  // tests.
  const std::size_t end = lower.rfind("\n.end") + 1;
  ASSERT_NE(end, 0u);
  // The default print width would not carry enough digits for a comparison at 1E-6. The block has
  // to stand before .end, since ngspice stops reading there.
  netlist.insert(end, ".control\nset numdgt=15\n.endc\n");
  spice_test::write_text(s / "ng.cir", netlist);
  const spice_test::SpiceTable t = spice_test::run_ngspice(s.dir, "ng.cir");
  ASSERT_EQ(t.rows.size(), zenta.size()) << t.output;
  const std::string vm = std::string("vm(") + w.output + ")", vp = std::string("vp(") + w.output + ")";
  auto row = t.rows.begin();
  for (const spice_test::Point& z : zenta) {
    SCOPED_TRACE("at " + std::to_string(z.freq) + " Hz");
    // Makes sure both rows belong to one frequency before their values are compared. The margin is
    // relative, so a sweep with a 0 Hz point would have to match exactly there.
    ASSERT_NEAR(row->first, z.freq, 1.0E-8 * z.freq);
    // Checked first because at() throws on a missing column; this way the failure shows ngspice's
    // whole output.
    ASSERT_TRUE(row->second.count(vm) && row->second.count(vp)) << t.output;
    EXPECT_NEAR(row->second.at(vm), z.mag, 1.0E-6 * z.mag);
    // The difference is wrapped before it is judged, so that phases just either side of the half
    // turn do not look a full turn apart. The margin is relative above 1 and stays at 1E-6 below
    // it, where a phase near 0 would otherwise demand an exact match.
    EXPECT_NEAR(spice_test::wrap(row->second.at(vp) - z.phase), 0.0, 1.0E-6 * std::max(1.0, std::fabs(z.phase)));
    ++row;
  }
}

// To add a netlist, put it in the fixtures directory and give its output node and number of points
// here. Its name up to the first dot must be unique.
const Written kWritten[] = {
    {"rc_ladder.cir", "out", 51},
    {"inverting_amp.cir", "out", 121},
    {"coupled_line.cir", "6", 96},
    {"milli_mega.cir", "out", 66},
    {"nested_bandpass.cir", "buf", 66},
};

INSTANTIATE_TEST_SUITE_P(Netlists, SpiceImportAgainstNgspice, testing::ValuesIn(kWritten),
                         [](const testing::TestParamInfo<Written>& p) {
                           // Cut at the dot because GoogleTest allows only letters, digits and
                           // underscores in a test name.
                           std::string name = p.param.file;
                           return name.substr(0, name.find('.'));
                         });

// ---- the map and the circuit file, exactly ----------------------------------------------------

// Names ZENTA reads as their types, numbered nodes kept, the Norton form of a V behind a
// resistor (1 V / 50 Ohm = 20 mA), an I with its DC part, R=, a G on the branch across its
// control nodes, a line from F and NL (0.25 / 100 MHz = 2.5 ns: 29.507136 in at velocity 1
// by the line's own 2 pi / c of 5.323445611E-10 rad/(in Hz)) and a linear .ac from 0 Hz.
TEST(SpiceImportMap, TheMapAndTheCircuitFile) {
  Scratch s("import-map");
  spice_test::write_text(s / "names.cir",
                         "Names, nodes and the map\n"
                         "* numbered nodes keep their numbers; named ones fill in\n"
                         ".backanno\n"
                         "I1 0 1 DC 2m AC 1m 45\n"
                         "RLOAD 1 0 R=2.2k\n"
                         "Vin in 0 AC 1\n"
                         "Rs in 2 50\n"
                         "G1 0 3 2 0 10m\n"
                         "R2 2 0 1k\n"
                         "T1 3 0 out 0 Z0=75 F=100MEG NL=0.25\n"
                         "Rterm out 0 75\n"
                         ".ac lin 11 0 1k\n"
                         ".print ac vm(out)\n"
                         ".end\n");
  std::string out, err;
  // The program is run inside the scratch directory with bare file names, so that the expected
  // texts hold no path that changes from run to run.
  const std::string cwd = fs::current_path().string();
  fs::current_path(s.dir);
  // Not an assertion, because returning here would skip the next line and leave later tests in the
  // wrong directory.
  EXPECT_EQ(spice_test::export_netlist({"--from-spice", "names.cir", "-o", "NAMES"}, &out, &err), 0) << err;
  fs::current_path(cwd);
  // Ten elements make 11 slots: I1 splits into an AC and a DC source, T1 takes slots 8 to 10, and
  // Vin and Rs take one each. Node IN vanishes with the Norton form, so OUT gets 4, the first
  // number not in use. RLOAD is renamed because a name that starts with RL is entered as a
  // resistor with an inductor. The linear sweep of 11 points from 0 to 1000 Hz becomes a step of
  // 100.
  EXPECT_EQ(out,
            "zentaplot --from-spice names.cir: NAMES.ZCI (11 slots, 4 nodes)\n"
            "\n"
            "nodes (SPICE -> circuit)\n"
            "  0     0\n"
            "  1     1\n"
            "  2     2\n"
            "  3     3\n"
            "  OUT   4\n"
            "\n"
            "branches (SPICE -> circuit)\n"
            "  I1      SIG1      slot   1  signal current source\n"
            "  I1      IDC1      slot   2  direct current source\n"
            "  RLOAD   RESLOAD   slot   3  resistor\n"
            "  VIN     SIGIN     slot   4  signal current source\n"
            "  RS+VIN  RS        slot   5  resistor\n"
            "  G1      G1        slot   6  voltage-controlled current source\n"
            "  R2      R2        slot   7  resistor\n"
            "  T1      ZLN1      slot   8  transmission line\n"
            "  RTERM   RTERM     slot  11  resistor\n"
            "\n"
            "to type in ZENTA\n"
            "  rea NAMES    (in the directory of NAMES.ZCI)\n"
            "  nod 4\n"
            "  fre 0,1000,100    (the same 11 points as the .ac card)\n"
            "\n"
            "warnings\n"
            "  names.cir:6: VIN with its series resistor RS: written as its Norton form, 0.02 A (AC) in parallel with "
            "RS; node IN is gone\n"
            "  names.cir:10: T1: a lossless line, entered with velocity 1 and the least loss ZENTA takes (1e-30 db/100 "
            "ft)\n");
  // The same two warnings as in the map, in the same order, each on one line with the program's
  // name in front.
  EXPECT_EQ(err,
            "zentaplot: warning: names.cir:6: VIN with its series resistor RS: written as its Norton form, 0.02 A (AC) "
            "in parallel with RS; node IN is gone\n"
            "zentaplot: warning: names.cir:10: T1: a lossless line, entered with velocity 1 and the least loss ZENTA "
            "takes (1e-30 db/100 ft)\n");
  // The last field of G1 is 5, the slot of RS, which lies across its control nodes 2 and 0. R2 in
  // slot 7 lies there too, but the first such branch is taken. The remark in the head is the
  // netlist's title line.
  EXPECT_EQ(without_stamp(read_all(s / "NAMES.ZCI")),
            "    11..............................Names, nodes and the map                        \r\n"
            "    10SIG1       1  0  1.0000000E-03  4.5000000E+01    1\r\n"
            "    11IDC1       1  0  2.0000000E-03  0.0000000E+00    1\r\n"
            "     1RESLOAD    1  0  2.2000000E+03  0.0000000E+00    1\r\n"
            "    10SIGIN      2  0  2.0000000E-02  0.0000000E+00    1\r\n"
            "     1RS         2  0  5.0000000E+01  0.0000000E+00    1\r\n"
            "    12G1         3  0  1.0000000E-02  0.0000000E+00    5\r\n"
            "     1R2         2  0  1.0000000E+03  0.0000000E+00    1\r\n"
            "  2015ZLN1       3  0  7.5000000E+01  1.0000000E+00    1\r\n"
            "  2115ZLN1       3  4  2.9507136E+01  0.0000000E+00    1\r\n"
            "  2215ZLN1       4  0  1.0000000E-30  0.0000000E+00    1\r\n"
            "     1RTERM      4  0  7.5000000E+01  0.0000000E+00    1\r\n");
  // ZENTA reads it as its own.
  const std::string screen = s.zenta("rea NAMES\nlis\nexi\n");
  // The byte comparison shows the form that was expected; this shows that the circuit program
  // itself accepts it and lists the renamed resistor.
  EXPECT_EQ(screen.find("Cannot read"), std::string::npos) << screen;
  EXPECT_NE(screen.find("RESLOAD"), std::string::npos) << screen;
}

// A netlist of zentaplot --spice whose element was changed afterwards is read by its
// elements, with a warning, not by its branch lines.
TEST(SpiceImportMap, AnEditedNetlistOfZentaplotIsReadByItsElements) {
  Scratch s("import-edited");
  spice_test::zenta_session(s.dir, "new\nSIG1,1,0,1m\nR1,1,0,1K\nC1,1,0,1u\nEND\nwri CASE\nexi\n");
  std::string out, err;
  // No --fre is needed, since the test is about the elements alone; the missing sweep only brings
  // a warning.
  ASSERT_EQ(spice_test::export_netlist({"--spice", (s / "CASE.ZCI").string(), "-o", (s / "case.cir").string()}, &out,
                                       &err),
            0)
      << err;
  std::string netlist = read_all(s / "case.cir");
  const std::size_t at = netlist.find("R_R1 1 0 1000");
  ASSERT_NE(at, std::string::npos) << netlist;
  // 13 is the length of "R_R1 1 0 1000". Only the card changes, so the comment line for R1 still
  // says 1000, and this disagreement is what gives the edit away.
  netlist.replace(at, 13, "R_R1 1 0 2.2k");
  spice_test::write_text(s / "case.cir", netlist);
  ASSERT_EQ(from_spice(s, "case.cir", "BACK", &out, &err), 0) << err;
  EXPECT_NE(err.find("edited after zentaplot --spice wrote it"), std::string::npos) << err;
  // Both the value and the name show which source was used: 2200 stands on the card alone, and the
  // name R_R1 is the card's, where the branch lines would have given back R1.
  EXPECT_NE(read_all(s / "BACK.ZCI").find("     1R_R1       1  0  2.2000000E+03"), std::string::npos)
      << read_all(s / "BACK.ZCI");
}

}  // namespace
