// Mapping a flattened SPICE deck into the circuit program's branch table.
//
// Directions: a SPICE current source (I, G, F) drives its current from its first node
// through itself into its second; a ZENTA source delivers its current into its plus node.
// So every source's plus node is its card's second node.
#include "zentaplot/spice_import_map.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "circuit/branch_entry.h"
#include "circuit/branch_types.h"
#include "circuit/limits.h"
#include "circuit/macro_groups.h"
#include "config/config_file.h"
#include "lib/fixed_format.h"
#include "zentaplot/spice_circuit.h"

namespace zp::spice_in {

namespace {

using zenta::kCap, zenta::kGms, zenta::kHfs, zenta::kIdc, zenta::kInd, zenta::kRes, zenta::kSig, zenta::kTrf,
    zenta::kZln, zenta::kQtr, zenta::kOpa;

constexpr double kLeastCoupling = 0.01;   // entry's open range of k
constexpr double kMostCoupling = 0.9991;
constexpr double kLeastHeld = 1.0E-99;    // what E15.7 holds
constexpr double kMostHeld = 9.9999999E99;
// A lossless line's attenuation [db/100 ft]: entry takes no 0, and this is far below the
// least loss that the line's conversion adds itself (1E-18 Np).
constexpr double kLosslessAttenuation = 1.0E-30;
constexpr double kThermalVoltage = 0.027;  // hie = hfe * 0.027 / Ic, as the transistor's entry
constexpr double kMetresPerInch = 0.0254;
constexpr std::size_t kNameWidth = 8;

std::string where_text(const Where& at) { return at.file + ":" + std::to_string(at.line); }

// The name after the last dot: "X1.R1" gives "R1". Without a dot find_last_of() returns npos, npos
// + 1 wraps to 0 and the whole name comes back.
std::string leaf(const std::string& name) { return name.substr(name.find_last_of('.') + 1); }

// A value for the screen and the map.
std::string shown(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.8g", v);
  return buf;
}

// A number of the fre line: its shortest exact form, in E-notation where it has one
// (ZENTA reads "M" as mega, so no SPICE text is copied).
std::string fre_number(double v) {
  // ZENTA reads 9 digits of a number (its mantissa takes digits while below 99999999).
  char buf[40];
  // %.8e keeps nine digits; reading them back and taking the shortest form drops trailing zeros,
  // so 1/3 is carried as 0.333333333.
  std::snprintf(buf, sizeof buf, "%.8e", v);
  std::string s = zt::shortest_number(std::strtod(buf, nullptr));
  for (char& ch : s)
    if (ch == 'e') ch = 'E';
  return s;
}

// A branch to be, before its nodes have numbers.
struct Item {
  int type = 0;                      // BranchType
  std::string spice;                 // the element(s), for the map
  Where at;
  std::array<std::string, 4> node{}; // ordinary: plus, minus; a macromodel: its node prompt's order
  double value1 = 0.0, value2 = 0.0;
  std::array<double, 2> first_line{}, second_line{};  // a macromodel's answers
  // An index and not a pointer, since `items` grows and may move its elements while cards are
  // mapped.
  int controller = -1;               // item index of a dependent source's controlling branch
  // Dropped items stay in the vector, so that the indices held by controllers and by item_of_card
  // remain right; later passes skip them.
  bool dropped = false;              // absorbed into another item
  std::string name;                  // the circuit's name, 8 columns
  int slot = 0;
  std::size_t card = 0;              // the card it stands at in the circuit's order
};

// Maps a deck card by card into `items`, then numbers the nodes and fills the branch table. The
// cards are gone through in several passes, because couplings, controlled sources and voltage
// sources refer to branches that may stand later in the deck. A step that cannot go on returns
// false after fail() has recorded the reason, and run() stops there; `out` may then be partly
// filled.
struct Mapper {
  const Deck& deck;
  Imported& out;
  std::string error;
  std::vector<Item> items;
  std::map<std::string, std::size_t> card_of;   // element name -> card index
  std::map<std::string, int> item_of_card;      // element name -> item index
  // Counted from the cards before any mapping, a G card's control nodes included, so a node that
  // something merely senses is not taken for a plain series joint.
  std::map<std::string, int> degree;            // terminals at each node
  std::set<std::size_t> used_cards;             // cards consumed by another card's mapping
  zcfg::Configuration config = zcfg::standard_configuration(false);

  Mapper(const Deck& d, Imported& o) : deck(d), out(o) {}

  // Keeps the first reason only, so an outer caller's more general message cannot replace it.
  // Returning false lets a check end in `return fail(...)`.
  bool fail(const Where& at, const std::string& why) {
    if (error.empty()) error = where_text(at) + ": " + why;
    return false;
  }
  void warn(const Where& at, const std::string& text) { out.warnings.push_back(where_text(at) + ": " + text); }

  // ---- values ---------------------------------------------------------------------------

  bool held(const Card& c, double v, const std::string& what) {
    // Zero passes, having no exponent that could go beyond the range; callers for which 0 is
    // unusable, such as passive(), test for it themselves.
    const double a = std::fabs(v);
    if (a != 0.0 && (a < kLeastHeld || a > kMostHeld))
      return fail(c.at, c.name + ": " + what + " " + shown(v) + " is beyond what a circuit file holds (1E-99 to 1E+99)");
    return true;
  }

  bool number_at(const Card& c, std::size_t i, double& v, const std::string& what) {
    if (i >= c.words.size()) return fail(c.at, c.name + ": its " + what + " is missing");
    if (!spice_number(c.words[i], v)) return fail(c.at, c.name + ": \"" + c.words[i] + "\" is no number (" + what + ")");
    return held(c, v, what);
  }

  // key = value pairs after position `from`; keys not in `allowed` are refused.
  bool keys(const Card& c, std::size_t from, const std::set<std::string>& allowed, std::map<std::string, double>& kv) {
    // Each pair takes three words, the key, "=" and the number, so the step is 3 and a shorter
    // rest is refused. In the words 1K AC = 2K, i starts at 1 and i + 2 is 3, the last index. A
    // repeated key keeps its last number. No range test is made here; passive() does its own.
    for (std::size_t i = from; i < c.words.size();) {
      if (i + 2 >= c.words.size())
        return fail(c.at, c.name + ": \"" + c.words[i] + "\" is not in the subset");
      if (c.words[i + 1] != "=") return fail(c.at, c.name + ": \"" + c.words[i] + "\" is not in the subset");
      if (allowed.count(c.words[i]) == 0) return fail(c.at, c.name + ": " + c.words[i] + "= is not in the subset");
      double v = 0.0;
      if (!spice_number(c.words[i + 2], v)) return fail(c.at, c.name + ": \"" + c.words[i + 2] + "\" is no number");
      kv[c.words[i]] = v;
      i += 3;
    }
    return true;
  }

  // ---- element cards ----------------------------------------------------------------------

  std::size_t current_card = 0;  // the card being mapped
  // Stamps the item with the card being mapped, which later decides its slot, and returns its
  // index. The push can move the vector, so references into `items` must not be used after it.
  int add(Item it) {
    it.card = current_card;
    items.push_back(std::move(it));
    return static_cast<int>(items.size()) - 1;
  }

