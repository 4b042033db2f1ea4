// Tolerances, worst case, Monte Carlo and yield: the generator's bits pinned, closed forms
// of an RC low-pass and a parallel RLC band-pass, the search against every vertex, output
// that does not depend on --jobs, and every bad --tol, --mc and --mask refused.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "analysis/random.h"
#include "analysis/tolerance.h"
#include "circuit/program.h"
#include "tests/zentaplot/zentaplot_support.h"
#include "zentaplot/suite.h"
#include "zentaplot/tolerance_run.h"

namespace {

using zptest::Scratch;

// The first outputs of splitmix64 from state 0 are the generator's published reference
// values; xoshiro256** from them and the polar normals are pinned here so that every
// processor and C library gives these bits (the tests run on x86-64 and under aarch64).
TEST(ToleranceRandom, GeneratorBitsArePinned) {
  std::uint64_t state = 0;
  EXPECT_EQ(za::splitmix64(state), 0xE220A8397B1DCDAFu);
  EXPECT_EQ(za::splitmix64(state), 0x6E789E6AA1B965F4u);
  EXPECT_EQ(za::splitmix64(state), 0x06C45D188009454Fu);
  EXPECT_EQ(za::splitmix64(state), 0xF88BB8A8724C81ECu);
  state = 0;
  za::Xoshiro256 g = za::seeded_generator(state);
  std::string got;
  char buf[40];
  for (int i = 0; i < 3; ++i) std::snprintf(buf, sizeof buf, "%016llx ", static_cast<unsigned long long>(za::next(g))), got += buf;
  for (int i = 0; i < 3; ++i)
    std::snprintf(buf, sizeof buf, "%016llx ", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(za::normal(g)))),
        got += buf;
  EXPECT_EQ(got, "99ec5f36cb75f2b4 bf6e1f784956452a 1a5f849d4933e6e0 bfe21701609af1de 3fbd9e03088cbdcb 400150baa232f6ae ");
}

// The own logarithm within 2 units in the last place of the C library's over a wide range,
// subnormals and exact powers of 2 included.
TEST(ToleranceRandom, NaturalLogMatchesLibraryToTwoUlps) {
  for (double x : {1.0, 2.0, 0.5, 1.0 + 0x1p-52, 1.0 - 0x1p-53, 1.4142135623730951, 0.7071067811865476, 3.0, 10.0, 1e-300,
                   4.9406564584124654e-324, 1e300, 0.123456789, 7.5e-13, 12345.678}) {
    const double want = std::log(x), got = za::natural_log(x);
    EXPECT_LE(std::fabs(got - want), 2.0 * std::fabs(std::nextafter(want, 2.0 * want + 1.0) - want) + 1e-300) << x;
  }
  EXPECT_EQ(za::natural_log(1.0), 0.0);
  EXPECT_TRUE(std::isnan(za::natural_log(0.0)));
  EXPECT_TRUE(std::isnan(za::natural_log(-1.0)));
}

// Wilson's interval worked by hand: 973 in 1000 is 0.97120 +- 0.01019; none and all of 10
// keep to 0..1 with the other end at 1/(1 + z^2/n) and its complement.
TEST(ToleranceYield, WilsonInterval) {
  double lo, hi;
  za::wilson_interval(973, 1000, lo, hi);
  EXPECT_NEAR(lo, 0.96101, 5e-5);
  EXPECT_NEAR(hi, 0.98139, 5e-5);
  za::wilson_interval(0, 10, lo, hi);
  EXPECT_EQ(lo, 0.0);
  EXPECT_NEAR(hi, 0.2775, 5e-4);
  za::wilson_interval(10, 10, lo, hi);
  EXPECT_NEAR(lo, 0.7225, 5e-4);
  EXPECT_NEAR(hi, 1.0, 1e-15);
}

