// What zentaplot reads and draws, in its own plain records: the points of a solved run with
// the columns the suite's tables derive from them, a waveform's coefficients, a time
// response, and the circuit's branch list as text.
#pragma once
#include <array>
#include <complex>
#include <string>
#include <vector>

namespace zp {

using Complex = std::complex<double>;

enum class Kind : int { response = 1, impedance = 2, spectrum = 3 };

// One solved run: frequency response, impedance or spectrum response.
struct Response {
  Kind kind = Kind::response;
  int stored_kind = 1;               // result kind as solved (4 and 5 show their spectrum)
  std::string circuit_name;          // without trailing blanks
  std::string remarks;               // without trailing blanks
  int node = 1;                      // node of solution
  double reference_voltage = 1.0;    // zero-dB reference, volts
  bool logarithmic = false;          // the sweep's points stand in equal ratios
  std::vector<double> freq;          // Hz, point by point
  std::vector<double> mag;           // |V| or |Z|, signed at 0 Hz for kinds 1 and 3
  std::vector<double> phase;         // radians
  // As the suite's tables derive them.
  std::vector<double> db;            // 20 log10 |V / reference|, not truncated; NaN for 0 V
  std::vector<double> phase_deg;     // degrees (0 at 0 Hz for kinds 1 and 3)
  std::vector<double> delay;         // the tables' backward-difference group delay; NaN at point 1
  std::vector<double> real, imag;    // impedance: R and X
  std::vector<double> exact_delay;   // -dphi/domega from the derivative of the equations; empty if not computed, NaN where undefined
  int inaccurate_points = 0;         // points whose digits no solve could vouch for (ill-conditioned equations)
  std::vector<std::string> table_rows;  // ZENTA's table rows of the run, as its pri prints them
};

// A waveform file's coefficients.
struct Waveform {
  std::string name;                  // file name without directory and extension
  std::string remark;                // without trailing blanks
  int count = 0;                     // N
  double carrier = 0.0;              // Hz, 0 for a video waveform
  double spacing = 0.0;              // f0 = 1 / period, Hz
  double low = 0.0, high = 0.0;      // frequency of coefficient 1 and N
  std::vector<double> a, b;          // coefficient k at [k - 1]
  std::array<int, 5> stamp{};        // created: hour, minute, day, month, year; month 0 = none
};

// A time response (or envelope) as ZENTA's time table shows it.
struct TimeSeries {
  bool envelope = false;
  std::vector<double> time;          // seconds
  std::vector<double> amplitude;     // volts
};

// One line of the branch list for the report.
struct BranchLine {
  int number = 0;                    // first slot of the branch
  std::string name;
  std::string type;                  // three-letter code
  std::string nodes;                 // "1, 0" or "+In 1, -In 2, Out 3, Comn 0"
  std::string values;                // with units
  bool open = false;
};

struct CircuitInfo {
  std::string name;                  // file name without directory and extension
  std::string remarks;
  int node_count = 0;
  int node_of_solution = 0;
  std::vector<BranchLine> branches;
  std::vector<std::string> cautions; // what the circuit check wrote, line by line
};

}  // namespace zp
