// zentaplot against the real programs: its CSV against ZENTA's printed tables, the exact
// group delay against finite differences and closed forms, its SVG and HTML as XML and as
// a browser draws them, and its refusals of bad input.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "lib/eng_number.h"
#include "lib/fixed_format.h"
#include "zentaplot/cli.h"
#include "zentaplot/exact_delay.h"
#include "zentaplot/suite.h"
#include "zentaplot_support.h"

namespace {

namespace fs = std::filesystem;
using zptest::Scratch;

// Turns Hz into radians per second in the delay formulas, and is the full turn taken off or added
// when a phase difference wraps.
constexpr double kTwoPi = 6.283185307179586;

// Leaves RC.ZCI, RCS.ZSN (response) and RCZ.ZSN (impedance) in the scratch directory; the tests
// below rely on these names. The sweep has 21 points in equal ratios over two decades, so each
// step is a factor of 10^0.1 and the eleventh point falls on 1 kHz.
const char* kRcSession = R"(rem RC low-pass 1K, 159.15n: fc = 1 kHz
new
SIG1,1,0,1m
R1,1,0,1K
C1,1,0,159.15494n
END
wri RC
fre 100,10K,-21
prf
sav RCS
prz
sav RCZ
exi
)";

// The style is handed straight to the formatter. The row builders use 6 for frequencies and times,
// 5 for volts and group delay, and 4 for ohms, and a different style would no longer match the
// text on the screen.
std::string eng(double v, int style) { return zt::format_eng_value(v, style, zt::kStandardPrefixes); }

// Strips the margins from both sides of a comparison, so that indentation does not count but the
// spacing between columns still does. A line of spaces alone becomes an empty string.
std::string both_trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : zt::trim_right(s.substr(a));
}

// A set drops order and repeats, so a hit shows that ZENTA printed the line somewhere in the
// session, not at which place.
std::set<std::string> screen_lines(const std::string& screen) {
  std::set<std::string> lines;
  std::stringstream in(screen);
  for (std::string l; std::getline(in, l);) lines.insert(both_trimmed(l));
  return lines;
}

// An empty cell becomes NaN, which fails any EXPECT_NEAR or EXPECT_EQ it reaches, so a missing
// value cannot pass as 0.
double num(const std::string& cell) { return cell.empty() ? std::nan("") : std::stod(cell); }

// The row that ZENTA's table prints for a CSV row, with its five-column margin.
std::string response_row(const std::vector<std::string>& c, bool first) {
  // The level is cut toward zero to two decimals before it is formatted: -0.999 becomes -99.9,
  // then -99, then -0.99, where rounding would give -1.00. Without the cut, rows would differ from
  // the printed table in the last digit.
  std::string row = eng(num(c[0]), 6) + "Hz " + eng(num(c[1]), 5) + "V  " +
                    zt::format_f(std::trunc(num(c[2]) * 100.0) / 100.0, 8, 2) + " db" + zt::format_f(num(c[3]), 10, 2) +
                    " Deg";
  // The first row's delay cell is empty and num would turn it into NaN, so the column is left out
  // altogether.
  if (!first) row += eng(num(c[4]), 5) + "Sec";
  return both_trimmed(row);
}

// Needs no flag for the first row, since every impedance column is filled from the first point on.
// The phase is formatted as it stands, without the cut that response_row makes on the level.
std::string impedance_row(const std::vector<std::string>& c) {
  return both_trimmed(eng(num(c[0]), 6) + "Hz " + eng(num(c[1]), 4) + "Ohm " + zt::format_f(num(c[2]), 8, 2) +
                        " Deg " + eng(num(c[3]), 4) + "Ohm" + " " + eng(num(c[4]), 4) + "Ohm");
}

