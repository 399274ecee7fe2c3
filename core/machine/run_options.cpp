/*
 * Keeps one shared copy of the options: readers get a pointer to it, filled with defaults on first
 * use, and a later set overwrites it in place.
 */
#include "core/machine/run_options.h"

namespace {
PsxRunOptions s_options;
bool s_set;
}  // namespace

extern "C" {

void psx_run_options_defaults(PsxRunOptions *options) {
  *options = PsxRunOptions{};
}

const PsxRunOptions *psx_run_options(void) {
  if (!s_set) {
    psx_run_options_defaults(&s_options);
    s_set = true;
  }
  return &s_options;
}

void psx_run_options_set(const PsxRunOptions *options) {
  if (options) {
    s_options = *options;
  } else {
    psx_run_options_defaults(&s_options);
  }
  s_set = true;
}

}  // extern "C"
