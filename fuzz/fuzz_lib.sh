# Shared by scripts/test.d/50-fuzz.sh and scripts/fuzz-long: building the
# gateway fuzzers and running them. Source it from the repository root after
# scripts/lib.sh.

FUZZ_BUILD=build/fuzz
FUZZ_MODULES=(velmora tessard quorrin)
# Inputs of up to 16 KiB reach signals of a few thousand samples; a call
# taking 20 s or 2 GiB is a finding too.
FUZZ_FLAGS=(-max_len=16384 -timeout=20 -rss_limit_mb=2048)
export UBSAN_OPTIONS=print_stacktrace=1

# Every way each module's calls can end, as the harness reports them.
fuzz_outcomes() {
  case $1 in
    velmora) echo ok velmora:{nargin,nargout,notDouble,tooLarge,empty,window,weights} ;;
    tessard) echo ok tessard:{nargin,nargout,notDouble,notInt32,tooLarge,empty,noTerminator,badEntry,noRoom} ;;
    quorrin) echo ok quorrin:{nargin,nargout,notDouble,notInt32,tooLarge,empty,noTerminator,badEntry} ;;
  esac
}

build_fuzzers() {
  need_packages clang-14 libclang-rt-14-dev cmake make
  CC=clang-14 CXX=clang++-14 cmake -S fuzz/harness -B "$FUZZ_BUILD" >/dev/null
  cmake --build "$FUZZ_BUILD" -j "$(jobs)" >/dev/null
}

# The committed inputs of a module: its seeds and the inputs of past
# findings (fuzz/regressions/MODULE, kept as found).
fuzz_inputs() {
  local folder
  for folder in fuzz/corpus/"$1" fuzz/regressions/"$1"; do
    [ -d "$folder" ] && echo "$folder"
  done
}

# check_seeds: the committed corpus is what write_seeds writes, each
# module's committed inputs run cleanly, and its seeds reach every outcome
# of that module.
check_seeds() {
  local fresh=$FUZZ_BUILD/seeds module outcome reached status=0
  rm -rf "$fresh"
  "$FUZZ_BUILD/write_seeds" "$fresh"
  if ! diff -r "$fresh" fuzz/corpus >/dev/null; then
    echo "fuzz/corpus is out of date: rerun $FUZZ_BUILD/write_seeds fuzz/corpus" >&2
    status=1
  fi
  for module in "${FUZZ_MODULES[@]}"; do
    # shellcheck disable=SC2046
    if ! reached=$(FUZZ_REPORT=1 "$FUZZ_BUILD/${module}_fuzz" $(find $(fuzz_inputs "$module") -type f) 2>&1); then
      echo "$reached" | tail -30 >&2
      echo "$module: a committed input fails" >&2
      status=1
      continue
    fi
    for outcome in $(fuzz_outcomes "$module"); do
      if ! grep -qx "outcome: $outcome" <<<"$reached"; then
        echo "$module: no seed ends in $outcome" >&2
        status=1
      fi
    done
  done
  return $status
}

# Executions of a finished run, from the last status line of its log (in
# fork mode "#N: cov: ...", else "#N DONE ...").
fuzz_executions() {
  grep -E '^#[0-9]+(: cov:|\s+DONE)' "$1" | tail -1 | grep -oE '^#[0-9]+' | tr -d '#'
}
