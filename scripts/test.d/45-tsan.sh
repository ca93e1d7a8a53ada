# The engine's threaded parts under ThreadSanitizer: its tests built with
# -fsanitize=thread in a build of their own, and run. Only the engine's
# tests are built; a data race or a thread left running fails the stage.
set -euo pipefail
. scripts/lib.sh
need_build_tools

build=build/tsan
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" --target engine_tests -j "$(jobs)"
# ThreadSanitizer cannot map its shadow memory under some kernels' address
# randomisation; without randomisation it always can.
run=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  run=(setarch "$(uname -m)" -R)
fi
TSAN_OPTIONS="halt_on_error=1 report_thread_leaks=1" "${run[@]}" "$build/tests/engine/engine_tests" --gtest_brief=1