TEST(ZentaplotCsv, SolutionAndCircuitRunsGiveTheDigitsZentaPrints) {
  Scratch s("csv");
  // The session's output is kept for the comparison, while the files it wrote stay in the scratch
  // directory as input for the zentaplot runs below.
  const std::set<std::string> screen = screen_lines(s.zenta(kRcSession));
  // The first run reads results already saved, the second solves the circuit over the same sweep;
  // both must give the same printed rows. The second gets its own output name so that the two CSV
  // files stay apart.
  for (const char* args : {"RCS.ZSN", "RC.ZCI --fre 100,10K,-21 -o FROMZCI"}) {
    SCOPED_TRACE(args);
    auto r = s.zentaplot(args);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string csv = std::string(args).find("ZCI") != std::string::npos ? "FROMZCI.csv" : "RCS.csv";
    auto rows = zptest::csv_rows(zptest::slurp(s / csv));
    // One heading row and the 21 points of the sweep.
    ASSERT_EQ(rows.size(), 22u);
    EXPECT_EQ(rows[0][0], "frequency_Hz");
    EXPECT_EQ(rows[1][4], "");  // the first point has no group delay
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const std::string want = response_row(rows[i], i == 1);
      // The whole line is compared as text, so one differing digit in any printed column fails the
      // row.
      EXPECT_TRUE(screen.count(want)) << "not on ZENTA's screen: [" << want << "]";
    }
  }
  auto r = s.zentaplot("RCZ.ZSN");
  ASSERT_EQ(r.status, 0) << r.out;
  auto rows = zptest::csv_rows(zptest::slurp(s / "RCZ.csv"));
  ASSERT_EQ(rows.size(), 22u);
  EXPECT_EQ(rows[0][1], "Z_magnitude_Ohm");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::string want = impedance_row(rows[i]);
    EXPECT_TRUE(screen.count(want)) << "not on ZENTA's screen: [" << want << "]";
  }
  EXPECT_NE(r.out.find("wrote RCZ.csv, RCZ.svg (21 points)"), std::string::npos) << r.out;
}

// A circuit written by ZENTA from a session, loaded for solving.
struct Loaded {
  zp::suite::Circuit circuit;
  // Filled by load_circuit together with the circuit; the solving helpers below work from the
  // circuit alone.
  zp::CircuitInfo info;
};

// The session must write its circuit under the name EX. The result goes out through a parameter
// because ASSERT_EQ can only be used in a function returning void.
void load(const Scratch& s, const std::string& session, Loaded& out) {
  s.zenta(session);
  ASSERT_EQ(zp::suite::load_circuit((s / "EX.ZCI").string(), out.circuit, out.info), "");
}

// -dphi/domega from central differences of the suite's own solution, steps h and h / 2
// combined (Richardson) so that the step's error is of fourth order.
double difference_delay(const zp::suite::Circuit& c, double f, zp::Kind kind) {
  // Estimates the delay from the phases at f - h and f + h, so its leading error grows with the
  // square of h.
  auto central = [&](double h) {
    double m1, p1, m2, p2;
    EXPECT_TRUE(zp::suite::solve_point(c, f - h, kind, m1, p1));
    EXPECT_TRUE(zp::suite::solve_point(c, f + h, kind, m2, p2));
    double d = p2 - p1;
    // Brings a step across the ±180 degree seam back to the short way round: from -3.14 to 3.14
    // the raw difference is 6.28, which becomes about -0.003. This holds as long as the true phase
    // change over 2h stays below half a turn.
    if (d > M_PI) d -= kTwoPi;
    if (d < -M_PI) d += kTwoPi;
    return -d / (2.0 * h * kTwoPi);
  };
  // The step follows the frequency, 0.1 Hz at 1 kHz. At 0 Hz it would be zero and the quotient
  // undefined, so callers must skip that point.
  const double h = f * 1e-4;
  // If central(h) is off by e, central(h / 2) is off by about e / 4; four times the second minus
  // the first cancels e, and the division by 3 restores the scale.
  return (4.0 * central(h / 2.0) - central(h)) / 3.0;
}

// Works out the delay at each frequency of r, in one thread and in the order of r.freq. The
// response must come from the same circuit, because its kind and node choose what is
// differentiated.
std::vector<double> exact_delays(const Loaded& l, const zp::Response& r) {
  const zp::Network net = zp::suite::network(l.circuit);
  std::vector<double> out;
  const auto t = std::make_unique<zp::DelayTables>();
  const auto plan = std::make_unique<zenta::EquationPlan>();
  // The plan depends on the circuit and not on the frequency, so one plan serves the whole sweep.
  EXPECT_TRUE(zp::suite::plan_equations(l.circuit, *plan));
  for (double f : r.freq) {
    // Starts as NaN so that a call that leaves the value unset shows up in the comparisons.
    double d = std::nan("");
    // Puts this frequency's equations into the tables that the next call receives, so the two
    // calls must stay paired and in this order for every point.
    EXPECT_TRUE(zp::suite::equations(l.circuit, *plan, f, r.kind, t->reduction.table));
    EXPECT_TRUE(zp::exact_group_delay(net, *t, f, r.kind, r.node, d)) << f;
    out.push_back(d);
  }
  return out;
}

