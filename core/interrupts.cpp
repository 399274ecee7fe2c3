#include "core/interrupts.h"

namespace {
constexpr u32 kLineBits = 0x7FF;
u32 s_i_stat;
u32 s_i_mask;
u32 *s_cause_ptr;
}  // namespace

extern "C" void interrupts_init(void) {
  s_i_stat = 0;
  s_i_mask = 0;
  psx_irq_refresh_cause_ip2();
}

extern "C" void psx_irq_refresh_cause_ip2(void) {
  if (!s_cause_ptr) return;
  if (s_i_stat & s_i_mask & kLineBits)
    *s_cause_ptr |= 1u << 10;
  else
    *s_cause_ptr &= ~(1u << 10);
}

extern "C" void psx_irq_raise(u32 line, u32 source) {
  (void)source;
  line &= 31;
  if (line > 10) return;
  s_i_stat |= 1u << line;
  psx_irq_refresh_cause_ip2();
}

extern "C" void psx_irq_set_cause_ptr(u32 *cause) {
  s_cause_ptr = cause;
  psx_irq_refresh_cause_ip2();
}

extern "C" u32 interrupts_get_i_stat(void) { return s_i_stat; }
extern "C" u32 interrupts_get_i_mask(void) { return s_i_mask; }

extern "C" void interrupts_write_i_stat(u32 value) {
  s_i_stat &= value & kLineBits;
  psx_irq_refresh_cause_ip2();
}

extern "C" void interrupts_write_i_mask(u32 value) {
  s_i_mask = value & kLineBits;
  psx_irq_refresh_cause_ip2();
}
