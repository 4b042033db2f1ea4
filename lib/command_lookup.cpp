// Command-word lookup: only the first three characters decide, folded to lower case.
#include "lib/command_lookup.h"

namespace zt {

// Finds the columns of a line's first two words, and turns a word into a folded key that the three
// matchers compare with a table row. For "ab cd" the starts are 1 and 4, end1 is 3 and end2 stays
// 0.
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

CommandKey command_key(std::string_view word) {
  CommandKey k;
  // The cap keeps minus the length at -48 or above, so a long word cannot be mistaken for
  // kWordHasDigit.
  if (word.size() > 48) word = word.substr(0, 48);
  std::size_t last = word.find_last_not_of(' ');
  if (last == std::string_view::npos) return k;
  k.unmatched = -static_cast<int>(last + 1);
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    // A digit counts even after the third character: "pri2" gives kWordHasDigit.
    if (c >= '0' && c <= '9') {
      k.unmatched = kWordHasDigit;
      return k;
    }
    if (i < 3) k.key[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  k.search = true;
  return k;
}

bool matches_three(const CommandKey& k, const CommandWords& w) {
  return w.three.size() == 3 && std::string_view(k.key.data(), 3) == w.three;
}

bool matches_two(const CommandKey& k, const CommandWords& w) {
  // The blank third character keeps a longer word such as "pri" from matching "pr".
  return k.key[2] == ' ' && w.two.size() == 2 && std::string_view(k.key.data(), 2) == w.two;
}

bool matches_one(const CommandKey& k, const CommandWords& w) {
  return k.key[1] == ' ' && k.key[2] == ' ' && w.one.size() == 1 && k.key[0] == w.one[0];
}

}  // namespace zt