// Every worked example's circuit: its own equations rebuilt branch by branch equal the
// suite's, and the exact delay agrees with a finite difference to 1E-6.
TEST(ZentaplotExactDelay, AgreesWithFiniteDifferencesOnEveryExampleCircuit) {
  // Counted so that the test cannot pass by finding no examples; the check after the loop asks for
  // at least six.
  int circuits = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "examples")) {
    const fs::path session = entry.path() / "session.txt";
    if (!fs::exists(session)) continue;
    std::string text = zptest::slurp(session);
    std::string sweep;
    {
      std::stringstream in(text);
      // Takes the first sweep the example itself uses, of either command; both prefixes are four
      // characters long, so substr(4) leaves just the limits.
      for (std::string l; std::getline(in, l);)
        if (sweep.empty() && (l.rfind("fre ", 0) == 0 || l.rfind("imp ", 0) == 0)) sweep = l.substr(4);
    }
    if (sweep.empty()) sweep = "100,100K,-31";
    // The write command goes in before the last exi, so the circuit is saved as the session leaves
    // it. An earlier exi may only end a sub-mode such as wav.
    const std::size_t last = text.rfind("exi");
    ASSERT_NE(last, std::string::npos);
    text.insert(last, "wri EX\n");
    SCOPED_TRACE(entry.path().filename().string() + " over " + sweep);
    Scratch s("fd-" + entry.path().filename().string());
    Loaded l;
    load(s, text, l);
    ASSERT_EQ(zp::suite::set_sweep(l.circuit, sweep), "");
    // A circuit without a source (the stubs) is measured by its impedance.
    zp::Response r;
    zp::Kind kind = zp::Kind::response;
    // solve returns an empty string on success, so any message here switches to impedance. The
    // call that follows then fills r for the kind finally chosen.
    if (zp::suite::solve(l.circuit, kind, r) != "") kind = zp::Kind::impedance;
    ASSERT_EQ(zp::suite::solve(l.circuit, kind, r), "");
    const zp::Network net = zp::suite::network(l.circuit);
    std::vector<double> exact = exact_delays(l, r);
    double scale = 0.0;
    // The largest delay of the sweep sets an absolute allowance. Where the delay passes near zero,
    // a purely relative tolerance would shrink to nothing and the difference quotient's rounding
    // noise would fail the test.
    for (double d : exact) scale = std::max(scale, std::fabs(d));
    const auto theirs = std::make_unique<zenta::NodeMatrix>();
    const auto ours = std::make_unique<zenta::NodeMatrix>();
    const auto plan = std::make_unique<zenta::EquationPlan>();
    ASSERT_TRUE(zp::suite::plan_equations(l.circuit, *plan));
    const int n = net.node_count;
    for (std::size_t i = 0; i < r.freq.size(); ++i) {
      const double f = r.freq[i];
      // The difference quotient has no step at 0 Hz.
      if (f == 0.0) continue;
      ASSERT_TRUE(zp::suite::equations(l.circuit, *plan, f, kind, *theirs));
      ASSERT_TRUE(zp::build_network_equations(net, f, kind, r.node, false, *ours));
      // Rows and columns count from 1, and the columns run one past the node count so that the
      // extra column is compared as well.
      for (int row = 1; row <= n; ++row)
        for (int c = 1; c <= n + 1; ++c) {
          const zp::Complex a{theirs->re[row][c], theirs->im[row][c]}, b{ours->re[row][c], ours->im[row][c]};
          // Entries up to 1 in size may differ by 1e-12 in absolute terms, larger ones by that
          // fraction of their size.
          EXPECT_LE(std::abs(a - b), 1e-12 * std::max(1.0, std::abs(a))) << "entry " << row << "," << c << " at " << f;
        }
      const double fd = difference_delay(l.circuit, f, kind);
      // With a largest delay of 100 us, the second term allows 1e-13 s on top of the relative
      // 1e-6.
      EXPECT_NEAR(exact[i], fd, 1e-6 * std::fabs(fd) + 1e-9 * scale) << "at " << f << " Hz";
    }
    ++circuits;
  }
  EXPECT_GE(circuits, 6);
}

