"""Waveforms, solution files and time responses: SIGSHAPE's files and zentaplot's CSV
against the module, bit for bit, and closed forms worked out by hand."""
import csv
import math
import subprocess

import numpy as np
import pytest

import zenta

TAU = 1e3 * 159.15494e-9  # the RC low-pass below: 1K parallel 159.15494n, fed by 1 mA


@pytest.fixture(scope="module")
def work(bin_dir, tmp_path_factory):
    """A scratch directory with ZENTA.CFG, the RC low-pass RCLOWP.ZCI, SIGSHAPE's 1 kHz
    square wave SQUARE.ZWF and a solution file RC.ZSN, all made by the programs."""
    d = tmp_path_factory.mktemp("wave")
    run(bin_dir, "zentacfg", "", d)
    run(bin_dir, "zenta", "rem RC low-pass\nnew\nSIG1,1,0,1m\nR1,1,0,1K\nC1,1,0,159.15494n\nEND\n"
        "wri RCLOWP\nfre 100,10K,-21\nprf\nsav RC\nexi\n", d)
    run(bin_dir, "sigshape", "pul\n1m\n0,500u,0\nwri SQUARE\nexi\n", d)
    return d


def run(bin_dir, program, typed, cwd):
    done = subprocess.run([str(bin_dir / program)], input=typed, cwd=cwd, capture_output=True, text=True,
                          timeout=60, check=True)
    return done.stdout


def zentaplot_csv(bin_dir, cwd, *args):
    """zentaplot's CSV files for the arguments, as {name: (header, rows of text)}."""
    out = cwd / "plot"
    out.mkdir(exist_ok=True)
    subprocess.run([str(bin_dir / "zentaplot"), *args, "--no-svg", "-o", str(out) + "/"], cwd=cwd, check=True,
                   capture_output=True, timeout=60)
    tables = {}
    for f in out.glob("*.csv"):
        rows = list(csv.reader(f.open()))
        tables[f.name] = (rows[0], rows[1:])
        f.unlink()
    return tables


def same_bits(column, values):
    """The CSV's shortest numbers read back are the module's doubles (NaN written as '')."""
    assert len(column) == len(values)
    for text, v in zip(column, values):
        if text == "":
            assert math.isnan(v)
        else:
            assert repr(float(text)) == repr(float(v)), (text, v)


# Each description typed into SIGSHAPE and built in Python.
DESCRIPTIONS = [
    ("pulse", "pul\n1m\n250u,500u,250u\n", lambda: zenta.Waveform.pulse(1e-3, 250e-6, 500e-6, 250e-6)),
    ("ramp pulse", "pul\n20u\n3u,0,5u\n", lambda: zenta.Waveform.pulse(20e-6, 3e-6, 0, 5e-6)),
    ("individual", "ind\n1m\n100u,1\n400u,1\n600u,.3\n0\ny\n",
     lambda: zenta.Waveform.individual(1e-3, [(100e-6, 1), (400e-6, 1), (600e-6, 0.3)])),
    ("individual to the period", "ind\n1m\n500u,1\n1m,0\n",
     lambda: zenta.Waveform.individual(1e-3, [(500e-6, 1), (1e-3, 0)])),
    ("equal", "equ\n1m\n125u\n.5\n1\n-2\n.25\n0\n.75\n",
     lambda: zenta.Waveform.equal(1e-3, 125e-6, [0.5, 1, -2, 0.25, 0, 0.75])),
    ("on a carrier", "pul\n1m\n0,500u,0\nrfc\n1M\n", lambda: zenta.Waveform.pulse(1e-3, 0, 500e-6, 0).rfc(1e6)),
    ("carrier moved", "pul\n1m\n0,300u,0\nrfc\n1M\nrfc\n2M\n",
     lambda: zenta.Waveform.pulse(1e-3, 0, 300e-6, 0).rfc(1e6).rfc(2e6)),
    ("back to video", "pul\n1m\n100u,300u,100u\nrfc\n1M\nrfc\n0\ny\n",
     lambda: zenta.Waveform.pulse(1e-3, 100e-6, 300e-6, 100e-6).rfc(1e6).rfc(0)),
]


