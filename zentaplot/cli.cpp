// The command line of zentaplot: which file it reads, the options of a circuit run, and
// the files it writes, all or none.
#include "zentaplot/cli.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>


#include "zentaplot/csv.h"
#include "zentaplot/delay_run.h"
#include "zentaplot/exact_delay.h"
#include "zentaplot/numbers.h"
#include "zentaplot/output.h"
#include "zentaplot/report.h"
#include "zentaplot/spice.h"
#include "zentaplot/spice_import.h"
#include "zentaplot/suite.h"
#include "zentaplot/pz_output.h"
#include "zentaplot/tolerance_run.h"
#include "zentaplot/waveform.h"

namespace zp {

namespace {

// Turns the argument list into one run. The parser fills an Options, a check refuses combinations
// that do not suit the kind of input, and run then hands a netlist job over or builds a Report.
// The reader for that input kind fills the Report, its tables and plots are rendered in memory,
// and files are written only at the end. Steps that can refuse return a message, empty on success,
// which run turns into an exit status. After the checks Options is only read, so anything that
// completes it, such as the default thread count, must come before them.
struct Options {
  std::string input;
  std::string output_base;
  // Kept as typed, because the sweep, the waveform path and the time interval are handed on as
  // text. An unset value means the option was not given, which check_options relies on.
  std::optional<std::string> fre, wave, tim;
  // The first number of --node. When it is unset, set_node is not called for it and the node that
  // the loaded circuit came with stands.
  std::optional<int> node;
  std::vector<int> other_nodes;  // --node 1,4,7: the nodes after the first
  PlotChoices plot;
  std::optional<double> reference;
  std::array<TypedValue, 3> time_limits{};  // --tim as typed, for the exact times
  bool impedance = false;
  bool envelope = false;
  bool html = false;
  bool svg = true;
  bool csv = true;
  bool help = false;
  bool version = false;
  bool spice = false;  // --spice FILE.ZCI: a netlist instead of the tables and plots
  bool from_spice = false;  // --from-spice FILE.cir: a circuit file from a netlist
  std::vector<std::string> given;  // the options given, each by its first spelling
  bool sens = false;          // --sens: BASE-sens.csv and the panel
  bool pz = false;            // --pz: BASE-pz.csv, the poles and zeros proved against the solve
  std::optional<double> at;   // --at F: the ranked table at the point nearest F
  ToleranceOptions tolerance;      // --tol, --worst, --mc and theirs
};

constexpr std::size_t kMostNodes = 6;  // one color of the plots' palette each

enum class InputKind { circuit, solution, waveform, unknown };

// Judges by the extension alone, in either case, so amp.zci and amp.ZCI are both circuits; the
// file is not opened here, and a missing one is found later by its reader.
InputKind kind_of(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (ext == ".ZCI") return InputKind::circuit;
  if (ext == ".ZSN") return InputKind::solution;
  if (ext == ".ZWF") return InputKind::waveform;
  return InputKind::unknown;
}

// Accepts digits only: no sign, no space and no empty text. On failure `value` keeps what it had,
// since it is assigned only after the last character has passed.
bool parse_int(std::string_view text, int& value) {
  if (text.empty()) return false;
  int v = 0;
  for (char c : text) {
    // The bound is tested before the multiplication, so v cannot overflow an int. 1000000 passes,
    // because v is 100000 when its last digit comes; one more digit finds v at 1000000 and is
    // refused. The largest value that can come out is 1000009, so callers still need their own
    // upper limit.
    if (c < '0' || c > '9' || v > 100000) return false;
    v = 10 * v + (c - '0');
  }
  value = v;
  return true;
}

// Every option of every mode, its spellings and whether it takes a value.
struct OptionRow {
  // `name` is the spelling that parse compares against and records in Options::given; `other` is a
  // second spelling, or empty when there is none.
  std::string_view name, other;
  bool takes_value;
};
// A new row also needs a branch in parse or in parse_tolerance_option. A name that neither handles
// is accepted and then has no effect, because the tolerance parser returns "" for names it does
// not know.
constexpr auto kOptions = std::to_array<OptionRow>({
    {"--help", "-h", false},  {"--version", "", false}, {"--fre", "", true},      {"--node", "", true},
    {"--ref", "", true},      {"--wave", "", true},     {"--tim", "", true},      {"--output", "-o", true},
    {"--imp", "--impedance", false}, {"--env", "", false}, {"--html", "", false}, {"--no-svg", "", false},
    {"--no-csv", "", false},  {"--spice", "", true},    {"--unwrap", "", false},  {"--db", "", false},
    {"--log-z", "", false},   {"--log-delay", "", false}, {"--sens", "", false},   {"--at", "", true},
    {"--tol", "", true},      {"--worst", "", false},   {"--mc", "", true},       {"--seed", "", true},
    {"--dist", "", true},     {"--mc-samples", "", false}, {"--mask", "", true},  {"--jobs", "", true},
    {"--pz", "", false},
    {"--from-spice", "", true},
});

// The tolerance options' values; "" or the message.
std::string parse_tolerance_option(const std::string& name, const std::string& v, ToleranceOptions& t) {
  int n = 0;
  if (name == "--tol") {
    if (v.empty()) return "--tol needs KEY=P% items (R=1%,C=5%,R3=0.1%,T1.3=0.5%)";
    // Only an empty list is refused here; the items stay text and go on to the tolerance run
    // inside ToleranceOptions.
    t.tol = v;
  } else if (name == "--worst") {
    t.worst = true;
  } else if (name == "--mc") {
    // The upper limit lies within what parse_int can return, so the range test here is what
    // decides. Zero is refused too, so a given --mc means at least one sample.
    if (!parse_int(v, n) || n < 1 || n > 1000000) return "--mc " + v + ": give the number of samples, 1 to 1000000";
    t.mc = static_cast<std::size_t>(n);
  } else if (name == "--seed") {
    std::uint64_t seed = 0;
    // parse_int stops far below the range of a seed, so the digits are read here into 64 bits.
    // Twenty characters is the length of the largest 64-bit number, and leading zeros count
    // towards it.
    bool ok = !v.empty() && v.size() <= 20;
    for (char c : v) {
      // The test comes before the step, so that 10 * seed + 9 cannot wrap round. After a bad
      // character the loop runs on, but `ok` stays false and the seed is not stored.
      if (c < '0' || c > '9' || seed > (UINT64_MAX - 9) / 10) ok = false;
      else seed = 10 * seed + static_cast<std::uint64_t>(c - '0');
    }
    if (!ok) return "--seed " + v + ": give a whole number 0 to 18446744073709551606";
    t.seed = seed;
  } else if (name == "--dist") {
    if (v == "uniform") t.dist = za::Distribution::uniform;
    else if (v == "gauss") t.dist = za::Distribution::gauss;
    else return "--dist " + v + ": give uniform or gauss";
  } else if (name == "--mc-samples") {
    t.mc_samples = true;
  } else if (name == "--mask") {
    if (v.empty()) return "--mask needs a file name";
    t.mask = v;
  } else if (name == "--jobs") {
    if (!parse_int(v, n) || n < 1 || n > 1024) return "--jobs " + v + ": give a number of threads, 1 to 1024";
    t.jobs = n;
  }
  // Reached by the options stored above and also by a name that matched no branch.
  return "";
}

// Returns "" or the message; options take their value as the next argument or after "=",
// and "--" ends them.
std::string parse(const std::vector<std::string_view>& args, Options& o) {
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A copy, because the part from "=" on may be cut off below.
    std::string arg(args[i]);
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    // A lone "-" counts as an input name, not as an option. After "--" a name may begin with a
    // dash.
    if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
      if (!o.input.empty()) return "one input file only (" + o.input + " and " + arg + ")";
      o.input = arg;
      continue;
    }
    std::string value;
    bool has_value = false;
    // Only the long spellings take "=": -o=x is looked up whole and refused as unknown. The split
    // is at the first "=", so --tol=R=1%,C=5% gives the name --tol and the value R=1%,C=5%.
    if (arg.rfind("--", 0) == 0) {
      std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        has_value = true;
      }
    }
    const OptionRow* row = nullptr;
    for (const OptionRow& r : kOptions)
      if (arg == r.name || (!r.other.empty() && arg == r.other)) row = &r;
    if (row == nullptr) return "unknown option " + arg;
    const std::string name(row->name);
    // The comparison uses the row's first spelling, so -o together with --output, or --imp with
    // --impedance, counts as given twice.
    if (std::find(o.given.begin(), o.given.end(), name) != o.given.end())
      return (row->other.empty() ? name : name + "/" + std::string(row->other)) + " given twice";
    o.given.push_back(name);
    if (!row->takes_value && has_value) return arg + " takes no value";
    std::string v;
    if (row->takes_value) {
      // The next argument is taken whatever it looks like, which is what lets "-o -" through. The
      // increment of i keeps it from being read again as an argument of its own.
      if (has_value) v = value;
      else if (i + 1 < args.size()) v = std::string(args[++i]);
      else return arg + " needs a value";
    }
    // Scratch space for --fre, whose numbers are needed only for the check; --tim writes to
    // Options::time_limits instead, because its numbers are used after parsing.
    std::array<TypedValue, 3> limits{};
    if (name == "--help") {
      o.help = true;
    } else if (name == "--version") {
      o.version = true;
    } else if (name == "--fre") {
      std::string lower;
      for (char c : v) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // "dc" in any case of letters skips the number checks. Other text is read as three limits
      // and then tested as a sweep, so that a bad one is refused before any file is opened.
      if (lower != "dc") {
        std::string why = read_limits("--fre", v, limits);
        // sweep_refusal runs only when the limits could be read; its own message does not name the
        // option, so the prefix is added here.
        if (why.empty() && !(why = sweep_refusal(limits)).empty()) why = "--fre " + v + ": " + why;
        if (!why.empty()) return why;
      }
      o.fre = v;
    } else if (name == "--node") {
      // One node, or several separated by commas, each once.
      std::vector<int> nodes;
      // The bound is <= so that an empty last item is seen. "1,4" gives 1 and 4, then `at` is 4,
      // past the size 3, and the loop ends. "1," comes back with `at` equal to the size 2, and the
      // empty item is refused. An empty value is refused the same way, so `nodes` has at least one
      // entry after the loop.
      for (std::size_t at = 0; at <= v.size();) {
        const std::size_t comma = std::min(v.find(',', at), v.size());
        int n = 0;
        if (!parse_int(std::string_view(v).substr(at, comma - at), n))
          return "--node " + v + ": give a node number, or several separated by commas (--node 1,4,7)";
        if (std::find(nodes.begin(), nodes.end(), n) != nodes.end()) return "--node " + v + ": node " + std::to_string(n) + " twice";
        nodes.push_back(n);
        at = comma + 1;
      }
      if (nodes.size() > kMostNodes) return "--node " + v + ": at most " + std::to_string(kMostNodes) + " nodes";
      // The first node typed becomes the run's main one, which the sensitivities, the poles and
      // zeros and the tolerances use; the rest are only solved and shown beside it.
      o.node = nodes.front();
      o.other_nodes.assign(nodes.begin() + 1, nodes.end());
    } else if (name == "--ref") {
      TypedValue volts;
      const std::string why = read_typed_value(v, volts);
      if (!why.empty()) return "--ref " + v + ": " + why;
      o.reference = volts.value;
    } else if (name == "--wave") {
      o.wave = v;
    } else if (name == "--tim") {
      // Only the form of the three numbers is checked here. The test of the interval differs
      // between a waveform and a circuit run, so it waits for their readers.
      const std::string why = read_limits("--tim", v, o.time_limits);
      if (!why.empty()) return why;
      o.tim = v;
    } else if (name == "--output") {
      if (v.empty()) return arg + " needs a file name";
      o.output_base = v;
    } else if (name == "--spice") {
      // The value is the input file itself, so a second file name is refused here, and by the
      // positional branch when it comes later.
      if (!o.input.empty()) return "one input file only (" + o.input + " and " + v + ")";
      o.spice = true;
      o.input = v;
    } else if (name == "--from-spice") {
      if (!o.input.empty()) return "one input file only (" + o.input + " and " + v + ")";
      o.from_spice = true;
      o.input = v;
    } else if (name == "--imp") {
      o.impedance = true;
    } else if (name == "--unwrap") {
      o.plot.unwrap = true;
    } else if (name == "--db") {
      o.plot.db = true;
    } else if (name == "--log-z") {
      o.plot.log_z = true;
    } else if (name == "--log-delay") {
      o.plot.log_delay = true;
    } else if (name == "--sens") {
      o.sens = true;
    } else if (name == "--pz") {
      o.pz = true;
    } else if (name == "--at") {
      TypedValue f;
      // Written as a negated >= so that a NaN is refused as well.
      if (!read_typed_value(v, f).empty() || !(f.value >= 0.0))
        return "--at " + v + ": give a frequency in Hz (0 or more)";
      o.at = f.value;
    } else if (name == "--env") {
      o.envelope = true;
    } else if (name == "--html") {
      o.html = true;
    } else if (name == "--no-svg") {
      o.svg = false;
    } else if (name == "--no-csv") {
      o.csv = false;
    } else {
      // The names left over belong to the tolerance options, which have their own parser.
      const std::string why = parse_tolerance_option(name, v, o.tolerance);
      if (!why.empty()) return why;
    }
  }
  return "";
}