TEST(ZentaplotExactDelay, ClosedFormsOfAnRcLowPassAndAnLcTank) {
  {
    Scratch s("rc");
    Loaded l;
    load(s, "new\nSIG1,1,0,1m\nR1,1,0,1K\nC1,1,0,159.15494n\nEND\nwri EX\nexi\n", l);
    ASSERT_EQ(zp::suite::set_sweep(l.circuit, "10,100K,-41"), "");
    zp::Response r;
    ASSERT_EQ(zp::suite::solve(l.circuit, zp::Kind::response, r), "");
    const std::vector<double> exact = exact_delays(l, r);
    // The time constant, 159.15494 us.
    const double rc = 1e3 * 159.15494e-9;
    for (std::size_t i = 0; i < r.freq.size(); ++i) {
      const double w = kTwoPi * r.freq[i];
      // The phase is -atan(w rc), and this is its negative derivative. At 1 kHz w rc is 1, so the
      // delay is half the time constant, about 79.6 us.
      const double want = rc / (1.0 + w * w * rc * rc);
      EXPECT_NEAR(exact[i], want, 1e-6 * want) << r.freq[i];
    }
  }
  {
    // Parallel R, L, C fed by a current source: Q = R sqrt(C / L) = 50 at 31.6 kHz.
    Scratch s("lc");
    Loaded l;
    load(s, "new\nSIG1,1,0,1m\nR1,1,0,10K\nL1,1,0,1m\nC1,1,0,25.330296n\nEND\nwri EX\nexi\n", l);
    // In equal ratios the middle of 101 points is sqrt(25K x 40K) = 31.623 kHz, which is the
    // tank's resonance, so the sweep samples the peak itself.
    ASSERT_EQ(zp::suite::set_sweep(l.circuit, "25K,40K,-101"), "");
    zp::Response r;
    ASSERT_EQ(zp::suite::solve(l.circuit, zp::Kind::response, r), "");
    const std::vector<double> exact = exact_delays(l, r);
    const double R = 1e4, L = 1e-3, C = 25.330296e-9;
    double peak = 0.0;
    for (std::size_t i = 0; i < r.freq.size(); ++i) {
      const double w = kTwoPi * r.freq[i];
      // The net susceptance of C and L, zero at resonance. The phase is -atan(R b), and the next
      // line is its negative derivative with respect to w.
      const double b = w * C - 1.0 / (w * L);
      const double want = R * (C + 1.0 / (w * w * L)) / (1.0 + R * R * b * b);
      EXPECT_NEAR(exact[i], want, 1e-6 * want) << r.freq[i];
      peak = std::max(peak, exact[i]);
    }
    // With b = 0 and 1 / (w w L) = C the formula above reduces to 2 R C, here about 507 us.
    EXPECT_NEAR(peak, 2.0 * R * C, 2.0 * R * C * 1e-3);  // 2Q / omega0 at resonance
  }
}

// A sweep long enough to be shared among threads: the CSV's exact delay at every point is
// the one worked out point by point in one thread, to the last bit, and none is missing.
TEST(ZentaplotExactDelay, SharedSweepAsWorkedOutPointByPoint) {
  // An RLC ladder of eight sections, a lossy resonance in each.
  std::string session = "new\nSIG1,1,0,1m\n";
  // Section k runs through a resistor from node k to node k + 1, with L and C from there to
  // ground. The values change with k so that the resonances fall at different frequencies.
  for (int k = 1; k <= 8; ++k) {
    const std::string a = std::to_string(k), b = std::to_string(k + 1);
    session += "R" + a + "," + a + "," + b + "," + std::to_string(100 * k) + "\n";
    session += "L" + a + "," + b + ",0," + std::to_string(k) + "m\n";
    session += "C" + a + "," + b + ",0," + std::to_string(10 + k) + "n\n";
  }
  session += "END\nwri EX\n\nexi\n";
  Scratch s("shared");
  Loaded l;
  load(s, session, l);
  // One sweep of 200 points in equal ratios and one of 150 points in equal steps, so both kinds of
  // spacing are covered.
  for (const char* sweep : {"100,1M,-200", "1K,150K,1K"}) {
    SCOPED_TRACE(sweep);
    ASSERT_EQ(s.zentaplot(std::string("EX.ZCI --no-svg --fre ") + sweep).status, 0);
    const auto rows = zptest::csv_rows(zptest::slurp(s / "EX.csv"));
    ASSERT_EQ(zp::suite::set_sweep(l.circuit, sweep), "");
    zp::Response r;
    ASSERT_EQ(zp::suite::solve(l.circuit, zp::Kind::response, r), "");
    const std::vector<double> exact = exact_delays(l, r);
    ASSERT_GE(exact.size(), 150u);
    ASSERT_EQ(rows.size(), exact.size() + 1);
    for (std::size_t i = 0; i < exact.size(); ++i) {
      // Checked before the number is read, so that a missing delay is reported as such and not as
      // a difference in NaN bits.
      ASSERT_FALSE(rows[i + 1][5].empty()) << "point " << i;
      // Comparing bit patterns leaves no tolerance. It also requires the CSV to carry enough
      // digits for the text to read back as the very same double.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(num(rows[i + 1][5])), std::bit_cast<std::uint64_t>(exact[i])) << "point " << i;
    }
  }
}

