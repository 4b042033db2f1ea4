// Command-word lookup in a program's three parallel tables (3-letter words, 2-letter and
// 1-character abbreviations; position k in each is command k).
#pragma once
#include <span>
#include <string_view>

namespace zt {

struct CommandTables {
  std::span<const std::string_view> three;  // "pri", "dc ", ...
  std::span<const std::string_view> two;    // "pr", ...
  std::span<const std::string_view> one;    // "p", ...
};

constexpr int kWordHasDigit = -100;  // a number typed where a command word was expected

// Columns (from 1) of the first two words of a command line: a word starts at a non-blank
// after a blank and ends at the first blank after it; 0 where there is none. A word that
// runs to the last column has no end.
struct WordSpans {
  int start1 = 0, end1 = 0, start2 = 0, end2 = 0;
};
WordSpans locate_words(std::string_view line);

// 0 for a blank word, kWordHasDigit for a word with a digit, k for command k,
// otherwise minus the word's length without trailing blanks.
int lookup_command(std::string_view word, const CommandTables& tables);

}  // namespace zt
