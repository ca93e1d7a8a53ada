# The 32-bit Windows plug-ins: cross-built with mingw-w64, their PE tables
# and object code checked, then loaded and run under wine by the test host,
# whose results must match the library's on this machine bit for bit.
set -euo pipefail
. scripts/lib.sh
need_build_tools
need_packages g++-mingw-w64-i686
need_i386
need_packages wine32:i386
modules=$(module_names)

build=build/win32
cmake -S windows -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(jobs)"

echo "--- export and import tables"
plugins=()
objects=()
for module in $modules; do
  plugins+=("$build/mex/$module.mexw32")
  objects+=($(find "$build/CMakeFiles/$module.dir" -name '*.obj'))
done
windows/check-pe.sh "${plugins[@]}"
# The check must refuse the faulty fixture, for each of its faults.
if faults=$(windows/check-pe.sh "$build/fixtures/faulty_module.mexw32" 2>&1); then
  echo "check-pe.sh passed the faulty fixture" >&2
  exit 1
fi
for fault in "imports mxCreateNumericArray from libmx.dll" "depends on libstdc++-6.dll" \
             "exports by name: helperExport mexFunction"; do
  grep -qF "$fault" <<<"$faults" || { echo "check-pe.sh missed: $fault" >&2; exit 1; }
done

echo "--- SSE2 arithmetic"
# Every library archive, and every object of each plug-in: its gateway and
# the host adapter compiled with it.
archives=()
for library in $(module_libraries); do
  archives+=("$build/$library/lib$library.a")
done
windows/check-sse2.sh "${archives[@]}" "${objects[@]}"
if windows/check-sse2.sh "$build/fixtures/CMakeFiles/x87_arithmetic.dir/x87_arithmetic.cpp.obj" \
     2>/dev/null; then
  echo "check-sse2.sh passed the x87 fixture" >&2
  exit 1
fi

echo "--- the plug-ins under wine"
# The same analyses through the library and the engine, built for this
# machine.
build_release
native=$build/native
mkdir -p "$native"
build/release/tests/analysis_digest/analysis_digest >"$native/digests.txt"

# wine32 installs its 32-bit loader here; a `wine` on the path may be the
# 64-bit one, which runs no 32-bit program and still exits 0.
wine=/usr/lib/wine/wine
[ -x "$wine" ] || wine=$(command -v wine || true)
[ -n "$wine" ] || { echo "no wine to run the test host" >&2; exit 1; }
export WINEPREFIX=$PWD/$build/wineprefix WINEDEBUG=-all
log=$build/wine_host.log
# Into a file, not a pipe: the wine server lingers after the program ends
# and would hold a pipe open.
(cd "$build/bin" && timeout 120 "$wine" wine_host.exe) >"$log" 2>&1 || true
cat "$log"

# Judged by what the program printed, never by wine's exit code.
if [ "$(tail -n 1 "$log" | tr -d '\r')" != "all cases passed" ] || grep -q '^FAIL' "$log"; then
  echo "the test host did not pass every case" >&2
  exit 1
fi
# Each digest line names its analysis; the host prints them in the order of
# its cases.
if ! diff <(grep '^digest ' "$log" | tr -d '\r' | sort) <(sort "$native/digests.txt"); then
  echo "the plug-ins' results differ from the library's on this machine" >&2
  exit 1
fi
echo "digests equal to the native build's"
