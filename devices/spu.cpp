/* SPU register file, key on/off, sound-RAM transfers, the SPU interrupt,
   the event ring and the debug views. */
#include "devices/spu.h"

#include <cstring>

#include "core/device_services.h"
#include "core/frame_counter.h"
#include "core/interrupts.h"
#include "core/psx_zero.h"
#include "devices/audio_trace.h"
#include "devices/spu_internal.h"
#include "devices/spu_shadow.h"

// Turns guest register accesses into changes of one shared record, g_spu, and of the sound RAM
// beside it. A write is stored in regs first and then dispatched by register index, so the key,
// sweep and interrupt helpers it triggers already see the new value. Reads answer from regs,
// except where the live value is kept elsewhere, such as envelope levels, ENDX and SPUSTAT. The
// data port and DMA share transfer_addr, and both test the interrupt address before moving data.
// Key and interrupt events go into a ring, and the debug getters copy state out without changing
// it.
SpuCore g_spu;
SpuMixStats g_spu_stats;
alignas(64) u8 g_spu_ram[SPU_RAM_BYTES];

namespace {

constexpr u32 kRegBase = 0x1F801C00u;
constexpr u32 kRegEnd = 0x1F801DFFu;
constexpr u32 kVoiceVolBase = 0x1F801E00u;
constexpr u32 kVoiceVolEnd = 0x1F801E5Fu;

SpuEvent s_events[SPU_EVENT_RING];
// Counts events since the last reset and never wraps at the ring size; the slot is this count
// modulo SPU_EVENT_RING.
u64 s_event_seq;

void sweep_register_write(SpuSweepEnv &env, u16 value) {
  /* Fixed mode sets the level at once; sweep mode starts from the current level. */
  if (!(value & 0x8000u)) env.level = (s16)(u16)(value << 1);
  // Both modes restart the rate counter, so a new sweep waits a full period before its first step.
  env.counter = 0;
}

// Restarts a voice from its registers, even if it is already playing; the old position, decoder
// history and envelope are dropped.
void key_on(u32 vi) {
  SpuVoice &v = g_spu.voice[vi];
  const u16 *vr = g_spu.regs + vi * 8;
  // Must come before the fields below: it also zeroes the envelope level, the pitch fraction and
  // both addresses.
  v = SpuVoice{};
  v.active = 1;
  // 28 is one past the last sample of a block, which makes the mixer fetch the block at cur_addr
  // first.
  v.position = 28;
  v.env_phase = SPU_ATTACK;
  g_spu.endx_latch &= ~(1u << vi);
  ++g_spu.key_on_count;
  // Registers count 8-byte units but ADPCM blocks are 16 bytes, so bit 0 is dropped: 0x1235
  // becomes 0x1234 * 8 = 0x91A0.
  v.repeat_addr = (u32)(vr[SPU_V_REPEAT] & ~1u) * 8u;
  v.cur_addr = (u32)(vr[SPU_V_START] & ~1u) * 8u;
  spu_event_record(SPU_EVENT_KEY_ON, (u8)vi, v.cur_addr);
}

void key_on_bits(u32 bits, u32 first) {
  // Bit 0 stands for voice `first`; the loop ends early once no set bits remain.
  for (u32 vi = first; bits && vi < SPU_VOICES; ++vi, bits >>= 1)
    if (bits & 1u) key_on(vi);
}

void key_off_bits(u32 bits, u32 first) {
  for (u32 vi = first; bits && vi < SPU_VOICES; ++vi, bits >>= 1) {
    SpuVoice &v = g_spu.voice[vi];
    // An idle voice is skipped, so it logs no event and its phase stays as it was.
    if (!(bits & 1u) || !v.active) continue;
    spu_event_record(SPU_EVENT_KEY_OFF, (u8)vi, v.cur_addr);
    // The voice stays active and keeps its level; the envelope step clears `active` when the
    // release reaches 0.
    v.env_phase = SPU_RELEASE;
    v.env_counter = 0;
  }
}

void transfer_data_write(u16 value) {
  // The check uses the address before it advances, so it covers the two bytes about to be written.
  spu_irq_check(g_spu.transfer_addr, 2);
  const u32 a = g_spu.transfer_addr;
  if (a <= SPU_RAM_BYTES - 2) {
    g_spu_ram[a] = (u8)value;
    g_spu_ram[a + 1] = (u8)(value >> 8);
  }
  // Wraps within 512 KiB: 0x7FFFE + 2 gives 0.
  g_spu.transfer_addr = (a + 2u) & 0x7FFFFu;
}

// In fixed mode the guest reads back exactly what it wrote; in sweep mode it sees the moving
// level.
u16 live_volume(u32 reg_index, const SpuSweepEnv &env) {
  const u16 reg = g_spu.regs[reg_index];
  return (reg & 0x8000u) ? (u16)env.level : reg;
}

u16 spustat(void) {
  const u16 cnt = g_spu.regs[SPU_R_SPUCNT];
  // The low six bits mirror SPUCNT; the rest is built from live state on each read.
  u16 st = cnt & 0x3Fu;
  if (g_spu.irq_flag) st |= 0x40u;
  if (cnt & 0x20u) st |= 0x80u;
  // capture_pos runs 0-0x3FE, so this bit is set during the second half of the capture buffer.
  if (g_spu.capture_pos >= 0x200u) st |= 0x800u;
  return st;
}

u32 active_mask(void) {
  u32 m = 0;
  for (u32 vi = 0; vi < SPU_VOICES; ++vi)
    if (g_spu.voice[vi].active) m |= 1u << vi;
  return m;
}

u32 pair(u32 lo_index) { return g_spu.regs[lo_index] | (u32)g_spu.regs[lo_index + 1] << 16; }

}  // namespace

