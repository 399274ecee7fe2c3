#!/usr/bin/env bash
# Runs every harness of a fuzz build (the "fuzz" preset) for a bounded time
# over a working copy of its corpus. Fails on the first crash, leak, input
# slower than 10 s or allocation over 512 MiB; the input that did it is kept
# under <build>/fuzz/artifacts/<reader>/. Prints each harness's executions
# per second and the coverage it reached. Harnesses run side by side, one per
# core (MORV_FUZZ_JOBS overrides), each for the full time on one core.
#   run_fuzz.sh [build dir] [seconds per harness]   (defaults: build/fuzz, 15)
set -euo pipefail
src="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$src/../../build/fuzz}" && pwd)"
seconds="${2:-${MORV_FUZZ_SECONDS:-15}}"
jobs="${MORV_FUZZ_JOBS:-$(nproc)}"
bin="$build/fuzz"
work="$build/fuzz-work"
shopt -s nullglob
harnesses=("$bin"/fuzz_*)
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "run_fuzz.sh: no harnesses in $bin (build the \"fuzz\" preset first)" >&2
  exit 2
fi
# fuzz_one <harness>: fuzzes one reader; leaves its table row in row.txt, or
# returns non-zero with the reason in failed.txt.
fuzz_one() {
  local h="$1" reader="${1##*/fuzz_}"
  local dir="$work/$reader"
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  local log="$dir/log.txt"
  # New inputs go to the working copy; the seeds in the tree stay as they are.
  if ! (cd "$dir" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
        "$h" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=512 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
        corpus "$src/corpus/$reader" >"$log" 2>&1); then
    { echo "run_fuzz.sh: $reader failed; input and log in $dir/"
      grep -m1 -E "ERROR: |SUMMARY: |Test unit written" "$log" || tail -5 "$log"; } >"$dir/failed.txt"
    return 1
  fi
  local last cov ft corp eps
  last=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  eps=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  printf '%-16s %10s %8s %8s %8s\n' "$reader" "${eps:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" >"$dir/row.txt"
  rm -rf "$dir/corpus"
}

running=0
for h in "${harnesses[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$h" &
  running=$((running + 1))
done
wait || true

status=0
printf '%-16s %10s %8s %8s %8s\n' reader execs/s cov ft corpus
for h in "${harnesses[@]}"; do
  dir="$work/${h##*/fuzz_}"
  if [ -f "$dir/row.txt" ]; then
    cat "$dir/row.txt"
  else
    cat "$dir/failed.txt" >&2 2>/dev/null || echo "run_fuzz.sh: ${h##*/fuzz_} left no result" >&2
    status=1
  fi
done
exit $status