  // Reads the value by place ("R1 1 2 1K") or by name, then the options. TC1, TC2, TEMP, DTEMP and
  // IC are accepted where listed but do not change the value; M must be 1.
  bool passive(const Card& c) {
    double v = 0.0;
    const char letter = c.letter();
    const std::string own(1, letter);  // "R=1k": the value by its name
    const bool named = c.words.size() >= 3 && c.words[0] == own && c.words[1] == "=";
    if (!named && !number_at(c, 0, v, "value")) return false;
    std::map<std::string, double> kv;
    // A named value is itself one of the pairs, so these then start at word 0 instead of after the
    // value.
    if (!keys(c, named ? 0 : 1,
              letter == 'R' ? std::set<std::string>{own, "AC", "M", "TC1", "TC2", "TEMP", "DTEMP"}
                            : std::set<std::string>{own, "IC", "M"},
              kv))
      return false;
    if (named) v = kv[own];
    if (kv.count("AC") != 0) v = kv["AC"];  // the AC analysis sees the ac= value
    if (kv.count("M") != 0 && kv["M"] != 1.0) return fail(c.at, c.name + ": m= (parallel copies) is not in the subset");
    // With 0 refused here, voltage_source() can later divide by a resistor's value.
    if (v == 0.0) return fail(c.at, c.name + ": a value of 0 that the circuit program cannot hold");
    // Values read through keys() have not met the range test yet.
    if (!held(c, v, "value")) return false;
    Item it;
    it.type = letter == 'R' ? kRes : letter == 'C' ? kCap : kInd;
    it.spice = c.name;
    it.at = c.at;
    it.node = {c.nodes[0], c.nodes[1], "", ""};
    it.value1 = v;
    item_of_card[c.name] = add(it);
    return true;
  }

  // DC value and AC magnitude and phase of an I or V card.
  bool source_parts(const Card& c, double& dc, double& ac, double& phase) {
    dc = ac = phase = 0.0;
    std::size_t i = 0;
    const auto& w = c.words;
    while (i < w.size()) {
      double v = 0.0;
      if (w[i] == "DC") {
        if (!number_at(c, i + 1, dc, "DC value")) return false;
        i += 2;
      } else if (w[i] == "AC") {
        if (!number_at(c, i + 1, ac, "AC magnitude")) return false;
        i += 2;
        // The phase may be left out; a word that is no number, such as DC, is left for the next
        // turn of the loop.
        if (i < w.size() && spice_number(w[i], v)) {
          phase = v;
          ++i;
        }
      } else if (i == 0 && spice_number(w[i], v)) {
        dc = v;
        ++i;
      } else if (w[i] == "SIN" || w[i] == "PULSE" || w[i] == "EXP" || w[i] == "PWL" || w[i] == "SFFM" || w[i] == "AM") {
        warn(c.at, c.name + ": its " + w[i] + " waveform is for transient analyses and is left out");
        while (i < w.size() && w[i] != "AC" && w[i] != "DC") ++i;
      } else {
        return fail(c.at, c.name + ": \"" + w[i] + "\" is not in the subset");
      }
    }
    return held(c, dc, "DC value") && held(c, ac, "AC magnitude");
  }

  // The SIG and IDC branches of a current into `plus` from `minus`.
  void current_items(const std::string& spice, const Where& at, const std::string& plus, const std::string& minus,
                     double dc, double ac, double phase) {
    auto source = [&](auto type, double value1, double value2) {
      Item it;
      it.type = type;
      it.spice = spice;
      it.at = at;
      it.node = {plus, minus, "", ""};
      it.value1 = value1;
      it.value2 = value2;
      add(it);
    };
    // A zero part makes no branch, so a source of 0 A adds nothing; one with both parts makes two
    // parallel branches, SIG first.
    if (ac != 0.0) source(kSig, ac, phase);
    if (dc != 0.0) source(kIdc, dc, 0.0);
  }

  bool current_source(const Card& c) {
    double dc = 0.0, ac = 0.0, phase = 0.0;
    if (!source_parts(c, dc, ac, phase)) return false;
    if (dc == 0.0 && ac == 0.0) warn(c.at, c.name + ": a source of 0 A, left out");
    // I1 0 3 AC 1 drives 1 A into node 3, so `plus` is node 3 and `minus` is node 0.
    current_items(c.name, c.at, c.nodes[1], c.nodes[0], dc, ac, phase);
    return true;
  }

  // The one passive item in series with `card`'s node `n` (nothing else there), or -1.
  int series_passive(const std::string& n, const std::set<char>& letters) {
    // A degree of 2 means the asking card's terminal and one more, so the node can go once the two
    // are merged. Ground is excluded, as the circuit has to keep it.
    if (n == "0" || degree[n] != 2) return -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Item& it = items[i];
      if (it.dropped || (it.type != kRes && it.type != kCap && it.type != kInd)) continue;
      if (it.node[0] != n && it.node[1] != n) continue;
      const char letter = leaf(it.spice)[0];
      // With two terminals at the node, the first branch found there is the only one, so a wrong
      // kind ends the search at once.
      return letters.count(letter) != 0 ? static_cast<int>(i) : -1;
    }
    return -1;
  }

  // F: the sense source must be 0 V in series with exactly one passive branch, which then
  // controls; the sense source goes.
  std::map<std::string, int> sensed;  // sense source -> controlling item
  // The sense source is 0 V, so merging it into its series branch changes no current and only
  // removes the node between them. The branch is turned to run in the direction of the sensed
  // current. With VS 1 2 and R1 3 2, R1 becomes 1 to 3: the current from 1 to 2 goes on through R1
  // to 3.
  bool current_controlled(const Card& c) {
    if (c.words.size() < 2 || c.words[0] == "POLY") return fail(c.at, c.name + ": only F name n+ n- Vsense gain is in the subset");
    double gain = 0.0;
    if (!number_at(c, 1, gain, "gain")) return false;
    if (c.words.size() > 2) return fail(c.at, c.name + ": \"" + c.words[2] + "\" is not in the subset");
    const std::string vname = c.words[0];
    int ctl = -1;
    if (auto s = sensed.find(vname); s != sensed.end()) {
      ctl = s->second;
    } else {
      auto found = card_of.find(vname);
      if (found == card_of.end() || deck.cards[found->second].letter() != 'V')
        return fail(c.at, c.name + ": no voltage source " + vname + " to sense");
      const Card& v = deck.cards[found->second];
      double dc = 0.0, ac = 0.0, phase = 0.0;
      if (!source_parts(v, dc, ac, phase)) return false;
      if (dc != 0.0 || ac != 0.0)
        return fail(c.at, c.name + ": its sense source " + vname + " is not 0 V (an ideal source ZENTA cannot hold)");
      const std::string a = v.nodes[0], b = v.nodes[1];
      // Current a -> b through the source continues through the passive branch.
      if (int p = series_passive(b, {'R', 'C', 'L'}); p >= 0) {
        Item& it = items[static_cast<std::size_t>(p)];
        const std::string q = it.node[0] == b ? it.node[1] : it.node[0];
        it.node = {a, q, "", ""};
        ctl = p;
      } else if (int p2 = series_passive(a, {'R', 'C', 'L'}); p2 >= 0) {
        Item& it = items[static_cast<std::size_t>(p2)];
        const std::string q = it.node[0] == a ? it.node[1] : it.node[0];
        it.node = {q, b, "", ""};
        ctl = p2;
      } else {
        return fail(c.at, c.name + ": its sense source " + vname +
                              " is not in series with exactly one R, C or L (nothing else at one of its nodes)");
      }
      // The joined name goes to the map, and marking the card keeps voltage_source() from refusing
      // it as an ideal source.
      items[static_cast<std::size_t>(ctl)].spice += "+" + vname;
      sensed[vname] = ctl;
      used_cards.insert(found->second);
    }
    Item it;
    it.type = kHfs;
    it.spice = c.name;
    it.at = c.at;
    it.node = {c.nodes[1], c.nodes[0], "", ""};
    it.value1 = gain;
    it.controller = ctl;
    add(it);
    return true;
  }

  // G: a passive branch must join exactly its control nodes; it then controls.
  bool voltage_controlled(const Card& c) {
    if (c.nodes.size() < 4 || c.words.size() != 1)
      return fail(c.at, c.name + ": only G name n+ n- nc+ nc- gm is in the subset (no VALUE, POLY or TABLE)");
    double gm = 0.0;
    if (!number_at(c, 0, gm, "transconductance")) return false;
    if (gm == 0.0) return fail(c.at, c.name + ": a transconductance of 0 that the circuit program cannot hold");
    const std::string cp = c.nodes[2], cm = c.nodes[3];
    // The first R, C or L between the two control nodes is taken. One that runs the other way sees
    // the opposite voltage, so gm changes sign: with control nodes 2 and 0 and R1 0 2, 0.01
    // becomes -0.01.
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Item& p = items[i];
      if (p.dropped || (p.type != kRes && p.type != kCap && p.type != kInd)) continue;
      const bool forward = p.node[0] == cp && p.node[1] == cm, backward = p.node[0] == cm && p.node[1] == cp;
      if (!forward && !backward) continue;
      Item it;
      it.type = kGms;
      it.spice = c.name;
      it.at = c.at;
      it.node = {c.nodes[1], c.nodes[0], "", ""};
      it.value1 = forward ? gm : -gm;
      it.controller = static_cast<int>(i);
      add(it);
      return true;
    }
    return fail(c.at, c.name + ": no R, C or L joins exactly its control nodes " + cp + " and " + cm +
                          " (a dummy resistor would load the circuit)");
  }