TEST(ToleranceYield, MaskInterpolatesInLogFrequency) {
  std::vector<za::MaskRow> mask;
  ASSERT_EQ(za::parse_mask("frequency_Hz,db_min,db_max\n100,-10,0\n10000,-30,\n", mask), "");
  double lo, hi;
  za::mask_bounds(mask, 1000.0, lo, hi);
  EXPECT_NEAR(lo, -20.0, 1e-12);  // halfway in log frequency
  EXPECT_TRUE(std::isnan(hi));    // one row without the bound: none between them
  za::mask_bounds(mask, 100.0, lo, hi);
  EXPECT_EQ(lo, -10.0);
  EXPECT_EQ(hi, 0.0);
  za::mask_bounds(mask, 50.0, lo, hi);  // outside the rows
  EXPECT_TRUE(std::isnan(lo) && std::isnan(hi));
}

// Bins worked by hand: ceil(sqrt(n)) of them (at most 40), a value on an inner edge in the
// bin above it, the greatest in the last, NaN left out, one bin for equal values.
TEST(ToleranceHistogram, BinsAndEdges) {
  const double nan = std::nan("");
  struct Case {
    std::vector<double> values;
    std::vector<std::size_t> counts;
    double width;
  };
  const std::vector<Case> cases = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 2, 2, 3}, 2.25},        // edges 0, 2.25, 4.5, 6.75, 9
      {{0, 2, 4, 6, 6, 6, 6, 6, 6}, {1, 1, 7}, 2.0},                // 2 and 4 on inner edges
      {{nan, 5, 1, nan, 3, 2}, {2, 2}, 2.0},                        // four numbers: two bins
      {{-3.5, -3.5, -3.5}, {3}, 0.0},
      {{7.0}, {1}, 0.0},
      {{nan, nan}, {}, 0.0},
      {{}, {}, 0.0},
  };
  for (const Case& c : cases) {
    const za::Histogram h = za::histogram(c.values);
    EXPECT_EQ(h.count, c.counts) << ::testing::PrintToString(c.values);
    EXPECT_EQ(h.width, c.width) << ::testing::PrintToString(c.values);
  }
  std::vector<double> many;
  for (int i = 0; i < 10000; ++i) many.push_back(std::sin(i));
  const za::Histogram h = za::histogram(many);
  ASSERT_EQ(h.count.size(), za::kMostBins);
  std::size_t total = 0;
  for (std::size_t j = 0; j < h.count.size(); ++j) {
    total += h.count[j];
    std::size_t inside = 0;  // counted again from the edges
    for (double v : many)
      inside += v >= za::bin_edge(h, j) && (v < za::bin_edge(h, j + 1) || (j + 1 == h.count.size() && v <= h.high));
    EXPECT_EQ(h.count[j], inside) << j;
  }
  EXPECT_EQ(total, many.size());
}

// ---------------------------------------------------------------------------------------
// Circuits

// 1 mA into R || C, V = I R / (1 + j w R C): a low-pass of 0 dB with its corner at
// 1/(2 pi 1k 1u) = 159.155 Hz; and a parallel RLC band-pass at 10 kHz (peak 15 V in 15 kOhm).
constexpr const char* kLowPass = "new\nSIG1,1,0,1m\nR1,1,0,1K\nC1,1,0,1u\nEND\nwri RC\nexi\n";
constexpr const char* kCorner = "159.154943,318.309886,159.154943";  // the corner and twice it
constexpr const char* kBandPass = "new\nSIG1,1,0,1m\nR1,1,0,15K\nL1,1,0,10m\nC1,1,0,25.330296n\nEND\nwri BP\nexi\n";

struct Loaded {
  zp::suite::Circuit circuit;
  zp::Response nominal;
  za::Circuit c;
  std::shared_ptr<const void> delay;
};

