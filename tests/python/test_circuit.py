"""Circuits read, entered, listed and written: against ZENTA's own screens and files and
zentaplot's CSV for the worked examples' circuits."""
import math
import subprocess

import pytest

import zenta
from example_circuits import make_circuits, read_csv, same_doubles, zentaplot

SWEEP = "10,100M,-120"


@pytest.fixture(scope="module")
def examples(bin_dir, source_dir, tmp_path_factory):
    return make_circuits(bin_dir, source_dir, tmp_path_factory.mktemp("examples"))


def screen_lines(screen):
    return {line.strip() for line in screen.splitlines()}


def test_every_example_solves_to_zentaplots_csv(examples, bin_dir, tmp_path):
    columns = {"frequency_Hz": "freq", "output_V": "mag", "dB": "db", "phase_deg": "phase_deg",
               "group_delay_s": "group_delay", "exact_group_delay_s": "exact_group_delay"}
    for example, (path, _) in examples.items():
        if example == "quarter_wave_stub":
            continue  # no source: its impedance alone (below)
        run = zentaplot(bin_dir, path, "--fre", SWEEP, "--no-svg", "-o", tmp_path / example, cwd=tmp_path)
        assert run.returncode == 0, run.stderr
        header, rows = read_csv(tmp_path / f"{example}.csv")
        assert header == list(columns)
        response = zenta.read_circuit(str(path)).solve(fre=SWEEP)
        assert len(response) == len(rows) == 120
        for k, (name, attribute) in enumerate(columns.items()):
            assert same_doubles(getattr(response, attribute), [row[k] for row in rows]), (example, name)


