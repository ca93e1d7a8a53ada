# Thousands of random bad calls of every kind to every module in one real
# Octave session: each must fail with the identifier its fault calls for,
# the session must still compute an analysis as before, and its memory must
# not grow. Uses the release build's modules, or the folder named by
# OCTAVE_MODULES.
set -euo pipefail
. scripts/lib.sh
modules=$(module_folder "${OCTAVE_MODULES:-}")
octave-cli -q -H tests/octave_fuzz/bad_calls.m "$modules" "${OCTAVE_FUZZ_CALLS:-6000}"
