// Every branch-type row against what the programs show of it: one branch of each type entered
// at ZENTA's prompts (the configuration file written by zentacfg), listed and written, then
// read back by the circuit file reader and zentaplot (its table of values and its netlist).
// A type added to the table is held to the same, with no case of its own here.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "circuit/branch_types.h"
#include "circuit/circuit_files.h"
#include "config/config_file.h"
#include "lib/fixed_format.h"
#include "tests/zentaplot/zentaplot_support.h"
#include "zentaplot/spice_circuit.h"
#include "zentaplot/spice_netlist.h"
#include "zentaplot/suite.h"

namespace {

using zenta::BranchTypeTraits;
using zenta::ValueLayout;

std::string trimmed(std::string_view text) { return zt::trim_right(std::string(text)); }

std::vector<const BranchTypeTraits*> branch_rows() {
  std::vector<const BranchTypeTraits*> rows;
  for (const BranchTypeTraits& t : zenta::kBranchTypes)
    if (t.role == zenta::EntryRole::branch) rows.push_back(&t);
  return rows;
}

// The branch's name: its first code that is one, and its type number.
std::string name_of(const BranchTypeTraits& t) {
  for (std::string_view code : {t.codes.code3, t.codes.code2, t.codes.code1})
    if (!zenta::is_no_code(code)) return trimmed(code) + std::to_string(t.type);
  return "";
}

// Answers to the prompts after the type line (the name alone): nodes, then values. The
// first row is a resistor, the controller of the dependent sources.
std::string answers(const BranchTypeTraits& t, const std::string& controller) {
  switch (t.layout) {
    case ValueLayout::controlled: return "1,0\n2," + controller + "\n";
    case ValueLayout::transformer: return "1,0,0,2\n1m,2\n0.5\n";
    case ValueLayout::line: return "1,2,0\n50,0.7\n10,1\n";
    case ValueLayout::transistor: return "1,0,2\n100,1M\n1m,10u\n";
    case ValueLayout::amplifier: return "1,2,2,0\n100,1M\n1M,75\n";
    default: return "1,0\n2,3\n";
  }
}

TEST(BranchRows, EachTypeAsEntryTheListTheFilesAndZentaplotShowIt) {
  const std::vector<const BranchTypeTraits*> rows = branch_rows();
  ASSERT_EQ(rows.front()->spice, zenta::SpiceForm::resistor);
  const std::string controller = name_of(*rows.front());
  zptest::Scratch s("branch-rows");

  // The configuration file holds every row's codes and prompts at their places.
  zcfg::Configuration cfg;
  ASSERT_EQ(zcfg::read_configuration_file((s / "ZENTA.CFG").string(), cfg), 0);
  for (const BranchTypeTraits& t : zenta::kBranchTypes) {
    const std::size_t i = static_cast<std::size_t>(t.type - 1);
    EXPECT_EQ(cfg.code3[i], t.codes.code3) << t.type;
    EXPECT_EQ(cfg.code2[i], t.codes.code2) << t.type;
    EXPECT_EQ(cfg.code1[i], t.codes.code1) << t.type;
  }

  std::string session = "new\n";
  for (const BranchTypeTraits* t : rows) session += name_of(*t) + "\n" + answers(*t, controller);
  session += "END\nlis\nwri ROWS\n\nexi\n";
  const std::string screen = s.zenta(session);

  // Entry asks each row's prompts, in order, after the branch's type line.
  std::size_t at = 0;
  for (const BranchTypeTraits* t : rows) {
    SCOPED_TRACE(name_of(*t));
    at = screen.find("Minus-node: " + name_of(*t) + "\n", at);
    ASSERT_NE(at, std::string::npos) << screen;
    const int asked = t->group_kind == zenta::kOrdinary ? 1 : 3;
    for (int i = 0; i < asked; ++i) {
      // Column 1 is the prompt's carriage control.
      at = screen.find(trimmed(t->prompts[static_cast<std::size_t>(i)]).substr(1), at);
      ASSERT_NE(at, std::string::npos) << "prompt " << i + 1;
    }
  }
  EXPECT_EQ(screen.find("re-enter"), std::string::npos) << screen;

  // The list: an ordinary type's line holds its units in its layout.
  const std::size_t list = screen.find("Br#  Descr.");
  ASSERT_NE(list, std::string::npos) << screen;
  auto unit = [&cfg](std::size_t index) { return index == zenta::kNoUnit ? std::string() : trimmed(cfg.unit_names[index]); };
  for (const BranchTypeTraits* t : rows) {
    if (t->group_kind != zenta::kOrdinary) continue;
    SCOPED_TRACE(name_of(*t));
    const std::size_t from = screen.find(" " + name_of(*t) + " ", list);
    ASSERT_NE(from, std::string::npos);
    const std::string line = screen.substr(from, screen.find('\n', from) - from);
    EXPECT_NE(line.find(unit(t->value1_unit)), std::string::npos) << line;
    if (t->layout == ValueLayout::two || t->layout == ValueLayout::phasor) {
      EXPECT_NE(line.find(unit(t->value2_unit), line.find(unit(t->value1_unit)) + 1), std::string::npos) << line;
    } else if (t->layout == ValueLayout::quality) {
      EXPECT_NE(line.find(" Q "), std::string::npos) << line;
    } else if (t->layout == ValueLayout::controlled) {
      EXPECT_NE(line.find("Dep.Br.#  1, " + controller), std::string::npos) << line;
    }
  }

  // The circuit file holds each row's number (a macromodel's group codes) under its name.
  const std::string path = (s / "ROWS.ZCI").string();
  auto file = std::make_unique<zenta::CircuitFile>();
  {
    std::ifstream in(path, std::ios::binary);
    ASSERT_EQ(zenta::parse_circuit_file(in, *file), 0);
  }
  int k = 1;
  for (const BranchTypeTraits* t : rows) {
    const int size = zenta::group_size(t->group_kind);
    for (int pos = 0; pos < size; ++pos) {
      const zenta::BranchRecord& b = file->table.slot[k + pos];
      EXPECT_EQ(trimmed(b.name), name_of(*t));
      EXPECT_EQ(b.type_code, t->group_kind == zenta::kOrdinary ? t->type : zenta::group_slot_code(t->group_kind, pos));
      EXPECT_EQ(zenta::code_traits(b.type_code), t);
    }
    k += size;
  }
  EXPECT_EQ(file->table.count, k - 1);

  // zentaplot's table of values: the row's code and units.
  zp::suite::Circuit circuit;
  zp::CircuitInfo info;
  ASSERT_EQ(zp::suite::load_circuit(path, circuit, info), "");
  ASSERT_EQ(info.branches.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const BranchTypeTraits& t = *rows[i];
    const zp::BranchLine& line = info.branches[i];
    SCOPED_TRACE(name_of(t));
    EXPECT_EQ(line.name, name_of(t));
    EXPECT_EQ(line.type, trimmed(t.codes.code3));
    if (t.group_kind != zenta::kOrdinary) continue;
    EXPECT_EQ(line.nodes, "1, 0");
    // A value and its unit, a blank between even when there is none.
    const std::string v1 = "2.0000 " + unit(t.value1_unit), v2 = "3.0000 " + unit(t.value2_unit);
    switch (t.layout) {
      case ValueLayout::two: EXPECT_EQ(line.values, v1 + ", " + v2); break;
      case ValueLayout::quality: EXPECT_EQ(line.values, v1 + ", Q 3.0000 "); break;
      case ValueLayout::phasor: EXPECT_EQ(line.values, v1 + ", 3.00 " + unit(t.value2_unit)); break;
      case ValueLayout::controlled: EXPECT_EQ(line.values, v1 + ", controlled by branch 1 (" + controller + ")"); break;
      default: EXPECT_EQ(line.values, v1); break;
    }
  }

  // The netlist names each branch by its row's type name.
  zp::SpiceCircuit spice;
  std::string error;
  ASSERT_TRUE(zp::load_spice_circuit(path, spice, error)) << error;
  zp::NetlistRequest request;
  request.source_name = "ROWS.ZCI";
  zp::Netlist netlist;
  ASSERT_TRUE(zp::build_netlist(spice, request, netlist, error)) << error;
  k = 1;
  for (const BranchTypeTraits* t : rows) {
    const int size = zenta::group_size(t->group_kind);
    const std::string span = std::to_string(k) + (size > 1 ? "-" + std::to_string(k + size - 1) : "");
    EXPECT_NE(netlist.text.find("* " + span + " " + name_of(*t) + ": " + std::string(t->name)), std::string::npos)
        << netlist.text;
    k += size;
  }
}

}  // namespace
