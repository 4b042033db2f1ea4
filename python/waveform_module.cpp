// Waveforms, solution files and the time response: zenta.Waveform (a waveform file's
// coefficients, or a description built with SIGSHAPE's own arithmetic), zenta.read_solution,
// and Circuit.time_response and Circuit.envelope as ZENTA's prt and pre give them.
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "circuit/program.h"
#include "circuit/time_response.h"
#include "lib/fixed_format.h"
#include "lib/safe_write.h"
#include "lib/waveform_file.h"
#include "python/zenta_module.h"
#include "waveform/coefficients.h"
#include "waveform/rf_carrier.h"
#include "waveform/shapes.h"
#include "zentaplot/numbers.h"
#include "zentaplot/plot.h"
#include "zentaplot/report.h"
#include "zentaplot/waveform.h"

namespace py = pybind11;

namespace zpy {

namespace {

// ---- Arguments --------------------------------------------------------------------------

using Path = std::filesystem::path;  // str or os.PathLike, as pybind11 takes them

// A number of an argument; TypeError for anything that is not one.
template <typename T>
T number_of(py::handle value, const char* what) {
  // Python would let True through as the number 1, so bools are turned away before the cast.
  if (py::isinstance<py::str>(value) || py::isinstance<py::bool_>(value))
    throw py::type_error(std::string(what) + ": a number is needed");
  try {
    // With T as int, pybind11 refuses a float instead of cutting it, so a node of 1.5 ends as a
    // TypeError and not as node 1.
    return py::cast<T>(value);
  } catch (const py::cast_error&) {
    // Left alone, a cast_error would reach Python as a RuntimeError. A wrong type of argument
    // should be a TypeError that names the argument.
    throw py::type_error(std::string(what) + ": a number is needed");
  }
}

// Called ahead of the range tests because NaN makes every ordered comparison false and could slip
// through a test such as time <= 0.
void need_finite(const char* what, std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) raise_error(std::string(what) + ": every value must be a finite number");
}

// ---- Waveforms ----------------------------------------------------------------------------

// A description's records: the waveform and the work tables of its segments (zeroed, as
// add_segment needs them).
struct Description {
  // The coefficients run from index 1 to coefficient_count, while zp::Waveform counts from 0.
  // waveform_of and take_over do the shift between them.
  sigshape::WaveformRecord wave;
  sigshape::SegmentScratch scratch{};
  Description() { wave.coefficient_count = sigshape::kMaxCoefficients; }  // as SIGSHAPE's start and cle leave it
};

// Returns only when there is nothing to refuse. Otherwise SIGSHAPE's one or two message lines are
// joined by a blank and raised, so the callers can go straight on to the next step.
void refuse(const char* what, sigshape::Refusal refusal) {
  if (refusal == sigshape::Refusal::none) return;
  const sigshape::RefusalText text = sigshape::refusal_text(refusal);
  std::string message = std::string(what) + ": " + std::string(text.line);
  if (!text.continuation.empty()) message += " " + std::string(text.continuation);
  raise_error(message);
}

// Drops blanks at the end only, not tabs or leading blanks: "AB  " gives "AB", and a text of
// blanks gives an empty string.
std::string trimmed(const std::string& text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The remark as the file's 48 columns take it: printable ASCII only.
std::string checked_remark(const std::string& remark) {
  // Counts bytes before the trailing blanks are dropped, so 49 characters are refused even if the
  // last is a blank.
  if (remark.size() > 48) raise_error("remark: at most 48 characters (the waveform file's field)");
  // Works whether char is signed or not: a byte above 127 is either negative, and so below ' ', or
  // greater than '~'. Accented letters are refused either way.
  for (char c : remark)
    if (c < ' ' || c > '~') raise_error("remark: printable ASCII characters only");
  return trimmed(remark);
}

// The waveform as its file would hold it.
zp::Waveform waveform_of(const sigshape::WaveformRecord& w, const std::string& remark) {
  // Sets neither name nor stamp, since a description has no file yet. with_carrier adds the stamp
  // itself.
  zp::Waveform out;
  out.remark = checked_remark(remark);
  out.count = w.coefficient_count;
  out.carrier = w.carrier;
  out.spacing = w.line_spacing;
  out.low = w.low_frequency;
  out.high = w.high_frequency;
  // Shifts the index by one: cosine[1] becomes a[0], and the last entry is a[count - 1].
  for (int k = 1; k <= w.coefficient_count; ++k) {
    out.a.push_back(w.cosine[static_cast<std::size_t>(k)]);
    out.b.push_back(w.sine[static_cast<std::size_t>(k)]);
  }
  return out;
}

// The file's numbers taken over as SIGSHAPE's get takes them.
void take_over(const zp::Waveform& from, sigshape::WaveformRecord& w) {
  // Expects a and b to hold count entries each, and count to fit the record's tables, because the
  // loop checks neither.
  w.coefficient_count = from.count;
  w.carrier = from.carrier;
  w.line_spacing = from.spacing;
  // The file holds the spacing and not the period, so the period is derived: 1000 Hz gives 0.001
  // s. A spacing of 0 gives 0 and avoids the division.
  w.period = from.spacing > 0.0 ? 1.0 / from.spacing : 0.0;
  w.low_frequency = from.low;
  w.high_frequency = from.high;
  for (int k = 1; k <= from.count; ++k) {
    w.cosine[static_cast<std::size_t>(k)] = from.a[static_cast<std::size_t>(k - 1)];
    w.sine[static_cast<std::size_t>(k)] = from.b[static_cast<std::size_t>(k - 1)];
  }
  // Must follow the loop, since it works from the coefficients just copied.
  sigshape::update_polar(w);
}

bool all_finite(const zp::Waveform& w) {
  auto finite = [](double v) { return std::isfinite(v); };
  return std::isfinite(w.carrier) && std::isfinite(w.spacing) && std::isfinite(w.low) && std::isfinite(w.high) &&
         std::all_of(w.a.begin(), w.a.end(), finite) && std::all_of(w.b.begin(), w.b.end(), finite);
}

// The end of a description, as SIGSHAPE's: the spectrum laid out (video: no carrier yet).
zp::Waveform finished(const char* what, Description& d, const std::string& remark) {
  // Needs the segments complete, so each description calls finished last.
  sigshape::lay_out_spectrum(d.wave);
  zp::Waveform out = waveform_of(d.wave, remark);
  // Finite arguments can still overflow in the arithmetic, for instance when dividing by a very
  // small period, so the results are tested as well.
  if (!all_finite(out)) raise_error(std::string(what) + ": the waveform's numbers are not finite (the period is out of range)");
  return out;
}

// Comes first in every description, because the later refusals compare their times with the period
// stored in the record. The period itself is stored only after it has passed both tests.
void start(const char* what, Description& d, double period) {
  need_finite(what, {period});
  refuse(what, sigshape::period_refusal(period));
  sigshape::set_period(d.wave, period);
}

zp::Waveform pulse(double period, double rise, double top, double fall, const std::string& remark) {
  const char* what = "pulse";
  auto d = std::make_unique<Description>();
  start(what, *d, period);
  need_finite(what, {rise, top, fall});
  // All three times are judged together against the period, before any segment is added to the
  // record.
  refuse(what, sigshape::pulse_refusal(d->wave, rise, top, fall));
  sigshape::pulse_segments(d->wave, d->scratch, rise, top, fall);
  return finished(what, *d, remark);
}

zp::Waveform individual(double period, const std::vector<std::pair<double, double>>& points, const std::string& remark) {
  const char* what = "individual";
  auto d = std::make_unique<Description>();
  start(what, *d, period);
  // Without this test an empty list would go on to finished as a waveform with no segments.
  if (points.empty()) raise_error("individual: give the points (time, amplitude) of the segments' ends");
  sigshape::start_individual(d->wave);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::string at = "individual: point " + std::to_string(i + 1);
    // Asked before each point is added, so a point that lands on the period is accepted and only
    // the one after it is refused. With period 1 and points at 0.5, 1 and 1.2, the message names
    // point 3 and says that the period was reached at point 2.
    if (!sigshape::segments_continue(d->wave))
      raise_error(at + ": the segments reached the period at point " + std::to_string(i) + ", where the description ends");
    const auto [time, amplitude] = points[i];
    need_finite(at.c_str(), {time, amplitude});
    // SIGSHAPE takes such a time as the end of its dialogue. Here the list's length marks the end,
    // so the value is reported as a mistake.
    if (time <= 0.0) raise_error(at + ": the time must be positive (SIGSHAPE ends a description at a time of 0 or less)");
    refuse(at.c_str(), sigshape::amplitude_refusal(amplitude));
    sigshape::add_individual_segment(d->wave, d->scratch, time, amplitude);
  }
  return finished(what, *d, remark);
}

zp::Waveform equal(double period, double increment, const std::vector<double>& amplitudes, const std::string& remark) {
  const char* what = "equal";
  auto d = std::make_unique<Description>();
  start(what, *d, period);
  need_finite(what, {increment});
  refuse(what, sigshape::increment_refusal(d->wave, increment));
  if (amplitudes.empty()) raise_error("equal: give the amplitudes, one per increment");
  double sample_time = 0.0;
  sigshape::start_equal(d->wave, increment, sample_time);
  bool more = true;
  for (std::size_t i = 0; i < amplitudes.size(); ++i) {
    const std::string at = "equal: amplitude " + std::to_string(i + 1);
    // more is the answer of the previous entry, so i, counted from 0, is just the number of the
    // amplitude that reached the period. An entry that reaches it exactly is still taken.
    if (!more) raise_error(at + ": the period was reached at amplitude " + std::to_string(i) + ", where the description ends");
    const double v = amplitudes[i];
    need_finite(at.c_str(), {v});
    // A negative entry is a repeat count and not an amplitude, so the amplitude test would wrongly
    // refuse it. The list 1, -3 rises to 1 in the first increment and holds it for three more.
    if (v >= 0.0) refuse(at.c_str(), sigshape::amplitude_refusal(v));
    more = sigshape::add_equal_entry(d->wave, d->scratch, increment, v, sample_time);
  }
  return finished(what, *d, remark);
}

// Works on a fresh record and leaves the given waveform unchanged. The result has no name, as it
// has not been written, but keeps the remark and the stamp.
zp::Waveform with_carrier(const zp::Waveform& from, double carrier) {
  const char* what = "rfc";
  need_finite(what, {carrier});
  auto d = std::make_unique<Description>();
  take_over(from, d->wave);
  // Judged after take_over, because the refusal is decided against the waveform's own numbers and
  // not the carrier alone.
  refuse(what, sigshape::carrier_refusal(d->wave, carrier));
  // An exact comparison, as 0 is the agreed mark for video and not a measured frequency.
  if (carrier == 0.0) sigshape::convert_to_video(d->wave);
  else sigshape::set_carrier(d->wave, carrier);
  zp::Waveform out = waveform_of(d->wave, from.remark);
  out.stamp = from.stamp;
  if (!all_finite(out)) raise_error("rfc: the waveform's numbers are not finite");
  return out;
}

zt::WaveformFile file_of(const zp::Waveform& w) {
  zt::WaveformFile f;
  f.coefficient_count = w.count;
  f.stamp = {w.stamp[0], w.stamp[1], w.stamp[2], w.stamp[3], w.stamp[4]};
  // The file's remark field has a fixed width, so the blanks that checked_remark dropped are put
  // back here.
  f.remark = zt::pad_right(w.remark, 48);
  f.carrier = w.carrier;
  f.line_spacing = w.spacing;
  f.low_frequency = w.low;
  f.high_frequency = w.high;
  // Shifts back to the file's count from 1. The second limit keeps the loop inside the file
  // record's tables whatever count says.
  for (int k = 1; k <= w.count && k <= zt::kMaxWaveformCoefficients; ++k) {
    f.cosine[static_cast<std::size_t>(k)] = w.a[static_cast<std::size_t>(k - 1)];
    f.sine[static_cast<std::size_t>(k)] = w.b[static_cast<std::size_t>(k - 1)];
  }
  return f;
}

// Used both for writing a file and for a time response, so a solve from a Waveform sees the same
// text as one from its written file.
std::vector<std::string> file_lines(const zp::Waveform& w) {
  if (w.count < 1 || w.count > zt::kMaxWaveformCoefficients || !all_finite(w))
    raise_error("the waveform cannot be written: its numbers are not finite");
  return zt::format_waveform_file(file_of(w));
}

void write_waveform(zp::Waveform& w, const Path& path_given) {
  const std::string path = path_given.string();
  // The text is complete before the file is opened, so a waveform that can't be formatted leaves a
  // file already at that path alone.
  const std::vector<std::string> lines = file_lines(w);
  const int status = zt::write_file_safely(path, lines);
  if (status != 0) {
    // A tuple of number, text and path lets Python fill errno and filename and choose the
    // subclass, such as FileNotFoundError for ENOENT.
    PyErr_SetObject(PyExc_OSError, py::make_tuple(status, std::strerror(status), path).ptr());
    throw py::error_already_set();
  }
  // The waveform is renamed only after a successful write: "out/pulse1.zwf" gives PULSE1. stem
  // drops the last extension only.
  std::string name = std::filesystem::path(path).stem().string();
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // signed char can hold.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  w.name = name;
}

zp::Waveform read_waveform(const Path& path_given) {
  const std::string path = path_given.string();
  zp::Waveform w;
  const std::string message = zp::suite::read_waveform(path, w);
  if (!message.empty()) raise_error(message);
  return w;
}

// One column of zentaplot's table of the lines.
template <double zp::WaveformLine::*kColumn>
py::array_t<double> line_column(const zp::Waveform& w) {
  // The column is a template argument, so each property gets a plain function of its own and they
  // share this loop. Lines count from 1, as in waveform_line.
  std::vector<double> values;
  for (int k = 1; k <= w.count; ++k) values.push_back(zp::waveform_line(w, k).*kColumn);
  return array_of(values);
}

py::object created(const zp::Waveform& w) {
  // The stamp is stored as hour, minute, day, month, year, so 14, 30, 5, 3, 2001 comes out as
  // (2001, 3, 5, 14, 30). A month of 0 can't be a date and means that there is no stamp.
  if (w.stamp[3] == 0) return py::none();
  return py::make_tuple(w.stamp[4], w.stamp[3], w.stamp[2], w.stamp[0], w.stamp[1]);
}

std::string waveform_svg(const zp::Waveform& w) {
  zp::Report report;
  report.has_waveform = true;
  report.waveform = w;
  // Changes the report's copy only, so the waveform's own name stays empty until it is written.
  if (report.waveform.name.empty()) report.waveform.name = "(not written)";
  // Fills the rebuilt curve before report_page lays the page out, since the page is made from the
  // report alone.
  zp::rebuild_over(w, nullptr, report.rebuilt);
  return zp::render_svg(zp::report_page(report), false);
}

std::string waveform_repr(const zp::Waveform& w) {
  std::string kind = w.carrier == 0.0 ? "video" : "AM on " + zt::shortest_number(w.carrier) + " Hz";
  return "<zenta.Waveform " + (w.name.empty() ? std::string("(not written)") : w.name) + ": " + std::to_string(w.count) +
         " coefficients, line spacing " + zt::shortest_number(w.spacing) + " Hz, " + kind + ">";
}

// ---- Time responses ---------------------------------------------------------------------

// A time response with what its printed form needs: the configuration's prefixes.
struct TimeRecord {
  // Holds copies and no reference to the circuit, so the table and the plot can still be made
  // after the circuit has changed or gone.
  zp::TimeSeries series;
  zt::PrefixTable prefixes = zt::kStandardPrefixes;
  std::string title;  // "Circuit NAME - time response at node N"
};

// time and amplitude run in parallel, so amplitude must be at least as long as time.
std::vector<std::string> time_rows(const TimeRecord& t) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < t.series.time.size(); ++i)
    rows.push_back(zenta::time_table_row(t.prefixes, t.series.time[i], t.series.amplitude[i]));
  return rows;
}

