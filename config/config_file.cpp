// The configuration file: its standard content, the writer of its 51 fixed-column lines
// and the reader that turns them back into a Configuration.
#include "config/config_file.h"

#include "config/config_check.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "lib/fixed_format.h"
#include "lib/fixed_read.h"
#include "lib/line_reader.h"
#include "lib/safe_write.h"

namespace zcfg {

namespace {

constexpr std::array<const char*, kUnitCount> kUnitNames{
    {"Hy ", "Fd ", "V  ", "Ohm", "Amp", "Deg", "mho", "Sec", "Hz ", "db "}};

// Prompt i is shown while output unit i is current; file-kind name k labels file kind k.
constexpr std::array<const char*, 3> kPrompts{{" MAIN*> ", " Main-> ", " moan-! "}};
// The names are exactly 8 columns wide, so the shorter one carries a leading blank.
constexpr std::array<const char*, 3> kFileKindNames{{" Circuit", "Solution", "Waveform"}};

constexpr std::array<const char*, 16> kConnectionLabels{{
    "Pri.", "Sec.", "Prtn", "Srtn", "In  ", "Out ", "Comn", "Comn",
    "Base", "Emit", "Coll", "    ", "+In ", "-In ", "Out ", "Comn",
}};

// Held as the file writes them, so that a written and re-read file gives the same values.
constexpr std::array<double, 5> kConstants{
    {5.729577951308232E+01, 6.283185307179586E+00, 1.570796326794897E+00, 1.0E18, 1.0E-18}};

// 61 columns rather than 60, so that a ruler with a mark at each tenth column also ends on a mark.
constexpr int kPlotLineWidth = 61;
constexpr int kDirectoryWidth = 48;
constexpr int kSuffixWidth = 18;

std::string plot_line(char between) {
  std::string line(kPlotLineWidth, between);
  // Marks fall at indexes 0, 10, 20 and so on up to 60, which gives seven marks with nine filler
  // characters between neighbours.
  for (int column = 0; column < kPlotLineWidth; column += 10) line[column] = '+';
  return line;
}

// --- reading fixed-column fields -------------------------------------------------------

// Cuts consecutive fixed-width fields from one line.
struct FieldReader {
  // A view, not a copy: the string behind it must outlive the reader.
  std::string_view line;
  std::size_t column = 0;  // 0-based start of the next field