void load(const Scratch& s, const char* name, const char* sweep, const char* tol, Loaded& out) {
  zp::CircuitInfo info;
  ASSERT_EQ(zp::suite::load_circuit((s / name).string(), out.circuit, info), "");
  ASSERT_EQ(zp::suite::set_sweep(out.circuit, sweep), "");
  ASSERT_EQ(zp::suite::solve(out.circuit, zp::Kind::response, out.nominal), "");
  out.c = zp::tolerance_circuit(out.circuit, out.nominal);
  out.delay = zp::add_exact_delay(out.c);
  ASSERT_EQ(za::parse_tolerances(tol, out.circuit.program->branches, out.c.parameters, out.c.toleranced), "");
}

// Monte Carlo of R1 and C1 at 0.1 %, uniform: at the corner d dB / d ln R = +10/ln 10 and
// d dB / d ln C = -10/ln 10, so sigma = 4.3429 sqrt(2 t^2 / 3) = 3.546e-3 dB, and the mean is
// the nominal level.
TEST(ToleranceMonteCarlo, SigmaMatchesFirstOrder) {
  Scratch s("tol-sigma");
  s.zenta(kLowPass);
  Loaded l;
  load(s, "RC.ZCI", kCorner, "R1=0.1%,C1=0.1%", l);
  ASSERT_EQ(l.c.toleranced.size(), 2u);
  std::vector<za::Quantities> samples;
  ASSERT_EQ(za::monte_carlo(l.c, 5, 4000, za::Distribution::uniform, 4, samples), za::EvalStatus::ok);
  std::vector<double> db;
  for (const za::Quantities& q : samples) db.push_back(q.level[0]);
  const za::Statistics st = za::statistics(db);
  const double sigma = 20.0 / std::log(10.0) * 0.5 * std::sqrt(2.0 * 1e-6 / 3.0);
  EXPECT_NEAR(st.std, sigma, 0.05 * sigma);  // sigma's sampling error is 1.1 % at 4000
  EXPECT_NEAR(st.mean, l.nominal.db[0], 4.0 * sigma / std::sqrt(4000.0));
  EXPECT_LE(st.max - st.min, 2.0 * 2.0 * 4.3429 * 0.001 * 1.01);  // no sample outside the box
  // Gauss: sigma of each value tol / 3, truncated at 3 sigma (variance 0.9733 of untruncated).
  ASSERT_EQ(za::monte_carlo(l.c, 5, 4000, za::Distribution::gauss, 4, samples), za::EvalStatus::ok);
  db.clear();
  for (const za::Quantities& q : samples) db.push_back(q.level[0]);
  const double gauss_sigma = 20.0 / std::log(10.0) * 0.5 * std::sqrt(2.0 * 0.9733) * 1e-3 / 3.0;
  EXPECT_NEAR(za::statistics(db).std, gauss_sigma, 0.05 * gauss_sigma);
}