std::string time_text(const TimeRecord& t) {
  std::string out = std::string(zenta::kTimeTableHeading[0]) + "\n" + std::string(zenta::kTimeTableHeading[1]) + "\n";
  for (const std::string& row : time_rows(t)) out += row + "\n";
  return out;
}

std::string time_svg(const TimeRecord& t) {
  zp::Page page;
  page.title = t.title;
  zp::time_panel(t.series, page);
  return zp::render_svg(page, false);
}

// TIM's text: as typed ("0,1m,10u"), or (start, stop, step) in seconds written shortest.
std::string tim_text(py::handle tim) {
  // Tested before the sequence case because a str is a sequence too: "0,1" has length 3 and would
  // be taken apart into characters.
  if (py::isinstance<py::str>(tim)) return tim.cast<std::string>();
  if (!py::isinstance<py::sequence>(tim) || py::len(tim) != 3)
    throw py::type_error("tim is ZENTA's TIM text (\"0,1m,10u\") or (start, stop, step) in seconds");
  std::string text;
  for (py::handle v : tim) {
    // number_of refuses bools and strings inside the tuple, so texts such as "1m" work only in the
    // one-string form.
    const double value = number_of<double>(v, "tim");
    if (!std::isfinite(value)) raise_error("tim: every value must be a finite number");
    if (!text.empty()) text += ",";
    // The numbers are turned into text so that both forms of tim pass through the same reader and
    // the same refusals afterwards.
    text += zt::shortest_number(value);
  }
  return text;
}