@pytest.mark.parametrize("typed,build", [d[1:] for d in DESCRIPTIONS], ids=[d[0] for d in DESCRIPTIONS])
def test_description_writes_sigshape_file(bin_dir, tmp_path, typed, build):
    w = build()
    # A file of fewer than 200 coefficients has wri ask whether to go on.
    run(bin_dir, "sigshape", typed + "rem SHAPE\nwri S\n" + ("y\n" if w.count != 200 else "") + "exi\n", tmp_path)
    w.remark = "SHAPE"
    w.write(tmp_path / "P.ZWF")
    assert w.name == "P"
    assert (tmp_path / "P.ZWF").read_bytes() == (tmp_path / "S.ZWF").read_bytes()
    # SIGSHAPE's file holds the description's values to its 8 digits.
    read = zenta.read_waveform(tmp_path / "S.ZWF")
    assert (read.count, read.carrier, read.remark) == (w.count, w.carrier, "SHAPE")
    assert read.spacing == pytest.approx(w.spacing, rel=5e-8)
    assert read.low == pytest.approx(w.low, rel=5e-8) and read.high == pytest.approx(w.high, rel=5e-8)
    np.testing.assert_allclose(read.a, w.a, rtol=5e-8, atol=1e-45)
    np.testing.assert_allclose(read.b, w.b, rtol=5e-8, atol=1e-45)


def test_square_wave_coefficients_closed_form():
    # x(t) = 1 for 0 <= t < T/2: 1/2 + sum over odd n of (2 / (pi n)) sin(n w0 t), and
    # A + jB at n w0 is -j 2 / (pi n): A = 0, B = -2 / (pi n); the even harmonics vanish.
    w = zenta.Waveform.pulse(1e-3, 0, 500e-6, 0)
    n = np.arange(1, 200)
    expected_b = np.where(n % 2 == 1, -2 / (np.pi * n), 0.0)
    assert w.a[0] == 0.5 and w.b[0] == 0.0
    np.testing.assert_allclose(w.b[1:], expected_b, atol=2e-7)  # a flat block's terms are single precision
    np.testing.assert_allclose(w.a[1:], 0.0, atol=2e-7)
    np.testing.assert_array_equal(w.freq, 1000.0 * np.arange(200))
    assert w.period == pytest.approx(1e-3) and w.carrier == 0.0 and (w.low, w.high) == (0.0, 199000.0)
    am = w.rfc(1e6)
    # AM layout: lower sideband 1..99, the carrier (twice the mean) at 100, upper 101..199.
    assert (am.low, am.high) == (1e6 - 99e3, 1e6 + 99e3)
    assert am.a[99] == 1.0 and am.b[100] == w.b[1] and am.b[98] == -w.b[1] and am.a[199] == 0.0


def test_read_waveform_and_solution_equal_zentaplot_csv(bin_dir, work):
    w = zenta.read_waveform(str(work / "SQUARE.ZWF"))
    assert (w.name, w.count, w.created) == ("SQUARE", 200, None)
    header, rows = zentaplot_csv(bin_dir, work, "SQUARE.ZWF")["SQUARE.csv"]
    assert header == ["coefficient", "frequency_Hz", "A", "B", "magnitude", "dB", "phase_deg"]
    cols = list(zip(*rows))
    for column, values in zip(cols[1:], (w.freq, w.a, w.b, w.magnitude, w.db, w.phase_deg)):
        same_bits(column, values)

    r = zenta.read_solution(work / "RC.ZSN")
    assert (r.kind, r.node, len(r)) == ("response", 1, 21)
    header, rows = zentaplot_csv(bin_dir, work, "RC.ZSN")["RC.csv"]
    assert header == ["frequency_Hz", "output_V", "dB", "phase_deg", "group_delay_s"]
    cols = list(zip(*rows))
    for column, values in zip(cols, (r.freq, r.mag, r.db, r.phase_deg, r.group_delay)):
        same_bits(column, values)


