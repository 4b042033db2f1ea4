// A circuit with its values moved within their tolerances, solved over its sweep: the
// tables of up to four samples side by side in the lanes of the suite's batched solver.
#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/random.h"
#include "analysis/tolerance.h"
#include "circuit/codes.h"
#include "circuit/guarded_solve.h"
#include "circuit/network.h"

namespace za {

// One toleranced value as a sample sets it.
struct SampleValue {
  int slot = 0, value_index = 0;
  double nominal = 0.0, tolerance = 0.0;
  bool ordinary = true;  // set in place and converted here; a macromodel's through set_parameters
};

struct Scratch {
  zenta::EquationPlan plan;                     // of the nominal table: the samples share it
  zenta::BatchWork work;
  zenta::GuardScratch guard;
  // Each lane's table, the nominal one copied once: a sample puts back and sets only the
  // slots its values change, so that the table is as a fresh copy set by set_parameters.
  std::array<zenta::BranchTable, kBatch> tables;
  std::vector<SampleValue> sample;              // per toleranced value
  std::vector<int> touched;                     // slots a toleranced value changes (a macromodel's whole group)
  std::vector<int> converted;                   // ordinary slots among them
  std::vector<ParameterValue> values;           // a sample's macromodel values
  void* delay = nullptr;                        // the delay hook's scratch
  const DelayHook* hook = nullptr;
  bool delays = true;                           // set_delays
};

void set_delays(Scratch& s, bool on) { s.delays = on; }

void ScratchDeleter::operator()(Scratch* s) const {
  if (s->delay != nullptr && s->hook->destroy != nullptr) s->hook->destroy(s->delay);
  delete s;
}

ScratchPointer make_scratch(const Circuit& circuit) {
  ScratchPointer s(new Scratch);
  if (!zenta::plan_equations(*circuit.nominal, circuit.node_count, s->plan)) return nullptr;
  s->hook = &circuit.delay;
  if (circuit.delay.make != nullptr) s->delay = circuit.delay.make(circuit.delay.context);
  const zenta::BranchTable& nominal = *circuit.nominal;
  for (zenta::BranchTable& t : s->tables) t = nominal;
  for (const Toleranced& t : circuit.toleranced) {
    const Parameter& p = circuit.parameters[t.parameter];
    const zenta::CodeParts parts = zenta::decompose_code(nominal.slot[p.slot].type_code);
    const bool ordinary = parts.kind == zenta::kOrdinary;
    s->sample.push_back({p.slot, p.value_index, p.value, t.tolerance, ordinary});
    const int size = ordinary ? 1 : zenta::group_size(parts.kind);
    for (int k = p.slot; k < p.slot + size && k <= zenta::kBranchSlots; ++k) s->touched.push_back(k);
    if (ordinary) s->converted.push_back(p.slot);
  }
  for (std::vector<int>* v : {&s->touched, &s->converted}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  return s;
}

double decibels(double magnitude, double reference) {
  constexpr double kDecibelsPerNeper = 8.6858896380650365530;  // 20 / ln 10
  const double ratio = std::fabs(magnitude) / reference;
  return ratio > 0.0 ? kDecibelsPerNeper * natural_log(ratio) : std::numeric_limits<double>::quiet_NaN();
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sample u into `table`: each toleranced value nominal * (1 + tolerance * u). The slots
// the values change go back to nominal first (the rest never left it); an ordinary
// branch's values are then set in place and its slot converted once, as set_parameters
// converts it after each (the conversion reads the values alone); a macromodel's group is
// refilled by set_parameters.
EvalStatus set_sample(const Circuit& c, Scratch& s, const std::vector<double>& u, zenta::BranchTable& table) {
  const zenta::BranchTable& nominal = *c.nominal;
  for (const int k : s.touched) {
    table.slot[k].value1 = nominal.slot[k].value1;
    table.slot[k].value2 = nominal.slot[k].value2;
    table.coef[k] = nominal.coef[k];
  }
  s.values.clear();
  for (std::size_t j = 0; j < s.sample.size(); ++j) {
    const SampleValue& v = s.sample[j];
    const double value = v.nominal * (1.0 + v.tolerance * u[j]);
    if (!v.ordinary) {
      s.values.push_back({v.slot, v.value_index, value});
      continue;
    }
    zenta::BranchRecord& b = table.slot[v.slot];
    (v.value_index == 1 ? b.value1 : b.value2) = value;
  }
  for (const int k : s.converted)
    if (!zenta::convert_branch_values(table, k, c.two_pi, c.degrees_per_radian)) return EvalStatus::refused;
  if (s.values.empty()) return EvalStatus::ok;
  return set_parameters(table, s.values, c.two_pi, c.degrees_per_radian) == SetStatus::ok ? EvalStatus::ok
                                                                                           : EvalStatus::refused;
}

}  // namespace

EvalStatus evaluate_samples(const Circuit& c, Scratch& s, std::span<const std::vector<double>> u, std::size_t first,
                            std::size_t last, std::span<Quantities> out) {
  const std::size_t n = c.freq.size();
  for (Quantities& q : out) {
    for (int k = 0; k < kQuantityCount; ++k) quantity(q, k).resize(n, kNaN);
    for (std::size_t i = first; i < last; ++i) q.level[i] = q.phase_deg[i] = q.delay[i] = kNaN;
  }
  const bool delays = s.delays && !c.impedance && c.delay.delay != nullptr;
  for (std::size_t at = 0; at < u.size(); at += kBatch) {
    const int count = static_cast<int>(std::min<std::size_t>(kBatch, u.size() - at));
    std::array<const zenta::BranchTable*, kBatch> tables{};
    for (int l = 0; l < count; ++l) {
      if (set_sample(c, s, u[at + l], s.tables[l]) != EvalStatus::ok) return EvalStatus::refused;
      tables[l] = &s.tables[l];
    }
    if (!zenta::load_batch(s.plan, tables.data(), count, s.work)) continue;
    for (std::size_t i = first; i < last; ++i) {
      zenta::PointContext point;
      point.freq = c.freq[i];
      point.inverse_freq = point.freq != 0.0 ? 1.0 / point.freq : 0.0;
      point.result_kind = c.impedance ? zenta::kImpedance : zenta::kResponse;
      point.node_of_solution = c.node;
      std::array<zenta::LaneSolution, kBatch> solved;
      zenta::solve_batch(s.work, point, c.half_pi, &s.guard, solved.data());
      for (int l = 0; l < count; ++l) {
        if (!solved[l].ok) continue;
        Quantities& q = out[at + l];
        q.level[i] = c.impedance ? std::fabs(solved[l].magnitude) : decibels(solved[l].magnitude, c.reference);
        q.phase_deg[i] = solved[l].phase * c.degrees_per_radian;
        double tau = kNaN;
        if (delays && c.delay.delay(c.delay.context, s.delay, s.tables[l], point.freq, tau)) q.delay[i] = tau;
      }
    }
  }
  return EvalStatus::ok;
}

}  // namespace za
