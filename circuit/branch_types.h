// One row per branch type: what entry, the check, the files, the list, the conversion into
// coefficients and the solver need to know of it. The formulas of each conversion form
// (coefficients.cpp) and of each point rule (network.cpp) are the types' equations.
#pragma once
#include <array>
#include <cstddef>

#include "circuit/circuit_model.h"
#include "config/config_file.h"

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

constexpr std::size_t kNoUnit = 99;  // no unit name in the list: blanks

struct BranchTypeTraits {
  int type;                 // BranchType
  std::size_t value1_unit;  // unit_names index of value 1 in the list (kNoUnit: blanks)
  std::size_t value2_unit;  // ... of value 2, shown for two-value types
  bool two_values;          // the list shows value 2 after value 1 (LQ to PRL)
  bool passive;             // may control a dependent source
  ZeroDivisor zero_divisor; // the entry refuses a 0 here; the conversion fails on it
  int group_kind;           // MacroKind: 0 ordinary, 1-4 the macromodel it enters
  Conversion conversion;    // values into coefficients
  PointRule point_rule;     // coefficients into an admittance or source at a point
  int prompt;               // configuration prompt (1-25) of its values; a macromodel's nodes
  int value_line_prompt;    // a macromodel's prompt of its first value line (the second follows)
};

using zcfg::kUnitAmp, zcfg::kUnitFd, zcfg::kUnitHy, zcfg::kUnitMho, zcfg::kUnitOhm;

// Types 1 to 17 in order (a type added after the entry keywords, from 21, follows them);
// LQ and CQ show "Q  " for their second value (kNoUnit there). Each row: type, units,
// two values, passive, zero divisor, group; conversion, point rule, prompts.
constexpr std::array<BranchTypeTraits, 17> kBranchTypes{{
    {kRes, kUnitOhm, kUnitFd, false, true, ZeroDivisor::first, kOrdinary,
     Conversion::conductance, kAsStored, 1, 0},
    {kCap, kUnitFd, kUnitFd, false, true, ZeroDivisor::none, kOrdinary,
     Conversion::capacitance, kTimesF, 2, 0},
    {kInd, kUnitHy, kUnitFd, false, true, ZeroDivisor::first, kOrdinary,
     Conversion::inductance, kOverF, 3, 0},
    {kLq, kUnitHy, kNoUnit, true, true, ZeroDivisor::first, kOrdinary,
     Conversion::inductor_q, kLqRule, 4, 0},
    {kCq, kUnitFd, kNoUnit, true, true, ZeroDivisor::second, kOrdinary,
     Conversion::capacitor_q, kCqRule, 5, 0},
    {kSrl, kUnitOhm, kUnitHy, true, true, ZeroDivisor::none, kOrdinary,
     Conversion::series_rl, kSrlRule, 6, 0},
    {kSrc, kUnitOhm, kUnitFd, true, true, ZeroDivisor::none, kOrdinary,
     Conversion::series_rc, kSrcRule, 7, 0},
    {kPrc, kUnitOhm, kUnitFd, true, true, ZeroDivisor::first, kOrdinary,
     Conversion::parallel_rc, kTimesF, 8, 0},
    {kPrl, kUnitOhm, kUnitHy, true, true, ZeroDivisor::either, kOrdinary,
     Conversion::parallel_rl, kOverF, 9, 0},
    {kSig, kUnitAmp, kUnitFd, false, false, ZeroDivisor::none, kOrdinary,
     Conversion::phasor, kSignalRule, 10, 0},
    {kIdc, kUnitAmp, kUnitFd, false, false, ZeroDivisor::none, kOrdinary,
     Conversion::as_stored, kDirectRule, 11, 0},
    {kGms, kUnitMho, kUnitFd, false, false, ZeroDivisor::none, kOrdinary,
     Conversion::as_stored, kControlledRule, 12, 0},
    {kHfs, kNoUnit, kUnitFd, false, false, ZeroDivisor::none, kOrdinary,
     Conversion::as_stored, kControlledRule, 13, 0},
    {kTrf, kNoUnit, kNoUnit, false, false, ZeroDivisor::none, kTransformer,
     Conversion::as_stored, kOtherPassive, 14, 18},
    {kZln, kNoUnit, kNoUnit, false, false, ZeroDivisor::none, kLine,
     Conversion::as_stored, kOtherPassive, 15, 20},
    {kQtr, kNoUnit, kNoUnit, false, false, ZeroDivisor::none, kTransistor,
     Conversion::as_stored, kOtherPassive, 16, 22},
    {kOpa, kNoUnit, kNoUnit, false, false, ZeroDivisor::none, kAmplifier,
     Conversion::as_stored, kOtherPassive, 17, 24},
}};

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
  if (type >= kRes && type <= kOpa) return &kBranchTypes[static_cast<std::size_t>(type - 1)];
  for (std::size_t i = kOpa; i < kBranchTypes.size(); ++i)
    if (kBranchTypes[i].type == type) return &kBranchTypes[i];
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

// Types 1 to 17 are the first rows' positions, later types come after the entry keywords,
// and each group's slots number its positions.
constexpr bool traits_in_order() {
  for (std::size_t i = 0; i < kBranchTypes.size(); ++i)
    if (i < kOpa ? kBranchTypes[i].type != static_cast<int>(i) + 1 : kBranchTypes[i].type <= kEndN) return false;
  for (const BranchTypeTraits& t : kBranchTypes) {
    // Configuration prompts are 1 to 25; a macromodel asks two value lines.
    if (t.prompt < 1 || t.prompt > 25) return false;
    if ((t.group_kind == kOrdinary) != (t.value_line_prompt == 0) || t.value_line_prompt + 1 > 25) return false;
  }
  return kTransformerSlots.size() == static_cast<std::size_t>(group_size(kTransformer)) &&
         kLineSlots.size() == static_cast<std::size_t>(group_size(kLine)) &&
         kTransistorSlots.size() == static_cast<std::size_t>(group_size(kTransistor)) &&
         kAmplifierSlots.size() == static_cast<std::size_t>(group_size(kAmplifier));
}
static_assert(traits_in_order());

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
