// Reading a SPICE netlist: logical lines, words, values, parameters and subcircuits.
#include "zentaplot/spice_import_read.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace zp::spice_in {

namespace {

// The deck itself is depth 0 and each .include adds one, so a chain of eight nested files is read
// and the ninth is refused.
constexpr int kMostIncludeDepth = 8;      // .include within .include
// This stops a subcircuit that calls itself, directly or through another, which would otherwise
// recurse without end.
constexpr int kMostInstanceDepth = 16;    // X within a subcircuit within ...
// The count covers the whole deck, instances included, so a small file that multiplies through
// nested X cards also meets it.
constexpr std::size_t kMostCards = 20000; // after flattening: far beyond the 200 branch slots
// 4u << 20 is 4194304 bytes. The limit applies to each file by itself, not to the sum of the
// includes.
constexpr std::uintmax_t kMostFileBytes = 4u << 20;
constexpr double kPi = 3.14159265358979323846;

// The cast to unsigned char matters: std::toupper is undefined for a negative char, which a
// non-ASCII byte can be.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return u;
}

std::string where_text(const Where& at) { return at.file + ":" + std::to_string(at.line); }

// A value written back into a word: every digit a double holds.
std::string number_word(double v) {
  char buf[40];
  // 17 significant digits bring back the same double when the word is read again. 0.1 becomes
  // 0.10000000000000001, and exponents such as 1e-05 are in a form spice_number takes.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// ---- expressions -------------------------------------------------------------------------

struct Parser {
  // A recursive descent over a view, so the text must outlive the parser. From loosest to tightest
  // binding the levels are sum, product, unary, power and atom. Each reads from i and leaves i
  // just behind what it used; none checks that the text is finished, so the caller compares i with
  // the size after sum().
  std::string_view s;
  std::size_t i = 0;
  // Keys must be upper case, because atom() looks up the upper-cased name.
  const std::map<std::string, double>& params;
  std::string error;

  void blanks() {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  // The first reason is kept, so the innermost cause survives while the callers unwind with false.
  bool fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }
  // Blanks are skipped even when the character does not match. That is harmless to the next reader
  // and lets "SQRT (4)" count as a call.
  bool eat(char ch) {
    blanks();
    if (i < s.size() && s[i] == ch) {
      ++i;
      return true;
    }
    return false;
  }

  // Takes the longest run that may be a number, with its scale letters, and leaves the judging to
  // spice_number. An E without digits behind it is left to the letters. "1.2.3" is taken whole and
  // refused; of "2K5" only "2K" is taken, and the 5 left over makes the caller fail. Signs belong
  // to unary().
  bool number(double& v) {
    const std::size_t start = i;
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
      std::size_t j = i + 1;
      if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
      if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
        i = j;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      }
    }
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    if (!spice_number(s.substr(start, i - start), v)) return fail("\"" + std::string(s.substr(start, i - start)) + "\" is no number");
    return true;
  }

  // Entered with the '(' already used up. The arguments are full expressions, so calls nest, and
  // an empty list goes on to the count check in one() or two().
  bool call(const std::string& name, double& v) {
    std::vector<double> args;
    if (!eat(')')) {
      for (;;) {
        double a = 0.0;
        if (!sum(a)) return false;
        args.push_back(a);
        if (eat(')')) break;
        if (!eat(',')) return fail("a ',' or ')' is missing in " + name + "()");
      }
    }
    auto one = [&](double (*f)(double)) {
      if (args.size() != 1) return fail(name + "() takes one argument");
      v = f(args[0]);
      return true;
    };
    auto two = [&](double (*f)(double, double)) {
      if (args.size() != 2) return fail(name + "() takes two arguments");
      v = f(args[0], args[1]);
      return true;
    };
    if (name == "SQRT") return one([](double x) { return std::sqrt(x); });
    if (name == "EXP") return one([](double x) { return std::exp(x); });
    // LOG is the natural logarithm here, the same as LN: LOG(100) is about 4.605, while LOG10(100)
    // is 2.
    if (name == "LN" || name == "LOG") return one([](double x) { return std::log(x); });
    if (name == "LOG10") return one([](double x) { return std::log10(x); });
    if (name == "SIN") return one([](double x) { return std::sin(x); });
    if (name == "COS") return one([](double x) { return std::cos(x); });
    if (name == "TAN") return one([](double x) { return std::tan(x); });
    if (name == "ATAN") return one([](double x) { return std::atan(x); });
    if (name == "ABS") return one([](double x) { return std::fabs(x); });
    if (name == "POW" || name == "PWR") return two([](double x, double y) { return std::pow(x, y); });
    if (name == "MIN") return two([](double x, double y) { return std::fmin(x, y); });
    if (name == "MAX") return two([](double x, double y) { return std::fmax(x, y); });
    return fail("unknown function " + name + "()");
  }

  bool atom(double& v) {
    blanks();
    if (i >= s.size()) return fail("an expression ends early");
    const char ch = s[i];
    if (ch == '(') {
      ++i;
      if (!sum(v)) return false;
      return eat(')') || fail("a ')' is missing");
    }
    if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '.') return number(v);
    if (std::isalpha(static_cast<unsigned char>(ch)) || ch == '_') {
      const std::size_t start = i;
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
      const std::string name = upper(s.substr(start, i - start));
      // The parenthesis decides before the parameters are searched, so a parameter named like a
      // function still works where no '(' follows it.
      if (eat('(')) return call(name, v);
      if (auto p = params.find(name); p != params.end()) {
        v = p->second;
        return true;
      }
      // Tried after the parameters, so a deck that defines its own PI gets its own value.
      if (name == "PI") {
        v = kPi;
        return true;
      }
      return fail("unknown parameter " + name);
    }
    return fail("unexpected '" + std::string(1, ch) + "' in an expression");
  }

  // The sign binds looser than the power: -2^2 negates the result of power() and gives -4, not 4.
  bool unary(double& v) {
    if (eat('-')) {
      if (!unary(v)) return false;
      v = -v;
      return true;
    }
    if (eat('+')) return unary(v);
    return power(v);
  }

  bool power(double& v) {
    if (!atom(v)) return false;
    blanks();
    const bool caret = i < s.size() && s[i] == '^';
    const bool stars = i + 1 < s.size() && s[i] == '*' && s[i + 1] == '*';
    if (!caret && !stars) return true;
    i += stars ? 2 : 1;
    double e = 0.0;
    // Reading the exponent through unary() allows a sign, so 2^-1 is 0.5, and lets it hold a
    // further power: 2^3^2 is 2^9 = 512.
    if (!unary(e)) return false;  // right-associative
    v = std::pow(v, e);
    return true;
  }

  // Works from left to right, so 8/4*2 is 4. A division by zero is not caught here; value_of
  // refuses the result because it is not finite.
  bool product(double& v) {
    if (!unary(v)) return false;
    for (;;) {
      blanks();
      if (i >= s.size() || (s[i] != '*' && s[i] != '/') || (s[i] == '*' && i + 1 < s.size() && s[i + 1] == '*'))
        return true;
      const char op = s[i++];
      double r = 0.0;
      if (!unary(r)) return false;
      v = op == '*' ? v * r : v / r;
    }
  }

  // Left to right as well: 8-3-2 is 3. It is the entry point for whole expressions, arguments and
  // parentheses.
  bool sum(double& v) {
    if (!product(v)) return false;
    for (;;) {
      blanks();
      if (i >= s.size() || (s[i] != '+' && s[i] != '-')) return true;
      const char op = s[i++];
      double r = 0.0;
      if (!product(r)) return false;
      v = op == '+' ? v + r : v - r;
    }
  }
};

