// zentaplot --sens against ngspice's AC sensitivity: each circuit is typed into the real
// circuit program, zentaplot writes its netlist and its exact sensitivities, ngspice runs
// `sens v(N) ac` over the same sweep, and every dV/dp must agree to 1E-6 of |dV/dp|.
//
// ngspice moves one value by 1E-6 of itself and solves again, so its own error is about
// that. It can give here: R, C and L (alone and in the pairs RL, RC, P, PRL), a signal
// source's amplitude and phase, and the gains of GM and HF. Left out: Q and the L or C of
// LQ and CQ (the netlist's loss is a behavioural source with ωL/Q or ωC/Q written in as a
// constant, so ngspice would move L without its loss), the DC source (no AC value), and the
// macromodels (ngspice gives no sensitivity of a coupling, a line or the netlist's
// transistor and op-amp equivalents as a whole).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/zentaplot/spice_support.h"

namespace {

using Complex = std::complex<double>;

// ngspice's difference for a resistor is dV/dR / (1 + 1E-6): its conductance moves by the
// exact change of 1/R and the sensitivity is linear in that change. So its error is just
// under 1E-6, give or take the rounding of R (1 + 1E-6) over 1E-6 of R (about 1E-10, or 1E-4 of the error).
constexpr double kTolerance = 1.0E-6 * (1.0 + 1.0E-3);

struct Case {
  const char* name;
  const char* circuit;  // entry lines between "new" and "END"
  const char* sweep;    // zentaplot's --fre
  int node;
  bool impedance;
  int compared;         // values compared at each point
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    // Corner at 1/(2 pi R C) = 1000.0002 Hz, the 11th point.
    {"rc_corner", "SIG1,1,0,1m,-45\nR1,1,0,1K\nC1,1,0,159.1549n\n", "100,10K,-21", 1, false, 4},
    // Resonance at 15.9 kHz, a lossy inductor as a series RL.
    {"tank", "SIG1,1,0,1m,30\nR1,1,0,10K\nRL1,1,0,5,1m\nC1,1,0,100n\n", "14K,18K,250", 1, false, 6},
    {"tank_impedance", "SIG1,1,0,1m,30\nR1,1,0,10K\nRL1,1,0,5,1m\nC1,1,0,100n\n", "14K,18K,250", 1, true, 4},
    {"ladder_vccs",
     "SIG1,1,0,1m,30\nR1,1,0,1K\nR2,1,2,1K\nC1,2,0,100n\nL1,2,3,10m\nGM1,3,0,20m,R2\nRC1,3,4,47,220n\n"
     "P1,4,0,2.2K,47n\nPRL1,4,5,330,4.7m\nHF1,5,0,0.5,R3\nR3,5,0,560\n",
     "100,100K,-13", 5, false, 15},
};

// ngspice's vector for a value of the suite's, by the netlist's element names ("" when
// ngspice has none for it).
std::string ngspice_vector(const std::string& name, const std::string& parameter) {
  std::string n = name;
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A resistor's own vector is moved at the first frequency only; its AC value at every one.
  if (parameter == "R") return "r_" + n + "_ac";
  if (parameter == "C") return "c_" + n;
  if (parameter == "L") return "l_" + n;
  if (parameter == "I") return "i_" + n + "_acmag";
  if (parameter == "phase") return "i_" + n + "_acphase";  // per degree, as the suite's
  if (parameter == "gm") return "g_" + n + "_gain";
  if (parameter == "gain") return "f_" + n + "_gain";
  return "";
}

// The points of an ASCII raw file: frequency, then vector name -> value.
using RawPoints = std::vector<std::pair<double, std::map<std::string, Complex>>>;

RawPoints read_raw(const std::string& text) {
  RawPoints points;
  std::istringstream in(text);
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line) && line != "Variables:") {
  }
  while (std::getline(in, line) && line != "Values:") {
    std::istringstream w(line);
    std::string index, name;
    w >> index >> name;
    if (name.rfind("v(", 0) == 0 && name.back() == ')') name = name.substr(2, name.size() - 3);
    names.push_back(name);
  }
  std::vector<std::string> cells;
  for (std::string word; in >> word;) cells.push_back(word);
  // Each point: its index, then one "re,im" per vector.
  const std::size_t per_point = names.size() + 1;
  for (std::size_t at = 0; names.size() > 1 && at + per_point <= cells.size(); at += per_point) {
    std::map<std::string, Complex> values;
    for (std::size_t k = 0; k < names.size(); ++k) {
      const std::string& cell = cells[at + 1 + k];
      const std::size_t comma = cell.find(',');
      values[names[k]] = {std::stod(cell.substr(0, comma)), std::stod(cell.substr(comma + 1))};
    }
    points.emplace_back(values["frequency"].real(), values);
  }
  return points;
}

