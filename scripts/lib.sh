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
