/* Loads and stores through tables of addresses: mostly RAM, every 32nd entry
   the scratchpad, one entry the interrupt mask register. Expected values are
   closed forms of how the words were filled. */
#include "psx.h"

u32 sum_through(u32 *const *p, u32 n);
u32 sum_parts_through(u32 *const *p, u32 n);
void store_through(u32 *const *p, u32 n, u32 base);
void store_slot_through(u32 *const *p, u32 n, u32 base);

#define N 96u
#define SCRATCH ((u32 *)0x1F800100u)

static u32 ram_words[N];
static u32 *table[N];

static int in_scratch(u32 i) {
  return i % 32u == 31u;
}

static void fill(void) {
  for (u32 i = 0; i < N; i++) {
    ram_words[i] = 0x00030001u * (i + 1);
    SCRATCH[i] = 0x00050002u * (i + 1);
    table[i] = in_scratch(i) ? &SCRATCH[i] : &ram_words[i];
  }
}

static int stored_all(u32 base) {
  for (u32 i = 0; i < N; i++)
    if (*table[i] != base + N - i) return 0;
  return 1;
}

int main(void) {
  fill();
  /* Words hold (i+1) in the low half and 3(i+1) (RAM) or 2(i+1) and 5(i+1)
     (scratchpad) above. */
  u32 sum = 0, parts = 0;
  for (u32 i = 0; i < N; i++) {
    sum += in_scratch(i) ? 0x00050002u * (i + 1) : 0x00030001u * (i + 1);
    parts += in_scratch(i) ? 7u * (i + 1) : 4u * (i + 1);
  }
  for (int round = 0; round < 3; round++) {
    check_eq("sum_ram_and_scratchpad", sum_through(table, N), sum);
    check_eq("byte_and_half_ram_and_scratchpad", sum_parts_through(table, N), parts);
  }
  /* The interrupt mask register in place of entry 50. */
  const u32 imask = MMIO32(I_MASK);
  table[50] = (u32 *)I_MASK;
  check_eq("sum_with_a_device_register", sum_through(table, N), sum - 0x00030001u * 51u + imask);
  table[50] = &ram_words[50];
  store_through(table, N, 0x1000u);
  check_true("stores_in_the_block", stored_all(0x1000u));
  store_slot_through(table, N, 0x7000u);
  check_true("stores_in_the_delay_slot", stored_all(0x7000u));
  return test_failures();
}
