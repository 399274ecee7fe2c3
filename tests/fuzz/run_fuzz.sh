#!/usr/bin/env bash
# Runs every harness of a fuzz build (the "fuzz" preset) for a bounded time
# over a working copy of its corpus. Fails on the first crash, leak, input
# slower than 10 s or allocation over 512 MiB; the input that did it is kept
# under <build>/fuzz/artifacts/<reader>/. Prints each harness's executions
# per second and the coverage it reached.
#   run_fuzz.sh [build dir] [seconds per harness]   (defaults: build/fuzz, 15)
set -euo pipefail
src="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$src/../../build/fuzz}" && pwd)"
seconds="${2:-${MORV_FUZZ_SECONDS:-15}}"
bin="$build/fuzz"
work="$build/fuzz-work"
shopt -s nullglob
harnesses=("$bin"/fuzz_*)
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "run_fuzz.sh: no harnesses in $bin (build the \"fuzz\" preset first)" >&2
  exit 2
fi
status=0
printf '%-16s %10s %8s %8s %8s\n' reader execs/s cov ft corpus
for h in "${harnesses[@]}"; do
  reader="${h##*/fuzz_}"
  rm -rf "$work/$reader"
  mkdir -p "$work/$reader/corpus" "$work/$reader/artifacts"
  log="$work/$reader/log.txt"
  # New inputs go to the working copy; the seeds in the tree stay as they are.
  if ! (cd "$work/$reader" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
        "$h" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=512 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/$reader/artifacts/" \
        corpus "$src/corpus/$reader" >"$log" 2>&1); then
    echo "run_fuzz.sh: $reader failed; input and log in $work/$reader/" >&2
    grep -m1 -E "ERROR: |SUMMARY: |Test unit written" "$log" >&2 || tail -5 "$log" >&2
    status=1
    continue
  fi
  last=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  eps=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  printf '%-16s %10s %8s %8s %8s\n' "$reader" "${eps:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}"
  rm -rf "$work/$reader/corpus"
done
exit $status
