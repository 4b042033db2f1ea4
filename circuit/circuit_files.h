// Circuit files (.ZCI) and solution files (.ZSN): their line layouts, and reading them
// into a scratch record so that a damaged file changes nothing.
#pragma once
#include <array>
#include <istream>
#include <string>

#include "circuit/analysis.h"
#include "circuit/circuit_model.h"
#include "lib/time_stamp.h"

namespace zenta {

struct Program;

constexpr int kCircuitFileLines = kBranchSlots + 1;
constexpr int kSolutionFileLines = kMaxPoints + 3;

struct CircuitFile {
  BranchTable table;                          // count and slots 1..count; no coefficients
  zt::TimeStamp stamp;                        // the circuit's stamp
  std::string remarks = std::string(48, ' ');
};

struct SolutionFile {
  int node_of_solution = 0;
  int point_count = 0;
  int coefficient_count = 0;
  int circuit_changed = 0, waveform_changed = 0, limits_changed = 0;
  int output_form = 0, result_kind = 0;
  std::string solution_name = std::string(8, ' ');
  std::string circuit_name = std::string(8, ' ');
  std::string remarks = std::string(48, ' ');
  zt::TimeStamp stamp;                        // when it was saved
  double reference_voltage = 1.0, phase_plot_min = -180.0, phase_plot_max = 180.0;
  double limit1 = 0.0, limit2 = 0.0, limit3 = 0.0;  // sweep limits, or the waveform plan
  std::array<double, kMaxPoints + 1> frequency{};
  ResultTable results;
};

// The lines of the files (no line ends). Returns the number of lines.
int format_circuit_file(const BranchTable& table, const zt::TimeStamp& stamp, const std::string& remarks,
                        std::array<std::string, kCircuitFileLines>& lines);
int format_solution_file(const SolutionFile& solution, std::array<std::string, kSolutionFileLines>& lines);

// Reads a whole file. Returns 0, or the number of the first line that is missing or does
// not hold what its layout says (a count, node, code or link out of range included, and
// a numeric field cut short), or of the first non-empty line beyond the header's count.
int parse_circuit_file(std::istream& in, CircuitFile& circuit);
int parse_solution_file(std::istream& in, SolutionFile& solution);

}  // namespace zenta
