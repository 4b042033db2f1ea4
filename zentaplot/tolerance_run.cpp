// zentaplot's tolerance runs: the circuit handed to the analysis library with the exact
// group delay of each sample's table, and what comes back written out.
#include "zentaplot/tolerance_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "circuit/branch_types.h"
#include "circuit/codes.h"
#include "circuit/network.h"
#include "circuit/program.h"
#include "config/config_file.h"
#include "zentaplot/exact_delay.h"
#include "zentaplot/sensitivity_output.h"
#include "lib/fixed_format.h"

namespace zp {

// Recasts a solved nominal run as the analysis library's circuit, attaches a group delay callback
// and reports the worst case and Monte Carlo spread. run_tolerances sets the order: tolerances are
// parsed into the circuit, the mask is read, the delay is attached, and then each requested
// analysis adds to the files, lines and bands. The delay callbacks share one constant
// DelayContext, while whatever a sample overwrites lives in a DelayScratch.
int default_jobs() { return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN))); }

namespace {

// What the delay of every sample shares: the nominal table's plan (a sample has its
// pattern) and the node of solution.
struct DelayContext {
  zenta::EquationPlan plan;
  int node_count = 0, node = 1;
  double two_pi = 0.0;
};

// Storage that sample_delay overwrites on every call, so calls sharing one scratch must not
// overlap.
struct DelayScratch {
  DelayTables tables;
  Network net;
  // The nominal plan with each sample's coefficients: a plan carries the simple rules'
  // coefficients of the table it was made from, and build_equations values those from it.
  zenta::EquationPlan plan;
};

// The caller owns the result and must release it through destroy_delay, which restores the real
// type before deleting.
void* make_delay(const void* context) {
  auto* s = new DelayScratch;
  s->plan = static_cast<const DelayContext*>(context)->plan;
  return s;
}
void destroy_delay(void* s) { delete static_cast<DelayScratch*>(s); }

// Copies the sample's coefficients into both the network and the plan, builds the equations at f
// into s.tables, then has exact_group_delay work from the two. When the equations cannot be built
// it returns false and leaves tau unwritten.
bool sample_delay(const void* context, void* scratch, const zenta::BranchTable& t, double f, double& tau) {
  const DelayContext& c = *static_cast<const DelayContext*>(context);
  DelayScratch& s = *static_cast<DelayScratch*>(scratch);
  Network& net = s.net;
  net.node_count = c.node_count;
  net.two_pi = c.two_pi;
  // Slots count from 1 as in the branch table, so 5 branches need 6 entries and entry 0 goes
  // unfilled. The loop assigns every used slot afresh, so nothing of the previous sample remains
  // in them.
  net.slot.resize(static_cast<std::size_t>(t.count + 1));
  for (int j = 1; j <= t.count; ++j) {
    const zenta::BranchRecord& b = t.slot[j];
    const zenta::CodeParts parts = zenta::decompose_code(b.type_code);
    SolverSlot& slot = net.slot[static_cast<std::size_t>(j)];
    slot = SolverSlot{parts.kind, parts.position, parts.base, b.plus_node, b.minus_node, b.status,
                      t.coef[j].coef1, t.coef[j].coef2, zenta::slot_takes_part(t, j)};
  }
  zenta::PointContext point;
  point.freq = f;
  point.inverse_freq = f != 0.0 ? 1.0 / f : 0.0;
  // Fixed to a response because add_exact_delay attaches no callback to an impedance run.
  point.result_kind = zenta::kResponse;
  point.node_of_solution = c.node;
  zenta::EquationPlan& plan = s.plan;
  // Entry p owns coef[2p] and coef[2p + 1], so p = 3 fills 6 and 7, and by_rule leads from p back
  // to its branch. This must come before build_equations, which would otherwise use the
  // coefficients left in the scratch.
  for (int p = 0; p < plan.rule_start[zenta::kRuleCount]; ++p) {
    const zenta::BranchCoefficients& k = t.coef[plan.by_rule[p]];
    plan.coef[2 * p] = k.coef1;
    plan.coef[2 * p + 1] = k.coef2;
  }
  if (!zenta::build_equations(plan, t, point, s.tables.reduction.table)) return false;
  return exact_group_delay(net, s.tables, f, Kind::response, c.node, tau);
}

std::string percent(double fraction) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", 100.0 * fraction);
  return buf;
}

