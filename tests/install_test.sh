#!/bin/sh
# Installs the build into a scratch prefix, as a packager would, and uses the installed
# programs from an empty directory: each finds its help file in the data directory unless
# the working directory has its own; the manual pages are in place; Debian's python3 imports
# the Python module from the prefix.
#   sh tests/install_test.sh BUILDDIR
build=$1
[ -f "$build/CMakeCache.txt" ] || { echo "usage: install_test.sh BUILDDIR" >&2; exit 2; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zenta-install.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; exit 1; }
for p in zenta mzenta zentacfg mzentacfg sigshape msigshap zentaplot; do
    [ -x "$prefix/bin/$p" ] || fail "bin/$p not installed"
done
for f in ZENTA.HLP SIGSHAPE.HLP; do
    cmp -s "$prefix/share/zenta/$f" "$(dirname "$0")/../data/$f" || fail "share/zenta/$f not installed"
done
for m in zenta sigshape zentacfg mzenta msigshap mzentacfg; do
    [ -s "$prefix/share/man/man1/$m.1" ] || fail "share/man/man1/$m.1 not installed"
done

# Each page reads under man -l without a warning from the formatter.
if command -v man >/dev/null 2>&1; then
    for page in "$prefix"/share/man/man1/*.1; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
        LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q '^NAME' || fail "$(basename "$page") has no NAME"
    done
else
    echo "man not installed: manual pages not rendered"
fi

# From an empty directory, with nothing of the suite on PATH.
work=$scratch/work
mkdir "$work"
cd "$work" || exit 2
"$prefix/bin/zentacfg" >/dev/null && "$prefix/bin/mzentacfg" >/dev/null || fail "zentacfg in an empty directory"
for program in zenta mzenta; do
    out=$(printf 'hel\nn\nexi\n' | "$prefix/bin/$program" 2>&1)
    case $out in *"ZENTA Help:  Getting started"*) ;; *) fail "$program shows no help from the data directory" ;; esac
    case $out in *"unable to read Help File"*) fail "$program reports the help file missing" ;; esac
done
for program in sigshape msigshap; do
    out=$(printf 'hel\nn\nexi\n' | "$prefix/bin/$program" 2>&1)
    case $out in *"SIGSHAPE - Waveform Specification program - Help"*) ;; *) fail "$program shows no help from the data directory" ;; esac
    case $out in *"Unable to read Help File"*) fail "$program reports the help file missing" ;; esac
done

# The working directory's own help file comes first.
awk 'NR == 1 { print " Our own help, page 1"; next } { print }' "$prefix/share/zenta/ZENTA.HLP" > ZENTA.HLP
out=$(printf 'hel\nn\nexi\n' | "$prefix/bin/zenta" 2>&1)
case $out in *"Our own help, page 1"*) ;; *) fail "zenta did not read ZENTA.HLP of the working directory" ;; esac
rm ZENTA.HLP

# The tree still works when moved as a whole.
mv "$prefix" "$scratch/moved"
out=$(printf 'hel\nn\nexi\n' | "$scratch/moved/bin/zenta" 2>&1)
case $out in *"ZENTA Help:  Getting started"*) ;; *) fail "a moved install finds no help file" ;; esac

# An installed session: a circuit solved and written, in the empty directory.
out=$(printf 'new\nSI1,1,0,1m,0\nR1,1,0,1K\nC1,1,0,1u\nEND\nfre 100,10K,-21\nprf\nwri rc1\nexi\n' | "$scratch/moved/bin/zenta" 2>&1)
[ -f RC1.ZCI ] || fail "the installed zenta wrote no RC1.ZCI"
case $out in *"1.00000 KHz   157.18 mV"*) ;; *) fail "the installed zenta solved no RC low-pass" ;; esac
case $out in *"Thank you for using ZENTA"*) ;; *) fail "the installed zenta did not end its session" ;; esac

# The Python module, where Debian's python3 looks under the prefix, on the circuit just written.
if ls "$build"/python/zenta*.so >/dev/null 2>&1; then
    modules=$scratch/moved/lib/python3/dist-packages
    ls "$modules"/zenta*.so >/dev/null 2>&1 || fail "the Python module is not in lib/python3/dist-packages"
    out=$(PYTHONPATH=$modules /usr/bin/python3 -c '
import zenta
print(zenta.__file__)
rows = zenta.read_circuit("RC1.ZCI").solve(fre="100,10K,-21").table()
print([row for row in rows if "1.00000 KHz" in row][0])' 2>&1)
    case $out in "$modules"/zenta*"1.00000 KHz   157.18 mV"*) ;; *) fail "the installed Python module: $out" ;; esac
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "install: all checks passed"
