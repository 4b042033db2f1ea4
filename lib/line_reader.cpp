// The bounded line reader: character by character from the stream's buffer, so that
// nothing beyond the bound is ever taken in.
#include "lib/line_reader.h"

#include <istream>
#include <streambuf>

namespace zt {

LineRead read_bounded_line(std::istream& in, std::string& line, std::size_t most) {
  line.clear();
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr || !in.good()) {
    in.setstate(std::ios::failbit);
    return LineRead::end;
  }
  bool any = false;
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return any ? LineRead::cut : LineRead::end;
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
