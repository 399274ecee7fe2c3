// Helpers for driving the SPU the way guest code does: register writes by
// address, sound-RAM uploads through the transfer port, hand-made ADPCM blocks.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "core/interrupts.h"
#include "devices/spu.h"
#include "devices/spu_diag.h"

namespace spu_test {

constexpr u32 kSpu = 0x1F801C00u;
constexpr u32 kMainVolL = 0x1F801D80u, kMainVolR = 0x1F801D82u;
constexpr u32 kRevOutL = 0x1F801D84u, kRevOutR = 0x1F801D86u;
constexpr u32 kKonLo = 0x1F801D88u, kKonHi = 0x1F801D8Au, kKoffLo = 0x1F801D8Cu;
constexpr u32 kNonLo = 0x1F801D94u, kEonLo = 0x1F801D98u;
constexpr u32 kEndxLo = 0x1F801D9Cu, kEndxHi = 0x1F801D9Eu;
constexpr u32 kRevBase = 0x1F801DA2u, kIrqAddr = 0x1F801DA4u, kXferAddr = 0x1F801DA6u, kXferData = 0x1F801DA8u;
constexpr u32 kSpucnt = 0x1F801DAAu, kSpustat = 0x1F801DAEu;
constexpr u32 kCdVolL = 0x1F801DB0u, kCdVolR = 0x1F801DB2u;
constexpr u32 kCurMainL = 0x1F801DB8u;

inline u32 voice_reg(int v, u32 offset) { return kSpu + 16u * (u32)v + offset; }
enum : u32 { kVolL = 0x0, kVolR = 0x2, kPitch = 0x4, kStart = 0x6, kAdsrLo = 0x8, kAdsrHi = 0xA, kEnv = 0xC, kRepeat = 0xE };

using Block = std::array<u8, 16>;

// One ADPCM block: header (shift | filter << 4), flags and 28 nibbles (low first).
inline Block block(u8 shift, u8 filter, u8 flags, const std::array<s8, 28> &nibbles) {
  Block b{};
  b[0] = (u8)(shift | filter << 4);
  b[1] = flags;
  for (int i = 0; i < 28; ++i) b[2 + i / 2] |= (u8)((nibbles[i] & 0xF) << (i & 1 ? 4 : 0));
  return b;
}

inline Block constant_block(u8 shift, s8 nibble, u8 flags) {
  std::array<s8, 28> n;
  n.fill(nibble);
  return block(shift, 0, flags, n);
}

// Writes bytes to sound RAM through the transfer address and data port.
inline void upload(u32 address, const void *data, size_t length) {
  spu_write(kXferAddr, address / 8u);
  const u8 *p = static_cast<const u8 *>(data);
  for (size_t i = 0; i + 1 < length; i += 2) spu_write(kXferData, (u32)(p[i] | p[i + 1] << 8));
}

inline void upload(u32 address, const Block &b) { upload(address, b.data(), b.size()); }

inline std::vector<s16> render(int frames) {
  std::vector<s16> out((size_t)frames * 2);
  spu_render(out.data(), frames);
  return out;
}

// Renders in calls of at most 2,048 frames.
inline void run(int frames) {
  static s16 buf[2 * SPU_RENDER_MAX_FRAMES];
  while (frames > 0) {
    const int n = frames < SPU_RENDER_MAX_FRAMES ? frames : SPU_RENDER_MAX_FRAMES;
    spu_render(buf, n);
    frames -= n;
  }
}

inline s16 ram16(u32 address) {
  s16 v;
  std::memcpy(&v, spu_get_ram_ptr() + address, 2);
  return v;
}

inline void poke16(u32 address, s16 v) { std::memcpy(spu_get_ram_ptr() + address, &v, 2); }

inline bool irq9_pending() { return (interrupts_get_i_stat() >> PSX_IRQ_SPU) & 1u; }
inline void ack_irq9() { interrupts_write_i_stat(~(1u << PSX_IRQ_SPU)); }

inline void fresh_spu() {
  interrupts_init();
  spu_init();
}

// Voice v plays from `start` (byte address) at `pitch` with the given envelope.
inline void setup_voice(int v, u32 start, u16 pitch, u16 adsr_lo, u16 adsr_hi, u16 vol_l = 0x3FFF, u16 vol_r = 0x3FFF) {
  spu_write(voice_reg(v, kVolL), vol_l);
  spu_write(voice_reg(v, kVolR), vol_r);
  spu_write(voice_reg(v, kPitch), pitch);
  spu_write(voice_reg(v, kStart), start / 8u);
  spu_write(voice_reg(v, kAdsrLo), adsr_lo);
  spu_write(voice_reg(v, kAdsrHi), adsr_hi);
}

inline void key_on(int v) {
  if (v < 16) spu_write(kKonLo, 1u << v);
  else spu_write(kKonHi, 1u << (v - 16));
}

inline std::vector<SpuEvent> events_of_kind(u8 kind) {
  std::vector<SpuEvent> all((size_t)spu_event_total());
  all.resize(spu_event_get(all.data(), (u32)all.size()));
  std::vector<SpuEvent> out;
  for (const SpuEvent &e : all)
    if (e.kind == kind) out.push_back(e);
  return out;
}

}  // namespace spu_test
