# Shared by scripts/test.d/50-fuzz.sh and scripts/fuzz-long: building the
# gateway fuzzers and running them. Source it from the repository root after
# scripts/lib.sh.
#
# Every module (module_names) has a harness, built twice: for 64-bit x86
# (build/fuzz) and for 32-bit x86 (build/fuzz32), the word size of the
# Windows plug-ins, where size_t and the hosts' size arithmetic are 32 bits
# wide. A harness is named by its build and module, e.g. build/fuzz32/tessard.

FUZZ_BUILDS=(build/fuzz build/fuzz32)
# Inputs of up to 16 KiB reach signals of a few thousand samples; a call
# taking 20 s or 2 GiB is a finding too.
FUZZ_FLAGS=(-max_len=16384 -timeout=20 -rss_limit_mb=2048)
export UBSAN_OPTIONS=print_stacktrace=1

fuzz_harnesses() {
  local build module modules
  modules=$(module_names) || return 1
  for build in "${FUZZ_BUILDS[@]}"; do
    for module in $modules; do
      echo "$build/$module"
    done
  done
}

# Every way a module's calls can end, as its harness reports them: "ok" and
# each error identifier that the module's help file lists.
fuzz_outcomes() {
  local errors
  errors=$(module_errors "$1") || return 1
  echo ok $errors
}

build_fuzzers() {
  need_i386
  need_packages clang-14 libclang-rt-14-dev g++-multilib cmake make
  CC=clang-14 CXX=clang++-14 cmake -S fuzz/harness -B build/fuzz >/dev/null
  CC=clang-14 CXX=clang++-14 CXXFLAGS=-m32 LDFLAGS=-m32 cmake -S fuzz/harness -B build/fuzz32 >/dev/null
  grep -q 'CMAKE_CXX_SIZEOF_DATA_PTR "4"' build/fuzz32/CMakeFiles/*/CMakeCXXCompiler.cmake ||
    { echo "build/fuzz32 is not a 32-bit build" >&2; return 1; }
  local build
  for build in "${FUZZ_BUILDS[@]}"; do
    cmake --build "$build" -j "$(jobs)" >/dev/null
  done
}

# The committed inputs of a module: its seeds and the inputs of past
# findings (fuzz/regressions/MODULE, kept as found).
fuzz_inputs() {
  local folder
  for folder in fuzz/corpus/"$1" fuzz/regressions/"$1"; do
    [ -d "$folder" ] && echo "$folder"
  done
}

# check_seeds: the committed corpus is what write_seeds writes, every
# harness runs the committed inputs of its module cleanly, and the seeds
# reach every outcome of that module.
check_seeds() {
  local fresh=build/fuzz/seeds harnesses harness module outcomes outcome reached status=0
  rm -rf "$fresh"
  build/fuzz/write_seeds "$fresh"
  if ! diff -r "$fresh" fuzz/corpus >/dev/null; then
    echo "fuzz/corpus is out of date: rerun build/fuzz/write_seeds fuzz/corpus" >&2
    status=1
  fi
  harnesses=$(fuzz_harnesses) || return 1
  for harness in $harnesses; do
    module=$(basename "$harness")
    if ! outcomes=$(fuzz_outcomes "$module"); then
      status=1
      continue
    fi
    # shellcheck disable=SC2046
    if ! reached=$(FUZZ_REPORT=1 "${harness}_fuzz" $(find $(fuzz_inputs "$module") -type f) 2>&1); then
      echo "$reached" | tail -30 >&2
      echo "$harness: a committed input fails" >&2
      status=1
      continue
    fi
    for outcome in $outcomes; do
      if ! grep -qx "outcome: $outcome" <<<"$reached"; then
        echo "$harness: no seed ends in $outcome" >&2
        status=1
      fi
    done
  done
  return $status
}

# run_fuzzers SECONDS WORK [LIBFUZZER OPTION...]: runs every harness at once
# for SECONDS, each with its corpus in WORK/BUILD-MODULE (plus the committed
# inputs) and its log beside it; prints one line per harness and fails on
# any finding. The input of a finding is kept in build/fuzz/findings.
run_fuzzers() {
  local seconds=$1 work=$2 harnesses harness name pids=() status=0 k=0 corpus
  shift 2
  harnesses=$(fuzz_harnesses) || return 1
  mkdir -p build/fuzz/findings
  for harness in $harnesses; do
    name=$(tr / - <<<"${harness#build/}")
    mkdir -p "$work/$name"
    "${harness}_fuzz" "${FUZZ_FLAGS[@]}" "$@" -max_total_time="$seconds" \
      -artifact_prefix="build/fuzz/findings/$name-" \
      "$work/$name" $(fuzz_inputs "$(basename "$harness")") >"$work/$name.log" 2>&1 &
    pids+=($!)
  done
  for harness in $harnesses; do
    name=$(tr / - <<<"${harness#build/}")
    if wait "${pids[$k]}"; then
      corpus=$(find "$work/$name" -type f | wc -l)
      echo "$harness: $(fuzz_executions "$work/$name.log") executions in $seconds s, corpus $corpus, no finding"
    else
      status=1
      echo "$harness: FINDING after $(fuzz_executions "$work/$name.log") executions (log $work/$name.log)"
      grep -E -A12 '\*\*\* finding|ERROR: |runtime error' "$work/$name.log" | head -40
    fi
    k=$((k + 1))
  done
  return $status
}

# Executions of a finished run, from the last status line of its log (in
# fork mode "#N: cov: ...", else "#N DONE ...").
fuzz_executions() {
  grep -E '^#[0-9]+(: cov:|\s+DONE)' "$1" | tail -1 | grep -oE '^#[0-9]+' | tr -d '#'
}