// --- SVG and HTML ----------------------------------------------------------------------

struct Tick {
  double pos;  // x of an x tick, y of a y tick (the label sits 4 below its line)
  std::string label;
};

// Reads the points attribute of a curve: "10,20 30,40" gives the pairs (10, 20) and (30, 40).
std::vector<std::pair<double, double>> points_of(const std::string& list) {
  std::vector<std::pair<double, double>> out;
  std::stringstream in(list);
  for (std::string p; in >> p;) {
    const std::size_t comma = p.find(',');
    out.push_back({std::stod(p.substr(0, comma)), std::stod(p.substr(comma + 1))});
  }
  return out;
}

// The ticks and the curve named `label` of panel `panel` (1 from the top).
void panel_parts(const std::vector<zptest::Element>& els, int panel, const std::string& label, std::vector<Tick>& xt,
                 std::vector<Tick>& yt, std::vector<std::pair<double, double>>& curve) {
  int current = 0;
  for (const auto& e : els) {
    // Panels are told apart by counting their opening groups in document order; what follows one
    // belongs to it until the next opens.
    if (e.name == "g" && e.attr.count("class") && e.attr.at("class") == "panel") ++current;
    if (current != panel) continue;
    const std::string cls = e.attr.count("class") ? e.attr.at("class") : "";
    if (cls == "xtick") xt.push_back({std::stod(e.attr.at("x")), e.text});
    if (cls == "ytick") yt.push_back({std::stod(e.attr.at("y")) - 4.0, e.text});
    // The label is matched by its beginning, and once a curve has been taken later matches are
    // ignored. Results are appended, so callers pass empty vectors.
    if (cls == "curve" && e.attr.at("data-label").rfind(label, 0) == 0 && curve.empty()) curve = points_of(e.attr.at("points"));
  }
}

// A missing label is recorded as a failure but does not stop the test; the 0 returned only lets
// the caller go on.
double tick_at(const std::vector<Tick>& ticks, const std::string& label) {
  for (const Tick& t : ticks)
    if (t.label == label) return t.pos;
  ADD_FAILURE() << "no tick " << label;
  return 0.0;
}

TEST(ZentaplotSvg, WellFormedDeterministicAndDrawnOnItsTicks) {
  Scratch s("svg");
  s.zenta(kRcSession);
  ASSERT_EQ(s.zentaplot("RC.ZCI --fre 100,10K,-21 --html").status, 0);
  const std::string svg = zptest::slurp(s / "RC.svg");
  ASSERT_EQ(s.zentaplot("RC.ZCI --fre 100,10K,-21 --html -o AGAIN").status, 0);
  EXPECT_EQ(svg, zptest::slurp(s / "AGAIN.svg"));  // the same input gives the same bytes
  std::vector<zptest::Element> els;
  ASSERT_EQ(zptest::parse_xml(svg, els), "");
  EXPECT_EQ(els[0].name, "svg");
  bool title = false;
  for (const auto& e : els)
    if (e.attr.count("class") && e.attr.at("class") == "title")
      title = e.text.find("RC") != std::string::npos && e.text.find("node 1") != std::string::npos;
  EXPECT_TRUE(title);
  auto rows = zptest::csv_rows(zptest::slurp(s / "RC.csv"));
  // Level panel: the 1 kHz point (row 11) sits on the "1K" tick, its dB between the ticks.
  std::vector<Tick> xt, yt;
  std::vector<std::pair<double, double>> level;
  panel_parts(els, 1, "level", xt, yt, level);
  ASSERT_EQ(level.size(), 21u);
  // Index 10 is the eleventh point, 100 Hz x 10^(10/10) = 1 kHz.
  EXPECT_NEAR(level[10].first, tick_at(xt, "1K"), 0.01);
  EXPECT_NEAR(level[0].first, tick_at(xt, "100"), 0.01);
  EXPECT_NEAR(level[20].first, tick_at(xt, "10K"), 0.01);
  const double y0 = tick_at(yt, "0"), y5 = tick_at(yt, "-5");
  for (int i : {0, 10, 20}) {
    const double db = num(rows[static_cast<std::size_t>(i + 1)][2]);
    // Two ticks fix the scale of the axis, and the point must lie on the line through them: -3.01
    // dB belongs 0.602 of the way from "0" to "-5". Levels below -5 dB are checked by extending
    // the same line.
    EXPECT_NEAR(level[static_cast<std::size_t>(i)].second, y0 + db / -5.0 * (y5 - y0), 0.02) << i;
  }
  // Group delay panel: the exact curve at 100 Hz, on the "0" and "50u" ticks.
  std::vector<Tick> dxt, dyt;
  std::vector<std::pair<double, double>> exact;
  panel_parts(els, 3, "exact", dxt, dyt, exact);
  ASSERT_EQ(exact.size(), 21u);
  const double d0 = tick_at(dyt, "0"), d50 = tick_at(dyt, "50u");
  // The delay at 100 Hz is about 157.6 us, so the point lies some 3.15 tick distances from "0".
  EXPECT_NEAR(exact[0].second, d0 + num(rows[1][5]) / 50e-6 * (d50 - d0), 0.02);

  const std::string html = zptest::slurp(s / "RC.html");
  std::vector<zptest::Element> hel;
  ASSERT_EQ(zptest::parse_xml(html, hel), "");
  int svgs = 0, tables = 0;
  for (const auto& e : hel) {
    // The report has to stand alone: no scripts, style links or image files.
    EXPECT_NE(e.name, "script");
    EXPECT_NE(e.name, "link");
    EXPECT_NE(e.name, "img");
    if (e.name == "svg") ++svgs;
    if (e.name == "table") ++tables;
    // No attribute may point to an outside address. The xmlns value is exempt because it is only a
    // name for the namespace and is never fetched.
    for (const auto& [k, v] : e.attr)
      if (k != "xmlns") {
        EXPECT_EQ(v.find("://"), std::string::npos) << e.name << " " << k << "=" << v;
      }
  }
  EXPECT_EQ(svgs, 1);
  EXPECT_EQ(tables, 2);  // the branch list and the values
  EXPECT_NE(html.find("<td>R1</td>"), std::string::npos);
  EXPECT_NE(html.find("707.11 mV"), std::string::npos);  // the table's own digits at 1 kHz
}

