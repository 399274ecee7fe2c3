#include "core/psx_exit_port.h"

/* machine state of one run: whether the guest exited, with what, where.
   configuration: whether the port is armed and how the run loop leaves at
   the exit (kept across resets). */
namespace {
bool s_armed;
void (*s_stop)(void);
bool s_exited;
u32 s_code;
u32 s_pc;
}  // namespace

extern "C" void psx_exit_port_arm(int on) {
  s_armed = on != 0;
}

extern "C" void psx_exit_port_store(u32 value) {
  if (!s_armed || s_exited) return;
  s_exited = true;
  s_code = value & 0xFFFFu;
  s_pc = g_cpu_where.last_store_pc;
  if (s_stop) s_stop();
}

extern "C" void psx_exit_port_set_stop(void (*stop)(void)) {
  s_stop = stop;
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
