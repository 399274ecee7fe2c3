#!/usr/bin/env bash
# Builds everything (warnings fatal) and runs every test, then again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then fuzzes every file
# reader for a bounded time (tests/fuzz/run_fuzz.sh). Display tests run on an
# Xvfb server started here (Mesa llvmpipe); Vulkan tests on lavapipe.
set -euo pipefail
cd "$(dirname "$0")"

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 91 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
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
for preset in ci sanitize; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$jobs"
done

# The file readers under libFuzzer, each for a bounded time over its corpus.
cmake --preset fuzz
cmake --build --preset fuzz
tests/fuzz/run_fuzz.sh build/fuzz "${MORV_FUZZ_SECONDS:-15}"