  // V with a series resistor: its Norton form, the resistor kept across the two outer nodes.
  bool voltage_source(const Card& c, std::size_t index) {
    if (used_cards.count(index) != 0) return true;  // a sense source, gone
    double dc = 0.0, ac = 0.0, phase = 0.0;
    if (!source_parts(c, dc, ac, phase)) return false;
    const std::string a = c.nodes[0], b = c.nodes[1];
    int r = -1;
    std::string x;
    // In series: the resistor's far end is not the source's other terminal.
    auto across = [&](int i, const std::string& other) {
      const Item& it = items[static_cast<std::size_t>(i)];
      return it.node[0] == other || it.node[1] == other;
    };
    // The first terminal is tried before the second; x is the joint between source and resistor,
    // the node that disappears.
    if ((r = series_passive(a, {'R'})) >= 0 && !across(r, b)) x = a;
    else if ((r = series_passive(b, {'R'})) >= 0 && !across(r, a)) x = b;
    else r = -1;
    // A series resistor alone is not enough: a source with neither a DC nor an AC part has no
    // current to write and is refused as well.
    if (r < 0 || (dc == 0.0 && ac == 0.0))
      return fail(c.at, c.name + ": an ideal voltage source (the subset takes a V only with a resistor in series, "
                                 "nothing else at the node between them)");
    Item& res = items[static_cast<std::size_t>(r)];
    const std::string far = res.node[0] == x ? res.node[1] : res.node[0];
    // Open-circuit voltage V between the outer terminals, the resistor as source resistance:
    // the current V/R into the terminal on the source's plus side.
    std::string plus = x == a ? far : a, minus = x == a ? b : far;
    // V1 1 0 AC 10 with R1 1 2 50 has x = 1 and far = 2, so plus is 2 and minus is 0. R1 now lies
    // from 2 to 0, beside a source of 10/50 = 0.2 A into node 2.
    res.node = {plus, minus, "", ""};
    const double ohms = res.value1;
    const std::string resistor = res.spice;
    res.spice += "+" + c.name;
    current_items(c.name, c.at, plus, minus, dc / ohms, ac / ohms, phase);  // `res` may move
    warn(c.at, c.name + " with its series resistor " + resistor + ": written as its Norton form, " + shown(ac / ohms) +
                   " A (AC)" + (dc != 0.0 ? " and " + shown(dc / ohms) + " A (DC)" : "") + " in parallel with " +
                   resistor + "; node " + x + " is gone");
    return true;
  }

  bool coupling(const Card& c) {
    if (c.words.size() != 3) return fail(c.at, c.name + ": only K name L1 L2 k is in the subset (two inductors)");
    std::array<int, 2> l{};
    for (int i = 0; i < 2; ++i) {
      // Both names must lead to inductor items not yet in a pair. A coupled inductor stays in
      // `items` as dropped, which is how a second coupling is noticed.
      auto f = item_of_card.find(c.words[static_cast<std::size_t>(i)]);
      if (f == item_of_card.end() || items[static_cast<std::size_t>(f->second)].type != kInd)
        return fail(c.at, c.name + ": " + c.words[static_cast<std::size_t>(i)] + " is no inductor of the netlist");
      if (items[static_cast<std::size_t>(f->second)].dropped)
        return fail(c.at, c.name + ": " + c.words[static_cast<std::size_t>(i)] + " is coupled twice (the subset couples pairs)");
      l[static_cast<std::size_t>(i)] = f->second;
    }
    double k = 0.0;
    if (!number_at(c, 2, k, "coupling")) return false;
    Item& l1 = items[static_cast<std::size_t>(l[0])];
    Item& l2 = items[static_cast<std::size_t>(l[1])];
    const double ak = std::fabs(k);
    // The limits themselves are excluded. The sign is taken off first, because a negative k is
    // expressed through the order of the secondary's nodes.
    if (!(ak > kLeastCoupling && ak < kMostCoupling))
      return fail(c.at, c.name + ": coupling " + shown(k) + " is outside the transformer's range (0.01 < k < 0.9991)");
    if (!(l1.value1 > 0.0 && l2.value1 > 0.0)) return fail(c.at, c.name + ": coupled inductors must be positive");
    Item it;
    it.type = kTrf;
    it.spice = c.name + "(" + l1.spice + "," + l2.spice + ")";
    it.at = c.at;
    // The transformer's secondary voltage runs from Sec.rtn to Secondary in the dot sense:
    // L2's dotted (first) node is Sec.rtn; a negative k turns the winding round.
    it.node = {l1.node[0], l1.node[1], k > 0.0 ? l2.node[0] : l2.node[1], k > 0.0 ? l2.node[1] : l2.node[0]};
    // The first answers are the primary inductance and the turns ratio sqrt(L1/L2): 4 mH and 1 mH
    // give 0.004 and 2.
    it.first_line = {l1.value1, std::sqrt(l1.value1 / l2.value1)};
    it.second_line = {ak, 1.0};
    // The two inductors live on only inside the transformer; F and G, mapped later, cannot pick
    // them as controllers.
    l1.dropped = l2.dropped = true;
    add(it);
    return true;
  }

  bool line(const Card& c) {
    if (c.nodes.size() < 4) return fail(c.at, c.name + ": a line needs four nodes");
    if (c.nodes[1] != c.nodes[3])
      return fail(c.at, c.name + ": its two references are different nodes (" + c.nodes[1] + ", " + c.nodes[3] +
                            "); ZENTA's line has one common node");
    std::map<std::string, double> kv;
    if (!keys(c, 0, {"Z0", "ZO", "TD", "F", "NL"}, kv)) return false;
    const double zo = kv.count("Z0") != 0 ? kv["Z0"] : kv.count("ZO") != 0 ? kv["ZO"] : 0.0;
    double td = kv.count("TD") != 0 ? kv["TD"] : 0.0;
    // Without TD the delay is NL/F, with NL a quarter wavelength by default: F = 1 MHz gives 0.25
    // us. F = 0 gives no finite delay, which isfinite() refuses below.
    if (td == 0.0 && kv.count("F") != 0) td = (kv.count("NL") != 0 ? kv["NL"] : 0.25) / kv["F"];
    if (!(zo > 0.0)) return fail(c.at, c.name + ": Z0 is missing or not positive");
    if (!(td > 0.0) || !std::isfinite(td)) return fail(c.at, c.name + ": TD (or F and NL) is missing or not positive");
    Item it;
    it.type = kZln;
    it.spice = c.name;
    it.at = c.at;
    it.node = {c.nodes[0], c.nodes[2], c.nodes[1], ""};
    // Velocity 1 (of c), and the length that gives the delay.
    const double two_pi = config.constants[zcfg::kTwoPi];
    it.first_line = {zo, 1.0};
    // The length in inches follows from the delay: 2 pi td, the radians per hertz, divided by the
    // radians per inch and hertz of a line at velocity 1. OwnReader::group() uses the same
    // relation the other way, to find a velocity.
    it.second_line = {td * two_pi / zenta::kLineRadiansPerInchHz, kLosslessAttenuation};
    warn(c.at, c.name + ": a lossless line, entered with velocity 1 and the least loss ZENTA takes (" +
                   shown(kLosslessAttenuation) + " db/100 ft)");
    add(it);
    return true;
  }

