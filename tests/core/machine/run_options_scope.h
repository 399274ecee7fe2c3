// Run options for one test: edit `options`, apply() them, and the defaults
// are back in force once the scope ends.
#pragma once
#include "core/run_options.h"

struct ScopedRunOptions {
  PsxRunOptions options;
  ScopedRunOptions() { psx_run_options_defaults(&options); }
  ~ScopedRunOptions() { psx_run_options_set(nullptr); }
  ScopedRunOptions(const ScopedRunOptions &) = delete;
  ScopedRunOptions &operator=(const ScopedRunOptions &) = delete;
  void apply() const { psx_run_options_set(&options); }
};
