#!/usr/bin/env bash
# Checks 32-bit Windows plug-ins as the host's loader sees them: each file
# must be a PE32 DLL that exports exactly `mexFunction`, depends on no DLL
# but the host's libmx.dll and libmex.dll and the system's KERNEL32.dll and
# msvcrt.dll, and imports from the host only the names listed below.
#
# usage: check-pe.sh FILE...     (OBJDUMP overrides i686-w64-mingw32-objdump)
# Prints one summary line per good file, every fault of a bad one on stderr;
# exits 1 when any file has a fault.
set -uo pipefail

# What the gateways may ask of the host, under the 32-bit array API names:
# the operations they are built on and those their argument checks need.
allowed_libmx=(
  mxGetM mxGetN mxGetPr mxGetData
  mxCreateDoubleMatrix_700 mxCreateNumericArray_700
  mxIsDouble mxIsComplex mxIsSparse mxIsInt32 mxGetNumberOfElements
  mxIsCell mxCreateCellMatrix_700 mxGetCell_700 mxSetCell_700
  mxMalloc mxFree
)
allowed_libmex=(mexErrMsgTxt mexErrMsgIdAndTxt)
system_dlls=(kernel32.dll msvcrt.dll)

objdump=${OBJDUMP:-i686-w64-mingw32-objdump}

# Reduces `objdump -p` to lines "format F", "magic M", "characteristic C",
# "exports N" (size of the export address table), "export NAME" and
# "import DLL NAME" (DLL in lower case).
tables() {
  "$objdump" -p "$1" | awk '
    /file format/              { print "format", $NF }
    /^Magic/                   { print "magic", $2 }
    /^Characteristics/         { in_chars = 1; next }
    in_chars && /^\t/          { sub(/^\t/, ""); print "characteristic", $0; next }
    in_chars                   { in_chars = 0 }
    /^Number in:/              { in_counts = 1; next }
    in_counts && /^\tExport Address Table/ { print "exports", $NF; in_counts = 0; next }
    /^\[Ordinal\/Name Pointer\] Table/ { in_names = 1; next }
    in_names && /^\t\[/        { sub(/^\t\[ *[0-9]+\] /, ""); print "export", $0; next }
    in_names                   { in_names = 0 }
    /^\tDLL Name: /            { dll = tolower($3); print "import", dll, "-"; next }
    dll != "" && /^\t[0-9a-f]+\t/ { print "import", dll, $NF; next }
    dll != "" && /^$/          { dll = "" }
  '
}

contains() {
  local needle=$1 item
  shift
  for item in "$@"; do [ "$item" = "$needle" ] && return 0; done
  return 1
}

check() {
  local file=$1 faults=() line kind a b exported=() host_imports=()
  local format= magic= is_dll= export_slots=
  [ -f "$file" ] || { echo "$file: no such file" >&2; return 1; }
  while read -r kind a b; do
    case $kind in
      format) format=$a ;;
      magic) magic=$a ;;
      characteristic) [ "$a" = DLL ] && is_dll=1 ;;
      exports) export_slots=$((16#$a)) ;;
      export) exported+=("$a") ;;
      import)
        if [ "$a" = libmx.dll ] || [ "$a" = libmex.dll ]; then
          if [ "$b" != - ]; then
            host_imports+=("$b")
            if [ "$a" = libmx.dll ]; then
              contains "$b" "${allowed_libmx[@]}" || faults+=("imports $b from libmx.dll")
            else
              contains "$b" "${allowed_libmex[@]}" || faults+=("imports $b from libmex.dll")
            fi
          fi
        elif ! contains "$a" "${system_dlls[@]}"; then
          [ "$b" = - ] && faults+=("depends on $a")
        fi ;;
    esac
  done < <(tables "$file")

  [ "$format" = pei-i386 ] || faults+=("file format is '${format:-unknown}', not pei-i386")
  [ "$magic" = 010b ] || faults+=("optional header magic '${magic:-none}' is not PE32 (010b)")
  [ -n "$is_dll" ] || faults+=("not marked as a DLL")
  if [ "${#exported[@]}" -ne 1 ] || [ "${exported[0]}" != mexFunction ]; then
    faults+=("exports by name: ${exported[*]:-nothing} (want exactly mexFunction)")
  fi
  [ "${export_slots:-0}" -eq 1 ] || faults+=("export address table has ${export_slots:-0} entries (want 1)")

  if [ ${#faults[@]} -gt 0 ]; then
    for line in "${faults[@]}"; do echo "$file: $line" >&2; done
    return 1
  fi
  echo "$(basename "$file"): exports mexFunction; imports ${host_imports[*]}"
}

[ $# -gt 0 ] || { echo "usage: $0 FILE..." >&2; exit 2; }
status=0
for file in "$@"; do check "$file" || status=1; done
exit $status
