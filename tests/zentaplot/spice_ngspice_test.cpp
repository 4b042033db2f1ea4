// Netlists against ngspice: each circuit is typed into the real circuit program, which
// writes it and solves it (its solution file keeps ten digits); zentaplot --spice exports
// the circuit file, ngspice solves the netlist, and every point must agree to 1E-6.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "tests/zentaplot/spice_support.h"

namespace {

using spice_test::Scratch;

// Runs circuits through zenta and through ngspice and compares the two solutions point by point. A
// Case from kCases goes straight to check_case; an Example is first turned into a Case by cutting
// its entry lines out of a session file. check_case has zenta write CASE.ZCI and CASE.ZSN in a
// scratch directory, exports the .ZCI as a netlist, runs ngspice on it there and hands both
// results to expect_same_response. The circuit file must therefore be on disk before the export.
// Without ngspice the tests are skipped.
struct Case {
  // Names the scratch directory, and for kCases the test too, so there it must be unique and hold
  // letters, digits and underscores alone, as gtest demands.
  const char* name;
  const char* circuit;    // entry lines between "new" and "END"
  // The command word and its blank must take exactly four characters, because check_case cuts them
  // off to get the limits.
  const char* sweep;      // "fre ..." or "imp ..."
  int node;
  // Must agree with the command in sweep. True selects prz and --impedance, and has the real and
  // imaginary parts compared instead of the dB value.
  bool impedance;
  // Goes in directly ahead of "wri", so its effect comes before the file is written; every command
  // needs its own newline.
  const char* before_write = "";  // commands after entry (ope ...)
  // Optional change of the written circuit file; the program then reads it back.
  std::function<std::string(std::string)> edit = nullptr;
};

// gtest finds this by argument-dependent lookup and prints the name instead of the bytes of the
// struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string read_all(const std::filesystem::path& p) { return transcript::read_file(p); }

// Types the circuit, writes CASE.ZCI, solves the sweep and saves CASE.ZSN.
void solve_with_zenta(const Scratch& s, const Case& c) {
  // END is appended with no separator, so the circuit text has to end in a newline.
  std::string entry = "new\n" + std::string(c.circuit) + "END\n" + c.before_write + "wri CASE\n";
  std::string solve = std::string(c.sweep) + "\nnod " + std::to_string(c.node) + "\n" + (c.impedance ? "prz" : "prf") +
                      "\nsav CASE\nexi\n";
  if (!c.edit) {
    spice_test::zenta_session(s.dir, entry + solve);
    return;
  }
  // An edit needs two sessions: the first exits once the file is written, the text is changed on
  // disk, and the second reads it back and solves it.
  spice_test::zenta_session(s.dir, entry + "exi\n");
  spice_test::write_text(s / "CASE.ZCI", c.edit(read_all(s / "CASE.ZCI")));
  spice_test::zenta_session(s.dir, "rea CASE\n" + solve);
}

void check_case(const Case& c) {
  Scratch s(c.name);
  solve_with_zenta(s, c);
  std::vector<spice_test::Point> zenta = spice_test::read_solution(s / "CASE.ZSN");
  ASSERT_FALSE(zenta.empty()) << "the circuit program wrote no solution";
  for (const spice_test::Point& z : zenta) ASSERT_GT(z.mag, 0.0) << "the circuit program failed at " << z.freq << " Hz";
  std::string sweep = std::string(c.sweep).substr(4);
  std::vector<std::string> args{"--spice", (s / "CASE.ZCI").string(), "--fre", sweep, "--node", std::to_string(c.node),
                                "-o", (s / "case.cir").string()};
  if (c.impedance) args.push_back("--impedance");
  std::string out, err;
  ASSERT_EQ(spice_test::export_netlist(args, &out, &err), 0) << err;
  spice_test::SpiceTable t = spice_test::run_ngspice(s.dir, "case.cir");
  SCOPED_TRACE(read_all(s / "case.cir"));
  spice_test::expect_sweep_frequencies(t, sweep);
  spice_test::expect_same_response(zenta, t, c.node, c.impedance);
}

const Case kCases[] = {
    {"passives",
     "SIG1,1,0,1m,30\nR1,1,0,1K\nRL1,1,2,100,10m\nC1,2,0,100n\nRC1,2,3,47,220n\nP1,3,0,2.2K,47n\n"
     "PRL1,3,4,330,4.7m\nL1,4,0,22m\nR2,4,0,560\n",
     "fre 10,100K,-41", 4, false},
    {"passives_impedance",
     "SIG1,1,0,1m,30\nR1,1,0,1K\nRL1,1,2,100,10m\nC1,2,0,100n\nRC1,2,3,47,220n\nP1,3,0,2.2K,47n\n"
     "PRL1,3,4,330,4.7m\nL1,4,0,22m\nR2,4,0,560\n",
     "imp 100,20K,1K", 2, true},
    {"lq_cq", "SIG1,1,0,1m\nR1,1,0,10K\nLQ1,1,2,1m,30\nCQ1,2,0,10n,80\nR2,2,0,1K\n", "fre 1K,1M,-31", 2, false},
    {"lq_cq_impedance", "SIG1,1,0,1m\nR1,1,0,10K\nLQ1,1,2,1m,30\nCQ1,2,0,10n,80\nR2,2,0,1K\n", "imp 10K,1M,-37", 1,
     true},
    {"controlled",
     "SIG1,1,0,1m,45\nR1,1,0,1K\nRL1,1,0,200,1m\nGM1,2,0,10m,R1\nR2,2,0,2K\nHF1,3,0,5,RL1\nLQ1,3,0,4.7m,20\n"
     "HF2,2,3,0.5,LQ1\nSIG2,3,0,0.2m,-60\nIDC1,2,0,1m\nHF3,4,0,2,R4\nR4,4,0,1K\nR5,3,4,1K\nGM2,4,1,1m,CQ1\n"
     "CQ1,2,4,1n,40\n",
     "fre 100,10K,500", 4, false},
    {"open_branches",
     "SIG1,1,0,1m\nR1,1,0,1K\nR2,1,0,2K\nGM1,2,0,1m,R2\nR3,2,0,1K\nQ1,1,0,2\n100,1M\n1m,10u\nR4,1,2,10K\n",
     "fre 1K,100K,-3", 2, false, "ope R2\nope Q1\n"},
    {"transformer_floating",
     "SIG1,1,0,1m\nR1,1,0,1K\nT1,1,2,3,4\n10m,0.5\n0.5,1\nR2,2,0,100\nR3,3,0,220\nR4,4,0,4.7K\nC4,4,0,10n\n",
     "fre 100,1M,-41", 4, false},
    {"transformer_primary",
     "SIG1,1,0,1m\nR1,1,0,1K\nT1,1,2,3,4\n10m,0.5\n0.5,1\nR2,2,0,100\nR3,3,0,220\nR4,4,0,4.7K\nC4,4,0,10n\n",
     "fre 100,1M,-41", 1, false},
    {"line_lossy", "SIG1,1,0,10m\nR1,1,0,75\nZ1,1,2,0\n75,0.8\n500,3\nR2,2,0,150\nC2,2,0,5p\n", "fre 1M,200M,-51", 2,
     false},
    {"line_lossy_impedance", "R1,1,0,1K\nZ1,1,2,3\n50,0.66\n300,8\nR2,2,3,20\nR3,3,0,10\n", "imp 5M,95M,2M", 1, true},
    {"line_lossless", "SIG1,1,0,10m\nR1,1,0,75\nZ1,1,2,0\n75,0.8\n500,3\nR2,2,0,150\nC2,2,0,5p\n",
     "fre 1M,200M,-51", 2, false, "", spice_test::set_value1(2215, "  0.0000000E+00")},
    {"transistor_degenerated",
     "SIG1,1,0,10u\nR1,1,0,10K\nQ1,1,3,2\n150,30M\n2m,20u\nR3,3,0,100\nC3,3,0,1u\nR2,2,0,2.2K\n", "fre 10,100M,-71",
     2, false},
    {"opamp_noninverting",
     "SIG1,1,0,1m\nR1,1,0,1K\nOP1,1,2,3,0\n90,20\n500K,75\nR2,3,2,9K\nR3,2,0,1K\nC3,3,2,100p\n", "fre 10,10M,-61", 3,
     false},
    {"dc_point", "SIG1,1,0,1m\nR1,1,0,1K\nRL1,1,2,100,1m\nR2,2,0,470\nC1,2,0,1u\nGM1,3,0,1m,R2\nR3,3,0,1K\n",
     "fre 0,0,0", 3, false},
    {"from_zero_hz", "SIG1,1,0,1m,-20\nR1,1,0,1K\nRC1,1,2,100,1u\nR3,1,2,10K\nR2,2,0,470\nP1,2,0,1K,10n\n", "fre 0,10K,1K", 2,
     false},
};

class SpiceAgainstNgspice : public testing::TestWithParam<Case> {};

TEST_P(SpiceAgainstNgspice, EveryPointAgrees) {
  // Has to stand in the test body: GTEST_SKIP returns from the function it is in, so inside a
  // helper the test would carry on.
  SKIP_WITHOUT_NGSPICE();
  check_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Circuits, SpiceAgainstNgspice, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// The worked examples' circuits: the entry lines of their sessions, the sweeps they use
// (a frequency sweep over the carrier or the pulse's band for the waveform examples).
struct Example {
  const char* dir;
  int block;          // which "new" ... "END" of the session
  const char* sweep;
  int node;
  bool impedance;
};

const Example kExamples[] = {
    {"rc_lowpass", 0, "fre 100,10K,-21", 1, false},
    {"rlc_bandpass", 0, "fre 9K,11K,100", 1, false},
    {"rlc_bandpass", 0, "fre 9792.7535,10211.6325,209.43951", 1, false},
    {"ce_amplifier", 0, "fre 100,100M,-7", 2, false},
    {"ce_amplifier", 0, "fre 100,100M,-7", 1, false},
    {"opamp_lowpass", 0, "fre 10,100K,-5", 2, false},
    {"transformer", 0, "fre 10,100K,-9", 2, false},
    {"transformer", 0, "fre 10,100K,-9", 1, false},
    {"quarter_wave_stub", 0, "imp 96M,104M,1M", 1, true},
    {"quarter_wave_stub", 1, "imp 96M,104M,1M", 1, true},
    {"am_tuned_envelope", 0, "fre 900K,1.1M,-41", 1, false},
    {"pulse_lowpass", 0, "fre 1K,1M,-31", 1, false},
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.dir << " " << e.sweep << " node " << e.node; }

class SpiceExamples : public testing::TestWithParam<Example> {};

TEST_P(SpiceExamples, EveryPointAgrees) {
  SKIP_WITHOUT_NGSPICE();
  const Example& e = GetParam();
  std::string circuit =
      spice_test::session_block(transcript::read_file(std::string(SOURCE_DIR) + "/examples/" + e.dir + "/session.txt"), e.block);
  ASSERT_FALSE(circuit.empty());
  check_case({e.dir, circuit.c_str(), e.sweep, e.node, e.impedance});
}

INSTANTIATE_TEST_SUITE_P(Worked, SpiceExamples, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example>& p) {
                           // A directory can occur in several rows, so the index keeps the names
                           // unique: rlc_bandpass_1 and rlc_bandpass_2.
                           return std::string(p.param.dir) + "_" + std::to_string(p.index);
                         });

}  // namespace

