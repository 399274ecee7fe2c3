/*
 * Reduces machine state to CRC-32 words and converts pad samples to and from input-history frames.
 * Parts made of several fields start from all ones, chain the fields in a fixed order and invert
 * the result; the five part words are then chained into the core word. Apart from the CPU record,
 * the state is read live, so a digest describes the moment of the call. Changing a field's order
 * or width changes the digest, so all seats must use the same layout.
 */
#include "netplay/netplay_state_digest.h"

#include <initializer_list>

#include "core/dirty_ram.h"
#include "core/interrupts.h"
#include "core/psx_cyc_inline.h"
#include "core/psx_icache.h"
#include "core/timers.h"
#include "gpu/gpu.h"
#include "netplay/psx_netplay.h"
#include "util/crc32.h"

namespace {

uint32_t feed_u32(uint32_t r, uint32_t v) {
  // Splitting by shifts keeps the result independent of host byte order: 0x12345678 is fed as 78
  // 56 34 12.
  const u8 b[4] = {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)};
  return crc32_update(r, b, 4);
}

uint32_t cpu_part(const CPUState *c) {
  uint32_t r = 0xFFFFFFFFu;
  r = crc32_update(r, c->gpr, sizeof c->gpr);
  r = crc32_update(r, &c->pc, 4);
  r = crc32_update(r, &c->hi, 4);
  r = crc32_update(r, &c->lo, 4);
  // The first 12 is a register index, the second a byte count: three 4-byte registers, 12 to 14.
  r = crc32_update(r, &c->cop0[12], 12);  // SR, CAUSE, EPC
  r = crc32_update(r, c->gte_data, sizeof c->gte_data);
  r = crc32_update(r, c->gte_ctrl, sizeof c->gte_ctrl);
  return ~r;
}

uint32_t clk_part() {
  uint32_t r = 0xFFFFFFFFu;
  const u64 cycles = psx_cycle_count;
  r = crc32_update(r, &cycles, 8);
  r = feed_u32(r, interrupts_get_i_stat());
  r = feed_u32(r, interrupts_get_i_mask());
  r = feed_u32(r, interrupts_get_cycles_since_vblank());
  r = crc32_update(r, g_psx_icache.tv, sizeof g_psx_icache.tv);
  return ~r;
}

uint32_t tim_part() {
  u16 count[3], target[3];
  u32 mode[3], toggle[3], frac[3];
  timers_get_snapshot(count, mode, target, toggle, frac);
  uint32_t r = 0xFFFFFFFFu;
  // The arrays are fed whole, 6 + 12 + 6 + 12 + 12 = 48 bytes.
  r = crc32_update(r, count, sizeof count);
  r = crc32_update(r, mode, sizeof mode);
  r = crc32_update(r, target, sizeof target);
  r = crc32_update(r, toggle, sizeof toggle);
  r = crc32_update(r, frac, sizeof frac);
  return ~r;
}

uint32_t ram_part() {
  const u8 *ram = memory_get_ram_ptr();
  return ram ? crc32_compute(ram, memory_get_ram_bytes()) : 0;
}

uint32_t dirty_part() {
  const u32 n = dirty_ram_get_bitmap_word_count();
  if (!n) return 0;
  uint32_t r = 0xFFFFFFFFu;
  for (u32 i = 0; i < n; ++i) r = feed_u32(r, dirty_ram_get_bitmap_word(i));
  return ~r;
}

}  // namespace

extern "C" {

void netplay_core_digest_parts(const CPUState *cpu, NetplayDigestParts *out) {
  if (!out) return;
  *out = NetplayDigestParts{};
  if (!cpu) return;
  out->cpu = cpu_part(cpu);
  out->clk = clk_part();
  out->tim = tim_part();
  out->ram = ram_part();
  out->dirty = dirty_part();
  uint32_t r = 0xFFFFFFFFu;
  // The list order is part of the core word; swapping two parts would change it on equal machines.
  for (uint32_t v : {out->cpu, out->clk, out->tim, out->ram, out->dirty}) r = feed_u32(r, v);
  out->core = ~r;
}

uint32_t netplay_core_digest(const CPUState *cpu) {
  // Needs no initialiser, because the call below zeroes it even for a null record.
  NetplayDigestParts p;
  netplay_core_digest_parts(cpu, &p);
  return p.core;
}

uint32_t netplay_spad_digest(void) {
  const u8 *spad = memory_get_scratchpad_ptr();
  return spad ? crc32_compute(spad, 1024) : 0;
}

uint32_t netplay_vram_digest(void) {
  const u16 *vram = gpu_get_vram();
  return vram ? crc32_compute(vram, 1024u * 512u * 2u) : 0;
}

void netplay_ih_pad_to_frame(const PsxNetPad *pad, uint32_t tick, uint8_t invented, VoskInputFrame *out) {
  if (!out) return;
  *out = VoskInputFrame{};
  out->tick = tick;
  out->valid = 1;
  out->invented = invented ? 1 : 0;
  if (!pad) {
    // A set bit means released; the stick offsets stay 0, which is the centre.
    out->buttons = 0xFFFF;
    return;
  }
  // Normalising changes the pad in place, so it works on a copy of the caller's.
  PsxNetPad p = *pad;
  psx_netplay_normalize_pad(&p);
  out->buttons = p.buttons;
  // Maps 0x00, 0x80 and 0xFF to -128, 0 and 127, so each byte fits a signed one.
  out->stick_x = int8_t(int(p.lx) - 0x80);
  out->stick_y = int8_t(int(p.ly) - 0x80);
  out->analog = p.analog ? 1 : 0;
}

void netplay_ih_frame_to_pad(const VoskInputFrame *frame, PsxNetPad *out) {
  if (!out) return;
  *out = PsxNetPad{0xFFFF, 0x80, 0x80, 0x80, 0x80, 0, 1};
  if (!frame || !frame->valid) return;
  out->buttons = frame->buttons;
  // Undoes the offset: -128 becomes 0x00 and 127 becomes 0xFF. The frame carries no other stick
  // bytes, so those keep the centre value set above.
  out->lx = u8(int(frame->stick_x) + 0x80);
  out->ly = u8(int(frame->stick_y) + 0x80);
  out->analog = frame->analog ? 1 : 0;
  psx_netplay_normalize_pad(out);
}

}  // extern "C"
