/* Integer operations against the R3000A rules: signed and unsigned compares,
   variable shifts using the low five bits, immediates' extension, multiply
   and divide results (including the divide-by-zero and overflow cases the
   hardware defines), HI/LO moves and the four compare-with-zero branches. */
#include "psx.h"

u32 t_slt(u32 a, u32 b);
u32 t_sltu(u32 a, u32 b);
u32 t_nor(u32 a, u32 b);
u32 t_srav(u32 value, u32 shift);
u32 t_srlv(u32 value, u32 shift);
u32 t_sllv(u32 value, u32 shift);
u32 t_slti_m1(u32 a);
u32 t_sltiu_ffff(u32 a);
u32 t_andi_8000(u32 a);
u32 t_xori_ffff(u32 a);
u32 t_addiu_m8000(u32 a);
u32 t_lui_8000(void);
u32 t_sra4(u32 a);
u32 t_srl4(u32 a);
u32 t_branches(u32 a);
u32 t_cause_write(u32 value);

/* LO is the result, HI is stored through the third argument. */
u32 t_div(u32 a, u32 b, u32 *hi);
u32 t_divu(u32 a, u32 b, u32 *hi);
u32 t_mult(u32 a, u32 b, u32 *hi);
u32 t_multu(u32 a, u32 b, u32 *hi);
u32 t_hilo(u32 hi, u32 lo);

typedef u32 (*MulDiv)(u32, u32, u32 *);

/* Reports "PASS <name>" when both LO and HI match. */
static void check_pair(const char *name, MulDiv op, u32 a, u32 b, u32 lo, u32 hi) {
  u32 got_hi = 0;
  const u32 got_lo = op(a, b, &got_hi);
  if (got_lo == lo && got_hi == hi) {
    check_true(name, 1);
    return;
  }
  tty_puts("FAIL ");
  tty_puts(name);
  tty_puts(" lo=");
  tty_hex(got_lo);
  tty_puts(" hi=");
  tty_hex(got_hi);
  tty_puts("\n");
}

int main(void) {
  check_eq("slt_signed", t_slt(0xFFFFFFFFu, 1), 1);
  check_eq("sltu_unsigned", t_sltu(0xFFFFFFFFu, 1), 0);
  check_eq("nor", t_nor(0x0F0F0000u, 0x000000F0u), 0xF0F0FF0Fu);
  check_eq("srav_low_five_bits", t_srav(0x80000000u, 36), 0xF8000000u);
  check_eq("srlv_low_five_bits", t_srlv(0x80000000u, 36), 0x08000000u);
  check_eq("sllv_low_five_bits", t_sllv(0x00000001u, 33), 0x00000002u);
  check_eq("slti_sign_extends", t_slti_m1(0), 0);
  check_eq("slti_negative", t_slti_m1(0xFFFFFFFEu), 1);
  check_eq("sltiu_ffff_is_max", t_sltiu_ffff(0xFFFFFFFEu), 1);
  check_eq("andi_zero_extends", t_andi_8000(0xFFFFFFFFu), 0x8000u);
  check_eq("xori_zero_extends", t_xori_ffff(0xFFFF0000u), 0xFFFFFFFFu);
  check_eq("addiu_sign_extends", t_addiu_m8000(0), 0xFFFF8000u);
  check_eq("lui", t_lui_8000(), 0x80000000u);
  check_eq("sra", t_sra4(0x80000000u), 0xF8000000u);
  check_eq("srl", t_srl4(0x80000000u), 0x08000000u);

  /* Divide: truncation toward zero, remainder with the dividend's sign, and
     the defined results for a zero divisor and for 0x80000000 / -1. */
  check_pair("div_-7_2", t_div, (u32)-7, 2, (u32)-3, (u32)-1);
  check_pair("divu_7_2", t_divu, 7, 2, 3, 1);
  check_pair("divu_by_zero", t_divu, 1234, 0, 0xFFFFFFFFu, 1234);
  check_pair("div_pos_by_zero", t_div, 1234, 0, 0xFFFFFFFFu, 1234);
  check_pair("div_neg_by_zero", t_div, (u32)-1234, 0, 1, (u32)-1234);
  check_pair("div_min_by_minus1", t_div, 0x80000000u, 0xFFFFFFFFu, 0x80000000u, 0);
  /* Multiply: 64-bit products split into HI and LO. */
  check_pair("mult_max", t_mult, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x00000001u, 0x3FFFFFFFu);
  check_pair("mult_negative", t_mult, (u32)-2, 3, 0xFFFFFFFAu, 0xFFFFFFFFu);
  check_pair("multu_max", t_multu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x00000001u, 0xFFFFFFFEu);
  check_eq("mthi_mtlo_roundtrip", t_hilo(0x12345678u, 0x0F0F0F0Fu), 0x12345678u ^ 0x0F0F0F0Fu);

  check_eq("branches_zero", t_branches(0), 1u | 8u);
  check_eq("branches_negative", t_branches((u32)-5), 1u | 4u);
  check_eq("branches_positive", t_branches(5), 2u | 8u);
  /* With interrupts off the software bits stay pending instead of being taken. */
  bios_enter_critical_section();
  check_eq("cause_software_bits_writable", t_cause_write(0x300u), 0x300u);
  check_eq("cause_other_bits_read_only", t_cause_write(0xFFFFFCFFu), 0u);
  bios_exit_critical_section();
  return test_failures();
}