// The search alone finds every vertex's extreme where the response is monotonic in each
// value (the low-pass), and the peak inside the box of the band-pass, marked as interior:
// max |V| = 1 mA x 15.15 kOhm at R1+ with L C on 1/(2 pi 10 kHz)^2.
TEST(ToleranceWorst, SearchMeetsVerticesAndFindsInteriorPeak) {
  Scratch s("tol-worst");
  s.zenta(kLowPass);
  s.zenta(kBandPass);
  Loaded l;
  load(s, "RC.ZCI", "10,10K,-9", "R=1%,C=5%", l);
  std::vector<za::WorstPoint> search, every;
  ASSERT_EQ(za::worst_case(l.c, {false, 1}, search), za::EvalStatus::ok);
  ASSERT_EQ(za::worst_case(l.c, {true, 3}, every), za::EvalStatus::ok);
  for (std::size_t i = 0; i < search.size(); ++i)
    for (int k = 0; k < za::kQuantityCount; ++k) {
      const za::Extreme &a = search[i].extreme[k], &b = every[i].extreme[k];
      EXPECT_NEAR(a.low, b.low, 1e-9 * std::fabs(b.low) + 1e-15) << i << " " << k;
      EXPECT_NEAR(a.high, b.high, 1e-9 * std::fabs(b.high) + 1e-15) << i << " " << k;
      EXPECT_EQ(za::point_name(l.c, a.low_at).find('@'), std::string::npos);
    }
  EXPECT_EQ(za::point_name(l.c, every[8].extreme[0].low_at), "R1- C1+");  // 10 kHz: least R, most C

  Loaded b;
  load(s, "BP.ZCI", "10K,20K,10K", "R1=1%,L1=2%,C1=5%", b);
  ASSERT_EQ(za::worst_case(b.c, {true, 2}, every), za::EvalStatus::ok);
  EXPECT_NEAR(every[0].extreme[0].high, 20.0 * std::log10(15.15), 1e-7);
  const std::string name = za::point_name(b.c, every[0].extreme[0].high_at);
  EXPECT_EQ(name.rfind("R1+ ", 0), 0u) << name;
  EXPECT_NE(name.find('@'), std::string::npos) << name;
  // Every vertex is off the peak: the vertices alone fall short of it.
  std::vector<za::WorstPoint> vertices_only = every;
  za::Circuit only_r = b.c;
  ASSERT_EQ(za::parse_tolerances("R1=1%", b.circuit.program->branches, only_r.parameters, only_r.toleranced), "");
  ASSERT_EQ(za::worst_case(only_r, {true, 1}, vertices_only), za::EvalStatus::ok);
  EXPECT_LT(vertices_only[0].extreme[0].high, every[0].extreme[0].high + 1e-9);
}

// Every sample of a circuit of ordinary branches and macromodels (a transformer, a line,
// an op-amp), all values toleranced, batched through reused lane tables, has the bits of
// its own table made afresh: the nominal copied and every value set by set_parameters.
TEST(ToleranceMonteCarlo, SamplesMatchTablesSetAfresh) {
  Scratch s("tol-afresh");
  s.zenta("new\nSIG1,1,0,1m\nR1,1,0,1K\nC1,1,2,1u\nLQ1,2,0,10m,50\nRL1,2,3,10,1m\nT1,3,0,0,4\n1m,2\n0.5\nR2,4,0,1K\n"
          "Z1,4,5,0\n50,0.7\n10,1\nR3,5,0,50\nO1,5,6,6,0\n100,1M\n1M,75\nR4,6,0,10K\nEND\nwri ALL\nexi\n");
  Loaded l;
  load(s, "ALL.ZCI", "100,1M,-7", "R=1%,C=5%,LQ1=2%,RL1=3%,T1=1%,Z1=2%,O1=1%", l);
  const std::size_t n = l.c.toleranced.size();
  ASSERT_EQ(n, 4u + 1 + 2 + 2 + 3 + 4 + 4);  // R1 to R4, C1, LQ1, RL1, T1, Z1, O1
  constexpr std::size_t kSamples = 10;  // lanes 0 and 1 take three samples each
  std::vector<std::vector<double>> u;
  for (std::size_t i = 0; i < kSamples; ++i) u.push_back(za::sample_deviations(7, i, n, za::Distribution::uniform));
  std::vector<za::Quantities> batched(kSamples);
  const za::ScratchPointer scratch = za::make_scratch(l.c);
  ASSERT_EQ(za::evaluate_samples(l.c, *scratch, u, 0, l.c.freq.size(), batched), za::EvalStatus::ok);
  for (std::size_t i = 0; i < kSamples; ++i) {
    zenta::BranchTable table = *l.c.nominal;
    std::vector<za::ParameterValue> values;
    for (std::size_t j = 0; j < n; ++j) {
      const za::Parameter& p = l.c.parameters[l.c.toleranced[j].parameter];
      values.push_back({p.slot, p.value_index, p.value * (1.0 + l.c.toleranced[j].tolerance * u[i][j])});
    }
    ASSERT_EQ(za::set_parameters(table, values, l.c.two_pi, l.c.degrees_per_radian), za::SetStatus::ok);
    za::Circuit alone = l.c;
    alone.nominal = &table;
    alone.toleranced.clear();
    std::vector<za::Quantities> want(1);
    const std::vector<std::vector<double>> none(1);
    ASSERT_EQ(za::evaluate_samples(alone, *za::make_scratch(alone), none, 0, alone.freq.size(), want), za::EvalStatus::ok);
    for (int k = 0; k < za::kQuantityCount; ++k)
      for (std::size_t p = 0; p < l.c.freq.size(); ++p) {
        const double a = za::quantity(batched[i], k)[p], b = za::quantity(want[0], k)[p];
        EXPECT_FALSE(std::isnan(b)) << i << " " << k << " " << p;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b)) << i << " " << k << " " << p;
      }
  }
}

