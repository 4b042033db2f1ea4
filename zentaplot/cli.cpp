// The command line of zentaplot: which file it reads, the options of a circuit run, and
// the files it writes, all or none.
#include "zentaplot/cli.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>

#include <pthread.h>
#include <unistd.h>

#include "zentaplot/csv.h"
#include "zentaplot/exact_delay.h"
#include "zentaplot/report.h"
#include "zentaplot/spice.h"
#include "zentaplot/suite.h"
#include "zentaplot/waveform.h"

namespace zp {

namespace {

struct Options {
  std::string input;
  std::string output_base;
  std::optional<std::string> fre, wave, tim;
  std::optional<int> node;
  std::optional<double> reference;
  bool impedance = false;
  bool envelope = false;
  bool html = false;
  bool svg = true;
  bool csv = true;
  bool help = false;
  bool sens = false;          // --sens: BASE-sens.csv and the panel
  std::optional<double> at;   // --at F: the ranked table at the point nearest F
};

enum class InputKind { circuit, solution, waveform, unknown };

InputKind kind_of(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (ext == ".ZCI") return InputKind::circuit;
  if (ext == ".ZSN") return InputKind::solution;
  if (ext == ".ZWF") return InputKind::waveform;
  return InputKind::unknown;
}

bool parse_int(std::string_view text, int& value) {
  if (text.empty()) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || v > 100000) return false;
    v = 10 * v + (c - '0');
  }
  value = v;
  return true;
}

// Returns "" or the message; options take their value as the next argument or after "=".
std::string parse(const std::vector<std::string_view>& args, Options& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg(args[i]);
    std::string value;
    bool has_value = false;
    if (arg.rfind("--", 0) == 0) {
      std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        has_value = true;
      }
    }
    auto take = [&](std::string& into) -> bool {
      if (has_value) {
        into = value;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      into = std::string(args[++i]);
      return true;
    };
    auto missing = [&]() { return arg + " needs a value"; };
    std::string v;
    if (arg == "-h" || arg == "--help") {
      o.help = true;
    } else if (arg == "--fre") {
      if (!take(v)) return missing();
      o.fre = v;
    } else if (arg == "--node") {
      if (!take(v)) return missing();
      int n = 0;
      if (!parse_int(v, n)) return "--node " + v + ": give a node number";
      o.node = n;
    } else if (arg == "--ref") {
      if (!take(v)) return missing();
      o.reference = suite::read_number(v);
    } else if (arg == "--wave") {
      if (!take(v)) return missing();
      o.wave = v;
    } else if (arg == "--tim") {
      if (!take(v)) return missing();
      o.tim = v;
    } else if (arg == "-o" || arg == "--output") {
      if (!take(v)) return missing();
      if (v.empty()) return arg + " needs a file name";
      o.output_base = v;
    } else if (arg == "--imp" || arg == "--impedance") {
      o.impedance = true;
    } else if (arg == "--sens") {
      o.sens = true;
    } else if (arg == "--at") {
      if (!take(v)) return missing();
      const double f = suite::read_number(v);
      if (!(f >= 0.0) || !std::isfinite(f) || v.find_first_of("0123456789") == std::string::npos)
        return "--at " + v + ": give a frequency in Hz (0 or more)";
      o.at = f;
    } else if (arg == "--env") {
      o.envelope = true;
    } else if (arg == "--html") {
      o.html = true;
    } else if (arg == "--no-svg") {
      o.svg = false;
    } else if (arg == "--no-csv") {
      o.csv = false;
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      return "unknown option " + arg;
    } else {
      if (!o.input.empty()) return "one input file only (" + o.input + " and " + arg + ")";
      o.input = arg;
    }
  }
  return "";
}

// The output base: -o as given (an extension of ours taken off), else the input's path
// without its extension.
std::string base_of(const Options& o) {
  std::filesystem::path base = o.output_base.empty() ? std::filesystem::path(o.input) : std::filesystem::path(o.output_base);
  std::string ext = base.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (o.output_base.empty() || ext == ".csv" || ext == ".svg" || ext == ".html") base.replace_extension();
  return base.string();
}

std::string display_name(const std::string& path) { return path; }