// ---- lines and words -----------------------------------------------------------------------

struct Line {
  // For a joined card this is its first line, so messages about a continuation point to the line
  // where the card begins.
  Where at;
  std::string text;   // comments taken off, continuations joined
};

struct Subckt {
  std::string name;
  std::vector<std::string> ports;
  // Kept as text and in written order, because they are evaluated anew for each instance and a
  // later default may use an earlier one.
  std::vector<std::pair<std::string, std::string>> defaults;  // PARAMS: name, value text
  std::vector<Line> body;
  Where at;
};

// The words of a line: blanks, commas and parentheses separate; "=" is a word of its own;
// {...} and '...' stay one word each, with their braces.
std::vector<std::string> split(std::string_view text) {
  // For example "R1 (a,b) r={x+1}" gives R1, a, b, r, = and {x+1}.
  std::vector<std::string> words;
  std::string w;
  auto flush = [&] {
    if (!w.empty()) words.push_back(w);
    w.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '{' || ch == '\'') {
      flush();
      const char close = ch == '{' ? '}' : '\'';
      int depth = 0;
      std::size_t j = i;
      for (; j < text.size(); ++j) {
        // Braces are counted, so "{a*{b}}" ends at its outer brace. Quotes cannot nest; j > i only
        // keeps the opening quote from closing itself.
        if (ch == '{' && text[j] == '{') ++depth;
        else if (text[j] == close && (ch == '\'' ? j > i : --depth == 0)) break;
      }
      words.push_back(std::string(text.substr(i, j - i + 1)));
      i = j;
    } else if (std::isspace(static_cast<unsigned char>(ch)) || ch == ',' || ch == '(' || ch == ')') {
      flush();
    } else if (ch == '=') {
      flush();
      words.push_back("=");
    } else {
      w += ch;
    }
  }
  flush();
  return words;
}

