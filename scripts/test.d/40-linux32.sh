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
cmake --build "$build" -j "$(jobs)"
ctest --test-dir "$build" -j "$(jobs)" --output-on-failure --no-tests=error
