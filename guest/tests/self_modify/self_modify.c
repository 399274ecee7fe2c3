/* Self-modifying code: a function of the program's own text rewritten and
   called again must run its new instructions, not the code generated from the
   old ones; a routine copied into RAM that never held code runs from there
   (through the interpreter) and runs its rewritten form after a change. */
#include "psx.h"

u32 patch_me(void);
u32 sum_down(u32 n);
void flush_cache(void);
extern u32 sum_down_end[];

#define ADDIU_V0_ZERO(imm) (0x24020000u | (imm))
#define SUBU_V0_V0_A0 0x00441023u

static u32 s_copy[16];

int main(void) {
  volatile u32 *code = (volatile u32 *)(void *)patch_me;
  check_eq("original_code", patch_me(), 1u);
  code[0] = ADDIU_V0_ZERO(2);
  flush_cache();
  check_eq("rewritten_code_runs", patch_me(), 2u);
  code[0] = ADDIU_V0_ZERO(7);
  flush_cache();
  check_eq("rewritten_twice", patch_me(), 7u);
  code[0] = ADDIU_V0_ZERO(1);
  flush_cache();
  check_eq("restored_code_runs", patch_me(), 1u);

  const u32 *src = (const u32 *)(void *)sum_down;
  const u32 words = (u32)(sum_down_end - (u32 *)(void *)sum_down);
  check_true("copy_fits", words <= 16u);
  for (u32 i = 0; i < words; i++) s_copy[i] = src[i];
  flush_cache();
  u32 (*copied)(u32) = (u32 (*)(u32))(void *)s_copy;
  check_eq("original_in_text", sum_down(10), 55u);
  check_eq("copy_runs_from_ram", copied(10), 55u);
  check_eq("copy_runs_uncached", ((u32 (*)(u32))((u32)s_copy | 0xA0000000u))(4), 10u);
  s_copy[1] = SUBU_V0_V0_A0; /* addu v0, v0, a0 becomes subu v0, v0, a0 */
  flush_cache();
  check_eq("rewritten_copy_runs", copied(10), (u32)-55);
  return test_failures();
}
