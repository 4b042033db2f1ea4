// What the netlist tests share: a scratch directory, sessions of the real circuit program,
// its solution files, and runs of ngspice with their printed tables.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/transcript_support.h"
#include "tests/zentaplot/zentaplot_support.h"
#include "zentaplot/cli.h"
#include "zentaplot/spice_circuit.h"

namespace spice_test {

namespace fs = std::filesystem;

inline std::string bin(const std::string& program) { return std::string(BIN_DIR) + "/" + program; }

// A scratch directory with the circuit program's configuration file.
using zptest::Scratch;

inline void write_text(const fs::path& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// Types a session into the real circuit program in `dir`.
inline transcript::ProcessResult zenta_session(const fs::path& dir, const std::string& session) {
  write_text(dir / "session.in", session);
  return transcript::run_in(dir, "'" + bin("zenta") + "' < session.in");
}

// The branch lines of a worked example's `block`-th circuit (0 first): from its "new" to
// its "END", as typed.
inline std::string session_block(const std::string& session, int block) {
  std::istringstream in(session);
  std::string lines;
  int seen = -1;
  bool inside = false;
  for (std::string l; std::getline(in, l);) {
    if (l == "new") {
      inside = ++seen == block;
      continue;
    }
    if (inside && l == "END") break;
    if (inside) lines += l + "\n";
  }
  return lines;
}

// Replaces value1 of the first circuit-file line with `code` (columns 22-36).
inline std::function<std::string(std::string)> set_value1(int code, const char* value) {
  return [code, value](std::string text) {
    std::string key = std::to_string(code);
    key = std::string(6 - key.size(), ' ') + key;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
      if (text.compare(at + 1, 6, key) == 0) {
        text.replace(at + 22, 15, value);
        break;
      }
    return text;
  };
}

struct Point {
  double freq = 0.0;
  double mag = 0.0;    // |V| (the solution file signs it at 0 Hz)
  double phase = 0.0;  // radians
};

// The points of a solution file (lines 4 on: frequency, magnitude, phase in 3 x E17.9).
inline std::vector<Point> read_solution(const fs::path& path) {
  std::vector<Point> points;
  std::ifstream f(path, std::ios::binary);
  std::string header, l2, l3, line;
  if (!std::getline(f, header) || !std::getline(f, l2) || !std::getline(f, l3)) return points;
  int count = std::stoi(header.substr(4, 4));
  for (int i = 0; i < count && std::getline(f, line); ++i)
    points.push_back({std::stod(line.substr(0, 17)), std::fabs(std::stod(line.substr(17, 17))),
                      std::stod(line.substr(34, 17))});
  return points;
}

// Rows of ngspice's printed tables by frequency: column name -> value. Tables of several
// analyses and the pieces of a wide table all merge on the frequency.
struct SpiceTable {
  std::map<double, std::map<std::string, double>> rows;
  std::string output;
  int reported = 0;  // the most values printed in one column, a frequency printed twice counted twice
};

inline SpiceTable run_ngspice(const fs::path& dir, const std::string& netlist) {
  SpiceTable t;
  // Its notes on stderr would break into the table's lines.
  t.output = transcript::run_in(dir, "(timeout 60 ngspice -b '" + netlist + "' 2>ngspice.err)").out;
  std::istringstream in(t.output);
  std::vector<std::string> columns;
  std::map<std::string, int> printed;  // values per column
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.size() >= 3 && w[0] == "Index" && w[1] == "frequency") {
      // A control script's vectors are named vm_2 for vm(2).
      for (std::string& col : w)
        if (std::size_t bar = col.find('_'); bar != std::string::npos && col.find('(') == std::string::npos)
          col = col.substr(0, bar) + "(" + col.substr(bar + 1) + ")";
      columns = w;
      continue;
    }
    if (columns.empty() || w.size() != columns.size() || w[0].find_first_not_of("0123456789") != std::string::npos)
      continue;
    double f = std::stod(w[1]);
    for (std::size_t i = 2; i < w.size(); ++i) {
      t.rows[f][columns[i]] = std::stod(w[i]);
      t.reported = std::max(t.reported, ++printed[columns[i]]);
    }
  }
  t.output += "\n[stderr]\n" + transcript::read_file(dir / "ngspice.err");
  return t;
}

