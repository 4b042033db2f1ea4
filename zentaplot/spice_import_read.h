// Reading a SPICE netlist for --from-spice: its lines (continuations, comments, .include),
// its values (SPICE's suffixes, .param and {expressions}) and its subcircuits flattened,
// into one list of element cards. What the cards mean is spice_import_map's.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zp::spice_in {

// Where a card starts: the file as named and its line (from 1).
struct Where {
  std::string file;
  int line = 0;
};

// One element card after flattening. Names and words are upper case.
struct Card {
  Where at;
  std::string name;                 // instance path and element name: "R1", "X1.RLOAD"
  std::vector<std::string> nodes;   // node names, the reference "0"; inside an instance "X1.N"
  std::vector<std::string> words;   // what follows the nodes, braces evaluated to numbers
  char type = ' ';                   // the element's own first letter (its name may hold a ".")
  char letter() const { return type; }
};

// A comment line of the netlist's top level, kept for the netlists zentaplot wrote itself.
struct Comment {
  Where at;
  std::string text;                 // after the "*", as written
};

// An analysis or output card that the mapping reads (.ac, .print), its words evaluated.
struct Control {
  Where at;
  std::vector<std::string> words;   // ".AC", "DEC", "10", ...
};

struct Deck {
  std::string path;                 // the netlist as named, for messages about the whole of it
  std::string title;                // the first line
  std::vector<Card> cards;
  std::vector<Comment> comments;
  std::vector<Control> controls;
  std::vector<std::string> warnings;  // "FILE:LINE: text"
};

// Reads the netlist and its includes. False with "FILE:LINE: reason" in `error`.
bool read_deck(const std::string& path, Deck& deck, std::string& error);

// A SPICE number: digits, an exponent, then a scale suffix (f p n u m k meg g t mil; case
// does not matter, "M" is milli) and any letters after it (units, "10uF"). False for a
// word that is not one.
bool spice_number(std::string_view word, double& value);

// The value of an expression over the parameters (names upper case): + - * / ^ **,
// parentheses, numbers with suffixes, pi, and sqrt exp ln log log10 sin cos tan atan abs
// pow min max. False with the reason in `error`.
bool evaluate(std::string_view text, const std::map<std::string, double>& params, double& value, std::string& error);

}  // namespace zp::spice_in
