// The ngspice netlist of a checked circuit.
//
// Directions: a ZENTA source delivers its current into its plus node; an ngspice current
// source (I, G, F) drives its current from its first node through itself to its second,
// that is into the second. So every source is written minus node first.
#include "zentaplot/spice_netlist.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

namespace zp {

namespace {

constexpr double kLeastAttenuation = 1.0E-18;  // what the line's conversion adds to its loss
constexpr double kMetresPerInch = 0.0254;
// A loss below this is left out of a line: its pad of resistors (series Zo*al, shunts
// 2*Zo/al) costs ngspice's elimination about 2.2E-16/al of relative error, while leaving
// it out costs al; the two meet near the square root of the double's epsilon.
constexpr double kLeastPaddedLoss = 1.0E-8;
// The DC paths of a netlist that ngspice solves an operating point for: a resistor whose
// ngspice AC value (ac=) is so large that its conductance stays far below every printed
// digit, while the operating point and transient analyses see the DC value, a leak as
// small as ngspice's own gmin.
constexpr double kDcPathOhms = 1.0E12;
constexpr double kDcPathAcOhms = 1.0E30;

// Fifteen significant digits, so that 0.1 prints as "0.1" and not with the noise of its binary
// form. The longest result, with sign and exponent, fits the buffer well.
std::string num(double x) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", x);
  return buf;
}

std::string lower(std::string s) {
  // The cast matters: tolower is undefined for a negative char.
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

using zenta::SpiceForm;

// The elements a slot is written as: its row's form (a macromodel's for all of its slots).
SpiceForm form_of(const SpiceSlot& s) { return s.row != nullptr ? s.row->spice : SpiceForm::none; }

std::string type_label(const SpiceSlot& s) { return s.row != nullptr ? std::string(s.row->name) : "branch"; }

struct Writer {
  const SpiceCircuit& c;
  const NetlistRequest& request;
  Netlist& net;
  std::string error;
  std::set<std::string> names;                        // element names in use, lower case
  std::array<std::string, kSpiceSlots + 1> base{};    // per group's first slot: its name in elements
  std::array<std::string, kSpiceSlots + 1> sense{};   // per sensed slot: its 0 V source
  std::array<bool, kSpiceSlots + 1> sensed{};         // an HFS that takes part reads its current
  std::array<bool, 41> node_used{};
  std::array<bool, kSpiceSlots + 1> gyrate{};         // an inductor written as a gyrator and capacitor
  bool any_idc = false;
  bool any_inductor = false;   // an inductor, winding or lossy inductor is written
  bool any_line = false;       // a transmission line is written
  bool nonlinear = false;      // a B or T element is written: ngspice solves an operating point
  bool op_mode = false;        // writing for that operating point: DC paths, no loops of shorts

  Writer(const SpiceCircuit& circuit, const NetlistRequest& r, Netlist& n) : c(circuit), request(r), net(n) {}

  void line(const std::string& text) { net.text += text + "\n"; }
  void comment(const std::string& text) { line("* " + text); }
  // Returns false so that a check can record its message and leave with "return fail(...)".
  bool fail(const std::string& text) {
    error = text;
    return false;
  }
  std::string branch_id(int k) const { return "branch " + std::to_string(k) + " \"" + c.slot[k].name + "\""; }

  // A name that no other element has (ngspice ignores case).
  std::string reserve(const std::string& wanted, int slot) {
    // The wanted name first, then with the slot number, then with a counter: if "R_A" is taken,
    // slot 7 gets "R_A_7", and after that "R_A_7_1".
    std::string name = wanted;
    for (int i = 0; names.count(lower(name)) != 0; ++i)
      name = wanted + "_" + std::to_string(slot) + (i > 0 ? "_" + std::to_string(i) : "");
    names.insert(lower(name));
    return name;
  }

  // Gives the node's text and records that a written element reaches it; write() consults the
  // record at the end. Text that merely describes a branch should use std::to_string instead, or
  // it would count as a connection.
  std::string node(int n) {
    if (n >= 0 && n < static_cast<int>(node_used.size())) node_used[n] = true;
    return std::to_string(n);
  }
  // Nodes inside an expansion: letters make them unlike any of the circuit's numbers, the
  // slot number unlike each other.
  static std::string inner(int slot, char tag) { return "x" + std::to_string(slot) + tag; }

  void element(const std::string& text) {
    line(text);
    ++net.elements;
    if (text[0] == 'B' || text[0] == 'T') nonlinear = true;
    if (text[0] == 'L') any_inductor = true;
    if (text[0] == 'T') any_line = true;
  }

  // A resistor that only ngspice's operating point and transient analyses see.
  void dc_path(const std::string& name, const std::string& from) {
    element(name + " " + from + " 0 " + num(kDcPathOhms) + " ac=" + num(kDcPathAcOhms));
  }

  // An inductor from `from` to `to`; where it would close a loop of DC shorts (singular at
  // the operating point) a gyrator loaded by C = L: the same 1/(j w L), open to DC loops.
  void inductor(int k, const std::string& part, const std::string& from, const std::string& to, double henry) {
    if (!gyrate[k]) {
      element(element_name('L', k, part) + " " + from + " " + to + " " + num(henry));
      return;
    }
    any_inductor = true;
    const std::string x = inner(k, 'g');
    comment("the inductor as a gyrator (1 mho) and C = L: an L here would close a loop of DC shorts");
    element(element_name('G', k, part + (part.empty() ? "" : "_") + "GA") + " " + from + " " + to + " " + x + " 0 1");
    element(element_name('G', k, part + (part.empty() ? "" : "_") + "GB") + " 0 " + x + " " + from + " " + to + " 1");
    element(element_name('C', k, part + (part.empty() ? "" : "_") + "G") + " " + x + " 0 " + num(henry));
    comment("ngspice only (ac=): the gyrator's DC path");
    dc_path(element_name('R', k, part + (part.empty() ? "" : "_") + "GDC"), x);
  }

  // Letter, the branch's name and a part name: "L_T1_PRI".
  std::string element_name(char letter, int j0, const std::string& part) {
    // The first letter tells SPICE the type of element. j0 must be the first slot of its group,
    // since name_groups fills base only there.
    std::string wanted = std::string(1, letter) + "_" + base[j0] + (part.empty() ? "" : "_" + part);
    return reserve(wanted, j0);
  }

  // Must run before any element is named, as element_name reads base.
  void name_groups() {
    for (int k = 1; k <= c.count; ++k) {
      const SpiceSlot& s = c.slot[k];
      if (s.position != 0) continue;
      std::string b;
      // A blank or a punctuation mark could split or alter a card, so anything but letters and
      // digits becomes '_': "R 1" turns into "R_1". Names that become equal this way are parted by
      // reserve().
      for (char ch : s.name) b += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      // A nameless branch goes by its slot: "B12" for slot 12.
      if (b.empty()) b = "B" + std::to_string(k);
      base[k] = b;
    }
  }

  // ---- ordinary branches ---------------------------------------------------------------

  // Whether an ordinary passive branch that takes part is written with any element.
  bool writes_nothing(const SpiceSlot& s) const {
    if (form_of(s) == SpiceForm::series_rc) return s.value2 == 0.0;  // a series capacitance of 0 is open
    if (form_of(s) == SpiceForm::lossy_capacitor) return s.value1 == 0.0;
    return false;
  }

  // The elements of a passive branch from its plus node to `end` (its minus node, or the
  // node of the 0 V source that senses its current).
  bool passive(int k, const std::string& end) {
    const SpiceSlot& s = c.slot[k];
    const std::string p = node(s.plus);
    const double a = s.value1, b = s.value2;
    switch (form_of(s)) {
      case SpiceForm::resistor:
        element(element_name('R', k, "") + " " + p + " " + end + " " + num(a));
        return true;
      case SpiceForm::capacitor:
        element(element_name('C', k, "") + " " + p + " " + end + " " + num(a));
        return true;
      case SpiceForm::inductor:
        inductor(k, "", p, end, a);
        return true;
      case SpiceForm::lossy_inductor: {
        if (b == 0.0) return fail(branch_id(k) + ": an inductor with losses of Q 0 has no equivalent circuit");
        // Series loss resistance 2 pi f L / Q, with f the AC analysis frequency (hertz).
        const std::string l = element_name('L', k, "");
        comment("ngspice only: loss resistance 2*pi*f*L/Q follows the AC analysis frequency (hertz; 0 in other analyses)");
        element(l + " " + p + " " + inner(k, 'a') + " " + num(a));
        element(element_name('B', k, "") + " " + inner(k, 'a') + " " + end + " V=" + num(c.two_pi * a / b) +
                "*hertz*i(" + l + ")");
        return true;
      }
      case SpiceForm::lossy_capacitor:
        // Parallel loss conductance 2 pi f C / Q.
        comment("ngspice only: loss conductance 2*pi*f*C/Q follows the AC analysis frequency (hertz; 0 in other analyses)");
        element(element_name('C', k, "") + " " + p + " " + end + " " + num(a));
        element(element_name('B', k, "") + " " + p + " " + end + " I=" + num(c.two_pi * a / b) + "*hertz*V(" + p +
                "," + end + ")");
        return true;
      case SpiceForm::series_rl:
        if (a == 0.0) {
          inductor(k, "", p, end, b);
        } else if (b == 0.0) {
          element(element_name('R', k, "") + " " + p + " " + end + " " + num(a));
        } else {
          element(element_name('R', k, "") + " " + p + " " + inner(k, 'a') + " " + num(a));
          element(element_name('L', k, "") + " " + inner(k, 'a') + " " + end + " " + num(b));
        }
        return true;
      case SpiceForm::series_rc:
        if (a == 0.0) {
          element(element_name('C', k, "") + " " + p + " " + end + " " + num(b));
        } else {
          element(element_name('R', k, "") + " " + p + " " + inner(k, 'a') + " " + num(a));
          element(element_name('C', k, "") + " " + inner(k, 'a') + " " + end + " " + num(b));
        }
        return true;
      case SpiceForm::parallel_rc:
        element(element_name('R', k, "") + " " + p + " " + end + " " + num(a));
        if (b != 0.0) element(element_name('C', k, "") + " " + p + " " + end + " " + num(b));
        return true;
      case SpiceForm::parallel_rl:
        element(element_name('R', k, "") + " " + p + " " + end + " " + num(a));
        inductor(k, "", p, end, b);
        return true;
      default:
        return fail(branch_id(k) + ": type code " + std::to_string(s.code) + " has no equivalent");
    }
  }

  bool ordinary(int k) {
    const SpiceSlot& s = c.slot[k];
    const std::string m = node(s.minus), p = node(s.plus);
    switch (form_of(s)) {
      case SpiceForm::signal_source:
        if (request.impedance) {
          comment("left out: the impedance run leaves the circuit's sources out");
          return true;
        }
        element(element_name('I', k, "") + " " + m + " " + p + " DC 0 AC " + num(s.value1) + " " + num(s.value2));
        return true;
      case SpiceForm::direct_source:
        if (request.impedance) {
          comment("left out: the impedance run leaves the circuit's sources out");
          return true;
        }
        any_idc = true;
        comment("acts in DC analyses only: ngspice's AC analysis leaves DC sources out, also at 0 Hz");
        element(element_name('I', k, "") + " " + m + " " + p + " DC " + num(s.value1));
        return true;
      case SpiceForm::voltage_controlled: {
        const SpiceSlot& d = c.slot[s.status];
        element(element_name('G', k, "") + " " + m + " " + p + " " + node(d.plus) + " " + node(d.minus) + " " +
                num(s.coef1));
        return true;
      }
      case SpiceForm::current_controlled: {
        if (sense[s.status].empty()) {
          comment("left out: its controlling branch " + std::to_string(s.status) + " carries no current");
          return true;
        }
        element(element_name('F', k, "") + " " + m + " " + p + " " + sense[s.status] + " " + num(s.coef1));
        return true;
      }
      default:
        break;
    }
    if (s.value1 == 0.0 && s.value2 == 0.0)
      return fail(branch_id(k) + ": both values are 0 (the circuit program's \"Zero Values\" caution)");
    if (writes_nothing(s)) {
      comment("left out: a zero value, no contribution at any frequency");
      return true;
    }
    if (s.plus == s.minus && !sensed[k]) {
      comment("left out: both ends at node " + m + ", no contribution at any frequency");
      return true;
    }
    if (!sensed[k]) return passive(k, node(s.minus));
    const std::string at = inner(k, 's');
    if (!passive(k, at)) return false;
    comment("senses the current of " + branch_id(k) + " for the current-controlled sources");
    element(sense[k] + " " + at + " " + node(s.minus) + " DC 0");
    return true;
  }

  // ---- macromodels ---------------------------------------------------------------------

  bool transformer(int j0) {
    // Slots in order: primary, secondary, the source across the primary, the source across the
    // secondary.
    const SpiceSlot &pri = c.slot[j0], &sec = c.slot[j0 + 1], &ps = c.slot[j0 + 2], &ss = c.slot[j0 + 3];
    // The links cross: the source at the primary is controlled by the secondary, and the other way
    // round.
    if (c.slot[j0 + 2].status != j0 + 1 || c.slot[j0 + 3].status != j0)
      return fail(branch_id(j0) + ": the transformer's sources are not linked as entry links them");
    if (ps.plus != pri.plus || ps.minus != pri.minus || ss.plus != sec.plus || ss.minus != sec.minus)
      return fail(branch_id(j0) + ": the transformer's slots do not share their terminals");
    // The solver's equations: I1 = (V1 + g2 V2) / (j w L1'), I2 = (V2 + g3 V1) / (j w L2'),
    // with L1', L2' the leakage inductances and g2, g3 the gains of the two sources.
    const double l1 = pri.value1, l2 = sec.value1;
    // The sources deliver current into their plus nodes, while the equations count current drawn
    // from them, hence the minus signs.
    const double g2 = -ps.coef1, g3 = -ss.coef1;
    const double kk = g2 * g3;
    // Coupled inductors are reciprocal: g2 / L2' = g3 / L1' (to the 8 digits of the file).
    const double lhs = g2 * l1, rhs = g3 * l2;
    // The first test is written as a negation so that a NaN is refused too. A product of 1 or more
    // would make 1 - kk zero or negative below. The second test compares with a relative tolerance
    // of 1e-6, which leaves room for the rounding of the stored digits.
    if (!(kk > 0.0 && kk < 1.0) || std::fabs(lhs - rhs) > 1.0E-6 * std::max(std::fabs(lhs), std::fabs(rhs)))
      return fail(branch_id(j0) + ": the transformer's values are not those of coupled inductors");
    // From leakage back to full inductance: with g2 * g3 = 0.25 and a leakage of 0.75 Hy, Lp is
    // 0.75 / 0.75 = 1 Hy and the coupling is 0.5.
    const double lp = l1 / (1.0 - kk), ls = l2 / (1.0 - kk), k = std::sqrt(kk);
    const std::string lpri = element_name('L', j0, "PRI"), lsec = element_name('L', j0, "SEC");
    const std::string n1 = node(pri.plus), n2 = node(pri.minus), n3 = node(sec.minus), n4 = node(sec.plus);
    comment("Pri. " + n1 + ", Prtn " + n2 + ", Srtn " + n3 + ", Sec. " + n4 + "; Lp " + num(lp) + " Hy, turns ratio " +
            num(std::sqrt(lp / ls)) + ", coupling " + num(k));
    element(lpri + " " + n1 + " " + n2 + " " + num(lp));
    // The coupling on the K card is written positive, so the polarity lies in the node order of
    // the secondary: the first nodes of the two inductors are in phase. As kk is positive, g2 and
    // g3 share their sign and testing one is enough.
    if (g2 > 0.0) {
      comment("secondary written Srtn to Sec.: its voltage Sec.-Srtn is of opposite sign to the primary's");
      element(lsec + " " + n3 + " " + n4 + " " + num(ls));
    } else {
      element(lsec + " " + n4 + " " + n3 + " " + num(ls));
    }
    element(element_name('K', j0, "") + " " + lpri + " " + lsec + " " + num(k));
    return true;
  }

  bool line_group(int j0) {
    const SpiceSlot &s0 = c.slot[j0], &s1 = c.slot[j0 + 1], &s2 = c.slot[j0 + 2];
    if (s1.plus != s0.plus || s2.plus != s1.minus || s2.minus != s0.minus)
      return fail(branch_id(j0) + ": the line's slots do not share their terminals");
    const double zo = s0.coef1;
    const double td = s0.coef2 / c.two_pi;  // phase per Hz over 2 pi: the delay
    const double sinh_al = s1.coef1, cosh_al = s1.coef2, alpha_l = s2.coef1;
    const bool no_loss = s1.value1 * s2.value1 == 0.0;  // no length or no attenuation
    const bool lossless = no_loss || (alpha_l - kLeastAttenuation < kLeastPaddedLoss && td != 0.0);
    if (zo == 0.0) return fail(branch_id(j0) + ": a line of Zo 0 has no equivalent");
    if (td == 0.0 && lossless) return fail(branch_id(j0) + ": a lossless line of no length has no equivalent");
    const std::string in = node(s0.plus), out = node(s1.minus), comn = node(s0.minus);
    const double metres = s1.value1 * kMetresPerInch;
    comment("In " + in + ", Out " + out + ", Comn " + comn + "; Zo " + num(zo) + " Ohm, delay " + num(td) +
            " s, loss " + num(alpha_l - kLeastAttenuation) + " Np");
    if (metres != 0.0)
      comment("distortionless line per metre: R=" + num((alpha_l - kLeastAttenuation) * zo / metres) +
              " L=" + num(zo * td / metres) + " G=" + num((alpha_l - kLeastAttenuation) / zo / metres) +
              " C=" + num(td / zo / metres) + " LEN=" + num(metres));
    std::string line_in = in;
    if (lossless && !no_loss)
      comment("loss " + num(alpha_l - kLeastAttenuation) + " Np left out: below " + num(kLeastPaddedLoss) +
              ", a pad of resistors would cost ngspice more digits than the loss");
    if (!lossless) {
      // R/L = G/C: the loss does not depend on frequency, so the line is a lossless line
      // behind a resistive pad of the same Zo and the line's attenuation. ngspice's LTRA
      // has no RLGC case.
      comment("matched pad of the line's attenuation (series Zo*sinh(al), shunts Zo/tanh(al/2)), then the lossless line");
      line_in = td == 0.0 ? out : inner(j0, 'a');
      const double rs = zo * sinh_al, rp = zo * (cosh_al + 1.0) / sinh_al;
      element(element_name('R', j0, "SER") + " " + in + " " + line_in + " " + num(rs));
      element(element_name('R', j0, "SH1") + " " + in + " " + comn + " " + num(rp));
      element(element_name('R', j0, "SH2") + " " + line_in + " " + comn + " " + num(rp));
    }
    if (td != 0.0)
      element(element_name('T', j0, "") + " " + line_in + " " + comn + " " + out + " " + comn + " Z0=" + num(zo) +
              " TD=" + num(td));
    return true;
  }

  bool transistor(int j0) {
    // Slots in order: hie, its capacitance, the collector source, the output resistance.
    const SpiceSlot &rb = c.slot[j0], &cb = c.slot[j0 + 1], &src = c.slot[j0 + 2], &ro = c.slot[j0 + 3];
    // The source must be controlled by the group's first slot, whose current is the Ib that the F
    // card multiplies.
    if (src.status != j0) return fail(branch_id(j0) + ": the transistor's source is not linked to its hie");
    if (cb.plus != rb.plus || cb.minus != rb.minus || src.minus != rb.minus || ro.plus != src.plus ||
        ro.minus != src.minus)
      return fail(branch_id(j0) + ": the transistor's slots do not share their terminals");
    const std::string b = node(rb.plus), e = node(rb.minus), col = node(src.plus);
    const std::string vb = element_name('V', j0, "IB");
    comment("Base " + b + ", Emit " + e + ", Coll " + col + "; hie, its capacitance, hfe*Ib collector to emitter, 1/hoe");
    // The 0 V source is in series with hie alone. The capacitance joins the base ahead of it, so
    // its current does not count towards Ib.
    element(vb + " " + b + " " + inner(j0, 's') + " DC 0");
    element(element_name('R', j0, "HIE") + " " + inner(j0, 's') + " " + e + " " + num(rb.value1));
    if (cb.value1 != 0.0) element(element_name('C', j0, "HIE") + " " + b + " " + e + " " + num(cb.value1));
    // The F card draws current from the collector to the emitter, while the slot's source delivers
    // into the collector; a coefficient of -100 therefore becomes a gain of 100.
    element(element_name('F', j0, "") + " " + col + " " + e + " " + vb + " " + num(-src.coef1));
    // coef1 is the output conductance; at 0 the resistance would be infinite, so the element is
    // left out.
    if (ro.coef1 != 0.0) element(element_name('R', j0, "HOE") + " " + col + " " + e + " " + num(1.0 / ro.coef1));
    return true;
  }

  bool amplifier(int j0) {
    // Slots in order: +In resistance, -In resistance, output resistance, and the sources
    // controlled by +In and by -In.
    const SpiceSlot &ip = c.slot[j0], &in = c.slot[j0 + 1], &ro = c.slot[j0 + 2], &gp = c.slot[j0 + 3],
                    &gn = c.slot[j0 + 4];
    if (gp.status != j0 || gn.status != j0 + 1)
      return fail(branch_id(j0) + ": the amplifier's sources are not linked as entry links them");
    if (in.minus != ip.minus || ro.minus != ip.minus || gp.plus != ro.plus || gp.minus != ip.minus ||
        gn.plus != ro.plus || gn.minus != ip.minus)
      return fail(branch_id(j0) + ": the amplifier's slots do not share their terminals");
    // One G card driven by the difference of the inputs can replace the two sources only if their
    // gains are exactly opposite and their corners equal. The sign of the corner value is ignored
    // here as in per_hz.
    if (gn.coef1 != -gp.coef1 || std::fabs(gn.coef2) != std::fabs(gp.coef2))
      return fail(branch_id(j0) + ": the amplifier's two inputs differ in gain or corner");
    const std::string np = node(ip.plus), nn = node(in.plus), out = node(ro.plus), comn = node(ip.minus);
    const double per_hz = std::fabs(gp.coef2);  // 1/fc
    comment("+In " + np + ", -In " + nn + ", Out " + out + ", Comn " + comn + "; A/Rout " + num(gp.coef1) +
            " mho" + (per_hz != 0.0 ? ", pole at " + num(1.0 / per_hz) + " Hz" : ""));
    element(element_name('R', j0, "INP") + " " + np + " " + comn + " " + num(ip.value1));
    element(element_name('R', j0, "INN") + " " + nn + " " + comn + " " + num(in.value1));
    element(element_name('R', j0, "OUT") + " " + out + " " + comn + " " + num(ro.value1));
    // No corner: the source reads the inputs directly. An A of 1e5 with 100 Ohm at the output
    // gives 1000 mho, and that current through the 100 Ohm restores the gain of 1e5.
    if (per_hz == 0.0) {
      element(element_name('G', j0, "") + " " + comn + " " + out + " " + np + " " + nn + " " + num(gp.coef1));
      return true;
    }
    // V(pole) = (V(+In) - V(-In)) / (1 + j f/fc): 1 mho into 1 Ohm parallel 1/(2 pi fc).
    const std::string pole = inner(j0, 'p');
    comment("single pole: V(" + pole + ") = (V(+In)-V(-In))/(1+j*f/fc)");
    element(element_name('G', j0, "POLE") + " 0 " + pole + " " + np + " " + nn + " 1");
    element(element_name('R', j0, "POLE") + " " + pole + " 0 1");
    // 1/(2 pi fc) farads have a reactance of 1 Ohm at fc, equal to the parallel resistor: for fc =
    // 10 Hz this is 0.1 / 6.283 = 0.0159 F.
    element(element_name('C', j0, "POLE") + " " + pole + " 0 " + num(per_hz / c.two_pi));
    element(element_name('G', j0, "") + " " + comn + " " + out + " " + pole + " 0 " + num(gp.coef1));
    return true;
  }

  // The elements of the macromodel group at j0, by its row's form.
  bool group(int j0) {
    switch (form_of(c.slot[j0])) {
      case SpiceForm::transformer: return transformer(j0);
      case SpiceForm::line: return line_group(j0);
      case SpiceForm::transistor: return transistor(j0);
      case SpiceForm::amplifier: return amplifier(j0);
      default: return fail(branch_id(j0) + ": type code " + std::to_string(c.slot[j0].code) + " has no equivalent");
    }
  }

  // ---- the whole circuit ---------------------------------------------------------------

  // Every slot of a group in place, and all of its slots in or all out.
  bool group_state(int j0, int size, bool& in) {
    int taking = 0;
    for (int j = j0; j < j0 + size; ++j) {
      // The range test stands first, so a group cut off by the end of the table is refused before
      // any slot past it is read.
      if (j > c.count || c.slot[j].kind != c.slot[j0].kind || c.slot[j].position != j - j0)
        return fail(branch_id(j0) + ": a macromodel's slots are not in their order");
      if (c.slot[j].takes_part) ++taking;
      // A zero value matters only in a slot that takes part; an open group with one is simply left
      // out.
      if (c.slot[j].takes_part && !c.slot[j].convertible)
        return fail(branch_id(j) + ": a value of 0 that the circuit program cannot solve with");
    }
    // The equivalents stand for whole groups, so a group with some slots open has none. `in` is
    // set only when this check passes.
    if (taking != 0 && taking != size) return fail(branch_id(j0) + ": a macromodel that is partly open");
    in = taking == size;
    return true;
  }

  void left_out(int k) {
    const SpiceSlot& s = c.slot[k];
    std::string why = "open";
    if (zenta::is_dependent_slot(s.code)) {
      if (s.kind == zenta::kOrdinary && std::abs(s.status) > c.count) why = "its controlling branch is missing";
      else if (s.status > 0) why = "its controlling branch is open";
      else why = "open, or excluded by the circuit check (controlling branch open or not passive)";
    }
    comment("left out: " + why);
  }

  bool branches() {
    for (int k = 1; k <= c.count; ++k) {
      const SpiceSlot& s = c.slot[k];
      if (s.position != 0) return fail(branch_id(k) + ": a macromodel slot outside its group");
      const int size = zenta::group_size(s.kind);
      comment(std::to_string(k) + (size > 1 ? "-" + std::to_string(k + size - 1) : "") + " " + s.name + ": " +
              type_label(s) +
              (s.kind == zenta::kOrdinary ? ", nodes " + std::to_string(s.plus) + " " + std::to_string(s.minus) +
                                            ", values " + num(s.value1) + " " + num(s.value2)
                                      : ""));
      if (s.kind == zenta::kOrdinary) {
        if (!s.takes_part) {
          left_out(k);
          continue;
        }
        if (!s.convertible) return fail(branch_id(k) + ": a value of 0 that the circuit program cannot solve with");
        if (!ordinary(k)) return false;
        continue;
      }
      bool in = false;
      if (!group_state(k, size, in)) return false;
      if (!in) {
        comment("left out: open");
      } else {
        if (!group(k)) return false;
      }
      k += size - 1;
    }
    return true;
  }

  // The sense sources, named before any element so that a source may read a branch that
  // comes after it.
  void plan_senses() {
    for (int k = 1; k <= c.count; ++k) {
      const SpiceSlot& s = c.slot[k];
      if (s.kind != zenta::kOrdinary || form_of(s) != SpiceForm::current_controlled || !s.takes_part) continue;
      const int d = s.status;
      const SpiceSlot& ctl = c.slot[d];
      if (ctl.kind != zenta::kOrdinary || ctl.row == nullptr || !ctl.row->passive || !ctl.convertible ||
          writes_nothing(ctl))
        continue;
      if (!sensed[d]) {
        sensed[d] = true;
        sense[d] = element_name('V', d, "I");
      }
    }
  }

  // The columns printed for the node, as ngspice names them.
  std::vector<std::string> columns() const {
    const std::string n = std::to_string(request.node);
    if (request.impedance) return {"vm(" + n + ")", "vp(" + n + ")", "vr(" + n + ")", "vi(" + n + ")"};
    return {"vm(" + n + ")", "vdb(" + n + ")", "vp(" + n + ")"};
  }

  void print_card() {
    std::string card = ".print ac";
    for (const std::string& col : columns()) card += " " + col;
    line(card);
  }

  // A log sweep of no whole number of points per decade or octave: ngspice's .ac has no
  // such form, so a control script solves each point and gathers them into one table.
  void point_script(const SpiceSweep& sw) {
    comment("ratio " + num(-sw.freq_step) + " is no whole number of points per decade or octave:");
    comment("ngspice only: the control script solves each point and prints them as one table");
    std::vector<std::string> vectors;
    for (const std::string& col : columns()) {
      std::string v = col;
      for (char& ch : v)
        if (ch == '(') ch = '_';
      v.erase(v.find(')'));
      vectors.push_back(v);
    }
    line(".control");
    line("set numdgt=15");
    const std::string count = std::to_string(sw.count);
    line("let frequency = vector(" + count + ")");
    for (const std::string& v : vectors) line("let " + v + " = vector(" + count + ")");
    line("let zi = 0");
    constexpr int kPerLine = 8;
    for (int i = 1; i <= sw.count; i += kPerLine) {
      std::string each = "foreach zf";
      for (int j = i; j < i + kPerLine && j <= sw.count; ++j) each += " " + num(sw.freq[j]);
      line(each);
      line("  ac lin 1 $zf $zf");
      line("  let const.frequency[const.zi] = $zf");
      const std::vector<std::string> cols = columns();
      for (std::size_t j = 0; j < cols.size(); ++j) line("  let const." + vectors[j] + "[const.zi] = " + cols[j]);
      line("  let const.zi = const.zi + 1");
      line("end");
    }
    line("setplot const");
    std::string print = "print frequency";
    for (const std::string& v : vectors) print += " " + v;
    line(print);
    line(".endc");
  }

  // Points per decade (or octave) of a ratio when it is a whole number, else 0.
  static double whole_per(double span, double ratio) {
    const double per = std::log(span) / std::log(ratio);
    const double whole = std::round(per);
    return whole >= 1.0 && std::fabs(per - whole) <= 1.0E-9 * whole ? whole : 0.0;
  }

  void analysis() {
    const SpiceSweep& sw = request.sweep;
    const std::string n = std::to_string(request.node);
    line("");
    if (sw.count == 0) {
      comment("no analysis: the circuit program starts with no frequency points; give zentaplot --fre");
      net.warnings += "no --fre: the netlist has no .ac card (the circuit program starts with no sweep)\n";
      return;
    }
    comment("the circuit program's sweep: " + std::to_string(sw.count) + " points from " + num(sw.freq[1]) + " Hz");
    if (request.impedance) comment("impedance at node " + n + ": |Z|, phase (radians), R and X");
    else comment("response at node " + n + ": |V|, dB against 1 V, phase (radians)");
    int first = 1;
    if (sw.freq[1] == 0.0) {
      // A card of its own: where 0 Hz is singular to ngspice (a loop of inductors, shorts
      // there) only that point is lost.
      comment("0 Hz on a card of its own");
      line(".ac lin 1 0 0");
      first = 2;
    }
    const int left = sw.count - first + 1;
    // The ends are worked out, not accumulated: ngspice counts its points from them.
    if (left == 0) {
    } else if (sw.freq_step > 0.0) {
      const double start = sw.freq_min + (first - 1) * sw.freq_step;
      const double stop = sw.freq_min + (sw.count - 1) * sw.freq_step;
      line(".ac lin " + std::to_string(left) + " " + num(start) + " " + num(left == 1 ? start : stop));
    } else if (sw.freq_step < 0.0) {
      const double ratio = -sw.freq_step;
      if (const double dec = whole_per(10.0, ratio); dec != 0.0) {
        line(".ac dec " + num(dec) + " " + num(sw.freq_min) + " " + num(sw.freq_max));
      } else if (const double oct = whole_per(2.0, ratio); oct != 0.0) {
        line(".ac oct " + num(oct) + " " + num(sw.freq_min) + " " + num(sw.freq_max));
      } else {
        point_script(sw);
        return;
      }
    }
    print_card();
    line(".control");
    line("set numdgt=15");
    line(".endc");
  }

  // What the netlist says and warns about the 0 Hz point.
  void zero_hz_notes() {
    const SpiceSweep& sw = request.sweep;
    if (sw.count == 0 || sw.freq[1] != 0.0) return;
    if (any_idc)
      net.warnings += "the circuit program's 0 Hz point includes its DC sources; ngspice's AC analysis does not\n";
    if (any_inductor || any_line) {
      const std::string what = any_inductor && any_line ? "inductor and line" : any_inductor ? "inductor" : "line";
      comment("at 0 Hz the circuit program makes each " + what + " 1.0E6 mho; SPICE makes it a short");
      net.warnings += "at 0 Hz the circuit program makes each " + what +
                      " 1.0E6 mho; SPICE makes it a short, so ngspice's 0 Hz point differs\n";
    }
  }

  // ---- the operating point ---------------------------------------------------------------

  // Which plain inductors would close a loop of branches that are shorts to DC (inductors,
  // windings, lossy inductors, lossless lines): those become gyrators. The shorts that
  // cannot be written otherwise are joined first; a loop of them alone is warned about.
  void plan_dc_loops() {
    std::array<int, 41> group{};
    for (int n = 0; n <= 40; ++n) group[n] = n;
    auto find = [&group](int n) {
      while (group[n] != n) n = group[n] = group[group[n]];
      return n;
    };
    bool fixed_loop = false;
    auto join = [&](int a, int b) {
      if (a < 0 || a > 40 || b < 0 || b > 40) return true;
      a = find(a), b = find(b);
      if (a == b) return false;
      group[a] = b;
      return true;
    };
    for (int k = 1; k <= c.count; ++k) {
      const SpiceSlot& s = c.slot[k];
      if (!s.takes_part) continue;
      const SpiceForm f = form_of(s);
      if (s.position == 0 && f == SpiceForm::transformer && k + 3 <= c.count) {
        fixed_loop |= !join(s.plus, s.minus);
        fixed_loop |= !join(c.slot[k + 1].plus, c.slot[k + 1].minus);
      } else if (s.position == 0 && f == SpiceForm::line && k + 2 <= c.count) {
        const bool lossless = c.slot[k + 1].value1 * c.slot[k + 2].value1 == 0.0 ||
                              c.slot[k + 2].coef1 - kLeastAttenuation < kLeastPaddedLoss;
        if (lossless && s.coef2 != 0.0) fixed_loop |= !join(s.plus, c.slot[k + 1].minus);
      } else if (s.kind == zenta::kOrdinary && f == SpiceForm::lossy_inductor && s.plus != s.minus) {
        fixed_loop |= !join(s.plus, s.minus);
      }
    }
    for (int k = 1; k <= c.count; ++k) {
      const SpiceSlot& s = c.slot[k];
      if (!s.takes_part || s.kind != zenta::kOrdinary) continue;
      const SpiceForm f = form_of(s);
      const bool shorts = f == SpiceForm::inductor || f == SpiceForm::parallel_rl ||
                          (f == SpiceForm::series_rl && s.value1 == 0.0);
      if (shorts && (s.plus != s.minus || sensed[k]) && !join(s.plus, s.minus)) gyrate[k] = true;
    }
    if (fixed_loop)
      net.warnings += "windings, lossy inductors or lines form a loop of DC shorts: ngspice's operating point "
                      "before the AC analysis may be singular\n";
  }

  bool write() {
    if (request.node < 1 || request.node > c.node_count)
      return fail("node " + std::to_string(request.node) + " is not a node of the circuit (1 to " +
                  std::to_string(c.node_count) + ")");
    name_groups();
    std::string title = "ZENTA circuit " + request.source_name;
    if (!c.remarks.empty()) title += ": " + c.remarks;
    line(title);
    comment("written by zentaplot --spice from " + request.source_name +
            "; node numbers are the circuit's own (0 = reference)");
    comment("ZENTA sources deliver their current into their plus node: I, G and F cards name the minus node first");
    if (op_mode) {
      comment("B (ngspice's hertz) or T elements: ngspice solves an operating point before the AC analysis;");
      comment("each node has a DC path for it, and no loop of inductors is a loop of DC shorts");
    } else {
      comment("a linear network: no operating point is needed before the AC analysis");
      comment("ngspice only: .options noopac");
      line(".options noopac");
    }
    std::string injection;
    if (request.impedance) injection = reserve("I_ZIN", 0);
    plan_senses();
    if (op_mode) plan_dc_loops();
    line("");
    if (!branches()) return false;
    if (op_mode) {
      line("");
      comment("ngspice only (ac=): DC paths for the operating point, " + num(kDcPathOhms) + " Ohm there and " +
              num(kDcPathAcOhms) + " Ohm in the AC analysis");
      for (int n = 1; n <= c.node_count; ++n)
        if (node_used[n]) dc_path(reserve("R_DC" + std::to_string(n), 0), std::to_string(n));
    }
    if (!node_used[0]) return fail("no branch that takes part reaches node 0, the reference");
    if (!node_used[request.node])
      return fail("node " + std::to_string(request.node) + " is reached by no branch that takes part");
    if (request.impedance) {
      line("");
      comment("impedance run: 1 A into node " + std::to_string(request.node));
      element(injection + " 0 " + node(request.node) + " DC 0 AC 1");
    }
    analysis();
    zero_hz_notes();
    const SpiceSweep& sw = request.sweep;
    const bool zero = sw.count > 0 && sw.freq[1] == 0.0, other = sw.count > (zero ? 1 : 0);
    const int at = request.node;
    if ((other && c.floating[at]) || (zero && c.floating_at_zero[at])) {
      const std::string where = other && c.floating[at] ? "" : " at 0 Hz";
      comment("node " + std::to_string(at) + " floats" + where + ": the circuit program cannot solve this circuit there");
      net.warnings += "node " + std::to_string(at) + " floats" + where +
                      " (no element joins it to node 0): the circuit program cannot solve this circuit there, "
                      "so ngspice's answer has nothing to agree with\n";
    }
    line(".end");
    return true;
  }
};

}  // namespace

bool build_netlist(const SpiceCircuit& circuit, const NetlistRequest& request, Netlist& netlist, std::string& error) {
  netlist = Netlist{};
  Writer w(circuit, request, netlist);
  if (w.write() && w.nonlinear) {
    // Written again for the operating point that ngspice then solves.
    netlist = Netlist{};
    Writer op(circuit, request, netlist);
    op.op_mode = true;
    if (op.write()) return true;
    error = op.error;
  } else if (w.error.empty()) {
    return true;
  } else {
    error = w.error;
  }
  netlist = Netlist{};
  return false;
}

}  // namespace zp
