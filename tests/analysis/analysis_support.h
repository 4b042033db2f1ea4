// What the analysis tests share: one branch of every type typed at ZENTA's prompts, in
// process, and the branch table ZENTA holds afterwards.
#pragma once
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "circuit/program.h"
#include "config/config_file.h"
#include "tests/transcript_support.h"

namespace analysis_test {

// A branch as typed: its type line, its node line, its value lines, and the parameters it
// gives (the readable names in value_index order) with their values as typed and changed.
struct Typed {
  const char* name;
  const char* nodes;
  const char* values;          // value lines, "\n" between a macromodel's two
  const char* changed_values;  // the same with every value changed
  std::vector<std::string_view> parameters;
  std::vector<double> entered, changed;
};

inline const std::vector<Typed>& circuit() {
  static const std::vector<Typed> rows = {
      {"R1", "1,0", "1K", "2.2K", {"R"}, {1e3}, {2.2e3}},
      {"C1", "1,2", "1u", "3.3n", {"C"}, {1e-6}, {3.3e-9}},
      {"L1", "2,0", "1m", "4.7m", {"L"}, {1e-3}, {4.7e-3}},
      {"LQ1", "2,0", "10m,50", "12m,40", {"L", "Q"}, {1e-2, 50}, {1.2e-2, 40}},
      {"CQ1", "1,2", "1n,100", "2n,80", {"C", "Q"}, {1e-9, 100}, {2e-9, 80}},
      {"RL1", "1,0", "10,1m", "20,2m", {"R", "L"}, {10, 1e-3}, {20, 2e-3}},
      {"RC1", "2,0", "10,1u", "30,2u", {"R", "C"}, {10, 1e-6}, {30, 2e-6}},
      {"P1", "1,0", "1K,1n", "2K,3n", {"R", "C"}, {1e3, 1e-9}, {2e3, 3e-9}},
      {"PRL1", "2,0", "1K,1m", "3K,4m", {"R", "L"}, {1e3, 1e-3}, {3e3, 4e-3}},
      {"SI1", "0,1", "1m,30", "2m,45", {"I", "phase"}, {1e-3, 30}, {2e-3, 45}},
      {"DC1", "0,1", "1m", "3m", {"I"}, {1e-3}, {3e-3}},
      {"G1", "2,0", "1m,R1", "2m,R1", {"gm"}, {1e-3}, {2e-3}},
      {"H1", "2,0", "2,R1", "3,R1", {"gain"}, {2}, {3}},
      {"T1", "1,0,0,2", "1m,2\n0.5", "2m,3\n0.7", {"Lp", "n", "k"}, {1e-3, 2, 0.5}, {2e-3, 3, 0.7}},
      {"Z1", "1,2,0", "50,0.7\n10,1", "75,0.66\n20,2", {"Zo", "velocity", "length", "attenuation"},
       {50, 0.7, 10, 1}, {75, 0.66, 20, 2}},
      {"Q1", "1,0,2", "100,1M\n1m,10u", "150,2M\n2m,20u", {"hfe", "fc", "Ic", "hoe"}, {100, 1e6, 1e-3, 1e-5},
       {150, 2e6, 2e-3, 2e-5}},
      {"O1", "1,2,2,0", "100,1M\n1M,75", "90,2M\n2M,50", {"gain_db", "fc", "Rin", "Rout"}, {100, 1e6, 1e6, 75},
       {90, 2e6, 2e6, 50}},
  };
  return rows;
}

// The branch table ZENTA holds after the circuit is typed at its prompts.
inline std::unique_ptr<zenta::Program> entered(bool changed) {
  transcript::Scene scene;
  scene.enter(changed ? "analysis-parameters-changed" : "analysis-parameters");
  {
    std::ofstream cfg(zcfg::configuration_file_name(false), std::ios::binary);
    for (const std::string& line : zcfg::format_configuration(zcfg::standard_configuration(false))) cfg << line << "\r\n";
  }
  std::string typed = "new\n";
  for (const Typed& t : circuit()) typed += std::string(t.name) + "\n" + t.nodes + "\n" + (changed ? t.changed_values : t.values) + "\n";
  typed += "END\n";
  std::istringstream input(typed);
  std::ostringstream screen;
  auto program = std::make_unique<zenta::Program>();
  program->con.input = &input;
  program->con.screen = &screen;
  program->con.echo_input = true;
  zenta::run(*program);
  scene.leave();
  EXPECT_EQ(screen.str().find("re-enter"), std::string::npos) << screen.str();
  return program;
}

inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace analysis_test
