// --tol LIST read against a circuit's parameter list.
#include <charconv>
#include <map>

#include "analysis/tolerance.h"
#include "circuit/branch_types.h"

namespace za {

namespace {

// How particular a key is: the more particular wins.
enum Level : int { by_parameter = 0, by_type = 1, by_branch = 2, by_value = 3 };

std::string trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // Only spaces are stripped, so a tab stays part of the text; the copy lets the result outlive
  // the view it came from.
  return std::string(s);
}

// "1%", "0.1%": the fraction, or a negative value when it is none.
double read_percent(std::string_view text) {
  if (text.size() < 2 || text.back() != '%') return -1.0;
  text.remove_suffix(1);
  double v = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The number must fill everything before the percent sign: "1x%" stops at the x and is refused,
  // while "0.1%" passes and gives 0.001.
  if (ec != std::errc{} || end != text.data() + text.size()) return -1.0;
  return v / 100.0;
}

std::string upper(std::string_view s) {
  std::string u(s);
  // toupper is undefined for a negative char, hence the cast through unsigned char.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The type number of a 3-letter code, or 0.
int type_of_code(std::string_view key) {
  const std::string u = upper(key);
  for (const zenta::BranchTypeTraits& row : zenta::kBranchTypes) {
    const std::string code = trim(row.codes.code3);
    if (code.size() == 3 && code == u && !row.name.empty()) return row.type;
  }
  return 0;
}

// The type of the branch at `slot`: a macromodel's by its kind.
int type_of_slot(const zenta::BranchTable& table, int slot) {
  const zenta::CodeParts parts = zenta::decompose_code(table.slot[slot].type_code);
  // This relies on macromodel kinds and type numbers running in the same order: kTransformer maps
  // to kTrf, the next kind to kTrf + 1.
  return parts.kind == zenta::kOrdinary ? table.slot[slot].type_code : zenta::kTrf + parts.kind - zenta::kTransformer;
}

}  // namespace

// Returns an empty string on success, else the message, with `out` left empty. Each key is looked
// up as a branch name, then NAME.INDEX, then a type code, then a parameter name; the first lookup
// that finds a value ends the search.
std::string parse_tolerances(std::string_view list, const zenta::BranchTable& table,
                             const std::vector<Parameter>& parameters, std::vector<Toleranced>& out) {
  out.clear();
  if (parameters.empty()) return "--tol: the circuit has no values to give a tolerance";
  std::vector<double> tolerance(parameters.size(), 0.0);
  std::vector<int> level(parameters.size(), -1);
  std::map<std::string, bool> seen;
  if (list.empty()) return "--tol: give KEY=P% items, for example R=1%,C=5%,R3=0.1%,T1.3=0.5%";
  // The <= lets a trailing comma yield one last empty item, which is refused below; without a
  // comma, `at` becomes size + 1 and the loop ends.
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    const std::string item = trim(list.substr(at, comma - at));
    at = comma + 1;
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0)
      return "--tol " + std::string(list) + ": \"" + item + "\" is not KEY=P% (R=1%, R3=0.1%, T1.3=0.5%)";
    const std::string key = trim(item.substr(0, eq));
    const double t = read_percent(trim(item.substr(eq + 1)));
    // Written as a negation so that NaN is refused too, along with the -1 of an unreadable
    // percentage.
    if (!(t > 0.0 && t < 1.0))
      return "--tol " + std::string(list) + ": \"" + item + "\": the tolerance must be a percentage above 0 % and below 100 %";
    if (seen.count(key) != 0) return "--tol " + std::string(list) + ": " + key + " given twice";
    seen[key] = true;
    // Which values the key names, and how particularly.
    std::vector<std::size_t> named;
    int how = -1;
    // A bare branch name takes every value of that branch, so T1=1% covers T1.1, T1.2 and so on.
    for (std::size_t i = 0; i < parameters.size(); ++i)
      if (parameters[i].name == key) named.push_back(i), how = by_branch;
    if (named.empty()) {
      const std::size_t dot = key.rfind('.');
      int index = 0;
      if (dot != std::string::npos && dot > 0 && dot + 1 < key.size()) {
        const std::string digits = key.substr(dot + 1);
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // from_chars stores 3 for "3x" before it stops, so the index is reset to 0, meaning none.
        if (ec != std::errc{} || end != digits.data() + digits.size()) index = 0;
      }
      if (index > 0) {
        const std::string branch = key.substr(0, dot);
        bool branch_found = false;
        for (std::size_t i = 0; i < parameters.size(); ++i) {
          if (parameters[i].name != branch) continue;
          branch_found = true;
          if (parameters[i].value_index == index) named.push_back(i), how = by_value;
        }
        // A known branch with a wrong index ends here; an unknown branch falls through to the
        // later lookups.
        if (branch_found && named.empty())
          return "--tol " + std::string(list) + ": " + branch + " has no value " + std::to_string(index);
      }
    }
    if (named.empty()) {
      // Type codes match in either case, whereas branch and parameter names must match exactly.
      const int type = type_of_code(key);
      for (std::size_t i = 0; type != 0 && i < parameters.size(); ++i) {
        if (type_of_slot(table, parameters[i].slot) == type) named.push_back(i), how = by_type;
      }
    }
    if (named.empty())
      for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].parameter == key) named.push_back(i), how = by_parameter;
    if (named.empty())
      return "--tol " + std::string(list) + ": " + key +
             " names no value of the circuit (give a branch name, NAME.INDEX, a type code such as RES or a parameter "
             "name such as R)";
    // Order in the list does not matter between levels: with R=1%,R3=0.1% or the reverse, R3 ends
    // at 0.1%, since by_branch (2) exceeds by_parameter (0). At equal levels the earlier item
    // stays.
    for (std::size_t i : named)
      if (how > level[i]) level[i] = how, tolerance[i] = t;
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // Values no key named are left out, so each entry carries its index into `parameters`.
    if (level[i] < 0) continue;
    int values_of_branch = 0;
    for (const Parameter& p : parameters) values_of_branch += p.slot == parameters[i].slot ? 1 : 0;
    const std::string label =
        values_of_branch == 1 ? parameters[i].name : parameters[i].name + "." + std::to_string(parameters[i].value_index);
    out.push_back({i, tolerance[i], label});
  }
  return "";
}

}  // namespace za
