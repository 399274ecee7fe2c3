/* The button word of the old pad call B(15h) after a few vertical blanks,
   printed for the host: "buttons XXXXXXXX" (port 1 in bits 0-15, port 2 in
   16-31, a cleared bit a held button). With nothing held, or no pad, every
   bit is set. */
#include "psx.h"
#include "vblank.h"

int pad_init_and_start(u32 type, u32 *button_dest, u32 unused1, u32 unused2);
void pad_stop(void);

static u32 s_buttons;

int main(void) {
  s_buttons = 0x55555555u;
  vblank_count_start();
  pad_init_and_start(0x20000001u, &s_buttons, 0, 0);
  vblank_wait(3);
  pad_stop();
  bios_printf("buttons %08X\n", s_buttons);
  return 0;
}
