// Checking a function's code ranges against RAM: CRC-32, watched-page
// generations and the delay-slot rule.
#include "core/dirty_ram.h"
#include "core/memory.h"
#include "overlays/overlay_loader_state.h"
#include "util/crc32.h"

namespace {

bool in_ram(u32 start, u32 len) {
  // The sum is taken in 64 bits: in 32 bits, start 0xFFFFFFFC with length 8 would wrap to 4 and
  // pass.
  return (u64)start + len <= memory_get_ram_bytes();
}

/* 1 jump or branch, 0 other, -1 a transfer the checksum cannot vouch for. */
int transfer_kind(u32 w) {
  const u32 op = w >> 26;
  switch (op) {
    case 0x00: {
      const u32 fn = w & 0x3Fu;
      // JR and JALR.
      return fn == 0x08 || fn == 0x09;
    }
    case 0x01: {
      const u32 rt = (w >> 16) & 0x1Fu;
      return rt == 0x00 || rt == 0x01 || rt == 0x10 || rt == 0x11 ? 1 : -1;
    }
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: return 1;
    // Selector 8 marks the coprocessor condition branches; other coprocessor instructions run
    // straight on.
    case 0x10: case 0x11: case 0x12: case 0x13: return ((w >> 21) & 0x1Fu) == 8 ? -1 : 0;
    case 0x14: case 0x15: case 0x16: case 0x17: return -1;
    default: return 0;
  }
}

}  // namespace

extern "C" {

u32 overlay_entry_slot(u32 entry) {
  // The mask works only while OVL_HASH_SLOTS is a power of two.
  return (entry * 0x9E3779B1u) & (OVL_HASH_SLOTS - 1);
}

// All ranges are checked before a byte is read, then summed as one stream, so their order matters.
// The result alone cannot show failure, since no ranges at all also give 0; ram_ok tells them
// apart.
u32 overlay_ranges_crc(const u32 *starts, const u32 *lengths, int count, int *ram_ok) {
  const u8 *ram = memory_get_ram_ptr();
  *ram_ok = 0;
  if (!ram) return 0;
  for (int k = 0; k < count; k++)
    if (!in_ram(starts[k], lengths[k])) return 0;
  u32 crc = 0xFFFFFFFFu;
  for (int k = 0; k < count; k++) crc = crc32_update(crc, ram + starts[k], lengths[k]);
  *ram_ok = 1;
  return ~crc;
}

u32 overlay_ranges_pagegen(const u32 *starts, const u32 *lengths, int count) {
  u32 sum = 0;
  for (int k = 0; k < count; k++)
    if (in_ram(starts[k], lengths[k])) sum += overlay_watch_pagegen_sum(starts[k], lengths[k]);
  return sum;
}

// Each jump or branch must have its delay slot inside the ranges, and the slot may not hold a
// transfer itself.
int ranges_delay_slots_hashed(const u32 *starts, const u32 *lengths, int count) {
  const u8 *ram = memory_get_ram_ptr();
  if (count < 1 || count > OVERLAY_MAX_RANGES || !ram) return 0;
  for (int k = 0; k < count; k++) {
    const u32 s = starts[k], len = lengths[k];
    if ((s & 0x1F800000u) || (s & 3u) || (len & 3u) || len < 4 || !in_ram(s, len)) return 0;
  }
  auto word = [&](u32 a) { return (u32)ram[a] | (u32)ram[a + 1] << 8 | (u32)ram[a + 2] << 16 | (u32)ram[a + 3] << 24; };
  auto covered = [&](u32 a) {
    if (a >= 0x800000u) return false;
    // The slot may lie in another range: with 0x1000 length 8 and 0x1008 length 4, a jump at
    // 0x1004 is covered.
    for (int k = 0; k < count; k++)
      if (a >= starts[k] && a + 4 <= starts[k] + lengths[k]) return true;
    return false;
  };
  for (int k = 0; k < count; k++)
    for (u32 a = starts[k]; a < starts[k] + lengths[k]; a += 4) {
      const int t = transfer_kind(word(a));
      if (t < 0) return 0;
      if (t == 0) continue;
      if (!covered(a + 4) || transfer_kind(word(a + 4)) != 0) return 0;
    }
  return 1;
}

}  // extern "C"
