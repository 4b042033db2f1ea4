// Reading fixed-column numeric fields of the programs' own files: blanks are not
// significant, an all-blank field reads as zero, anything else that is not a number fails.
#pragma once
#include <iosfwd>
#include <string>
#include <string_view>

namespace zt {

bool read_i_field(std::string_view field, int& value);     // Iw
bool read_e_field(std::string_view field, double& value);  // Ew.d, Fw.d

// Consecutive fixed-width fields of one line; a short line reads as blank-padded. `ok`
// turns false at the first field that is not a (finite) number.
struct LineFields {
  std::string line;
  std::size_t column = 0;  // 0-based start of the next field
  bool ok = true;

  std::string text(std::size_t width);
  int integer(std::size_t width);
  double real(std::size_t width);
};

// Reads the next line (a carriage return before the line end dropped) and starts its
// fields; false at the end of the file.
bool next_line(std::istream& in, LineFields& fields);

}  // namespace zt
