// The parameter list and the setting of values, held to what ZENTA itself stores when the
// values are typed at its prompts: one branch of every type, entered twice, with the
// second entry's values set into the first entry's table instead.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/parameters.h"
#include "circuit/program.h"
#include "config/config_file.h"
#include "tests/transcript_support.h"

namespace {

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

const std::vector<Typed>& circuit() {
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
std::unique_ptr<zenta::Program> entered(bool changed) {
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

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegreesPerRadian = 57.29577951308232;

TEST(Parameters, ListsEveryEnteredValueWithItsPositionAndName) {
  const auto program = entered(false);
  const std::vector<za::Parameter> list = za::list_parameters(program->branches);
  std::size_t i = 0;
  int slot = 1;
  for (const Typed& t : circuit()) {
    SCOPED_TRACE(t.name);
    for (std::size_t v = 0; v < t.parameters.size(); ++v, ++i) {
      ASSERT_LT(i, list.size());
      EXPECT_EQ(list[i].slot, slot);
      EXPECT_EQ(list[i].name, t.name);
      EXPECT_EQ(list[i].value_index, static_cast<int>(v) + 1);
      EXPECT_EQ(list[i].parameter, t.parameters[v]);
      EXPECT_DOUBLE_EQ(list[i].value, t.entered[v]);
      EXPECT_EQ(list[i].per_degree, t.parameters[v] == "phase");
    }
    slot += std::string_view(t.nodes).size() > 3 ? zenta::group_size(zenta::decompose_code(program->branches.slot[slot].type_code).kind) : 1;
  }
  EXPECT_EQ(i, list.size());
  EXPECT_EQ(slot, program->branches.count + 1);
}

TEST(Parameters, ChangedValuesAreStoredBitForBitAsEntryStoresThem) {
  const auto nominal = entered(false);
  const auto typed = entered(true);
  const std::vector<za::Parameter> list = za::list_parameters(nominal->branches);
  std::vector<za::ParameterValue> changes;
  std::size_t i = 0;
  for (const Typed& t : circuit())
    for (double v : t.changed) changes.push_back({list[i].slot, list[i++].value_index, v});
  // The values as ZENTA read them from the changed lines, so that only the storing is tested.
  const std::vector<za::Parameter> typed_list = za::list_parameters(typed->branches);
  ASSERT_EQ(typed_list.size(), changes.size());
  for (std::size_t k = 0; k < changes.size(); ++k) changes[k].value = typed_list[k].value;

  zenta::BranchTable table = nominal->branches;
  ASSERT_EQ(za::set_parameters(table, changes, kTwoPi, kDegreesPerRadian), za::SetStatus::ok);
  const zenta::BranchTable& want = typed->branches;
  ASSERT_EQ(table.count, want.count);
  for (int k = 1; k <= want.count; ++k) {
    SCOPED_TRACE(k);
    const zenta::BranchRecord &a = table.slot[k], &b = want.slot[k];
    EXPECT_EQ(a.type_code, b.type_code);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.value1), std::bit_cast<std::uint64_t>(b.value1)) << a.value1 << " " << b.value1;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.value2), std::bit_cast<std::uint64_t>(b.value2)) << a.value2 << " " << b.value2;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(table.coef[k].coef1), std::bit_cast<std::uint64_t>(want.coef[k].coef1));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(table.coef[k].coef2), std::bit_cast<std::uint64_t>(want.coef[k].coef2));
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.plus_node, b.plus_node);
    EXPECT_EQ(a.minus_node, b.minus_node);
  }
  // And back: the nominal values give the nominal table again.
  std::vector<za::ParameterValue> back;
  for (const za::Parameter& p : list) back.push_back({p.slot, p.value_index, p.value});
  ASSERT_EQ(za::set_parameters(table, back, kTwoPi, kDegreesPerRadian), za::SetStatus::ok);
  for (int k = 1; k <= want.count; ++k) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(table.slot[k].value1), std::bit_cast<std::uint64_t>(nominal->branches.slot[k].value1)) << k;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(table.coef[k].coef2), std::bit_cast<std::uint64_t>(nominal->branches.coef[k].coef2)) << k;
  }
}

TEST(Parameters, RefusesWhatEntryRefusesAndNamesThatAreNone) {
  const auto program = entered(false);
  const std::vector<za::Parameter> list = za::list_parameters(program->branches);
  auto find = [&](std::string_view name, int index) {
    for (const za::Parameter& p : list)
      if (p.name == name && p.value_index == index) return p.slot;
    return 0;
  };
  struct Case {
    int slot, value_index;
    double value;
    za::SetStatus status;
  };
  const Case cases[] = {
      {find("R1", 1), 2, 1.0, za::SetStatus::no_such_parameter},   // a resistor has one value
      {find("T1", 1), 4, 1.0, za::SetStatus::no_such_parameter},   // the transformer's fixed 1
      {find("T1", 1) + 1, 1, 1.0, za::SetStatus::no_such_parameter},  // not a group's first slot
      {0, 1, 1.0, za::SetStatus::no_such_parameter},
      {find("T1", 1), 3, 0.9991, za::SetStatus::refused},
      {find("T1", 1), 3, 0.01, za::SetStatus::refused},
      {find("Q1", 1), 3, 0.0, za::SetStatus::refused},
      {find("R1", 1), 1, 0.0, za::SetStatus::not_convertible},
      {find("C1", 1), 1, 0.0, za::SetStatus::ok},  // entry takes a 0 capacitance
      {find("T1", 1), 3, 0.999, za::SetStatus::ok},
  };
  for (const Case& c : cases) {
    zenta::BranchTable table = program->branches;
    const za::ParameterValue v{c.slot, c.value_index, c.value};
    EXPECT_EQ(za::set_parameters(table, {&v, 1}, kTwoPi, kDegreesPerRadian), c.status)
        << c.slot << "." << c.value_index << " = " << c.value;
  }
}

}  // namespace
