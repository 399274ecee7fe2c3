/*
 * Reads two frame windows from the environment, hands each valid one to the lockstep core and
 * notes in a file-level flag that it did. lockstep_print_reports looks only at these flags, so it
 * prints nothing unless lockstep_from_env ran first and found a window.
 */
#include "tools/runner/runner_lockstep.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/psx_lockstep.h"

namespace runner {

namespace {

bool s_func, s_block;

bool parse_frame(const char *text, char **end, u32 &out) {
  // strtoull would skip blanks and accept a sign, turning "-1" into a huge number; asking for a
  // digit first rules that out.
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  const unsigned long long v = std::strtoull(text, end, 10);
  if (errno == ERANGE || v > 0xFFFFFFFFull) return false;
  out = (u32)v;
  return true;
}

/* "LO-HI" with LO <= HI and HI nonzero (0 is the mode's off). */
bool parse_window(const char *text, u32 &lo, u32 &hi) {
  char *end = nullptr;
  if (!parse_frame(text, &end, lo) || *end != '-') return false;
  if (!parse_frame(end + 1, &end, hi) || *end != 0) return false;
  return lo <= hi && hi != 0;
}

bool window_from_env(const char *name, void (*set)(u32, u32), bool &on, std::string &error) {
  const char *v = std::getenv(name);
  // An unset or empty variable counts as success and leaves the mode off.
  if (!v || !*v) return true;
  u32 lo = 0, hi = 0;
  if (!parse_window(v, lo, hi)) {
    error = std::string(name) + " takes frames LO-HI (LO <= HI, HI above 0), not \"" + v + "\"";
    return false;
  }
  set(lo, hi);
  on = true;
  return true;
}

}  // namespace

bool lockstep_from_env(std::string &error) {
  return window_from_env("PSX_LOCKSTEP_FUNC_FRAMES", ls_func_set_window, s_func, error) &&
         window_from_env("PSX_LOCKSTEP_BLOCK_FRAMES", ls_set_window, s_block, error);
}

void lockstep_print_reports() {
  char buf[4096];
  if (s_func) {
    ls_get_func_json(buf, sizeof buf);
    std::printf("psxrun: lockstep function %s\n", buf);
  }
  if (s_block) {
    ls_get_diverge_json(buf, sizeof buf);
    std::printf("psxrun: lockstep block %s\n", buf);
  }
}

}  // namespace runner
