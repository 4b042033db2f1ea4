// What the netlist tests share: a scratch directory, sessions of the real circuit program,
// its solution files, and runs of ngspice with their printed tables.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/transcript_support.h"
#include "tests/zentaplot/zentaplot_support.h"
#include "zentaplot/cli.h"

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
};

inline SpiceTable run_ngspice(const fs::path& dir, const std::string& netlist) {
  SpiceTable t;
  t.output = transcript::run_in(dir, "ngspice -b '" + netlist + "'").out;
  std::istringstream in(t.output);
  std::vector<std::string> columns;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.size() >= 3 && w[0] == "Index" && w[1] == "frequency") {
      columns = w;
      continue;
    }
    if (columns.empty() || w.size() != columns.size() || w[0].find_first_not_of("0123456789") != std::string::npos)
      continue;
    double f = std::stod(w[1]);
    for (std::size_t i = 2; i < w.size(); ++i) t.rows[f][columns[i]] = std::stod(w[i]);
  }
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
  ASSERT_EQ(spice.rows.size(), zenta.size()) << spice.output;
  auto row = spice.rows.begin();
  for (const Point& z : zenta) {
    const double f = row->first;
    const auto& v = row->second;
    ++row;
    SCOPED_TRACE("at " + std::to_string(z.freq) + " Hz");
    EXPECT_NEAR(f, z.freq, 1.0E-9 * std::max(1.0, z.freq));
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