  // The first pass over one card. Passives, current sources and lines become items at once; K, V,
  // F and G return true untouched, for run() maps them in later passes. Other letters are refused
  // with a message, so that no element vanishes silently.
  bool element(const Card& c) {
    const char letter = c.letter();
    switch (letter) {
      case 'R': case 'C': case 'L': return passive(c);
      case 'I': return current_source(c);
      case 'K': return true;  // after the inductors
      case 'V': case 'F': case 'G': return true;  // after the passive branches
      case 'T': return line(c);
      case 'E': return fail(c.at, c.name + ": a voltage-controlled voltage source (E) is not in the subset");
      case 'H': return fail(c.at, c.name + ": a current-controlled voltage source (H) is not in the subset");
      case 'B': return fail(c.at, c.name + ": a behavioural source (B) is not in the subset");
      case 'O': return fail(c.at, c.name + ": a lossy line (LTRA, O) is not in the subset");
      case 'W': return fail(c.at, c.name + ": a current-controlled switch (W) is not in the subset");
      case 'U': return fail(c.at, c.name + ": a uniform RC line (U) is not in the subset");
      case 'D': case 'Q': case 'M': case 'J': case 'Z': case 'S':
        return fail(c.at, c.name + ": a nonlinear device is not in the subset (ZENTA's small-signal models are entered there)");
      default: return fail(c.at, c.name + ": element type " + std::string(1, letter) + " is not in the subset");
    }
  }

  // ---- controls ----------------------------------------------------------------------

  bool controls() {
    bool have_ac = false;
    for (const Control& c : deck.controls) {
      const std::string& head = c.words[0];
      // The last entry of `words` is not a field of the card but its text with one character in
      // front, so an .AC card of five fields has six words.
      const std::string& text = c.words.back().substr(1);
      if (head == ".AC") {
        if (c.words.size() == 6 && c.words[1] == "LIN" && c.words[2] == "1" && c.words[3] == "0" && c.words[4] == "0" &&
            !have_ac) {
          zero_first = true;  // the 0 Hz point on a card of its own, as zentaplot writes it
          continue;
        }
        if (have_ac) {
          warn(c.at, "a second .ac card; the map gives the first");
          continue;
        }
        have_ac = true;
        if (!sweep(c)) return false;
      } else if (head == ".PRINT" || head == ".PLOT" || head == ".PROBE" || head == ".SAVE") {
        if (!outputs(c, text)) return false;
      } else if (head == ".MODEL") {
        return fail(c.at, ".model: nonlinear devices and their models are not in the subset");
      } else if (head == ".LIB") {
        return fail(c.at, ".lib is not in the subset (give the file's subcircuits with .include)");
      } else if (head == ".OPTIONS" || head == ".OPTION" || head == ".OPT" || head == ".TEMP" || head == ".TITLE" ||
                 head == ".GLOBAL" || head == ".BACKANNO") {
      } else if (head == ".OP" || head == ".TRAN" || head == ".DC" || head == ".NOISE" || head == ".PZ" ||
                 head == ".TF" || head == ".SENS" || head == ".DISTO" || head == ".FOUR" || head == ".MEAS" ||
                 head == ".MEASURE" || head == ".IC" || head == ".NODESET") {
        warn(c.at, head + " is left out: the circuit program makes AC analyses");
      } else {
        return fail(c.at, head + " is not in the subset");
      }
    }
    if (zero_first && !have_ac) {
      out.fre = "fre 0,0,0";
      out.fre_note = "the same 1 point as the .ac card";
    }
    return true;
  }

  // ".print ac vm(2) vdb(2)": the node; a differential output is refused.
  bool outputs(const Control& c, const std::string& text) {
    std::string u;
    for (char ch : text) u += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Each "name(" is examined: the letters before the bracket form the function, the text up to
    // ")" the node, with blanks removed. "ac vm( 2 )" gives VM and 2. Functions that do not start
    // with V are passed over.
    for (std::size_t at = u.find('('); at != std::string::npos; at = u.find('(', at + 1)) {
      std::size_t close = u.find(')', at);
      if (close == std::string::npos) break;
      std::size_t start = at;
      while (start > 0 && std::isalpha(static_cast<unsigned char>(u[start - 1]))) --start;
      const std::string fn = u.substr(start, at - start);
      std::string inside = u.substr(at + 1, close - at - 1);
      inside.erase(std::remove_if(inside.begin(), inside.end(), [](char ch) { return std::isspace(static_cast<unsigned char>(ch)); }),
                   inside.end());
      if (fn.empty() || fn[0] != 'V') continue;
      if (inside.find(',') != std::string::npos)
        return fail(c.at, "differential output " + fn + "(" + inside + "): ZENTA solves one node against node 0");
      if (out.output_node == 0) wanted_output = inside, output_at = c.at;
    }
    return true;
  }
  std::string wanted_output;
  Where output_at;
  bool zero_first = false;  // a card of the 0 Hz point alone came first

  // Forms the points that SPICE would run, writes the fre line, then has the circuit program's own
  // rules form theirs and compares the two. Limits that the program refuses, or points that
  // differ, give a note and a warning, not a failure, since the circuit's branches do not depend
  // on the sweep.
  bool sweep(const Control& c) {
    if (c.words.size() < 6) return fail(c.at, ".ac needs LIN|DEC|OCT, points, start and stop");
    const std::string& kind = c.words[1];
    double n = 0.0, f1 = 0.0, f2 = 0.0;
    if (!spice_number(c.words[2], n) || !spice_number(c.words[3], f1) || !spice_number(c.words[4], f2) ||
        n < 1.0 || n != std::floor(n) || f2 < f1 || f1 < 0.0)
      return fail(c.at, ".ac: points, start or stop is not a number the sweep takes");
    // Far beyond the 200 points of a run, and within what an int counts.
    constexpr double kMostPoints = 100000.0;
    // The test comes before the conversion to int, which is undefined for a value out of range.
    if (n > kMostPoints) return fail(c.at, ".ac: more points than a sweep here can take");
    std::vector<double> points;
    std::string text;
    const int count = static_cast<int>(n);
    if (kind == "LIN") {
      // A single point has no interval: f1 stands in for the step, and nothing is divided by 0.
      const double step = count > 1 ? (f2 - f1) / (count - 1) : f1;
      // The earlier 0 Hz card joins the sweep as its first point. After it, 10 points from 10 to
      // 100 Hz have step 10 and become 0 to 100 in steps of 10, 11 points.
      if (zero_first) points.push_back(0.0);
      for (int i = 0; i < count; ++i) points.push_back(f1 + i * step);
      text = fre_number(zero_first ? 0.0 : f1) + "," + fre_number(f2) + "," + fre_number(step);
    } else if (kind == "DEC" || kind == "OCT") {
      if (!(f1 > 0.0)) return fail(c.at, ".ac " + kind + ": the start must be above 0 Hz");
      const double base = kind == "DEC" ? 10.0 : 2.0;
      // The whole steps in the range: DEC 10 from 10 to 1000 Hz spans 2 decades, so 20 steps and
      // 21 points. The 1E-9 keeps a product that rounds to just below a whole number from losing
      // its last step.
      const double span = std::floor(std::log(f2 / f1) / std::log(base) * n + 1.0E-9);
      // The negated form also stops a NaN, which the int conversion below could not take.
      if (!(span <= kMostPoints)) return fail(c.at, ".ac: more points than a sweep here can take");
      const int steps = static_cast<int>(span);
      // ngspice's decade sweep ends on its stop frequency: the points that the decades
      // count, spread evenly (in log) from start to stop; its octave sweep steps by
      // 2^(1/N) and ends at or below the stop.
      const bool decade = kind == "DEC";
      for (int i = 0; i <= steps; ++i)
        points.push_back(decade && steps > 0 ? f1 * std::pow(f2 / f1, static_cast<double>(i) / steps)
                                             : f1 * std::pow(base, i / n));
      // ZENTA's log sweep: the count of points from MIN to MAX, ends included.
      text = fre_number(f1) + "," + fre_number(points.back()) + "," + std::to_string(-static_cast<int>(points.size()));
    } else {
      return fail(c.at, ".ac " + kind + ": LIN, DEC or OCT");
    }
    out.fre = "fre " + text;
    SpiceSweep zs;
    std::string why;
    if (!read_spice_sweep(text, zs, why)) {
      out.fre_note = "the circuit program refuses these limits: " + why;
      warn(c.at, ".ac: " + out.fre_note);
      return true;
    }
    // The same points: to the 9 digits that the fre line carries (to the last digits where
    // SPICE's ends are such numbers and its steps fall on them).
    bool same = zs.count == static_cast<int>(points.size()), exact = same;
    for (int i = 0; same && i < zs.count; ++i) {
      const double s = points[static_cast<std::size_t>(i)], z = zs.freq[i + 1], d = std::fabs(s - z);
      same = d <= 1.0E-8 * std::fabs(s);
      exact = exact && d <= 1.0E-12 * std::fabs(s);
    }
    if (same) {
      out.fre_note = "the same " + std::to_string(zs.count) + (zs.count == 1 ? " point" : " points") + " as the .ac card" +
                     (exact ? "" : ", to 9 digits");
    } else {
      out.fre_note = "not exactly the .ac card's points: SPICE has " + std::to_string(points.size()) +
                     ", the circuit program " + std::to_string(zs.count) + " from " + shown(zs.freq[1]) + " Hz";
      warn(c.at, ".ac: " + out.fre_note);
    }
    return true;
  }

