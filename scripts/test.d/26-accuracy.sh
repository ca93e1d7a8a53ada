# The accuracy suite: the yardstick (exact optimal penalised segmentation)
# against the plain O(N^2) recursion, then the lean seeded scenario table,
# findsteps beside the yardstick, which must meet every requirement
# (docs/accuracy.md has the full table).
set -euo pipefail
. scripts/lib.sh
need_build_tools
need_octave

# FINDSTEPS_MODULES names another folder of built modules (with findsteps.m).
modules=${FINDSTEPS_MODULES:-build/release/mex}
# Stage 10 has built it already; this makes the stage work on its own too.
cmake --preset release >/dev/null
cmake --build --preset release -j "$(jobs)" >/dev/null

status=0
octave-cli -q -H --eval "addpath('$PWD/build/release/accuracy');
  run('$PWD/tests/accuracy/run_tests.m')" || status=1
scripts/accuracy --lean --check --modules "$modules" || status=1
exit $status
