// zenta.Circuit: read from a circuit file or entered branch by branch as ZENTA's add takes
// it, listed as lis lists it, written as wri writes it and as zentaplot's SPICE netlist.
#include <pybind11/stl.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdlib.h>

#include "circuit/branch_entry.h"
#include "circuit/branch_types.h"
#include "circuit/program.h"
#include "lib/fixed_format.h"
#include "python/circuit_box.h"
#include "zentaplot/numbers.h"
#include "zentaplot/spice_circuit.h"
#include "zentaplot/spice_netlist.h"
#include "zentaplot/text.h"

namespace py = pybind11;

namespace zpy {

namespace {

// Gives Python its Circuit class over the suite's own circuit. A box is made by one of the readers
// or by empty_circuit, and add_branch, the setters and write then change its circuit inside
// with_circuit, updating box.info only once the GIL is back and the suite has agreed. The
// properties answer from box.info and the stored map, so they don't wait for a running analysis.
// The suite reports a refusal as text, with an empty string for success, and raise_error turns
// that text into zenta.Error. box_of stands before the work that needs branches.
CircuitBox read_circuit(const std::string& path) {
  CircuitBox box;
  std::string message = zp::suite::load_circuit(path, box.circuit, box.info);
  if (!message.empty()) raise_error(message);
  return box;
}

// Fills spice_map besides the circuit and info, which no other maker of a box does, so the
// property is empty for circuits made in another way. A refusal throws before the box is returned,
// so Python never gets a half-read circuit.
CircuitBox read_spice(const std::string& path) {
  CircuitBox box;
  std::string message = zp::suite::load_spice(path, box.circuit, box.info, box.spice_map);
  if (!message.empty()) raise_error(message);
  return box;
}

// info is filled from the new circuit at once because the properties read info alone, and
// add_branch starts from a copy of it.
CircuitBox empty_circuit() {
  CircuitBox box;
  zp::suite::new_circuit(box.circuit);
  zp::suite::describe_circuit(box.circuit, box.info);
  return box;
}

// A number as the text ZENTA's entry reads back to the same double; refused where its
// reader would take another value (more than its 8 digits, NaN, infinities).
}  // namespace

// Writes the number in its shortest form and reads that text back with ZENTA's own reader,
// accepting it only if the same double returns. A third, for instance, needs more than 8 digits
// and is refused, not silently rounded.
std::string number_text(const std::string& what, double v) {
  const std::string text = zt::shortest_number(v);
  zp::TypedValue typed;
  // The finiteness test comes first so that neither NaN nor an infinity depends on what the reader
  // makes of its text. The comparison is exact on purpose: a tolerance would let a changed value
  // into the circuit.
  if (!std::isfinite(v) || !zp::read_typed_value(text, typed).empty() || typed.value != v)
    raise_error(what + ": " + (std::isfinite(v) ? text : std::string(std::isnan(v) ? "NaN" : "an infinity")) +
                " is not a value ZENTA's entry reads exactly (at most 8 significant digits); round it, or give it as "
                "text (\"1.5K\")");
  return text;
}

namespace {

// One answer field: an int (node) or a number or ZENTA's own text (value); None is blank.
std::string field_text(const std::string& what, py::handle value, bool node) {
  // A blank keeps its place between the commas, so None can skip one value and still give the
  // next.
  if (value.is_none()) return "";
  // Must come before the int test: Python's bool is a subclass of int, so True would pass there
  // and be entered as the text "True".
  if (py::isinstance<py::bool_>(value)) throw py::type_error(what + ": a number or text is needed, not a bool");
  // Digits as typed, however many: ZENTA's reader keeps an out-of-range node out of range.
  if (py::isinstance<py::int_>(value)) return py::str(value).cast<std::string>();
  if (py::isinstance<py::str>(value)) {
    const std::string text = value.cast<std::string>();
    // The fields are joined with commas later, so a comma inside one would push the fields after
    // it into the wrong places.
    if (text.find_first_of(",;/\r\n") != std::string::npos)
      raise_error(what + ": \"" + text + "\" holds a separator of ZENTA's fields (, ; /)");
    return text;
  }
  // Floats are taken for values only. A float given as a node falls through to the TypeError, even
  // a whole one such as 1.0.
  if (!node && py::isinstance<py::float_>(value)) return number_text(what, value.cast<double>());
  throw py::type_error(what + (node ? ": a node is an int" : ": a value is a number or text"));
}

void add_branch(CircuitBox& box, const std::string& name, const py::args& args) {
  // Checked before the name is used, since a macromodel's name shares its answer line with the
  // nodes and a comma or blank in it would be read as more fields.
  if (name.empty() || name.size() > 8 || name.find_first_of(",;/ \t\r\n") != std::string::npos)
    raise_error("\"" + name + "\": a branch name is one word of 1 to 8 characters, its type code first (R1, C2, OP1)");
  const zenta::Program& p = *box.circuit.program;
  // The type comes from the name and the program's configuration, and it decides how many nodes
  // and values the arguments must hold.
  const int type = zenta::recognise_type(p.config, zt::folded_name(name, 8));
  const zenta::BranchTypeTraits* row = zenta::branch_traits(type);
  if (type == 0 || row == nullptr) raise_error(name + ": Branch type unrecognized (its name begins with its type code)");
  const bool macromodel = !zenta::is_ordinary_type(type);
  const std::size_t nodes = macromodel ? static_cast<std::size_t>(row->nodes) : 2;
  const std::size_t most_values = macromodel ? 4 : 2;
  // At least one value is required. An ordinary branch thus takes 3 or 4 arguments, and a
  // macromodel of 4 nodes takes 5 to 8.
  if (args.size() < nodes + 1 || args.size() > nodes + most_values)
    throw py::type_error(name + ": give " + std::to_string(nodes) + " nodes and 1 to " + std::to_string(most_values) +
                         " values (" + std::to_string(args.size()) + " given)");
  std::vector<std::string> fields;
  for (std::size_t i = 0; i < args.size(); ++i)
    fields.push_back(field_text(name + (i < nodes ? " node " : " value ") + std::to_string(i < nodes ? i + 1 : i - nodes + 1),
                                args[i], i < nodes));
  // Pads the values left out with blanks, so that joined can index the full set. Nothing is cut,
  // because a longer list was refused above.
  fields.resize(nodes + most_values);
  auto joined = [&](std::size_t from, std::size_t count) {
    std::string s;
    for (std::size_t i = from; i < from + count; ++i) s += (i == from ? "" : ",") + fields[i];
    return s;
  };
  // The answers as typed at ZENTA's prompts: the type line, then its nodes and values.
  std::vector<std::string> answers;
  // A macromodel puts its nodes on the type line, an ordinary branch on a line of their own. With
  // four nodes 1, 0, 0, 2 the first answer for T1 is "T1,1,0,0,2", and two answers of two values
  // follow.
  if (macromodel) {
    answers = {name + "," + joined(0, nodes), joined(nodes, 2), joined(nodes + 2, 2)};
  } else {
    // For add("R1", 1, 0, "1K") the answers are "R1", "1,0" and "1K,", the last comma standing
    // before the blank second value.
    answers = {name, joined(0, 2), joined(2, 2)};
  }
  // A copy, because box.info may not be touched while the GIL is released. The suite writes its
  // cautions and the new description into the copy.
  zp::CircuitInfo info = box.info;
  const std::string message = with_circuit(box, [&] {
    const std::string said = zp::suite::add_branch(box.circuit, answers, info.cautions);
    if (said.empty()) zp::suite::describe_circuit(box.circuit, info);
    return said;
  });
  if (!message.empty()) raise_error(name + ": " + message);
  // Reached only when the branch was accepted, so a refused entry leaves the listed branches and
  // cautions as they were.
  box.info = info;
}

// The suite judges the text first, and info takes it only after that. The other order would show a
// refused remark in the property.
void set_remarks(CircuitBox& box, const std::string& text) {
  const std::string message = with_circuit(box, [&] { return zp::suite::set_remarks(box.circuit, text); });
  if (!message.empty()) raise_error(message);
  box.info.remarks = text;
}

void set_name(CircuitBox& box, const std::string& text) {
  const std::string message = with_circuit(box, [&] { return zp::suite::set_name(box.circuit, text); });
  if (!message.empty()) raise_error(message);
  box.info.name = text;
}

// Refuses a circuit without branches before a file is touched. The name is fetched inside the
// lock, right after the write that may change it, and reaches box.info once the GIL is held again.
void write(CircuitBox& box, const std::string& path) {
  box_of(box);
  std::string name;
  const std::string message = with_circuit(box, [&] {
    const std::string said = zp::suite::write_circuit(box.circuit, path);
    name = zp::suite_text(zt::trim_right(box.circuit.program->state.circuit_name));
    return said;
  });
  if (!message.empty()) raise_error(message);
  box.info.name = name;
}

// zentaplot --spice's netlist: the circuit goes through its file, as zentaplot reads it.
std::string to_spice(CircuitBox& box, const py::object& fre, std::optional<int> node, bool impedance) {
  box_of(box);
  namespace fs = std::filesystem;
  std::error_code ec;
  // A directory of its own, made afresh (mkdtemp), for the file.
  std::string made = (fs::temp_directory_path(ec) / "zenta-spice.XXXXXX").string();
  // mkdtemp replaces the X's in the buffer, so made holds the real directory name only after this
  // call.
  if (mkdtemp(made.data()) == nullptr) raise_error("cannot make a scratch directory for the netlist's circuit file");
  const fs::path dir = made;
  // The file is named after the circuit because source_name passes the same name on to the
  // netlist. An unnamed circuit goes under CIRCUIT.
  const std::string name = box.info.name.empty() ? "CIRCUIT" : box.info.name;
  const std::string path = (dir / (name + ".ZCI")).string();
  zp::SpiceCircuit circuit;
  zp::NetlistRequest request;
  zp::Netlist netlist;
  std::string error;
  std::string message = with_circuit(box, [&] {
    // As wri writes it, the circuit keeping its own name.
    zenta::Program& p = *box.circuit.program;
    // write_circuit gives the circuit its file's name, which an export must not do, so the name is
    // kept and put back right after the write, refused or not.
    const std::string kept_name = p.state.circuit_name;
    std::string said = zp::suite::write_circuit(box.circuit, path);
    p.state.circuit_name = kept_name;
    if (said.empty() && !zp::load_spice_circuit(path, circuit, error)) said = error;
    return said;
  });
  // Comes before the message is raised, because raise_error throws and would leave the directory
  // behind. A failed removal goes into ec and doesn't spoil the netlist.
  fs::remove_all(dir, ec);
  if (!message.empty()) raise_error(message);
  request.source_name = name + ".ZCI";
  request.impedance = impedance;
  // The default comes from the circuit as read back from the file, so the node and the netlist
  // rest on the same reading.
  request.node = node.value_or(circuit.node_count);
  if (!fre.is_none() && !zp::read_spice_sweep(sweep_text(fre), request.sweep, error)) raise_error(error);
  if (!zp::build_netlist(circuit, request, netlist, error)) raise_error(error);
  return netlist.text;
}

// Builds new dicts from info at each access, so changing them in Python doesn't change the
// circuit. It needs no lock, since it leaves box.circuit alone.
py::list branch_list(const CircuitBox& box) {
  py::list out;
  for (const zp::BranchLine& b : box.info.branches) {
    py::dict row;
    row["number"] = b.number;
    row["name"] = b.name;
    row["type"] = b.type;
    row["nodes"] = b.nodes;
    row["values"] = b.values;
    row["open"] = b.open;
    out.append(row);
  }
  return out;
}

}  // namespace

// The null test comes first because the last test reads through program. The same box is returned,
// so the call can stand inside an expression, as in circuit_of.
CircuitBox& box_of(CircuitBox& box) {
  if (!box.circuit.program || box.info.node_count < 1 || box.circuit.program->branches.count < 1)
    raise_error("the circuit has no branches: add them first (c.add(\"R1\", 1, 0, 1e3))");
  return box;
}

// Returns a reference into the Python object, not a copy. It is valid only while the caller keeps
// that object alive, and changes made through it are seen by Python.
zp::suite::Circuit& circuit_of(py::handle circuit) {
  if (!py::isinstance<CircuitBox>(circuit)) throw py::type_error("a zenta.Circuit is needed");
  return box_of(circuit.cast<CircuitBox&>()).circuit;
}

// Has to run before add_waveforms, which looks Circuit up in the module to add its time response
// methods.
void add_circuits(py::module_& m) {
  py::class_<CircuitBox> circuit(m, "Circuit",
                                 "A circuit as ZENTA holds it: read from a .ZCI file (zenta.read_circuit) or\n"
                                 "entered branch by branch (Circuit(), then add).");
  // The box is returned by value and moved into the Python object. That works because its mutex
  // sits behind a shared_ptr: a plain std::mutex member could not be moved.
  circuit.def(py::init(&empty_circuit), "An empty circuit, as ZENTA starts.")
      .def("add", &add_branch, py::arg("name"),
           "add(name, *nodes_and_values): enters one branch as ZENTA's add takes it.\n\n"
           "name begins with the type code (R1, C2, L3, SIG1, T1, Z1, Q1, OP1, ...). An ordinary\n"
           "branch takes its plus and minus node and one or two values; a macromodel its 3 or 4\n"
           "nodes and the values of its two value lines (2 + 2). A value is a number (ZENTA reads\n"
           "8 significant digits; more are refused) or ZENTA's text (\"1K\", \"10u\"); a dependent\n"
           "source's second value is its controlling branch's name. The entry's refusals raise\n"
           "zenta.Error with its message; the circuit check's cautions are in cautions.\n\n"
           "    c.add(\"R1\", 1, 0, 1e3); c.add(\"C1\", 1, 0, \"25n\"); c.add(\"T1\", 1, 0, 0, 2, 1, 2, 0.998, 1)")
      .def_property("name", [](const CircuitBox& b) { return b.info.name; }, &set_name,
                    "The circuit's name (its file's name once read or written), at most 8 characters.")
      .def_property("remarks", [](const CircuitBox& b) { return b.info.remarks; }, &set_remarks,
                    "The remark line (ZENTA's rem), at most 48 characters.")
      .def_property_readonly("node_count", [](const CircuitBox& b) { return b.info.node_count; },
                             "The number of nodes (the highest node number).")
      .def_property_readonly("node_of_solution", [](const CircuitBox& b) { return b.info.node_of_solution; },
                             "The node solved when none is given: the highest node, as ZENTA sets it.")
      .def_property_readonly("branches", &branch_list,
                             "What lis lists: one dict a branch (a macromodel group once) with number (its first\n"
                             "slot), name, type (three-letter code), nodes, values (with units) and open.")
      .def_property_readonly("spice_map", [](const CircuitBox& b) { return b.spice_map; },
                             "Read by read_spice: the table of SPICE node and element names against the\n"
                             "circuit's node numbers and branch names, the fre line of its .ac and the\n"
                             "import's warnings, as zentaplot --from-spice writes NAME.map; else empty.")
      .def_property_readonly("cautions", [](const CircuitBox& b) { return b.info.cautions; },
                             "What the circuit check wrote of the circuit, line by line.")
      .def("write", &write, py::arg("path"),
           "Writes the circuit file (.ZCI) as ZENTA's wri does; the circuit then takes the file's name.")
      .def("to_spice", &to_spice, py::arg("fre") = py::none(), py::arg("node") = py::none(), py::arg("impedance") = false,
           "The SPICE netlist of zentaplot --spice: fre the .ac sweep (none: no .ac line), node the\n"
           "node printed (default the highest), impedance a 1 A test current into it.")
      .def("__len__", [](const CircuitBox& b) { return b.info.branches.size(); }, "The number of branches listed.")
      .def("__repr__", [](const CircuitBox& b) {
        return "<zenta.Circuit " + (b.info.name.empty() ? std::string("(unnamed)") : b.info.name) + ": " +
               std::to_string(b.info.branches.size()) + " branches, " + std::to_string(b.info.node_count) + " nodes>";
      }, "The name and size of the circuit.");
  m.def("read_circuit", &read_circuit, py::arg("path"), "Reads and checks a circuit file (.ZCI) as ZENTA's rea does.");
  m.def("read_spice", &read_spice, py::arg("path"),
        "Reads a SPICE netlist as zentaplot --from-spice does: the subset the suite holds\n"
        "losslessly (R, C, L, I, G, F, K, T, a V behind a resistor, subcircuits, .param,\n"
        ".include, .ac); anything else raises zenta.Error with the line and the reason. The\n"
        "circuit's spice_map names its nodes and branches.");
  // Comes last, handing over the class object itself so that the analyses become methods of the
  // same Circuit.
  add_analyses(m, circuit);
}

}  // namespace zpy