  // ---- nodes, names and the table ---------------------------------------------------------

  bool number_nodes(std::map<std::string, int>& number) {
    // Nodes are collected in the order of their first use by a surviving item, so a node that
    // merging removed gets no number.
    std::vector<std::string> order;
    std::map<std::string, Where> first_at;
    for (const Item& it : items) {
      if (it.dropped) continue;
      // A line's fourth entry is empty and must not be collected as a node.
      const int used = it.type == kTrf ? 4 : it.type == kZln ? 3 : 2;
      for (int i = 0; i < used; ++i) {
        const std::string& n = it.node[static_cast<std::size_t>(i)];
        if (first_at.count(n) == 0) {
          first_at[n] = it.at;
          order.push_back(n);
        }
      }
    }
    if (first_at.count("0") == 0)
      return fail(items.empty() ? Where{deck.path, 1} : items.front().at, "no element reaches node 0 (ground is missing)");
    const int others = static_cast<int>(order.size()) - 1;
    if (others > zenta::kMaxNodes) {
      int seen = 0;
      for (const std::string& n : order)
        if (n != "0" && ++seen == zenta::kMaxNodes + 1)
          return fail(first_at[n], "node " + n + " is one more than " + std::to_string(zenta::kMaxNodes) +
                                       ": more than " + std::to_string(zenta::kMaxNodes) + " nodes after flattening");
    }
    // Whole-number names keep their numbers where every node then has one from 1 up.
    number.clear();
    number["0"] = 0;
    std::set<int> taken;
    auto whole = [](const std::string& n) {
      // At most two digits, and the way back through to_string() refuses a leading zero: "7" gives
      // 7, while "07" and "OUT" give 0, meaning no number to keep.
      if (n.empty() || n.size() > 2) return 0;
      for (char ch : n)
        if (!std::isdigit(static_cast<unsigned char>(ch))) return 0;
      const int v = std::stoi(n);
      return std::to_string(v) == n ? v : 0;
    };
    // A name keeps its number if that lies in 1 to `others`; the rest then take the lowest free
    // ones, which leaves no gaps. With the nodes 5, OUT and 2 beside ground, 2 stays, then 5
    // becomes 1 and OUT becomes 3.
    for (const std::string& n : order)
      if (int v = whole(n); v >= 1 && v <= others) {
        number[n] = v;
        taken.insert(v);
      }
    int next = 1;
    for (const std::string& n : order) {
      if (number.count(n) != 0) continue;
      while (taken.count(next) != 0) ++next;
      number[n] = next;
      taken.insert(next);
    }
    out.node_count = others;
    out.nodes.push_back({"0", 0});
    std::vector<std::pair<int, std::string>> sorted;
    for (const auto& [n, v] : number)
      if (n != "0") sorted.push_back({v, n});
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [v, n] : sorted) out.nodes.push_back({n, v});
    return true;
  }

  std::set<std::string> names_taken;

  // A name must fit the 8 columns, hold only letters, digits and underscores, be unused, and be
  // read by recognise_type() as this very type, since the program tells a type by its name.
  bool name_fits(const std::string& name, int type) {
    if (name.empty() || name.size() > kNameWidth) return false;
    for (char ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
    if (names_taken.count(name) != 0) return false;
    return zenta::recognise_type(config, name) == type;
  }

  // A name ZENTA reads as the item's type: the SPICE name, or the type's code and the
  // SPICE name's rest, or the code and a count.
  void name_item(Item& it) {
    const zenta::BranchTypeTraits* row = zenta::branch_traits(it.type);
    std::string code = zt::trim_right(row->codes.code3);
    // The map's name may carry additions, as in "R1+V1" or "K1(X1.L1,X1.L2)". They are cut before
    // leaf(), which would otherwise take what follows the last dot, "L2)".
    std::string spice = leaf(it.spice.substr(0, it.spice.find_first_of("+(")));
    std::vector<std::string> tries{spice, code + spice.substr(std::min<std::size_t>(1, spice.size()))};
    for (const std::string& t : tries)
      if (name_fits(t, it.type)) {
        it.name = t;
        names_taken.insert(t);
        return;
      }
    // Counts up until a name fits; names_taken holds those given before, so two branches do not
    // share one.
    for (int i = 1;; ++i) {
      const std::string t = code + std::to_string(i);
      if (name_fits(t, it.type)) {
        it.name = t;
        names_taken.insert(t);
        return;
      }
    }
  }

  bool build_table(const std::map<std::string, int>& number) {
    zenta::BranchTable& t = *out.table;
    t.count = 0;
    // Slots in the order of the cards; the items of one card in the order they were made.
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Transformers, Norton sources and controlled sources were added in later passes; sorting by
    // card puts them where the deck has them, and stability keeps a source's SIG before its IDC.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return items[a].card < items[b].card; });
    // Slots and names are settled for the whole list first, because a controlled source may stand
    // before its controlling branch and the second loop copies that branch's slot and name.
    for (std::size_t index : order) {
      Item& it = items[index];
      if (it.dropped) continue;
      const int size = it.type == kTrf ? 4 : it.type == kZln ? 3 : 1;
      if (t.count + size > zenta::kMaxBranches)
        return fail(it.at, it.spice + ": more than " + std::to_string(zenta::kMaxBranches) + " branch slots");
      name_item(it);
      it.slot = t.count + 1;
      t.count += size;
    }
    for (std::size_t index : order) {
      Item& it = items[index];
      if (it.dropped) continue;
      // at() finds each name here, because number_nodes() collected the same entries for each
      // type.
      auto node = [&](int i) { return number.at(it.node[static_cast<std::size_t>(i)]); };
      const std::string name = zt::pad_right(it.name, kNameWidth);
      if (it.type == kTrf || it.type == kZln) {
        zenta::GroupAnswers g;
        g.type = it.type;
        g.first_slot = it.slot;
        g.name = name;
        g.nodes = {node(0), node(1), node(2), it.type == kTrf ? node(3) : 0};
        g.first_line = it.first_line;
        g.second_line = it.second_line;
        std::array<zenta::BranchRecord, zenta::kLargestGroup> slots;
        const int size = zenta::fill_group(g, config.constants[zcfg::kTwoPi], slots);
        for (int i = 0; i < size; ++i) t.slot[static_cast<std::size_t>(it.slot + i)] = slots[static_cast<std::size_t>(i)];
      } else {
        zenta::BranchRecord& b = t.slot[static_cast<std::size_t>(it.slot)];
        b.type_code = it.type;
        b.name = name;
        b.plus_node = node(0);
        b.minus_node = node(1);
        b.value1 = it.value1;
        b.value2 = it.value2;
        b.status = 1;
        // A status of 1 is closed; a controlled source holds its controller's slot there instead.
        // The controller is not a dropped item, since coupling is done before F and G are mapped
        // and both skip dropped ones.
        if (it.controller >= 0) {
          const Item& ctl = items[static_cast<std::size_t>(it.controller)];
          b.status = ctl.slot;
          b.control_name = zt::pad_right(ctl.name, kNameWidth);
        }
      }
      out.branches.push_back({it.spice, it.name, it.slot, std::string(zenta::branch_traits(it.type)->name)});
    }
    return true;
  }

  bool run() {
    // Names and terminals are gathered from all cards first, since F looks up sources by name and
    // series_passive() needs complete counts. A repeated name is refused because the maps could
    // hold only one of the two.
    for (std::size_t i = 0; i < deck.cards.size(); ++i) {
      const Card& c = deck.cards[i];
      if (card_of.count(c.name) != 0) return fail(c.at, c.name + ": a second element of this name");
      card_of[c.name] = i;
      for (const std::string& n : c.nodes) ++degree[n];
    }
    if (!controls()) return false;
    // Passive branches and independent sources first, then what refers to them.
    for (current_card = 0; current_card < deck.cards.size(); ++current_card)
      if (!element(deck.cards[current_card])) return false;
    // K goes before F and G, so that coupled inductors are dropped before a controller is looked
    // for.
    for (current_card = 0; current_card < deck.cards.size(); ++current_card)
      if (deck.cards[current_card].letter() == 'K' && !coupling(deck.cards[current_card])) return false;
    // F goes before V, so that its sense sources are absorbed and marked before voltage_source()
    // would refuse them.
    for (current_card = 0; current_card < deck.cards.size(); ++current_card)
      if (deck.cards[current_card].letter() == 'F' && !current_controlled(deck.cards[current_card])) return false;
    for (current_card = 0; current_card < deck.cards.size(); ++current_card)
      if (deck.cards[current_card].letter() == 'V' && !voltage_source(deck.cards[current_card], current_card)) return false;
    // G goes last: the Norton step may have moved a resistor to other nodes, and the control nodes
    // must be matched with the final ones.
    for (current_card = 0; current_card < deck.cards.size(); ++current_card)
      if (deck.cards[current_card].letter() == 'G' && !voltage_controlled(deck.cards[current_card])) return false;
    bool any = false;
    for (const Item& it : items) any |= !it.dropped;
    if (!any) return fail({deck.path, 1}, "no element the circuit program can hold");
    std::map<std::string, int> number;
    if (!number_nodes(number) || !build_table(number)) return false;
    // Looked up only now that the nodes are numbered. Ground, or a node that merging removed, is
    // refused.
    if (!wanted_output.empty()) {
      if (auto f = number.find(wanted_output); f != number.end() && f->second > 0) out.output_node = f->second;
      else return fail(output_at, "output node " + wanted_output + " is no node of the circuit");
    }
    std::string title = deck.title;
    title.erase(std::remove_if(title.begin(), title.end(), [](char ch) { return static_cast<unsigned char>(ch) < 32 || ch == 127; }),
                title.end());
    out.remarks = title.substr(0, 48);
    return true;
  }
};

