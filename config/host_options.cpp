#include "config/host_options.h"

#include "config/run_options_env.h"

namespace {
PsxHostOptions s_options;
bool s_set;
}  // namespace

extern "C" {

void psx_host_options_defaults(PsxHostOptions *options) {
  PsxHostOptions o{};
  o.render_pass_budget = 80;
  o.gl_vram_budget_mb = 2048;
  o.gl_hires_window = -1;
  *options = o;
}

const PsxHostOptions *psx_host_options(void) {
  if (!s_set) {
    psx_host_options_defaults(&s_options);
    psx_host_options_from_env(&s_options);
    s_set = true;
  }
  return &s_options;
}

void psx_host_options_set(const PsxHostOptions *options) {
  if (options) s_options = *options;
  s_set = options != nullptr;
}

}  // extern "C"
