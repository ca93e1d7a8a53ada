# Every module's gateway under libFuzzer, AddressSanitizer and Undefined-
# BehaviorSanitizer, in the embedded host, built for 64-bit and for 32-bit
# x86: the seed corpus must reach every error of every module, then all the
# harnesses fuzz at once for FUZZ_SECONDS (default 30). Any finding fails the stage;
# the input that caused it is kept in build/fuzz/findings. scripts/fuzz-long
# runs them for longer.
set -euo pipefail
. scripts/lib.sh
. fuzz/fuzz_lib.sh

build_fuzzers
check_seeds
rm -rf build/fuzz/smoke
run_fuzzers "${FUZZ_SECONDS:-30}" build/fuzz/smoke
