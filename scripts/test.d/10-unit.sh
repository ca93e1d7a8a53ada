# The optimised and the sanitizer builds, each with its whole unit suite.
set -euo pipefail
. scripts/lib.sh
need_build_tools
need_octave

for preset in release asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(jobs)"
  ctest --preset "$preset" -j "$(jobs)"
done
