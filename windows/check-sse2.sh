#!/usr/bin/env bash
# Checks that object code does its floating-point arithmetic in SSE2: it
# fails on any x87 instruction that computes or compares. x87 loads and
# stores stay allowed, because the 32-bit calling convention returns a
# double in st(0) and SSE2 has no 64-bit integer conversion; neither rounds
# differently from SSE2.
#
# usage: check-sse2.sh OBJECT-OR-ARCHIVE...  (OBJDUMP overrides the objdump)
set -uo pipefail

objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
[ $# -gt 0 ] || { echo "usage: $0 OBJECT-OR-ARCHIVE..." >&2; exit 2; }

status=0
for file in "$@"; do
  [ -f "$file" ] || { echo "$file: no such file" >&2; status=1; continue; }
  # Instruction lines are "ADDRESS:<tab>MNEMONIC OPERANDS".
  found=$("$objdump" -d --no-show-raw-insn "$file" | awk -F'\t' '
    /^[0-9a-f]+ <.*>:$/ { function_name = $0 }
    NF >= 2 && $1 ~ /^ *[0-9a-f]+:$/ {
      split($2, word, " ")
      m = word[1]
      if (m !~ /^f/) next
      if (m ~ /^f(ld|ild|st|stp|ist|istp|isttp)[lst]?l?$/) next
      if (m ~ /^f(xch|ldz|ld1|ldcw|nstcw|wait)$/) next
      print function_name " " $1 " " $2
    }')
  if [ -n "$found" ]; then
    echo "$file: x87 arithmetic:" >&2
    echo "$found" | head -20 >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "SSE2 arithmetic only: $# file(s)"
exit $status