class SensitivityAgainstNgspice : public testing::TestWithParam<Case> {};

TEST_P(SensitivityAgainstNgspice, EveryValueAgrees) {
  SKIP_WITHOUT_NGSPICE();
  const Case& c = GetParam();
  zptest::Scratch s(std::string("sens-ngspice-") + c.name);
  s.zenta("new\n" + std::string(c.circuit) + "END\nwri CASE\n\nexi\n");
  const std::string common = std::string("CASE.ZCI --fre ") + c.sweep + " --node " + std::to_string(c.node) +
                             (c.impedance ? " --imp" : "");
  const auto netlist = s.zentaplot("--spice " + common + " -o case.cir");
  ASSERT_EQ(netlist.status, 0) << netlist.out;
  const auto sens = s.zentaplot(common + " --sens --no-svg -o case");
  ASSERT_EQ(sens.status, 0) << sens.out;

  // The netlist's own sweep, as a sensitivity analysis written out in full precision.
  std::string cir = zptest::slurp(s / "case.cir");
  const std::size_t ac = cir.find("\n.ac ");
  ASSERT_NE(ac, std::string::npos) << cir;
  std::string sweep = cir.substr(ac + 5, cir.find('\n', ac + 1) - ac - 5);
  // ngspice's sens takes "lin N A B" as N points (B - A)/N apart, its .ac as N points from
  // A to B: move B on by a step so that both give the same points.
  if (sweep.rfind("lin ", 0) == 0) {
    std::istringstream w(sweep.substr(4));
    int count = 0;
    double from = 0.0, to = 0.0;
    w >> count >> from >> to;
    ASSERT_GT(count, 1) << sweep;
    std::ostringstream moved;
    moved.precision(17);
    moved << "lin " << count << " " << from << " " << to + (to - from) / (count - 1);
    sweep = moved.str();
  }
  const std::size_t endc = cir.find("\n.endc");
  ASSERT_NE(endc, std::string::npos) << cir;
  cir.insert(endc + 1, "set filetype=ascii\nsens v(" + std::to_string(c.node) + ") ac " + sweep +
                           "\nwrite sens.raw all\n");
  spice_test::write_text(s / "case.cir", cir);
  const auto run = transcript::run_in(s.dir, "timeout 60 ngspice -b case.cir");
  const RawPoints spice = read_raw(zptest::slurp(s / "sens.raw"));
  SCOPED_TRACE(cir + run.out);

  const auto rows = zptest::csv_rows(zptest::slurp(s / "case-sens.csv"));
  ASSERT_GT(rows.size(), 1u);
  ASSERT_EQ(rows[0][0], "frequency_Hz");
  // dV/dp, or dZ/dp in an impedance run, by the header's names.
  const auto column = [&rows](const char* name) {
    return static_cast<std::size_t>(std::find(rows[0].begin(), rows[0].end(), name) - rows[0].begin());
  };
  const std::size_t re = column(c.impedance ? "dZ_re" : "dV_re"), im = column(c.impedance ? "dZ_im" : "dV_im");
  ASSERT_LT(std::max(re, im), rows[0].size());
  std::map<double, int> compared;  // per frequency
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    ASSERT_EQ(row.size(), rows[0].size());
    const std::string vector = ngspice_vector(row[1], row[3]);
    if (vector.empty()) continue;
    const double f = std::stod(row[0]);
    SCOPED_TRACE(row[0] + " Hz " + row[1] + " " + row[3]);
    const auto point = std::find_if(spice.begin(), spice.end(), [f](const auto& p) {
      return std::fabs(p.first - f) <= 1.0E-9 * std::max(1.0, f);
    });
    ASSERT_NE(point, spice.end()) << "ngspice has no point at this frequency";
    const auto value = point->second.find(vector);
    // An impedance run's netlist has no sources of its own.
    if (c.impedance && value == point->second.end() && (row[3] == "I" || row[3] == "phase")) continue;
    ASSERT_NE(value, point->second.end()) << "ngspice has no vector " << vector;
    const Complex zenta{std::stod(row[re]), std::stod(row[im])};
    ASSERT_GT(std::abs(zenta), 0.0);
    EXPECT_LE(std::abs(value->second - zenta), kTolerance * std::abs(zenta))
        << "ngspice " << value->second << ", zentaplot " << zenta;
    ++compared[f];
  }
  ASSERT_EQ(compared.size(), spice.size());
  for (const auto& [f, count] : compared) EXPECT_EQ(count, c.compared) << "at " << f << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Circuits, SensitivityAgainstNgspice, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