// The output base: -o as given (an extension of ours taken off; a directory, ending in
// "/", gets the input's name), else the input's path without its extension.
std::string base_of(const Options& o) {
  // The directory form is tested first: -o out/ with data/amp.ZCI gives out/amp.
  if (!o.output_base.empty() && o.output_base.back() == '/')
    return o.output_base + std::filesystem::path(o.input).stem().string();
  std::filesystem::path base = o.output_base.empty() ? std::filesystem::path(o.input) : std::filesystem::path(o.output_base);
  std::string ext = base.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // An input loses whatever extension it has, but a name from -o loses only those that this
  // program adds. So -o run.svg gives run, while -o run.1 stays run.1 and leads to run.1.csv.
  if (o.output_base.empty() || ext == ".csv" || ext == ".svg" || ext == ".html") base.replace_extension();
  return base.string();
}

// The netlist's path: -o as given, or beside the input (a directory: the input's name) with .cir.
std::string netlist_path_of(const Options& o) {
  // The name is used whole, extension included, unlike in base_of, because a netlist run writes
  // one file; "-" passes through unchanged too.
  if (!o.output_base.empty() && o.output_base.back() != '/') return o.output_base;
  return base_of(o) + ".cir";
}

std::string display_name(const std::string& path) { return path; }

// Returns the status for bad input, so that callers can write `return fail(...)`. A failed write
// has another status and is therefore reported without this function.
int fail(std::ostream& err, const std::string& message) {
  err << "zentaplot: " << message << "\n";
  return kExitBadInput;
}