// ---------------------------------------------------------------------------------------
// The command line

TEST(ToleranceCli, McBytesArePinnedAndJobsDoNotChangeThem) {
  Scratch s("tol-bytes");
  s.zenta(kLowPass);
  auto r = s.zentaplot("RC.ZCI --fre 100,1K,-3 --tol R=1%,C=5% --mc 5 --seed 42 --dist gauss --mc-samples --jobs 1 --no-svg");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string one = zptest::slurp(s / "RC-mc.csv");
  // Pinned: the same bytes from every compiler, C library and processor.
  EXPECT_EQ(one,
      "frequency_Hz,db_nominal,db_mean,db_std,db_min,db_p01,db_p50,db_p99,db_max,phase_deg_nominal,phase_deg_mean,phase_deg_std,phase_deg_min,phase_deg_p01,phase_deg_p50,phase_deg_p99,phase_deg_max,delay_s_nominal,delay_s_mean,delay_s_std,delay_s_min,delay_s_p01,delay_s_p50,delay_s_p99,delay_s_max,db_1,db_2,db_3,db_4,db_5\n"
      "100,-1.445070116205287,-1.4565858200373007,0.009706187612783012,-1.4692302746881767,-1.468965822092847,-1.456335018288395,-1.4452421659907946,-1.4450569261897768,-32.14190763534206,-32.12974534756749,0.09461339311252137,-32.258436954102976,-32.255080331601214,-32.13603419659356,-32.01884148726185,-32.01701317330279,0.0007169568003248979,0.0007168070141317495,1.1408335887562209e-06,0.0007154446193199938,0.0007154668191089307,0.0007168859917861633,0.000718315172116805,0.0007183554111917806,-1.4692302746881767,-1.4496879212152236,-1.4450569261897768,-1.4626189598049315,-1.456335018288395\n"
      "316.22776601683796,-6.944158017759007,-6.953551867945373,0.018522579049962472,-6.973966707846333,-6.973765580886682,-6.954405219000589,-6.930797380360199,-6.930412418694787,-63.284247907949336,-63.273275946466484,0.0843605446973733,-63.387885716050256,-63.384902373538566,-63.27901148715547,-63.17427060664921,-63.172634121320066,0.0002021083228643781,0.00020216502780045446,4.413891968835617e-07,0.00020156462099868625,0.0002015802827901193,0.00020213572389459126,0.00020268238201509621,0.0002026909096544749,-6.973966707846333,-6.968938533855047,-6.930412418694787,-6.9400364603301075,-6.954405219000589\n"
      "1000.0000000000001,-16.072235265805517,-16.08088626270834,0.02352648459939621,-16.103988596796334,-16.10398672154476,-16.082131737753073,-16.054022698854435,-16.053747748168504,-80.95693892096232,-80.95268050621613,0.032611153100488385,-80.99696693065464,-80.99581493256518,-80.95491476323896,-80.91439219189927,-80.91375873646578,2.4704523031857638e-05,2.4715754423723115e-05,8.610876501353266e-08,2.4598803773596638e-05,2.460184654696521e-05,2.4709867820245376e-05,2.481684153229569e-05,2.48185135169752e-05,-16.103988596796334,-16.103941715506984,-16.053747748168504,-16.060621515316804,-16.082131737753073\n");
  for (const char* extra : {"--mc 5 --seed 42 --dist gauss --mc-samples", "--worst"}) {
    std::string first;
    for (const char* jobs : {"1", "4"}) {
      r = s.zentaplot(std::string("RC.ZCI --fre 10,10K,-37 --tol R=1%,C=5% ") + extra + " --jobs " + jobs + " --no-svg -o J");
      ASSERT_EQ(r.status, 0) << r.out;
      const std::string text = zptest::slurp(s / (std::string(extra) == "--worst" ? "J-worst.csv" : "J-mc.csv"));
      if (first.empty()) first = text;
      else EXPECT_EQ(text, first) << extra;
    }
  }
}