void spu_irq_raise_at(u32 unit) {
  // Set before anything else, because spu_irq_check stays quiet while it is 1; clearing SPUCNT bit
  // 6 rearms it.
  g_spu.irq_flag = 1;
  psx_irq_raise(PSX_IRQ_SPU, unit * 8u);
  spu_event_record(SPU_EVENT_IRQ, 0xFF, unit * 8u);
}

void spu_event_record(u8 kind, u8 voice, u32 value) {
  SpuEvent &e = s_events[s_event_seq % SPU_EVENT_RING];
  e.sequence = s_event_seq++;
  e.frame = (u32)psx_machine_frame_count();
  e.kind = kind;
  e.voice = voice;
  e.value = value;
  if (voice < SPU_VOICES) {
    // Registers are sampled now, so the entry shows the settings at the event even if the guest
    // changes them later.
    const u16 *vr = g_spu.regs + voice * 8u;
    e.start_reg = vr[SPU_V_START];
    e.pitch_reg = vr[SPU_V_PITCH];
    e.adsr = vr[SPU_V_ADSR_LO] | (u32)vr[SPU_V_ADSR_HI] << 16;
    e.vol_left_reg = vr[SPU_V_VOL_L];
    e.vol_right_reg = vr[SPU_V_VOL_R];
  } else {
    e.start_reg = 0;
    e.pitch_reg = 0;
    e.adsr = 0;
    e.vol_left_reg = 0;
    e.vol_right_reg = 0;
  }
}

extern "C" void spu_init(void) {
  spu_state_register();
  psx_zero_fill(g_spu_ram, sizeof g_spu_ram);
  g_spu = SpuCore{};
  g_spu_stats = SpuMixStats{};
  spu_event_reset();
  spu_cd_audio_reset();
  spu_shadow_reset();
}