int fail(std::ostream& err, const std::string& message) {
  err << "zentaplot: " << message << "\n";
  return kExitBadInput;
}

// One share of a run's exact delays: points [first, last) of `response`, each worked out
// in tables of the share's own (the circuit and the network are only read).
struct DelayShare {
  const suite::Circuit* circuit = nullptr;
  const Network* network = nullptr;
  Response* response = nullptr;
  std::size_t first = 0, last = 0;
};

void add_delay_share(const DelayShare& share) {
  Response& r = *share.response;
  // Tables of some 270 KB, on the heap once for the share; each is written before it is read.
  const auto tables = std::make_unique_for_overwrite<DelayTables>();
  if (!suite::plan_equations(*share.circuit, tables->plan)) return;
  for (std::size_t i = share.first; i < share.last; ++i) {
    const double f = r.freq[i];
    double delay = std::nan("");
    if (suite::equations(*share.circuit, tables->plan, f, r.kind, tables->reduction.table) &&
        exact_group_delay(*share.network, *tables, f, r.kind, r.node, delay))
      r.exact_delay[i] = delay;
  }
}

void* delay_worker(void* share) {
  add_delay_share(*static_cast<const DelayShare*>(share));
  return nullptr;
}

// The exact group delay at every point of a response run; NaN where it is not defined. The
// points are independent: a long sweep is shared among a few threads, and a share whose
// thread cannot start is worked out here. The results do not depend on the sharing.
void add_exact_delay(const suite::Circuit& circuit, Response& r) {
  constexpr std::size_t kPointsPerThread = 25;
  constexpr int kMaxThreads = 8;
  const Network net = suite::network(circuit);
  r.exact_delay.assign(r.freq.size(), std::nan(""));
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  const int threads = static_cast<int>(std::clamp<long>(
      std::min<long>(static_cast<long>(r.freq.size() / kPointsPerThread), processors), 1, kMaxThreads));
  std::array<DelayShare, kMaxThreads> shares;
  std::array<pthread_t, kMaxThreads> worker{};
  std::array<bool, kMaxThreads> started{};
  for (int t = 0; t < threads; ++t)
    shares[t] = {&circuit, &net, &r, r.freq.size() * static_cast<std::size_t>(t) / static_cast<std::size_t>(threads),
                 r.freq.size() * static_cast<std::size_t>(t + 1) / static_cast<std::size_t>(threads)};
  for (int t = 1; t < threads; ++t) started[t] = pthread_create(&worker[t], nullptr, delay_worker, &shares[t]) == 0;
  add_delay_share(shares[0]);
  for (int t = 1; t < threads; ++t) {
    if (started[t]) pthread_join(worker[t], nullptr);
    else add_delay_share(shares[t]);
  }
}

