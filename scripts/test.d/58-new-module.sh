# Adding a module is one new folder under modules/ plus its tests. In a
# scratch copy of this tree, every file named after quorrin (modules/quorrin/,
# quorrin_*.* and fuzz/corpus/quorrin/) is copied under the name quorrin2,
# "quorrin" renamed inside, and with no other edit
#   - every build takes quorrin2 up: the Octave plug-ins (CMake), the gateway
#     tests, the Windows plug-ins and test host, the fuzz harnesses and seeds,
#     matlab/make.m;
#   - every per-module suite runs it: gateway test, fuzz outcomes, Octave
#     suites, Octave bad-call session, the module lists of the stages;
#   - each of them fails, naming what is missing, when quorrin2 lacks its
#     part there.
# Only what shows the new module is built, so that it stays short on 2 cores.
set -euo pipefail
. scripts/lib.sh
need_build_tools
need_octave
need_packages g++-mingw-w64-i686 clang-14 libclang-rt-14-dev

new=quorrin2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The tree as it stands (committed or not), without build products.
files=$(git ls-files --cached --others --exclude-standard | while read -r file; do
  [ -e "$file" ] && echo "$file"; done)
tar -cf - $files | tar -xf - -C "$scratch"
parts=$(grep -E '(^|/)quorrin(/|_[^/]*$|\.[^/]*$)' <<<"$files")
cd "$scratch"

for part in $parts; do
  copy=${part//quorrin/$new}
  mkdir -p "$(dirname "$copy")"
  if grep -Iq . "$part"; then
    sed "s/quorrin/$new/g; s/Quorrin/${new^}/g; s/QUORRIN/${new^^}/g" "$part" >"$copy"
  else
    cp "$part" "$copy"  # the binary seeds: the same calls
  fi
done
echo "copied as $new:" $parts

failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}
# has LIST WORD: the whitespace-separated LIST holds WORD.
has() {
  grep -qw -- "$2" <<<"$1"
}
# refuses WHAT MESSAGE COMMAND...: the command fails and says MESSAGE
# (CMake wraps its messages: white space is compared as one space).
refuses() {
  local what=$1 message=$2 output
  shift 2
  if output=$("$@" 2>&1); then
    fail "$what: succeeded"
  elif ! tr -s ' \n' '  ' <<<"$output" | grep -qF -- "$message"; then
    fail "$what: failed without saying \"$message\""
    echo "$output" | tail -5 >&2
  else
    echo "ok   $what refused: $message"
  fi
}
# without PART COMMAND...: runs the command with PART moved away.
without() {
  local part=$1
  shift
  mv "$part" "$part.away"
  "$@"
  mv "$part.away" "$part"
}

echo "--- the module lists of the stages"
. fuzz/fuzz_lib.sh
has "$(module_names)" $new || fail "module_names lacks $new"
has "$(fuzz_harnesses)" build/fuzz32/$new || fail "fuzz_harnesses lacks build/fuzz32/$new"
has "$(fuzz_outcomes $new)" $new:badEntry || fail "fuzz_outcomes $new lacks $new:badEntry"
echo "module_names: $(module_names | paste -sd ' ')"

echo "--- CMake: the Octave plug-in and the gateway test"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/native -j "$(jobs)" --target ${new}_mex mex_folder ${new}_gateway_tests >/dev/null
[ -f build/native/mex/$new.mex ] && [ -f build/native/mex/$new.m ] || fail "build/native/mex lacks $new"
# Only the new module's tests are built, so ctest lists what it can.
tests=$(ctest --test-dir build/native -N 2>&1 || true)
has "$tests" "${new}_exports_only_mexFunction" || fail "ctest lacks the export test of $new"
gateway=$(build/native/tests/gateway/${new}_gateway_tests)
has "$gateway" "${new^}Gateway.RefusesEveryArgumentOutsideItsDomain" || fail "the gateway test of $new runs no ${new^}Gateway tests"
tail -1 <<<"$gateway"

