// zentaplot --spice as a command: its options, exit statuses, messages, the file it writes
// (whole or not at all) and what the netlist says about branches it cannot or need not write.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/zentaplot/spice_support.h"

namespace {

namespace fs = std::filesystem;
using spice_test::export_netlist;
using spice_test::Scratch;

// A circuit file line by line, in the program's columns (I6,A8,I4,I3,2E15.7,I5).
std::string zci(const std::vector<std::string>& branches, const char* remarks = "a test circuit") {
  // The count takes columns 1-6, five numbers of six columns each fill 7-36, and the remark is
  // padded to 48, so a head is 84 characters plus CR LF and fits the buffer. A remark much longer
  // than 48 would be cut together with its line end.
  char head[120];
  std::snprintf(head, sizeof head, "%6zu%6d%6d%6d%6d%6d%-48s\r\n", branches.size(), 10, 30, 1, 2, 2024, remarks);
  std::string text = head;
  // Since the head counts this same vector, a file made here agrees with its own branch count. A
  // test that needs a wrong count has to write its text by hand.
  for (const std::string& b : branches) text += b + "\r\n";
  return text;
}
// The fields add up to 56 columns. A name longer than 8 characters is not cut but shifts all that
// follows, so keep names short. `status` is 1 for a plain branch and -1 for an open one; on a
// controlled source it holds the slot of the controlling branch.
std::string branch(int code, const char* name, int plus, int minus, double v1, double v2, int status = 1) {
  char line[80];
  std::snprintf(line, sizeof line, "%6d%-8s%4d%3d%15.7E%15.7E%5d", code, name, plus, minus, v1, v2, status);
  return line;
}

// Three slots, hence the "3 elements" of the summaries. 1 kOhm with 159.15494 nF has its corner at
// 1/(2 pi R C) = 1000 Hz, and SIG1 drives node 1 with 1 mA.
const std::vector<std::string> kRc{branch(10, "SIG1", 1, 0, 1e-3, 0), branch(1, "R1", 1, 0, 1e3, 0),
                                   branch(2, "C1", 1, 0, 159.15494e-9, 0)};

struct Outcome {
  int status;
  std::string out, err;
};

// Keeps the two streams apart, so that a test can ask for silence on one while it reads the other.
Outcome run(const std::vector<std::string>& args) {
  Outcome r;
  r.status = export_netlist(args, &r.out, &r.err);
  return r;
}

// The sweep 100,10K,-21 asks for 21 points over two decades, which is 20 intervals or 10 per
// decade, hence ".ac dec 10 100 10000". SIG1 is entered from 1 to 0 but its card reads "0 1":
// SPICE's current runs through the source from the first node to the second, so this order feeds
// it into node 1.
TEST(SpiceCli, WritesTheNetlistWholeWithASummary) {
  Scratch s("cli-ok");
  spice_test::write_text(s / "RC.ZCI", zci(kRc));
  Outcome r = run({"--spice", (s / "RC.ZCI").string(), "--fre", "100,10K,-21", "-o", (s / "out.cir").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "zentaplot: wrote " + (s / "out.cir").string() + " (3 elements, 21 points, voltage at node 1)\n");
  std::string net = transcript::read_file(s / "out.cir");
  // rfind from position 0 matches at the start only. SPICE takes the first line of a netlist as
  // its title, so nothing may come before it.
  EXPECT_EQ(net.rfind("ZENTA circuit RC.ZCI: a test circuit\n", 0), 0u) << net;
  for (const char* card : {"I_SIG1 0 1 DC 0 AC 0.001 0\n", "R_R1 1 0 1000\n", "C_C1 1 0 1.5915494e-07\n",
                           ".ac dec 10 100 10000\n", ".print ac vm(1) vdb(1) vp(1)\n", "\n.end\n"})
    EXPECT_NE(net.find(card), std::string::npos) << card << "\n" << net;
  // No temporary file stays behind.
  int files = 0;
  // Counts the .cir files and the names that start with a dot. out.cir alone gives 1; a leftover
  // dot file would make it 2.
  for (const auto& e : fs::directory_iterator(s.dir)) files += e.path().extension() == ".cir" ||
                                                              e.path().filename().string().front() == '.';
  EXPECT_EQ(files, 1);
}

// As every other mode writes: beside the input, or into -o DIR/ under the input's name.
TEST(SpiceCli, DefaultOutputIsBesideTheInput) {
  // The paths are relative, so this runs the program through a shell in the scratch directory
  // instead of calling run(). The input lies one level down, which makes "beside the input" and
  // "in the current directory" two different places.
  Scratch s("cli-default");
  fs::create_directories(s / "in");
  fs::create_directories(s / "out");
  spice_test::write_text(s / "in" / "RC.ZCI", zci(kRc));
  // Quoted for the shell, so that a build path with spaces still names one program.
  const std::string zentaplot = "'" + spice_test::bin("zentaplot") + "' ";
  // Also covers the --fre=VALUE spelling. With a positive STEP the points are (2000 - 1000) / 100
  // + 1 = 11, the count on the .ac card.
  transcript::ProcessResult r = transcript::run_in(s.dir, zentaplot + "--spice in/RC.ZCI --fre=1K,2K,100 --node 1");
  EXPECT_EQ(r.status, 0) << r.out;
  // RC.cir here would mean that the name was kept but the input's directory was lost.
  EXPECT_FALSE(fs::exists(s / "RC.cir"));
  EXPECT_TRUE(fs::exists(s / "in" / "RC.cir")) << r.out;
  EXPECT_NE(transcript::read_file(s / "in" / "RC.cir").find(".ac lin 11 1000 2000\n"), std::string::npos);
  // --imp is accepted for --impedance. Without --fre the run still succeeds and the summary says 0
  // points.
  r = transcript::run_in(s.dir, zentaplot + "--spice in/RC.ZCI --imp -o out/");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("wrote out/RC.cir (3 elements, 0 points, impedance at node 1)"), std::string::npos) << r.out;
}

TEST(SpiceCli, WithoutASweepTheNetlistHasNoAnalysisAndSaysWhy) {
  Scratch s("cli-nosweep");
  spice_test::write_text(s / "RC.ZCI", zci(kRc));
  // A missing sweep is a warning and not a refusal: status 0, and the file is written.
  Outcome r = run({"--spice", (s / "RC.ZCI").string(), "-o", (s / "RC.cir").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("zentaplot: warning: no --fre"), std::string::npos) << r.err;
  std::string net = transcript::read_file(s / "RC.cir");
  // The search covers the whole text, so the comment that explains the missing analysis must not
  // spell out ".ac" or ".print" either.
  EXPECT_EQ(net.find(".ac"), std::string::npos);
  EXPECT_EQ(net.find(".print"), std::string::npos);
  EXPECT_NE(net.find("* no analysis:"), std::string::npos);
}

// Every refusal: status 2, a message naming the fault, and no file (an old one untouched).
TEST(SpiceCli, RefusalsWriteNothing) {
  // Each file made here carries one fault, while RC.ZCI is good and serves the cases whose fault
  // is in the options.
  Scratch s("cli-bad");
  spice_test::write_text(s / "RC.ZCI", zci(kRc));
  // The head promises 3 branches, and the one line that follows breaks off after its name with no
  // numbers in the node columns.
  spice_test::write_text(s / "BAD.ZCI", "     3     0     0\r\n   1R1  x\r\n");
  // The zero sits in the second slot, and the message counts slots from 1: branch 2 "R1".
  spice_test::write_text(s / "ZERO.ZCI", zci({branch(10, "SIG1", 1, 0, 1e-3, 0), branch(1, "R1", 1, 0, 0, 0),
                                              branch(1, "R2", 1, 0, 1e3, 0)}));
  // Both branches join nodes 1 and 2, so the circuit is whole in itself but nothing ties it to
  // node 0.
  spice_test::write_text(s / "FLOAT.ZCI", zci({branch(10, "SIG1", 1, 2, 1e-3, 0), branch(1, "R1", 1, 2, 1e3, 0)}));
  // Q1 takes four lines, slots 3 to 6, and only the last has status -1. A part open in some of its
  // lines can be written neither as present nor as absent, so it is refused.
  spice_test::write_text(s / "PART.ZCI", zci({branch(10, "SIG1", 1, 0, 1e-3, 0), branch(1, "R1", 1, 0, 1e3, 0),
                                              branch(3001, "Q1", 1, 0, 2700, 100), branch(3102, "Q1", 1, 0, 5e-11, 1e6),
                                              branch(3213, "Q1", 2, 0, -100, 1e-3, 3),
                                              branch(3301, "Q1", 2, 0, 1e5, 1e-5, -1)}));
  const std::string rc = (s / "RC.ZCI").string();
  struct Bad {
    // What follows "-o old.cir" on the command line. Among the sweeps, 1,1000,1 would give 1000
    // points against a limit of 200, and 10,10K,-2 asks for two points where three are the least.
    std::vector<std::string> args;
    // Looked for anywhere in the error text, so a case needs to hold only the part that tells its
    // fault from the others.
    const char* message;
  } cases[] = {
      {{"--spice"}, "--spice needs a value"},
      {{"--spice", (s / "NONE.ZCI").string()}, "cannot open"},
      {{"--spice", (s / "BAD.ZCI").string()}, "is not a line of a circuit file"},
      {{"--spice", rc, "--fre", "10,1,100"}, "--fre 10,1,100: MIN must be below MAX"},
      {{"--spice", rc, "--fre", "10,10K,-2"}, "--fre 10,10K,-2: STEP = -N needs N >= 3 points"},
      {{"--spice", rc, "--fre", "1,1000,1"}, "--fre 1,1000,1: more than 200 points"},
      {{"--spice", rc, "--fre", "10,1meg,-3"}, "meg is not a prefix here (M is mega, m is milli)"},
      {{"--spice", rc, "--html"}, "--html does not go with --spice"},
      {{"--spice", rc, "--node", "2"}, "node 2 is not a node of the circuit"},
      {{"--spice", rc, "--node", "x"}, "--node x: give a node number"},
      {{"--spice", rc, "--frequency", "1,2,1"}, "unknown option --frequency"},
      {{"--spice", rc, "--spice", rc}, "--spice given twice"},
      {{"--spice", (s / "ZERO.ZCI").string()}, "branch 2 \"R1\": a value of 0"},
      {{"--spice", (s / "FLOAT.ZCI").string()}, "reaches node 0"},
      {{"--spice", (s / "PART.ZCI").string()}, "partly open"},
  };
  // Every case below aims its output at this file. If a refusal came after the output had been
  // opened for writing, the old text would be gone.
  spice_test::write_text(s / "old.cir", "old\n");
  for (const Bad& b : cases) {
    // -o goes first so that the bare "--spice" case ends the command line. Put after it, "-o"
    // would stand where the missing value belongs.
    std::vector<std::string> args{"-o", (s / "old.cir").string()};
    args.insert(args.end(), b.args.begin(), b.args.end());
    Outcome r = run(args);
    EXPECT_EQ(r.status, 2) << b.message;
    EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
    // The error text must begin with the program's name, so nothing may be printed ahead of the
    // message.
    EXPECT_EQ(r.err.rfind("zentaplot: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(transcript::read_file(s / "old.cir"), "old\n");
  int files = 0;
  // Hidden files are counted once, after all the cases, so a failure here does not say which case
  // left one.
  for (const auto& e : fs::directory_iterator(s.dir)) files += e.path().filename().string().front() == '.';
  EXPECT_EQ(files, 0) << "a temporary file stayed behind";
}

TEST(SpiceCli, AnUnwritableOutputIsStatusOne) {
  // The options and the circuit are good and only the place is bad: the directories no/such do not
  // exist and are not made. That gives status 1, where a refusal of the input gives 2.
  Scratch s("cli-unwritable");
  spice_test::write_text(s / "RC.ZCI", zci(kRc));
  Outcome r = run({"--spice", (s / "RC.ZCI").string(), "-o", (s / "no" / "such" / "RC.cir").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zentaplot: cannot write"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// Branches that take no part are named in a comment and written nowhere; names that would
// clash get the slot number; a 0 Hz point with a DC source is warned about.
TEST(SpiceCli, OpenAndExcludedBranchesAreCommentsAndNamesStayApart) {
  // Slots count from 1 in file order: SIG1, R1, R2 (open), GM1, a second R1, IDC1, R3. GM1's last
  // field, 3, points at the open R2, so GM1 has no controller and goes out with it. R3 joins nodes
  // 1 and 2 in place of R2.
  Scratch s("cli-open");
  spice_test::write_text(
      s / "OPEN.ZCI",
      zci({branch(10, "SIG1", 1, 0, 1e-3, 0), branch(1, "R1", 1, 0, 1e3, 0), branch(1, "R2", 1, 2, 1e3, 0, -1),
           branch(12, "GM1", 2, 0, 1e-3, 0, 3), branch(1, "R1", 2, 0, 470, 0), branch(11, "IDC1", 2, 0, 1e-3, 0),
           branch(1, "R3", 1, 2, 1e4, 0)}));
  // 0,1K,100 is 11 points: one at 0 Hz and ten from 100 to 1000, which is how the two .ac cards
  // below share them.
  Outcome r = run({"--spice", (s / "OPEN.ZCI").string(), "--fre", "0,1K,100", "-o", (s / "open.cir").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("0 Hz point includes its DC sources"), std::string::npos) << r.err;
  std::string net = transcript::read_file(s / "open.cir");
  // The number before the name is the slot, and the nodes and values stay readable, so a branch
  // that is left out can still be traced to its line in the circuit file.
  EXPECT_NE(net.find("* 3 R2: resistor, nodes 1 2, values 1000 0\n* left out: open\n"), std::string::npos) << net;
  EXPECT_NE(net.find("* 4 GM1: voltage-controlled current source, nodes 2 0, values 0.001 0\n* left out:"),
            std::string::npos)
      << net;
  EXPECT_EQ(net.find("G_GM1"), std::string::npos) << net;
  EXPECT_NE(net.find("R_R1 1 0 1000\n"), std::string::npos) << net;
  // The first R1 keeps its plain name; the second takes its slot, 5, as a suffix. Two cards of one
  // name would clash in SPICE.
  EXPECT_NE(net.find("R_R1_5 2 0 470\n"), std::string::npos) << net;
  EXPECT_NE(net.find("I_IDC1 0 2 DC 0.001\n"), std::string::npos) << net;
  // 0 Hz on a card of its own, the rest from the exact second point to the exact last one.
  EXPECT_NE(net.find(".ac lin 1 0 0\n.ac lin 10 100 1000\n"), std::string::npos) << net;
}

TEST(SpiceCli, ImpedanceRunsInjectOneAmpereAndLeaveTheSourcesOut) {
  Scratch s("cli-imp");
  spice_test::write_text(s / "RC.ZCI", zci(kRc));
  Outcome r = run({"--spice", (s / "RC.ZCI").string(), "--fre", "DC", "--impedance", "-o", (s / "z.cir").string()});
  // "DC" reads as no numbers at all: the program's single 0 Hz point.
  ASSERT_EQ(r.status, 0) << r.err;
  std::string net = transcript::read_file(s / "z.cir");
  // SIG1 must be absent from the whole text. With its current still flowing, the voltage at the
  // node would no longer be the impedance alone.
  EXPECT_EQ(net.find("I_SIG1"), std::string::npos) << net;
  // One ampere into node 1 makes the voltage there equal to the impedance in ohms, so vr and vi
  // below print its real and imaginary parts.
  EXPECT_NE(net.find("I_ZIN 0 1 DC 0 AC 1\n"), std::string::npos) << net;
  EXPECT_NE(net.find(".ac lin 1 0 0\n"), std::string::npos) << net;
  EXPECT_NE(net.find(".print ac vm(1) vp(1) vr(1) vi(1)\n"), std::string::npos) << net;
}

}  // namespace

namespace {

// What the netlist writes and warns about, circuit by circuit: each typed into the real
// circuit program, written, and exported.
struct Shape {
  const char* name;
  const char* circuit;   // entry lines between "new" and "END"
  // Passed to --fre as it stands; its points decide which form of sweep the netlist gets.
  const char* fre;
  int node;
  std::vector<const char*> has;      // in the netlist
  // The search covers comments as well as cards, so a text listed here must not turn up in an
  // explanation either.
  std::vector<const char*> lacks;    // nowhere in it
  const char* warning;               // in the messages; "" for none at all
};

// A sweep by number of points gets a dec or oct card only if the points per decade or octave come
// out whole. 10,1K,-41 has 40 intervals over 2 decades, 20 each; 100,1600,-9 has 8 over 4 octaves,
// 2 each. 10,1K,-30 has 29 over 2 decades, 14.5 each, so a control script runs it. With a step,
// 100,1K,300 hits 100, 400, 700 and 1000: 4 points.
TEST(SpiceCli, NetlistShapes) {
  // In "inductor_loop" L2 becomes a capacitor seen through two transconductances of 1, and such a
  // pair shows an inductance equal to the capacitance: 0.002 F stands for 2 mH. In "floating_node"
  // R2 joins only nodes 2 and 3, and the source SIG2 does not count as a path to node 0.
  const Shape shapes[] = {
      {"exact_dec_end", "SIG1,1,0,1m\nR1,1,0,1K\nC1,1,0,1u\n", "10,1K,-41", 1,
       {".ac dec 20 10 1000\n", ".options noopac\n"}, {"999.99", "R_DC"}, ""},
      {"octaves", "SIG1,1,0,1m\nR1,1,0,1K\nC1,1,0,1u\n", "100,1600,-9", 1, {".ac oct 2 100 1600\n"}, {}, ""},
      {"one_script", "SIG1,1,0,1m\nR1,1,0,1K\nC1,1,0,1u\n", "10,1K,-30", 1,
       {"ngspice only: the control script", "  ac lin 1 $zf $zf\n", "print frequency vm_1 vdb_1 vp_1\n"},
       {".ac ", ".print"}, ""},
      {"lin_end_is_a_point", "SIG1,1,0,1m\nR1,1,0,1K\nC1,1,0,1u\n", "100,1K,300", 1, {".ac lin 4 100 1000\n"}, {}, ""},
      {"zero_hz_inductor", "SIG1,1,0,1m\nR1,1,0,1K\nL1,1,0,1m\n", "0,1K,100", 1,
       {".ac lin 1 0 0\n.ac lin 10 100 1000\n", "* at 0 Hz the circuit program makes each inductor 1.0E6 mho"}, {},
       "zentaplot: warning: at 0 Hz the circuit program makes each inductor 1.0E6 mho; SPICE makes it a short"},
      {"floating_node", "SIG1,1,0,1m\nR1,1,0,1K\nSIG2,2,0,1m\nR2,2,3,1K\n", "1K,2K,100", 3,
       {"* node 3 floats"}, {}, "node 3 floats (no element joins it to node 0)"},
      {"floating_at_zero_hz", "SIG1,1,0,1m\nR1,1,0,1K\nC1,1,2,1u\nR2,2,3,1K\n", "0,1K,500", 3,
       {"* node 3 floats at 0 Hz"}, {}, "node 3 floats at 0 Hz"},
      // A capacitor alone behind a lossy capacitor: ngspice solves an operating point.
      {"dc_paths", "SIG1,1,0,1m\nR1,1,0,1K\nC1,1,2,1n\nCQ1,2,0,1n,50\n", "1K,1M,-4", 2,
       {"R_DC1 1 0 1000000000000 ac=1e+30\n", "R_DC2 2 0 1000000000000 ac=1e+30\n"},
       {".options noopac", "no operating point is needed"}, ""},
      // Two inductors across one node: the second a gyrator, not a loop of DC shorts.
      {"inductor_loop", "SIG1,1,0,1m\nR1,1,0,1K\nL1,1,0,1m\nL2,1,0,2m\nCQ1,1,0,1n,50\n", "1K,1M,-4", 1,
       {"L_L1 1 0 0.001\n", "G_L2_GA 1 0 x4g 0 1\n", "G_L2_GB 0 x4g 1 0 1\n", "C_L2_G x4g 0 0.002\n",
        "R_L2_GDC x4g 0 1000000000000 ac=1e+30\n"},
       {"L_L2"}, ""},
      {"near_lossless_line", "SIG1,1,0,1m\nR1,1,0,75\nZ1,1,2,0\n75,0.8\n100,1p\nR2,2,0,75\n", "1M,10M,-11", 2,
       {"Np left out: below 1e-08", "T_Z1 1 0 2 0 Z0=75"}, {"R_Z1_SER", "R_Z1_SH"}, ""},
      {"lossy_line", "SIG1,1,0,1m\nR1,1,0,75\nZ1,1,2,0\n75,0.8\n100,3\nR2,2,0,75\n", "1M,10M,-11", 2,
       {"R_Z1_SER", "R_Z1_SH1", "T_Z1 x3a 0 2 0 Z0=75"}, {"left out: below"}, ""},
  };
  for (const Shape& sh : shapes) {
    SCOPED_TRACE(sh.name);
    Scratch s(std::string("shape-") + sh.name);
    // The circuit goes through entry in the circuit program, so a Shape can hold only what entry
    // accepts. Faulty files have to be written directly, as in the tests that call zci().
    spice_test::zenta_session(s.dir, "new\n" + std::string(sh.circuit) + "END\nwri CASE\nexi\n");
    Outcome r = run({"--spice", (s / "CASE.ZCI").string(), "--fre", sh.fre, "--node", std::to_string(sh.node), "-o",
                     (s / "c.cir").string()});
    // Warnings do not change the status: a floating node is still exported with 0.
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string net = transcript::read_file(s / "c.cir");
    for (const char* text : sh.has) EXPECT_NE(net.find(text), std::string::npos) << text << "\n" << net;
    for (const char* text : sh.lacks) EXPECT_EQ(net.find(text), std::string::npos) << text << "\n" << net;
    // An empty warning asks for complete silence. It needs its own branch because find("")
    // succeeds on any text and would check nothing.
    if (*sh.warning == '\0') EXPECT_EQ(r.err, "");
    else EXPECT_NE(r.err.find(sh.warning), std::string::npos) << r.err;
  }
}

}  // namespace

namespace {

// Entry refuses a branch with both ends on one node; a file may still hold one.
TEST(SpiceCli, ABranchWithBothEndsOnOneNodeIsLeftOut) {
  Scratch s("cli-same-node");
  // R2 has both ends at node 0 and C3 both at node 1, each with status 1. They are therefore left
  // out for their nodes and not for being open, and the two lines cover ground and an ordinary
  // node.
  spice_test::write_text(s / "SAME.ZCI", zci({branch(10, "SIG1", 1, 0, 1e-3, 0), branch(1, "R1", 1, 0, 1e3, 0),
                                              branch(1, "R2", 0, 0, 1e3, 0), branch(2, "C3", 1, 1, 1e-6, 0)}));
  Outcome r = run({"--spice", (s / "SAME.ZCI").string(), "--fre", "1K,2K,100", "-o", (s / "same.cir").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string net = transcript::read_file(s / "same.cir");
  EXPECT_NE(net.find("* left out: both ends at node 0,"), std::string::npos) << net;
  EXPECT_NE(net.find("* left out: both ends at node 1,"), std::string::npos) << net;
  // Searches for the card names with their prefix, since the plain names R2 and C3 may well stand
  // in the comments.
  EXPECT_EQ(net.find("R_R2"), std::string::npos) << net;
  EXPECT_EQ(net.find("C_C3"), std::string::npos) << net;
}

}  // namespace