// The words of an element card whose first `fields` words (the name and its nodes) are
// separated by blanks alone: a node may be called "Net-(R1-Pad1)".
std::vector<std::string> split_fields(std::string_view text, std::size_t fields) {
  std::size_t i = 0;
  std::vector<std::string> words;
  while (words.size() < fields) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // A short card returns fewer words than asked for, and the caller has to check the count.
    if (i >= text.size()) return words;
    const std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    words.push_back(std::string(text.substr(start, i - start)));
  }
  // Behind the fixed fields the usual separators apply again, so "gain=10" becomes three words.
  for (std::string& w : split(text.substr(i))) words.push_back(std::move(w));
  return words;
}

bool is_expression(const std::string& w) { return !w.empty() && (w.front() == '{' || w.front() == '\''); }

// Reading takes three passes over this state. read_file turns the files into logical lines, gather
// moves the definitions into subckts, and expand writes cards and controls into the deck, calling
// instance for each X. The definitions are complete before the first X is looked up, so a
// subcircuit may be called above its definition.
struct Reader {
  Deck& deck;
  std::string error;
  std::map<std::string, Subckt> subckts;
  std::map<std::string, double> globals;
  // Canonical paths of the files being read at this moment, from the deck down to the innermost
  // include.
  std::set<std::string> open_files;

  explicit Reader(Deck& d) : deck(d) {}

  bool fail(const Where& at, const std::string& why) {
    if (error.empty()) error = where_text(at) + ": " + why;
    return false;
  }

