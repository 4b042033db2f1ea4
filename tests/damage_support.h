// Damage as a disk, a transfer or an editor leaves a file: cut at a byte, a line end put
// inside a line. Shared by the tests of every file reader.
#pragma once
#include <string>

namespace damage {

// The line a reader must refuse when `text` (CRLF lines) is cut to its first `cut` bytes:
// the line the cut falls in, or the line after it when the cut takes only a line end.
inline int line_of_cut(const std::string& text, std::size_t cut) {
  int line = 1;
  for (std::size_t i = 0; i < cut; ++i) line += text[i] == '\n' ? 1 : 0;
  if (cut < text.size() && (text[cut] == '\r' || (cut > 0 && text[cut - 1] == '\r'))) ++line;
  return line;
}

// Whether a cut leaves every line whole: only the final line end (CR LF) is lost.
inline bool cut_keeps_every_line(const std::string& text, std::size_t cut) { return cut + 2 >= text.size(); }

// `text` with a line end put before byte `at`.
inline std::string split_at(const std::string& text, std::size_t at) {
  return text.substr(0, at) + "\r\n" + text.substr(at);
}

}  // namespace damage