// `x` to the fewest significant digits for which `stored(x)` is in the circuit file what
// `target` is: the answer as it was typed, where the netlist holds only the value that
// entry computed from it (and the file kept to 8 digits).
template <class Stored>
double fewest_digits(double x, double target, Stored stored) {
  // Example: hfe 100 and hie 1350 give x = 100 * 0.027 / 1350 = 0.002. One digit, 2e-03, already
  // leads back to 1350, so 0.002 is returned without any rounding tail. The comparison is between
  // E15.7 texts, the precision that the file keeps. If no rounding up to 17 digits matches, x is
  // returned as it is.
  const std::string want = zt::format_e(target, 15, 7);
  for (int digits = 1; digits <= 17; ++digits) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, x);
    const double rounded = std::strtod(buf, nullptr);
    if (zt::format_e(stored(rounded), 15, 7) == want) return rounded;
  }
  return x;
}

// ---- netlists that zentaplot --spice wrote -------------------------------------------------

// Such a netlist says on its second line that zentaplot wrote it, and writes each branch as
// a comment line (number, name, type, and an ordinary one's nodes and values) before its
// elements: its elements alone cannot tell an LQ from an L and a B, an SRL from an R and
// an L, or a transistor from its equivalent circuit. Read so, it gives back its circuit.
struct OwnReader {
  // map_deck() sets the members by aggregate initialisation, so their order matters there.
  const Deck& deck;
  Imported& out;
  std::string error;
  zcfg::Configuration config = zcfg::standard_configuration(false);

  bool fail(const Where& at, const std::string& why) {
    // As in Mapper, the first and most exact reason stands; run() relies on this when it adds a
    // general one after group().
    if (error.empty()) error = where_text(at) + ": " + why;
    return false;
  }

  // One branch line with what follows it up to the next: its element cards and its comments.
  // `first` and `last` are its slots, equal for a one-slot branch. The card pointers lead into
  // `deck` and hold only while it lives.
  struct Branch {
    Where at;
    int first = 0, last = 0;
    std::string name, type_name;
    bool ordinary = false;
    int plus = 0, minus = 0;
    double value1 = 0.0, value2 = 0.0;
    std::vector<const Card*> cards;
    std::vector<std::string> notes;   // the comments that follow it
  };

  // "k[-m] NAME: type[, nodes p m, values a b]"
  static bool branch_line(const std::string& text, Branch& b) {
    // "3-6 T1: transformer" gives first 3, last 6 and `ordinary` false. A line with ", nodes "
    // must also yield two nodes and two values, or it is no branch line. On false `b` may be
    // partly filled.
    std::string s = text;
    while (!s.empty() && s[0] == ' ') s.erase(0, 1);
    std::size_t i = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    // A slot has at most three digits: a longer number is no branch line of the writer's.
    if (i == 0 || i > 3) return false;
    b.first = b.last = std::stoi(s.substr(0, i));
    if (i < s.size() && s[i] == '-') {
      std::size_t j = i + 1;
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      if (j == i + 1 || j - i - 1 > 3) return false;
      b.last = std::stoi(s.substr(i + 1, j - i - 1));
      i = j;
    }
    if (i >= s.size() || s[i] != ' ') return false;
    const std::size_t colon = s.find(": ", i + 1);
    if (colon == std::string::npos) return false;
    b.name = s.substr(i + 1, colon - i - 1);
    std::string rest = s.substr(colon + 2);
    const std::size_t nodes = rest.find(", nodes ");
    b.type_name = rest.substr(0, nodes);
    if (nodes != std::string::npos) {
      char v1[40] = {}, v2[40] = {};
      if (std::sscanf(rest.c_str() + nodes, ", nodes %d %d, values %39s %39s", &b.plus, &b.minus, v1, v2) != 4) return false;
      b.value1 = std::strtod(v1, nullptr);
      b.value2 = std::strtod(v2, nullptr);
      b.ordinary = true;
    }
    return true;
  }

