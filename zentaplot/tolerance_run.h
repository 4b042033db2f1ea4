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
  std::optional<std::string> tol;   // --tol SPEC
  bool worst = false;               // --worst
  std::optional<std::size_t> mc;    // --mc N
  std::uint64_t seed = 1;           // --seed S
  za::Distribution dist = za::Distribution::uniform;
  bool mc_samples = false;          // --mc-samples
  std::optional<std::string> mask;  // --mask FILE.csv
  int jobs = 1;                     // --jobs N
};

// The bands of a run over its points, for the plots: NaN where there is none.
struct ToleranceBands {
  bool worst = false, mc = false;
  std::vector<double> worst_low, worst_high;  // the level's (dB or |Z|)
  std::vector<double> mc_low, mc_high;        // p01 and p99 of the level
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
