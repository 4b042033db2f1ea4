// Command-word lookup in a program's command table: row k holds the three-letter word of
// command k and its two-letter and one-character abbreviations.
#pragma once
#include <array>
#include <span>
#include <string_view>

namespace zt {

// The words of one command.
struct CommandWords {
  std::string_view three;  // "pri", "dc ": blank-padded to 3; blanks never match a word
  std::string_view two;    // "pr"; "" when the command has none
  std::string_view one;    // "p"; "" when the command has none
};

constexpr int kWordHasDigit = -100;  // a number typed where a command word was expected

// Columns (from 1) of the first two words of a command line: a word starts at a non-blank
// after a blank and ends at the first blank after it; 0 where there is none. A word that
// runs to the last column has no end.
struct WordSpans {
  int start1 = 0, end1 = 0, start2 = 0, end2 = 0;
};
WordSpans locate_words(std::string_view line);

// The key of a word: its first three characters folded to lower case. `unmatched` is what
// the lookup returns when no row matches: 0 for a blank word, kWordHasDigit for a word with
// a digit (both without a search), otherwise minus the word's length without trailing blanks.
struct CommandKey {
  std::array<char, 3> key{' ', ' ', ' '};
  int unmatched = 0;
  bool search = false;
};
CommandKey command_key(std::string_view word);

// Which form of `words` the key names: the three-letter word, or (for a key of two or one
// characters) the abbreviation of that length.
bool matches_three(const CommandKey& key, const CommandWords& words);
bool matches_two(const CommandKey& key, const CommandWords& words);
bool matches_one(const CommandKey& key, const CommandWords& words);

// k for the first row k (from 1) whose three-letter word is the key, then the first whose
// two-letter form is, then the first whose one-character form is; otherwise key.unmatched.
// `Row` has a member `words` (CommandWords).
template <class Row>
int lookup_command(std::string_view word, std::span<const Row> table) {
  const CommandKey key = command_key(word);
  if (!key.search) return key.unmatched;
  for (std::size_t k = 0; k < table.size(); ++k)
    if (matches_three(key, table[k].words)) return static_cast<int>(k) + 1;
  for (std::size_t k = 0; k < table.size(); ++k)
    if (matches_two(key, table[k].words)) return static_cast<int>(k) + 1;
  for (std::size_t k = 0; k < table.size(); ++k)
    if (matches_one(key, table[k].words)) return static_cast<int>(k) + 1;
  return key.unmatched;
}

}  // namespace zt
