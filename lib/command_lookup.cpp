// Command-word lookup: only the first three characters decide, folded to lower case.
#include "lib/command_lookup.h"

#include <string>

namespace zt {

WordSpans locate_words(std::string_view line) {
  WordSpans w;
  char before = ' ';
  const int width = static_cast<int>(line.size());
  for (int col = 1; col <= width && w.end2 == 0; ++col) {
    char c = line[static_cast<std::size_t>(col - 1)];
    if (c != ' ' && before == ' ') {
      if (w.start1 == 0) w.start1 = col;
      else if (w.start2 == 0) w.start2 = col;
    } else if (c == ' ' && before != ' ') {
      if (w.end1 == 0) w.end1 = col;
      else w.end2 = col;
    }
    before = c;
  }
  return w;
}

int lookup_command(std::string_view word, const CommandTables& tables) {
  if (word.size() > 48) word = word.substr(0, 48);
  std::size_t last = word.find_last_not_of(' ');
  if (last == std::string_view::npos) return 0;
  int result = -static_cast<int>(last + 1);
  std::string key(3, ' ');
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= '0' && c <= '9') return kWordHasDigit;
    if (i < 3) key[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  for (std::size_t k = 0; k < tables.three.size(); ++k)
    if (key == tables.three[k]) return static_cast<int>(k) + 1;
  if (key[2] == ' ')
    for (std::size_t k = 0; k < tables.two.size(); ++k)
      if (key.compare(0, 2, tables.two[k]) == 0 && tables.two[k].size() == 2) return static_cast<int>(k) + 1;
  if (key[1] == ' ' && key[2] == ' ')
    for (std::size_t k = 0; k < tables.one.size(); ++k)
      if (key[0] == tables.one[k][0]) return static_cast<int>(k) + 1;
  return result;
}

}  // namespace zt
