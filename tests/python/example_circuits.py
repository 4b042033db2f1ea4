"""The worked examples' circuits, entered by ZENTA from their sessions and written by its wri."""
import os
import pathlib
import subprocess


def file_name(example):
    return "".join(c for c in example.upper() if c.isalpha())[:8]


def make_circuits(bin_dir, source_dir, work):
    """Runs every example's session in `work` with a wri before its exi; returns
    {example: (path of its .ZCI, its screen)}."""
    work = pathlib.Path(work)
    env = dict(os.environ, PATH=f"{bin_dir}:{os.environ.get('PATH', '')}")
    subprocess.run([str(bin_dir / "zentacfg")], cwd=work, env=env, check=True, stdout=subprocess.DEVNULL)
    circuits = {}
    for session in sorted((source_dir / "examples").glob("*/session.txt")):
        example = session.parent.name
        name = file_name(example)
        lines = session.read_text().splitlines()
        # Before the last exi: a session may start SIGSHAPE (wav), whose own exi comes first.
        end = max(i for i, line in enumerate(lines) if line.strip().lower().startswith("exi"))
        typed = "\n".join(lines[:end] + [f"wri {name}", "exi"]) + "\n"
        screen = subprocess.run([str(bin_dir / "zenta")], cwd=work, env=env, input=typed, capture_output=True,
                                text=True, check=True).stdout
        circuits[example] = (work / f"{name}.ZCI", screen)
    return circuits


def zentaplot(bin_dir, *args, cwd):
    """zentaplot's run; returns its completed process (stdout, stderr as text)."""
    return subprocess.run([str(bin_dir / "zentaplot"), *map(str, args)], cwd=cwd, capture_output=True, text=True)


def read_csv(path):
    """The CSV's header and its rows of cells, as text."""
    lines = pathlib.Path(path).read_text().splitlines()
    return lines[0].split(","), [line.split(",") for line in lines[1:]]


def same_doubles(array, cells):
    """True when every element of the array is the double its CSV cell reads as (empty: NaN)."""
    assert len(array) == len(cells)
    for value, cell in zip(array, cells):
        want = float(cell) if cell else float("nan")
        if repr(float(value)) != repr(want):
            return False
    return True
