// Building the equations of a point: every path's valuing and stamp sums give the tables of
// the portable forms, bit for bit, and a table that carries the fill of earlier points is
// cleared to the same bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "circuit/circuit_model.h"
#include "circuit/network.h"
#include "tests/circuit/test_circuit.h"

namespace {

using zenta::EliminationPath;

constexpr double kHalfPi = 1.5707963267948966;

using zenta_test::Circuit;

// Random circuits of every ordinary type, lines and amplifiers; values over many decades,
// some 0, negative or so large that a point has no finite equations; open branches,
// branches with both ends on one node, sources controlled by any earlier slot.
Circuit random_circuit(std::mt19937& gen, bool extreme) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Circuit c;
  const int nn = 1 + static_cast<int>(u(gen) * 40);
  std::uniform_int_distribution<int> node(0, nn);
  auto value = [&](double base) {
    if (u(gen) < 0.08) return 0.0;
    const double v = base * std::pow(10.0, extreme ? u(gen) * 600.0 - 300.0 : u(gen) * 6.0 - 3.0);
    return u(gen) < 0.1 ? -v : v;
  };
  for (int n = 1; n <= nn; ++n) c.add(zenta::kRes, n, node(gen), value(100.0));
  const int count = std::min(zenta::kBranchSlots - 5, nn + static_cast<int>(u(gen) * 160));
  while (c.table.count < count) {
    const int plus = node(gen), minus = u(gen) < 0.03 ? plus : node(gen);
    const double shape = u(gen);
    if (shape < 0.04) {
      c.add(2015, plus, minus, value(50.0), value(0.66));
      c.add(2115, plus, node(gen), value(100.0));
      c.add(2215, node(gen), minus, value(1.0));
      continue;
    }
    if (shape < 0.08) {
      const int j0 = c.table.count + 1;
      c.add(4001, plus, 0, value(1.0E5), value(40.0));
      c.add(4101, minus, 0, value(1.0E5), value(1.0E4));
      c.add(4201, node(gen), 0, value(100.0), 0.0);
      c.add(4312, node(gen), 0, value(1.0), value(-1.0E-4), j0);
      c.add(4412, node(gen), 0, value(-1.0), value(1.0E-4), j0 + 1);
      continue;
    }
    const int type = 1 + static_cast<int>(u(gen) * 13);
    int status = u(gen) < 0.05 ? -1 : 1;
    if (type == zenta::kGms || type == zenta::kHfs) status = 1 + static_cast<int>(u(gen) * c.table.count);
    const bool two = type >= zenta::kLq && type <= zenta::kPrl;
    const double v1 = value(type == zenta::kCap ? 1.0E-9 : type == zenta::kInd ? 1.0E-6 : 100.0);
    const double v2 = two ? value(type == zenta::kLq || type == zenta::kCq ? 50.0 : 1.0E-6)
                          : type == zenta::kSig ? u(gen) * 360.0 : 0.0;
    c.add(type, plus, minus, v1, v2, status);
  }
  c.nodes = std::min(c.nodes, zenta::kMaxNodes);
  c.convert();
  return c;
}

struct Built {
  bool ok;
  std::vector<unsigned char> bytes;  // rows 1..kMaxNodes of both parts
};

// Every point of every circuit, built into one table that each solved point leaves filled.
std::vector<Built> build_all(const std::vector<Circuit>& circuits, EliminationPath path) {
  EXPECT_TRUE(zenta::set_elimination_path(path));
  std::vector<Built> out;
  static zenta::NodeMatrix y;
  y = zenta::NodeMatrix{};
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (const Circuit& c : circuits) {
    zenta::EquationPlan plan;
    if (!zenta::plan_equations(c.table, c.nodes, plan)) continue;
    for (int kind : {1, 2, 3}) {
      for (double f : {0.0, 1.0, 60.0, 1.0E4, 3.3E7, 1.0E12}) {
        zenta::PointContext p;
        p.freq = f;
        p.inverse_freq = f == 0.0 ? 0.0 : 1.0 / f;
        p.result_kind = kind;
        p.node_of_solution = 1 + static_cast<int>(u(gen) * c.nodes);
        p.wave_a = u(gen) - 0.5;
        p.wave_b = u(gen) < 0.2 ? 0.0 : u(gen) - 0.5;
        Built b{zenta::build_equations(plan, c.table, p, y), {}};
        const auto* re = reinterpret_cast<const unsigned char*>(&y.re[1]);
        const auto* im = reinterpret_cast<const unsigned char*>(&y.im[1]);
        b.bytes.assign(re, re + zenta::kMaxNodes * sizeof y.re[1]);
        b.bytes.insert(b.bytes.end(), im, im + zenta::kMaxNodes * sizeof y.im[1]);
        // The reduction's skipping rests on it: no entry is -0.
        for (int r = 1; r <= zenta::kMaxNodes; ++r)
          for (int col = 0; col < zenta::kMatrixColumns; ++col)
            if ((y.re[r][col] == 0.0 && std::signbit(y.re[r][col])) || (y.im[r][col] == 0.0 && std::signbit(y.im[r][col])))
              ADD_FAILURE() << "-0 at " << r << "," << col << " of a table of " << c.nodes << " nodes";
        out.push_back(std::move(b));
        double magnitude = 0.0, phase = 0.0;
        if (out.back().ok) zenta::solve_point(y, c.nodes, p.node_of_solution, f, kHalfPi, magnitude, phase);
      }
    }
  }
  zenta::set_elimination_path(EliminationPath::automatic);
  return out;
}

TEST(NetworkBuild, EveryPathBuildsTheSameBits) {
  std::mt19937 gen(17);
  std::vector<Circuit> circuits;
  for (int i = 0; i < 240; ++i) circuits.push_back(random_circuit(gen, i % 3 == 2));
  const std::vector<Built> want = build_all(circuits, EliminationPath::portable);
  std::size_t failed = 0;
  for (const Built& b : want) failed += b.ok ? 0 : 1;
  // Both outcomes are well represented.
  EXPECT_GT(failed, want.size() / 20);
  EXPECT_LT(failed, want.size() / 2);
  if (!zenta::elimination_path_available(EliminationPath::avx2)) GTEST_SKIP() << "no AVX2 on this processor";
  const std::vector<Built> got = build_all(circuits, EliminationPath::avx2);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(got[i].ok, want[i].ok) << "point " << i;
    ASSERT_TRUE(got[i].bytes == want[i].bytes) << "point " << i;
  }
}

}  // namespace
