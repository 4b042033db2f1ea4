// Command lookup over a small table with the same shape as the programs' tables.
#include "lib/command_lookup.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

struct Row {
  zt::CommandWords words;
};
constexpr std::array<Row, 6> kRows{{
    {{"pri", "pr", "p"}}, {{"plo", "pl", "="}}, {{"dc ", "dc", "_"}},
    {{"###", "##", "#"}}, {{"on ", "", "&"}}, {{"&&&", "", "&"}},
}};
const std::span<const Row> kTables{kRows};

int look(const std::string& word) { return zt::lookup_command(word + std::string(48 - word.size(), ' '), kTables); }

TEST(LookupCommand, Cases) {
  struct Case { const char* word; int index; };
  const Case cases[] = {
      {"", 0},        {"pri", 1},     {"PRI", 1},     {"Pri", 1},    {"print", 1},  {"PRINT", 1},
      {"pr", 1},      {"p", 1},       {"prx", -3},    {"p1", -100},  {"1", -100},   {"zzz", -3},
      {"pri5", -100}, {"dc", 3},      {"DC", 3},      {"on", 5},     {"###", 4},    {"#", 4},
      {"&", 5},       {"plot", 2},    {"=", 2},       {"PL", 2},     {"zz", -2},    {"pRInt", 1},
      {"printer9", -100}, {"P", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(look(c.word), c.index) << '"' << c.word << '"';
}

TEST(LookupCommand, OnlyFirstThreeColumnsFolded) {
  // "prI" folds its first three letters; later capitals do not matter for the key.
  EXPECT_EQ(look("prINT"), 1);
  // A digit anywhere in the 48 columns marks a number.
  std::string word = "pri" + std::string(44, ' ') + "7";
  EXPECT_EQ(zt::lookup_command(word, kTables), -100);
}

}  // namespace
