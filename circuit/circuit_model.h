// The circuit: the branch table of up to 204 slots, the branch record, the solver's
// coefficient pair per slot, and the decomposition of macromodel slot codes.
#pragma once
#include <array>
#include <string>

namespace zenta {

constexpr int kBranchSlots = 204;  // list entry may fill slots up to here
constexpr int kMaxBranches = 200;  // "add" and "ins" stop here
constexpr int kMaxNodes = 40;      // rows of the equation table

// Link markers held in `status` of a dependent source.
constexpr int kLinkByName = 250;    // typed link, resolved by the next circuit check
constexpr int kLinkDeleted = -255;  // the controlling branch was deleted

// Branch types (1-13 ordinary, 14-17 macromodels, 18-20 entry keywords).
enum BranchType : int {
  kRes = 1, kCap = 2, kInd = 3, kLq = 4, kCq = 5, kSrl = 6, kSrc = 7, kPrc = 8, kPrl = 9,
  kSig = 10, kIdc = 11, kGms = 12, kHfs = 13, kTrf = 14, kZln = 15, kQtr = 16, kOpa = 17,
  kBak = 18, kEnd = 19, kEndN = 20,
};

// Macromodel kinds in slot codes 100*(10*kind + position) + base type.
enum MacroKind : int { kOrdinary = 0, kTransformer = 1, kLine = 2, kTransistor = 3, kAmplifier = 4 };

struct BranchRecord {
  int type_code = 0;                              // 1-13, or a macromodel slot code
  std::string name = std::string(8, ' ');         // as typed, upper-cased, 8 columns
  int plus_node = 0;                              // 0 = reference
  int minus_node = 0;
  double value1 = 0.0;                            // first value, unit of the type
  double value2 = 0.0;                            // second value, 0 where there is none
  std::string control_name = std::string(8, ' '); // typed link or controller's name, "<none>"
  int status = 1;                                 // >0 closed, <0 open; link of a dependent source
};

struct BranchCoefficients {
  double coef1 = 0.0;  // solver's first coefficient (2*pi already applied)
  double coef2 = 0.0;  // solver's second coefficient
};

struct BranchTable {
  std::array<BranchRecord, kBranchSlots + 1> slot;        // slots 1 to 204; 0 unused
  std::array<BranchCoefficients, kBranchSlots + 1> coef;  // per slot, from the circuit check
  int count = 0;                                          // branches 1 to count form the circuit
};

struct CodeParts {
  int kind;      // 0 ordinary, 1-4 macromodel
  int position;  // slot within the group, from 0
  int base;      // branch type whose rule the solver applies
};

constexpr CodeParts decompose_code(int code) {
  if (code < 100) return {kOrdinary, 0, code};
  int q = code / 100;
  return {q / 10, q - 10 * (q / 10), code - 100 * q};
}

// A controlled source: an ordinary GMS or HFS branch.
constexpr bool is_dependent_type(int type_code) { return type_code == kGms || type_code == kHfs; }
// A slot valued as a controlled source: an ordinary one, or a macromodel slot on a GMS or
// HFS base; its status is the link to its controller.
constexpr bool is_dependent_slot(int type_code) { return is_dependent_type(decompose_code(type_code).base); }

// A slot takes part in the equations while it is closed; a controlled source also needs a
// closed controller within the circuit.
inline bool slot_takes_part(const BranchTable& table, int j) {
  const BranchRecord& b = table.slot[j];
  if (b.status <= 0) return false;
  if (!is_dependent_slot(b.type_code)) return true;
  return b.status <= table.count && table.slot[b.status].status > 0;
}

// Slots of a group: 4, 3, 4, 5 for the macromodels, 1 for an ordinary branch.
constexpr int group_size(int kind) {
  constexpr std::array<int, 5> sizes{1, 4, 3, 4, 5};
  return kind >= 0 && kind <= 4 ? sizes[kind] : 1;
}

// A line's loss and phase per inch of length, as its conversion applies them.
constexpr double kLineNepersPerInch = 9.594104583E-05;     // one db per 100 ft, per inch
constexpr double kLineRadiansPerInchHz = 5.323445611E-10;  // 2 pi / speed of light in inch/s

// Fills coef[k] from the stored values (k and, for a line's first slot, the group's other
// slots). Returns false when a stored value would divide by zero: coef[k] is then (0, 0).
// `two_pi` and `degrees_per_radian` are constants 2 and 1 of the configuration.
bool convert_branch_values(BranchTable& table, int k, double two_pi, double degrees_per_radian);

}  // namespace zenta