inline bool have_ngspice() { return transcript::run_in(".", "command -v ngspice >/dev/null").status == 0; }

#define SKIP_WITHOUT_NGSPICE()                                                                                  \
  if (!spice_test::have_ngspice()) GTEST_SKIP() << "ngspice is not installed (scripts/install-deps.sh ngspice)"

// zentaplot --spice in process: args hold --spice FILE.ZCI.
inline int export_netlist(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr) {
  std::vector<std::string_view> views(args.begin(), args.end());
  std::ostringstream o, e;
  int status = zp::run(views, o, e);
  if (out) *out = o.str();
  if (err) *err = e.str();
  return status;
}

// ngspice's frequencies against the sweep's in full precision (the solution file keeps ten
// digits): the same points to the last digits that either accumulates.
inline void expect_sweep_frequencies(const SpiceTable& spice, const std::string& fre) {
  zp::SpiceSweep sweep;
  std::string error;
  ASSERT_TRUE(zp::read_spice_sweep(fre, sweep, error)) << error;
  ASSERT_EQ(spice.reported, sweep.count) << spice.output;
  ASSERT_EQ(static_cast<int>(spice.rows.size()), sweep.count) << spice.output;
  int i = 1;
  for (const auto& [f, values] : spice.rows) {
    EXPECT_NEAR(f, sweep.freq[i], 1.0E-13 * std::max(1.0, sweep.freq[i])) << "point " << i << "\n" << spice.output;
    ++i;
  }
}

inline double wrap(double angle) {
  constexpr double kPi = 3.141592653589793;
  while (angle > kPi) angle -= 2 * kPi;
  while (angle < -kPi) angle += 2 * kPi;
  return angle;
}

// Every point of the circuit program's solution against ngspice's: the same frequencies,
// |V| and phase to `tolerance` relative.
inline void expect_same_response(const std::vector<Point>& zenta, const SpiceTable& spice, int node, bool impedance,
                                 double tolerance = 1.0E-6) {
  const std::string n = std::to_string(node);
  ASSERT_FALSE(zenta.empty()) << "no solution file";
  // Every sweep frequency printed once, and nothing else.
  ASSERT_EQ(spice.reported, static_cast<int>(zenta.size())) << spice.output;
  ASSERT_EQ(spice.rows.size(), zenta.size()) << spice.output;
  auto row = spice.rows.begin();
  for (const Point& z : zenta) {
    const double f = row->first;
    const auto& v = row->second;
    ++row;
    SCOPED_TRACE("at " + std::to_string(z.freq) + " Hz");
    ASSERT_NEAR(f, z.freq, 1.0E-9 * std::max(1.0, z.freq)) << spice.output;
    ASSERT_TRUE(v.count("vm(" + n + ")") && v.count("vp(" + n + ")")) << spice.output;
    const double mag = v.at("vm(" + n + ")"), phase = v.at("vp(" + n + ")");
    EXPECT_NEAR(mag, z.mag, tolerance * z.mag);
    EXPECT_NEAR(wrap(phase - z.phase), 0.0, tolerance * std::max(1.0, std::fabs(z.phase)));
    if (impedance) {
      EXPECT_NEAR(v.at("vr(" + n + ")"), z.mag * std::cos(z.phase), tolerance * z.mag);
      EXPECT_NEAR(v.at("vi(" + n + ")"), z.mag * std::sin(z.phase), tolerance * z.mag);
    } else {
      EXPECT_NEAR(v.at("vdb(" + n + ")"), 20.0 * std::log10(z.mag), 1.0E-5);
    }
  }
}

}  // namespace spice_test