@pytest.mark.parametrize("envelope", [False, True], ids=["prt", "pre"])
def test_time_response_equals_zentaplot_csv(bin_dir, work, tmp_path, envelope):
    square = zenta.read_waveform(work / "SQUARE.ZWF")
    wave = square.rfc(1e6) if envelope else square
    wave.write(tmp_path / "W.ZWF")
    c = zenta.read_circuit(str(work / "RCLOWP.ZCI"))
    t = (c.envelope if envelope else c.time_response)(wave, "0,1m,10u")
    assert t.envelope == envelope and len(t) == 101
    args = ["RCLOWP.ZCI", "--fre", "100,10K,-21", "--wave", str(tmp_path / "W.ZWF"), "--tim", "0,1m,10u"]
    header, rows = zentaplot_csv(bin_dir, work, *args, *(["--env"] if envelope else []))["RCLOWP-time.csv"]
    assert header == ["time_s", "envelope_V" if envelope else "amplitude_V"]
    cols = list(zip(*rows))
    same_bits(cols[0], t.time)
    same_bits(cols[1], t.amplitude)
    # The file's path and the times as numbers give the same response.
    by_path = c.time_response(tmp_path / "W.ZWF", (0, 1e-3, 1e-5)) if not envelope else \
        c.envelope(str(tmp_path / "W.ZWF"), (0.0, 0.001, 1e-5))
    assert by_path.time.tobytes() == t.time.tobytes() and by_path.amplitude.tobytes() == t.amplitude.tobytes()


def test_rc_response_to_square_wave_closed_form(bin_dir, work):
    c = zenta.read_circuit(str(work / "RCLOWP.ZCI"))
    t = c.time_response(work / "SQUARE.ZWF", (0, 1e-3, 10e-6))
    # The 200 lines through H(j w) = 1 V / (1 + j w tau), summed by hand.
    w0 = 2 * np.pi * 1e3
    n = np.arange(1, 200)
    b = np.where(n % 2 == 1, -2 / (np.pi * n), 0.0)
    h = 1 / (1 + 1j * n * w0 * TAU)
    series = 0.5 + np.real((1j * b * h)[None, :] * np.exp(1j * w0 * np.outer(t.time, n))).sum(axis=1)
    np.testing.assert_allclose(t.amplitude, series, atol=2e-6)
    # And the exact periodic response: 1 - (1 - v0) e^(-t/tau) while high, v0 = 1 / (1 + e^(T/2tau)).
    v0 = 1 / (1 + math.exp(0.5e-3 / TAU))
    high = t.time < 0.5e-3
    exact = np.where(high, 1 - (1 - v0) * np.exp(-t.time / TAU), (1 - v0) * np.exp(-(t.time - 0.5e-3) / TAU))
    inner = (np.abs(t.time - 0.5e-3) > 20e-6) & (t.time > 20e-6) & (t.time < 0.98e-3)
    np.testing.assert_allclose(t.amplitude[inner], exact[inner], atol=3e-3)  # 199 harmonics of a jump


def test_time_table_rows_are_zentas(bin_dir, work):
    screen = run(bin_dir, "zenta", "rea RCLOWP\nget SQUARE\ntim 0,1m,100u\nprt\nexi\n", work)
    lines = screen.splitlines()
    start = next(i for i, line in enumerate(lines) if line.strip() == "Time        Amplitude")
    t = zenta.read_circuit(str(work / "RCLOWP.ZCI")).time_response(work / "SQUARE.ZWF", "0,1m,100u")
    printed = str(t).splitlines()
    margin = lines[start].index("Time") - printed[0].index("Time")
    assert [line[margin:] for line in lines[start:start + len(printed)]] == printed
    assert t.rows() == printed[2:] and t.rows()[1] == "  100.000 uSec  488.61 mV  "
    assert t._repr_svg_().startswith("<svg") and "time response (ZENTA prt)" in t._repr_svg_()


