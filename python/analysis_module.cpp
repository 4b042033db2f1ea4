// The analyses of a zenta.Circuit: the solved run (zenta.Response), and the sensitivities,
// worst case, Monte Carlo, yield and poles and zeros as zenta.Table, each by the same
// library calls as zentaplot's options and read from the very CSV text zentaplot writes, so
// that every array holds its doubles. The GIL is released while they run.
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "lib/fixed_format.h"
#include "python/circuit_box.h"
#include "zentaplot/delay_run.h"
#include "zentaplot/numbers.h"
#include "zentaplot/report.h"

namespace py = pybind11;

namespace zpy {

namespace {

// An analysis's result: its CSV's columns, the lines zentaplot writes of it, and the report
// it draws.
struct Table {
  std::string kind;                      // "sensitivity", "worst_case", "monte_carlo", "yield", "poles_zeros"
  std::string csv;                       // the CSV as zentaplot writes it
  std::vector<std::string> names;        // its header
  // One vector for each entry of names, all of one length, because split_csv fits each row to the
  // header's width. Row i of the table is entry i of each column.
  std::vector<std::vector<std::string>> cells;  // by column
  std::vector<std::string> lines;        // the summary lines (yield, mask, roots)
  std::string ranked;                    // the ranked sensitivities at `at`
  // Filled in place by the analysis functions while the circuit is held, then completed by finish.
  zp::Report report;                     // what the SVG and HTML show
  // Copied from the tolerance bands. The sensitivity and pole-zero tables leave both at 0, which
  // yield_fraction turns into NaN.
  std::size_t met = 0, samples = 0;      // yield: samples meeting the mask, of all
  double yield_low = 0.0, yield_high = 0.0;
  bool worst_meets = false;
};

// Cuts csv at line ends and commas, with no notion of quotes, and turns its rows into columns. The
// lines "a,b" and "1,2" give the names a and b and the columns {1} and {2}. An empty csv leaves
// names and cells empty.
void split_csv(Table& t) {
  std::size_t at = 0, row = 0;
  while (at < t.csv.size()) {
    // find gives npos when no line end is left; min turns that into the end of the text, so a last
    // line without one is still read. at then lies past the size and the loop stops.
    const std::size_t end = std::min(t.csv.find('\n', at), t.csv.size());
    const std::string line = t.csv.substr(at, end - at);
    at = end + 1;
    std::vector<std::string> cells;
    for (std::size_t c = 0;;) {
      const std::size_t comma = std::min(line.find(',', c), line.size());
      cells.push_back(line.substr(c, comma - c));
      // The test comes after the push, so a trailing comma yields an empty last cell: "1," gives
      // "1" and "".
      if (comma == line.size()) break;
      c = comma + 1;
    }
    if (row++ == 0) {
      t.names = cells;
      t.cells.assign(cells.size(), {});
      continue;
    }
    // A short row is padded with empty cells and a long one cut, so that t.cells[k] exists for
    // each k and the columns stay equally long. The row counts in __len__ and __repr__ look at the
    // first column alone and rely on this.
    cells.resize(t.names.size());
    for (std::size_t k = 0; k < cells.size(); ++k) t.cells[k].push_back(cells[k]);
  }
}

// A column as numbers (empty cells NaN) when each cell is one, else as text.
py::object column(const Table& t, std::size_t k) {
  // The numbers are gathered until a cell refuses to be one; that cell turns the whole column into
  // text, and the numbers gathered so far are dropped. In a text column the empty cells therefore
  // stay empty strings and do not become NaN.
  const std::vector<std::string>& cells = t.cells[k];
  std::vector<double> values;
  for (const std::string& c : cells) {
    if (c.empty()) {
      values.push_back(std::nan(""));
      continue;
    }
    char* end = nullptr;
    const double v = std::strtod(c.c_str(), &end);
    // strtod stops at the first character it cannot use, so a cell is a number only when it was
    // consumed to its end: "1.5" is, "1.5x" is not. Empty cells were dealt with above, since
    // strtod would consume nothing and pass this test.
    if (end != c.c_str() + c.size()) {
      py::list text;
      for (const std::string& s : cells) text.append(s);
      return py::module_::import("numpy").attr("array")(text, py::arg("dtype") = "str");
    }
    values.push_back(v);
  }
  return array_of(values);
}

// The search runs from the left, so of two columns with the same name the first is returned. An
// unknown name becomes Python's KeyError, as t["name"] should give.
py::object column_named(const Table& t, const std::string& name) {
  for (std::size_t k = 0; k < t.names.size(); ++k)
    if (t.names[k] == name) return column(t, k);
  throw py::key_error(name + " is not a column of this " + t.kind + " table (see .columns)");
}

// No value means zentaplot's own default; a value outside 1 to 1024 is refused, not clamped.
int jobs_of(std::optional<int> jobs) {
  if (!jobs) return zp::default_jobs();
  if (*jobs < 1 || *jobs > 1024) raise_error("jobs " + std::to_string(*jobs) + ": give a number of threads, 1 to 1024");
  return *jobs;
}

// Node, reference and sweep as zentaplot's --node, --ref and --fre set them, read with the
// GIL held and applied to the circuit under its lock.
struct Setup {
  int node = 1;
  double ref = 1.0;
  std::string sweep;     // fre's text; empty: the poles' and zeros' own span
  // Read by apply only when sweep is empty, to choose the span around the roots; poles_zeros is
  // the one function that sets it.
  bool impedance = false;
  std::string name;      // the circuit's, for the run
};

// `own_span`: no fre gives the span of the poles and zeros.
Setup setup_of(CircuitBox& box, const py::handle& fre, std::optional<int> node, std::optional<double> ref,
               bool own_span = false) {
  box_of(box);
  Setup s;
  // A node left out falls back to the circuit's own node of solution, a reference left out to 1.0.
  s.node = node.value_or(box.info.node_of_solution);
  s.ref = ref.value_or(1.0);
  // sweep stays empty only for None with own_span. None without own_span still goes to sweep_text,
  // which raises the error that asks for a sweep.
  if (!fre.is_none() || !own_span) s.sweep = sweep_text(fre);
  s.name = box.info.name;
  return s;
}

// Each setter returns an empty string for success or the text of its refusal, and the first
// refusal skips the steps after it. The node goes in before the sweep because the default span is
// worked out from the circuit as set up so far. Call it inside with_circuit, as nominal_run's
// callers do.
std::string apply(CircuitBox& box, const Setup& s) {
  std::string message = zp::suite::set_node(box.circuit, s.node);
  if (message.empty()) message = zp::suite::set_reference(box.circuit, s.ref);
  // Without a sweep: the decade span around the roots, as zentaplot --pz alone takes it.
  if (message.empty())
    message = zp::suite::set_sweep(box.circuit, s.sweep.empty() ? zp::default_pz_sweep(box.circuit, s.impedance) : s.sweep);
  return message;
}

// The nominal run at the sweep set up, with the exact delay of a response run.
std::string nominal_run(CircuitBox& box, const Setup& s, zp::Kind kind, zp::Response& r) {
  // Set up first, then solve: the solve has no arguments for node, reference or sweep and takes
  // them from the circuit. The result is an empty string or the first refusal, and r is of use
  // only when it is empty.
  std::string message = apply(box, s);
  if (message.empty()) message = zp::suite::solve(box.circuit, kind, r);
  if (!message.empty()) return message;
  r.circuit_name = s.name;
  // The exact delay belongs to a voltage response; an impedance run goes without it.
  if (r.kind == zp::Kind::response) zp::add_exact_delay(box.circuit, r);
  return "";
}

zp::Response solve_run(CircuitBox& box, zp::Kind kind, const py::object& fre, std::optional<int> node,
                       std::optional<double> ref) {
  // The Python arguments are turned into plain C++ values here, while the GIL is still held. The
  // lambda below must not touch Python objects, so it hands back its refusal as text, and the
  // exception is raised after with_circuit has returned.
  const Setup s = setup_of(box, fre, node, ref);
  zp::Response r;
  const std::string message = with_circuit(box, [&] { return nominal_run(box, s, kind, r); });
  if (!message.empty()) raise_error(message);
  return r;
}

zp::Response solve(CircuitBox& box, const py::object& fre, std::optional<int> node, std::optional<double> ref) {
  return solve_run(box, zp::Kind::response, fre, node, ref);
}

zp::Response impedance(CircuitBox& box, const py::object& fre, std::optional<int> node) {
  // No reference is offered for an impedance, so setup_of takes 1.0.
  return solve_run(box, zp::Kind::impedance, fre, node, std::nullopt);
}

// The last step of each analysis, reached only after a refusal has been raised, so the nominal
// response is known to be there and has_response can be set. csv must be complete by now, because
// split_csv derives names and cells from it once.
Table finish(Table t, CircuitBox& box) {
  t.report.has_circuit = true;
  t.report.circuit = box.info;
  t.report.has_response = true;
  split_csv(t);
  return t;
}

Table sensitivity(CircuitBox& box, const py::object& fre, std::optional<int> node, std::optional<double> at, bool impedance) {
  const Setup setup = setup_of(box, fre, node, std::nullopt);
  // Written as a negated comparison so that NaN is refused too: NaN >= 0.0 is false, whereas a
  // test for < 0.0 would let it through.
  if (at && !(*at >= 0.0)) raise_error("at: give a frequency in Hz (0 or more)");
  Table t;
  t.kind = "sensitivity";
  const std::string message = with_circuit(box, [&] {
    // r and s below are references into t, so the run and the sensitivities land in the report
    // without a copy.
    zp::Response& r = t.report.response;
    std::string said = nominal_run(box, setup, impedance ? zp::Kind::impedance : zp::Kind::response, r);
    zp::SensitivityReport& s = t.report.sensitivity;
    // Needs the nominal run first: the sensitivities are taken at the very frequencies and for the
    // kind that the run left in r.
    if (said.empty()) said = zp::suite::sensitivities(box.circuit, r.kind, r.freq, s.parameters, s.points);
    if (said.empty()) {
      // Set only after success. The kind, the scale and the frequencies are then copied from the
      // run, so that the sensitivity report can be written without looking at the response.
      s.present = true;
      s.impedance = r.kind == zp::Kind::impedance;
      s.logarithmic = r.logarithmic;
      s.freq = r.freq;
      // at is moved to a point of the sweep, not solved for separately. It has to be set before
      // ranked_text, which reads it from s; without at, s.at keeps its default.
      if (at) s.at = zp::nearest_point(s.freq, *at);
      t.csv = zp::sensitivity_csv(s);
      t.ranked = zp::ranked_text(s);
    }
    return said;
  });
  if (!message.empty()) raise_error(message);
  return finish(std::move(t), box);
}

// The arguments of worst_case, monte_carlo and yield_for in one form, so that tolerance_run serves
// all three. Each caller fills in what it offers and leaves the rest at the defaults here.
struct ToleranceAsk {
  std::string tol;
  bool worst = false;
  // Empty for worst_case, which draws no samples; o.mc then keeps its own default.
  std::optional<std::size_t> n;
  std::uint64_t seed = 1;
  std::string dist = "uniform";
  std::optional<int> jobs;
  bool samples = false;
  // yield_for fills one of the two, the path of a CSV file or the CSV text made from rows; the
  // other callers leave both empty.
  std::optional<std::string> mask_path, mask_text;
  std::optional<double> at;
};

Table tolerance_run(CircuitBox& box, const ToleranceAsk& a, const py::object& fre, std::optional<int> node,
                    const char* kind) {
  // The options are checked and translated before the circuit is taken, so a bad argument raises
  // at once and no solve is spent on it.
  zp::ToleranceOptions o;
  if (a.tol.empty()) raise_error("tol needs KEY=P% items (R=1%,C=5%,R3=0.1%,T1.3=0.5%)");
  o.tol = a.tol;
  o.worst = a.worst;
  if (a.n) {
    if (*a.n < 1 || *a.n > 1000000) raise_error("n " + std::to_string(*a.n) + ": give the number of samples, 1 to 1000000");
    o.mc = *a.n;
  }
  o.seed = a.seed;
  if (a.dist == "uniform") o.dist = za::Distribution::uniform;
  else if (a.dist == "gauss") o.dist = za::Distribution::gauss;
  else raise_error("dist " + a.dist + ": give uniform or gauss");
  o.mc_samples = a.samples;
  o.jobs = jobs_of(a.jobs);
  if (a.mask_path) o.mask = *a.mask_path;
  // For rows there is no file: the word "rows" stands where the path would be and the CSV from
  // mask_csv travels in mask_text.
  if (a.mask_text) {
    o.mask = "rows";
    o.mask_text = *a.mask_text;
  }
  if (a.at && !(*a.at >= 0.0)) raise_error("at: give a frequency in Hz (0 or more)");
  o.at = a.at;
  // own_span is left false, so a fre left at None, the default that monte_carlo and yield_for have
  // in Python, is refused by sweep_text.
  const Setup setup = setup_of(box, fre, node, std::nullopt);
  Table t;
  t.kind = kind;
  const std::string message = with_circuit(box, [&] {
    zp::Response& r = t.report.response;
    // The nominal run comes first, since run_tolerances is handed its response; a refusal there
    // skips the tolerances.
    std::string said = nominal_run(box, setup, zp::Kind::response, r);
    std::vector<zp::OutputFile> files;
    if (said.empty())
      said = zp::run_tolerances(box.circuit, r, o, "table", true, files, t.lines, t.report.bands);
    // run_tolerances delivers its CSV as output files in memory, and the last one becomes the
    // table. With no file csv stays empty, and so do the columns.
    if (said.empty() && !files.empty()) t.csv = files.back().content;
    // The yield numbers are copied up from the bands for Python to read directly. This also runs
    // after a refusal, which does no harm because t is then dropped by the raise below.
    t.met = t.report.bands.met;
    t.samples = t.report.bands.samples;
    t.yield_low = t.report.bands.yield_low;
    t.yield_high = t.report.bands.yield_high;
    t.worst_meets = t.report.bands.worst_meets;
    return said;
  });
  if (!message.empty()) raise_error(message);
  return finish(std::move(t), box);
}

// The limits are compared as Python integers, which have no fixed size, so a negative or huge seed
// gets this message before the cast to 64 bits is tried.
std::uint64_t seed_of(const py::int_& seed) {
  if (seed.cast<py::object>() < py::int_(0) || seed.cast<py::object>() > py::int_(std::uint64_t{18446744073709551606ULL}))
    raise_error("seed: give a whole number 0 to 18446744073709551606");
  return seed.cast<std::uint64_t>();
}

Table worst_case(CircuitBox& box, const std::string& tol, const py::object& fre, std::optional<int> node,
                 std::optional<int> jobs) {
  ToleranceAsk a;
  a.tol = tol;
  // Neither n nor a mask is set: the request is for the corners of the tolerance box alone, under
  // the kind worst_case.
  a.worst = true;
  a.jobs = jobs;
  return tolerance_run(box, a, fre, node, "worst_case");
}

// What a Monte Carlo and a yield both take: the tolerances and the samples' number, seed,
// distribution and threads.
ToleranceAsk sampling_ask(const std::string& tol, long long n, const py::int_& seed, const std::string& dist,
                          std::optional<int> jobs) {
  ToleranceAsk a;
  a.tol = tol;
  // n is checked while it is still signed. Cast first, -1 would become a huge size_t, and the
  // message would show that number instead of the one typed.
  if (n < 1 || n > 1000000) raise_error("n " + std::to_string(n) + ": give the number of samples, 1 to 1000000");
  a.n = static_cast<std::size_t>(n);
  a.seed = seed_of(seed);
  a.dist = dist;
  a.jobs = jobs;
  return a;
}

Table monte_carlo(CircuitBox& box, const std::string& tol, long long n, const py::int_& seed, const std::string& dist,
                  std::optional<int> jobs, const py::object& fre, std::optional<int> node, bool samples,
                  std::optional<double> at) {
  ToleranceAsk a = sampling_ask(tol, n, seed, dist, jobs);
  // Asks for the single samples as well as the bands; yield_for has no such argument and leaves
  // this false.
  a.samples = samples;
  a.at = at;
  return tolerance_run(box, a, fre, node, "monte_carlo");
}

// A mask given as rows (f, db_min, db_max), None for no bound, as the CSV zentaplot reads.
std::string mask_csv(const py::handle& rows) {
  // The header line comes first, then one line for each row. None leaves its field empty but keeps
  // the comma, so (f, None, 3) becomes the frequency, an empty db_min and 3.
  std::string text = "frequency_Hz,db_min,db_max\n";
  for (const py::handle row : rows) {
    // A string also counts as a sequence in Python, so "abc" would pass as a row of three cells;
    // it is ruled out by name. The length is asked for last, once the row is known to be a
    // sequence.
    if (py::isinstance<py::str>(row) || !py::isinstance<py::sequence>(row) || py::len(row) != 3)
      throw py::type_error("mask: give rows (frequency_Hz, db_min, db_max), None for no bound");
    const py::sequence cells = py::reinterpret_borrow<py::sequence>(row);
    for (std::size_t k = 0; k < 3; ++k) {
      const py::object cell = cells[k];
      if (!cell.is_none()) {
        if (!py::isinstance<py::float_>(cell) && !py::isinstance<py::int_>(cell))
          throw py::type_error("mask: a bound is a number or None");
        const double v = cell.cast<double>();
        // shortest_number is given finite values only; NaN and the infinities are spelt out as
        // words.
        text += std::isfinite(v) ? zt::shortest_number(v) : std::string(std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf");
      }
      // Runs for None as well, which is what keeps the columns in place: a comma after the first
      // two cells, a line end after the third.
      text += k < 2 ? "," : "\n";
    }
  }
  return text;
}

Table yield_for(CircuitBox& box, const py::object& mask, const std::string& tol, long long n, const py::int_& seed,
                const std::string& dist, std::optional<int> jobs, const py::object& fre, std::optional<int> node,
                bool worst) {
  std::optional<std::string> mask_path, mask_text;
  // Paths are tested first because a str is a sequence too and would otherwise be read as rows.
  // os.fspath returns a str as it is and asks a path object, such as pathlib.Path, for its text.
  if (py::isinstance<py::str>(mask) || py::hasattr(mask, "__fspath__"))
    mask_path = py::str(py::module_::import("os").attr("fspath")(mask)).cast<std::string>();
  else if (py::isinstance<py::sequence>(mask) || py::hasattr(mask, "__iter__"))
    mask_text = mask_csv(mask);
  else
    throw py::type_error("mask: a CSV file's path or rows (frequency_Hz, db_min, db_max)");
  ToleranceAsk a = sampling_ask(tol, n, seed, dist, jobs);
  a.mask_path = mask_path;
  a.mask_text = mask_text;
  a.worst = worst;
  return tolerance_run(box, a, fre, node, "yield");
}

Table poles_zeros(CircuitBox& box, std::optional<int> node, const py::object& fre, bool impedance) {
  // The one caller that passes own_span: with no fre, sweep stays empty and apply takes the span
  // around the roots.
  Setup setup = setup_of(box, fre, node, std::nullopt, true);
  // Must be set before nominal_run, because apply uses it to pick the default span for an
  // impedance or a voltage.
  setup.impedance = impedance;
  Table t;
  t.kind = "poles_zeros";
  const std::string message = with_circuit(box, [&] {
    zp::Response& r = t.report.response;
    std::string said = nominal_run(box, setup, impedance ? zp::Kind::impedance : zp::Kind::response, r);
    std::vector<zp::OutputFile> files;
    // Gets the nominal response in r as well as the circuit, so it runs only after a solve that
    // succeeded. The summary lines and the roots go straight into t.
    if (said.empty()) said = zp::run_pole_zero(box.circuit, r, "table", true, files, t.lines, t.report.pole_zeros);
    if (said.empty() && !files.empty()) t.csv = files.back().content;
    return said;
  });
  if (!message.empty()) raise_error(message);
  return finish(std::move(t), box);
}

// The report's page as zentaplot draws it, the sign at 0 Hz shown as it shows it.
zp::Report shown(const zp::Report& report) {
  // Works on a copy: the change at 0 Hz is for the drawn page, and t.response goes on giving the
  // run as it was solved.
  zp::Report r = report;
  zp::show_sign_at_dc(r.response);
  return r;
}

}  // namespace

// Turns either form of fre into the text that set_sweep takes, checking it before the circuit is
// touched. The result is the caller's own text, or three numbers joined by commas; setup_of stores
// it and apply uses it later.
std::string sweep_text(py::handle fre) {
  if (fre.is_none()) raise_error("fre: give the sweep, (start, stop, points) or ZENTA's text \"10,1M,-200\" (or \"dc\")");
  std::string text;
  if (py::isinstance<py::str>(fre)) {
    text = fre.cast<std::string>();
  } else if (py::isinstance<py::sequence>(fre) && py::len(fre) == 3) {
    const py::sequence s = py::reinterpret_borrow<py::sequence>(fre);
    for (std::size_t k = 0; k < 3; ++k) {
      const py::object v = s[k];
      // bool is a subclass of int in Python, so True would pass the number test as 1; it is
      // refused first.
      if (py::isinstance<py::bool_>(v) || (!py::isinstance<py::float_>(v) && !py::isinstance<py::int_>(v)))
        throw py::type_error("fre: (start, stop, points) are numbers");
      // Beyond 2^53 a double no longer holds each whole number, so such an integer becomes
      // HUGE_VAL and is not silently rounded. This also keeps the cast away from integers too
      // large for a double. 2^53 itself still converts exactly.
      const double x = py::isinstance<py::int_>(v) && (v > py::int_(1LL << 53) || v < py::int_(-(1LL << 53)))
                           ? HUGE_VAL
                           : v.cast<double>();
      text += (k == 0 ? "" : ",") + number_text("fre", x);
    }
  } else {
    throw py::type_error("fre: give (start, stop, points) or ZENTA's text \"10,1M,-200\"");
  }
  // The lower-case copy serves the test for "dc" alone, so "DC" and "Dc" are taken too; the text
  // returned keeps its case.
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower != "dc") {
    // Two checks in turn: read_limits parses the three values, and sweep_refusal judges them only
    // if that succeeded. Its message gets the prefix with the typed text; that of read_limits,
    // which is given the name and the text, is raised unchanged.
    std::array<zp::TypedValue, 3> limits{};
    std::string why = zp::read_limits("fre", text, limits);
    if (why.empty() && !(why = zp::sweep_refusal(limits)).empty()) why = "fre " + text + ": " + why;
    if (!why.empty()) raise_error(why);
  }
  return text;
}

void add_analyses(py::module_& m, py::class_<CircuitBox>& circuit) {
  py::class_<Table>(m, "Table",
                    "An analysis's result: the columns of the CSV zentaplot writes for it (t[\"S_mag\"] or\n"
                    "t.S_mag, numpy arrays; a text column as an array of str; a column named as an\n"
                    "attribute, such as poles_zeros' kind, only as t[\"kind\"]), the summary lines and, for a\n"
                    "yield, its numbers. Shown in a notebook by zentaplot's own plots.")
      .def_readonly("kind", &Table::kind, "'sensitivity', 'worst_case', 'monte_carlo', 'yield' or 'poles_zeros'.")
      .def_readonly("csv", &Table::csv, "The CSV text, byte for byte as zentaplot writes it.")
      .def_readonly("columns", &Table::names, "The CSV's column names, in order.")
      .def_readonly("lines", &Table::lines, "The lines zentaplot writes of the run (yield, mask verdicts, roots).")
      .def_readonly("ranked", &Table::ranked, "Sensitivities with at: the ranked table zentaplot prints.")
      .def_property_readonly("response", [](const Table& t) { return t.report.response; }, "The nominal run.")
      .def_readonly("met", &Table::met, "Yield: the samples that meet the mask.")
      .def_readonly("samples", &Table::samples, "Monte Carlo: the number of samples.")
      .def_property_readonly("yield_fraction",
                             [](const Table& t) {
                               // Without samples there is no yield; NaN says so and avoids
                               // dividing 0 by 0.
                               return t.samples == 0 ? std::nan("")
                                                     : static_cast<double>(t.met) / static_cast<double>(t.samples);
                             },
                             "Yield: met / samples.")
      .def_property_readonly("interval", [](const Table& t) { return py::make_tuple(t.yield_low, t.yield_high); },
                             "Yield: its 95 % Wilson interval (low, high), fractions.")
      .def_readonly("worst_meets", &Table::worst_meets, "Yield with worst=True: the whole tolerance box meets the mask.")
      .def("__getitem__", &column_named, py::arg("name"), "The column of that name.")
      .def("__getattr__",
           [](const Table& t, const std::string& name) -> py::object {
             // AttributeError, not KeyError, so that hasattr and the notebook's probes work.
             if (std::find(t.names.begin(), t.names.end(), name) == t.names.end())
               throw py::attribute_error("zenta.Table has no attribute or column " + name);
             // The name was found just above, so the KeyError of column_named cannot arise here.
             // Python calls __getattr__ only after its normal lookup has failed.
             return column_named(t, name);
           },
           py::arg("name"), "The column of that name, where it is no attribute of the table (t.S_mag).")
      .def("__len__", [](const Table& t) { return t.cells.empty() ? 0 : t.cells.front().size(); }, "Rows of the CSV.")
      .def("__contains__",
           [](const Table& t, const std::string& name) {
             // Tests the column names, not the values, so that "S_mag" in t agrees with what
             // t["S_mag"] accepts.
             return std::find(t.names.begin(), t.names.end(), name) != t.names.end();
           },
           "Whether the table has a column of that name.")
      .def("_repr_svg_", [](const Table& t) { return zp::report_svg(shown(t.report)); },
           "zentaplot's SVG page of the run and this analysis.")
      .def("_repr_html_", [](const Table& t) { return zp::report_html(shown(t.report)); },
           "zentaplot's HTML report of the run and this analysis.")
      .def("__repr__", [](const Table& t) {
        return "<zenta.Table " + t.kind + ": " + std::to_string(t.cells.empty() ? 0 : t.cells.front().size()) + " rows, " +
               std::to_string(t.names.size()) + " columns>";
      }, "The kind and size of the table.");

  // Table is registered before these methods so that their generated signatures can show its
  // Python name. The py::arg entries must stay in the order of the C++ parameters after the box,
  // because pybind11 matches them by position; the defaults live here and not in the functions.
  circuit
      .def("solve", &solve, py::arg("fre"), py::arg("node") = py::none(), py::arg("ref") = py::none(),
           "The frequency response at node (default the node of solution) over fre, as ZENTA's prf\n"
           "solves it: fre (start, stop, step) as ZENTA's fre takes it (step > 0 in Hz, step = -N\n"
           "for N points in equal ratios) or its text \"10,1M,-200\" or \"dc\"; ref the 0 dB voltage\n"
           "(dbr, default 1).\n"
           "Returns a zenta.Response (freq, v, db, phase_deg, group_delay, exact_group_delay).")
      .def("impedance", &impedance, py::arg("fre"), py::arg("node") = py::none(),
           "The impedance seen at node over fre, as ZENTA's prz solves it: a zenta.Response with z, r, x.")
      .def("sensitivity", &sensitivity, py::arg("fre"), py::arg("node") = py::none(), py::arg("at") = py::none(),
           py::arg("impedance") = false,
           "Exact sensitivities of every value of every branch at every point (zentaplot --sens):\n"
           "the columns of FILE-sens.csv; with at, ranked is the table at the point nearest at Hz.")
      .def("worst_case", &worst_case, py::arg("tol"), py::arg("fre"), py::arg("node") = py::none(),
           py::arg("jobs") = py::none(),
           "The worst case over the tolerance box (zentaplot --tol TOL --worst): the columns of\n"
           "FILE-worst.csv. tol as --tol takes it: \"R=1%,C=5%\", \"R3=0.1%\", \"T1.3=0.5%\".")
      .def("monte_carlo", &monte_carlo, py::arg("tol"), py::arg("n") = 1000, py::arg("seed") = 1,
           py::arg("dist") = "uniform", py::arg("jobs") = py::none(), py::arg("fre") = py::none(),
           py::arg("node") = py::none(), py::arg("samples") = false, py::arg("at") = py::none(),
           "n Monte Carlo samples (zentaplot --tol TOL --mc N --seed S --dist D): the columns of\n"
           "FILE-mc.csv, with every sample's dB when samples=True. The same seed gives the same\n"
           "numbers whatever jobs (threads; default the processors).")
      .def("yield_for", &yield_for, py::arg("mask"), py::arg("tol"), py::arg("n") = 1000, py::arg("seed") = 1,
           py::arg("dist") = "uniform", py::arg("jobs") = py::none(), py::arg("fre") = py::none(),
           py::arg("node") = py::none(), py::arg("worst") = false,
           "The yield against a mask (zentaplot --mask): mask a CSV path (frequency_Hz,db_min,db_max)\n"
           "or rows (f, db_min, db_max) with None for no bound. met, samples, yield_fraction and\n"
           "interval give the yield line's numbers; with worst=True also worst_meets.")
      .def("poles_zeros", &poles_zeros, py::arg("node") = py::none(), py::arg("fre") = py::none(),
           py::arg("impedance") = false,
           "Poles, zeros and gain constant of the node's voltage (or impedance) by zentaplot --pz,\n"
           "proved against the solve over fre (default: the decade span around the roots): the\n"
           "columns of FILE-pz.csv (kind, re, im, f0_Hz, Q; rad/s).");
}

}  // namespace zpy