namespace {

// Random ladders whose nodes sit behind series capacitors (no DC path of their own), with
// lossy inductors and capacitors, lines and parallel inductors: ngspice must solve an
// operating point for them first, and every point must still be there and agree.
std::string random_circuit(unsigned seed, int nodes) {
  unsigned state = seed * 2654435761u + 12345u;
  auto next = [&state](unsigned n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  const char* values[] = {"1", "2.2", "4.7", "6.8"};
  auto value = [&](const char* unit) { return std::string(values[next(4)]) + unit; };
  std::string c = "SIG1,1,0,1m,30\nR1,1,0,1K\n";
  int count = 0;
  auto name = [&count](const char* code) { return std::string(code) + std::to_string(++count); };
  for (int n = 2; n <= nodes; ++n) {
    const int from = 1 + static_cast<int>(next(static_cast<unsigned>(n - 1)));
    const std::string a = std::to_string(from), b = std::to_string(n);
    switch (next(4)) {
      case 0: c += name("C") + "," + a + "," + b + "," + value("n") + "\n"; break;
      case 1: c += name("LQ") + "," + a + "," + b + "," + value("m") + ",40\n"; break;
      case 2: c += name("RC") + "," + a + "," + b + ",100," + value("n") + "\n"; break;
      default:  // lossy, or so nearly lossless that the netlist leaves its loss out
        c += name("Z") + "," + a + "," + b + ",0\n75,0.8\n" + value("K") + (next(2) ? ",3\n" : ",1n\n");
        break;
    }
    switch (next(5)) {
      case 0: c += name("C") + "," + b + ",0," + value("n") + "\n"; break;
      case 1: c += name("CQ") + "," + b + ",0," + value("n") + ",50\n"; break;
      case 2: c += name("L") + "," + b + ",0," + value("m") + "\n" + name("L") + "," + b + ",0," + value("m") + "\n"; break;
      case 3: c += name("R") + "," + b + ",0," + value("K") + "\n"; break;
      default: break;  // only the series branch: a node with no DC path at all
    }
  }
  return c;
}

class SpiceRandomFloating : public testing::TestWithParam<unsigned> {};

TEST_P(SpiceRandomFloating, EveryPointAgrees) {
  SKIP_WITHOUT_NGSPICE();
  const std::string circuit = random_circuit(GetParam(), 5);
  const std::string name = "random_" + std::to_string(GetParam());
  check_case({name.c_str(), circuit.c_str(), GetParam() % 2 ? "fre 1K,1M,-19" : "fre 2K,50K,4K", 5, false});
}

INSTANTIATE_TEST_SUITE_P(Seeds, SpiceRandomFloating, testing::Range(1u, 25u));

}  // namespace