// Adds an s except for one: 1 gives "1 point", 0 gives "0 points".
std::string count_text(std::size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// "" when the options suit the input file, else the message.
std::string check_options(const Options& o, InputKind kind) {
  // Both netlist modes return before the test of the input kind. A .cir file has none of the
  // suite's extensions and would otherwise be refused as unknown.
  if (o.from_spice) {
    // `given` holds first spellings, so -o appears here as --output and needs no test of its own.
    for (const std::string& name : o.given)
      if (name != "--from-spice" && name != "--output") return name + " does not go with --from-spice (it takes -o NAME)";
    if (std::find(o.given.begin(), o.given.end(), "--output") == o.given.end())
      return "--from-spice needs -o NAME (writes NAME.ZCI and NAME.map)";
    return "";
  }
  if (o.spice) {
    for (const std::string& name : o.given)
      if (name != "--spice" && name != "--fre" && name != "--node" && name != "--imp" && name != "--output")
        return name + " does not go with --spice (a netlist takes --fre, --node, --imp and -o)";
    return "";
  }
  if (kind == InputKind::unknown) return o.input + ": not a file of the suite: give FILE.ZSN, FILE.ZWF or FILE.ZCI";
  if (kind != InputKind::circuit) {
    // The message names the first option found in the order of this list, not in the order typed.
    for (const auto& [given, name] : {std::pair{o.fre.has_value(), "--fre"}, std::pair{o.node.has_value(), "--node"},
                                      std::pair{o.wave.has_value(), "--wave"}, std::pair{o.impedance, "--imp"},
                                      std::pair{o.envelope, "--env"}, std::pair{o.reference.has_value(), "--ref"}})
      if (given) return std::string(name) + " belongs to a circuit file (FILE.ZCI)";
  }
  if ((o.sens || o.at) && kind != InputKind::circuit) return "--sens and --at belong to a circuit file (FILE.ZCI)";
  // The point is used by the ranked sensitivity table and by the samples' histogram; without
  // either the option would do nothing.
  if (o.at && !o.sens && !o.tolerance.mc) return "--at needs --sens or --mc N";
  if (o.pz && kind != InputKind::circuit) return "--pz belongs to a circuit file (FILE.ZCI)";
  if (o.pz && o.wave) return "--pz and --wave cannot go together";
  if (o.sens && o.wave) return "--sens and --wave cannot go together";
  if (kind == InputKind::solution && o.tim) return "--tim belongs to a circuit or waveform file";
  // Only an explicit wish is refused. The SVG is on by default, so it is not an error here; run
  // leaves it out when it picks the tables.
  if (o.output_base == kStandardOutput) {
    if (!o.csv) return "-o - writes the CSV to standard output: not with --no-csv";
    if (o.html) return "-o - writes the CSV alone to standard output: --html needs -o BASE";
  }
  if (kind == InputKind::circuit) {
    // Both directions are needed: solve_circuit_input dereferences `tim` as soon as `wave` is set,
    // and a --tim alone would be ignored without a word.
    if (o.wave && !o.tim) return "--wave needs --tim MIN,MAX,STEP";
    if (o.tim && !o.wave) return "--tim needs --wave FILE.ZWF";
    if (o.envelope && !o.wave) return "--env needs --wave FILE.ZWF";
    if (o.impedance && o.wave) return "--imp and --wave cannot go together";
    // The time response is computed after the loop over the other nodes, which leaves the circuit
    // on the last of them. With a single node that loop does not run.
    if (!o.other_nodes.empty() && o.wave) return "--wave solves one node: give --node N alone";
  }
  const ToleranceOptions& t = o.tolerance;
  const bool given_tolerance = t.tol || t.worst || t.mc || t.mask;
  // These are looked up in `given` because their fields have defaults, from which one cannot tell
  // whether they were typed.
  for (const char* name : {"--seed", "--dist", "--mc-samples"})
    if (std::find(o.given.begin(), o.given.end(), name) != o.given.end() && !t.mc) return std::string(name) + " needs --mc N";
  if (given_tolerance && kind != InputKind::circuit) return "--tol, --worst, --mc and --mask belong to a circuit file (FILE.ZCI)";
  // solve_circuit_input starts the tolerance run only when there is a --tol list, so --worst or
  // --mc alone would pass unnoticed.
  if ((t.worst || t.mc) && !t.tol) return std::string(t.worst ? "--worst" : "--mc") + " needs --tol LIST";
  if (t.tol && !t.worst && !t.mc) return "--tol needs --worst or --mc N";
  if (t.mask && !t.worst && !t.mc) return "--mask needs --worst or --mc N";
  if (o.plot.db && kind != InputKind::waveform)
    return "--db belongs to a waveform file (FILE.ZWF): the levels of a solved run are in dB already";
  return "";
}

// The inputs of each kind into the report, and `points` for the summary line. Each returns
// "" or the message.
std::string read_solution_input(const Options& o, Report& report, std::string& points) {
  const std::string message = suite::read_solution(o.input, report.response);
  if (!message.empty()) return message;
  report.has_response = true;
  points = count_text(report.response.freq.size(), "point");
  return "";
}

std::string read_waveform_input(const Options& o, Report& report, std::string& points) {
  // The interval is tested before the file is read, so a bad --tim is reported even when the
  // waveform file is bad as well.
  if (o.tim) {
    const std::string why = interval_refusal(o.time_limits, 20001.0, false);
    if (!why.empty()) return "--tim " + *o.tim + ": " + why;
  }
  const std::string message = suite::read_waveform(o.input, report.waveform);
  if (!message.empty()) return message;
  report.has_waveform = true;
  // A null pointer stands for no --tim and leaves the choice of the interval to rebuild_over.
  rebuild_over(report.waveform, o.tim ? &o.time_limits : nullptr, report.rebuilt);
  points = count_text(static_cast<std::size_t>(report.waveform.count), "coefficient");
  return "";
}

// The circuit's node, reference and sweep as the options give them.
std::string set_up_circuit(const Options& o, suite::Circuit& circuit) {
  std::string message;
  // The other nodes are set only to have them checked before the first solve. The main node
  // follows, because the last set_node is the one that counts: with --node 1,4,7 the order is 4,
  // 7, 1 and the circuit is left on node 1.
  for (int n : o.other_nodes)
    if (message.empty()) message = suite::set_node(circuit, n);
  if (message.empty() && o.node) message = suite::set_node(circuit, *o.node);
  // From here on the first message stops the remaining steps, since each runs only while `message`
  // is empty.
  if (message.empty() && o.reference) message = suite::set_reference(circuit, *o.reference);
  // --pz alone: the decade span around the roots, so that their proof has points.
  if (message.empty()) message = suite::set_sweep(circuit, o.fre ? *o.fre : default_pz_sweep(circuit, o.impedance));
  return message;
}

// Solves the main node first and then adds what the options ask for. `extra` and `lines` collect
// the files and text of the pole-zero and tolerance runs, and `points` grows into the text in
// brackets of the summary, such as "200 points at 3 nodes, worst case, 1000 samples".
std::string solve_circuit_input(const Options& o, Report& report, std::string& points, std::vector<OutputFile>& extra,
                                std::vector<std::string>& lines) {
  if (!o.fre && !o.pz) return o.input + ": a circuit file needs a sweep: --fre MIN,MAX,STEP (or --fre dc)";
  suite::Circuit circuit;
  std::string message = suite::load_circuit(o.input, circuit, report.circuit);
  if (!message.empty()) return message;
  report.has_circuit = true;
  message = set_up_circuit(o, circuit);
  if (!message.empty()) return message;
  message = suite::solve(circuit, o.impedance ? Kind::impedance : Kind::response, report.response);
  if (!message.empty()) return message;
  report.response.circuit_name = report.circuit.name;
  // Only a frequency response has a group delay; an impedance run skips this, here and for the
  // other nodes.
  if (report.response.kind == Kind::response) add_exact_delay(circuit, report.response);
  if (o.sens) {
    SensitivityReport& s = report.sensitivity;
    // Has to come before the loop over the other nodes, while the circuit still stands on the main
    // node. It takes the frequencies that were solved, so its rows match those of the response.
    message = suite::sensitivities(circuit, report.response.kind, report.response.freq, s.parameters, s.points);
    if (!message.empty()) return message;
    s.present = true;
    s.impedance = report.response.kind == Kind::impedance;
    s.logarithmic = report.response.logarithmic;
    s.freq = report.response.freq;
    // The index refers to s.freq, so the frequencies must have been copied first.
    if (o.at) s.at = nearest_point(s.freq, *o.at);
  }
  report.has_response = true;
  int inaccurate = report.response.inaccurate_points;
  // The suite solves one node of solution a run: one run a node, the same sweep.
  for (int n : o.other_nodes) {
    // The reference holds only until the next emplace_back, which may move the elements; it is not
    // kept beyond one pass.
    Response& r = report.other_nodes.emplace_back();
    message = suite::set_node(circuit, n);
    if (message.empty()) message = suite::solve(circuit, report.response.kind, r);
    if (!message.empty()) return message;
    r.circuit_name = report.circuit.name;
    if (r.kind == Kind::response) add_exact_delay(circuit, r);
    // Keeps the largest count of one node, not the sum over the nodes.
    inaccurate = std::max(inaccurate, r.inaccurate_points);
  }
  points = count_text(report.response.freq.size(), "point");
  if (!o.other_nodes.empty()) points += " at " + count_text(o.other_nodes.size() + 1, "node");
  if (inaccurate > 0) {
    // A copy, so that the caution can speak of the worst node while the report keeps the main
    // node's own count.
    Response worst = report.response;
    worst.inaccurate_points = inaccurate;
    points += "; caution: " + inaccurate_caution(worst);
  }
  if (o.pz) {
    // The loop above may have left the circuit on another node, so the main one is set again
    // before it is compared with report.response.
    message = suite::set_node(circuit, report.response.node);
    if (message.empty()) message = run_pole_zero(circuit, report.response, base_of(o), o.csv, extra, lines, report.pole_zeros);
    if (!message.empty()) return message;
  }
  if (o.tolerance.tol) {
    // Set again for the same reason as before --pz, and not left to that step, which may not have
    // run.
    message = suite::set_node(circuit, report.response.node);
    if (message.empty())
      message = run_tolerances(circuit, report.response, o.tolerance, base_of(o), o.csv, extra, lines, report.bands);
    if (!message.empty()) return message;
    if (o.tolerance.worst) points += ", worst case";
    if (o.tolerance.mc) points += ", " + count_text(*o.tolerance.mc, "sample");
  }
  if (o.wave) {
    message = interval_refusal(o.time_limits, 802.0, true);
    if (!message.empty()) return "--tim " + *o.tim + ": " + message;
    message = suite::time_response(circuit, *o.wave, *o.tim, o.time_limits, o.envelope, report.time);
    if (!message.empty()) return message;
    report.has_time = true;
    points += ", " + count_text(report.time.time.size(), "time point");
  }
  return "";
}

// The files that the options ask for, in the order of the summary line.
std::vector<OutputFile> output_files(const Options& o, const Report& report) {
  // With -o - the base is "-", which gives names like "-.csv"; run uses these only to tell the
  // tables from the rest and does not write them.
  const std::string base = base_of(o);
  std::vector<OutputFile> files;
  if (o.csv) {
    if (report.has_response) files.push_back({base + ".csv", response_csv(report.response, report.other_nodes)});
    // A run has either a response or a waveform, since each reader sets only its own flag, so
    // BASE.csv is made once. The same holds for the two sources of BASE-time.csv below.
    if (report.has_waveform) files.push_back({base + ".csv", waveform_csv(report.waveform)});
    if (report.has_time) files.push_back({base + "-time.csv", time_csv(report.time)});
    if (report.has_waveform && o.tim) files.push_back({base + "-time.csv", rebuilt_csv(report.rebuilt)});
    if (report.sensitivity.present) files.push_back({base + "-sens.csv", sensitivity_csv(report.sensitivity)});
  }
  // Rendered here and now: later changes to the report would not reach the contents.
  if (o.svg) files.push_back({base + ".svg", report_svg(report)});
  if (o.html) files.push_back({base + ".html", report_html(report)});
  return files;
}

}  // namespace

