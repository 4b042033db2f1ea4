// Tolerances of a circuit's values, the evaluation of the circuit with its values moved
// within them, and what worst case and Monte Carlo make of it: the library behind
// zentaplot's --tol, --worst, --mc and --mask.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/parameters.h"
#include "circuit/circuit_model.h"

namespace za {

// One value with a tolerance: nominal * (1 + tolerance * u) for a deviation u in [-1, 1].
struct Toleranced {
  std::size_t parameter = 0;  // index into the parameter list
  double tolerance = 0.0;     // a fraction (0.01 for 1 %)
  std::string label;          // "R3", or "T1.3" for a value of a branch of several values
};

// Reads the tolerance list, items KEY=P% separated by commas. KEY is a branch name and a value index
// ("T1.3": that value), a branch name ("R3": all its values), a type's 3-letter code
// ("RES", "SRL": every value of every branch of the type) or a parameter name ("R", "C",
// "L", "k", ...: that value of every branch that has it). The more particular key wins:
// value, then branch, then type code, then parameter name; the same key twice is refused.
// P is a number with '%' (more than 0, less than 100). On success `out` holds the values
// with a tolerance in parameter order and the result is ""; else the message.
std::string parse_tolerances(std::string_view list, const zenta::BranchTable& table,
                             const std::vector<Parameter>& parameters, std::vector<Toleranced>& out);

// ---------------------------------------------------------------------------------------
// Evaluation

// A run's quantities at its points: the level (dB of |V| against the reference for a
// response, |Z| in ohms for an impedance), the phase in degrees and the exact group delay
// in seconds (a response only). NaN where a point fails.
struct Quantities {
  std::vector<double> level, phase_deg, delay;
};
constexpr int kQuantityCount = 3;
inline std::vector<double>& quantity(Quantities& q, int k) { return k == 0 ? q.level : k == 1 ? q.phase_deg : q.delay; }
inline const std::vector<double>& quantity(const Quantities& q, int k) {
  return k == 0 ? q.level : k == 1 ? q.phase_deg : q.delay;
}

// The exact group delay of a table at f, from the caller's layer (the derivative of the
// equations lives with zentaplot): `make` gives a thread its scratch, `delay` fills tau
// and returns false where it is not defined.
struct DelayHook {
  const void* context = nullptr;
  void* (*make)(const void* context) = nullptr;
  void (*destroy)(void* scratch) = nullptr;
  bool (*delay)(const void* context, void* scratch, const zenta::BranchTable& table, double f, double& tau) = nullptr;
};

// What every evaluation of one circuit shares (read only once set up).
struct Circuit {
  const zenta::BranchTable* nominal = nullptr;  // as the circuit check left it
  int node_count = 0;
  int node = 1;                 // node of solution
  bool impedance = false;
  double reference = 1.0;       // zero-dB reference, volts
  std::vector<double> freq;     // the sweep, Hz
  double two_pi = 6.283185307179586, half_pi = 1.5707963267948966, degrees_per_radian = 57.29577951308232;
  DelayHook delay;              // no delay when delay.delay is null or impedance
  std::vector<Parameter> parameters;
  std::vector<Toleranced> toleranced;
};

// A thread's working tables for evaluate_samples (large: some MB).
struct Scratch;
struct ScratchDeleter {
  void operator()(Scratch* s) const;
};
using ScratchPointer = std::unique_ptr<Scratch, ScratchDeleter>;
// Null when the circuit has no equations to plan.
ScratchPointer make_scratch(const Circuit& circuit);

enum class EvalStatus : unsigned char { ok, refused };  // refused: a value that entry refuses (k >= 0.9991, a 0)

// Samples u[0..count) (each one deviation per toleranced value) at points [first, last):
// out[i]'s vectors are sized to the sweep and filled there. Up to kBatch samples go
// through the lanes of one vector at once; a sample's result is that of its own circuit
// solved alone. `count` may be any size.
constexpr int kBatch = 4;
EvalStatus evaluate_samples(const Circuit& circuit, Scratch& scratch, std::span<const std::vector<double>> u,
                            std::size_t first, std::size_t last, std::span<Quantities> out);

// Whether evaluate_samples works out the delay (on when made): a search of the level or
// phase needs none.
void set_delays(Scratch& scratch, bool on);

// Level of |V| in dB against `reference`, from natural_log: the same bits everywhere.
double decibels(double magnitude, double reference);

// ---------------------------------------------------------------------------------------
// Worst case

// The lowest and highest of one quantity at one point, each with its deviations.
struct Extreme {
  double low = 0.0, high = 0.0;
  std::vector<double> low_at, high_at;  // u of each toleranced value
};

struct WorstPoint {
  std::array<double, kQuantityCount> nominal{};
  std::array<Extreme, kQuantityCount> extreme;
};

struct WorstOptions {
  bool enumerate = true;  // every vertex as well where at most kMostEnumerated values have tolerances
  int jobs = 1;
};
constexpr std::size_t kMostEnumerated = 12;

// At every point: the start vertex the signs of the derivatives point to, coordinate steps
// within the box from there (each coordinate tried at 8 places, an interior best narrowed
// down), the vertices where few enough; the best of all. Points are shared among `jobs`
// threads; the result does not depend on how many.
EvalStatus worst_case(const Circuit& circuit, const WorstOptions& options, std::vector<WorstPoint>& out);

// "R1+ C1- R2+": each toleranced value at +1 or -1; one inside its range as "C1@-0.318%"
// (its deviation from nominal in percent).
std::string point_name(const Circuit& circuit, const std::vector<double>& u);

// ---------------------------------------------------------------------------------------
// Monte Carlo

enum class Distribution : unsigned char { uniform, gauss };

// Deviations of sample `index` (from 0) of seed S: its generator is seeded from splitmix64
// at state S + 4 index 0x9E3779B97F4A7C15 (the outputs 4 index + 1 .. 4 index + 4 of the
// seed's stream); then each toleranced value in list order draws u = 2 uniform - 1
// (uniform) or u = z / 3 from normal draws z until |z| <= 3 (gauss).
std::vector<double> sample_deviations(std::uint64_t seed, std::uint64_t index, std::size_t count, Distribution dist);

// Every sample's quantities, samples shared among `jobs` threads in batches.
EvalStatus monte_carlo(const Circuit& circuit, std::uint64_t seed, std::size_t samples, Distribution dist, int jobs,
                       std::vector<Quantities>& out);

// Statistics of one quantity at one point over the samples whose value is not NaN.
struct Statistics {
  double mean = 0.0, std = 0.0, min = 0.0, p01 = 0.0, p50 = 0.0, p99 = 0.0, max = 0.0;
};
// Mean and standard deviation (n - 1) summed in sample order; the percentiles between the
// order statistics at p (n - 1), linearly. All NaN when no value is a number.
Statistics statistics(std::vector<double> values);

// The values that are numbers in `bins` equal bins from their least to their greatest:
// bin j runs from low + j width to low + (j + 1) width, the last one closed at `high`.
// The bins are ceil(sqrt(n)), at most kMostBins, one when every value is the same; no
// bins when no value is a number.
struct Histogram {
  double low = 0.0, high = 0.0, width = 0.0;
  std::vector<std::size_t> count;  // per bin
};
constexpr std::size_t kMostBins = 40;
Histogram histogram(const std::vector<double>& values);
// Edge j of the bins, 0 to count.size() (the last: high).
inline double bin_edge(const Histogram& h, std::size_t j) {
  return j >= h.count.size() ? h.high : h.low + static_cast<double>(j) * h.width;
}

// ---------------------------------------------------------------------------------------
// Masks and yield

struct MaskRow {
  double freq = 0.0;
  double low = 0.0, high = 0.0;  // NaN: no bound
};
// A mask CSV: a header line "frequency_Hz,db_min,db_max", then rows of rising frequency
// (> 0), an empty cell for no bound. "" or the message (with the line number).
std::string parse_mask(std::string_view text, std::vector<MaskRow>& out);
// The bounds at f: between two rows each bound is interpolated in log frequency where
// both rows have it; outside the rows' range, none.
void mask_bounds(const std::vector<MaskRow>& mask, double f, double& low, double& high);

// Whether a run's levels meet the mask at every point (a NaN level does not).
bool meets_mask(const std::vector<MaskRow>& mask, const std::vector<double>& freq, const std::vector<double>& level);

// The Wilson score interval of k successes in n at 95 % (z = 1.96), as fractions.
void wilson_interval(std::size_t k, std::size_t n, double& low, double& high);

// ---------------------------------------------------------------------------------------
// Tables

std::string worst_csv(const Circuit& circuit, const std::vector<WorstPoint>& worst);
std::string mc_csv(const Circuit& circuit, const Quantities& nominal, const std::vector<Quantities>& samples,
                   bool every_sample);

}  // namespace za
