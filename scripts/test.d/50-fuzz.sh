# The three gateways under libFuzzer, AddressSanitizer and UndefinedBehavior-
# Sanitizer, in the embedded host: the seed corpus must reach every error of
# every module, then each harness fuzzes for FUZZ_SECONDS (default 30), all
# three at once. Any finding fails the stage; the input that caused it is
# kept in build/fuzz/findings. scripts/fuzz-long runs them for longer.
set -euo pipefail
. scripts/lib.sh
. fuzz/fuzz_lib.sh

seconds=${FUZZ_SECONDS:-30}
build_fuzzers
check_seeds

mkdir -p "$FUZZ_BUILD/findings"
pids=()
for module in "${FUZZ_MODULES[@]}"; do
  work=$FUZZ_BUILD/smoke/$module
  rm -rf "$work"
  mkdir -p "$work"
  "$FUZZ_BUILD/${module}_fuzz" "${FUZZ_FLAGS[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$FUZZ_BUILD/findings/$module-" "$work" $(fuzz_inputs "$module") \
    >"$FUZZ_BUILD/smoke/$module.log" 2>&1 &
  pids+=($!)
done

status=0
for k in "${!FUZZ_MODULES[@]}"; do
  module=${FUZZ_MODULES[$k]}
  log=$FUZZ_BUILD/smoke/$module.log
  if wait "${pids[$k]}"; then
    echo "$module: $(fuzz_executions "$log") executions in $seconds s, no finding"
  else
    status=1
    echo "$module: FINDING (log $log)"
    grep -E -A12 '\*\*\* finding|ERROR: |runtime error' "$log" | head -40
  fi
done
exit $status
