"""Each analysis against zentaplot's own files for the same circuit and options, its
refusals, the threads it runs on and the pictures it shows."""
import math
import threading

import pytest

import zenta
from example_circuits import make_circuits, read_csv, same_doubles, zentaplot

SWEEP = "9K,11K,100"
TOL = "R=1%,C=5%"


@pytest.fixture(scope="module")
def examples(bin_dir, source_dir, tmp_path_factory):
    return make_circuits(bin_dir, source_dir, tmp_path_factory.mktemp("examples"))


@pytest.fixture(scope="module")
def rlc(examples):
    return examples["rlc_bandpass"][0]


def run_zentaplot(bin_dir, tmp_path, *args):
    run = zentaplot(bin_dir, *args, "--no-svg", "-o", tmp_path / "out", cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    return run.stdout.splitlines()


def assert_columns_are_the_csvs(table, path):
    assert table.csv == path.read_text()
    header, rows = read_csv(path)
    assert table.columns == header
    assert len(table) == len(rows)
    for k, name in enumerate(header):
        cells = [row[k] for row in rows]
        column = table[name]
        if column.dtype.kind == "U":
            assert list(column) == cells, name
        else:
            assert same_doubles(column, cells), name


@pytest.mark.parametrize("example, node", [("rlc_bandpass", None), ("opamp_lowpass", 2)])
def test_sensitivities_are_zentaplots(examples, bin_dir, tmp_path, example, node):
    path = examples[example][0]
    extra = ["--node", node] if node else []
    lines = run_zentaplot(bin_dir, tmp_path, path, "--fre", SWEEP, "--sens", "--at", "10K", *extra)
    table = zenta.read_circuit(str(path)).sensitivity(fre=SWEEP, node=node, at=10e3)
    assert_columns_are_the_csvs(table, tmp_path / "out-sens.csv")
    assert table.ranked.splitlines() == lines[:-1]


def test_impedance_sensitivities_are_zentaplots(rlc, bin_dir, tmp_path):
    run_zentaplot(bin_dir, tmp_path, rlc, "--fre", SWEEP, "--sens", "--imp")
    table = zenta.read_circuit(str(rlc)).sensitivity(fre=(9e3, 11e3, 100), impedance=True)
    assert_columns_are_the_csvs(table, tmp_path / "out-sens.csv")
    assert "dR_ohm" in table


def test_worst_case_is_zentaplots(rlc, bin_dir, tmp_path):
    run_zentaplot(bin_dir, tmp_path, rlc, "--fre", SWEEP, "--tol", TOL, "--worst")
    c = zenta.read_circuit(str(rlc))
    table = c.worst_case(TOL, fre=SWEEP)
    assert_columns_are_the_csvs(table, tmp_path / "out-worst.csv")
    assert c.worst_case(TOL, fre=SWEEP, jobs=1).csv == c.worst_case(TOL, fre=SWEEP, jobs=4).csv == table.csv


@pytest.mark.parametrize("dist, seed", [("uniform", 1), ("gauss", 12345678901234567890)])
def test_monte_carlo_is_zentaplots(rlc, bin_dir, tmp_path, dist, seed):
    run_zentaplot(bin_dir, tmp_path, rlc, "--fre", SWEEP, "--tol", TOL, "--mc", 300, "--seed", seed, "--dist", dist,
                  "--mc-samples")
    c = zenta.read_circuit(str(rlc))
    table = c.monte_carlo(TOL, n=300, seed=seed, dist=dist, fre=SWEEP, samples=True)
    assert_columns_are_the_csvs(table, tmp_path / "out-mc.csv")
    assert table.samples == 300 and "db_300" in table
    one = c.monte_carlo(TOL, n=300, seed=seed, dist=dist, fre=SWEEP, samples=True, jobs=1)
    four = c.monte_carlo(TOL, n=300, seed=seed, dist=dist, fre=SWEEP, samples=True, jobs=4)
    assert one.csv == four.csv == table.csv


def test_yield_is_zentaplots(rlc, bin_dir, tmp_path):
    mask = tmp_path / "mask.csv"
    mask.write_text("frequency_Hz,db_min,db_max\n9500,12,\n10000,20,24.5\n10500,,17\n")
    lines = run_zentaplot(bin_dir, tmp_path, rlc, "--fre", SWEEP, "--tol", TOL, "--worst", "--mc", 400, "--mask", mask)
    c = zenta.read_circuit(str(rlc))
    from_file = c.yield_for(str(mask), TOL, n=400, fre=SWEEP, worst=True)
    from_rows = c.yield_for([(9500, 12, None), (10000, 20, 24.5), (10500, None, 17)], TOL, n=400, fre=SWEEP, worst=True)
    assert from_file.lines == from_rows.lines == lines[:2]
    assert_columns_are_the_csvs(from_rows, tmp_path / "out-mc.csv")
    # The yield line's numbers: "yield 87.5 % (350 of 400), 95 % interval 83.9–90.4 %".
    words = lines[1].replace("(", "").replace(")", "").replace(",", "").split()
    assert (from_rows.met, from_rows.samples) == (int(words[3]), int(words[5]))
    low, high = from_rows.interval
    assert f"{100 * low:.1f}\u2013{100 * high:.1f}" == words[9]
    assert from_rows.yield_fraction == from_rows.met / 400
    assert from_rows.worst_meets == lines[0].endswith("meets the mask")


def test_poles_and_zeros_are_zentaplots(examples, bin_dir, tmp_path):
    for example, node in (("rlc_bandpass", None), ("opamp_lowpass", 2)):
        path = examples[example][0]
        extra = ["--node", node] if node else []
        lines = run_zentaplot(bin_dir, tmp_path, path, "--pz", *extra)
        table = zenta.read_circuit(str(path)).poles_zeros(node=node)
        assert_columns_are_the_csvs(table, tmp_path / "out-pz.csv")
        assert table.lines == lines[:-1]
        assert table.kind == "poles_zeros" and list(table["kind"]).count("gain") == 1  # the attribute, then the column


def test_pictures_are_zentaplots(rlc, bin_dir, tmp_path):
    run = zentaplot(bin_dir, rlc, "--fre", SWEEP, "--sens", "--html", "--no-csv", "-o", tmp_path / "page", cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    table = zenta.read_circuit(str(rlc)).sensitivity(fre=SWEEP)
    assert table._repr_svg_() == (tmp_path / "page.svg").read_text()
    assert table._repr_html_() == (tmp_path / "page.html").read_text()
    response = zenta.read_circuit(str(rlc)).solve(fre=SWEEP)
    for picture in (response._repr_svg_(), response._repr_html_()):
        assert "<svg" in picture and picture.count("<svg") == picture.count("</svg>")


def test_calls_print_nothing(rlc, capfd, tmp_path):
    built = zenta.Circuit()
    built.add("SIG1", 1, 0, "1m")
    built.add("R1", 1, 0, "1K")
    with pytest.raises(zenta.Error):
        built.add("C1", 1, 0, 0)
    built.write(str(tmp_path / "P.ZCI"))
    built.to_spice(fre=SWEEP)
    c = zenta.read_circuit(str(rlc))
    c.solve(fre=SWEEP).table()
    c.impedance(fre=SWEEP)
    c.sensitivity(fre=SWEEP, at=1e4)
    c.worst_case(TOL, fre=SWEEP)
    c.yield_for([(1e4, 20, None)], TOL, n=50, fre=SWEEP)
    c.poles_zeros()
    out, err = capfd.readouterr()
    assert (out, err) == ("", "")


def test_monte_carlo_lets_other_threads_run(rlc):
    c = zenta.read_circuit(str(rlc))
    done = threading.Event()
    result = []

    def work():
        result.append(c.monte_carlo(TOL, n=100000, fre=SWEEP, jobs=1))
        done.set()

    thread = threading.Thread(target=work)
    thread.start()
    turns = 0
    while not done.is_set():
        turns += 1
        done.wait(0.001)
    thread.join()
    assert result and result[0].samples == 100000
    assert turns > 10  # the main thread ran while the samples were drawn


def test_analysis_refusals(rlc, tmp_path):
    c = zenta.read_circuit(str(rlc))
    (tmp_path / "bad.csv").write_text("frequency_Hz,db_min,db_max\nten,1,2\n")
    refusals = [
        (lambda: c.solve(fre="abc"), zenta.Error, "fre"),
        (lambda: c.solve(fre=None), zenta.Error, "fre"),
        (lambda: c.solve(fre=(10, 1, 5)), zenta.Error, "fre"),
        (lambda: c.solve(fre=(10, 1e6, -500)), zenta.Error, "200"),
        (lambda: c.solve(fre=(10, 1e6, math.nan)), zenta.Error, "NaN"),
        (lambda: c.solve(fre=(10, 10**400, -5)), zenta.Error, "fre"),
        (lambda: c.solve(fre=(10, 1e6)), TypeError, "fre"),
        (lambda: c.solve(fre=("10", 1e6, 5)), TypeError, "numbers"),
        (lambda: c.solve(fre=5), TypeError, "fre"),
        (lambda: c.solve(fre="1" * 100), zenta.Error, "48"),
        (lambda: c.solve(fre=SWEEP, node=0), zenta.Error, "node 0"),
        (lambda: c.solve(fre=SWEEP, node=99), zenta.Error, "node 99"),
        (lambda: c.solve(fre=SWEEP, node="1"), TypeError, ""),
        (lambda: c.solve(fre=SWEEP, node=2**70), TypeError, ""),
        (lambda: c.solve(fre=SWEEP, ref=-1), zenta.Error, "reference"),
        (lambda: c.solve(fre=SWEEP, ref=math.nan), zenta.Error, "reference"),
        (lambda: c.sensitivity(fre=SWEEP, at=-5), zenta.Error, "at"),
        (lambda: c.worst_case("R=abc", fre=SWEEP), zenta.Error, ""),
        (lambda: c.worst_case("", fre=SWEEP), zenta.Error, "tol"),
        (lambda: c.worst_case(TOL, fre=SWEEP, jobs=0), zenta.Error, "jobs"),
        (lambda: c.worst_case(5, fre=SWEEP), TypeError, ""),
        (lambda: c.monte_carlo(TOL, n=0, fre=SWEEP), zenta.Error, "samples"),
        (lambda: c.monte_carlo(TOL, n=10**7, fre=SWEEP), zenta.Error, "samples"),
        (lambda: c.monte_carlo(TOL, n=10, seed=-1, fre=SWEEP), zenta.Error, "seed"),
        (lambda: c.monte_carlo(TOL, n=10, seed=2**64, fre=SWEEP), zenta.Error, "seed"),
        (lambda: c.monte_carlo(TOL, n=10, dist="cauchy", fre=SWEEP), zenta.Error, "dist"),
        (lambda: c.monte_carlo(TOL, n=10, fre=SWEEP, jobs=5000), zenta.Error, "jobs"),
        (lambda: c.yield_for(str(tmp_path / "none.csv"), TOL, n=10, fre=SWEEP), zenta.Error, "cannot open"),
        (lambda: c.yield_for(str(tmp_path / "bad.csv"), TOL, n=10, fre=SWEEP), zenta.Error, ""),
        (lambda: c.yield_for([(1e4, 20)], TOL, n=10, fre=SWEEP), TypeError, "rows"),
        (lambda: c.yield_for([(1e4, "20", None)], TOL, n=10, fre=SWEEP), TypeError, "bound"),
        (lambda: c.yield_for([(math.nan, 1, 2)], TOL, n=10, fre=SWEEP), zenta.Error, ""),
        (lambda: c.yield_for(5, TOL, n=10, fre=SWEEP), TypeError, "mask"),
        (lambda: c.poles_zeros(node=7), zenta.Error, "node 7"),
        (lambda: c.to_spice(node="1"), TypeError, ""),
        (lambda: c.to_spice(fre="1,2"), zenta.Error, "fre"),
        (lambda: zenta.Circuit().poles_zeros(), zenta.Error, "no branches"),
        (lambda: c.solve(fre=SWEEP).z, zenta.Error, "impedance"),
        (lambda: c.sensitivity(fre=SWEEP)["no_such_column"], KeyError, "no_such_column"),
    ]
    for call, error, words in refusals:
        with pytest.raises(error, match=words):
            call()
    assert len(c.solve(fre=SWEEP)) == 21  # and the circuit still solves


def test_threads_sharing_a_circuit_get_the_serial_results(rlc):
    c = zenta.read_circuit(str(rlc))
    calls = [lambda: c.monte_carlo(TOL, n=2000, fre=SWEEP).csv, lambda: c.worst_case(TOL, fre=SWEEP).csv,
             lambda: c.sensitivity(fre="10,1M,-200").csv, lambda: c.solve(fre="10,1M,-150", node=1).table()]
    serial = [call() for call in calls]
    results = [None] * len(calls)

    def run(k):
        results[k] = calls[k]()

    threads = [threading.Thread(target=run, args=(k,)) for k in range(len(calls))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == serial