// The report as a browser draws it: each plot area holds curve pixels.
TEST(ZentaplotHtml, ChromiumDrawsThePlots) {
  const char* browser = nullptr;
  // The loop does not stop at the first hit, so chromium-browser is used when both exist.
  for (const char* b : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (fs::exists(b)) browser = b;
  if (browser == nullptr) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh chromium)";
  Scratch s("chromium");
  s.zenta(kRcSession);
  ASSERT_EQ(s.zentaplot("RC.ZCI --fre 100,10K,-21 --html --no-csv --no-svg").status, 0);
  // Chromium refuses to run as root with its sandbox on, hence the switch for uid 0. The profile
  // goes into the scratch directory, which keeps the run apart from the user's own settings.
  const std::string cmd = std::string(browser) + (getuid() == 0 ? " --no-sandbox" : "") +
                          " --headless --disable-gpu --no-first-run --disable-background-networking"
                          " --disable-component-update --disable-sync --user-data-dir=" +
                          (s / "profile").string() + " --window-size=900,1800 --screenshot=" + (s / "shot.png").string() +
                          " file://" + (s / "RC.html").string();
  auto r = transcript::run_in(s.dir, cmd);
  // Success is judged by the screenshot being there, not by the browser's exit status.
  ASSERT_TRUE(fs::exists(s / "shot.png")) << r.out;
  zptest::Image img;
  ASSERT_EQ(zptest::read_png(zptest::slurp(s / "shot.png"), img), "");
  ASSERT_EQ(img.width, 900);
  // Rows by their share of blue (#1f4e9c) and red (#c0392b) curve pixels: three plot
  // bands must each carry curves.
  auto near = [](const std::uint8_t* p, int r0, int g0, int b0) {
    return std::abs(p[0] - r0) < 40 && std::abs(p[1] - g0) < 40 && std::abs(p[2] - b0) < 40;
  };
  int blue = 0, red = 0;
  std::vector<int> curve_rows;
  for (int y = 0; y < img.height; ++y) {
    int on_row = 0;
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3];
      // Each match counts twice, for the colour's total and for the row; the row count decides
      // whether the row belongs to a band.
      if (near(p, 0x1f, 0x4e, 0x9c)) ++blue, ++on_row;
      if (near(p, 0xc0, 0x39, 0x2b)) ++red, ++on_row;
    }
    if (on_row > 0) curve_rows.push_back(y);
  }
  EXPECT_GT(blue, 400);
  EXPECT_GT(red, 400);
  // Curves reach over at least three separate bands of rows (the three panels).
  int bands = 0;
  // A gap of more than 25 rows without curve pixels starts a new band: rows 100, 101 and 130 make
  // two.
  for (std::size_t i = 0; i < curve_rows.size(); ++i)
    if (i == 0 || curve_rows[i] - curve_rows[i - 1] > 25) ++bands;
  EXPECT_GE(bands, 3);
}