TimeRecord time_response(py::handle self, py::handle waveform, py::handle tim, py::handle node, bool envelope) {
  // Also refuses an object that is not a Circuit, and a circuit without branches, before the other
  // arguments are looked at.
  zp::suite::Circuit& circuit = circuit_of(self);
  const std::string text = tim_text(tim);
  std::array<zp::TypedValue, 3> limits{};
  // message carries the first refusal: the interval is tested only if the text could be read, and
  // the solve runs only if the node was accepted.
  std::string message = zp::read_limits("tim", text, limits);
  if (message.empty()) {
    message = zp::interval_refusal(limits, 802.0, true);
    if (!message.empty()) message = "tim " + text + ": " + message;
  }
  if (!message.empty()) raise_error(message);
  std::optional<int> chosen;
  if (!node.is_none()) chosen = number_of<int>(node, "node");
  // The waveform: a zenta.Waveform as its file's lines, or the path of a file.
  std::optional<zp::Waveform> wave;
  std::string path;
  // The cast makes a copy, so the solve doesn't depend on the Python object. Anything with
  // __fspath__, such as a pathlib.Path, counts as a path.
  if (py::isinstance<zp::Waveform>(waveform)) wave = waveform.cast<zp::Waveform>();
  else if (py::isinstance<py::str>(waveform) || py::hasattr(waveform, "__fspath__")) path = py::cast<Path>(waveform).string();
  else throw py::type_error("waveform: a zenta.Waveform, or the path of a waveform file (.ZWF)");
  zenta::Program& p = *circuit.program;
  const int kept_node = p.state.node_of_solution;
  TimeRecord out;
  // Changes the circuit's own node of solution, which is why the old one was kept above.
  if (chosen) message = zp::suite::set_node(circuit, *chosen);
  if (message.empty()) {
    if (wave) {
      std::string lines;
      for (const std::string& line : file_lines(*wave)) lines += line + "\n";
      // The text stands in memory in place of a file, so a Waveform is read through the same
      // format as a .ZWF and needs no scratch file.
      std::istringstream in(lines);
      const std::string name = wave->name.empty() ? "the waveform" : wave->name;
      message = zp::suite::time_response(circuit, in, name, text, limits, envelope, out.series);
    } else {
      message = zp::suite::time_response(circuit, path, text, limits, envelope, out.series);
    }
  }
  // Replaces the standard prefixes with the circuit's configured ones, so the rows are printed as
  // this program would print them.
  out.prefixes = p.config.prefixes;
  // Built before the node is put back, so that the title names the node this call solved.
  out.title = "Circuit " + trimmed(p.state.circuit_name) + " - " + (out.series.envelope ? "envelope" : "time response") +
              " at node " + std::to_string(p.state.node_of_solution);
  if (chosen) p.state.node_of_solution = kept_node;  // the circuit's own node stays
  if (!message.empty()) raise_error(message);
  return out;
}

