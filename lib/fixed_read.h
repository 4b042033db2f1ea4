// Reading fixed-column numeric fields of the programs' own files: blanks are not
// significant, an all-blank field reads as zero, anything else that is not a number fails.
#pragma once
#include <iosfwd>
#include <string>
#include <string_view>

namespace zt {

bool read_i_field(std::string_view field, int& value);     // Iw
bool read_e_field(std::string_view field, double& value);  // Ew.d, Fw.d

// Consecutive fixed-width fields of one line. A text field that the line does not reach
// reads blank-padded (an editor may strip trailing blanks), but a numeric field must be
// there in full: the writers right-align numbers, so a line that ends inside one has been
// cut. `ok` turns false at the first numeric field that is cut short or is not a (finite)
// number, and at any field cut by the end of the file inside the line.
struct LineFields {
  std::string line;
  std::size_t column = 0;  // 0-based start of the next field
  bool ok = true;
  bool ended = true;       // the line had its line end; false: the file stops inside it

  std::string text(std::size_t width);
  int integer(std::size_t width);
  double real(std::size_t width);
};

// Reads the next line of a layout `width` columns wide (a carriage return before the line
// end dropped) and starts its fields; false at the end of the file. `ok` starts false
// when the line holds anything but blanks past its last column, or runs on past
// line_bound(width) (lib/line_reader.h), of which no more is read.
bool next_line(std::istream& in, LineFields& fields, std::size_t width);

// Empty lines allowed after the lines a header counted: a file that goes on beyond them
// (a device, a pipe) is refused there rather than read without end.
constexpr int kMaxEndLines = 1000;

// After the lines a header counted: the number of the first further line that holds
// anything but blanks (lines_read + 1 onwards), is longer than line_bound(width), or is
// beyond kMaxEndLines further lines; 0 when only empty lines are left.
int first_extra_line(std::istream& in, int lines_read, std::size_t width);

}  // namespace zt
