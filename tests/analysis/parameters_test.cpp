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
#include "tests/analysis/analysis_support.h"

namespace {

using namespace analysis_test;

// Walks circuit() and the parameter list in step: i counts list entries across all branches, while
// slot follows the table position where each typed branch begins. A missing, extra or reordered
// entry therefore shows up at the branch where the two part.
TEST(Parameters, ListsEveryEnteredValueWithItsPositionAndName) {
  const auto program = entered(false);
  const std::vector<za::Parameter> list = za::list_parameters(program->branches);
  std::size_t i = 0;
  int slot = 1;
  for (const Typed& t : circuit()) {
    SCOPED_TRACE(t.name);
    for (std::size_t v = 0; v < t.parameters.size(); ++v, ++i) {
      // Fatal on purpose: a short list must stop the test before list[i] reads past its end.
      ASSERT_LT(i, list.size());
      EXPECT_EQ(list[i].slot, slot);
      EXPECT_EQ(list[i].name, t.name);
      // value_index counts from 1, so T1's k, third in its row, has index 3; every value of a
      // macromodel shares the group's first slot.
      EXPECT_EQ(list[i].value_index, static_cast<int>(v) + 1);
      EXPECT_EQ(list[i].parameter, t.parameters[v]);
      EXPECT_DOUBLE_EQ(list[i].value, t.entered[v]);
      EXPECT_EQ(list[i].per_degree, t.parameters[v] == "phase");
    }
    // A two-node branch such as "1,0" is three characters and takes one slot; a longer node line
    // marks a macromodel, whose size comes from the type code in its first slot. The thirteen rows
    // before T1 take slots 1 to 13, so T1 starts at 14.
    slot += std::string_view(t.nodes).size() > 3 ? zenta::group_size(zenta::decompose_code(program->branches.slot[slot].type_code).kind) : 1;
  }
  EXPECT_EQ(i, list.size());
  // Slots count from 1, so after the last branch slot stands one past the count.
  EXPECT_EQ(slot, program->branches.count + 1);
}

TEST(Parameters, ChangedValuesAreStoredBitForBitAsEntryStoresThem) {
  const auto nominal = entered(false);
  const auto typed = entered(true);
  const std::vector<za::Parameter> list = za::list_parameters(nominal->branches);
  std::vector<za::ParameterValue> changes;
  std::size_t i = 0;
  // The braces evaluate left to right, so slot is read before i++ and both fields come from the
  // same list entry.
  for (const Typed& t : circuit())
    for (double v : t.changed) changes.push_back({list[i].slot, list[i++].value_index, v});
  // The values as ZENTA read them from the changed lines, so that only the storing is tested.
  const std::vector<za::Parameter> typed_list = za::list_parameters(typed->branches);
  ASSERT_EQ(typed_list.size(), changes.size());
  // Pairing by k holds because the two entries differ only in values, so both lists run in the
  // same order.
  for (std::size_t k = 0; k < changes.size(); ++k) changes[k].value = typed_list[k].value;

  // Changes go into a copy, because the nominal table is needed again for the way back.
  zenta::BranchTable table = nominal->branches;
  ASSERT_EQ(za::set_parameters(table, changes, kTwoPi, kDegreesPerRadian), za::SetStatus::ok);
  const zenta::BranchTable& want = typed->branches;
  ASSERT_EQ(table.count, want.count);
  // Runs over every slot, including those inside a macromodel's group that no parameter names
  // directly, so values derived from the typed ones are held to entry as well.
  for (int k = 1; k <= want.count; ++k) {
    SCOPED_TRACE(k);
    const zenta::BranchRecord &a = table.slot[k], &b = want.slot[k];
    EXPECT_EQ(a.type_code, b.type_code);
    // Comparing bit patterns is stricter than ==: a last-bit rounding difference fails, and so
    // does 0.0 against -0.0.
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
  // list was taken before any change, so it still carries the nominal values.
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
  // Gives the slot of a named branch's parameter, or 0 when the list has none; 0 is no valid slot,
  // as the fourth case checks.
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
  // The cases for k bracket its upper limit: 0.999 is taken and 0.9991 refused. A zero resistance
  // gets its own status, not_convertible, apart from refused.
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
    // Each case starts from a fresh copy, so an accepted value cannot affect the cases after it.
    zenta::BranchTable table = program->branches;
    const za::ParameterValue v{c.slot, c.value_index, c.value};
    EXPECT_EQ(za::set_parameters(table, {&v, 1}, kTwoPi, kDegreesPerRadian), c.status)
        << c.slot << "." << c.value_index << " = " << c.value;
  }
}

}  // namespace
