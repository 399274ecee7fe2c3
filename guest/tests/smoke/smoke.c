/* Smallest guest program: prints a line and checks simple arithmetic. */
#include "psx.h"

static volatile u32 s_values[4] = {3, 5, 7, 11};

int main(void) {
  u32 sum = 0;
  for (int i = 0; i < 4; ++i) sum += s_values[i];
  check_eq("smoke_sum", sum, 26);
  return test_failures();
}