def damaged(tmp_path, name, text):
    p = tmp_path / name
    p.write_bytes(text)
    return p


def test_refusals(work, tmp_path, capfd):
    square = zenta.read_waveform(work / "SQUARE.ZWF")
    lines = (work / "SQUARE.ZWF").read_bytes().splitlines(keepends=True)
    c = zenta.read_circuit(str(work / "RCLOWP.ZCI"))
    cases = [
        # Files: missing, empty, a directory, a wrong count, cut short, a bad field, binary.
        (lambda: zenta.read_waveform(tmp_path / "absent.ZWF"), zenta.Error, "absent.ZWF"),
        (lambda: zenta.read_waveform(damaged(tmp_path, "E.ZWF", b"")), zenta.Error, "line 1"),
        (lambda: zenta.read_waveform(tmp_path), zenta.Error, ""),
        (lambda: zenta.read_waveform(damaged(tmp_path, "C.ZWF", b" 201" + lines[0][4:] + b"".join(lines[1:]))),
         zenta.Error, "line 1"),
        (lambda: zenta.read_waveform(damaged(tmp_path, "S.ZWF", b"".join(lines[:50]))), zenta.Error, "line 51"),
        (lambda: zenta.read_waveform(damaged(tmp_path, "F.ZWF", b"".join(lines[:3]) + b"  x" + lines[3][3:] +
                                             b"".join(lines[4:]))), zenta.Error, "line 4"),
        (lambda: zenta.read_waveform(damaged(tmp_path, "B.ZWF", bytes(range(256)) * 40)), zenta.Error, ""),
        (lambda: zenta.read_waveform(42), TypeError, ""),
        (lambda: zenta.read_solution(work / "SQUARE.ZWF"), zenta.Error, "solution file"),
        (lambda: zenta.read_solution(damaged(tmp_path, "X.ZSN", (work / "RC.ZSN").read_bytes()[:200])), zenta.Error, ""),
        (lambda: zenta.read_solution(None), TypeError, ""),
        # Descriptions: SIGSHAPE's refusals, and what its dialogue cannot be given.
        (lambda: zenta.Waveform.pulse(0, 0, 0, 0), zenta.Error, "Zero or Negative Repetition time"),
        (lambda: zenta.Waveform.pulse(1e-3, 0, 0, 0), zenta.Error, "Segment time entries must be Positive"),
        (lambda: zenta.Waveform.pulse(1e-3, 600e-6, 600e-6, 0), zenta.Error, "less than Period"),
        (lambda: zenta.Waveform.pulse(1e-3, float("nan"), 1e-4, 0), zenta.Error, "finite"),
        (lambda: zenta.Waveform.pulse(float("inf"), 0, 1e-4, 0), zenta.Error, "finite"),
        (lambda: zenta.Waveform.pulse(1e-307, 0, 5e-308, 0), zenta.Error, "not finite"),
        (lambda: zenta.Waveform.pulse("1m", 0, 1e-4, 0), TypeError, ""),
        (lambda: zenta.Waveform.pulse(1e-3, 0, 1e-4, 0, remark="x" * 49), zenta.Error, "48"),
        (lambda: zenta.Waveform.individual(1e-3, []), zenta.Error, "give the points"),
        (lambda: zenta.Waveform.individual(1e-3, [(1e-4, 1.5)]), zenta.Error, "point 1: Amplitude must be within 0 and +1"),
        (lambda: zenta.Waveform.individual(1e-3, [(1e-4, 1), (0, 0)]), zenta.Error, "point 2: the time must be positive"),
        (lambda: zenta.Waveform.individual(1e-3, [(2e-3, 1), (3e-3, 0)]), zenta.Error, "point 2: the segments reached"),
        (lambda: zenta.Waveform.individual(1e-3, [(1, 2, 3)]), TypeError, ""),
        (lambda: zenta.Waveform.equal(1e-3, 2e-3, [1]), zenta.Error, "Increment Time exceeds Period"),
        (lambda: zenta.Waveform.equal(1e-3, -1e-4, [1]), zenta.Error, "Segment time entries must be Positive"),
        (lambda: zenta.Waveform.equal(1e-3, 1e-4, [0.5, 2]), zenta.Error, "amplitude 2: Amplitude must be"),
        (lambda: zenta.Waveform.equal(1e-3, 5e-4, [1, 1]), zenta.Error, "amplitude 2: the period was reached"),
        (lambda: zenta.Waveform.equal(1e-3, 1e-4, "abc"), TypeError, ""),
        (lambda: square.rfc(-1), zenta.Error, "Negative frequency rejected"),
        (lambda: square.rfc(50e3), zenta.Error, "too low.  One or more lower sidebands will be at negative"),
        (lambda: square.rfc(0), zenta.Error, "No RF Waveform entered"),
        (lambda: square.rfc(1e6).rfc(0).rfc(1e6).rfc(0).rfc(1e6).rfc(0).rfc(1e6).rfc(0).rfc(1e6).rfc(0).rfc(1e6)
         .rfc(0).rfc(1e6).rfc(0), zenta.Error, "fewer than 2 coefficients"),
        (lambda: square.rfc(float("nan")), zenta.Error, "finite"),
        (lambda: zenta.Waveform.individual(1e-3, [(5e-4, 0)]).rfc(1e6), zenta.Error, "No Waveform entered"),
        (lambda: square.write(tmp_path / "no" / "such" / "dir.ZWF"), OSError, "dir.ZWF"),
        (lambda: setattr(square, "remark", "caf\u00e9"), zenta.Error, "printable"),
        # Time responses.
        (lambda: c.time_response(square, "1m,0,1u"), zenta.Error, "tim"),
        (lambda: c.time_response(square, (0, 1, 1e-9)), zenta.Error, "tim"),
        (lambda: c.time_response(square, (0, float("nan"), 1e-4)), zenta.Error, "finite"),
        (lambda: c.time_response(square, "abc"), zenta.Error, "tim"),
        (lambda: c.time_response(square, (0, 1e-3, 1.2345678901234567e-05, 0)), TypeError, ""),
        (lambda: c.time_response(square, 5), TypeError, ""),
        (lambda: c.time_response(square, "0,1m,100u", node=99), zenta.Error, "node 99"),
        (lambda: c.time_response(square, "0,1m,100u", node="1"), TypeError, ""),
        (lambda: c.time_response(tmp_path / "E.ZWF", "0,1m,100u"), zenta.Error, "E.ZWF"),
        (lambda: c.time_response(tmp_path / "absent.ZWF", "0,1m,100u"), zenta.Error, "absent.ZWF"),
        (lambda: c.time_response(3.5, "0,1m,100u"), TypeError, ""),
        (lambda: c.envelope(square.rfc(1e6), (0, 1e-3)), TypeError, ""),
        (lambda: c.envelope(square.rfc(1e6), "0,1m,0"), zenta.Error, "tim"),
        (lambda: zenta.Circuit.time_response(object(), square, "0,1m,100u"), TypeError, ""),
    ]
    for i, (call, kind, fragment) in enumerate(cases):
        with pytest.raises(kind) as caught:
            call()
        assert fragment in str(caught.value), (i, str(caught.value))
    # The circuit still answers after the refusals, at its own node, and nothing was printed.
    assert len(c.time_response(square, "0,1m,100u")) == 11
    assert capfd.readouterr() == ("", "")
