#include "core/psx_exit_port.h"

#include "core/psx_generated.h"
#include "core/psx_scheduler.h"

extern "C" {
int g_psx_exit_port_armed;
}

/* machine state of one run: whether the guest exited, with what, where. */
namespace {
bool s_exited;
u32 s_code;
u32 s_pc;
}  // namespace

extern "C" void psx_exit_port_arm(int on) {
  g_psx_exit_port_armed = on ? 1 : 0;
}

extern "C" void psx_exit_port_store(u32 value) {
  if (s_exited) return;
  s_exited = true;
  s_code = value & 0xFFFFu;
  s_pc = g_debug_last_store_pc;
  if (g_in_scheduler_run) psx_scheduler_escape(PSX_ESC_ENDED, 0, 0);
}

extern "C" int psx_exit_port_exited(u32 *code, u32 *pc) {
  if (!s_exited) return 0;
  if (code) *code = s_code;
  if (pc) *pc = s_pc;
  return 1;
}

extern "C" void psx_exit_port_reset(void) {
  s_exited = false;
  s_code = 0;
  s_pc = 0;
}
