// The bounded line reader: character by character, so that nothing beyond the bound is
// ever taken in. Through istream::get, which turns a failed read (a directory opened as a
// file) into the stream's bad state, as getline does, rather than an exception.
#include "lib/line_reader.h"

#include <istream>

namespace zt {

LineRead read_bounded_line(std::istream& in, std::string& line, std::size_t most) {
  line.clear();
  bool any = false;
  for (;;) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) {
      // A read error loses the line, as getline loses it.
      if (in.bad() || !any) return LineRead::end;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return LineRead::cut;
    }
    any = true;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return LineRead::whole;
    }
    if (line.size() == most) return LineRead::too_long;
    line.push_back(static_cast<char>(c));
  }
}

}  // namespace zt