// A printf format: its one %s takes the ZENTA command, so a percent sign added to this text must
// be doubled.
constexpr const char* kTimeDoc =
    "(waveform, tim, node=None) -> zenta.TimeSeries\n\n"
    "Solves the circuit at the waveform's lines and sums them at the times of `tim`, as ZENTA's\n"
    "%s gives them. `waveform`: a zenta.Waveform or the path of a .ZWF file. `tim`: ZENTA's\n"
    "TIM text (\"0,1m,10u\") or (start, stop, step) in seconds, at most 802 points; the i-th time\n"
    "is start + i x step. `node`: the node of solution for this call (the circuit's own by\n"
    "default; the circuit keeps its node). Refusals raise zenta.Error.";

// Adds a method to a class that add_circuits has already registered, so that registration must
// have run by now.
void add_circuit_method(py::module_& m, const char* name, bool envelope, const char* command) {
  py::object cls = m.attr("Circuit");
  char doc[1024];
  // snprintf cuts a text that is too long instead of writing past the buffer. pybind11 copies the
  // text when the function is made, so a local buffer is enough.
  std::snprintf(doc, sizeof doc, kTimeDoc, command);
  // Set as an attribute because only the class object is at hand here, not its class_. is_method
  // makes Python pass the circuit as self.
  cls.attr(name) = py::cpp_function(
      [envelope](py::handle self, py::handle waveform, py::handle tim, py::handle node) {
        // envelope is captured by value, so the two methods share the code and differ in this flag
        // alone.
        return time_response(self, waveform, tim, node, envelope);
      },
      py::name(name), py::is_method(cls), py::arg("waveform"), py::arg("tim"), py::arg("node") = py::none(), doc);
}

}  // namespace

