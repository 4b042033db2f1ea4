#!/bin/sh
# mutual-calls.sh LIBRARY.a...: the pairs of object files of one static library that each
# use a symbol the other defines. Two files that call each other are one module in two
# files; the layers of docs/architecture.md allow calls one way only. Prints one line a
# pair (an example symbol each way) and exits 1 when there is any. NM names the nm to use
# (a cross build's own), default nm.
# Only strong definitions count: an inline function or a template instance is emitted,
# weak, in every object that uses it, and joins no two files.
set -u
[ $# -gt 0 ] || { echo "usage: sh scripts/mutual-calls.sh LIBRARY.a..." >&2; exit 2; }
nm_tool=${NM:-nm}
demangle=cat
command -v c++filt > /dev/null 2>&1 && demangle=c++filt
found=""
for library in "$@"; do
  # POSIX format with the member named: "lib.a[member.o]: symbol type [value size]".
  symbols=$("$nm_tool" -A -P "$library") || { echo "$0: cannot read $library" >&2; exit 2; }
  pairs=$(printf '%s\n' "$symbols" | awk -v library="$(basename "$library")" '
    {
      member = $1
      sub(/^.*\[/, "", member); sub(/\]:$/, "", member)
      if ($3 == "U") used[member SUBSEP $2] = 1
      else if ($3 ~ /^[TDBRGS]$/) defined[$2] = member
    }
    END {
      for (key in used) {
        split(key, part, SUBSEP)
        if (!(part[2] in defined) || defined[part[2]] == part[1]) continue
        edge = part[1] SUBSEP defined[part[2]]
        if (!(edge in example) || part[2] < example[edge]) example[edge] = part[2]
      }
      for (edge in example) {
        split(edge, part, SUBSEP)
        back = part[2] SUBSEP part[1]
        if (part[1] < part[2] && back in example)
          printf "%s: %s <-> %s (%s; %s)\n", library, part[1], part[2], example[edge], example[back]
      }
    }' | $demangle | sort)
  [ -n "$pairs" ] && found="$found$pairs
"
done
[ -z "$found" ] && exit 0
printf '%s' "$found"
exit 1
