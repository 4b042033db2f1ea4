// Reading one line of a file whose layout fixes its length. A line longer than its layout
// can hold is damage, found after at most `most` characters, whatever the file is (a
// device, a pipe, a file that keeps growing): no reader holds more than one bounded line.
#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>

namespace zt {

// Room past a layout's last column for a line end's carriage return and for trailing
// blanks that an editor may add.
constexpr std::size_t kLineMargin = 64;

// The longest line a layout of `width` columns may arrive as.
constexpr std::size_t line_bound(std::size_t width) { return width + kLineMargin; }

enum class LineRead {
  whole,     // a line and its line end
  cut,       // the file ends inside the line (a last line without its line end)
  too_long,  // more than `most` characters before the line end: the rest is not read
  end,       // nothing left
};

// Reads the next line into `line` without its line end (a carriage return before it, or
// at the end of the file, dropped). At too_long, `line` holds the first `most` characters
// and the stream stands one character past them.
LineRead read_bounded_line(std::istream& in, std::string& line, std::size_t most);

}  // namespace zt
