// The report section table and its forwarders.
#include "core/psx_report_hooks.h"

#include "core/psx_hook_call.h"

namespace {
PsxReportHooks s_hooks;

size_t call(PsxReportWriter fn, char *buf, size_t cap) {
  if (!buf || cap == 0) return 0;
  buf[0] = 0;
  const size_t n = psx_hook_or_zero(fn, buf, cap);
  return n < cap ? n : 0; /* a writer that overran its room says nothing */
}
}  // namespace

extern "C" {

void psx_report_set_hooks(const PsxReportHooks *hooks) {
  s_hooks = hooks ? *hooks : PsxReportHooks{};
}

size_t psx_report_hot_sites(char *buf, size_t cap) {
  return call(s_hooks.hot_sites, buf, cap);
}
size_t psx_report_stack_profile(char *buf, size_t cap) {
  return call(s_hooks.stack_profile, buf, cap);
}
size_t psx_report_ce_profile(char *buf, size_t cap) {
  return call(s_hooks.ce_profile, buf, cap);
}

}  // extern "C"
