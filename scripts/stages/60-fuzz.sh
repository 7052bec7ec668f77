# The libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer): build them, replay
# the committed inputs, then run each target from its seed corpus. Any crash, sanitizer report,
# failed check, leak or hang fails the stage and prints the input that caused it, to be committed
# under fuzz/regressions/<target>/.
#
# The targets share one budget of wall-clock time (XSUB_FUZZ_BUDGET seconds, 180 by default), so
# the stage takes the same time however many targets there are: one target a processor runs at a
# time (XSUB_FUZZ_PARALLEL, at most 8, since each may use 2.5 GB), and each target gets
# budget * parallel / targets seconds, at least 10. A machine of more cores fuzzes each target
# longer in the same time. XSUB_FUZZ_SECONDS gives every target that many seconds instead (a
# long run of its own).
set -euo pipefail
targets=()
for source in fuzz/*_fuzzer.cc; do
  name=${source##*/}
  targets+=("${name%.cc}")
done
budget=${XSUB_FUZZ_BUDGET:-180}
cores=$(nproc)
parallel=${XSUB_FUZZ_PARALLEL:-$((cores < 8 ? cores : 8))}
((parallel <= ${#targets[@]})) || parallel=${#targets[@]}
seconds=${XSUB_FUZZ_SECONDS:-$((budget * parallel / ${#targets[@]}))}
((seconds >= 10)) || seconds=10
echo "fuzzing ${#targets[@]} targets, $parallel at a time, $seconds s each"

cmake --workflow --preset fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

fuzz_one() {
  local target=$1 dir=$work/$1
  mkdir -p "$dir/corpus"
  local inputs=("$dir/corpus" "fuzz/corpus/$target")
  [[ -d fuzz/regressions/$target ]] && inputs+=("fuzz/regressions/$target")
  # The fresh corpus comes first, so new inputs go there and the repository stays untouched.
  if "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$dir/" "${inputs[@]}" >"$dir/log" 2>&1; then
    echo "$target: $(grep -m1 'DONE' "$dir/log" | sed -E 's/^#([0-9]+)\s+DONE\s+/\1 runs, /')"
  else
    echo "$target: FAILED"
    tail -n 60 "$dir/log"
    for artifact in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*; do
      [[ -e $artifact ]] || continue
      echo "input ${artifact##*/} (base64):"
      base64 "$artifact"
    done
    return 1
  fi
}

status=0
running=0
for target in "${targets[@]}"; do
  fuzz_one "$target" &
  running=$((running + 1))
  if ((running >= parallel)); then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while ((running > 0)); do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