extern "C" void spu_write(u32 address, u32 value32) {
  // Drops the segment bits, so 0x9F801D88 and 0x1F801D88 reach the same register.
  const u32 a = address & 0x1FFFFFFFu;
  if (a < kRegBase || a > kRegEnd) return;
  const u16 value = (u16)value32;
  audio_trace_event(AUDIO_TRACE_SPU_WRITE, (s32)a, value);
  // For example 0x1F801D88 gives 0x188 >> 1 = 0xC4, which is SPU_R_KON_LO.
  const u32 idx = (a - kRegBase) >> 1;
  // Must precede the dispatch: spu_irq_check reads SPUCNT and the IRQ address from regs, not from
  // `value`.
  g_spu.regs[idx] = value;
  if (idx < SPU_VOICES * 8u) {
    // Index 0x0B, for example, is voice 1, offset 3: its start address. That is only stored here
    // and takes effect at the next key on.
    const u32 vi = idx >> 3, off = idx & 7u;
    if (off <= SPU_V_VOL_R) sweep_register_write(g_spu.sweep_voice[vi][off], value);
    else if (off == SPU_V_REPEAT) g_spu.voice[vi].repeat_addr = ((u32)value * 8u) & 0x7FFF0u;
    return;
  }
  switch (idx) {
    case SPU_R_MAIN_VOL_L:
    case SPU_R_MAIN_VOL_R: sweep_register_write(g_spu.sweep_main[idx - SPU_R_MAIN_VOL_L], value); break;
    case SPU_R_KON_LO:
      // The latch keeps the last value written to each half; the voices start from `value` alone,
      // so the other half is not triggered again.
      g_spu.kon_latch = (g_spu.kon_latch & 0xFFFF0000u) | value;
      key_on_bits(value, 0);
      break;
    case SPU_R_KON_HI:
      g_spu.kon_latch = (g_spu.kon_latch & 0xFFFFu) | (u32)value << 16;
      // Only voices 16-23 live in the high half, hence the 8-bit mask.
      key_on_bits(value & 0xFFu, 16);
      break;
    case SPU_R_KOFF_LO:
      g_spu.koff_latch = (g_spu.koff_latch & 0xFFFF0000u) | value;
      key_off_bits(value, 0);
      break;
    case SPU_R_KOFF_HI:
      g_spu.koff_latch = (g_spu.koff_latch & 0xFFFFu) | (u32)value << 16;
      key_off_bits(value & 0xFFu, 16);
      break;
    // Writing the base also moves the reverb's running address back to it.
    case SPU_R_REV_BASE: g_spu.rev_cur = (u32)value * 8u; break;
    // A new IRQ address that already matches the transfer address raises the interrupt at once.
    case SPU_R_IRQ_ADDR: spu_irq_check(g_spu.transfer_addr, 2); break;
    case SPU_R_XFER_ADDR:
      g_spu.transfer_addr = (u32)value * 8u;
      spu_irq_check(g_spu.transfer_addr, 2);
      break;
    case SPU_R_XFER_DATA: transfer_data_write(value); break;
    case SPU_R_SPUCNT:
      // Clearing bit 6 acknowledges the interrupt; setting it tests the current transfer address
      // immediately.
      if (!(value & 0x40u)) g_spu.irq_flag = 0;
      else spu_irq_check(g_spu.transfer_addr, 2);
      break;
    default: break;
  }
}

extern "C" u32 spu_read(u32 address) {
  const u32 a = address & 0x1FFFFFFFu;
  if (a >= kRegBase && a <= kRegEnd) {
    const u32 idx = (a - kRegBase) >> 1;
    if (idx < SPU_VOICES * 8u) {
      const u32 vi = idx >> 3, off = idx & 7u;
      if (off <= SPU_V_VOL_R) return live_volume(idx, g_spu.sweep_voice[vi][off]);
      // The envelope register reads the live level, so a value written there is stored but not
      // read back.
      if (off == SPU_V_ENV) return g_spu.voice[vi].env_level;
      return g_spu.regs[idx];
    }
    switch (idx) {
      case SPU_R_MAIN_VOL_L:
      case SPU_R_MAIN_VOL_R: return live_volume(idx, g_spu.sweep_main[idx - SPU_R_MAIN_VOL_L]);
      case SPU_R_ENDX_LO: return g_spu.endx_latch & 0xFFFFu;
      case SPU_R_ENDX_HI: return g_spu.endx_latch >> 16;
      case SPU_R_SPUSTAT: return spustat();
      case SPU_R_CUR_MAIN_L:
      case SPU_R_CUR_MAIN_R: {
        const u32 ch = idx - SPU_R_CUR_MAIN_L;
        // Unlike the main volume registers, this gives the effective level: a fixed 0x3FFF reads
        // as 0x7FFE.
        return (u16)spu_volume_level(g_spu.regs[SPU_R_MAIN_VOL_L + ch], g_spu.sweep_main[ch]);
      }
      default: return g_spu.regs[idx];
    }
  }
  if (a >= kVoiceVolBase && a <= kVoiceVolEnd) {
    // Four bytes per voice, left then right: offset 6 is voice 1, right channel.
    const u32 vi = (a - kVoiceVolBase) >> 2, ch = (a >> 1) & 1u;
    return (u16)spu_volume_level(g_spu.regs[vi * 8 + ch], g_spu.sweep_voice[vi][ch]);
  }
  return 0;
}

