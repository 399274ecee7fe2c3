/* The kernel's pad calls: InitPad B(12h) takes a buffer per port and marks
   both "no pad" (status FFh) until a read fills them; StartPad B(13h) and
   StopPad B(14h) turn the vertical-blank reads on and off; B(15h) is InitPad
   and StartPad in one call. */
#include "psx.h"

int pad_init(u8 *buf1, u32 size1, u8 *buf2, u32 size2);
int pad_start(void);
void pad_stop(void);
int pad_init_and_start(u8 *buf1, u32 size1, u8 *buf2, u32 size2);

static u8 s_buf1[34], s_buf2[34];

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
  check_eq("init_and_start_returns", (u32)pad_init_and_start(s_buf1, sizeof s_buf1, s_buf2, sizeof s_buf2), 1u);
  check_eq("init_and_start_marks", s_buf1[0] & s_buf2[0], 0xFFu);
  pad_stop();
  return test_failures();
}