TEST(ToleranceCli, YieldAndWorstAgainstMask) {
  Scratch s("tol-mask");
  s.zenta(kLowPass);
  // The corner is -3.01 dB at nominal; at R1- C1+ it is 20 log10 0.99 - 10 log10(1 + 1.0395^2)
  // = -3.269 dB. The mask bounds the corner alone (twice it is past its last row).
  std::ofstream(s / "mask.csv") << "frequency_Hz,db_min,db_max\n159.154943,-3.1,\n";
  auto r = s.zentaplot(std::string("RC.ZCI --fre ") + kCorner + " --tol R=1%,C=5% --mc 400 --worst --mask mask.csv --no-svg");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("worst case: fails the mask first at 159.154943 Hz, "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-3.26"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" at R1- C1+\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("yield "), std::string::npos) << r.out;
  std::ofstream(s / "wide.csv") << "frequency_Hz,db_min,db_max\n100,-20,0\n1000,-40,0\n";
  r = s.zentaplot("RC.ZCI --fre 100,1K,-5 --tol R=1%,C=5% --mc 50 --worst --mask wide.csv --no-svg");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("yield 100.0 % (50 of 50), 95 % interval 92.9\u2013100.0 %\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("worst case: the whole tolerance box meets the mask\n"), std::string::npos) << r.out;
}

TEST(ToleranceCli, BadOptionsAreRefused) {
  Scratch s("tol-bad");
  s.zenta(kLowPass);
  std::ofstream(s / "nohead.csv") << "100,-1,0\n";
  std::ofstream(s / "falls.csv") << "frequency_Hz,db_min,db_max\n1000,-1,0\n100,-1,0\n";
  std::ofstream(s / "letters.csv") << "frequency_Hz,db_min,db_max\n100,low,0\n";
  std::ofstream(s / "crossed.csv") << "frequency_Hz,db_min,db_max\n100,1,0\n";
  std::ofstream(s / "cells.csv") << "frequency_Hz,db_min,db_max\n100,1\n";
  const std::string run = "RC.ZCI --fre 10,1K,-3 ";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--tol R=1% ", "--tol needs --worst or --mc N"},
      {"--worst", "--worst needs --tol LIST"},
      {"--tol R=1 --worst", "the tolerance must be a percentage"},
      {"--tol R=0% --worst", "the tolerance must be a percentage"},
      {"--tol R=100% --worst", "the tolerance must be a percentage"},
      {"--tol R=-1% --worst", "the tolerance must be a percentage"},
      {"--tol R --worst", "is not KEY=P%"},
      {"--tol =1% --worst", "is not KEY=P%"},
      {"--tol R=1%,,C=1% --worst", "is not KEY=P%"},
      {"--tol X9=1% --worst", "X9 names no value of the circuit"},
      {"--tol R1.2=1% --worst", "R1 has no value 2"},
      {"--tol R=1%,R=2% --worst", "R given twice"},
      {"--tol R=1% --mc 0", "--mc 0: give the number of samples"},
      {"--tol R=1% --mc x", "--mc x: give the number of samples"},
      {"--tol R=1% --mc", "--mc needs a value"},
      {"--tol R=1% --mc 5 --dist normal", "--dist normal: give uniform or gauss"},
      {"--tol R=1% --mc 5 --seed -1", "--seed -1: give a whole number"},
      {"--tol R=1% --mc 5 --jobs 0", "--jobs 0: give a number of threads"},
      {"--tol R=1% --worst --seed 3", "--seed needs --mc N"},
      {"--tol R=1% --worst --mask none.csv", "--mask none.csv: cannot open it"},
      {"--tol R=1% --worst --mask nohead.csv", "line 1: the header must be"},
      {"--tol R=1% --worst --mask falls.csv", "line 3: the frequencies must rise"},
      {"--tol R=1% --worst --mask letters.csv", "line 2: a bound must be a number"},
      {"--tol R=1% --worst --mask crossed.csv", "line 2: db_min is above db_max"},
      {"--tol R=1% --worst --mask cells.csv", "line 2: three cells a row"},
      {"--mask cells.csv", "--mask needs --worst or --mc N"},
  };
  for (const auto& [args, said] : cases) {
    const auto r = s.zentaplot(run + args);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
    EXPECT_NE(r.out.find("zentaplot: "), std::string::npos) << args;
    EXPECT_NE(r.out.find(said), std::string::npos) << args << "\n" << r.out;
  }
}