std::string version_text() { return "zentaplot (ZENTA suite) 7\n"; }

std::string help_text() {
  // A raw string, so line breaks and backslashes stand as they are, but a closing bracket directly
  // followed by a double quote would end it. Limits such as the 6 nodes are typed out here and
  // must be changed along with the code.
  return R"(Usage: zentaplot [OPTIONS] FILE.ZSN
       zentaplot [OPTIONS] FILE.ZWF [--tim MIN,MAX,STEP]
       zentaplot [OPTIONS] FILE.ZCI --fre MIN,MAX,STEP [--node N] [--imp]
                 [--wave FILE.ZWF --tim MIN,MAX,STEP [--env]] [--sens [--at F]] [--pz]
       zentaplot --spice FILE.ZCI [--fre MIN,MAX,STEP] [--node N] [--imp] [-o OUT.cir]
       zentaplot --from-spice FILE.cir -o NAME

Writes the results of the ZENTA suite as CSV, SVG and HTML, beside the input file
(FILE.csv, FILE.svg, FILE.html) unless -o gives another name.

Input files:
  FILE.ZSN   a solution saved by ZENTA's sav: the frequency response (|V|, dB, phase,
             group delay), the impedance (|Z|, phase, R, X) or the spectrum response
  FILE.ZWF   a waveform written by SIGSHAPE: its coefficients and the waveform
             rebuilt from them (with the envelope for an AM waveform)
  FILE.ZCI   a circuit written by ZENTA's wri, solved here by ZENTA's own network
             code for the sweep of --fre, with the exact group delay beside ZENTA's

