// Precise slices: game blocks near a device event can hand themselves to the
// interpreter. There is no interpreter yet, so no block is ever taken and
// generated code runs every block natively.
#include "core/psx_generated.h"

extern "C" int psx_slice_block_impl(CPUState *, u32, u32, u32) {
  return 0;
}
