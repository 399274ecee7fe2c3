/* Perspective projection and the depth/winding commands, with expected
   registers worked out by hand from the public GTE documentation. */
#include "gte_asm.h"

static void rtps_identity(void) {
  gte_identity_rotation();
  /* The translation (10, -20, 1000) goes in after the helper, which zeroes these same three
     registers. */
  CTC2(10, 5);
  CTC2(0xFFFFFFEC, 6);
  CTC2(1000, 7);
  CTC2(1000, 26);      /* H */
  CTC2(0x00A00000, 24); /* OFX 160.0 */
  CTC2(0x00780000, 25); /* OFY 120.0 */
  CTC2(0xFF9C, 27);    /* DQA -100 */
  CTC2(0x00C00000, 28);
  MTC2(0xFFCE0064, 0); /* V0 = (100, -50, 1000) */
  MTC2(1000, 1);
  /* Distinct markers in both FIFOs show the shift: one push moves 2 into SZ0 and 0x00030003 into
     SXY1. */
  MTC2(1, 16);
  MTC2(2, 17);
  MTC2(3, 18);
  MTC2(4, 19);
  MTC2(0x00010001, 12);
  MTC2(0x00020002, 13);
  MTC2(0x00030003, 14);
  COP2(0x0180001);
  check_eq("rtps_mac1", MFC2(25), 0x6E);
  check_eq("rtps_ir2", MFC2(10), 0xFFFFFFBA);
  check_eq("rtps_sz0", MFC2(16), 2);
  check_eq("rtps_sz3", MFC2(19), 0x7D0);
  check_eq("rtps_sxy1", MFC2(13), 0x00030003);
  /* The quotient is 1000 / 2000, so SX = 160 + 110 / 2 = 215 and SY = 120 - 70 / 2 = 85. */
  check_eq("rtps_sxy2", MFC2(14), 0x005500D7);
  /* DQB + DQA * quotient: 0xC00000 - 100 * 0x8000 = 0x8E0000; IR0 is this shifted right by 12. */
  check_eq("rtps_mac0", MFC2(24), 0x008E0000);
  check_eq("rtps_ir0", MFC2(8), 0x8E0);
  check_eq("rtps_flag", CFC2(31), 0);
}

static void rtps_behind_camera(void) {
  gte_identity_rotation();
  CTC2(0x100, 26);
  CTC2(0, 24);
  CTC2(0, 25);
  CTC2(0x100, 27);
  CTC2(0, 28);
  MTC2(0xFD440258, 0); /* V0 = (600, -700, -50) */
  MTC2(0xFFFFFFCE, 1);
  COP2(0x0180001);
  /* Z of -50 saturates to 0, so the divide overflows to 0x1FFFF and X and Y clamp to 1023 and
     -1024. */
  check_eq("rtps_behind_sz3", MFC2(19), 0);
  check_eq("rtps_behind_sxy2", MFC2(14), 0xFC0003FF);
  check_eq("rtps_behind_mac0", MFC2(24), 0x01FFFF00);
  check_eq("rtps_behind_ir0", MFC2(8), 0x1000);
  /* Bits 18, 17, 14, 13 and 12 report SZ3, divide, SX, SY and IR0 saturation; bit 31 is the error
     summary. */
  check_eq("rtps_behind_flag", CFC2(31), 0x80067000);
}

/* Divides: 1000/1000 -> 0x10000, 1000/2000 -> 0x8000, 1000/4000 -> 0x4000. */
static void rtpt_three(void) {
  gte_identity_rotation();
  CTC2(1000, 26);
  CTC2(0, 24);
  CTC2(0, 25);
  CTC2(0x100, 27);
  CTC2(0x00100000, 28);
  MTC2(0x0014000A, 0);
  MTC2(1000, 1);
  MTC2(0x0028FFE2, 2);
  MTC2(2000, 3);
  MTC2(0xFFC40032, 4);
  MTC2(4000, 5);
  /* Three pushes through the four-entry FIFO carry this marker from SZ3 to SZ0. */
  MTC2(4, 19);
  COP2(0x0280030);
  check_eq("rtpt_sz0", MFC2(16), 4);
  check_eq("rtpt_sz1", MFC2(17), 1000);
  check_eq("rtpt_sz3", MFC2(19), 4000);
  check_eq("rtpt_sxy0", MFC2(12), 0x0014000A);
  check_eq("rtpt_sxy1", MFC2(13), 0x0014FFF1);
  /* X is 50 / 4 = 12.5, rounded down to 12; Y is -60 / 4 = -15. */
  check_eq("rtpt_sxy2", MFC2(14), 0xFFF1000C);
  check_eq("rtpt_sxyp", MFC2(15), 0xFFF1000C);
  /* Depth cueing uses the last vertex's quotient: 0x100000 + 0x100 * 0x4000. */
  check_eq("rtpt_mac0", MFC2(24), 0x500000);
  check_eq("rtpt_ir0", MFC2(8), 0x500);
}

static void nclip_and_average(void) {
  MTC2(0x0014000A, 12);
  MTC2(0x0028FFE2, 13);
  MTC2(0xFFC40032, 14);
  COP2(0x1400006);
  check_eq("nclip_area", MFC2(24), 0x960);
  /* Exchanging two vertices reverses the winding, so 2400 becomes -2400. */
  MTC2(0xFFC40032, 13);
  MTC2(0x0028FFE2, 14);
  COP2(0x1400006);
  check_eq("nclip_swapped", MFC2(24), 0xFFFFF6A0);
  MTC2(0x80008000, 12);
  MTC2(0x80007FFF, 13);
  MTC2(0x7FFF8000, 14);
  COP2(0x1400006);
  /* The product 65535 * 65535 exceeds a signed 32-bit value; MAC0 keeps the low 32 bits and FLAG
     bit 16 records it. */
  check_eq("nclip_overflow", MFC2(24), 0xFFFE0001);
  check_eq("nclip_overflow_flag", CFC2(31), 0x80010000);

  CTC2(0x155, 29);
  /* SZ0 is large because AVSZ3 must ignore it: 0x155 * (1000 + 2000 + 3000) = 0x1F3830, and OTZ is
     that shifted right by 12. */
  MTC2(0xFFFF, 16);
  MTC2(1000, 17);
  MTC2(2000, 18);
  MTC2(3000, 19);
  COP2(0x158002D);
  check_eq("avsz3_otz", MFC2(7), 0x1F3);
  check_eq("avsz3_mac0", MFC2(24), 0x001F3830);
  /* A scale of -1 makes the average negative, which OTZ clamps to 0. */
  CTC2(0xFFFF, 29);
  COP2(0x158002D);
  check_eq("avsz3_negative_otz", MFC2(7), 0);
  check_eq("avsz3_negative_flag", CFC2(31), 0x80040000);
  CTC2(0x100, 30);
  MTC2(0x100, 16);
  MTC2(0x200, 17);
  MTC2(0x300, 18);
  MTC2(0x400, 19);
  COP2(0x168002E);
  check_eq("avsz4_otz", MFC2(7), 0xA0);
}

int main(void) {
  gte_enable();
  rtps_identity();
  rtps_behind_camera();
  rtpt_three();
  nclip_and_average();
  return test_failures();
}