  // The line must already be padded to its full width. A start beyond its end makes substr throw,
  // and a shorter line would yield a field narrower than asked for, which callers that index into
  // it do not expect.
  std::string text(int width) {
    std::string field(line.substr(column, static_cast<std::size_t>(width)));
    column += static_cast<std::size_t>(width);
    return field;
  }
};

void parse_code_line(std::string_view line, Configuration& config) {
  FieldReader reader{line};
  for (std::size_t t = 0; t < kBranchCodeTypes; ++t) {  // the codes of type t + 1
    config.code3[t] = reader.text(3);
    config.code2[t] = reader.text(2);
    config.code1[t] = reader.text(1);
  }
  for (auto& unit : config.unit_names) unit = reader.text(3);
  config.caution_word = reader.text(kCautionWidth);
  for (int i = 0; i < 3; ++i) {
    config.prompts[i] = reader.text(kPromptWidth);
    config.file_kind_names[i] = reader.text(kPromptWidth);
  }
}

// Returns false at the first field that holds no number. By then the earlier fields have been
// stored, so the caller must pass a record it can throw away.
bool parse_settings_line(std::string_view line, Configuration& config) {
  FieldReader reader{line};
  config.default_directory = reader.text(kDirectoryWidth);
  config.reenter_suffix = reader.text(kSuffixWidth);
  config.plot_background = reader.text(kPlotLineWidth);
  config.plot_frame = reader.text(kPlotLineWidth);
  // The four texts before the table take 48 + 18 + 61 + 61 = 188 columns. A row takes 1 + 9 + 4 =
  // 14, so the remaining 154 of the 342 columns hold 11 rows.
  for (auto& row : config.prefixes) {
    row.letter = reader.text(1)[0];
    if (!zt::read_e_field(reader.text(9), row.bound)) return false;
    if (!zt::read_i_field(reader.text(4), row.power)) return false;
  }
  return true;
}

bool parse_constants_line(std::string_view line, Configuration& config) {
  FieldReader reader{line};
  for (auto& constant : config.constants) {
    if (!zt::read_e_field(reader.text(23), constant)) return false;
  }
  for (auto& label : config.connection_labels) label = reader.text(4);
  return true;
}

}  // namespace

Configuration standard_configuration(bool coprocessor) {
  Configuration config;
  config.text = standard_text_block(coprocessor);
  for (std::size_t t = 0; t < kBranchCodeTypes; ++t) {
    const zenta::BranchCodes& codes = zenta::kBranchTypes[t].codes;
    config.code3[t] = codes.code3;
    config.code2[t] = codes.code2;
    config.code1[t] = codes.code1;
  }
  for (std::size_t i = 0; i < kUnitNames.size(); ++i) config.unit_names[i] = kUnitNames[i];
  config.caution_word = "Caution:";
  for (std::size_t i = 0; i < kPrompts.size(); ++i) {
    config.prompts[i] = kPrompts[i];
    config.file_kind_names[i] = kFileKindNames[i];
  }
  config.default_directory = std::string(kDirectoryWidth, ' ');
  config.reenter_suffix = ", please re-enter.";
  config.plot_background = plot_line(' ');
  config.plot_frame = plot_line('-');
  config.prefixes = zt::kStandardPrefixes;
  config.constants = kConstants;
  for (std::size_t i = 0; i < kConnectionLabels.size(); ++i) config.connection_labels[i] = kConnectionLabels[i];
  return config;
}

std::array<std::string, kFileLines> format_configuration(const Configuration& config) {
  std::array<std::string, kFileLines> lines;
  // The texts are kept plain in the program and scrambled only here, on the way out.
  std::array<std::string, kTextLines> stored = scramble_text(config.text);
  for (int i = 0; i < kTextLines; ++i) lines[i] = stored[i];

  std::string& codes = lines[48];
  for (std::size_t t = 0; t < kBranchCodeTypes; ++t) {
    codes += zt::format_a(config.code3[t], 3);
    codes += zt::format_a(config.code2[t], 2);
    codes += zt::format_a(config.code1[t], 1);
  }
  for (const auto& unit : config.unit_names) codes += zt::format_a(unit, 3);
  codes += zt::format_a(config.caution_word, kCautionWidth);
  for (int i = 0; i < 3; ++i) {
    codes += zt::format_a(config.prompts[i], kPromptWidth);
    codes += zt::format_a(config.file_kind_names[i], kPromptWidth);
  }

  std::string& settings = lines[49];
  settings += zt::format_a(config.default_directory, kDirectoryWidth);
  settings += zt::format_a(config.reenter_suffix, kSuffixWidth);
  settings += zt::format_a(config.plot_background, kPlotLineWidth);
  settings += zt::format_a(config.plot_frame, kPlotLineWidth);
  for (const auto& row : config.prefixes) {
    settings += zt::format_a(std::string(1, row.letter), 1);
    settings += zt::format_e(row.bound, 9, 1);
    settings += zt::format_i(row.power, 4);
  }

  std::string& constants = lines[50];
  for (double constant : config.constants) constants += zt::format_e(constant, 23, 15);
  for (const auto& label : config.connection_labels) constants += zt::format_a(label, 4);
  return lines;
}

int parse_configuration(const std::array<std::string, kFileLines>& lines, Configuration& config, std::string* fault) {
  constexpr std::array<std::size_t, 3> kWidths{kCodeLineWidth, kSettingsLineWidth, kConstantsLineWidth};
  // Where the last numeric field of lines 49-51 ends: the writer right-aligns numbers, so a
  // line that stops before it has lost digits, not trailing blanks.
  constexpr std::array<std::size_t, 3> kNumbersEnd{0, kSettingsLineWidth, 5 * 23};
  auto refuse = [fault](int line, const char* why) {
    if (fault != nullptr) *fault = why;
    return line;
  };
  Configuration scratch;
  std::array<std::string, kTextLines> stored;
  for (int i = 0; i < kTextLines; ++i) {
    if (lines[i].find_first_not_of(' ', kTextWidth) != std::string::npos)
      return refuse(i + 1, "characters follow the line's last field");
    stored[i] = zt::pad_right(lines[i], kTextWidth);
  }
  scratch.text = unscramble_text(stored);

  std::array<std::string, 3> tables;
  for (int i = 0; i < 3; ++i) {
    if (lines[kTextLines + i].size() < kNumbersEnd[i]) return refuse(kTextLines + 1 + i, "a numeric field is cut short");
    // Nothing but blanks may follow a line's last field: text there belongs to no field.
    if (lines[kTextLines + i].find_first_not_of(' ', kWidths[i]) != std::string::npos)
      return refuse(kTextLines + 1 + i, "characters follow the line's last field");
    tables[i] = zt::pad_right(lines[kTextLines + i], kWidths[i]);
  }
  parse_code_line(tables[0], scratch);  // texts only: it cannot fail
  if (!parse_settings_line(tables[1], scratch)) return refuse(50, "a numeric field holds no number");
  if (!parse_constants_line(tables[2], scratch)) return refuse(51, "a numeric field holds no number");
  config = scratch;
  return 0;
}

const char* configuration_file_name(bool coprocessor) { return coprocessor ? "MZENTA.CFG" : "ZENTA.CFG"; }

int write_configuration_file(const std::string& path, const Configuration& config) {
  // Renaming would replace even a write-protected file; such a file counts as not writable.
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) return errno != 0 ? errno : EACCES;
  std::vector<std::string> lines;
  // The formatter returns lines without ends, so the carriage return of the CRLF is added here.
  for (const auto& line : format_configuration(config)) lines.push_back(line + "\r");
  return zt::write_file_safely(path, lines);
}

int read_configuration_file(const std::string& path, Configuration& config, std::string* fault) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return -1;  // opens, but cannot be read
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in) return -1;
  auto refuse = [fault](int line, const char* why) {
    if (fault != nullptr) *fault = why;
    return line;
  };
  std::array<std::string, kFileLines> lines;
  for (int i = 0; i < kFileLines; ++i) {
    std::size_t width = i < kTextLines ? kTextWidth : std::array<std::size_t, 3>{kCodeLineWidth, kSettingsLineWidth,
                                                                                   kConstantsLineWidth}[i - kTextLines];
    const zt::LineRead got = zt::read_bounded_line(in, lines[i], zt::line_bound(width));
    if (got == zt::LineRead::end) return refuse(i + 1, "the file ends before it");
    if (got == zt::LineRead::too_long) return refuse(i + 1, "the line is longer than its layout");
    // A line without its line end is whole only at its full width: the file was cut in it.
    if (got == zt::LineRead::cut && lines[i].size() < width) return refuse(i + 1, "the file ends inside it");
  }
  if (int extra = zt::first_extra_line(in, kFileLines, kSettingsLineWidth); extra != 0)
    return refuse(extra, "the file goes on past its 51 lines");
  Configuration read;
  if (int bad = parse_configuration(lines, read, fault); bad != 0) return bad;
  std::string why;
  if (int bad = check_configuration(read, why); bad != 0) return refuse(bad, why.c_str());
  config = read;
  return 0;
}

}  // namespace zcfg
