# The toolbox functions in Octave over the release build's plug-ins:
# findsteps on seeded traces and pure noise, its options, fitted levels, plot
# and errors; steptrace and scoresteps.
set -euo pipefail
. scripts/lib.sh
# FINDSTEPS_MODULES names another folder of built modules (with findsteps.m).
modules=$(module_folder "${FINDSTEPS_MODULES:-}")
octave-cli -q -H --eval "addpath('$(realpath "$modules")'); run('$PWD/tests/findsteps/run_tests.m')"
