# 32-bit x86 Linux build on a 64-bit Debian host (packages g++-multilib and
# libgtest-dev:i386). cmake/Arithmetic.cmake adds -msse2 -mfpmath=sse.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Octave here is a 64-bit program: its plug-ins can be neither linked nor
# loaded by a 32-bit build, so the Octave parts are left out.
set(MKOCTFILE OFF CACHE FILEPATH "Octave is 64-bit; no 32-bit plug-ins")
set(OCTAVE_CLI OFF CACHE FILEPATH "Octave is 64-bit; no 32-bit plug-ins")