// --- Waveforms --------------------------------------------------------------------------

TEST(ZentaplotWaveform, CoefficientsAndTheCircuitsTimeResponseAsZentaPrintsIt) {
  Scratch s("wave");
  // The one session writes the circuit and the pulse, then prints the time response that the
  // second zentaplot run has to reproduce.
  const std::string screen_text = s.zenta(
      "new\nSIG1,1,0,1m\nR1,1,0,1K\nC1,1,0,159.15494n\nEND\nwri RC\nwav\nSIGSHAPE\npul\n1m\n1n,500u,1n\nwri PULSE\nexi\n"
      "get PULSE\ntim 0,1m,100u\nprt\nexi\n");
  const std::set<std::string> screen = screen_lines(screen_text);
  auto r = s.zentaplot("PULSE.ZWF --html");
  ASSERT_EQ(r.status, 0) << r.out;
  auto rows = zptest::csv_rows(zptest::slurp(s / "PULSE.csv"));
  // A heading and 200 coefficients.
  ASSERT_EQ(rows.size(), 201u);
  EXPECT_EQ(rows[0][0], "coefficient");
  // Coefficient 1 of a half-duty pulse is its mean, 0.5, at 0 Hz; line 2 at 1 kHz.
  EXPECT_NEAR(num(rows[1][2]), 0.5, 1e-5);  // the 1 ns edges add 1E-6
  EXPECT_EQ(num(rows[1][1]), 0.0);
  // The pulse repeats every 1 ms, so its fundamental is 1 kHz.
  EXPECT_NEAR(num(rows[2][1]), 1000.0, 1e-6);
  // A half-duty wave between 0 and 1 has a fundamental of amplitude 2 / pi, about 0.6366.
  EXPECT_NEAR(num(rows[2][4]), 2.0 / M_PI, 1e-5);
  std::vector<zptest::Element> els;
  EXPECT_EQ(zptest::parse_xml(zptest::slurp(s / "PULSE.svg"), els), "");
  EXPECT_EQ(zptest::parse_xml(zptest::slurp(s / "PULSE.html"), els), "");

  r = s.zentaplot("RC.ZCI --fre 100,10K,-21 --wave PULSE.ZWF --tim 0,1m,100u");
  ASSERT_EQ(r.status, 0) << r.out;
  auto t = zptest::csv_rows(zptest::slurp(s / "RC-time.csv"));
  // A heading and the eleven times from 0 to 1 ms in steps of 100 us.
  ASSERT_EQ(t.size(), 12u);
  for (std::size_t i = 1; i < t.size(); ++i) {
    const std::string want = both_trimmed(eng(num(t[i][0]), 6) + "Sec" + eng(num(t[i][1]), 5) + "V");
    EXPECT_TRUE(screen.count(want)) << "not on ZENTA's screen: [" << want << "]";
  }
}

// --- Bad input -------------------------------------------------------------------------

