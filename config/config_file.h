// The configuration file: 51 CRLF lines of texts, branch-type codes, prompts, rulers,
// the prefix table and constants. Written by the configuration program, read by ZENTA.
#pragma once
#include <array>
#include <string>

#include "circuit/branch_types.h"
#include "config/config_units.h"
#include "lib/eng_number.h"

namespace zcfg {

constexpr int kTextLines = 48;     // lines 1-48: the text block
constexpr int kTextWidth = 80;     // columns of a text line
constexpr int kFileLines = 51;
constexpr std::size_t kBranchCodeTypes = zenta::kBranchTypes.size();  // every type has codes on line 49
constexpr int kCautionWidth = 8;
constexpr int kPromptWidth = 8;        // a command prompt, a file kind's name
constexpr int kSettingsLineWidth = 342;   // line 50
constexpr int kConstantsLineWidth = 179;  // line 51
constexpr int kValuePromptCount = static_cast<int>(zenta::kValuePrompts);  // text lines 1 on
constexpr int kValuePromptWidth = 48;     // columns of a value prompt
constexpr int kFirstBannerLine = 27;      // text lines 27-47: the banner
constexpr int kBannerLines = 21;

// Line 49: 6 columns of codes a type, the unit names, the caution word, then the three
// command prompts each with a file kind's name.
constexpr int code_line_width(std::size_t code_types) {
  return static_cast<int>(6 * code_types + 3 * kUnitCount) + kCautionWidth + 3 * (kPromptWidth + kPromptWidth);
}
constexpr int kCodeLineWidth = code_line_width(kBranchCodeTypes);

// Version 7's types 1 to 20 give the file its layout, which a type added from 21 on only
// extends: 20 code types on a 206-column line 49, 25 value prompts for 17 stored types.
static_assert(code_line_width(static_cast<std::size_t>(zenta::kEndN)) == 206);
static_assert(zenta::value_prompts_through(zenta::kEndN) == 25 && zenta::stored_types_through(zenta::kEndN) == 17);
// The value prompts end before the banner's lines.
static_assert(kValuePromptCount < kFirstBannerLine);

// Positions in Configuration::constants.
enum ConstantIndex : std::size_t {
  kDegreesPerRadian = 0,  // 180/pi
  kTwoPi = 1,
  kHalfPi = 2,            // pi/2
  kLargeValue = 3,        // 1E18: start of a search for a smallest value
  kSmallValue = 4,        // 1E-18
};

// The file's contents, plain (the text block unscrambled), all texts at their full width.
struct Configuration {
  std::array<std::string, kTextLines> text;        // 80 columns: prompts 1-25, banner 27-47
  std::array<std::string, kBranchCodeTypes> code3, code2, code1;  // branch-type codes, of type 1 on
  std::array<std::string, kUnitCount> unit_names;  // 3 columns each
  std::string caution_word;                        // 8 columns
  std::array<std::string, 3> prompts;              // 8 columns, by output unit
  std::array<std::string, 3> file_kind_names;      // 8 columns, by file kind
  std::string default_directory;                   // 48 columns
  std::string reenter_suffix;                      // 18 columns
  std::string plot_background;                     // 61 columns
  std::string plot_frame;                          // 61 columns
  zt::PrefixTable prefixes{};
  std::array<double, 5> constants{};               // 180/pi, 2pi, pi/2, 1E18, 1E-18
  std::array<std::string, 16> connection_labels;   // 4 columns each
};

// The built-in content of the configuration program of each build.
Configuration standard_configuration(bool coprocessor);

// The 51 lines as written (no line ends), text block scrambled.
std::array<std::string, kFileLines> format_configuration(const Configuration& config);

// Reads lines as the reader sees them (text fields of short lines blank-padded). Returns 0
// on success, otherwise the number (1-51) of the first line that cannot be read (a numeric
// field cut short or holding no number); `config` is then untouched and `fault`, when
// given, says what is wrong.
int parse_configuration(const std::array<std::string, kFileLines>& lines, Configuration& config,
                        std::string* fault = nullptr);

// File name of each build: "ZENTA.CFG" or "MZENTA.CFG".
const char* configuration_file_name(bool coprocessor);

// Writes the 51 lines, each ended by CRLF, through the suite's replace-by-rename writer, so a
// failure leaves an old file unchanged. Returns 0, or the errno of the failure (EACCES for
// an existing file that is not writable).
int write_configuration_file(const std::string& path, const Configuration& config);

// Reads a configuration file. Returns 0 on success, -1 when it cannot be opened, else the
// number of the first damaged line: a missing line, a last line cut by the end of the file,
// a non-empty line after line 51, a line parse_configuration refuses, or contents that
// check_configuration refuses (config/config_check.h). `fault` as there.
int read_configuration_file(const std::string& path, Configuration& config, std::string* fault = nullptr);

// The plain text block of each build: the value prompts from line 1 (1-25), banner 27-47,
// the lines between blank.
std::array<std::string, kTextLines> standard_text_block(bool coprocessor);

// Stored form of the text block: plain codes 32..125 become codes 33..126, no blanks. Lines
// are taken at 80 columns (blank-padded); plain characters outside 32..125 do not survive.
std::array<std::string, kTextLines> scramble_text(const std::array<std::string, kTextLines>& plain);
std::array<std::string, kTextLines> unscramble_text(const std::array<std::string, kTextLines>& stored);

}  // namespace zcfg