Options:
  --fre MIN,MAX,STEP  sweep as ZENTA's fre takes it: STEP > 0 equal steps in Hz,
                      STEP = -N for N points in equal ratios, or "dc"; a value is
                      digits with an exponent (1E3) or one prefix letter of
                      T G M K m u n p f (10,1M,-200: M is mega, m milli)
  --node N            node of solution (default: the highest node, as ZENTA sets it);
                      --node 1,4,7 solves each node and draws them together, one
                      column group a node in the CSV (at most 6 nodes)
  --imp, --impedance  the impedance seen at the node instead of its voltage
  --ref V             zero-dB reference voltage (default 1)
  --wave FILE.ZWF     also solve at the waveform's lines and plot the time response
  --tim MIN,MAX,STEP  time interval in seconds (as ZENTA's tim; with FILE.ZWF alone:
                      the interval of the rebuilt waveform, default two periods,
                      and FILE-time.csv)
  --env               with --wave: the envelope (ZENTA's pre) instead of the response
  --unwrap            the phase continued past +-180 degrees (plot and CSV); without
                      it the phase line is broken where it wraps
  --log-z             |Z| on a logarithmic axis (on its own above a ratio of 100)
  --log-delay         the group delay on a logarithmic axis (positive values)
  --db                with FILE.ZWF: the line spectrum in dB re 1 V
  --sens              also write FILE-sens.csv: at every point the sensitivity of
                      the voltage (or, with --imp, the impedance) to every value of
                      every branch, exact, and a panel of the largest eight S_mag
  --pz                also write FILE-pz.csv: the poles, zeros and gain constant
                      of the node's voltage (or, with --imp, impedance), by QZ on
                      the circuit's pencil, written only when the response rebuilt
                      from them agrees with the solve at every point to 1E-6
                      (without --fre: 20 points a decade, at most 200, from a decade
                      below the smallest root's |s|/2pi to a decade above the
                      largest); a pole-zero map in the SVG, a section in the HTML
  --at F              with --sens: the table of the point nearest F Hz, largest
                      |S_mag| first, on standard output and in the HTML report;
                      with --mc: the histogram of the samples' level there (a panel
                      and, in the HTML report, its bins)
  --html              also write FILE.html: one self-contained page with the branch
                      list, the plots and the table of values
  --no-svg, --no-csv  leave out that file
  -o, --output BASE   write BASE.csv, BASE.svg, BASE.html; -o DIR/ writes DIR/FILE.*;
                      -o - writes the CSV alone to standard output (the summary
                      then to standard error)
  -h, --help          show this text
  --version           show the version
  --                  ends the options: what follows is the input file

