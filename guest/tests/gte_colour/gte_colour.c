/* Colour, lighting and vector commands, with expected registers worked out
   by hand from the public GTE documentation. */
#include "../gte_projection/gte_asm.h"

static void clear_light(void) {
  CTC2(0, 8);
  CTC2(0, 9);
  CTC2(0, 10);
  CTC2(0, 11);
  CTC2(0, 12);
}

static void depth_cue(void) {
  MTC2(0x30204080, 6); /* RGBC: R 0x80, G 0x40, B 0x20, CODE 0x30 */
  CTC2(0xFF0, 21);
  CTC2(0, 22);
  CTC2(0x800, 23);
  MTC2(0x800, 8);
  COP2(0x0780010); /* DPCS */
  check_eq("dpcs_rgb2", MFC2(22), 0x305020BF);
  check_eq("dpcs_mac1", MFC2(25), 0xBF8);
  check_eq("dpcs_flag", CFC2(31), 0);
  CTC2(0x2000, 21);
  MTC2(0x1000, 8);
  COP2(0x0780010);
  check_eq("dpcs_clamp_rgb2", MFC2(22), 0x308000FF);
  check_eq("dpcs_clamp_flag", CFC2(31), 0x00200000);

  MTC2(0xCC000000, 6);
  MTC2(0x11203040, 20);
  MTC2(0x22405060, 21);
  MTC2(0x33607080, 22);
  MTC2(0, 8);
  COP2(0x0F8002A); /* DPCT with IR0 = 0: each FIFO entry passes unchanged */
  check_eq("dpct_rgb0", MFC2(20), 0xCC203040);
  check_eq("dpct_rgb1", MFC2(21), 0xCC405060);
  check_eq("dpct_rgb2", MFC2(22), 0xCC607080);
}

static void normal_colour(void) {
  clear_light();
  CTC2(0x100, 13);
  CTC2(0x200, 14);
  CTC2(0x2000, 15);
  MTC2(0xAB000000, 6);
  COP2(0x0C8041E); /* NCS, sf 1, lm 1 */
  check_eq("ncs_rgb2", MFC2(22), 0xABFF2010);
  check_eq("ncs_ir3", MFC2(11), 0x2000);
  check_eq("ncs_flag", CFC2(31), 0x00080000);
}

static void vector_ops(void) {
  MTC2(0x1000, 9);
  MTC2(0xFFFFE000, 10);
  MTC2(0x7FFF, 11);
  COP2(0x0A80428); /* SQR sf 1 */
  check_eq("sqr_mac3", MFC2(27), 0x3FFF0);
  check_eq("sqr_ir3", MFC2(11), 0x7FFF);
  check_eq("sqr_flag", CFC2(31), 0x00400000);

  CTC2(0x1000, 0);
  CTC2(0x2000, 2);
  CTC2(0x3000, 4);
  MTC2(0x300, 9);
  MTC2(0xFFFFFE00, 10);
  MTC2(0x100, 11);
  COP2(0x170000C); /* OP sf 0 */
  check_eq("op_mac3", MFC2(27), 0xFF800000);
  check_eq("op_ir1", MFC2(9), 0x7FFF);
  check_eq("op_flag", CFC2(31), 0x81C00000);

  /* MVMVA LLM x V0 + far colour: only columns 2 and 3 reach the result. */
  CTC2(0x04000800, 8);
  CTC2(0xF000FE00, 9);
  CTC2(0x03000200, 10);
  CTC2(0xFF000100, 11);
  CTC2(0x0C00, 12);
  CTC2(0x100, 21);
  CTC2(0x200, 22);
  CTC2(0x300, 23);
  MTC2(0xFD000500, 0);
  MTC2(0x700, 1);
  COP2(0x04A4012);
  check_eq("mvmva_fc_mac1", MFC2(25), 0xFFFFFE60);
  check_eq("mvmva_fc_mac2", MFC2(26), 0xF0);
  check_eq("mvmva_fc_mac3", MFC2(27), 0x570);
}

int main(void) {
  gte_enable();
  depth_cue();
  normal_colour();
  vector_ops();
  return test_failures();
}
