// One row per branch type: all that entry, the check, the files, the list, the configuration
// file (codes and value prompts), the conversion into coefficients, the solver and zentaplot
// need to know of it. Header-only, so that config/ and zentaplot/ read the same rows. The
// formulas of each conversion form (coefficients.cpp), of each point rule (network.cpp) and
// of each SPICE form (zentaplot/spice_netlist.cpp) are the types' equations.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

#include "circuit/circuit_model.h"
#include "config/config_units.h"

namespace zenta {

// A value that the conversion into coefficients divides by must not be 0.
enum class ZeroDivisor : unsigned char { none, first, second, either };

// How an ordinary slot's values a, b become its coefficient pair (g, b) (coefficients.cpp);
// w is 2 pi.
enum class Conversion : unsigned char {
  conductance,     // RES: (1/a, 0)
  capacitance,     // CAP: (0, w a)
  inductance,      // IND: (0, -1/(w a))
  inductor_q,      // LQ: g = b/(w a (b^2 + 1)), (g, -g b)
  capacitor_q,     // CQ: (w a / b, w a)
  series_rl,       // SRL: (a, -w b)
  series_rc,       // SRC: (a, w b)
  parallel_rc,     // PRC: (1/a, w b)
  parallel_rl,     // PRL: (1/a, -1/(w b))
  phasor,          // SIG: a at b degrees
  as_stored,       // IDC, GMS, HFS, and the macromodels, whose slots convert by their group
};

// How the solver values a slot at a point of frequency f from its coefficients (g, b)
// (network.cpp); a macromodel slot takes the rule of its base type. The values are the
// solver's group numbers: kNoPart marks a slot that takes no part, and the simple rules
// kAsStored to kSrcRule need only the slot's own coefficients and f.
enum PointRule : int {
  kNoPart = 0,
  kAsStored,        // RES: g + jb
  kTimesF,          // CAP, PRC: g + j b f
  kOverF,           // IND, PRL: g + j b/f; at 0 Hz an inductor's conductance for g
  kLqRule,          // LQ: (g + jb)/f; at 0 Hz an inductor's conductance for g
  kCqRule,          // CQ: (g + jb) f
  kSrlRule,         // SRL: 1/(g + j b f); without resistance an inductor at 0 Hz
  kSrcRule,         // SRC: 1/(g + 1/(j b f))
  kOtherPassive,    // a line's slots by the line's equations; no admittance otherwise
  kControlledRule,  // GMS, HFS: a factor on the controlling branch's voltage
  kSignalRule,      // SIG: injected; none in an impedance run, the waveform's in its runs
  kDirectRule,      // IDC: injected at 0 Hz only
  kRuleCount,
};

constexpr bool is_simple_rule(int rule) { return rule >= kAsStored && rule <= kSrcRule; }

// What entry does on a type's codes: take a branch, or go back (BAK) or stop (END, END(N)).
enum class EntryRole : unsigned char { branch, back, end };

// How the list and zentaplot show a type's values; a macromodel's group has its own layout.
enum class ValueLayout : unsigned char {
  none,        // the entry keywords
  one,         // value 1 with its unit
  two,         // value 1 and value 2, each with its unit
  quality,     // value 1 with its unit, value 2 a quality factor Q
  phasor,      // amplitude with its unit and phase in degrees (the list: phase when not 0)
  controlled,  // value 1 with its unit and the controlling branch
  transformer, line, transistor, amplifier,
};

// The SPICE elements zentaplot writes for a type (zentaplot/spice_netlist.cpp, one writer
// each).
enum class SpiceForm : unsigned char {
  none,
  resistor, capacitor, inductor, lossy_inductor, lossy_capacitor,
  series_rl, series_rc, parallel_rc, parallel_rl,
  signal_source, direct_source, voltage_controlled, current_controlled,
  transformer, line, transistor, amplifier,
};

constexpr std::size_t kNoUnit = 99;  // no unit name in the list: blanks

// A type's 3-, 2- and 1-character codes, as line 49 of the configuration file holds them;
// "-" and "--" stand for no code and match nothing.
struct BranchCodes {
  std::string_view code3 = {}, code2 = {}, code1 = {};
};

// Every member has a default so that a row names only what its type has.
struct BranchTypeTraits {
  int type = 0;                       // BranchType: its number in codes and files
  EntryRole role = EntryRole::branch; // a branch, or an entry keyword
  BranchCodes codes = {};             // configuration codes
  std::string_view name = {};         // what zentaplot calls it
  std::size_t value1_unit = kNoUnit;  // unit_names index of value 1 (kNoUnit: blanks)
  std::size_t value2_unit = kNoUnit;  // ... of value 2, where the layout shows one
  ValueLayout layout = ValueLayout::none;
  bool passive = false;               // may control a dependent source
  ZeroDivisor zero_divisor = ZeroDivisor::none;  // the entry refuses a 0 here; the conversion fails on it
  int group_kind = kOrdinary;         // MacroKind: 0 ordinary, 1-4 the macromodel it enters
  int nodes = 2;                      // terminals entry reads (a macromodel's from its four fields)
  Conversion conversion = Conversion::as_stored;  // values into coefficients
  PointRule point_rule = kNoPart;     // coefficients into an admittance or source at a point
  SpiceForm spice = SpiceForm::none;  // zentaplot's netlist elements
  int prompt = 0;                     // text line (from 1) of its values' prompt, a macromodel's nodes
  int value_line_prompt = 0;          // a macromodel's line of its first value line (the second follows)
  std::array<std::string_view, 3> prompts = {};  // the texts of those lines, in that order
};

using zcfg::kUnitAmp, zcfg::kUnitDeg, zcfg::kUnitFd, zcfg::kUnitHy, zcfg::kUnitMho, zcfg::kUnitOhm;

// One row per type, in the order of their numbers: types 1 to 17, the entry keywords 18 to
// 20, and a type added from 21 on. Column 1 of every prompt is its carriage control (a
// blank); entry writes a prompt up to its last non-blank character and the answer follows.
// The table's size is the count of its rows.
constexpr std::array kBranchTypes = std::to_array<BranchTypeTraits>({
    {.type = kRes, .codes = {"RES", "RE", "R"}, .name = "resistor", .value1_unit = kUnitOhm,
     .layout = ValueLayout::one, .passive = true, .zero_divisor = ZeroDivisor::first,
     .conversion = Conversion::conductance, .point_rule = kAsStored, .spice = SpiceForm::resistor, .prompt = 1,
     .prompts = {" Resistance [Ohm] :"}},
    {.type = kCap, .codes = {"CAP", "CA", "C"}, .name = "capacitor", .value1_unit = kUnitFd,
     .layout = ValueLayout::one, .passive = true,
     .conversion = Conversion::capacitance, .point_rule = kTimesF, .spice = SpiceForm::capacitor, .prompt = 2,
     .prompts = {" Capacitance [Fd] :"}},
    {.type = kInd, .codes = {"IND", "IN", "L"}, .name = "inductor", .value1_unit = kUnitHy,
     .layout = ValueLayout::one, .passive = true, .zero_divisor = ZeroDivisor::first,
     .conversion = Conversion::inductance, .point_rule = kOverF, .spice = SpiceForm::inductor, .prompt = 3,
     .prompts = {" Inductance [Hy] :"}},
    {.type = kLq, .codes = {"LQ ", "LQ", "-"}, .name = "inductor with losses (LQ)", .value1_unit = kUnitHy,
     .layout = ValueLayout::quality, .passive = true, .zero_divisor = ZeroDivisor::first,
     .conversion = Conversion::inductor_q, .point_rule = kLqRule, .spice = SpiceForm::lossy_inductor, .prompt = 4,
     .prompts = {" Inductance [Hy], Quality factor Q :"}},
    {.type = kCq, .codes = {"CQ ", "CQ", "-"}, .name = "capacitor with losses (CQ)", .value1_unit = kUnitFd,
     .layout = ValueLayout::quality, .passive = true, .zero_divisor = ZeroDivisor::second,
     .conversion = Conversion::capacitor_q, .point_rule = kCqRule, .spice = SpiceForm::lossy_capacitor,
     .prompt = 5, .prompts = {" Capacitance [Fd], Quality factor Q :"}},
    {.type = kSrl, .codes = {"SRL", "RL", "-"}, .name = "series R-L", .value1_unit = kUnitOhm,
     .value2_unit = kUnitHy, .layout = ValueLayout::two, .passive = true,
     .conversion = Conversion::series_rl, .point_rule = kSrlRule, .spice = SpiceForm::series_rl, .prompt = 6,
     .prompts = {" Resistance [Ohm], Inductance [Hy] (series) :"}},
    {.type = kSrc, .codes = {"SRC", "RC", "-"}, .name = "series R-C", .value1_unit = kUnitOhm,
     .value2_unit = kUnitFd, .layout = ValueLayout::two, .passive = true,
     .conversion = Conversion::series_rc, .point_rule = kSrcRule, .spice = SpiceForm::series_rc, .prompt = 7,
     .prompts = {" Resistance [Ohm], Capacitance [Fd] (series) :"}},
    {.type = kPrc, .codes = {"PRC", "PR", "P"}, .name = "parallel R-C", .value1_unit = kUnitOhm,
     .value2_unit = kUnitFd, .layout = ValueLayout::two, .passive = true, .zero_divisor = ZeroDivisor::first,
     .conversion = Conversion::parallel_rc, .point_rule = kTimesF, .spice = SpiceForm::parallel_rc, .prompt = 8,
     .prompts = {" Resistance [Ohm], Capacitance [Fd] (parallel) :"}},
    {.type = kPrl, .codes = {"PRL", "--", "-"}, .name = "parallel R-L", .value1_unit = kUnitOhm,
     .value2_unit = kUnitHy, .layout = ValueLayout::two, .passive = true, .zero_divisor = ZeroDivisor::either,
     .conversion = Conversion::parallel_rl, .point_rule = kOverF, .spice = SpiceForm::parallel_rl, .prompt = 9,
     .prompts = {" Resistance [Ohm], Inductance [Hy] (parallel) :"}},
    {.type = kSig, .codes = {"SIG", "SI", "-"}, .name = "signal current source", .value1_unit = kUnitAmp,
     .value2_unit = kUnitDeg, .layout = ValueLayout::phasor,
     .conversion = Conversion::phasor, .point_rule = kSignalRule, .spice = SpiceForm::signal_source, .prompt = 10,
     .prompts = {" Amplitude [Amp], Phase [Deg] :"}},
    {.type = kIdc, .codes = {"IDC", "DC", "-"}, .name = "direct current source", .value1_unit = kUnitAmp,
     .layout = ValueLayout::one,
     .point_rule = kDirectRule, .spice = SpiceForm::direct_source, .prompt = 11, .prompts = {" Current [Amp] :"}},
    {.type = kGms, .codes = {"GMS", "GM", "G"}, .name = "voltage-controlled current source",
     .value1_unit = kUnitMho, .layout = ValueLayout::controlled,
     .point_rule = kControlledRule, .spice = SpiceForm::voltage_controlled, .prompt = 12,
     .prompts = {" Transconductance [mho], Controlling branch :"}},
    {.type = kHfs, .codes = {"HFS", "HF", "H"}, .name = "current-controlled current source",
     .layout = ValueLayout::controlled,
     .point_rule = kControlledRule, .spice = SpiceForm::current_controlled, .prompt = 13,
     .prompts = {" Current gain, Controlling branch :"}},
    {.type = kTrf, .codes = {"TRF", "TR", "T"}, .name = "transformer", .layout = ValueLayout::transformer,
     .group_kind = kTransformer, .nodes = 4, .point_rule = kOtherPassive, .spice = SpiceForm::transformer,
     .prompt = 14, .value_line_prompt = 18,
     .prompts = {" Nodes Primary, Pri.rtn, Sec.rtn, Secondary :", " Lp [Hy], Turns ratio n (pri:sec) :",
                 " Coupling coefficient k (0.01 < k < 0.9991) :"}},
    {.type = kZln, .codes = {"ZLN", "ZL", "Z"}, .name = "transmission line", .layout = ValueLayout::line,
     .group_kind = kLine, .nodes = 3, .point_rule = kOtherPassive, .spice = SpiceForm::line,
     .prompt = 15, .value_line_prompt = 20,
     .prompts = {" Nodes In, Out, Common :", " Zo [Ohm], Velocity factor (fraction of c) :",
                 " Length [inches], Attenuation [db/100 ft] :"}},
    {.type = kQtr, .codes = {"QTR", "QT", "Q"}, .name = "transistor", .layout = ValueLayout::transistor,
     .group_kind = kTransistor, .nodes = 3, .point_rule = kOtherPassive, .spice = SpiceForm::transistor,
     .prompt = 16, .value_line_prompt = 22,
     .prompts = {" Nodes Base, Emitter, Collector :", " Current gain hfe, Cutoff frequency fc [Hz] :",
                 " Collector current Ic [Amp], hoe [mho] :"}},
    {.type = kOpa, .codes = {"OPA", "OP", "O"}, .name = "operational amplifier", .layout = ValueLayout::amplifier,
     .group_kind = kAmplifier, .nodes = 4, .point_rule = kOtherPassive, .spice = SpiceForm::amplifier,
     .prompt = 17, .value_line_prompt = 24,
     .prompts = {" Nodes +In, -In, Out, Common :", " Open-loop gain [db], fc (-3 db) [Hz] :",
                 " Rin [Ohm] (each input), Rout [Ohm] :"}},
    {.type = kBak, .role = EntryRole::back, .codes = {"BAK", "BA", "B"}},
    {.type = kEnd, .role = EntryRole::end, .codes = {"END", "EN", "E"}},
    {.type = kEndN, .role = EntryRole::end, .codes = {"END", "ND", "N"}},
});

// A code of no characters but dashes (after its trailing blanks) stands for none.
constexpr bool is_no_code(std::string_view code) {
  while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
  if (code.empty()) return false;
  for (char c : code)
    if (c != '-') return false;
  return true;
}

// The row of type number `type` (every number from 1 has one, in order), the entry keywords
// included; nullptr past the table.
constexpr const BranchTypeTraits* type_row(int type) {
  return type >= 1 && type <= static_cast<int>(kBranchTypes.size()) ? &kBranchTypes[static_cast<std::size_t>(type - 1)]
                                                                     : nullptr;
}

// Branch-type rows whose number is at most `last`; all of them for kBranchTypes.size().
constexpr int stored_types_through(int last) {
  int n = 0;
  for (const BranchTypeTraits& t : kBranchTypes) n += t.type <= last && t.role == EntryRole::branch;
  return n;
}

// Value prompts of the rows whose number is at most `last`: one, or a macromodel's three.
constexpr int value_prompts_through(int last) {
  int n = 0;
  for (const BranchTypeTraits& t : kBranchTypes)
    if (t.type <= last && t.role == EntryRole::branch) n += t.group_kind == kOrdinary ? 1 : 3;
  return n;
}

constexpr int kLastType = static_cast<int>(kBranchTypes.size());
constexpr std::size_t kStoredTypes = static_cast<std::size_t>(stored_types_through(kLastType));
constexpr std::size_t kValuePrompts = static_cast<std::size_t>(value_prompts_through(kLastType));

// The text of value prompt `line` (1 to kValuePrompts) from the row that owns it; empty for
// a line no row owns.
constexpr std::string_view value_prompt_text(int line) {
  for (const BranchTypeTraits& t : kBranchTypes) {
    if (t.role != EntryRole::branch) continue;
    if (t.prompt == line) return t.prompts[0];
    if (t.value_line_prompt != 0 && t.value_line_prompt == line) return t.prompts[1];
    if (t.value_line_prompt != 0 && t.value_line_prompt + 1 == line) return t.prompts[2];
  }
  return {};
}

// The text block's value prompts in line order.
constexpr std::array<std::string_view, kValuePrompts> kValuePromptTexts = [] {
  std::array<std::string_view, kValuePrompts> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = value_prompt_text(static_cast<int>(i) + 1);
  return texts;
}();

// The slot codes of each macromodel group, position by position: 100*(10*kind + position)
// + the base type whose rule the solver applies to the slot.
constexpr std::array<int, 4> kTransformerSlots{1003, 1103, 1213, 1313};
constexpr std::array<int, 3> kLineSlots{2015, 2115, 2215};
// A line's slot 0 is the shunt at its input end, 1 the series branch and 2 the shunt at
// its output end; their values are Zo and velocity, the length, the attenuation.
constexpr int kLineSeriesSlot = 1;
constexpr std::array<int, 4> kTransistorSlots{3001, 3102, 3213, 3301};
constexpr std::array<int, 5> kAmplifierSlots{4001, 4101, 4201, 4312, 4412};

// The code of slot `position` of a group of macromodel `kind` (1 to 4), 0 for none.
constexpr int group_slot_code(int kind, int position) {
  auto at = [position](const auto& slots) {
    return position >= 0 && position < static_cast<int>(slots.size()) ? slots[static_cast<std::size_t>(position)] : 0;
  };
  switch (kind) {
    case kTransformer: return at(kTransformerSlots);
    case kLine: return at(kLineSlots);
    case kTransistor: return at(kTransistorSlots);
    case kAmplifier: return at(kAmplifierSlots);
    default: return 0;
  }
}

// Row of a type; nullptr for anything else (the entry keywords included).
constexpr const BranchTypeTraits* branch_traits(int type) {
  const BranchTypeTraits* t = type_row(type);
  return t != nullptr && t->role == EntryRole::branch ? t : nullptr;
}

// The row of a slot code: its own type's, or the macromodel's whose group it belongs to;
// nullptr for a code of no type.
constexpr const BranchTypeTraits* code_traits(int code) {
  const CodeParts parts = decompose_code(code);
  if (parts.kind == kOrdinary) return branch_traits(code);
  for (const BranchTypeTraits& t : kBranchTypes)
    if (t.role == EntryRole::branch && t.group_kind == parts.kind) return &t;
  return nullptr;
}

// An ordinary type: one slot, entered and modified as it is, stored under its number.
constexpr bool is_ordinary_type(int type) {
  const BranchTypeTraits* t = branch_traits(type);
  return t != nullptr && t->group_kind == kOrdinary;
}

// Whether values 1 and 2 hold a 0 that the conversion of `type` would divide by.
constexpr bool divides_by_zero(int type, double value1, double value2) {
  const BranchTypeTraits* t = branch_traits(type);
  if (t == nullptr) return false;
  switch (t->zero_divisor) {
    case ZeroDivisor::first: return value1 == 0.0;
    case ZeroDivisor::second: return value2 == 0.0;
    case ZeroDivisor::either: return value1 == 0.0 || value2 == 0.0;
    default: return false;
  }
}

// The solver's rule of a slot's base type; kOtherPassive for a code of no type.
constexpr int point_rule_of(int base) {
  const BranchTypeTraits* t = branch_traits(base);
  return t != nullptr ? t->point_rule : kOtherPassive;
}

// Each row at its number; codes that fit their columns; every value prompt line owned by
// exactly one row, those of types to `last` before any later type's; each group's slots
// numbering its positions.
constexpr bool traits_in_order() {
  for (std::size_t i = 0; i < kBranchTypes.size(); ++i) {
    const BranchTypeTraits& t = kBranchTypes[i];
    if (t.type != static_cast<int>(i) + 1) return false;
    if (t.codes.code3.size() != 3 || t.codes.code2.size() != 2 || t.codes.code1.size() != 1) return false;
    if ((t.role == EntryRole::branch) != (t.type < kBak || t.type > kEndN)) return false;
    if (t.role != EntryRole::branch) continue;
    // A macromodel asks its nodes and two value lines, an ordinary type one line.
    if ((t.group_kind == kOrdinary) != (t.value_line_prompt == 0)) return false;
    if (t.prompts[0].empty() || (t.group_kind != kOrdinary && (t.prompts[1].empty() || t.prompts[2].empty()))) return false;
    if (t.nodes < 2 || t.nodes > 4 || (t.group_kind == kOrdinary && t.nodes != 2)) return false;
  }
  for (int line = 1; line <= static_cast<int>(kValuePrompts); ++line) {
    int owners = 0;
    for (const BranchTypeTraits& t : kBranchTypes) {
      if (t.role != EntryRole::branch) continue;
      owners += t.prompt == line;
      if (t.value_line_prompt != 0) owners += (t.value_line_prompt == line) + (t.value_line_prompt + 1 == line);
    }
    if (owners != 1) return false;
  }
  return kTransformerSlots.size() == static_cast<std::size_t>(group_size(kTransformer)) &&
         kLineSlots.size() == static_cast<std::size_t>(group_size(kLine)) &&
         kTransistorSlots.size() == static_cast<std::size_t>(group_size(kTransistor)) &&
         kAmplifierSlots.size() == static_cast<std::size_t>(group_size(kAmplifier));
}

// The prompts of the types to `last` sit on lines 1 to value_prompts_through(last), so that
// a type added later leaves their lines where they are.
constexpr bool prompts_before_later_types(int last) {
  const int lines = value_prompts_through(last);
  for (const BranchTypeTraits& t : kBranchTypes) {
    if (t.role != EntryRole::branch || t.type > last) continue;
    if (t.prompt > lines || (t.value_line_prompt != 0 && t.value_line_prompt + 1 > lines)) return false;
  }
  return true;
}
static_assert(traits_in_order());
static_assert(prompts_before_later_types(kEndN));

// A code that a circuit file may hold: an ordinary type or a slot of a known group at its
// position.
constexpr bool known_slot_code(int code) {
  if (is_ordinary_type(code)) return true;
  for (int c : kTransformerSlots) if (c == code) return true;
  for (int c : kLineSlots) if (c == code) return true;
  for (int c : kTransistorSlots) if (c == code) return true;
  for (int c : kAmplifierSlots) if (c == code) return true;
  return false;
}

}  // namespace zenta
