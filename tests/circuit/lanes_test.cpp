// Tables of one circuit solved side by side: every lane must give what its table gives
// alone (build_equations, solve_point, check_point), to the last bit, on every path.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "circuit/circuit_model.h"
#include "circuit/codes.h"
#include "circuit/guarded_solve.h"
#include "circuit/network.h"
#include "tests/circuit/elimination_paths.h"
#include "tests/circuit/test_circuit.h"

namespace {

using zenta::BranchTable;
using zenta::EliminationPath;
using zenta::kLanes;
using zenta::SolveCheck;
using zenta_test::Circuit;

constexpr double kHalfPi = 1.5707963267948966;

using zenta_test::available_paths;
using zenta_test::path_name;

// Each TEST_P of this fixture runs once per elimination path. The path is a setting outside the
// fixture, so it is set before the body and put back afterwards; otherwise later tests would
// inherit the last one.
class Lanes : public testing::TestWithParam<EliminationPath> {
 protected:
  // A path that cannot be set ends the test here; going on would compare results from some other
  // path under this one's name.
  void SetUp() override { ASSERT_TRUE(zenta::set_elimination_path(GetParam())); }
  void TearDown() override { zenta::set_elimination_path(EliminationPath::automatic); }
};
INSTANTIATE_TEST_SUITE_P(Paths, Lanes, testing::ValuesIn(available_paths()), path_name);

// The conditions of one point, shared by the batch and the lone solve. The two wave values are
// fixed, nonzero and of opposite sign, so exchanging them or losing one would change any result
// that uses them.
zenta::PointContext at(double f, int kind, int node_of_solution) {
  zenta::PointContext p;
  p.freq = f;
  // Frequency 0 gets an inverse of 0 instead of the infinity a division would give; 1.0E3 gives
  // 1.0E-3.
  p.inverse_freq = f == 0.0 ? 0.0 : 1.0 / f;
  p.result_kind = kind;
  p.node_of_solution = node_of_solution;
  p.wave_a = 0.75;
  p.wave_b = -0.25;
  return p;
}

// The table alone, as the circuit program's run solves a point.
zenta::LaneSolution alone(const BranchTable& t, int nn, const zenta::PointContext& p, bool checked) {
  // These tables live on between calls, so each build starts from a matrix that still holds the
  // previous point's reduction and has to clear it.
  static zenta::NodeMatrix y, kept;
  static zenta::GuardScratch guard;
  zenta::EquationPlan plan;
  zenta::LaneSolution o;
  // Planned from this table itself, whereas the batch uses the first table's plan for all lanes.
  // Equal bits therefore also show that a plan depends on the layout and not on the values.
  zenta::plan_equations(t, nn, plan);
  if (!zenta::build_equations(plan, t, p, y)) return o;
  // The copy must be taken before solve_point, which works in y itself; check_point needs both the
  // equations as built and what the solution left in y.
  zenta::keep_equations(y, nn, kept);
  o.ok = zenta::solve_point(y, nn, p.node_of_solution, p.freq, kHalfPi, o.magnitude, o.phase);
  // Without a solution or without checking, o.check keeps its initial value, and the batch's lane
  // has to report that same value.
  if (o.ok && checked)
    o.check = zenta::check_point(kept, y, nn, p.node_of_solution, p.freq, kHalfPi, guard, o.magnitude, o.phase);
  return o;
}

// Comparing the bytes tells 0.0 from -0.0, which == calls equal, and accepts a NaN with the same
// bits, which == would reject.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Counts summed over all batches of a test. A point is either solved or failed; not_kept is a part
// of solved, so solved - not_kept is the number whose first solution stood.
struct Tally {
  int solved = 0, failed = 0, not_kept = 0;
};

// Every point of `points` on the batch of `tables` (one plan from the first), each lane
// against its table alone.
void expect_lanes_alone(const std::vector<Circuit>& tables, const std::vector<zenta::PointContext>& points,
                        bool checked, Tally& tally, const std::string& what) {
  // One work area serves every call, so a batch is loaded over what the last one left, which may
  // have had more lanes or nodes.
  static auto work = std::make_unique<zenta::BatchWork>();
  static zenta::GuardScratch guard;
  const int nn = tables[0].nodes;
  zenta::EquationPlan plan;
  // The tables must have the same branches between the same nodes, as this plan is used for all of
  // them; only their values may differ.
  ASSERT_TRUE(zenta::plan_equations(tables[0].table, nn, plan));
  std::vector<const BranchTable*> pointers;
  for (const Circuit& c : tables) pointers.push_back(&c.table);
  ASSERT_TRUE(zenta::load_batch(plan, pointers.data(), static_cast<int>(tables.size()), *work));
  for (const zenta::PointContext& p : points) {
    zenta::LaneSolution out[kLanes];
    // A null guard turns the check off for the whole batch, matching `checked` in alone().
    zenta::solve_batch(*work, p, kHalfPi, checked ? &guard : nullptr, out);
    // Only loaded lanes are compared; with fewer tables than kLanes the remaining entries of out
    // are not looked at.
    for (std::size_t l = 0; l < tables.size(); ++l) {
      const zenta::LaneSolution want = alone(tables[l].table, nn, p, checked);
      const std::string where = what + ", lane " + std::to_string(l) + ", f " + std::to_string(p.freq) + ", kind " +
                                std::to_string(p.result_kind) + ", node " + std::to_string(p.node_of_solution);
      // A failed ASSERT leaves this function only: the calling test records the failure and goes
      // on with its next batch.
      ASSERT_EQ(out[l].ok, want.ok) << where;
      // When both sides report no solution they agree, and magnitude and phase are not compared.
      if (!want.ok) {
        ++tally.failed;
        continue;
      }
      ++tally.solved;
      EXPECT_TRUE(same_bits(out[l].magnitude, want.magnitude)) << where << ": " << out[l].magnitude << " " << want.magnitude;
      EXPECT_TRUE(same_bits(out[l].phase, want.phase)) << where << ": " << out[l].phase << " " << want.phase;
      EXPECT_EQ(out[l].check, want.check) << where;
      if (want.check != SolveCheck::kept) ++tally.not_kept;
    }
  }
}

// `base` with every value of every slot scaled by its own factor near 1, converted.
Circuit sample(const Circuit& base, std::mt19937& rng, double spread) {
  // A spread of 0.05 gives factors from 0.95 to 1.05. A value of 0 stays 0 and no sign changes, so
  // the copy keeps the layout that the shared plan needs.
  std::uniform_real_distribution<double> u(1.0 - spread, 1.0 + spread);
  Circuit c = base;
  for (int k = 1; k <= c.table.count; ++k) {
    c.table.slot[k].value1 *= u(rng);
    c.table.slot[k].value2 *= u(rng);
  }
  // Conversion comes after the scaling because it derives the coefficients from the values; done
  // earlier, the lanes would all carry the base circuit's coefficients.
  c.convert();
  return c;
}

// A random circuit of `nodes` nodes holding every ordinary branch type, controlled
// sources and the four macromodels.
Circuit random_circuit(std::mt19937& rng, int nodes) {
  Circuit c;
  std::uniform_real_distribution<double> decade(0.0, 3.0);
  auto scale = [&] { return std::pow(10.0, decade(rng)); };
  // Draws a node from lo to nodes, both included: with 12 nodes, node(0) gives 0 to 12, and
  // node(1) leaves out node 0.
  auto node = [&](int lo) { return lo + static_cast<int>(rng() % static_cast<unsigned>(nodes + 1 - lo)); };
  std::vector<int> passive;
  for (int k = 1; k <= nodes; ++k) {
    // The other end is a lower node, 0 to k - 1, so node 1 always goes to node 0 and every node
    // has a chain of resistors down to it.
    const int other = static_cast<int>(rng() % static_cast<unsigned>(k));
    passive.push_back(c.add(zenta::kRes, k, other, 10.0 * scale()));
  }
  c.add(zenta::kSig, 1, 0, 1.0, 30.0);
  c.add(zenta::kCap, node(1), 0, 1.0E-12 * scale());
  c.add(zenta::kInd, node(1), node(0), 1.0E-6 * scale());
  c.add(zenta::kLq, node(1), 0, 1.0E-6 * scale(), 50.0);
  c.add(zenta::kCq, node(1), 0, 1.0E-12 * scale(), 100.0);
  c.add(zenta::kSrl, node(1), 0, scale(), 1.0E-6 * scale());
  // The last argument is the slot of the controlling branch, picked among the resistors added
  // above, so it always names an existing slot.
  c.add(zenta::kGms, node(1), 0, 1.0E-3 * scale(), 0.0, passive[rng() % passive.size()]);
  c.add(zenta::kHfs, node(1), 0, 0.5, 0.0, passive[rng() % passive.size()]);
  // These models are wired to nodes 1 to 4, so smaller circuits go without them.
  if (nodes >= 4) {
    c.transformer(1, 0, 0, 2, 1.0E-4, 2.0, 0.9);
    c.line(2, 3, 0, 50.0, 0.7, 2.0, 0.5);
    c.transistor(3, 0, 4, 100.0, 1.0E8, 1.0E-3, 1.0E-5);
    c.amplifier(4, 0, nodes, 0, 60.0, 1.0E4, 1.0E6, 100.0);
  }
  for (int extra = 0; extra < nodes; ++extra) {
    const int a = node(1), b = node(0);
    // A draw with equal ends is skipped and not repeated, so there may be fewer than `nodes` extra
    // branches.
    if (a != b) c.add(std::array{zenta::kRes, zenta::kCap, zenta::kInd}[rng() % 3], a, b, 1.0E-6 * scale());
  }
  // Returned without conversion; sample() converts each copy once its values are final.
  return c;
}

TEST_P(Lanes, RandomCircuitsOfEveryBranchTypeMatchEachTableAlone) {
  // The fixed seed starts every path on the same sequence of draws.
  std::mt19937 rng(4711);
  Tally tally;
  for (int trial = 0; trial < 24; ++trial) {
    const int nodes = 1 + static_cast<int>(rng() % 12);
    const Circuit base = random_circuit(rng, nodes);
    // The count runs from 1 up to kLanes and starts again, so partly filled and full batches both
    // occur.
    const int count = 1 + trial % kLanes;  // fewer tables than lanes too
    std::vector<Circuit> tables;
    for (int l = 0; l < count; ++l) tables.push_back(sample(base, rng, 0.05));
    std::vector<zenta::PointContext> points;
    for (double f : {0.0, 1.0E2, 3.3E4, 1.0E7})
      for (int kind : {static_cast<int>(zenta::kResponse), static_cast<int>(zenta::kImpedance), 3}) points.push_back(at(f, kind, 1 + trial % nodes));
    points.push_back(at(1.0E3, zenta::kResponse, nodes));
    expect_lanes_alone(tables, points, trial % 2 == 0, tally, "trial " + std::to_string(trial));
  }
  // Two sides that fail alike would also match, so a floor on solved points is needed. Each table
  // gets 13 points, 4 frequencies by 3 kinds and one more; with four lanes that makes 780 in all.
  EXPECT_GT(tally.solved, 600);
}

// The benchmarks' circuit: 200 branches between random pairs of 40 nodes, dense after the
// first pivots, at the 161 points of a sweep from 10 Hz to 10 MHz, checked.
Circuit dense_40_nodes(std::mt19937& gen) {
  Circuit c;
  std::uniform_int_distribution<int> node(0, 40);
  std::uniform_real_distribution<double> decade(0.0, 3.0);
  c.add(zenta::kSig, 1, 0, 1.0);
  auto branch = [&](int plus) {
    // The other end is redrawn until it differs, so each call adds exactly one branch and the loop
    // up to 200 counts real connections.
    int minus = node(gen);
    while (minus == plus) minus = node(gen);
    const double scale = std::pow(10.0, decade(gen));
    switch (gen() % 6) {
      case 0: c.add(zenta::kRes, plus, minus, 10.0 * scale); break;
      case 1: c.add(zenta::kCap, plus, minus, 1.0E-12 * scale); break;
      case 2: c.add(zenta::kInd, plus, minus, 1.0E-6 * scale); break;
      case 3: c.add(zenta::kLq, plus, minus, 1.0E-6 * scale, 50.0); break;
      case 4: c.add(zenta::kCq, plus, minus, 1.0E-12 * scale, 100.0); break;
      default: c.add(zenta::kSrl, plus, minus, scale, 1.0E-6 * scale); break;
    }
  };
  // One branch from every node first, so that none of the 40 is left unconnected; random ones then
  // fill the table, the source counting as one of the 200.
  for (int n = 1; n <= 40; ++n) branch(n);
  while (c.table.count < 200) branch(1 + static_cast<int>(gen() % 40));
  c.nodes = 40;
  return c;
}

TEST_P(Lanes, DenseFortyNodesAtEveryPointOfASweep) {
  std::mt19937 rng(12345);
  const Circuit base = dense_40_nodes(rng);
  std::vector<Circuit> tables;
  for (int l = 0; l < kLanes; ++l) tables.push_back(sample(base, rng, 0.05));
  std::vector<zenta::PointContext> points;
  // Even steps in the exponent: i = 0 gives 10 Hz, i = 80 gives 1.0E4 and i = 160 gives 1.0E7.
  for (int i = 0; i < 161; ++i) points.push_back(at(10.0 * std::pow(10.0, 6.0 * i / 160), zenta::kResponse, 40));
  Tally tally;
  expect_lanes_alone(tables, points, true, tally, "dense");
  // Every lane must be solved at every point here, so the count is exact and not a floor.
  EXPECT_EQ(tally.solved, 161 * kLanes);
}

TEST_P(Lanes, IllConditionedLanesAreCheckedAloneAndTheOthersKeepTheirBits) {
  // Values 15 decades apart: some lanes fail the screen and are refined or solved with row
  // exchanges, while the others of their batch keep the elimination's bits.
  std::mt19937 rng(20270103);
  std::uniform_real_distribution<double> decade(-7.5, 7.5);
  auto value = [&] { return std::pow(10.0, decade(rng)); };
  Tally tally;
  for (int trial = 0; trial < 60; ++trial) {
    Circuit base;
    const int nodes = 2 + static_cast<int>(rng() % 6);
    std::vector<int> passive;
    for (int k = 1; k <= nodes; ++k) {
      // As in random_circuit, each node hangs from a lower one, but by a resistor, capacitor or
      // inductor of any size in the range.
      const int other = static_cast<int>(rng() % static_cast<unsigned>(k));
      passive.push_back(base.add(std::array{zenta::kRes, zenta::kCap, zenta::kInd}[rng() % 3], k, other, value()));
    }
    for (int extra = 0; extra < nodes; ++extra) {
      const int a = 1 + static_cast<int>(rng() % static_cast<unsigned>(nodes));
      const int b = static_cast<int>(rng() % static_cast<unsigned>(nodes + 1));
      if (a == b) continue;
      if (rng() % 3 == 0)
        base.add(rng() % 2 == 0 ? zenta::kGms : zenta::kHfs, a, b, (rng() % 2 == 0 ? 1 : -1) * value(), 0.0,
                 passive[rng() % passive.size()]);
      else
        base.add(std::array{zenta::kRes, zenta::kCap, zenta::kInd}[rng() % 3], a, b, value());
    }
    base.add(zenta::kSig, 0, 1 + static_cast<int>(rng() % static_cast<unsigned>(nodes)), 1.0E-3, 30.0);
    std::vector<Circuit> tables;
    // The wider spread, factors from 0.7 to 1.3, sets the lanes of a batch further apart, so that
    // some may fail the screen where others pass.
    for (int l = 0; l < kLanes; ++l) tables.push_back(sample(base, rng, 0.3));
    std::vector<zenta::PointContext> points;
    for (double f : {1.0E2, 3.3E4, 1.0E7}) points.push_back(at(f, zenta::kResponse, nodes));
    expect_lanes_alone(tables, points, true, tally, "trial " + std::to_string(trial));
  }
  // The two floors show that both outcomes really occurred: lanes whose first solution was
  // replaced or rejected, and lanes that kept it.
  EXPECT_GT(tally.not_kept, 10);
  EXPECT_GT(tally.solved - tally.not_kept, 200);
}

TEST_P(Lanes, LanesThatLeaveTheScheduleOrHaveNoEquationsGoAlone) {
  // Node 1 (the first pivot) has 1/R1 + 1/R2 + 1/R3 to itself. Per lane: an ordinary
  // pivot; exactly 0 (1 + 1 - 2); 3E-200, whose square underflows, so that its multipliers
  // are not finite; and a resistance whose conductance is not finite (no equations).
  // Node 5 has the same troubles; no branch joins it to nodes below it, so its pivot is
  // as built.
  Circuit base;
  base.add(zenta::kSig, 2, 0, 1.0, 10.0);
  // The slots of the three branches at node 1, and below of the three at node 5, are remembered so
  // that each lane can get its own resistances.
  const int r1 = base.add(zenta::kRes, 1, 2, 1.0);
  const int r2 = base.add(zenta::kRes, 1, 0, 1.0);
  const int r3 = base.add(zenta::kRes, 1, 0, 1.0);
  base.add(zenta::kRes, 2, 3, 10.0);
  base.add(zenta::kCap, 3, 0, 1.0E-6);
  base.add(zenta::kRes, 3, 4, 10.0);
  base.add(zenta::kInd, 4, 6, 1.0E-3);
  const int r5 = base.add(zenta::kRes, 5, 6, 1.0);
  const int r6 = base.add(zenta::kRes, 5, 0, 1.0);
  const int r7 = base.add(zenta::kRes, 5, 0, 1.0);
  base.add(zenta::kRes, 6, 0, 50.0);
  struct Trouble {
    double a, b, c;
  };
  // The members are resistances, so their inverses add up at the node: ordinary gives 1 + 1 + 1/3,
  // and the -0.5 in zero supplies the -2 that cancels 1 + 1.
  const Trouble ordinary{1.0, 1.0, 3.0}, zero{1.0, 1.0, -0.5}, tiny{1.0E200, 1.0E200, 1.0E200};
  // In each pair the first entry is for node 1 and the second for node 5.
  const std::array<std::array<Trouble, 2>, 6> cases{{{ordinary, zero},
                                                     {zero, ordinary},
                                                     {tiny, ordinary},
                                                     {ordinary, tiny},
                                                     {zero, tiny},
                                                     {ordinary, ordinary}}};
  // Each lane's case by batch. The last three hold one trouble alone in their batch, at the
  // first pivot or at a later one: a batch is first reduced row by row, which learns only
  // at a pivot's last row that a lane leaves there.
  const std::array<std::array<int, kLanes>, 6> batches{{{0, 1, 2, 3}, {4, 5, 0, 1}, {2, 3, 4, 5},
                                                         {2, 5, 5, 5}, {5, 0, 5, 5}, {5, 5, 3, 5}}};
  Tally tally;
  for (int round = 0; round < static_cast<int>(batches.size()); ++round) {
    std::vector<Circuit> tables;
    for (int l = 0; l < kLanes; ++l) {
      Circuit c = base;
      const std::array<Trouble, 2>& t = cases[static_cast<std::size_t>(batches[round][l])];
      for (auto [slot, v] : {std::pair{r1, t[0].a}, {r2, t[0].b}, {r3, t[0].c}, {r5, t[1].a}, {r6, t[1].b}, {r7, t[1].c}})
        c.table.slot[slot].value1 = v;
      c.convert();
      // Set after convert(), which would otherwise overwrite it. Only this lane loses its
      // equations; its neighbours in the batch must still match their tables alone.
      if (round == 2 && l == 1) c.table.coef[r3].coef1 = INFINITY;
      tables.push_back(c);
    }
    std::vector<zenta::PointContext> points;
    for (int node : {1, 2, 4, 5, 6})
      for (double f : {0.0, 1.0E3}) points.push_back(at(f, zenta::kResponse, node));
    points.push_back(at(1.0E3, zenta::kImpedance, 6));
    // Round 1 runs unchecked, so lanes that leave the schedule are also compared without the
    // guard.
    expect_lanes_alone(tables, points, round != 1, tally, "round " + std::to_string(round));
  }
  // Each lane has 11 points, 5 nodes by 2 frequencies and one impedance, so the lane without
  // equations can take this count past 10 by itself.
  EXPECT_GT(tally.failed, 10);
  EXPECT_GT(tally.solved, 50);
}

TEST(LanesLoad, RefusesCountsOutOfRangeAndPlansNotMade) {
  Circuit c;
  c.add(zenta::kSig, 1, 0, 1.0);
  c.add(zenta::kRes, 1, 0, 50.0);
  c.convert();
  static auto work = std::make_unique<zenta::BatchWork>();
  // One entry more than a batch holds, so that the count kLanes + 1 below is still backed by real
  // pointers.
  const BranchTable* tables[kLanes + 1] = {&c.table, &c.table, &c.table, &c.table, &c.table};
  zenta::EquationPlan plan;
  ASSERT_TRUE(zenta::plan_equations(c.table, 1, plan));
  EXPECT_FALSE(zenta::load_batch(plan, tables, 0, *work));
  EXPECT_FALSE(zenta::load_batch(plan, tables, kLanes + 1, *work));
  EXPECT_TRUE(zenta::load_batch(plan, tables, kLanes, *work));
  zenta::LaneSolution out[kLanes];
  // The plan has one node, so a solution at node 2 must be refused in every lane; the next call
  // shows that the loaded batch is still usable.
  zenta::solve_batch(*work, at(1.0E3, zenta::kResponse, 2), kHalfPi, nullptr, out);  // no node 2
  for (const zenta::LaneSolution& o : out) EXPECT_FALSE(o.ok);
  zenta::solve_batch(*work, at(1.0E3, zenta::kResponse, 1), kHalfPi, nullptr, out);
  for (const zenta::LaneSolution& o : out) EXPECT_EQ(o.magnitude, 50.0);  // 1 A into 50 Ohm
  zenta::EquationPlan bad;
  // The result is ignored on purpose: load_batch itself has to recognise a plan that was not made,
  // even with a valid table and count.
  zenta::plan_equations(c.table, 0, bad);
  EXPECT_FALSE(zenta::load_batch(bad, tables, 1, *work));
}

}  // namespace