// Relies on both earlier groups: read_solution returns the Response of add_records, and the
// methods added at the end go onto the Circuit of add_circuits.
void add_waveforms(py::module_& m) {
  py::class_<zp::Waveform> waveform(
      m, "Waveform",
      "A periodic waveform as SIGSHAPE describes it: its Fourier coefficients A(k) + jB(k),\n"
      "k = 1..count, as a waveform file (.ZWF) holds them. Read one with zenta.read_waveform,\n"
      "or describe one with Waveform.pulse, Waveform.individual or Waveform.equal (SIGSHAPE's\n"
      "pul, ind and equ, with its own arithmetic), put it on a carrier with rfc, and write it\n"
      "with write. Video: x(t) = A(1) + sum Re{(A(k) + jB(k)) exp(j 2 pi (k - 1) f0 t)}.");
  waveform
      .def_static("pulse", &pulse, py::arg("period"), py::arg("rise"), py::arg("top"), py::arg("fall"),
                  py::arg("remark") = "",
                  "SIGSHAPE's pul: a pulse of amplitude 1 repeated every `period` seconds, rising from 0\n"
                  "for `rise` seconds, flat for `top`, falling for `fall`. Refused as SIGSHAPE refuses it\n"
                  "(times negative or all 0, or longer than the period) with zenta.Error.")
      .def_static("individual", &individual, py::arg("period"), py::arg("points"), py::arg("remark") = "",
                  "SIGSHAPE's ind: straight segments from (0, 0) to each of `points`, a sequence of\n"
                  "(time, amplitude): the time in seconds from the start of the period, the amplitude\n"
                  "0 to 1. The description ends with the last point, or where a segment reaches the\n"
                  "period (points after that are refused); the rest of the period is 0.")
      .def_static("equal", &equal, py::arg("period"), py::arg("increment"), py::arg("amplitudes"),
                  py::arg("remark") = "",
                  "SIGSHAPE's equ: segments of `increment` seconds, each ending at the next of\n"
                  "`amplitudes` (0 to 1; a negative entry -n holds the last amplitude for n increments).\n"
                  "The description ends where the period is reached (entries after that are refused) or\n"
                  "with the last entry, as when SIGSHAPE's dialogue is interrupted.")
      .def("rfc", &with_carrier, py::arg("carrier"),
           "SIGSHAPE's rfc: a new Waveform on the carrier `carrier` Hz (the AM layout: lower\n"
           "sideband, carrier, upper sideband), or with the carrier moved for an AM waveform. A\n"
           "carrier of 0 converts an AM waveform back to video (one sideband's coefficients).")
      .def("write", &write_waveform, py::arg("path"),
           "Writes the waveform file (.ZWF) as SIGSHAPE's wri writes it, byte for byte; the\n"
           "waveform takes the file's name. OSError if the file cannot be written.")
      .def_readonly("name", &zp::Waveform::name, "The file's name (without directory and extension); '' until written.")
      .def_property(
          "remark", [](const zp::Waveform& w) { return w.remark; },
          [](zp::Waveform& w, const std::string& remark) { w.remark = checked_remark(remark); },
          "The file's remark, at most 48 printable characters (trailing blanks dropped).")
      .def_readonly("count", &zp::Waveform::count, "N, the number of coefficients (200, or 100 after rfc(0)).")
      .def_readonly("carrier", &zp::Waveform::carrier, "The RF carrier, Hz; 0 for a video waveform.")
      .def_readonly("spacing", &zp::Waveform::spacing, "The line spacing f0 = 1 / period, Hz.")
      .def_property_readonly("period", [](const zp::Waveform& w) { return 1.0 / w.spacing; }, "1 / spacing, seconds.")
      .def_readonly("low", &zp::Waveform::low, "The frequency of coefficient 1, Hz.")
      .def_readonly("high", &zp::Waveform::high, "The frequency of coefficient N, Hz.")
      .def_property_readonly("a", [](const zp::Waveform& w) { return array_of(w.a); }, "A(k), the real parts (k - 1 at [k - 1]).")
      .def_property_readonly("b", [](const zp::Waveform& w) { return array_of(w.b); }, "B(k), the imaginary parts.")
      .def_property_readonly("freq", &line_column<&zp::WaveformLine::frequency>,
                             "The frequency of each coefficient, low + (k - 1) x spacing, Hz.")
      .def_property_readonly("magnitude", &line_column<&zp::WaveformLine::magnitude>, "|A(k) + jB(k)|.")
      .def_property_readonly("db", &line_column<&zp::WaveformLine::db>,
                             "20 log10 |A + jB| (not truncated: SIGSHAPE's table truncates to hundredths); NaN for 0.")
      .def_property_readonly("phase_deg", &line_column<&zp::WaveformLine::phase_deg>,
                             "atan2(B, A) in degrees; 0 where the magnitude is 0.")
      .def_property_readonly("created", &created,
                             "The file's creation stamp (year, month, day, hour, minute), or None.")
      .def("__len__", [](const zp::Waveform& w) { return w.count; })
      .def("__repr__", &waveform_repr)
      .def("_repr_svg_", &waveform_svg, "The lines and the waveform rebuilt over two periods, as zentaplot draws them.");
  m.def("read_waveform", &read_waveform, py::arg("path"),
        "Reads a waveform file (.ZWF) as the suite reads it; a damaged file raises zenta.Error.");

  m.def(
      "read_solution",
      [](const Path& path_given) {
        // Returns the same type as an analysis, so a saved solution has the same columns and
        // pages. A refusal is raised before a partly filled record can be returned.
        const std::string path = path_given.string();
        zp::Response r;
        const std::string message = zp::suite::read_solution(path, r);
        if (!message.empty()) raise_error(message);
        return r;
      },
      py::arg("path"),
      "Reads a solution file (.ZSN) that ZENTA's sav wrote, as ZENTA's bri takes it over:\n"
      "a zenta.Response with the columns zentaplot writes for it. A damaged file raises zenta.Error.");

  py::class_<TimeRecord>(m, "TimeSeries",
                         "A time response (or envelope) as ZENTA's time table shows it: numpy arrays time\n"
                         "(seconds) and amplitude (volts). str() is the table; rows() its rows.")
      .def_property_readonly("time", [](const TimeRecord& t) { return array_of(t.series.time); }, "Time, seconds.")
      .def_property_readonly("amplitude", [](const TimeRecord& t) { return array_of(t.series.amplitude); },
                             "The response (or its envelope), volts.")
      .def_property_readonly("envelope", [](const TimeRecord& t) { return t.series.envelope; },
                             "True for the envelope of an AM waveform.")
      .def("rows", &time_rows, "ZENTA's time table rows, as prt prints them (without the left margin).")
      .def("__str__", &time_text)
      .def("__repr__",
           [](const TimeRecord& t) {
             return "<zenta.TimeSeries " + t.title + ": " + std::to_string(t.series.time.size()) + " points>";
           })
      .def("__len__", [](const TimeRecord& t) { return t.series.time.size(); })
      .def("_repr_svg_", &time_svg, "The response as zentaplot plots it.");

  // Placed after TimeSeries is registered, so that pybind11 can name the return type in the
  // signatures of the two methods.
  add_circuit_method(m, "time_response", false, "prt");
  add_circuit_method(m, "envelope", true, "pre");
}

}  // namespace zpy
