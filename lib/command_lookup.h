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

// 0 for a blank word, kWordHasDigit for a word with a digit, k for command k,
// otherwise minus the word's length without trailing blanks.
int lookup_command(std::string_view word, const CommandTables& tables);

}  // namespace zt
