// The pictures of a run: which panels a response, an impedance, a spectrum, a time response
// or a waveform gets, and the HTML page that carries them with the branch list and the table.
#include "zentaplot/report.h"
#include "zentaplot/csv.h"

#include <cmath>
#include <cstdio>

#include "circuit/codes.h"
#include "zentaplot/suite.h"

namespace zp {

namespace {

constexpr double kDegrees = 57.29577951308232;

enum Color : int { kBlue = 0, kRed = 1, kGreen = 2, kPurple = 3, kOrange = 4 };

std::string trimmed(std::string s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(' ');
  s = s.substr(a, b - a + 1);
  // "1.0000 K" keeps its blank before the letter; double blanks go.
  std::size_t pos;
  while ((pos = s.find("  ")) != std::string::npos) s.erase(pos, 1);
  return s;
}

// A value as ZENTA's tables show it, with its unit: "1.00000 KHz", "707.11 mV".
std::string eng_unit(double v, int style, const char* unit) {
  std::string s = suite::eng(v, style);
  // The prefix letter's column is blank for values without a prefix.
  if (!s.empty() && s.back() == ' ') s.pop_back();
  s = trimmed(s);
  if (!s.empty() && s.back() >= 'A' && s.back() != 'E') {
    // "1.00000 K" -> "1.00000 KHz"
    return s + unit;
  }
  return s + " " + unit;
}

std::string hz(double f) { return eng_unit(f, 6, "Hz"); }

std::string kind_text(const Response& r) {
  switch (r.kind) {
    case Kind::response: return "Frequency response";
    case Kind::impedance: return "Impedance";
    default:
      return "Spectrum response";
  }
}

std::string sweep_text(const Response& r) {
  const std::size_t n = r.freq.size();
  std::string s = std::to_string(n) + (n == 1 ? " point" : " points");
  if (n == 0) return s;
  if (r.kind == Kind::spectrum) return s + " from " + hz(r.freq.front()) + " to " + hz(r.freq.back());
  s += r.logarithmic ? ", logarithmic sweep " : ", sweep ";
  return s + hz(r.freq.front()) + " to " + hz(r.freq.back());
}

std::string volts(double v) { return eng_unit(v, 5, "V"); }

Panel frequency_panel(const Response& r, const std::string& title, const std::string& unit) {
  Panel p;
  p.x = {"Frequency", "Hz", r.logarithmic, false};
  p.y = {title, unit, false, false};
  return p;
}

Series series(std::string label, const std::vector<double>& x, const std::vector<double>& y, int color) {
  Series s;
  s.label = std::move(label);
  s.x = x;
  s.y = y;
  s.color = color;
  return s;
}

void response_panels(const Report& rep, Page& page) {
  const Response& r = rep.response;
  const bool spectrum = r.kind == Kind::spectrum;
  if (r.kind == Kind::impedance) {
    Panel m = frequency_panel(r, "Impedance magnitude", "Ohm");
    double lo = INFINITY, hi = 0.0;
    for (double v : r.mag) {
      if (v > 0.0) lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    m.y.log = lo > 0.0 && hi / lo > 100.0;
    m.series.push_back(series("|Z|", r.freq, r.mag, kBlue));
    page.panels.push_back(m);
    Panel ph = frequency_panel(r, "Phase angle", "Deg");
    ph.y.degrees = true;
    ph.series.push_back(series("phase of Z", r.freq, r.phase_deg, kRed));
    page.panels.push_back(ph);
    Panel rx = frequency_panel(r, "Real and imaginary part", "Ohm");
    rx.series.push_back(series("R (real part)", r.freq, r.real, kGreen));
    rx.series.push_back(series("X (imaginary part)", r.freq, r.imag, kPurple));
    page.panels.push_back(rx);
    return;
  }
  Panel level = frequency_panel(r, "Level", "dB");
  level.series.push_back(series(spectrum ? "level of each line" : "level (ref. " + volts(r.reference_voltage) + ")",
                                r.freq, r.db, kBlue));
  Panel phase = frequency_panel(r, "Phase angle", "Deg");
  phase.y.degrees = true;
  phase.series.push_back(series("phase", r.freq, r.phase_deg, kRed));
  if (spectrum) {
    level.series.back().stems = true;
    level.series.back().stems_from_foot = true;
    phase.series.back().line = false;
    phase.series.back().markers = true;
  }
  page.panels.push_back(level);
  page.panels.push_back(phase);
  if (r.kind == Kind::response && r.freq.size() >= 2) {
    Panel delay = frequency_panel(r, "Group delay", "Sec");
    Series zenta = series("ZENTA (backward difference)", r.freq, r.delay, kBlue);
    zenta.dashed = true;
    zenta.markers = true;
    delay.series.push_back(zenta);
    if (!r.exact_delay.empty()) delay.series.push_back(series("exact, -d(phase)/d(omega)", r.freq, r.exact_delay, kRed));
    page.panels.push_back(delay);
  }
}

void time_panel(const TimeSeries& t, Page& page) {
  Panel p;
  p.x = {"Time", "Sec", false, false};
  p.y = {t.envelope ? "Envelope" : "Amplitude", "V", false, false};
  p.series.push_back(series(t.envelope ? "envelope (ZENTA pre)" : "time response (ZENTA prt)", t.time, t.amplitude, kGreen));
  page.panels.push_back(p);
}

void waveform_panels(const Report& rep, Page& page) {
  const Waveform& w = rep.waveform;
  Panel spectrum;
  spectrum.x = {"Frequency", "Hz", false, false};
  spectrum.y = {"Line magnitude", "V", false, false};
  Series lines;
  lines.label = "coefficient magnitude";
  lines.stems = true;
  lines.color = kBlue;
  for (int k = 1; k <= w.count; ++k) {
    lines.x.push_back(w.low + (k - 1) * w.spacing);
    lines.y.push_back(std::hypot(w.a[static_cast<std::size_t>(k - 1)], w.b[static_cast<std::size_t>(k - 1)]));
  }
  spectrum.series.push_back(lines);
  page.panels.push_back(spectrum);
  Panel time;
  time.x = {"Time", "Sec", false, false};
  time.y = {"Amplitude", "V", false, false};
  const Rebuilt& rb = rep.rebuilt;
  if (w.carrier == 0.0 || rb.rf_resolved)
    time.series.push_back(series(w.carrier == 0.0 ? "waveform" : "RF waveform", rb.time, rb.value, kGreen));
  if (!rb.envelope.empty()) {
    time.series.push_back(series("envelope", rb.time, rb.envelope, kRed));
    std::vector<double> lower;
    for (double v : rb.envelope) lower.push_back(-v);
    Series below = series("envelope (lower)", rb.time, lower, kRed);
    below.dashed = true;
    time.series.push_back(below);
  }
  page.panels.push_back(time);
}

std::string td(const std::string& s) { return "<td>" + xml_escape(s) + "</td>"; }

std::string values_table(const Report& rep) {
  std::string out = "<table class=\"values\">\n<thead><tr>";
  auto head = [&](std::initializer_list<const char*> names) {
    for (const char* n : names) out += std::string("<th>") + n + "</th>";
    out += "</tr></thead>\n<tbody>\n";
  };
  if (rep.has_waveform) {
    const Waveform& w = rep.waveform;
    head({"#", "Frequency", "A", "B", "Magnitude", "Phase"});
    for (int k = 1; k <= w.count; ++k) {
      const double a = w.a[static_cast<std::size_t>(k - 1)], b = w.b[static_cast<std::size_t>(k - 1)];
      const double m = std::hypot(a, b);
      out += "<tr>" + td(std::to_string(k)) + td(hz(w.low + (k - 1) * w.spacing)) + td(volts(a)) + td(volts(b)) +
             td(volts(m)) + td(two_decimals(m != 0.0 ? std::atan2(b, a) * kDegrees : 0.0) + " Deg") + "</tr>\n";
    }
    return out + "</tbody>\n</table>\n";
  }
  const Response& r = rep.response;
  if (r.kind == Kind::impedance) {
    head({"Frequency", "Magnitude", "Phase Angle", "Z Real", "Z Imaginary"});
    for (std::size_t i = 0; i < r.freq.size(); ++i)
      out += "<tr>" + td(hz(r.freq[i])) + td(eng_unit(r.mag[i], 4, "Ohm")) + td(two_decimals(r.phase_deg[i]) + " Deg") +
             td(eng_unit(r.real[i], 4, "Ohm")) + td(eng_unit(r.imag[i], 4, "Ohm")) + "</tr>\n";
    return out + "</tbody>\n</table>\n";
  }
  const bool delays = r.kind == Kind::response;
  const bool exact = delays && !r.exact_delay.empty();
  if (exact) head({"Frequency", "Output", "db", "Phase Angle", "Group Delay (ZENTA)", "Group Delay (exact)"});
  else if (delays) head({"Frequency", "Output", "db", "Phase Angle", "Group Delay"});
  else head({"Frequency", "Output", "db", "Phase Angle"});
  for (std::size_t i = 0; i < r.freq.size(); ++i) {
    // dB as the table prints it: truncated towards zero to hundredths.
    out += "<tr>" + td(hz(r.freq[i])) + td(volts(r.mag[i])) + td(two_decimals(std::trunc(r.db[i] * 100.0) / 100.0) + " db") +
           td(two_decimals(r.phase_deg[i]) + " Deg");
    if (delays) out += td(i == 0 ? std::string() : eng_unit(r.delay[i], 5, "Sec"));
    if (exact) out += td(std::isfinite(r.exact_delay[i]) ? eng_unit(r.exact_delay[i], 5, "Sec") : std::string("-"));
    out += "</tr>\n";
  }
  if (rep.has_time) {
    out += "</tbody>\n</table>\n<h2>" + std::string(rep.time.envelope ? "Envelope" : "Time response") +
           "</h2>\n<table class=\"values\">\n<thead><tr>";
    head({"Time", "Amplitude"});
    for (std::size_t i = 0; i < rep.time.time.size(); ++i)
      out += "<tr>" + td(eng_unit(rep.time.time[i], 6, "Sec")) + td(volts(rep.time.amplitude[i])) + "</tr>\n";
  }
  return out + "</tbody>\n</table>\n";
}

std::string branch_table(const CircuitInfo& c) {
  std::string out = "<table class=\"branches\">\n<thead><tr><th>Br#</th><th>Name</th><th>Type</th><th>Nodes</th>"
                    "<th>Values</th><th>State</th></tr></thead>\n<tbody>\n";
  for (const BranchLine& b : c.branches)
    out += "<tr" + std::string(b.open ? " class=\"open\"" : "") + ">" + td(std::to_string(b.number)) + td(b.name) +
           td(b.type) + td(b.nodes) + td(b.values) + td(b.open ? "open" : "closed") + "</tr>\n";
  return out + "</tbody>\n</table>\n";
}

}  // namespace

std::string inaccurate_caution(const Response& r) {
  return "ill-conditioned equations: at " + std::to_string(r.inaccurate_points) + " of " +
         std::to_string(r.freq.size()) + " points no solve could vouch for the digits";
}

Page report_page(const Report& rep) {
  Page page;
  if (rep.has_waveform) {
    const Waveform& w = rep.waveform;
    page.title = "Waveform " + w.name;
    if (!w.remark.empty()) page.lines.push_back("Remark: " + w.remark);
    std::string plan = std::to_string(w.count) + " coefficients, line spacing " + hz(w.spacing) + " (period " +
                       eng_unit(1.0 / w.spacing, 5, "Sec") + ")";
    plan += w.carrier == 0.0 ? ", video waveform" : ", AM on a carrier of " + hz(w.carrier);
    page.lines.push_back(plan);
    waveform_panels(rep, page);
    if (w.carrier != 0.0 && !rep.rebuilt.rf_resolved)
      page.notes = {"The time step does not resolve the carrier: only the envelope is drawn (a finer --tim step shows the RF)."};
    return page;
  }
  const Response& r = rep.response;
  page.title = "Circuit " + (r.circuit_name.empty() ? std::string("(no name)") : r.circuit_name) + " - " + kind_text(r) +
               " at node " + std::to_string(r.node);
  page.lines.push_back("Remarks: " + (r.remarks.empty() ? std::string("(none)") : r.remarks));
  std::string plan = sweep_text(r);
  if (r.stored_kind == zenta::kTimeResponse) plan += " (saved from a time response)";
  if (r.stored_kind == zenta::kEnvelopeResponse) plan += " (saved from an envelope)";
  if (r.kind != Kind::impedance) plan += ", zero-dB reference " + volts(r.reference_voltage);
  page.lines.push_back(plan);
  response_panels(rep, page);
  if (rep.sensitivity.present) page.panels.push_back(sensitivity_panel(rep.sensitivity));
  if (rep.has_time) time_panel(rep.time, page);
  if (r.kind == Kind::response && r.freq.size() >= 2)
    page.notes = {"ZENTA's group delay: the phase step to the previous point over that frequency step.",
                  "Exact group delay: -d(phase)/d(omega) at the point itself, from the derivative of the nodal equations."};
  return page;
}

std::string report_svg(const Report& report) { return render_svg(report_page(report), true); }

std::string report_html(const Report& rep) {
  const Page page = report_page(rep);
  std::string out = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
                    "<meta charset=\"utf-8\"/>\n<title>" + xml_escape(page.title) + "</title>\n";
  out += "<style>\n"
         "body{font-family:'DejaVu Sans',Verdana,Arial,sans-serif;color:#111;background:#f4f4f1;margin:0;padding:24px}\n"
         "main{max-width:860px;margin:0 auto;background:#fff;padding:24px 32px;box-shadow:0 1px 4px rgba(0,0,0,.15)}\n"
         "h1{font-size:22px;margin:0 0 6px}h2{font-size:17px;margin:28px 0 8px;border-bottom:1px solid #ccc}\n"
         "p.meta{margin:2px 0;color:#333}\n"
         "figure{margin:16px 0}figure svg{width:100%;height:auto;border:1px solid #ddd}\n"
         "table{border-collapse:collapse;font-size:13px;margin:8px 0}\n"
         "th,td{border:1px solid #ccc;padding:3px 8px;text-align:right;white-space:nowrap}\n"
         "th{background:#eceff4}tbody tr:nth-child(even){background:#fafafa}\n"
         "table.branches td{text-align:left;white-space:normal}tr.open td{color:#999;text-decoration:line-through}\n"
         "ul.cautions{color:#8a4b00}\n"
         "</style>\n</head>\n<body>\n<main>\n";
  out += "<h1>" + xml_escape(page.title) + "</h1>\n";
  for (const std::string& line : page.lines) out += "<p class=\"meta\">" + xml_escape(line) + "</p>\n";
  if (rep.has_circuit) {
    out += "<h2>Circuit " + xml_escape(rep.circuit.name) + ": branch list</h2>\n" + branch_table(rep.circuit);
    if (!rep.circuit.cautions.empty()) {
      out += "<ul class=\"cautions\">\n";
      for (const std::string& c : rep.circuit.cautions) out += "<li>" + xml_escape(c) + "</li>\n";
      out += "</ul>\n";
    }
  }
  if (rep.has_response && rep.response.inaccurate_points > 0) {
    out += "<ul class=\"cautions\">\n<li>" + inaccurate_caution(rep.response) + "</li>\n</ul>\n";
  }
  out += "<h2>Plots</h2>\n<figure>\n" + render_svg(page, false) + "</figure>\n";
  if (rep.sensitivity.present && rep.sensitivity.at >= 0)
    out += "<h2>Sensitivities at " + xml_escape(number_text(rep.sensitivity.freq[static_cast<std::size_t>(rep.sensitivity.at)])) +
           " Hz</h2>\n" + ranked_html(rep.sensitivity);
  out += "<h2>Table of values</h2>\n" + values_table(rep);
  out += "<p class=\"meta\">Written by zentaplot from the ZENTA suite's own network code.</p>\n";
  out += "</main>\n</body>\n</html>\n";
  return out;
}

}  // namespace zp