extern "C" u32 spu_ctrl_read(void) { return g_spu.regs[SPU_R_SPUCNT]; }

extern "C" void spu_dma_write(u32 word) {
  const u32 a = g_spu.transfer_addr;
  spu_irq_check(a, 4);
  // memcpy keeps the host's byte order and needs no alignment; a word that would cross the end of
  // RAM is not stored, though the address still advances.
  if (a <= SPU_RAM_BYTES - 4) std::memcpy(g_spu_ram + a, &word, 4);
  g_spu.transfer_addr = (a + 4u) & 0x7FFFFu;
}

extern "C" u32 spu_dma_read(void) {
  const u32 a = g_spu.transfer_addr;
  spu_irq_check(a, 4);
  // Stays 0 when the word would run past the end of RAM.
  u32 word = 0;
  if (a <= SPU_RAM_BYTES - 4) std::memcpy(&word, g_spu_ram + a, 4);
  g_spu.transfer_addr = (a + 4u) & 0x7FFFFu;
  return word;
}

extern "C" int spu_dma_ready(void) { return 1; }

extern "C" u8 *spu_get_ram(void) { return g_spu_ram; }
extern "C" u8 *spu_get_ram_ptr(void) { return g_spu_ram; }
extern "C" u32 spu_get_ram_bytes(void) { return SPU_RAM_BYTES; }

extern "C" u32 spu_ram_peek(u32 address, void *out, u32 length) {
  if (!out || address >= SPU_RAM_BYTES) return 0;
  // The range test above keeps this subtraction from underflowing. Unlike a DMA read, a peek
  // neither moves the transfer address nor raises an interrupt.
  const u32 n = length < SPU_RAM_BYTES - address ? length : SPU_RAM_BYTES - address;
  std::memcpy(out, g_spu_ram + address, n);
  return n;
}

extern "C" void spu_get_voice_state(int voice, SpuVoiceState *out) {
  if (!out) return;
  *out = SpuVoiceState{};
  // A bad voice number leaves `out` zeroed rather than untouched.
  if (voice < 0 || voice >= SPU_VOICES) return;
  const SpuVoice &v = g_spu.voice[voice];
  const u16 *vr = g_spu.regs + voice * 8;
  out->active = v.active;
  out->vol_left = vr[SPU_V_VOL_L];
  out->vol_right = vr[SPU_V_VOL_R];
  out->pitch = vr[SPU_V_PITCH];
  out->start_addr = vr[SPU_V_START];
  out->adsr_lo = vr[SPU_V_ADSR_LO];
  out->adsr_hi = vr[SPU_V_ADSR_HI];
  out->repeat_reg = vr[SPU_V_REPEAT];
  out->current_addr = v.cur_addr;
  out->repeat_addr = v.repeat_addr;
  // Position 28 with flags 3 packs to 0x1C03.
  out->position_flags = (u16)(v.position * 256 + v.flags);
  out->pitch_counter = (u16)v.pitch_counter;
  out->env_level = v.env_level;
  out->env_phase = v.env_phase;
  out->live_left = (s16)spu_volume_level(vr[SPU_V_VOL_L], g_spu.sweep_voice[voice][0]);
  out->live_right = (s16)spu_volume_level(vr[SPU_V_VOL_R], g_spu.sweep_voice[voice][1]);
}

