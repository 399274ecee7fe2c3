/* Smallest ROM image: fills scratchpad with a pattern and idles. */
#include "psx.h"

int main(void) {
  for (u32 i = 0; i < 256; ++i) MMIO32(0x1F800000 + 4 * i) = i * 0x01010101u;
  return 0;
}
