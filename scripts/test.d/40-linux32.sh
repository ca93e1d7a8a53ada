# The whole unit suite (library and gateways through the embedded host) built
# for 32-bit x86 Linux with SSE2 arithmetic: the word size of the Windows
# plug-ins, on a host that runs their tests natively.
set -euo pipefail
. scripts/lib.sh
need_build_tools
need_i386
need_packages g++-multilib libgtest-dev:i386

build=build/linux32
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
grep -q 'CMAKE_CXX_SIZEOF_DATA_PTR "4"' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake ||
  { echo "$build is not a 32-bit build" >&2; exit 1; }
cmake --build "$build" -j "$(jobs)"
ctest --test-dir "$build" -j "$(jobs)" --output-on-failure --no-tests=error
