# The toolbox functions in Octave over the release build's plug-ins:
# findsteps on seeded traces, pure noise and the signals users sent in, its
# options, fitted levels, report, plot and errors, collections against the
# single calls; steptrace and scoresteps.
set -euo pipefail
. scripts/lib.sh
# FINDSTEPS_MODULES names another folder of built modules (with findsteps.m).
modules=$(module_folder "${FINDSTEPS_MODULES:-}")
octave-cli -q -H --eval "addpath('$(realpath "$modules")'); run('$PWD/tests/findsteps/run_tests.m')"
