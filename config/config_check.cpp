// What a configuration file must hold for results to be right: the constants the analysis
// uses, code tables that entry can match, and a prefix table that engineering numbers can
// rely on. Texts stay the user's to reword.
#include "config/config_check.h"

#include <cctype>
#include <cmath>
#include <numbers>
#include <string_view>

#include "lib/fixed_format.h"

namespace zcfg {

namespace {

constexpr int kCodeLine = 49;
constexpr int kSettingsLine = 50;
constexpr int kConstantsLine = 51;
constexpr double kLeastLargeValue = 1.0E15;  // the prefix table's top bound

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_control(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }

// Letters, then blanks to the field's end; at least one letter. `none` (a field of "-" or
// "--") means the type has no code of this length.
bool code_shape(std::string_view code, bool none_allowed) {
  if (none_allowed && code.find_first_not_of('-') == std::string_view::npos) return true;
  std::size_t letters = 0;
  while (letters < code.size() && is_letter(code[letters])) ++letters;
  if (letters == 0) return false;
  return code.find_first_not_of(' ', letters) == std::string_view::npos;
}

bool is_none(std::string_view code) { return code.find_first_not_of('-') == std::string_view::npos; }

// The END keywords share their 3-letter code: entry ends at either.
bool may_share(std::size_t a, std::size_t b) {
  return zenta::kBranchTypes[a].role == zenta::EntryRole::end && zenta::kBranchTypes[b].role == zenta::EntryRole::end;
}

template <std::size_t N>
bool has_control(const std::array<std::string, N>& texts) {
  for (const std::string& t : texts)
    for (char c : t)
      if (is_control(c)) return true;
  return false;
}
bool has_control(std::string_view text) {
  for (char c : text)
    if (is_control(c)) return true;
  return false;
}

// The same value to the 16 digits the file writes it with.
bool same_constant(double value, double exact) { return zt::format_e(value, 23, 15) == zt::format_e(exact, 23, 15); }

struct CodeTable {
  const std::array<std::string, kBranchCodeTypes>* codes;
  const char* length;  // "3-letter", ...
  bool none_allowed;
};

int check_codes(const Configuration& c, std::string& why) {
  const CodeTable tables[] = {{&c.code3, "3-letter", false}, {&c.code2, "2-letter", true}, {&c.code1, "1-letter", true}};
  for (const CodeTable& t : tables) {
    for (std::size_t i = 0; i < kBranchCodeTypes; ++i) {
      if (!code_shape((*t.codes)[i], t.none_allowed)) {
        why = std::string("the ") + t.length + " code of branch type " + std::to_string(i + 1) + " is not letters";
        return kCodeLine;
      }
    }
    for (std::size_t i = 0; i < kBranchCodeTypes; ++i) {
      for (std::size_t j = i + 1; j < kBranchCodeTypes; ++j) {
        const std::string& a = (*t.codes)[i];
        if (a == (*t.codes)[j] && !is_none(a) && !may_share(i, j)) {
          why = std::string("branch types ") + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                " have the same " + t.length + " code";
          return kCodeLine;
        }
      }
    }
  }
  // BAK and END are recognisable: their 3-letter codes are letters, no other type's.
  if (has_control(c.unit_names) || has_control(c.caution_word) || has_control(c.prompts) ||
      has_control(c.file_kind_names)) {
    why = "a text field holds a control character";
    return kCodeLine;
  }
  return 0;
}

int check_settings(const Configuration& c, std::string& why) {
  if (has_control(c.default_directory) || has_control(c.reenter_suffix) || has_control(c.plot_background) ||
      has_control(c.plot_frame)) {
    why = "a text field holds a control character";
    return kSettingsLine;
  }
  if (c.reenter_suffix.empty() || c.reenter_suffix.back() == ' ') {
    why = "the re-enter suffix does not fill its 18 columns";
    return kSettingsLine;
  }
  for (std::size_t r = 0; r < c.prefixes.size(); ++r) {
    const zt::PrefixRow& row = c.prefixes[r];
    const std::string number = std::to_string(r + 1);
    if (is_control(row.letter)) {
      why = "the letter of prefix row " + number + " is a control character";
      return kSettingsLine;
    }
    // The bound is 1000 times ten to the row's power; E9.1 holds it to two digits.
    const double bound = std::pow(10.0, row.power + 3);
    if (!(std::fabs(row.bound - bound) <= 1.0E-9 * bound)) {
      why = "the bound of prefix row " + number + " is not 1000 times ten to its power";
      return kSettingsLine;
    }
    if (r > 0 && row.power != c.prefixes[r - 1].power - 3) {
      why = "prefix row " + number + " does not fall by a factor of 1000 from the row above";
      return kSettingsLine;
    }
    for (std::size_t s = 0; s < r; ++s) {
      if (c.prefixes[s].letter == row.letter) {
        why = "prefix rows " + std::to_string(s + 1) + " and " + number + " have the same letter";
        return kSettingsLine;
      }
    }
  }
  return 0;
}

int check_constants(const Configuration& c, std::string& why) {
  struct Exact {
    ConstantIndex index;
    double value;
    const char* name;
  };
  constexpr Exact kExact[] = {{kDegreesPerRadian, 180.0 / std::numbers::pi, "180/pi"},
                              {kTwoPi, 2.0 * std::numbers::pi, "2 pi"},
                              {kHalfPi, std::numbers::pi / 2.0, "pi/2"}};
  for (const Exact& e : kExact) {
    if (!same_constant(c.constants[e.index], e.value)) {
      why = "constant " + std::to_string(e.index + 1) + " is not " + e.name;
      return kConstantsLine;
    }
  }
  // The start of every search for a smallest value: it must exceed whatever is plotted.
  if (!(c.constants[kLargeValue] >= kLeastLargeValue) || !std::isfinite(c.constants[kLargeValue])) {
    why = "constant 4 is not a large value (1E15 or more)";
    return kConstantsLine;
  }
  if (has_control(c.connection_labels)) {
    why = "a text field holds a control character";
    return kConstantsLine;
  }
  return 0;
}

}  // namespace

int check_configuration(const Configuration& config, std::string& why) {
  if (int line = check_codes(config, why); line != 0) return line;
  if (int line = check_settings(config, why); line != 0) return line;
  return check_constants(config, why);
}

}  // namespace zcfg
