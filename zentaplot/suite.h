// The one place where zentaplot meets the circuit program's own code: its file readers,
// circuit check, sweep entry, solution run, derived columns and time reconstruction, so that
// every number is the one ZENTA prints. Everything is handed back in zentaplot's records.
// Each function returns an empty string on success, else the message for the user.
#pragma once
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zentaplot/data.h"
#include "analysis/sensitivity.h"
#include "zentaplot/exact_delay.h"
#include "zentaplot/numbers.h"

namespace zenta {
struct Program;
}

namespace zp::suite {

std::string read_solution(const std::string& path, Response& out);
std::string read_waveform(const std::string& path, Waveform& out);

// A circuit read from its file and checked, ready to be solved.
struct Circuit {
  std::shared_ptr<zenta::Program> program;
};

std::string load_circuit(const std::string& path, Circuit& circuit, CircuitInfo& info);
// A SPICE netlist read as --from-spice reads it, taken as its circuit file would be;
// `map` is the table of its names that --from-spice writes as NAME.map.
std::string load_spice(const std::string& path, Circuit& circuit, CircuitInfo& info, std::string& map);
// An empty circuit, as ZENTA starts.
void new_circuit(Circuit& circuit);
// One branch or macromodel group entered as ZENTA's add takes it, the answers to its
// prompts line by line (the type line first), then the circuit check as after END, whose
// cautions replace `cautions`. "" or the entry's refusal: the circuit is then as it was.
std::string add_branch(Circuit& circuit, const std::vector<std::string>& answers, std::vector<std::string>& cautions);
// What load_circuit tells of a circuit: name, remarks, nodes and the branch list.
void describe_circuit(const Circuit& circuit, CircuitInfo& info);
// The rem and nam commands' values; "" or why not.
std::string set_remarks(Circuit& circuit, std::string_view text);
std::string set_name(Circuit& circuit, std::string_view text);
// Writes the circuit file as ZENTA's wri does, which then names the circuit after it.
// "" or the message.
std::string write_circuit(Circuit& circuit, const std::string& path);
// The NOD command's range: 1 to the node count.
std::string set_node(Circuit& circuit, int node);
// The FRE command's limits text ("10,1M,-200"); refused as ZENTA refuses it.
std::string set_sweep(Circuit& circuit, std::string_view text);
// The DBR command's value (positive).
std::string set_reference(Circuit& circuit, double volts);
// Solves the sweep for a response or impedance run and derives the tables' columns.
std::string solve(Circuit& circuit, Kind kind, Response& out);
// Reads the waveform file, solves at its coefficients and rebuilds the time response
// (or envelope) over the TIM limits text, at its times start + i x step (`limits`, the
// same text as typed).
std::string time_response(Circuit& circuit, const std::string& wave_path, std::string_view time_text,
                          const std::array<TypedValue, 3>& limits, bool envelope, TimeSeries& out);
// The same with the waveform file's lines read from `wave` (`wave_path` names it in messages).
std::string time_response(Circuit& circuit, std::istream& wave, const std::string& wave_path, std::string_view time_text,
                          const std::array<TypedValue, 3>& limits, bool envelope, TimeSeries& out);

// The solver's view of the circuit, for the derivative of the equations.
Network network(const Circuit& circuit);
// Every parameter's sensitivities at each of `freq` (analysis/sensitivity.h), for a
// response or impedance run of the circuit as set up.
std::string sensitivities(const Circuit& circuit, Kind kind, const std::vector<double>& freq,
                          std::vector<za::Parameter>& parameters, std::vector<za::PointSensitivities>& points);
// The plan of the circuit's equations, made once for the points of a run. False when the
// circuit has none.
bool plan_equations(const Circuit& circuit, zenta::EquationPlan& plan);
// The suite's own equations at f by that plan (rows 1..n, n + 1 columns, with their
// pattern). False where it builds none.
bool equations(const Circuit& circuit, const zenta::EquationPlan& plan, double f, Kind kind, zenta::NodeMatrix& rows);
// The suite's own solution of one point: magnitude and phase of V(node of solution).
bool solve_point(const Circuit& circuit, double f, Kind kind, double& magnitude, double& phase);

// Numbers as ZENTA reads them (engineering prefixes, "10u", "1M"): one value, or up to
// three separated by "," ";" or "/" (missing ones 0).
double read_number(std::string_view text);
void read_three(std::string_view text, double& first, double& second, double& third);

// The suite's engineering value, style 4, 5 or 6, with its prefix letter.
std::string eng(double value, int style);
// The prefix letters and their powers, "TGMK munpfa".
struct Prefix {
  char letter;
  int power;
};
std::vector<Prefix> prefixes();

}  // namespace zp::suite
