/* Every load and store width against RAM and its mirrors, the scratchpad, the
   BIOS ROM and an unmapped region; LWL/LWR/SWL/SWR merges. Expected values
   follow the public memory map and the little-endian byte order. */
#include "psx.h"

u32 t_lwl(u32 addr, u32 old);
u32 t_lwr(u32 addr, u32 old);
void t_swl(u32 addr, u32 value);
void t_swr(u32 addr, u32 value);
u32 t_unaligned_word(u32 addr);

int main(void) {
  /* RAM: widths and byte order */
  const u32 ram = 0x80100000u;
  MMIO32(ram) = 0x11223344u;
  check_eq("ram_word", MMIO32(ram), 0x11223344u);
  check_eq("ram_byte0_is_lsb", MMIO8(ram), 0x44u);
  check_eq("ram_byte3_is_msb", MMIO8(ram + 3), 0x11u);
  check_eq("ram_half_high", MMIO16(ram + 2), 0x1122u);
  MMIO8(ram + 1) = 0xAB;
  check_eq("ram_byte_store", MMIO32(ram), 0x1122AB44u);
  MMIO16(ram + 2) = 0x8001u;
  check_eq("ram_half_store", MMIO32(ram), 0x8001AB44u);
  check_eq("lh_sign_extends", (u32)(s32)*(volatile s16 *)(ram + 2), 0xFFFF8001u);
  check_eq("lhu_zero_extends", (u32)*(volatile u16 *)(ram + 2), 0x00008001u);
  check_eq("lb_sign_extends", (u32)(s32)*(volatile s8 *)(ram + 1), 0xFFFFFFABu);
  check_eq("lbu_zero_extends", (u32)*(volatile u8 *)(ram + 1), 0x000000ABu);

  /* RAM mirrors: KUSEG, KSEG0, KSEG1 views and the 2 MiB repeats of the 8 MiB window */
  MMIO32(0x80104000u) = 0xCAFEF00Du;
  check_eq("ram_kuseg_view", MMIO32(0x00104000u), 0xCAFEF00Du);
  check_eq("ram_kseg1_view", MMIO32(0xA0104000u), 0xCAFEF00Du);
  check_eq("ram_mirror_2mib", MMIO32(0x80304000u), 0xCAFEF00Du);
  check_eq("ram_mirror_6mib", MMIO32(0xA0704000u), 0xCAFEF00Du);
  MMIO16(0x80504002u) = 0x1234u;
  check_eq("ram_store_via_mirror", MMIO32(0x80104000u), 0x1234F00Du);

  /* Scratchpad: 1 KiB at 0x1F800000 in KUSEG and KSEG0 */
  MMIO32(0x1F800010u) = 0xA5A5A5A5u;
  MMIO8(0x1F800011u) = 0x3C;
  MMIO16(0x1F800012u) = 0xBEEFu;
  check_eq("scratch_widths", MMIO32(0x1F800010u), 0xBEEF3CA5u);
  check_eq("scratch_kseg0_view", MMIO32(0x9F800010u), 0xBEEF3CA5u);
  check_eq("scratch_byte_read", MMIO8(0x1F800013u), 0xBEu);
  MMIO32(0x1F8003FCu) = 0x0BADCAFEu;
  check_eq("scratch_last_word", MMIO32(0x1F8003FCu), 0x0BADCAFEu);
  check_true("scratch_not_ram", MMIO32(0x80000010u) != 0xBEEF3CA5u);

  /* BIOS ROM: the reset vector holds "lui t0, 0x1F80" (0x3C081F80); stores are ignored */
  check_eq("rom_reset_word", MMIO32(0xBFC00000u), 0x3C081F80u);
  check_eq("rom_kseg0_view", MMIO32(0x9FC00000u), 0x3C081F80u);
  check_eq("rom_half", MMIO16(0xBFC00002u), 0x3C08u);
  check_eq("rom_byte", MMIO8(0xBFC00000u), 0x80u);
  MMIO32(0xBFC00000u) = 0;
  check_eq("rom_store_ignored", MMIO32(0xBFC00000u), 0x3C081F80u);

  /* Unmapped region: reads 0, stores go nowhere */
  MMIO32(0x9E000000u) = 0x12345678u;
  check_eq("unmapped_word", MMIO32(0x9E000000u), 0u);
  check_eq("unmapped_half", MMIO16(0x9E000002u), 0u);
  check_eq("unmapped_byte", MMIO8(0x9E000001u), 0u);

  /* LWL/LWR/SWL/SWR against W = 0x44332211 with rt = 0xAABBCCDD */
  const u32 w = 0x80100100u;
  static const u32 lwl_want[4] = {0x11BBCCDDu, 0x2211CCDDu, 0x332211DDu, 0x44332211u};
  static const u32 lwr_want[4] = {0x44332211u, 0xAA443322u, 0xAABB4433u, 0xAABBCC44u};
  static const u32 swl_want[4] = {0x443322AAu, 0x4433AABBu, 0x44AABBCCu, 0xAABBCCDDu};
  static const u32 swr_want[4] = {0xAABBCCDDu, 0xBBCCDD11u, 0xCCDD2211u, 0xDD332211u};
  static const char *const lwl_names[4] = {"lwl_0", "lwl_1", "lwl_2", "lwl_3"};
  static const char *const lwr_names[4] = {"lwr_0", "lwr_1", "lwr_2", "lwr_3"};
  static const char *const swl_names[4] = {"swl_0", "swl_1", "swl_2", "swl_3"};
  static const char *const swr_names[4] = {"swr_0", "swr_1", "swr_2", "swr_3"};
  for (u32 n = 0; n < 4; n++) {
    MMIO32(w) = 0x44332211u;
    check_eq(lwl_names[n], t_lwl(w + n, 0xAABBCCDDu), lwl_want[n]);
    check_eq(lwr_names[n], t_lwr(w + n, 0xAABBCCDDu), lwr_want[n]);
    t_swl(w + n, 0xAABBCCDDu);
    check_eq(swl_names[n], MMIO32(w), swl_want[n]);
    MMIO32(w) = 0x44332211u;
    t_swr(w + n, 0xAABBCCDDu);
    check_eq(swr_names[n], MMIO32(w), swr_want[n]);
  }
  MMIO32(w) = 0x33221100u;
  MMIO32(w + 4) = 0x77665544u;
  check_eq("lwl_lwr_unaligned_word", t_unaligned_word(w + 1), 0x44332211u);
  return test_failures();
}
