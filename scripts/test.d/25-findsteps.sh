# The toolbox functions in Octave over the release build's plug-ins:
# findsteps on seeded traces and pure noise, its options, fitted levels, plot
# and errors; steptrace and scoresteps.
set -euo pipefail
. scripts/lib.sh
need_build_tools
need_octave

# FINDSTEPS_MODULES names another folder of built modules (with findsteps.m).
modules=${FINDSTEPS_MODULES:-build/release/mex}
if [ -z "${FINDSTEPS_MODULES:-}" ]; then
  # Stage 10 has built it already; this makes the stage work on its own too.
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(jobs)" >/dev/null
fi
octave-cli -q -H --eval "addpath('$(realpath "$modules")'); run('$PWD/tests/findsteps/run_tests.m')"