std::string count_text(std::size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// "" when the options suit the input file, else the message.
std::string check_options(const Options& o, InputKind kind) {
  if (kind == InputKind::unknown) return o.input + ": not a file of the suite: give FILE.ZSN, FILE.ZWF or FILE.ZCI";
  if (kind != InputKind::circuit) {
    for (const auto& [given, name] : {std::pair{o.fre.has_value(), "--fre"}, std::pair{o.node.has_value(), "--node"},
                                      std::pair{o.wave.has_value(), "--wave"}, std::pair{o.impedance, "--imp"},
                                      std::pair{o.envelope, "--env"}, std::pair{o.reference.has_value(), "--ref"}})
      if (given) return std::string(name) + " belongs to a circuit file (FILE.ZCI)";
  }
  if ((o.sens || o.at) && kind != InputKind::circuit) return "--sens and --at belong to a circuit file (FILE.ZCI)";
  if (o.at && !o.sens) return "--at needs --sens";
  if (o.sens && o.wave) return "--sens and --wave cannot go together";
  if (kind == InputKind::solution && o.tim) return "--tim belongs to a circuit or waveform file";
  if (kind == InputKind::circuit) {
    if (o.wave && !o.tim) return "--wave needs --tim MIN,MAX,STEP";
    if (o.tim && !o.wave) return "--tim needs --wave FILE.ZWF";
    if (o.envelope && !o.wave) return "--env needs --wave FILE.ZWF";
    if (o.impedance && o.wave) return "--imp and --wave cannot go together";
  }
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
  const std::string message = suite::read_waveform(o.input, report.waveform);
  if (!message.empty()) return message;
  report.has_waveform = true;
  double t0 = 0.0, t1 = 2.0 / report.waveform.spacing, step = t1 / 800.0;
  if (o.tim) {
    suite::read_three(*o.tim, t0, t1, step);
    const double n = step > 0.0 ? (t1 - t0) / step : -1.0;
    if (!(t1 > t0) || !(step > 0.0) || !(n <= 20000.0))
      return "--tim " + *o.tim + ": give MIN,MAX,STEP in seconds with MIN < MAX, STEP > 0, at most 20001 points";
  }
  rebuild_waveform(report.waveform, t0, t1, step, report.rebuilt);
  points = count_text(static_cast<std::size_t>(report.waveform.count), "coefficient");
  return "";
}

// The circuit's node, reference and sweep as the options give them.
std::string set_up_circuit(const Options& o, suite::Circuit& circuit) {
  std::string message;
  if (o.node) message = suite::set_node(circuit, *o.node);
  if (message.empty() && o.reference) message = suite::set_reference(circuit, *o.reference);
  if (message.empty()) message = suite::set_sweep(circuit, *o.fre);
  return message;
}

std::string solve_circuit_input(const Options& o, Report& report, std::string& points) {
  if (!o.fre) return o.input + ": a circuit file needs a sweep: --fre MIN,MAX,STEP (or --fre dc)";
  suite::Circuit circuit;
  std::string message = suite::load_circuit(o.input, circuit, report.circuit);
  if (!message.empty()) return message;
  report.has_circuit = true;
  message = set_up_circuit(o, circuit);
  if (!message.empty()) return message;
  message = suite::solve(circuit, o.impedance ? Kind::impedance : Kind::response, report.response);
  if (!message.empty()) return message;
  report.response.circuit_name = report.circuit.name;
  if (report.response.kind == Kind::response) add_exact_delay(circuit, report.response);
  if (o.sens) {
    SensitivityReport& s = report.sensitivity;
    message = suite::sensitivities(circuit, report.response.kind, report.response.freq, s.parameters, s.points);
    if (!message.empty()) return message;
    s.present = true;
    s.impedance = report.response.kind == Kind::impedance;
    s.logarithmic = report.response.logarithmic;
    s.freq = report.response.freq;
    if (o.at) s.at = nearest_point(s.freq, *o.at);
  }
  report.has_response = true;
  points = count_text(report.response.freq.size(), "point");
  if (report.response.inaccurate_points > 0) points += "; caution: " + inaccurate_caution(report.response);
  if (o.wave) {
    message = suite::time_response(circuit, *o.wave, *o.tim, o.envelope, report.time);
    if (!message.empty()) return message;
    report.has_time = true;
    points += ", " + count_text(report.time.time.size(), "time point");
  }
  return "";
}

// The files that the options ask for, in the order of the summary line.
std::vector<OutputFile> output_files(const Options& o, const Report& report) {
  const std::string base = base_of(o);
  std::vector<OutputFile> files;
  if (o.csv) {
    if (report.has_response) files.push_back({base + ".csv", response_csv(report.response)});
    if (report.has_waveform) files.push_back({base + ".csv", waveform_csv(report.waveform)});
    if (report.has_time) files.push_back({base + "-time.csv", time_csv(report.time)});
    if (report.sensitivity.present) files.push_back({base + "-sens.csv", sensitivity_csv(report.sensitivity)});
  }
  if (o.svg) files.push_back({base + ".svg", report_svg(report)});
  if (o.html) files.push_back({base + ".html", report_html(report)});
  return files;
}

}  // namespace

