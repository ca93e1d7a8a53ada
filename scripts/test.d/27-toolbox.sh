# The toolbox functions around findsteps in Octave over the release build:
# segment table, CSV file, plot (headless), time base, the recipes of
# docs/collections.md (Octave's parallel package, two workers), and the
# first code block of README.md run as written in a fresh session.
set -euo pipefail
. scripts/lib.sh
need_build_tools
need_octave
need_packages octave-parallel

# TOOLBOX_MODULES names another folder of built modules (with the toolbox).
modules=${TOOLBOX_MODULES:-build/release/mex}
if [ -z "${TOOLBOX_MODULES:-}" ]; then
  # Stage 10 has built it already; this makes the stage work on its own too.
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(jobs)" >/dev/null
fi

status=0
octave-cli -q -H --eval "addpath('$(realpath "$modules")'); run('$PWD/tests/toolbox/run_tests.m')" \
  || status=1
# From the root, as a user pastes it: the block itself adds build/release/mex.
octave-cli -q -H tests/toolbox/readme_block.m || status=1
exit $status
