/* Register transfer rules of the GTE, as MFC2/MTC2/CFC2/CTC2 and
   LWC2/SWC2 see them, from the public GTE documentation. */
#include "../gte_projection/gte_asm.h"

/* Volatile, since the assembly below reaches these words only through their addresses. */
static volatile u32 s_words[2];

int main(void) {
  gte_enable();
  CTC2(0x8000, 26);
  check_eq("h_reads_sign_extended", CFC2(26), 0xFFFF8000);
  MTC2(0x0001FFFF, 1);
  check_eq("vz0_sign_extended", MFC2(1), 0xFFFFFFFF);
  MTC2(0xABCD9876, 7);
  check_eq("otz_zero_extended", MFC2(7), 0x9876);

  /* Each write to SXYP pushes the FIFO, so three writes replace all of it. The 0xC left in SXY2 is
     needed again by the SWC2 check at the end. */
  MTC2(0xA, 15);
  MTC2(0xB, 15);
  MTC2(0xC, 15);
  check_eq("sxyp_push_sxy0", MFC2(12), 0xA);
  check_eq("sxyp_push_sxy1", MFC2(13), 0xB);
  check_eq("sxyp_reads_sxy2", MFC2(15), 0xC);

  /* Each 5-bit field is multiplied by 0x80: 20, 17 and 4 give 0xA00, 0x880 and 0x200. */
  MTC2(0x1234, 28);
  check_eq("irgb_ir1", MFC2(9), 0xA00);
  check_eq("irgb_ir2", MFC2(10), 0x880);
  check_eq("irgb_ir3", MFC2(11), 0x200);
  MTC2(0xFFFFFFFF, 9);
  MTC2(0x1000, 10);
  MTC2(0x0A00, 11);
  /* Dividing by 0x80 gives -1, 32 and 20, clamped to 0, 31 and 20. */
  check_eq("orgb_collapse", MFC2(29), 0x53E0);

  MTC2(0x00012345, 30);
  check_eq("lzcr_15", MFC2(31), 15);
  MTC2(0xFFF80000, 30);
  check_eq("lzcr_ones_13", MFC2(31), 13);
  MTC2(0, 30);
  check_eq("lzcr_zero_32", MFC2(31), 32);

  CTC2(0xFFFFFFFF, 31);
  check_eq("flag_write_all", CFC2(31), 0xFFFFF000);
  CTC2(0x00001000, 31);
  /* Bit 12 is not among the errors that bit 31 summarises, so bit 31 stays clear. */
  check_eq("flag_write_bit12", CFC2(31), 0x00001000);

  /* LWC2 into IR1 keeps 16 bits; SWC2 of SXYP stores SXY2. */
  s_words[0] = 0x12008900;
  __asm__ volatile("lwc2 $9, 0(%0)\n\tnop\n\tnop" : : "r"(&s_words[0]) : "memory");
  check_eq("lwc2_ir1", MFC2(9), 0xFFFF8900);
  __asm__ volatile("swc2 $15, 0(%0)\n\tnop" : : "r"(&s_words[1]) : "memory");
  check_eq("swc2_sxyp", s_words[1], 0xC);
  return test_failures();
}