  static bool starts(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

  // Finds a branch's card by element letter and name ending, such as 'R' and "_HIE". Null means
  // that there is none, which value_of() turns into false.
  const Card* card_ending(const Branch& b, char letter, const std::string& end) const {
    for (const Card* c : b.cards)
      if (leaf(c->name)[0] == letter && c->name.size() >= end.size() && c->name.compare(c->name.size() - end.size(), end.size(), end) == 0)
        return c;
    return nullptr;
  }

  const std::string* note(const Branch& b, const std::string& prefix) const {
    for (const std::string& n : b.notes)
      if (starts(n, prefix)) return &n;
    return nullptr;
  }

  bool value_of(const Card* c, std::size_t i, double& v) const {
    return c != nullptr && i < c->words.size() && spice_number(c->words[i], v);
  }

  // Recovers the answers that would have been typed for a macromodel, from its notes and, for the
  // transistor and the amplifier, from its element cards too. Each sscanf() must convert its full
  // count, so a note that was cut short is refused.
  bool group(const Branch& b, zenta::GroupAnswers& g) {
    const std::string* detail = nullptr;
    if (b.type_name == "transformer") {
      detail = note(b, "Pri. ");
      double lp = 0.0, n = 0.0, k = 0.0;
      if (detail == nullptr ||
          std::sscanf(detail->c_str(), "Pri. %d, Prtn %d, Srtn %d, Sec. %d; Lp %lf Hy, turns ratio %lf, coupling %lf",
                      &g.nodes[0], &g.nodes[1], &g.nodes[2], &g.nodes[3], &lp, &n, &k) != 7)
        return fail(b.at, b.name + ": the transformer's line of nodes and values is missing");
      g.first_line = {lp, n};
      g.second_line = {k, 1.0};
      return true;
    }
    if (b.type_name == "transmission line") {
      detail = note(b, "In ");
      const std::string* per_metre = note(b, "distortionless line per metre:");
      double zo = 0.0, td = 0.0, loss = 0.0;
      if (detail == nullptr || per_metre == nullptr ||
          std::sscanf(detail->c_str(), "In %d, Out %d, Comn %d; Zo %lf Ohm, delay %lf s, loss %lf Np", &g.nodes[0],
                      &g.nodes[1], &g.nodes[2], &zo, &td, &loss) != 6)
        return fail(b.at, b.name + ": the line's lines of nodes and values are missing");
      const std::size_t len = per_metre->find("LEN=");
      if (len == std::string::npos) return fail(b.at, b.name + ": the line's length is missing");
      // The length is noted in metres and the answers want inches. The velocity then follows from
      // length and delay, and the attenuation from the loss per inch. For a line made by
      // Mapper::line() the relation gives back velocity 1.
      const double inches = std::strtod(per_metre->c_str() + len + 4, nullptr) / kMetresPerInch;
      const double two_pi = config.constants[zcfg::kTwoPi];
      g.first_line = {zo, inches * zenta::kLineRadiansPerInchHz / (two_pi * td)};
      g.second_line = {inches, loss / (inches * zenta::kLineNepersPerInch)};
      return true;
    }
    if (b.type_name == "transistor") {
      detail = note(b, "Base ");
      if (detail == nullptr ||
          std::sscanf(detail->c_str(), "Base %d, Emit %d, Coll %d", &g.nodes[0], &g.nodes[1], &g.nodes[2]) != 3)
        return fail(b.at, b.name + ": the transistor's line of nodes is missing");
      double hie = 0.0, chie = 0.0, hfe = 0.0, rhoe = 0.0;
      const Card* f = nullptr;
      // The F card among the transistor's elements carries hfe as its gain, in word 1 behind the
      // name of the sense source.
      for (const Card* c : b.cards)
        if (leaf(c->name)[0] == 'F') f = c;
      if (!value_of(card_ending(b, 'R', "_HIE"), 0, hie) || !value_of(f, 1, hfe) ||
          !value_of(card_ending(b, 'C', "_HIE"), 0, chie) || !value_of(card_ending(b, 'R', "_HOE"), 0, rhoe))
        return fail(b.at, b.name + ": the transistor's elements are missing");
      const double two_pi = config.constants[zcfg::kTwoPi];
      // hie = hfe * 0.027 / ic is solved for ic, then chie = 1 / (2 pi fc hie) for fc. The second
      // step uses hie_typed, formed again from the recovered ic, so that it repeats the
      // calculation that entry makes.
      const double ic = fewest_digits(hfe * kThermalVoltage / hie, hie, [&](double x) { return hfe * kThermalVoltage / x; });
      const double hie_typed = hfe * kThermalVoltage / ic;  // as entry forms it
      const double fc = fewest_digits(1.0 / (two_pi * chie * hie_typed), chie,
                                      [&](double x) { return 1.0 / (two_pi * x * hie_typed); });
      g.first_line = {hfe, fc};
      g.second_line = {ic, fewest_digits(1.0 / rhoe, rhoe, [](double x) { return 1.0 / x; })};
      return true;
    }
    if (b.type_name == "operational amplifier") {
      detail = note(b, "+In ");
      double gm = 0.0, fc = 0.0, rin = 0.0, rout = 0.0;
      if (detail == nullptr ||
          std::sscanf(detail->c_str(), "+In %d, -In %d, Out %d, Comn %d; A/Rout %lf mho, pole at %lf Hz", &g.nodes[0],
                      &g.nodes[1], &g.nodes[2], &g.nodes[3], &gm, &fc) != 6)
        return fail(b.at, b.name + ": the amplifier's line of nodes and values is missing");
      if (!value_of(card_ending(b, 'R', "_INP"), 0, rin) || !value_of(card_ending(b, 'R', "_OUT"), 0, rout))
        return fail(b.at, b.name + ": the amplifier's elements are missing");
      // The note holds A/Rout, so A is gm * rout, and the answer is in dB: gm 1000 and rout 100
      // give 1E5, that is 100 dB, and 100 dB leads back to 1000.
      g.first_line = {fewest_digits(20.0 * std::log10(gm * rout), gm, [&](double x) { return std::pow(10.0, x / 20.0) / rout; }),
                      fc};
      g.second_line = {rin, rout};
      return true;
    }
    return fail(b.at, b.name + ": no macromodel is called \"" + b.type_name + "\"");
  }

  // Where a one-element branch's card no longer holds the value of its branch line, the
  // netlist was edited after zentaplot wrote it: it is then read as any other netlist.
  Where edited;
  bool element_agrees(const Branch& b, const zenta::BranchTypeTraits& row) const {
    char letter = 0;
    std::size_t at = 0;
    double want = b.value1;
    switch (row.spice) {
      case zenta::SpiceForm::resistor: letter = 'R'; break;
      case zenta::SpiceForm::capacitor: letter = 'C'; break;
      case zenta::SpiceForm::inductor: letter = 'L'; break;
      case zenta::SpiceForm::signal_source: letter = 'I'; at = 3; break;  // I m p DC 0 AC a phase
      default: return true;
    }
    int seen = 0;
    double v = 0.0;
    for (const Card* c : b.cards) {
      if (leaf(c->name)[0] != letter) continue;
      ++seen;
      if (!value_of(c, at, v)) return false;
    }
    // A gyrator stands for some inductors: no L card then.
    if (seen != 1) return seen == 0;
    return std::fabs(v - want) <= 1.0E-12 * std::fabs(want);
  }

  // The controlling slot of a dependent branch, from its element.
  int controller(const Branch& b, const std::vector<Branch>& all) const {
    // Tries an F card's sense source, a G card's control nodes and, if no card decides, the note
    // left for a source without an element. 0 means not found, and run() refuses it.
    for (const Card* c : b.cards) {
      // For an F, an inner node X12S yields slot 12, since atoi() stops at the S.
      const char letter = leaf(c->name)[0];
      if (letter == 'F' && !c->words.empty()) {
        // The sense source runs from the controller's inner node "x<slot>s".
        for (const Branch& o : all)
          for (const Card* v : o.cards)
            if (v->name == c->words[0] && !v->nodes.empty() && v->nodes[0].size() > 2 && v->nodes[0][0] == 'X')
              return std::atoi(v->nodes[0].c_str() + 1);
      }
      if (letter == 'G' && c->nodes.size() == 4) {
        // Unlike in Mapper::voltage_controlled(), the branch must run in the same direction as the
        // control nodes, since the value is taken from the branch line with its sign unchanged.
        const int cp = std::atoi(c->nodes[2].c_str()), cm = std::atoi(c->nodes[3].c_str());
        for (const Branch& o : all) {
          const zenta::BranchTypeTraits* row = nullptr;
          for (const zenta::BranchTypeTraits& t : zenta::kBranchTypes)
            if (t.name == o.type_name) row = &t;
          if (o.ordinary && row != nullptr && row->passive && o.plus == cp && o.minus == cm) return o.first;
        }
      }
    }
    for (const std::string& n : b.notes) {
      int k = 0;
      if (std::sscanf(n.c_str(), "left out: its controlling branch %d carries no current", &k) == 1) return k;
    }
    return 0;
  }

  bool run() {
    // Comments and cards are merged by line number: the cards between two comments belong to the
    // branch line last seen. next_card only moves forward, so a card is handed out once, and those
    // before the first branch line are dropped.
    std::vector<Branch> all;
    std::vector<const Card*> rest;
    std::size_t next_card = 0;
    auto take_cards_before = [&](int line, std::vector<const Card*>* into) {
      while (next_card < deck.cards.size() && deck.cards[next_card].at.line < line) {
        if (into != nullptr) into->push_back(&deck.cards[next_card]);
        ++next_card;
      }
    };
    for (const Comment& c : deck.comments) {
      take_cards_before(c.at.line, all.empty() ? nullptr : &all.back().cards);
      Branch b;
      b.at = c.at;
      // A branch line must also continue the slot count: the first has slot 1, the next the one
      // after the previous `last`. After "3-6 ..." only 7 is accepted; other numbered comments
      // become notes of the current branch.
      if (branch_line(c.text, b) && b.first == (all.empty() ? 1 : all.back().last + 1)) {
        all.push_back(b);
      } else if (!all.empty()) {
        std::string t = c.text;
        while (!t.empty() && t[0] == ' ') t.erase(0, 1);
        if (starts(t, "ngspice only (ac=): DC paths") || starts(t, "impedance run") || starts(t, "no analysis") ||
            starts(t, "the circuit program's sweep")) {
          take_cards_before(1 << 30, nullptr);  // the DC paths and the test current are the netlist's own
          continue;
        }
        all.back().notes.push_back(t);
      }
    }
    take_cards_before(1 << 30, all.empty() ? nullptr : &all.back().cards);
    if (all.empty()) return fail({deck.path, 1}, "a netlist of zentaplot with no branch lines");
    zenta::BranchTable& t = *out.table;
    t.count = all.back().last;
    // Tested before the loop writes to t.slot, since the slot numbers come from the text.
    if (t.count > zenta::kBranchSlots) return fail(all.back().at, "more slots than a circuit file holds");
    int highest = 0;
    for (const Branch& b : all) {
      const std::string name = zt::pad_right(b.name, kNameWidth);
      // Open needs both signs: no element cards, and a note that says so.
      const bool open = b.cards.empty() && std::any_of(b.notes.begin(), b.notes.end(), [](const std::string& n) {
                          return starts(n, "left out: open") || starts(n, "left out: its controlling branch is open");
                        });
      if (b.ordinary) {
        const zenta::BranchTypeTraits* row = nullptr;
        for (const zenta::BranchTypeTraits& r : zenta::kBranchTypes)
          if (r.role == zenta::EntryRole::branch && r.name == b.type_name) row = &r;
        if (row == nullptr || row->group_kind != zenta::kOrdinary)
          return fail(b.at, b.name + ": no branch type is called \"" + b.type_name + "\"");
        zenta::BranchRecord& r = t.slot[static_cast<std::size_t>(b.first)];
        r.type_code = row->type;
        r.name = name;
        r.plus_node = b.plus;
        r.minus_node = b.minus;
        r.value1 = b.value1;
        r.value2 = b.value2;
        r.status = 1;
        if (zenta::is_dependent_type(row->type)) {
          const int k = controller(b, all);
          if (k < 1 || k > t.count)
            return fail(b.at, b.name + ": a controlled source whose controlling branch the netlist does not name");
          r.status = k;
        }
        // The sign marks open while the number is kept: 1 becomes -1, and a controller in slot 4
        // becomes -4.
        if (open) r.status = -r.status;
        if (!element_agrees(b, *row)) {
          // Returns false with no message in `error`: map_deck() sees that edited.line is set and
          // starts over with Mapper.
          edited = b.at;
          return false;
        }
        highest = std::max({highest, b.plus, b.minus});
        out.branches.push_back({b.name, b.name, b.first, b.type_name});
        continue;
      }
      zenta::GroupAnswers g;
      for (const zenta::BranchTypeTraits& r : zenta::kBranchTypes)
        if (r.role == zenta::EntryRole::branch && r.name == b.type_name && r.group_kind != zenta::kOrdinary) g.type = r.type;
      if (open) return fail(b.at, b.name + ": a macromodel the netlist leaves out (open) holds no values");
      // Where group() has given its own reason, fail() keeps that one; this message serves a type
      // that was not found.
      if (g.type == 0 || !group(b, g)) return fail(b.at, b.name + ": no macromodel is called \"" + b.type_name + "\"");
      g.first_slot = b.first;
      g.name = name;
      std::array<zenta::BranchRecord, zenta::kLargestGroup> slots;
      const int size = zenta::fill_group(g, config.constants[zcfg::kTwoPi], slots);
      // The slot range in the branch line must match what fill_group() produced, or the following
      // branches would overlap it or leave a gap.
      if (b.first + size - 1 != b.last) return fail(b.at, b.name + ": its slots do not match its type");
      for (int i = 0; i < size; ++i) t.slot[static_cast<std::size_t>(b.first + i)] = slots[static_cast<std::size_t>(i)];
      for (int n : g.nodes) highest = std::max(highest, n);
      out.branches.push_back({b.name, b.name, b.first, b.type_name});
    }
    // Node numbers are the netlist's own names here, so 0 to the highest are listed as they are,
    // including any that no branch uses.
    for (int n = 0; n <= highest; ++n) out.nodes.push_back({std::to_string(n), n});
    out.node_count = highest;
    // "ZENTA circuit NAME: remarks"
    const std::size_t colon = deck.title.find(": ");
    out.remarks = colon == std::string::npos ? "" : deck.title.substr(colon + 2, 48);
    out.own_netlist = true;
    return true;
  }
};

bool own_netlist(const Deck& deck) {
  return !deck.comments.empty() && deck.comments.front().text.rfind(" written by zentaplot --spice from ", 0) == 0;
}

}  // namespace