  // The logical lines of one file, comments off. `top`: its first line is the title and
  // its comment lines are kept.
  bool read_file(const std::string& path, const Where& from, bool top, std::vector<Line>& lines, int depth) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec)) {
      if (from.line != 0) return fail(from, "cannot open " + path);
      error = "cannot open " + path;
      return false;
    }
    if (size > kMostFileBytes) {
      error = path + ": larger than " + std::to_string(kMostFileBytes) + " bytes";
      return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(from, "cannot open " + path);
    // The canonical form makes two spellings of one path equal, so a loop is found even if it
    // comes back through "../".
    const std::string canonical = std::filesystem::weakly_canonical(path, ec).string();
    if (open_files.count(canonical) != 0) return fail(from, path + " includes itself");
    open_files.insert(canonical);
    std::string raw;
    int number = 0;
    bool in_control = false;
    // An index rather than a pointer, since lines grows and may move its elements.
    std::size_t last_card = lines.size();  // where a continuation goes
    bool have_card = false;
    while (std::getline(in, raw)) {
      ++number;
      const Where at{path, number};
      // The file is opened in binary mode, so the CR of a CRLF line end arrives here and would
      // otherwise stick to the last word.
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      // The first line is the title whatever it holds; even one that looks like an element is not
      // read as a card.
      if (top && number == 1) {
        deck.title = raw;
        continue;
      }
      std::size_t first = raw.find_first_not_of(" \t");
      if (first == std::string::npos) continue;
      std::string text = raw.substr(first);
      if (text[0] == '*') {
        if (top) deck.comments.push_back({at, text.substr(1)});
        continue;
      }
      // Inline comments: ";" anywhere, "$" at a word's start.
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ';' || (text[i] == '$' && (i == 0 || std::isspace(static_cast<unsigned char>(text[i - 1]))))) {
          text.erase(i);
          break;
        }
      }
      // A line that its comment left blank is a comment line; one of separators alone, no card.
      if (text.find_first_not_of(" \t") == std::string::npos) continue;
      // This guarantees that each stored line has at least one word; gather and expand take the
      // first word without a check.
      if (text[0] != '+' && split(text).empty()) return fail(at, "a line of no words");
      const std::string head = upper(text.substr(0, text.find_first_of(" \t")));
      // Stands before the tests for continuations, .include and .end, so none of these takes
      // effect inside a control block.
      if (in_control) {
        if (head == ".ENDC") in_control = false;
        continue;
      }
      if (head == ".CONTROL") {
        in_control = true;
        continue;
      }
      if (text[0] == '+') {
        if (!have_card) return fail(at, "a continuation line with no line before it");
        // Blank and comment lines do not clear have_card, so they may stand between a card and its
        // continuation. The added blank keeps the last word and the next one apart.
        lines[last_card].text += " " + text.substr(1);
        continue;
      }
      if (head == ".INCLUDE" || head == ".INC") {
        std::vector<std::string> w = split(text);
        if (w.size() != 2) return fail(at, ".include takes one file name");
        std::string name = w[1];
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'')) name = name.substr(1, name.size() - 2);
        std::filesystem::path inc(name);
        // Relative names start from the directory of the including file, not from the working
        // directory.
        if (inc.is_relative()) inc = std::filesystem::path(path).parent_path() / inc;
        if (depth >= kMostIncludeDepth) return fail(at, ".include nested more than " + std::to_string(kMostIncludeDepth) + " deep");
        if (!read_file(inc.string(), at, false, lines, depth + 1)) return false;
        // last_card still points at the card before the .include. Without this reset a following
        // "+" line would be joined to that card, across all the included lines.
        have_card = false;
        continue;
      }
      // Ends this file only: in an included file, reading goes on in the file that includes it.
      if (head == ".END") break;
      lines.push_back({at, text});
      last_card = lines.size() - 1;
      have_card = true;
    }
    // Once finished, a file may be included again; only one that is still open counts as including
    // itself.
    open_files.erase(canonical);
    if (in_control) return fail({path, number}, ".control without .endc");
    return true;
  }

  // "name = value" pairs from `from` on. False on a malformed one.
  bool pairs(const Where& at, const std::vector<std::string>& w, std::size_t from,
             std::vector<std::pair<std::string, std::string>>& out) {
    for (std::size_t i = from; i < w.size();) {
      if (upper(w[i]) == "PARAMS:") {
        ++i;
        continue;
      }
      if (i + 2 >= w.size()) return fail(at, "\"" + w[i] + "\": a parameter needs name = value");
      if (w[i + 1] != "=") return fail(at, "\"" + w[i] + "\": a parameter needs name = value");
      // Names are upper-cased here, which keeps the scopes' keys in the form the parser looks up.
      // The value stays text until value_of reads it in the right scope.
      out.push_back({upper(w[i]), w[i + 2]});
      i += 3;
    }
    return true;
  }

  // Reads bare text and {...} or '...' alike, so "r=2*a" needs no braces. The whole text must be
  // used up and the result finite; v is written only on success.
  bool value_of(const Where& at, const std::string& text, const std::map<std::string, double>& params, double& v) {
    std::string why;
    std::string_view body = text;
    if (is_expression(text)) body = std::string_view(text).substr(1, text.size() - 2);
    Parser p{body, 0, params, {}};
    double x = 0.0;
    if (!p.sum(x)) return fail(at, "\"" + text + "\": " + p.error);
    p.blanks();
    if (p.i != body.size()) return fail(at, "\"" + text + "\": unexpected \"" + std::string(body.substr(p.i)) + "\"");
    if (!std::isfinite(x)) return fail(at, "\"" + text + "\" is not a finite number");
    v = x;
    return true;
  }

  // Splits the top level into subcircuit definitions and the rest.
  bool gather(std::vector<Line>& lines, std::vector<Line>& main) {
    Subckt* open = nullptr;
    for (Line& l : lines) {
      std::vector<std::string> w = split(l.text);
      const std::string head = upper(w[0]);
      if (head == ".SUBCKT") {
        if (open != nullptr) return fail(l.at, ".subckt inside .subckt " + open->name + " (define them one after another)");
        if (w.size() < 2) return fail(l.at, ".subckt without a name");
        Subckt s;
        s.name = upper(w[1]);
        s.at = l.at;
        std::size_t i = 2;
        // The ports end at PARAMS: or at a word followed by "=". ".subckt amp in out gain=10" has
        // the ports IN and OUT and the default GAIN.
        for (; i < w.size() && upper(w[i]) != "PARAMS:" && !(i + 1 < w.size() && w[i + 1] == "="); ++i)
          s.ports.push_back(upper(w[i]));
        if (!pairs(l.at, w, i, s.defaults)) return false;
        if (subckts.count(s.name) != 0) return fail(l.at, ".subckt " + s.name + " is defined twice");
        // The pointer stays valid while more definitions are added, because a std::map does not
        // move its elements.
        open = &(subckts[s.name] = s);
        continue;
      }
      if (head == ".ENDS") {
        if (open == nullptr) return fail(l.at, ".ends without .subckt");
        open = nullptr;
        continue;
      }
      if (open != nullptr) open->body.push_back(l);
      else main.push_back(l);
    }
    if (open != nullptr) return fail(open->at, ".subckt " + open->name + " has no .ends");
    return true;
  }

  bool params_card(const Line& l, std::map<std::string, double>& scope) {
    std::vector<std::string> w = split(l.text);
    std::vector<std::pair<std::string, std::string>> p;
    if (!pairs(l.at, w, 1, p)) return false;
    if (p.empty()) return fail(l.at, ".param without name = value");
    for (const auto& [name, text] : p) {
      double v = 0.0;
      // Each value is evaluated in the scope being filled, so ".param a=2 b={a*3}" sets A to 2 and
      // then B to 6. A name used before it is set is an error.
      if (!value_of(l.at, text, scope, v)) return false;
      scope[name] = v;
    }
    return true;
  }

  // The nodes an element card has before its values, by its letter.
  static std::size_t node_count(char letter, const std::vector<std::string>& w) {
    switch (letter) {
      case 'R': case 'C': case 'L': case 'I': case 'V': case 'F': case 'H': case 'B': case 'D': case 'W': return 2;
      case 'G': case 'E': case 'T': case 'O': case 'S': case 'M': return 4;
      case 'Q': case 'J': case 'Z': case 'U': return 3;
      // K names inductors instead of nodes, so its first word is already a value.
      case 'K': return 0;
      default: return w.size() > 1 ? w.size() - 1 : 0;
    }
  }

  // Expands the cards of one scope: the top level (prefix "") or an instance.
  bool expand(const std::vector<Line>& body, const std::string& prefix, const std::map<std::string, std::string>& port_map,
              std::map<std::string, double> scope, int depth) {
    auto node_name = [&](const std::string& n) -> std::string {
      const std::string u = upper(n);
      // Ground is tested first, so it is the same node in every instance. A port gives the
      // caller's node, already resolved by the caller's own node_name; other names become local,
      // such as X1.MID.
      if (u == "0" || u == "GND") return "0";
      if (auto p = port_map.find(u); p != port_map.end()) return p->second;
      return prefix + u;
    };
    // Parameters first, wherever they stand in the scope, in their order.
    for (const Line& l : body)
      if (upper(split(l.text)[0]) == ".PARAM" && !params_card(l, scope)) return false;
    // Only the top level has an empty prefix. This must come before the second loop, whose X cards
    // start their parameters from globals.
    if (prefix.empty()) globals = scope;
    for (const Line& l : body) {
      std::vector<std::string> w = split(l.text);
      const std::string head = upper(w[0]);
      if (head == ".PARAM") continue;
      if (head[0] == '.') {
        if (!prefix.empty()) return fail(l.at, head + " inside a subcircuit is not read");
        Control c{l.at, {}};
        for (const std::string& x : w) {
          if (is_expression(x)) {
            double v = 0.0;
            if (!value_of(l.at, x, scope, v)) return false;
            c.words.push_back(number_word(v));
          } else {
            c.words.push_back(upper(x));
          }
        }
        // The words above are upper-cased and have lost their separators; this extra word keeps
        // the original spelling. Code that walks the words must allow for it at the end.
        c.words.push_back("\x01" + l.text);  // the card as written, last
        deck.controls.push_back(c);
        continue;
      }
      const char letter = head[0];
      if (letter == 'X') {
        // Its nodes run to the word before PARAMS: or the first name = value.
        const std::vector<std::string> blank = split_fields(l.text, std::string::npos);
        std::size_t fields = blank.size();
        for (std::size_t i = 1; i < blank.size(); ++i) {
          const std::size_t eq = blank[i].find('=');
          if (upper(blank[i]) == "PARAMS:" || eq != std::string::npos) {
            // Splitting at blanks leaves "gain=10" whole but makes "gain = 10" three words. If the
            // word begins with "=", the name is the word before it. Both "X1 a b AMP gain=10" and
            // "X1 a b AMP gain = 10" give 4 fields.
            fields = eq == 0 ? i - 1 : i;
            break;
          }
        }
        if (!instance(l, split_fields(l.text, fields), prefix, node_name, scope, depth)) return false;
        continue;
      }
      if (deck.cards.size() >= kMostCards) return fail(l.at, "more than " + std::to_string(kMostCards) + " elements");
      Card card;
      card.at = l.at;
      card.name = prefix + head;
      card.type = letter;
      const std::size_t nodes = node_count(letter, w);
      // G and E cards of the VALUE or POLY forms have two nodes; the mapping refuses them.
      std::size_t take = nodes;
      if ((letter == 'G' || letter == 'E') && w.size() > 3 &&
          (upper(w[3]) == "VALUE" || upper(w[3]).rfind("POLY", 0) == 0 || upper(w[3]) == "TABLE"))
        take = 2;
      // The nodes are the card's first fields, which only blanks separate.
      w = split_fields(l.text, take + 1);
      if (w.size() - 1 < take)
        return fail(l.at, card.name + ": too few nodes (" + std::to_string(take) + " before its values)");
      for (std::size_t i = 1; i <= take; ++i) card.nodes.push_back(node_name(w[i]));
      // The behavioural forms keep their expressions: the mapping refuses them.
      const bool behavioural = letter == 'B' || take != nodes;
      for (std::size_t i = take + 1; i < w.size(); ++i) {
        std::string word = w[i];
        if (is_expression(word) && !behavioural) {
          double v = 0.0;
          if (!value_of(l.at, word, scope, v)) return false;
          word = number_word(v);
        } else {
          // A bare word that is a parameter's name is replaced too: with RLOAD at 50, "R1 1 2
          // RLOAD" gets the value 50. Numbers are tried first, and AC and DC stay keywords even if
          // a parameter has that name.
          word = upper(word);
          double v = 0.0;
          if (!spice_number(word, v) && word != "AC" && word != "DC")
            if (auto p = scope.find(word); p != scope.end()) word = number_word(p->second);
        }
        card.words.push_back(word);
      }
      // Names of other elements that a card reads are local to its instance.
      if (!prefix.empty()) {
        // Cards carry the prefix in their own names, so the reference needs it to match: VS inside
        // X1 becomes X1.VS.
        if ((letter == 'F' || letter == 'H') && !card.words.empty() && card.words[0] != "POLY") card.words[0] = prefix + card.words[0];
        if (letter == 'K')
          for (std::size_t i = 0; i + 1 < card.words.size(); ++i) {
            double v = 0.0;
            if (!spice_number(card.words[i], v) && card.words[i] != "=") card.words[i] = prefix + card.words[i];
          }
      }
      deck.cards.push_back(card);
    }
    return true;
  }

  template <class NodeName>
  bool instance(const Line& l, const std::vector<std::string>& w, const std::string& prefix, NodeName& node_name,
                const std::map<std::string, double>& scope, int depth) {
    // X name nodes... SUBNAME [PARAMS:] [name = value ...]
    std::size_t end = w.size();
    for (std::size_t i = 1; i < w.size(); ++i)
      if (upper(w[i]) == "PARAMS:" || (i + 1 < w.size() && w[i + 1] == "=")) {
        end = i;
        break;
      }
    // For "X1 in out AMP gain=10" end is 4: the subcircuit is word 3 and the nodes are the end - 2
    // = 2 words between it and the name.
    if (end < 3) return fail(l.at, upper(w[0]) + ": a subcircuit call needs its nodes and the subcircuit's name");
    const std::string sub = upper(w[end - 1]);
    auto found = subckts.find(sub);
    if (found == subckts.end()) return fail(l.at, upper(w[0]) + ": no .subckt " + sub);
    const Subckt& s = found->second;
    if (end - 2 != s.ports.size())
      return fail(l.at, upper(w[0]) + ": " + std::to_string(end - 2) + " nodes for .subckt " + sub + " of " +
                            std::to_string(s.ports.size()));
    if (depth >= kMostInstanceDepth) return fail(l.at, "subcircuits nested more than " + std::to_string(kMostInstanceDepth) + " deep (a subcircuit calls itself?)");
    std::map<std::string, std::string> ports;
    // node_name belongs to the calling scope, so a node handed down through several levels arrives
    // with its outermost name.
    for (std::size_t i = 0; i < s.ports.size(); ++i) ports[s.ports[i]] = node_name(w[i + 1]);
    // The instance's parameters: the globals, the definition's defaults, then the call's.
    std::map<std::string, double> inner = globals;
    for (const auto& [name, text] : s.defaults) {
      double v = 0.0;
      // Defaults see the globals and the defaults before them, not the caller's parameters.
      if (!value_of(s.at, text, inner, v)) return false;
      inner[name] = v;
    }
    std::vector<std::pair<std::string, std::string>> given;
    if (!pairs(l.at, w, end, given)) return false;
    for (const auto& [name, text] : given) {
      double v = 0.0;
      // The call's values are read in the caller's scope but stored in the inner one, so "r={r}"
      // passes the caller's R on. An enclosing subcircuit's parameter reaches the instance only in
      // this way.
      if (!value_of(l.at, text, scope, v)) return false;
      inner[name] = v;
    }
    return expand(s.body, prefix + upper(w[0]) + ".", ports, inner, depth + 1);
  }
};

}  // namespace