// The message already starts with --mask and the path, which run_tolerances relies on to avoid
// adding them twice.
std::string read_text(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "--mask " + path + ": cannot open it";
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return "";
}

}  // namespace

za::Circuit tolerance_circuit(const suite::Circuit& circuit, const Response& nominal) {
  const zenta::Program& p = *circuit.program;
  za::Circuit c;
  // Borrowed, not copied: the program must outlive the returned circuit.
  c.nominal = &p.branches;
  c.node_count = p.state.node_count;
  c.node = nominal.node;
  c.impedance = nominal.kind == Kind::impedance;
  c.reference = p.state.reference_voltage;
  c.freq = nominal.freq;
  c.two_pi = p.config.constants[zcfg::kTwoPi];
  c.half_pi = p.config.constants[zcfg::kHalfPi];
  c.degrees_per_radian = p.config.constants[zcfg::kDegreesPerRadian];
  c.parameters = za::list_parameters(p.branches);
  return c;
}

// Returns null and leaves c.delay as it was for an impedance run or when no plan can be made;
// run_tolerances carries on in both cases.
std::shared_ptr<const void> add_exact_delay(za::Circuit& c) {
  if (c.impedance) return nullptr;
  auto delay = std::make_shared<DelayContext>();
  delay->node_count = c.node_count;
  delay->node = c.node;
  delay->two_pi = c.two_pi;
  if (!zenta::plan_equations(*c.nominal, c.node_count, delay->plan)) return nullptr;
  // The library gets a bare pointer; only the returned shared_ptr keeps the context alive.
  c.delay = {delay.get(), make_delay, destroy_delay, sample_delay};
  return delay;
}