Tolerances (FILE.ZCI, --fre; see the manual for the generator and the search):
  --tol LIST          tolerances, KEY=P% separated by commas: a parameter name (R=1%:
                      every R of every branch), a type code (RES=1%), a branch (R3=0.1%:
                      all its values) or one value by its index (T1.3=0.5%); the more
                      particular key wins; other values stay nominal
  --worst             the lowest and highest level, phase and group delay over the box
                      at every point, with the vertex or inside point of each:
                      BASE-worst.csv and a band on the level plot
  --mc N              N Monte Carlo samples: BASE-mc.csv (mean, std, min, 1/50/99 %,
                      max of each quantity) and a band of 1 to 99 % on the level plot
  --seed S            the samples' seed (default 1); the same seed, the same bytes
  --dist uniform|gauss  uniform within the tolerance (default), or normal with
                      sigma = tol/3 cut at +-tol
  --mc-samples        also every sample's dB in BASE-mc.csv
  --mask FILE.csv     frequency_Hz,db_min,db_max (an empty cell: no bound): the yield
                      with its 95 % Wilson interval, and whether the worst case meets it
  --jobs N            threads for the samples and points (default: the processors);
                      the output does not depend on N

SPICE netlists (--spice):
  --spice FILE.ZCI    write the circuit as a SPICE netlist for an AC analysis, beside
                      the input as FILE.cir
  --fre MIN,MAX,STEP  the sweep of the .ac line; without it the netlist has no .ac
                      line, as ZENTA starts with no frequency points
  --node N            the node whose voltage is printed
  --imp, --impedance  a 1 A test current into the node instead of the circuit's sources
  -o OUT.cir          the netlist's file name (-o DIR/: DIR/FILE.cir); -o - writes
                      it to standard output

