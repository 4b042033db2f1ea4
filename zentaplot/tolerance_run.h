// --tol, --worst, --mc and --mask over a solved circuit run: the analysis library's worst
// case and Monte Carlo, their tables and the lines of the summary.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/tolerance.h"
#include "zentaplot/data.h"
#include "zentaplot/output.h"
#include "zentaplot/suite.h"

namespace zp {

struct ToleranceOptions {
  std::optional<std::string> tol;   // --tol LIST
  bool worst = false;               // --worst
  std::optional<std::size_t> mc;    // --mc N
  std::uint64_t seed = 1;           // --seed S
  za::Distribution dist = za::Distribution::uniform;
  bool mc_samples = false;          // --mc-samples
  std::optional<std::string> mask;  // --mask FILE.csv
  std::optional<std::string> mask_text;  // the mask's CSV itself, read instead of the file `mask` names
  int jobs = 1;                     // --jobs N
  std::optional<double> at;         // --at F: the histogram of the samples at the point nearest F Hz
};

// --jobs when none is given: the processors online, at least 1.
int default_jobs();

// The bands of a run over its points, for the plots: NaN where there is none.
struct ToleranceBands {
  bool worst = false, mc = false;
  std::vector<double> worst_low, worst_high;  // the level's (dB or |Z|)
  std::vector<double> mc_low, mc_high;        // p01 and p99 of the level
  // --mc with --at F: the samples' level at the point nearest F.
  int at = -1;                                // that point, or -1
  double at_nominal = 0.0, at_mask_low = 0.0, at_mask_high = 0.0;  // the nominal level and the mask's bounds there (NaN: none)
  za::Histogram histogram;
  za::Statistics at_statistics;
  std::size_t samples = 0;
  std::vector<std::string> verdicts;          // the yield and the worst case against the mask, as on standard output
  std::size_t met = 0;                        // samples that meet the mask
  double yield_low = 0.0, yield_high = 0.0;   // the yield's 95 % Wilson interval, fractions
  bool worst_meets = false;                   // the whole tolerance box meets the mask
};

// The circuit as the analysis library takes it, at the node and sweep of `nominal`, with
// its parameter list and no tolerances yet.
za::Circuit tolerance_circuit(const suite::Circuit& circuit, const Response& nominal);
// Gives a response run's circuit the exact group delay; what it returns must outlive its use.
std::shared_ptr<const void> add_exact_delay(za::Circuit& circuit);

// Runs what the options ask for over the circuit's nominal run `nominal`, appending the
// files (BASE-worst.csv, BASE-mc.csv) and the lines for standard output (yield, mask).
// "" or the message of a refusal (exit status 2).
std::string run_tolerances(const suite::Circuit& circuit, const Response& nominal, const ToleranceOptions& options,
                           const std::string& base, bool csv, std::vector<OutputFile>& files,
                           std::vector<std::string>& lines, ToleranceBands& bands);

}  // namespace zp