def test_impedance_matches_zentaplots_csv(examples, bin_dir, tmp_path):
    path = examples["quarter_wave_stub"][0]
    run = zentaplot(bin_dir, path, "--fre", "96M,104M,1M", "--node", 1, "--imp", "--no-svg", "-o", tmp_path / "z",
                    cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    header, rows = read_csv(tmp_path / "z.csv")
    assert header == ["frequency_Hz", "Z_magnitude_Ohm", "phase_deg", "Z_real_Ohm", "Z_imaginary_Ohm"]
    z = zenta.read_circuit(str(path)).impedance(fre=(96e6, 104e6, 1e6), node=1)
    for k, attribute in enumerate(["freq", "mag", "phase_deg", "r", "x"]):
        assert same_doubles(getattr(z, attribute), [row[k] for row in rows]), attribute
    assert (z.z.real == z.r).all() and (z.z.imag == z.x).all()


@pytest.mark.parametrize("example, kind, sweep, node", [
    ("rlc_bandpass", "solve", "9K,11K,100", None),
    ("opamp_lowpass", "solve", "10,100K,-5", None),
    ("transformer", "solve", "10,100K,-9", 1),
    ("ce_amplifier", "solve", "100,100M,-7", 1),
    ("quarter_wave_stub", "impedance", "96M,104M,1M", 1),
])
def test_table_rows_are_those_zenta_prints(examples, example, kind, sweep, node):
    path, screen = examples[example]
    circuit = zenta.read_circuit(str(path))
    if example == "ce_amplifier":
        response = circuit.solve(fre=sweep, node=node, ref=10e-3)  # its session's dbr 10m
    elif kind == "solve":
        response = circuit.solve(fre=sweep, node=node)
    else:
        response = circuit.impedance(fre=sweep, node=node)
    rows = response.table()
    assert len(rows) == len(response) > 0
    printed = screen_lines(screen)
    missing = [row for row in rows if row.strip() not in printed]
    assert not missing, f"not on ZENTA's screen: {missing[:3]}"


def test_entered_circuit_is_the_one_zenta_enters(examples, bin_dir, tmp_path):
    """The example circuits entered in Python: the same branch list, the same written file but
    for its time stamp, and ZENTA's rea reads it back to the same table."""
    entries = {
        "rlc_bandpass": [("SIG1", 1, 0, "1m"), ("R1", 1, 0, "15K"), ("L1", 1, 0, 10e-3), ("C1", 1, 0, "25.330296n")],
        "opamp_lowpass": [("SIG1", 1, 0, 100e-6), ("R1", 1, 0, 10e3), ("P2", 1, 2, "100K", "1.5915494n"),
                          ("OP1", 0, 1, 2, 0, 100, 10, "1M", 100)],
        "transformer": [("SIG1", 1, 0, "1.6666667m"), ("R1", 1, 0, 600), ("T1", 1, 0, 0, 2, 1, 2, 0.998, 1),
                        ("R2", 2, 0, 150)],
        "ce_amplifier": [("SIG1", 1, 0, "10u"), ("R1", 1, 0, "1K"), ("R2", 1, 0, "47K"),
                         ("Q1", 1, 0, 2, 100, "1M", "1m", "10u"), ("R3", 2, 0, "4.7K")],
    }
    for example, branches in entries.items():
        path, _ = examples[example]
        read = zenta.read_circuit(str(path))
        c = zenta.Circuit()
        c.remarks = read.remarks
        for branch in branches:
            c.add(*branch)
        assert c.branches == read.branches, example
        assert c.node_count == read.node_count
        written = tmp_path / f"{path.stem}.ZCI"
        c.write(str(written))
        assert c.name == path.stem
        ours, theirs = written.read_bytes().split(b"\r\n"), path.read_bytes().split(b"\r\n")
        # Line 1 holds the counts, then the time stamp of entry, then the remarks.
        assert ours[0][:20] == theirs[0][:20] and ours[0][-48:] == theirs[0][-48:] and ours[1:] == theirs[1:], example
    # ZENTA's rea of the file written here, and its prf.
    subprocess.run([str(bin_dir / "zentacfg")], cwd=tmp_path, check=True, stdout=subprocess.DEVNULL)
    typed = "rea RLCBANDP\nfre 9K,11K,100\nprf\nexi\n"
    screen = subprocess.run([str(bin_dir / "zenta")], cwd=tmp_path, input=typed, capture_output=True, text=True,
                            check=False, env={"PATH": str(bin_dir)}).stdout
    rows = zenta.read_circuit(str(tmp_path / "RLCBANDP.ZCI")).solve(fre="9K,11K,100").table()
    assert rows and all(row.strip() in screen_lines(screen) for row in rows), screen[-2000:]


def test_spice_netlist_is_zentaplots(examples, bin_dir, tmp_path):
    path = examples["opamp_lowpass"][0]
    run = zentaplot(bin_dir, "--spice", path, "--fre", "10,100K,-5", "--node", 2, "-o", tmp_path / "op.cir", cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    circuit = zenta.read_circuit(str(path))
    assert circuit.to_spice(fre="10,100K,-5", node=2) == (tmp_path / "op.cir").read_text()
    assert ".ac" not in circuit.to_spice()


def test_entry_refusals_leave_the_circuit_as_it_was():
    c = zenta.Circuit()
    c.add("SIG1", 1, 0, "1m")
    c.add("R1", 1, 0, "1K")
    before = c.branches
    refusals = [
        (("X1", 1, 0, 5), zenta.Error, "Branch type unrecognized"),
        (("R2", 1, 0, 0), zenta.Error, "One or both values zero"),
        (("R2", 1, 41, 5), zenta.Error, "Node numbers must be within 0 to 40"),
        (("R2", -1, 0, 5), zenta.Error, "Node numbers must be within 0 to 40"),
        (("R2", 2, 2, 5), zenta.Error, "Entered Nodes may not be equal"),
        (("R2", 10**30, 0, 5), zenta.Error, "Node numbers must be within 0 to 40"),
        (("R2", 1, 0, 1 / 3), zenta.Error, "8 significant digits"),
        (("R2", 1, 0, math.nan), zenta.Error, "NaN"),
        (("R2", 1, 0, math.inf), zenta.Error, "infinity"),
        (("R2", 1, 0, "1,5"), zenta.Error, "separator"),
        (("T1", 1, 0, 0, 2, 1, 2, 0.9995, 1), zenta.Error, "Coefficient of Coupling"),
        (("T1", 1, 0, 0, 2, 0, 2, 0.5, 1), zenta.Error, "One or both values zero"),
        (("END", 1, 0, 5), zenta.Error, "Branch type unrecognized"),
        (("R1234567890", 1, 0, 5), zenta.Error, "1 to 8 characters"),
        (("R 2", 1, 0, 5), zenta.Error, "one word"),
        (("R2", 1.5, 0, 5), TypeError, "a node is an int"),
        (("R2", True, 0, 5), TypeError, "not a bool"),
        (("R2", 1, 0, [5]), TypeError, "a value is a number or text"),
        (("R2", 1, 0), TypeError, "give 2 nodes"),
        (("R2", 1, 0, 1, 2, 3), TypeError, "give 2 nodes"),
        (("OP1", 0, 1, 2), TypeError, "give 4 nodes"),
    ]
    for args, error, words in refusals:
        with pytest.raises(error, match=words):
            c.add(*args)
        assert c.branches == before, args
    with pytest.raises(TypeError):
        c.add(5, 1, 0, 1)
    c.add("R2", 1, 0, "2K")  # the circuit still takes entries
    assert len(c.branches) == 3


def test_circuit_settings_and_empty_circuit(tmp_path):
    c = zenta.Circuit()
    assert (c.name, c.remarks, c.node_count, c.branches) == ("", "", 0, [])
    for call in (lambda: c.solve(fre="10,1K,10"), lambda: c.write(str(tmp_path / "E.ZCI")), lambda: c.to_spice()):
        with pytest.raises(zenta.Error, match="no branches"):
            call()
    c.remarks = "a remark"
    c.name = "NAMED"
    assert (c.remarks, c.name) == ("a remark", "NAMED")
    with pytest.raises(zenta.Error, match="48"):
        c.remarks = "x" * 49
    with pytest.raises(zenta.Error, match="8"):
        c.name = "x" * 9
    c.add("SIG1", 2, 0, "1m")
    c.add("G1", 1, 0, "1m", "R9")  # its controlling branch is not in the circuit: the check says so
    assert c.cautions
    with pytest.raises(zenta.Error, match="cannot write"):
        c.write(str(tmp_path / "no" / "such" / "dir" / "X.ZCI"))


@pytest.mark.parametrize("content", [
    b"",
    b"garbage\r\n",
    b"\x00\xff" * 500,
    b"     4     9    36     3     1  2027remarks\r\n    10SIG1       1  0  1.0E-03\r\n",
    b"9" * 100000 + b"\r\n",
])
def test_damaged_circuit_files_are_refused(tmp_path, content):
    path = tmp_path / "BAD.ZCI"
    path.write_bytes(content)
    with pytest.raises(zenta.Error):
        zenta.read_circuit(str(path))


def test_unreadable_circuit_files_are_refused(tmp_path, examples):
    with pytest.raises(zenta.Error, match="cannot open"):
        zenta.read_circuit(str(tmp_path / "MISSING.ZCI"))
    with pytest.raises(zenta.Error):
        zenta.read_circuit(str(tmp_path))
    whole = examples["rlc_bandpass"][0].read_bytes()
    for cut in (len(whole) // 3, len(whole) - 10):
        (tmp_path / "CUT.ZCI").write_bytes(whole[:cut])
        with pytest.raises(zenta.Error, match="damaged"):
            zenta.read_circuit(str(tmp_path / "CUT.ZCI"))
    with pytest.raises(TypeError):
        zenta.read_circuit(5)


def test_solution_file_table_is_the_one_zenta_printed(examples, bin_dir, tmp_path):
    subprocess.run([str(bin_dir / "zentacfg")], cwd=tmp_path, check=True, stdout=subprocess.DEVNULL)
    (tmp_path / "RLCBANDP.ZCI").write_bytes(examples["rlc_bandpass"][0].read_bytes())
    typed = "rea RLCBANDP\nfre 9K,11K,100\nprf\nsav RLCS\nexi\n"
    screen = subprocess.run([str(bin_dir / "zenta")], cwd=tmp_path, input=typed, capture_output=True, text=True,
                            check=True).stdout
    rows = zenta.read_solution(str(tmp_path / "RLCS.ZSN")).table()
    assert len(rows) == 21 and all(row.strip() in screen_lines(screen) for row in rows)


def test_a_spice_netlist_reads_as_from_spice_writes_it(bin_dir, source_dir, tmp_path):
    netlist = source_dir / "tests/zentaplot/netlists/rc_ladder.cir"
    run = zentaplot(bin_dir, "--from-spice", netlist, "-o", tmp_path / "LADDER", cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    written = zenta.read_circuit(str(tmp_path / "LADDER.ZCI"))
    read = zenta.read_spice(str(netlist))
    assert read.branches == written.branches
    # Its .print ac vm(out) sets the node, as the map's "nod 3" line does.
    assert read.node_of_solution == 3
    assert read.solve(fre=SWEEP).db.tobytes() == written.solve(fre=SWEEP, node=3).db.tobytes()
    # The same map, but for the lines that name the circuit file (here none is written).
    def names(text):
        return [line for line in text.splitlines() if ".ZCI" not in line]
    assert names(read.spice_map) == names((tmp_path / "LADDER.map").read_text())


def test_a_netlist_outside_the_subset_is_refused_with_its_line(tmp_path):
    bad = tmp_path / "bad.cir"
    bad.write_text("title\nI1 0 1 AC 1\nR1 1 0 1k\nQ1 1 2 0 QMOD\n.end\n")
    with pytest.raises(zenta.Error, match=r"bad\.cir:4: Q1: a nonlinear device"):
        zenta.read_spice(str(bad))