Circuits from SPICE netlists (--from-spice):
  --from-spice FILE.cir  write NAME.ZCI (read it in ZENTA with rea) and NAME.map, the
                      table of SPICE nodes and elements to the circuit's numbers and
                      names, with the .ac sweep as the fre line to type; the map also
                      goes to standard output. R, C, L, I (AC, DC), G and F that a
                      passive branch controls, K of two inductors, T, and V with a series
                      resistor (as its Norton form); .subckt, .param, {expr}, .include
                      and .ac. Anything else is refused with its line (exit 2)
  -o NAME             the two files' name

Each option may be given once.

Exit status: 0 when every file was written, 1 when an output file could not be
written, 2 for bad arguments, an input that is missing, damaged or refused, or an
output that is one of the input files or exists and is not a regular file.
Either every file of a run is written or none is changed (a file already replaced is
put back); messages go to standard error and a one-line summary of what was written
to standard output.
)";
}

// Nothing is written to a file of a plotting run until the whole report has been computed and
// rendered, so a refusal on the way leaves the disk as it was.
int run(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
  Options o;
  std::string message = parse(args, o);
  if (!message.empty()) return fail(err, message + " (try --help)");
  // Comes after parse, so a bad option beside --help is still reported as an error; but --help
  // needs no input file and wins over --version.
  if (o.help) {
    out << help_text();
    return kExitOk;
  }
  if (o.version) {
    out << version_text();
    return kExitOk;
  }
  if (o.input.empty()) return fail(err, "no input file (try --help)");
  // Looks at `given` so that a number typed by the user is not replaced by the default.
  if (std::find(o.given.begin(), o.given.end(), "--jobs") == o.given.end())
    o.tolerance.jobs = default_jobs();
  // --at is parsed into Options but the samples' histogram needs it too, so it is copied before
  // the tolerance options are handed on.
  o.tolerance.at = o.at;
  const InputKind kind = kind_of(o.input);
  message = check_options(o, kind);
  if (!message.empty()) return fail(err, message);
  // The netlist modes do their own reading and writing and never reach the report below.
  if (o.from_spice) return run_from_spice({o.input, o.output_base}, out, err);
  if (o.spice) {
    SpiceRequest request;
    request.input = o.input;
    request.output = netlist_path_of(o);
    request.sweep = o.fre;
    request.node = o.node;
    request.impedance = o.impedance;
    return run_spice(request, out, err);
  }

  Report report;
  std::string points;
  std::vector<OutputFile> tolerance_files;
  std::vector<std::string> tolerance_lines;
  if (kind == InputKind::solution) message = read_solution_input(o, report, points);
  else if (kind == InputKind::waveform) message = read_waveform_input(o, report, points);
  else message = solve_circuit_input(o, report, points, tolerance_files, tolerance_lines);
  if (!message.empty()) return fail(err, message);
  report.plot = o.plot;
  // These options can be judged only now, because a .ZSN shows which kind of solution it holds
  // only once it is read.
  if (report.has_response) {
    const bool impedance = report.response.kind == Kind::impedance;
    if (o.plot.log_z && !impedance) return fail(err, "--log-z belongs to an impedance run (--imp, or a .ZSN of prz)");
    // Tests for a frequency response and not just against an impedance, because a solution file
    // can also hold a spectrum response.
    if (o.plot.log_delay && report.response.kind != Kind::response)
      return fail(err, "--log-delay belongs to a frequency response run: only it has a group delay");
    // The corrections to the phase come after the pole-zero and tolerance runs, which got the
    // response as solved, and before output_files, so that the tables and the plots show the same
    // values.
    show_sign_at_dc(report.response);
    for (Response& r : report.other_nodes) show_sign_at_dc(r);
    if (o.plot.unwrap) {
      unwrap_phase(report.response);
      for (Response& r : report.other_nodes) unwrap_phase(r);
    }
  } else if (o.plot.log_z || o.plot.log_delay || o.plot.unwrap) {
    // Names one option even if several were given, in the order --unwrap, --log-z, --log-delay.
    return fail(err, std::string(o.plot.unwrap ? "--unwrap" : o.plot.log_z ? "--log-z" : "--log-delay") +
                         " belongs to a solved run (FILE.ZSN or FILE.ZCI)");
  }

  std::vector<OutputFile> files = output_files(o, report);
  // Puts the extra tables right behind BASE.csv, or at the front when there is no CSV. The order
  // shows in the summary line: amp.csv, then the extra ones, then amp.svg.
  files.insert(files.begin() + (o.csv && !files.empty() ? 1 : 0), tolerance_files.begin(), tolerance_files.end());
  if (files.empty()) return fail(err, "nothing to write (--no-csv and --no-svg without --html)");
  if (o.output_base == kStandardOutput) {
    // The CSV alone, and the summary out of its way.
    std::vector<std::string> tables;
    // Picks by the ending, so a rendered SVG is dropped here without a message.
    for (const OutputFile& f : files)
      if (f.path.size() > 4 && f.path.compare(f.path.size() - 4, 4, ".csv") == 0) tables.push_back(f.content);
    // One stream can carry one table. A run with --sens, or a waveform with --tim, makes two and
    // is refused instead of having them run together.
    if (tables.size() != 1)
      return fail(err, "-o - writes one CSV to standard output; this run makes " + std::to_string(tables.size()) +
                           " (give -o BASE)");
    message = write_standard_output(out, tables.front());
    if (!message.empty()) {
      err << "zentaplot: " << message << "\n";
      return kExitCannotWrite;
    }
    // Standard output now holds the CSV, so these lines go to the error stream although they are
    // not errors.
    for (const std::string& line : tolerance_lines) err << line << "\n";
    err << "zentaplot: wrote standard output (" << points << ")\n";
    return kExitOk;
  }
  std::vector<std::string> outputs, inputs{o.input};
  for (const OutputFile& f : files) outputs.push_back(f.path);
  if (o.wave) inputs.push_back(*o.wave);
  // Done for the whole list before write_all, so that one refused name stops the run before any
  // file is touched.
  message = refuse_outputs(outputs, inputs);
  if (!message.empty()) return fail(err, message);
  message = write_all(files);
  if (!message.empty()) {
    // Not through fail, because a failed write has a status of its own, apart from bad input.
    err << "zentaplot: " << message << "\n";
    return kExitCannotWrite;
  }
  std::string names;
  for (const OutputFile& f : files) names += (names.empty() ? "" : ", ") + display_name(f.path);
  // The ranked table and the tolerance lines come first and the summary stays last, as in
  // "zentaplot: wrote amp.csv, amp.svg (200 points)".
  out << ranked_text(report.sensitivity);
  for (const std::string& line : tolerance_lines) out << line << "\n";
  out << "zentaplot: wrote " << names << " (" << points << ")\n";
  return kExitOk;
}

}  // namespace zp
