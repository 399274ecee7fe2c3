#!/usr/bin/env bash
# Builds everything (warnings fatal) and runs every test, then again under
# AddressSanitizer and UndefinedBehaviorSanitizer (each binary whole where
# the first stage ran its cases alone), then fuzzes every file
# reader for a bounded time (tests/fuzz/run_fuzz.sh); each stage's build runs
# beside the tests of the stage before. Display tests run on an Xvfb server
# started here (Mesa llvmpipe); Vulkan tests on lavapipe.
set -euo pipefail
cd "$(dirname "$0")"
# Three build trees and the tests' files need some 12 GB: say what there is.
df -h . | tail -n 1

xvfb_pid=""
build_pid=""
paced_pid=""
cleanup() {
  [ -n "$build_pid" ] && kill -- "-$build_pid" 2>/dev/null || true
  [ -n "$paced_pid" ] && kill -- "-$paced_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 91 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      break
    fi
  done
  sleep 1
fi
export LIBGL_ALWAYS_SOFTWARE=1
lvp=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
[ -f "$lvp" ] && export VK_ICD_FILENAMES="$lvp"

# One test per core; the presets' own count is for a bare ctest --preset.
jobs="$(nproc)"

# A stage's tests end in a tail of a few long ones that leaves most cores
# idle: the next stage's build runs meanwhile, at a lower priority, its output
# kept in build/<preset>.build.log and shown once the tests are done.
start_build() {
  cmake --preset "$1"
  set -m
  nice -n 10 cmake --build --preset "$1" -j "$jobs" >"build/$1.build.log" 2>&1 &
  build_pid=$!
  set +m
}
# finish_job PID LOG WHAT LINES: waits for a job started beside the tests;
# when it failed, shows LINES of the end of its LOG (tail's count) and ends
# with its status.
finish_job() {
  local status=0
  wait "$1" || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n "$4" "$2" >&2
    echo "test.sh: $3 failed ($2)" >&2
    exit "$status"
  fi
}
finish_build() {
  finish_job "$build_pid" "build/$1.build.log" "the $1 build" 60
  build_pid=""
  tail -n 1 "build/$1.build.log"
}

# The optimised stage runs every case alone (a process starts cheaply here)
# and the paced binaries whole too; the sanitizer stage below runs every other
# binary whole (every case in one process: a case must leave no trace for the
# next). Every test runs once: a test that fails on a busy machine is a fault.
# A test without a time-out of its own (morv_add_test gives every case one
# after its cost) ends after five minutes: a hang fails the stage in minutes.
timeout=300
cmake --preset ci
cmake --build --preset ci
start_build sanitize

# The paced tests spend their time keeping the console's pace (two headless
# seats take about a fifth of a core each): they run beside the stage's other
# tests on jobs of their own rather than holding its jobs, their output kept
# in build/ci.paced.log and shown once the stage is done.
start_paced() {
  set -m
  ctest --preset ci -j "$(( (jobs + 1) / 2 ))" -L '^paced$' --timeout "$timeout" >build/ci.paced.log 2>&1 &
  paced_pid=$!
  set +m
}
finish_paced() {
  finish_job "$paced_pid" build/ci.paced.log "the paced tests" +1
  paced_pid=""
  grep -E 'tests passed|Total Test time' build/ci.paced.log
}
start_paced
ctest --preset ci -j "$jobs" -LE '^(whole|paced)$' --timeout "$timeout"
finish_paced
finish_build sanitize

# The file readers' libFuzzer build compiles beside the sanitizer tests.
# Under the sanitizers each binary runs whole (label "whole"; their cases ran
# alone in the stage above) and a binary of one case runs it; the paced
# binaries ran both ways in the stage above, and only their cases that hold
# at any pace (morv_add_test's SANITIZED) run here, alone; the rebuild through
# the compilers (label "rebuild") ran in the stage above only.
start_build fuzz
ctest --preset sanitize -j "$jobs" -LE '^(case|paced|rebuild)$' -FS '[.]cases$' --timeout "$timeout"
finish_build fuzz

# The file readers under libFuzzer, each for a bounded time over its corpus.
tests/fuzz/run_fuzz.sh build/fuzz "${MORV_FUZZ_SECONDS:-15}"
