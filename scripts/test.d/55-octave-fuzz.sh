# Thousands of random bad calls of every kind to the three modules in one
# real Octave session: each must fail with the identifier its fault calls
# for, the session must still compute an analysis as before, and its memory
# must not grow. Uses the release build's modules (stage 10 builds them), or
# the folder named by OCTAVE_MODULES.
set -euo pipefail
. scripts/lib.sh
need_build_tools
need_octave

modules=${OCTAVE_MODULES:-build/release/mex}
if [ -z "${OCTAVE_MODULES:-}" ] && [ ! -e "$modules/tessard.mex" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(jobs)" >/dev/null
fi
octave-cli -q -H tests/octave_fuzz/bad_calls.m "$modules" "${OCTAVE_FUZZ_CALLS:-6000}"