// The RC low-pass's extremes by hand: phase = -atan(w R C) is lowest at R+ C+; the delay
// R C / (1 + (w R C)^2) rises with R C below the corner (10 Hz) and falls above it (10 kHz).
TEST(ToleranceCli, WorstCsvNamesTheVerticesOfEveryExtreme) {
  Scratch s("tol-vertices");
  s.zenta(kLowPass);
  auto r = s.zentaplot("RC.ZCI --fre 10,10K,10K --tol R=1%,C=5% --worst --no-svg");
  ASSERT_EQ(r.status, 0) << r.out;
  auto rows = zptest::csv_rows(zptest::slurp(s / "RC-worst.csv"));
  ASSERT_EQ(rows.size(), 3u);
  const std::vector<std::string> head(rows[0].begin() + 8, rows[0].end());
  EXPECT_EQ(head, (std::vector<std::string>{"low_vertex", "high_vertex", "phase_low_vertex", "phase_high_vertex",
                                            "delay_low_vertex", "delay_high_vertex"}));
  EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 8, rows[1].end()),
            (std::vector<std::string>{"R1- C1+", "R1+ C1-", "R1+ C1+", "R1- C1-", "R1- C1-", "R1+ C1+"}));
  EXPECT_EQ(std::vector<std::string>(rows[2].begin() + 8, rows[2].end()),
            (std::vector<std::string>{"R1- C1+", "R1+ C1-", "R1+ C1+", "R1- C1-", "R1+ C1+", "R1- C1-"}));
  // An impedance: |Z| of R || C at 10 kHz, its phase, and no delay.
  // And the delay's extremes themselves, RC at 0.99 x 0.95 ms and 1.01 x 1.05 ms.
  for (const auto& [row, f] : {std::pair{1, 10.0}, std::pair{2, 10010.0}}) {
    const double w = 2.0 * M_PI * f;
    auto tau = [&](double rc) { return rc / (1.0 + w * w * rc * rc); };
    const double a = tau(0.99 * 0.95e-3), b = tau(1.01 * 1.05e-3);
    EXPECT_NEAR(std::stod(rows[row][6]), std::min(a, b), 1e-9 * a) << f;
    EXPECT_NEAR(std::stod(rows[row][7]), std::max(a, b), 1e-9 * a) << f;
  }
  r = s.zentaplot("RC.ZCI --fre 10K,20K,10K --imp --tol R=1%,C=5% --worst --no-svg -o Z");
  ASSERT_EQ(r.status, 0) << r.out;
  rows = zptest::csv_rows(zptest::slurp(s / "Z-worst.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(rows[0].begin() + 6, rows[0].end()),
            (std::vector<std::string>{"low_vertex", "high_vertex", "phase_low_vertex", "phase_high_vertex"}));
  EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 6, rows[1].end()),
            (std::vector<std::string>{"R1- C1+", "R1+ C1-", "R1+ C1+", "R1- C1-"}));
}

