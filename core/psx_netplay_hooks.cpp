// The netplay hook table and its forwarders.
#include "core/psx_netplay_hooks.h"

#include "core/psx_hook_call.h"

namespace {
PsxNetplayHooks s_hooks;
}  // namespace

extern "C" {

void psx_netplay_set_hooks(const PsxNetplayHooks *hooks) {
  s_hooks = hooks ? *hooks : PsxNetplayHooks{};
}

int psx_netplay_active(void) {
  return psx_hook_or_zero(s_hooks.active);
}
int psx_netplay_recover_null_pc(CPUState *ctx, u32 *pc) {
  return psx_hook_or_zero(s_hooks.recover_null_pc, ctx, pc);
}
u32 psx_netplay_sticky_block_pc(void) {
  return psx_hook_or_zero(s_hooks.sticky_block_pc);
}
int psx_netplay_selfcheck_armed(void) {
  return psx_hook_or_zero(s_hooks.selfcheck_armed);
}
int psx_netplay_cd_bisect_active(void) {
  return psx_hook_or_zero(s_hooks.cd_bisect_active);
}
u32 psx_netplay_sim_tick(void) {
  return psx_hook_or_zero(s_hooks.sim_tick);
}
int psx_netplay_is_resimulating(void) {
  return psx_hook_or_zero(s_hooks.is_resimulating);
}
void psx_netplay_pump(void) {
  psx_hook_or_zero(s_hooks.pump);
}

}  // extern "C"