// Chooses between the two readers. A netlist of zentaplot's own goes to OwnReader, which restores
// the branches from their comment lines; if that finds an edited value, the result is cleared and
// the deck is read by Mapper like a foreign one. `out` is emptied at the start, so nothing from an
// earlier call remains.
bool map_deck(const Deck& deck, Imported& out, std::string& error) {
  out = Imported{};
  if (own_netlist(deck)) {
    OwnReader r{deck, out, {}, zcfg::standard_configuration(false), {}};
    if (!r.run()) {
      if (r.edited.line == 0) {
        error = r.error;
        return false;
      }
      // OwnReader may have filled slots and branches before it met the edit, and Mapper has to
      // start from an empty result.
      out = Imported{};
      Mapper m(deck, out);
      m.warn(r.edited, "edited after zentaplot --spice wrote it: read by its elements, not its branch lines");
      if (!m.run()) {
        error = m.error;
        return false;
      }
      return true;
    }
    // The sweep and the node as the netlist's cards give them.
    Mapper m(deck, out);
    // Only controls() runs here: it sets the fre line and the wanted output without touching the
    // table that OwnReader has filled.
    if (!m.controls()) {
      error = m.error;
      return false;
    }
    if (!m.wanted_output.empty()) out.output_node = std::atoi(m.wanted_output.c_str());
    return true;
  }
  Mapper m(deck, out);
  if (!m.run()) {
    error = m.error;
    return false;
  }
  // The warnings in the order of their lines ("FILE:LINE: ...").
  auto line_of = [](const std::string& w) {
    // For "net.cir:12: text" the first ": " is behind 12, and the search back from there finds the
    // colon before it, so 12 is read.
    const std::size_t colon = w.find(": ");
    const std::size_t at = w.rfind(':', colon - 1);
    return std::atoi(w.c_str() + at + 1);
  };
  // Warnings arise in the order of the passes, not of the deck; the stable sort keeps those of one
  // line in the order they were made.
  std::stable_sort(out.warnings.begin(), out.warnings.end(),
                   [&](const std::string& a, const std::string& b) { return line_of(a) < line_of(b); });
  return true;
}

}  // namespace zp::spice_in