TEST(ZentaplotErrors, BadInputIsRefusedWithStatusTwoAndNothingWritten) {
  Scratch s("bad");
  s.zenta(kRcSession);
  {
    // Each stream here is a temporary that closes at the end of its statement, so the bytes are on
    // disk before zentaplot reads them.
    std::ofstream(s / "SHORT.ZSN") << zptest::slurp(s / "RCS.ZSN").substr(0, 300);
    std::string zci = zptest::slurp(s / "RC.ZCI");
    zci[zci.find('\n') + 25] = 'x';  // a letter in the first branch's value
    std::ofstream(s / "BAD.ZCI") << zci;
    std::ofstream(s / "EMPTY.ZWF") << "";
  }
  struct Case {
    const char* args;
    // Looked for anywhere in the output, so an entry may give just the part that matters.
    const char* message;
  };
  const Case cases[] = {
      {"NONE.ZSN", "NONE.ZSN: cannot open"},
      {"SHORT.ZSN", "SHORT.ZSN: line"},
      {"BAD.ZCI --fre 100,10K,-21", "BAD.ZCI: line 2"},
      {"EMPTY.ZWF", "EMPTY.ZWF: line 1"},
      {"RC.ZCI --fre 10,10K,-2", "--fre 10,10K,-2: STEP = -N needs N >= 3 points"},
      {"RC.ZCI --fre 0,10K,-5", "--fre 0,10K,-5: a sweep in equal ratios (STEP = -N) cannot start at 0 Hz"},
      {"RC.ZCI --fre 1,1000,1", "--fre 1,1000,1: more than 200 points"},
      {"RC.ZCI --fre 10K,10,100", "--fre 10K,10,100: MIN must be below MAX"},
      {"RC.ZCI", "needs a sweep"},
      {"RC.ZCI --fre 100,10K,-21 --node 2", "node 2 is not in the circuit"},
      {"RC.ZCI --fre 100,10K,-21 --ref 0", "reference voltage must be positive"},
      {"RC.ZCI --fre 100,10K,-21 --wave NONE.ZWF --tim 0,1m,10u", "NONE.ZWF: cannot open"},
      {"RC.ZCI --fre 100,10K,-21 --wave", "--wave needs a value"},
      {"RCS.ZSN --fre 1,2,3", "--fre belongs to a circuit file"},
      {"RCS.ZSN --bogus", "unknown option --bogus"},
      {"session.txt", "not a file of the suite"},
      {"", "no input file"},
  };
  // Taken after the broken inputs are made, so only files added by a zentaplot run can make a
  // difference.
  const auto before = [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(s.dir)) names.insert(e.path().filename().string());
    return names;
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The output option goes in front so that the case ending in --wave really ends there; placed
    // behind, -o would follow --wave where its value belongs.
    auto r = s.zentaplot("-o OUT " + std::string(c.args));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    // The message must open the output, with nothing printed ahead of it.
    EXPECT_EQ(r.out.rfind("zentaplot: ", 0), 0u) << r.out;
    std::set<std::string> now;
    for (const auto& e : fs::directory_iterator(s.dir)) now.insert(e.path().filename().string());
    EXPECT_EQ(now, before);
  }
  // An output directory that does not exist: status 1, nothing left behind.
  auto r = s.zentaplot("RCS.ZSN -o missing/dir/OUT --html");
  EXPECT_EQ(r.status, zp::kExitCannotWrite);
  EXPECT_NE(r.out.find("cannot write"), std::string::npos) << r.out;
  // The missing directory must not have been created on the way to the failure.
  EXPECT_FALSE(fs::exists(s / "missing"));
}

// Feedback at exactly the gain of instability: no solve vouches for the points, and the
// summary, the report and the CSV say so instead of printing noise as data.
TEST(ZentaplotCaution, PointsNoSolveVouchesForAreNamed) {
  Scratch s("edge");
  // The conductances at the two nodes are 2 + 1 and 1 + 1/3, whose product is 4; with the feedback
  // of 3 the coupling product is 1 x (1 + 3) = 4 too, so the determinant vanishes. Nothing in the
  // circuit depends on frequency, so all three points are affected.
  s.zenta("new\nR1,1,0,0.5\nR2,1,2,1\nR3,2,0,3\nG4,2,0,1,3\nSIG5,0,1,1m,0\nEND\nwri EDGE\nexi\n");
  auto r = s.zentaplot("EDGE.ZCI --fre 1K,3K,1K --html");
  // A caution is not an error: the run still succeeds and writes its files.
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string caution = "ill-conditioned equations: at 3 of 3 points no solve could vouch for the digits";
  EXPECT_NE(r.out.find("(3 points; caution: " + caution + ")"), std::string::npos) << r.out;
  EXPECT_NE(zptest::slurp(s / "EDGE.html").find(caution), std::string::npos);
  const auto rows = zptest::csv_rows(zptest::slurp(s / "EDGE.csv"));
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].back(), "") << "row " << i;  // no exact delay
  // A well-conditioned circuit carries no caution.
  s.zenta(kRcSession);
  r = s.zentaplot("RC.ZCI --fre 100,10K,-21");
  EXPECT_EQ(r.out.find("caution"), std::string::npos) << r.out;
}

TEST(ZentaplotHelp, NamesEveryOptionAndExitsZero) {
  // Calls the program's entry function directly with string streams, so what goes to standard
  // output and to standard error can be checked separately.
  std::ostringstream out, err;
  EXPECT_EQ(zp::run({"--help"}, out, err), 0);
  // Help that was asked for belongs on standard output alone.
  EXPECT_EQ(err.str(), "");
  for (const char* word : {"--fre", "--node", "--imp", "--ref", "--wave", "--tim", "--env", "--html", "--spice",
                           "--impedance", "-o OUT.cir", "Exit status", "--unwrap", "--log-z", "--log-delay", "--db",
                           "--node 1,4,7"})
    EXPECT_NE(out.str().find(word), std::string::npos) << word;
}

}  // namespace
