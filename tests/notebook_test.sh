#!/bin/sh
# Executes the example notebook with Debian's Jupyter and its python3 kernel; any cell that
# raises fails the test. Skipped (77) where nbconvert or ipykernel is not installed.
#   sh tests/notebook_test.sh NOTEBOOK MODULEDIR
notebook=$1
module_dir=$2
# Debian's jupyter runs under /usr/bin/python3, the interpreter the module is built for.
jupyter=/usr/bin/jupyter
if ! /usr/bin/python3 -c 'import nbconvert, ipykernel' 2>/dev/null || [ ! -x "$jupyter" ]; then
    echo "jupyter nbconvert or ipykernel not installed: skipped"
    exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zenta-notebook.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT
cp "$notebook" "$scratch/" || exit 2
cd "$scratch" || exit 2
PYTHONPATH=$module_dir PYDEVD_DISABLE_FILE_VALIDATION=1 \
    "$jupyter" nbconvert --to notebook --execute --ExecutePreprocessor.timeout=300 \
    --output executed.ipynb "$(basename "$notebook")"