echo "--- the Windows build: plug-in and test host"
cmake -S windows -B build/win32 -DCMAKE_BUILD_TYPE=Release >/dev/null
grep -q "{\"$new\", ${new}Cases}" build/win32/loader/module_cases.cpp || fail "the wine host's table lacks $new"
cmake --build build/win32 -j "$(jobs)" --target $new wine_host >/dev/null
windows/check-pe.sh build/win32/mex/$new.mexw32

echo "--- the fuzz harness and its seeds"
CC=clang-14 CXX=clang++-14 cmake -S fuzz/harness -B build/fuzz >/dev/null
cmake --build build/fuzz -j "$(jobs)" --target ${new}_fuzz write_seeds >/dev/null
build/fuzz/write_seeds build/fuzz/seeds
diff -r build/fuzz/seeds/$new fuzz/corpus/$new >/dev/null || fail "write_seeds does not write the seeds of $new"
reached=$(FUZZ_REPORT=1 build/fuzz/${new}_fuzz fuzz/corpus/$new/* 2>&1 | sed -n 's/^outcome: //p' | sort -u)
for outcome in $(fuzz_outcomes $new); do
  has "$reached" "$outcome" || fail "no seed of $new ends in $outcome"
done
echo "the seeds of $new reach: $(echo $reached)"

echo "--- make.m, the Octave suites and the bad-call session"
octave-cli -q -H --eval "addpath('$scratch/matlab'); make('$scratch/build/make')" | tail -1
[ -f build/make/$new.mex ] && [ -f build/make/$new.m ] || fail "make.m did not build $new"
octave-cli -q -H tests/octave/run_tests.m build/make | grep "${new}_test.m" || fail "the Octave suites skip $new"
calls=$(octave-cli -q -H tests/octave_fuzz/bad_calls.m build/make 300 | grep 'bad calls')
echo "$calls"
grep -q "to .*\b$new\b.*: 0 failures" <<<"$calls" || fail "the bad-call session does not call $new"

echo "--- a part missing is refused, naming it"
without tests/gateway/${new}_test.cpp refuses "CMake without the gateway test" \
  "tests/gateway/${new}_test.cpp is missing" cmake -S . -B build/native
without modules/$new/$new.m refuses "CMake without the help file" \
  "modules/$new/ has no $new.m" cmake -S . -B build/native
without modules/$new/$new.m refuses "the stages without the help file" \
  "modules/$new/ lacks" module_names
without modules/$new/$new.m refuses "make.m without the help file" "make:module" \
  octave-cli -q -H --eval "addpath('$scratch/matlab'); try, make('$scratch/build/make'), catch e, error(e.identifier), end"
without windows/loader/${new}_cases.cpp refuses "the Windows build without the cases" \
  "windows/loader/${new}_cases.cpp is missing" cmake -S windows -B build/win32
without fuzz/harness/${new}_fuzz.cpp refuses "the fuzz build without the harness" \
  "fuzz/harness/${new}_fuzz.cpp is missing" cmake -S fuzz/harness -B build/fuzz
without fuzz/harness/${new}_seeds.cpp refuses "the fuzz build without the seeds" \
  "fuzz/harness/${new}_seeds.cpp is missing" cmake -S fuzz/harness -B build/fuzz
without tests/octave/${new}_test.m refuses "the Octave suites without the test" \
  "tests/octave/${new}_test.m is missing" octave-cli -q -H tests/octave/run_tests.m build/make
without tests/octave_fuzz/${new}_bad_calls.m refuses "the bad-call session without the kinds" \
  "tests/octave_fuzz/${new}_bad_calls.m is missing" octave-cli -q -H tests/octave_fuzz/bad_calls.m build/make 10
sed -i '/Errors (identifier/,$ s/^%\(.*\)'"$new"':/%\1'"$new"'_/' modules/$new/$new.m
refuses "the fuzz stage without the documented errors" "lists no error identifiers" fuzz_outcomes $new

[ $failures -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "a copy of quorrin under the name $new is built and tested everywhere, with no other edit"
