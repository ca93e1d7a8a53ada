# Shared helpers of the project's scripts. Source it; do not run it.

# need_packages PKG...: installs the Debian packages that are missing (as
# root), or says what to install and fails.
apt_updated=
need_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
    echo "missing packages: ${missing[*]}" >&2
    echo "install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  if [ -z "$apt_updated" ]; then
    apt-get update -q >/dev/null
    apt_updated=1
  fi
  echo "installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}

# need_i386: lets Debian's i386 packages be installed.
need_i386() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "the i386 architecture is not enabled: sudo dpkg --add-architecture i386" >&2
    return 1
  fi
  dpkg --add-architecture i386
  apt_updated=
}

# The compilers, build tools and test libraries of the native build.
need_build_tools() {
  need_packages g++ cmake make libgtest-dev
}

# GNU Octave with its MEX headers, and headless plotting.
need_octave() {
  need_packages octave liboctave-dev gnuplot-nox fonts-freefont-otf
}

jobs() {
  nproc 2>/dev/null || echo 2
}

# module_names: the modules, one name per line: the folders modules/NAME/,
# each holding its gateway NAME.cpp and its help file NAME.m. Fails, naming
# the folder, when one lacks either. Use it as `modules=$(module_names)`, so
# that a failure stops the script.
module_names() {
  local folder name found=
  for folder in modules/*/; do
    name=$(basename "$folder")
    if [ ! -f "$folder$name.cpp" ] || [ ! -f "$folder$name.m" ]; then
      echo "modules/$name/ lacks $name.cpp or $name.m" >&2
      return 1
    fi
    echo "$name"
    found=1
  done
  [ -n "$found" ] || { echo "no module folder under modules/" >&2; return 1; }
}

# module_libraries: the library folders every module is compiled with
# besides host/ (modules/libraries.txt), one per line.
module_libraries() {
  grep -v '^#' modules/libraries.txt | awk 'NF { print $1 }'
}

# module_errors NAME: the error identifiers that the help file of module
# NAME lists (its lines "%   NAME:mnemonic  when ..."), one per line; fails
# when it lists none.
module_errors() {
  local errors
  errors=$(grep -oE "^%[[:space:]]+$1:[A-Za-z0-9]+" "modules/$1/$1.m" | awk '{ print $2 }' | sort -u)
  [ -n "$errors" ] || { echo "modules/$1/$1.m lists no error identifiers" >&2; return 1; }
  echo "$errors"
}

# build_release: the optimised native build (build/release): the modules for
# Octave in build/release/mex, the unit suites, analysis_digest. Stage 10
# builds it first; the later stages that need it call this too, so that each
# also runs on its own.
build_release() {
  need_build_tools
  need_octave
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(jobs)" >/dev/null
}

# module_folder [FOLDER]: the shared start of the stages that test built
# modules in Octave. Installs what they need and prints the folder of
# modules to test: FOLDER when one is given (the stages take it from the
# environment), else build/release/mex, built first.
module_folder() {
  need_build_tools >&2
  need_octave >&2
  if [ -n "${1:-}" ]; then
    echo "$1"
    return
  fi
  build_release >&2
  echo build/release/mex
}