extern "C" void spu_get_global_state(SpuGlobalState *out) {
  if (!out) return;
  *out = SpuGlobalState{};
  const u16 *r = g_spu.regs;
  out->spucnt = r[SPU_R_SPUCNT];
  out->main_vol_left = r[SPU_R_MAIN_VOL_L];
  out->main_vol_right = r[SPU_R_MAIN_VOL_R];
  // These are the last values written to the key registers, not the voices now sounding;
  // active_mask shows those.
  out->kon_koff = (g_spu.kon_latch & 0xFFFFFFu) | (u64)(g_spu.koff_latch & 0xFFFFFFu) << 32;
  out->pmon_non = pair(SPU_R_PMON_LO) | (u64)pair(SPU_R_NON_LO) << 32;
  out->eon_endx = pair(SPU_R_EON_LO) | (u64)g_spu.endx_latch << 32;
  out->active_mask = active_mask();
  out->irq_flag = g_spu.irq_flag;
  out->reverb_writes = (r[SPU_R_SPUCNT] >> 7) & 1u;
  out->irq_rev_base = (u64)r[SPU_R_IRQ_ADDR] * 8u | (u64)r[SPU_R_REV_BASE] * 8u << 32;
  out->rev_cur = g_spu.rev_cur;
  out->capture_pos = g_spu.capture_pos;
  out->noise_lfsr = g_spu.noise_lfsr;
  for (u32 vi = 0; vi < SPU_VOICES; ++vi) {
    // Bit 15 of a volume register selects sweep mode.
    if (r[vi * 8 + SPU_V_VOL_L] & 0x8000u) out->sweep_left_mask |= 1u << vi;
    if (r[vi * 8 + SPU_V_VOL_R] & 0x8000u) out->sweep_right_mask |= 1u << vi;
  }
  out->main_sweep_bits = (u8)((r[SPU_R_MAIN_VOL_L] >> 15) | (r[SPU_R_MAIN_VOL_R] >> 15) << 1);
}

extern "C" void spu_debug_info(SpuDebugInfo *out) {
  if (!out) return;
  *out = SpuDebugInfo{};
  const u16 *r = g_spu.regs;
  out->spucnt = r[SPU_R_SPUCNT];
  out->active_mask = (s32)active_mask();
  for (u32 ch = 0; ch < 2; ++ch) {
    const u16 reg = r[SPU_R_MAIN_VOL_L + ch];
    /* Sweep mode: the level halved; fixed mode: the register as signed 15 bits. */
    const s16 v = (reg & 0x8000u) ? (s16)(g_spu.sweep_main[ch].level / 2) : (s16)((s16)(u16)(reg << 1) >> 1);
    (ch ? out->main_vol_right : out->main_vol_left) = v;
  }
  out->cd_vol_left = (s16)r[SPU_R_CD_VOL_L];
  out->cd_vol_right = (s16)r[SPU_R_CD_VOL_R];
  out->key_on_count = (s32)g_spu.key_on_count;
  out->render_frames = g_spu_stats.render_frames;
  out->nonzero_frames = g_spu_stats.nonzero_frames;
  out->last_peak = g_spu_stats.last_peak;
  out->peak = g_spu_stats.peak;
  // Fills the CD input figures, which are kept with the ring rather than in g_spu.
  spu_cd_audio_stats(out);
}

extern "C" u64 spu_event_total(void) { return s_event_seq; }

extern "C" u32 spu_event_get(SpuEvent *out, u32 n) {
  if (!out || n == 0) return 0;
  // Before the ring first fills, only s_event_seq slots hold valid entries.
  u64 count = s_event_seq < SPU_EVENT_RING ? s_event_seq : SPU_EVENT_RING;
  if (n < count) count = n;
  // With 10 events recorded and n = 4, first is 6 and events 6 to 9 are copied.
  const u64 first = s_event_seq - count;
  for (u64 i = 0; i < count; ++i) out[i] = s_events[(first + i) % SPU_EVENT_RING];
  return (u32)count;
}

/* Only the sequence restarts: entries past it are never read back. */
extern "C" void spu_event_reset(void) { s_event_seq = 0; }