// o.tol must hold a value. A refusal by the Monte Carlo part comes after the worst case has
// already added its files, lines and bands, so check the message before using them.
std::string run_tolerances(const suite::Circuit& circuit, const Response& nominal, const ToleranceOptions& o,
                           const std::string& base, bool csv, std::vector<OutputFile>& files,
                           std::vector<std::string>& lines, ToleranceBands& bands) {
  const zenta::Program& p = *circuit.program;
  za::Circuit c = tolerance_circuit(circuit, nominal);
  std::string message = za::parse_tolerances(*o.tol, p.branches, c.parameters, c.toleranced);
  if (!message.empty()) return message;
  std::vector<za::MaskRow> mask;
  if (o.mask) {
    std::string text;
    // Text given in mask_text wins over the file, and the comma expression then yields an empty
    // message. o.mask must still be set, as it switches the mask on and names it in messages.
    message = o.mask_text ? (text = *o.mask_text, "") : read_text(*o.mask, text);
    if (message.empty()) message = za::parse_mask(text, mask);
    if (!message.empty()) return message.rfind("--mask", 0) == 0 ? message : "--mask " + *o.mask + ": " + message;
    if (c.impedance) return "--mask bounds the level in dB: not with --imp";
  }
  // Not read again, but it must live until the function ends, since c.delay points into it during
  // both analyses.
  const std::shared_ptr<const void> delay = add_exact_delay(c);
  const char* refused = "a value moved within its tolerance is one that entry refuses (a coupling k at 0.9991 or more, "
                        "or 0): give that value a smaller tolerance";
  if (o.worst) {
    std::vector<za::WorstPoint> worst;
    if (za::worst_case(c, {true, o.jobs}, worst) != za::EvalStatus::ok) return refused;
    if (csv) files.push_back({base + "-worst.csv", za::worst_csv(c, worst)});
    bands.worst = true;
    // extreme[0] is the level, the quantity that the mask bounds.
    for (const za::WorstPoint& w : worst) {
      bands.worst_low.push_back(w.extreme[0].low);
      bands.worst_high.push_back(w.extreme[0].high);
    }
    if (o.mask) {
      std::string verdict = "worst case: the whole tolerance box meets the mask";
      bands.worst_meets = true;
      for (std::size_t i = 0; i < worst.size(); ++i) {
        double low, high;
        za::mask_bounds(mask, c.freq[i], low, high);
        const za::Extreme& x = worst[i].extreme[0];
        // A NaN bound means no limit on that side. The negated comparisons make a NaN level fail:
        // with low = -3, a level of -3 passes, while -3.2 and NaN do not.
        const bool under = !std::isnan(low) && !(x.low >= low), over = !std::isnan(high) && !(x.high <= high);
        if (!under && !over) continue;
        bands.worst_meets = false;
        // Only the first failing point is reported, and if both bounds fail there, the lower one
        // is named.
        verdict = "worst case: fails the mask first at " + zt::shortest_number(c.freq[i]) + " Hz, " +
                  (under ? zt::shortest_number(x.low) + " dB below db_min " + zt::shortest_number(low) + " at " +
                               za::point_name(c, x.low_at)
                         : zt::shortest_number(x.high) + " dB above db_max " + zt::shortest_number(high) + " at " +
                               za::point_name(c, x.high_at));
        break;
      }
      lines.push_back(verdict);
      bands.verdicts.push_back(verdict);
    }
  }
  if (o.mc) {
    std::vector<za::Quantities> samples;
    if (za::monte_carlo(c, o.seed, *o.mc, o.dist, o.jobs, samples) != za::EvalStatus::ok) return refused;
    za::Quantities nominal_q;
    const za::ScratchPointer s = za::make_scratch(c);
    // One sample with every move at 0 gives the nominal quantities through the same evaluation as
    // the random ones. Without a scratch nominal_q stays empty.
    const std::vector<std::vector<double>> zero(1, std::vector<double>(c.toleranced.size(), 0.0));
    if (s) za::evaluate_samples(c, *s, zero, 0, c.freq.size(), std::span<za::Quantities>(&nominal_q, 1));
    if (csv) files.push_back({base + "-mc.csv", za::mc_csv(c, nominal_q, samples, o.mc_samples)});
    bands.mc = true;
    std::vector<double> values(samples.size());
    for (std::size_t i = 0; i < c.freq.size(); ++i) {
      // Gathers one point across all samples, since each sample stores its levels by frequency.
      for (std::size_t k = 0; k < samples.size(); ++k) values[k] = samples[k].level[i];
      const za::Statistics st = za::statistics(values);
      bands.mc_low.push_back(st.p01);
      bands.mc_high.push_back(st.p99);
    }
    bands.samples = samples.size();
    if (o.at) {
      const int at = nearest_point(c.freq, *o.at);
      if (at >= 0) {
        const std::size_t i = static_cast<std::size_t>(at);
        // Refilled because the loop above left the last point's levels in values.
        for (std::size_t k = 0; k < samples.size(); ++k) values[k] = samples[k].level[i];
        bands.at = at;
        // The size test covers an empty nominal_q, giving NaN instead of reading past the end.
        bands.at_nominal = i < nominal_q.level.size() ? nominal_q.level[i] : std::nan("");
        bands.histogram = za::histogram(values);
        bands.at_statistics = za::statistics(values);
        bands.at_mask_low = bands.at_mask_high = std::nan("");
        if (o.mask) za::mask_bounds(mask, c.freq[i], bands.at_mask_low, bands.at_mask_high);
      }
    }
    if (o.mask) {
      std::size_t met = 0;
      // A sample counts only if its whole level curve meets the mask, so 97 such samples of 100
      // print as a yield of 97.0 %.
      for (const za::Quantities& q : samples) met += za::meets_mask(mask, c.freq, q.level) ? 1 : 0;
      double low, high;
      za::wilson_interval(met, samples.size(), low, high);
      bands.met = met;
      bands.yield_low = low;
      bands.yield_high = high;
      lines.push_back("yield " + percent(static_cast<double>(met) / static_cast<double>(samples.size())) + " % (" +
                      std::to_string(met) + " of " + std::to_string(samples.size()) + "), 95 % interval " +
                      percent(low) + "\u2013" + percent(high) + " %");
      bands.verdicts.push_back(lines.back());
    }
  }
  return "";
}

}  // namespace zp
