/* The kernel's pad calls: InitPad B(12h) takes a buffer per port and marks
   both "no pad" (status FFh) until a read fills them; StartPad B(13h) and
   StopPad B(14h) turn the vertical-blank reads on and off; B(15h) is the
   older (type, button word, unused, unused) form: it returns 2, leaves the
   program's memory alone and from the next vertical blank on stores both
   ports' button bytes in the word as the pads send them, active low (no
   button held, or no pad: all bits set). */
#include "psx.h"
#include "vblank.h"

int pad_init(u8 *buf1, u32 size1, u8 *buf2, u32 size2);
int pad_start(void);
void pad_stop(void);
int pad_init_and_start(u32 type, u32 *button_dest, u32 unused1, u32 unused2);

static u8 s_buf1[34], s_buf2[34];
static u32 s_buttons;

static void fill(u8 v) {
  for (u32 i = 0; i < sizeof s_buf1; i++) s_buf1[i] = s_buf2[i] = v;
}

int main(void) {
  fill(0x55);
  check_eq("init_returns", (u32)pad_init(s_buf1, sizeof s_buf1, s_buf2, sizeof s_buf2), 1u);
  check_eq("init_marks_port1", s_buf1[0], 0xFFu);
  check_eq("init_marks_port2", s_buf2[0], 0xFFu);
  check_eq("start_returns", (u32)pad_start(), 1u);
  pad_stop();
  fill(0x55);
  s_buttons = 0x55555555u;
  vblank_count_start();
  /* The type is where the newer call's first buffer would be, the button
     word where its size would be. */
  check_eq("init_and_start_returns", (u32)pad_init_and_start(0x20000001u, &s_buttons, 0, 0), 2u);
  check_eq("init_and_start_leaves_buffers", s_buf1[0] & s_buf2[0] & s_buf1[33], 0x55u);
  check_eq("init_and_start_waits_for_poll", s_buttons, 0x55555555u);
  vblank_wait(3);
  check_eq("init_and_start_no_button_held", s_buttons, 0xFFFFFFFFu);
  pad_stop();
  return test_failures();
}