// --at with --mc: the histogram of the samples' dB at the nearest point, counted again here
// from every sample's dB in BASE-mc.csv, in the HTML report and the SVG; the yield and the
// worst case's verdict in the report as on standard output.
TEST(ToleranceCli, HistogramAtPointAndVerdictsInReport) {
  Scratch s("tol-histogram");
  s.zenta(kLowPass);
  std::ofstream(s / "mask.csv") << "frequency_Hz,db_min,db_max\n100,-3.3,0\n1000,-20,\n";
  const auto r = s.zentaplot("RC.ZCI --fre 100,1K,-5 --tol R=1%,C=5% --mc 50 --mc-samples --worst --mask mask.csv "
                             "--at 160 --html --seed 9");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string html = zptest::slurp(s / "RC.html");
  // The points are 100, 177.8, 316.2, 562.3, 1000 Hz: 177.8 is the nearest to 160.
  const auto rows = zptest::csv_rows(zptest::slurp(s / "RC-mc.csv"));
  ASSERT_EQ(rows.size(), 6u);
  const std::vector<std::string>& at = rows[2];
  const std::string heading = "<h2>Monte Carlo at " + at[0] + " Hz</h2>\n";
  ASSERT_NE(html.find(heading), std::string::npos) << html;
  std::vector<double> db;
  for (std::size_t k = at.size() - 50; k < at.size(); ++k) db.push_back(std::stod(at[k]));
  const double lo = *std::min_element(db.begin(), db.end()), hi = *std::max_element(db.begin(), db.end());
  const double width = (hi - lo) / 8;  // ceil(sqrt(50)) bins
  std::vector<int> count(8, 0);
  for (double v : db) ++count[std::min(7, static_cast<int>((v - lo) / width))];
  std::string table = html.substr(html.find(heading));
  table = table.substr(0, table.find("</table>"));
  std::size_t cells = 0;
  for (std::size_t at_row = table.find("<tr><td>"); at_row != std::string::npos; at_row = table.find("<tr><td>", at_row + 1)) {
    const std::size_t last = table.find("</td></tr>", at_row);
    const std::size_t open = table.rfind("<td>", last) + 4;
    ASSERT_LT(cells, 8u);
    EXPECT_EQ(std::stoi(table.substr(open, last - open)), count[cells]) << cells;
    ++cells;
  }
  EXPECT_EQ(cells, 8u);
  EXPECT_NE(table.find("<p class=\"meta\">50 samples; nominal " + at[1] + " dB, mean " + at[2]), std::string::npos) << table;
  // The verdicts, each line of standard output before the summary.
  const std::string report = html.substr(html.find("<h2>Yield and mask</h2>\n"));
  std::istringstream out(r.out);
  int verdicts = 0;
  for (std::string line; std::getline(out, line);) {
    if (line.rfind("zentaplot: ", 0) == 0) continue;
    EXPECT_NE(report.find("<p class=\"meta\">" + line + "</p>\n"), std::string::npos) << line;
    ++verdicts;
  }
  EXPECT_EQ(verdicts, 2) << r.out;
  const std::string svg = zptest::slurp(s / "RC.svg");
  EXPECT_NE(svg.find("Level at 177.828 Hz [dB]"), std::string::npos);
  EXPECT_NE(svg.find("Monte Carlo samples"), std::string::npos);
  // --at needs a run that uses it.
  const auto refused = s.zentaplot("RC.ZCI --fre 100,1K,-5 --at 160");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("--at needs --sens or --mc N"), std::string::npos) << refused.out;
}

}  // namespace