bool spice_number(std::string_view word, double& value) {
  std::size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  bool digits = false;
  while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i, digits = true;
  if (i < word.size() && word[i] == '.') {
    ++i;
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i, digits = true;
  }
  if (!digits) return false;
  if (i < word.size() && (word[i] == 'E' || word[i] == 'e')) {
    std::size_t j = i + 1;
    if (j < word.size() && (word[j] == '+' || word[j] == '-')) ++j;
    if (j < word.size() && std::isdigit(static_cast<unsigned char>(word[j]))) {
      i = j;
      while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i;
    }
  }
  const std::string mantissa(word.substr(0, i));
  char* stop = nullptr;
  double v = std::strtod(mantissa.c_str(), &stop);
  const std::string rest = upper(word.substr(i));
  // Only letters may follow the number, which keeps a name such as 1N4148 from being read as 1
  // nano.
  for (char ch : rest)
    if (!std::isalpha(static_cast<unsigned char>(ch))) return false;
  double scale = 1.0;
  // MEG and MIL are tested before the single letters, or their M would mean milli: 10MEG is 1E7,
  // 10M is 0.01. Letters after the scale are ignored, so 10kOhm is 10000. A lone F is femto, not
  // farad.
  if (rest.rfind("MEG", 0) == 0) scale = 1.0E6;
  else if (rest.rfind("MIL", 0) == 0) scale = 25.4E-6;
  else if (!rest.empty()) {
    switch (rest[0]) {
      case 'F': scale = 1.0E-15; break;
      case 'P': scale = 1.0E-12; break;
      case 'N': scale = 1.0E-9; break;
      case 'U': scale = 1.0E-6; break;
      case 'M': scale = 1.0E-3; break;
      case 'K': scale = 1.0E3; break;
      case 'G': scale = 1.0E9; break;
      case 'T': scale = 1.0E12; break;
      default: break;  // a unit alone: "10V", "5Ohm"
    }
  }
  value = v * scale;
  return std::isfinite(value);
}

// The same parser without a deck: there is no line to name in the error, and the text comes
// without enclosing braces or quotes.
bool evaluate(std::string_view text, const std::map<std::string, double>& params, double& value, std::string& error) {
  Parser p{text, 0, params, {}};
  double v = 0.0;
  if (!p.sum(v)) {
    error = p.error;
    return false;
  }
  p.blanks();
  if (p.i != text.size()) {
    error = "unexpected \"" + std::string(text.substr(p.i)) + "\"";
    return false;
  }
  value = v;
  return true;
}

bool read_deck(const std::string& path, Deck& deck, std::string& error) {
  deck = Deck{};
  deck.path = path;
  Reader r(deck);
  std::vector<Line> lines, main;
  // The order is fixed, and || stops at the first pass that fails. The deck may then be partly
  // filled, so its content counts only when the result is true.
  if (!r.read_file(path, {}, true, lines, 0) || !r.gather(lines, main) || !r.expand(main, "", {}, {}, 0)) {
    error = r.error;
    return false;
  }
  return true;
}

}  // namespace zp::spice_in
