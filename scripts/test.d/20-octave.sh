# The modules inside GNU Octave: the Octave test suite against the release
# build's modules, then the build script matlab/make.m, whose modules must
# also give the same bits as the release build's.
set -euo pipefail
. scripts/lib.sh
# OCTAVE_MODULES names another folder of built modules to test instead.
modules=$(module_folder "${OCTAVE_MODULES:-}")

status=0
octave-cli -q -H tests/octave/run_tests.m "$modules" || status=1
octave-cli -q -H tests/octave/make_check.m "$modules" || status=1
exit $status
