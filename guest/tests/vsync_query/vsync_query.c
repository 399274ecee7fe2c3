/* VSync(-1) through the game's routine: the counter variable comes back and
   the callee-saved registers and stack survive, whether the routine's own
   code or the runtime's vsync-query shortcut performed the call. The line
   "vsync: G" says the routine's own code ran, "vsync: N" the shortcut; it
   is printed with the same instructions either way, and the marker is
   cleared after it, so both runs end in the same machine. */
#include "psx.h"

extern volatile u32 vsync_counter, vsync_timer1_cache;
u32 vsync_query(u32 arg, u32 *marker);

static u32 s_marker;

int main(void) {
  vsync_timer1_cache = 0x100;
  u32 sum = 0;
  for (u32 i = 1; i <= 4; i++) {
    vsync_counter = 100 * i;
    sum += vsync_query(0xFFFFFFFFu, &s_marker);
  }
  check_eq("vsync_minus_one_returns_counter", sum, 1000u);
  u32 delta_marker = 0;
  check_true("vsync_other_argument_returns_delta", vsync_query(0, &delta_marker) <= 0xFFFFu);
  check_eq("vsync_other_argument_runs_routine", delta_marker, 0x5Au);
  const u32 routine_ran = s_marker != 0;
  s_marker = 0;
  bios_puts("vsync: ");
  bios_putchar((int)('N' - 7 * routine_ran));
  bios_putchar('\n');
  return test_failures();
}
