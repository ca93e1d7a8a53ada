# The Octave package as a user gets it. scripts/package builds the tarball
# from a clean clone of HEAD; pkg install puts it into a throwaway prefix (a
# HOME, package lists and temporary folder of its own). Then: an older version
# first and this one over it; pkg load, help, the listing, demo findsteps and
# pkg test; the installed plug-ins give the same doubles as the release
# build's on a seeded analysis; an install whose compilation fails names the
# failing step and leaves the installed version working; pkg uninstall leaves
# nothing on the path. Also: scripts/package refuses a version that NEWS does
# not begin with, and the README names the tarball.
set -euo pipefail
. scripts/lib.sh
need_build_tools
need_octave
need_packages git

# The reference: the release build's plug-ins (stage 10 has built them).
cmake --preset release >/dev/null
cmake --build --preset release -j "$(jobs)" >/dev/null
reference=$PWD/build/release/mex
tests=$PWD/tests/package

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/tmp"

fail() {
  echo "60-package: $*" >&2
  exit 1
}

# Octave in the throwaway prefix, with the checks of tests/package on the path.
octave_user() {
  (cd "$scratch" &&
   env HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
       XDG_DATA_HOME="$scratch/home/.local/share" TMPDIR="$scratch/tmp" \
       octave-cli -q -H --no-window-system \
       --eval "pkg('global_list', '$scratch/global_packages'); addpath('$tests'); $1")
}

# copy_as NAME VERSION: a copy of the clean clone at $scratch/NAME whose
# version is VERSION; with_news NAME VERSION adds the NEWS entry it needs.
copy_as() {
  cp -a "$scratch/clone" "$scratch/$1"
  rm -rf "$scratch/$1/build"
  sed -i "s/^\( *version = '\)$version';\$/\1$2';/" "$scratch/$1/toolbox/breakpointversion.m"
  grep -q "'$2'" "$scratch/$1/toolbox/breakpointversion.m" || fail "could not set the version of $1"
}
with_news() {
  { printf 'Summary of changes in breakpoint %s (2000-01-01)\n\n' "$2"; cat "$scratch/$1/NEWS"; } \
    >"$scratch/$1/NEWS.new"
  mv "$scratch/$1/NEWS.new" "$scratch/$1/NEWS"
}

echo "--- tarball from a clean clone of HEAD"
git clone -q "$PWD" "$scratch/clone"
git -C "$scratch/clone" checkout -q --detach "$(git rev-parse HEAD)"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "(uncommitted changes are not in the package under test)"
fi
(cd "$scratch/clone" && scripts/package)
tarballs=("$scratch"/clone/build/package/breakpoint-*.tar.gz)
[ ${#tarballs[@]} -eq 1 ] || fail "scripts/package wrote ${#tarballs[@]} tarballs"
tarball=${tarballs[0]}
version=${tarball##*/breakpoint-}
version=${version%.tar.gz}
grep -qF "breakpoint-$version.tar.gz" "$scratch/clone/README.md" ||
  fail "README.md does not name breakpoint-$version.tar.gz"
listing=$(tar -tzf "$tarball")
for part in DESCRIPTION COPYING INDEX NEWS inst/ src/Makefile; do
  grep -qx "breakpoint-$version/$part" <<<"$listing" || fail "the tarball has no $part"
done
if grep -E '/(embedded_host|fuzz|bench|tests|windows)/' <<<"$listing"; then
  fail "the tarball holds the test host, fuzzers, benchmarks or tests"
fi

# The older version is this one labelled 0.9.0; the broken one is 9.9.9.
echo "--- scripts/package refuses a version that NEWS does not begin with"
copy_as older 0.9.0
if (cd "$scratch/older" && scripts/package) 2>"$scratch/mismatch.log"; then
  fail "scripts/package made a tarball of version 0.9.0 with NEWS at $version"
fi
grep -q "NEWS begins with version $version" "$scratch/mismatch.log" ||
  fail "unclear refusal: $(cat "$scratch/mismatch.log")"
sed 's/^/    /' "$scratch/mismatch.log"
with_news older 0.9.0
(cd "$scratch/older" && scripts/package >/dev/null)

# The reference bits: the seeded analysis with the release build's plug-ins.
octave-cli -q -H --no-window-system --eval \
  "addpath('$reference'); addpath('$tests'); seeded_analysis('$scratch/reference.bits')"
same_bits() {
  cmp -s "$scratch/$1.bits" "$scratch/reference.bits" ||
    fail "the plug-ins of $1 and those of $reference differ on the seeded analysis"
}

# The older one is built with hostile flags in the environment: the package's
# exactness flags must win over them (on a CPU with FMA, contraction and
# fast-math would change the bits).
hostile='-O3 -march=native -ffast-math -ffp-contract=fast'
echo "--- breakpoint 0.9.0 installed (CXXFLAGS='$hostile'), then $version over it"
CXXFLAGS=$hostile octave_user "pkg install -local '$scratch/older/build/package/breakpoint-0.9.0.tar.gz';
  check_usable('0.9.0'); seeded_analysis('$scratch/older.bits')"
same_bits older
octave_user "pkg install -local '$tarball'; check_usable('$version')"
echo "breakpoint $version replaced 0.9.0"

echo "--- the installed package: pkg load, help, listing, demo, pkg test, same doubles"
octave_user "check_installed('$version', '$scratch/installed.bits')"
same_bits installed
echo "installed plug-ins (and 0.9.0's) and the release build: the same bits on the seeded" \
     "analysis ($(wc -l <"$scratch/reference.bits") arrays)"

echo "--- an install whose compilation fails"
copy_as broken 9.9.9
with_news broken 9.9.9
modules=("$scratch"/broken/modules/*/)
module=$(basename "${modules[0]}")
echo 'this line is not C++' >>"$scratch/broken/modules/$module/$module.cpp"
(cd "$scratch/broken" && scripts/package >/dev/null)
if octave_user "pkg install -local '$scratch/broken/build/package/breakpoint-9.9.9.tar.gz'" \
     >"$scratch/broken.log" 2>&1; then
  fail "pkg install of a broken source succeeded"
fi
grep -q "breakpoint: compiling modules/$module/$module.cpp failed" "$scratch/broken.log" ||
  fail "the failed install does not name the failing step: $(cat "$scratch/broken.log")"
grep -q "error running 'make' for the breakpoint package" "$scratch/broken.log" ||
  fail "the failed install does not say that the build failed: $(cat "$scratch/broken.log")"
grep -E "^breakpoint: .*failed|^error: pkg" "$scratch/broken.log" | sed 's/^/    /'
octave_user "check_usable('$version')" ||
  fail "after the failed install, breakpoint $version no longer works"
echo "after the failed install, breakpoint $version is still installed and works"

echo "--- pkg uninstall"
octave_user "check_uninstalled()"