std::string help_text() {
  return R"(Usage: zentaplot [OPTIONS] FILE.ZSN
       zentaplot [OPTIONS] FILE.ZWF [--tim MIN,MAX,STEP]
       zentaplot [OPTIONS] FILE.ZCI --fre MIN,MAX,STEP [--node N] [--imp]
                 [--wave FILE.ZWF --tim MIN,MAX,STEP [--env]] [--sens [--at F]]
       zentaplot --spice FILE.ZCI [--fre MIN,MAX,STEP] [--node N] [--impedance] [-o OUT.cir]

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
                      STEP = -N for N points in equal ratios, or "dc"; values may
                      carry the prefix letters TGMK munpf (10,1M,-200)
  --node N            node of solution (default: the highest node, as ZENTA sets it)
  --imp, --impedance  the impedance seen at the node instead of its voltage
  --ref V             zero-dB reference voltage (default 1)
  --wave FILE.ZWF     also solve at the waveform's lines and plot the time response
  --tim MIN,MAX,STEP  time interval in seconds (as ZENTA's tim; with FILE.ZWF alone:
                      the interval of the rebuilt waveform, default two periods)
  --env               with --wave: the envelope (ZENTA's pre) instead of the response
  --sens              also write FILE-sens.csv: at every point the sensitivity of
                      the voltage (or, with --imp, the impedance) to every value of
                      every branch, exact, and a panel of the largest eight S_mag
  --at F              with --sens: the table of the point nearest F Hz, largest
                      |S_mag| first, on standard output and in the HTML report
  --html              also write FILE.html: one self-contained page with the branch
                      list, the plots and the table of values
  --no-svg, --no-csv  leave out that file
  -o, --output BASE   write BASE.csv, BASE.svg, BASE.html
  -h, --help          show this text

SPICE netlists (--spice):
  --spice FILE.ZCI    write the circuit as a SPICE netlist for an AC analysis
  --fre MIN,MAX,STEP  the sweep of the .ac line; without it the netlist has no .ac
                      line, as ZENTA starts with no frequency points
  --node N            the node whose voltage is printed
  --impedance         a 1 A test current into the node instead of the circuit's sources
  -o OUT.cir          the netlist's file name

Exit status: 0 when every file was written, 1 when an output file could not be
written, 2 for bad arguments or an input that is missing, damaged or refused.
Nothing is written unless every file can be made; messages go to standard error and
a one-line summary of what was written to standard output.
)";
}

std::string write_all(const std::vector<OutputFile>& files) {
  std::vector<std::string> temporaries;
  auto clean = [&]() {
    for (const std::string& t : temporaries) std::remove(t.c_str());
  };
  const std::string suffix = ".zentaplot-" + std::to_string(getpid()) + ".tmp";
  for (const OutputFile& f : files) {
    const std::string tmp = f.path + suffix;
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      const std::string why = std::strerror(errno);
      clean();
      return f.path + ": cannot write: " + why;
    }
    temporaries.push_back(tmp);
    out << f.content;
    out.close();
    if (!out) {
      clean();
      return f.path + ": cannot write: " + std::strerror(errno);
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (std::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
      const std::string why = std::strerror(errno);
      clean();
      return files[i].path + ": cannot write: " + why;
    }
  }
  return "";
}

int run(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
  if (std::find(args.begin(), args.end(), "--spice") != args.end()) return run_spice(args, out, err);
  Options o;
  std::string message = parse(args, o);
  if (!message.empty()) return fail(err, message + " (try --help)");
  if (o.help) {
    out << help_text();
    return kExitOk;
  }
  if (o.input.empty()) return fail(err, "no input file (try --help)");
  const InputKind kind = kind_of(o.input);
  message = check_options(o, kind);
  if (!message.empty()) return fail(err, message);

  Report report;
  std::string points;
  if (kind == InputKind::solution) message = read_solution_input(o, report, points);
  else if (kind == InputKind::waveform) message = read_waveform_input(o, report, points);
  else message = solve_circuit_input(o, report, points);
  if (!message.empty()) return fail(err, message);

  const std::vector<OutputFile> files = output_files(o, report);
  if (files.empty()) return fail(err, "nothing to write (--no-csv and --no-svg without --html)");
  message = write_all(files);
  if (!message.empty()) {
    err << "zentaplot: " << message << "\n";
    return kExitCannotWrite;
  }
  std::string names;
  for (const OutputFile& f : files) names += (names.empty() ? "" : ", ") + display_name(f.path);
  out << ranked_text(report.sensitivity);
  out << "zentaplot: wrote " << names << " (" << points << ")\n";
  return kExitOk;
}

}  // namespace zp
