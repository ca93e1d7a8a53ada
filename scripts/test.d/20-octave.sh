# The modules inside GNU Octave: the Octave test suite against the release
# build's modules, then the build script matlab/make.m, whose modules must
# also give the same bits as the release build's.
set -euo pipefail
. scripts/lib.sh
need_build_tools
need_octave

# OCTAVE_MODULES names another folder of built modules to test instead.
modules=${OCTAVE_MODULES:-build/release/mex}
if [ -z "${OCTAVE_MODULES:-}" ]; then
  # Stage 10 has built it already; this makes the stage work on its own too.
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(jobs)" >/dev/null
fi

status=0
octave-cli -q -H tests/octave/run_tests.m "$modules" || status=1
octave-cli -q -H tests/octave/make_check.m "$modules" || status=1
exit $status
