// The poles of --pz against ngspice's pz analysis on doubly terminated Butterworth ladders of
// orders 1 to 5 (where its search still finds them all): zentaplot --spice writes the netlist,
// a control block adds "pz IN 0 OUT 0 cur pol", and every pole must have one of ours beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/zentaplot/spice_support.h"
#include "tests/zentaplot/zentaplot_support.h"

namespace {

using Root = std::pair<double, double>;  // re, im in rad/s

// 1 mA into R_S || the ladder (shunt C first, then series L, ...) || R_L, R = 1K, cut at 1 kHz;
// element k of order n is g_k = 2 sin((2k - 1) pi / 2n). The output node is the last one.
std::string ladder(int order) {
  constexpr double kPi = 3.141592653589793, kR = 1000.0, kW = 2 * kPi * 1000.0;
  std::string entry = "new\nSIG1,0,1,1m\nRS,1,0,1K\n";
  int node = 1;
  char line[96];
  for (int k = 1; k <= order; ++k) {
    const double g = 2.0 * std::sin((2 * k - 1) * kPi / (2.0 * order));
    if (k % 2 == 1) {
      std::snprintf(line, sizeof line, "C%d,%d,0,%.6E\n", k, node, g / (kR * kW));
    } else {
      std::snprintf(line, sizeof line, "L%d,%d,%d,%.6E\n", k, node, node + 1, g * kR / kW);
      ++node;
    }
    entry += line;
  }
  return entry + "RL," + std::to_string(node) + ",0,1K\nEND\nwri LADDER\n\nexi\n";
}

std::vector<Root> ngspice_poles(const std::string& text) {
  std::vector<Root> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    int k = 0;
    double re = 0.0, im = 0.0;
    // One pole prints as "all = re,im", several as "pole(k) = re,im".
    if (std::sscanf(line.c_str(), " pole(%d) = %lf,%lf", &k, &re, &im) == 3 ||
        std::sscanf(line.c_str(), " all = %lf,%lf", &re, &im) == 2)
      out.push_back({re, im});
  }
  return out;
}

TEST(PoleZeroNgspice, ButterworthLaddersOfOrdersOneToFive) {
  SKIP_WITHOUT_NGSPICE();
  for (int order = 1; order <= 5; ++order) {
    SCOPED_TRACE("order " + std::to_string(order));
    zptest::Scratch s("pz-ngspice-" + std::to_string(order));
    s.zenta(ladder(order));
    // No --fre: the default span around the poles carries the proof.
    const auto run = s.zentaplot("LADDER.ZCI --pz --no-svg");
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<Root> ours;
    for (const auto& row : zptest::csv_rows(zptest::slurp(s / "LADDER-pz.csv")))
      if (row[0] == "pole") ours.push_back({std::stod(row[1]), std::stod(row[2])});
    ASSERT_EQ(ours.size(), static_cast<std::size_t>(order));
    const int out_node = (order + 1) / 2;
    const auto net = s.zentaplot("--spice LADDER.ZCI --node " + std::to_string(out_node) + " -o ladder.cir");
    ASSERT_EQ(net.status, 0) << net.out;
    std::string cir = zptest::slurp(s / "ladder.cir");
    const std::size_t end = cir.rfind(".end");
    ASSERT_NE(end, std::string::npos);
    cir.insert(end, ".control\npz 1 0 " + std::to_string(out_node) + " 0 cur pol\nprint all\n.endc\n");
    spice_test::write_text(s / "ladder-pz.cir", cir);
    const auto spice = transcript::run_in(s.dir, "(timeout 60 ngspice -b ladder-pz.cir 2>&1)");
    const std::vector<Root> theirs = ngspice_poles(spice.out);
    ASSERT_EQ(theirs.size(), ours.size()) << spice.out;
    // ngspice prints six or seven digits: 1E-5 of the pole's size.
    for (const Root& t : theirs) {
      double nearest = INFINITY;
      for (const Root& o : ours) nearest = std::min(nearest, std::hypot(o.first - t.first, o.second - t.second));
      EXPECT_LE(nearest, 1E-5 * std::hypot(t.first, t.second)) << t.first << " " << t.second;
    }
  }
}

}  // namespace
