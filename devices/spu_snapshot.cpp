/* Machine-state section 9: registers, voices and mixer state as one fixed
   3,120-byte little-endian blob (no version word; its size is its identity).

   offset size  field
   0      512   the 256 registers of 0x1F801C00-0x1F801DFF
   512    2544  24 voice records of 106 bytes (below)
   3056   4     transfer address        3087  1  reverb phase
   3060   4     key-on count            3088  16 reverb input holds L, R; outputs L, R
   3064   4     ENDX latch              3104  4  capture position
   3068   4     key-on latch            3108  6  main left sweep level (2), counter (4)
   3072   4     key-off latch           3114  6  main right sweep level, counter
   3076   1     interrupt flag
   3077   2     noise LFSR
   3079   4     noise timer
   3083   4     current reverb address

   Voice record: active 4, current address 4, repeat address 4, 28 decoded
   samples 56, three previous samples 6, position 4, pitch counter 4, ADPCM
   history newest 2, older 2, block flags 1, envelope level 2, counter 4,
   phase 1, left sweep level 2, counter 4, right sweep level 2, counter 4. */
#include <cstdarg>
#include <cstdio>

#include "devices/spu_internal.h"
#include "snapshots/crc32.h"
#include "snapshots/snap_cursor.h"

namespace {

constexpr size_t kRegBytes = 512, kVoiceBytes = 106, kGlobalsAt = kRegBytes + SPU_VOICES * kVoiceBytes;
static_assert(kGlobalsAt == 3056, "voice records end at 3056");

void put_sweep(SnapWriter *w, const SpuSweepEnv &e) {
  snap_put_u16(w, (u16)e.level);
  snap_put_u32(w, (u32)e.counter);
}

void get_sweep(SnapReader *r, SpuSweepEnv &e) {
  e.level = (s16)snap_get_u16(r);
  e.counter = (s32)snap_get_u32(r);
}

void put_blob(SnapWriter *w, const SpuCore &c) {
  for (u16 reg : c.regs) snap_put_u16(w, reg);
  for (u32 vi = 0; vi < SPU_VOICES; ++vi) {
    const SpuVoice &v = c.voice[vi];
    snap_put_u32(w, (u32)v.active);
    snap_put_u32(w, v.cur_addr);
    snap_put_u32(w, v.repeat_addr);
    for (u32 i = 0; i < SPU_BLOCK_SAMPLES; ++i) snap_put_u16(w, (u16)v.s[SPU_PREV + i]);
    for (u32 i = 0; i < SPU_PREV; ++i) snap_put_u16(w, (u16)v.s[i]);
    snap_put_u32(w, (u32)v.position);
    snap_put_u32(w, v.pitch_counter);
    snap_put_u16(w, (u16)v.adpcm_new);
    snap_put_u16(w, (u16)v.adpcm_old);
    snap_put_u8(w, v.flags);
    snap_put_u16(w, v.env_level);
    snap_put_u32(w, (u32)v.env_counter);
    snap_put_u8(w, v.env_phase);
    put_sweep(w, c.sweep_voice[vi][0]);
    put_sweep(w, c.sweep_voice[vi][1]);
  }
  snap_put_u32(w, c.transfer_addr);
  snap_put_u32(w, c.key_on_count);
  snap_put_u32(w, c.endx_latch);
  snap_put_u32(w, c.kon_latch);
  snap_put_u32(w, c.koff_latch);
  snap_put_u8(w, c.irq_flag);
  snap_put_u16(w, c.noise_lfsr);
  snap_put_u32(w, (u32)c.noise_timer);
  snap_put_u32(w, c.rev_cur);
  snap_put_u8(w, c.rev_phase);
  snap_put_u32(w, (u32)c.rev_in_hold_l);
  snap_put_u32(w, (u32)c.rev_in_hold_r);
  snap_put_u32(w, (u32)c.rev_out_l);
  snap_put_u32(w, (u32)c.rev_out_r);
  snap_put_u32(w, c.capture_pos);
  put_sweep(w, c.sweep_main[0]);
  put_sweep(w, c.sweep_main[1]);
}

void get_blob(SnapReader *r, SpuCore &c) {
  for (u16 &reg : c.regs) reg = snap_get_u16(r);
  for (u32 vi = 0; vi < SPU_VOICES; ++vi) {
    SpuVoice &v = c.voice[vi];
    v.active = (s32)snap_get_u32(r);
    v.cur_addr = snap_get_u32(r);
    v.repeat_addr = snap_get_u32(r);
    for (u32 i = 0; i < SPU_BLOCK_SAMPLES; ++i) v.s[SPU_PREV + i] = (s16)snap_get_u16(r);
    for (u32 i = 0; i < SPU_PREV; ++i) v.s[i] = (s16)snap_get_u16(r);
    v.position = (s32)snap_get_u32(r);
    v.pitch_counter = snap_get_u32(r);
    v.adpcm_new = (s16)snap_get_u16(r);
    v.adpcm_old = (s16)snap_get_u16(r);
    v.flags = snap_get_u8(r);
    v.env_level = snap_get_u16(r);
    v.env_counter = (s32)snap_get_u32(r);
    v.env_phase = snap_get_u8(r);
    get_sweep(r, c.sweep_voice[vi][0]);
    get_sweep(r, c.sweep_voice[vi][1]);
  }
  c.transfer_addr = snap_get_u32(r);
  c.key_on_count = snap_get_u32(r);
  c.endx_latch = snap_get_u32(r);
  c.kon_latch = snap_get_u32(r);
  c.koff_latch = snap_get_u32(r);
  c.irq_flag = snap_get_u8(r);
  c.noise_lfsr = snap_get_u16(r);
  c.noise_timer = (s32)snap_get_u32(r);
  c.rev_cur = snap_get_u32(r);
  c.rev_phase = snap_get_u8(r);
  c.rev_in_hold_l = (s32)snap_get_u32(r);
  c.rev_in_hold_r = (s32)snap_get_u32(r);
  c.rev_out_l = (s32)snap_get_u32(r);
  c.rev_out_r = (s32)snap_get_u32(r);
  c.capture_pos = snap_get_u32(r);
  get_sweep(r, c.sweep_main[0]);
  get_sweep(r, c.sweep_main[1]);
}

__attribute__((format(printf, 3, 4))) void set_error(char *err, size_t cap, const char *fmt, ...) {
  if (!err || !cap) return;
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(err, cap, fmt, ap);
  va_end(ap);
}

/* Decodes and checks a blob into `out`. Fields the mixer uses as indices or
   rule selectors must be in range: a voice position of 0-28 (index into the
   decoded samples), an envelope phase of 0-3, a reverb phase of 0-1 and a
   capture position inside the 1 KiB capture buffers. */
int decode(const u8 *buffer, size_t length, SpuCore &out, char *err, size_t cap) {
  if (!buffer) {
    set_error(err, cap, "no SPU section data");
    return 0;
  }
  if (length != SPU_SNAPSHOT_BYTES) {
    set_error(err, cap, "SPU section is %zu bytes, expected %u", length, SPU_SNAPSHOT_BYTES);
    return 0;
  }
  SnapReader r = snap_reader(buffer, length);
  get_blob(&r, out);
  if (!snap_reader_done(&r)) {
    set_error(err, cap, "SPU section ends early at byte %zu of %zu", r.pos, length);
    return 0;
  }
  for (u32 vi = 0; vi < SPU_VOICES; ++vi) {
    const SpuVoice &v = out.voice[vi];
    if (v.position < 0 || v.position > 28) {
      set_error(err, cap, "SPU voice %u has sample position %d (0-28 allowed)", vi, v.position);
      return 0;
    }
    if (v.env_phase > SPU_RELEASE) {
      set_error(err, cap, "SPU voice %u has envelope phase %u (0-3 allowed)", vi, (u32)v.env_phase);
      return 0;
    }
  }
  if (out.rev_phase > 1) {
    set_error(err, cap, "SPU reverb phase is %u (0-1 allowed)", (u32)out.rev_phase);
    return 0;
  }
  if (out.capture_pos > 0x3FFu) {
    set_error(err, cap, "SPU capture position is 0x%X (at most 0x3FF)", out.capture_pos);
    return 0;
  }
  return 1;
}

SpuCore s_staged;
u8 s_digest_blob[SPU_SNAPSHOT_BYTES];

}  // namespace

extern "C" u32 spu_snapshot_bytes(void) { return SPU_SNAPSHOT_BYTES; }

extern "C" void spu_snapshot_write(u8 *buffer) {
  if (!buffer) return;
  SnapWriter w = snap_writer(buffer, SPU_SNAPSHOT_BYTES);
  put_blob(&w, g_spu);
}

extern "C" int spu_snapshot_validate(const u8 *buffer, size_t length, char *err, size_t err_cap) {
  return decode(buffer, length, s_staged, err, err_cap);
}

extern "C" int spu_snapshot_read(const u8 *buffer, size_t length) {
  char why[128];
  if (!decode(buffer, length, s_staged, why, sizeof why)) {
    std::fprintf(stderr, "morvathen: SPU state not loaded: %s\n", why);
    return 0;
  }
  g_spu = s_staged;
  return 1;
}

extern "C" void spu_snapshot_part_digests(u32 out[3]) {
  if (!out) return;
  spu_snapshot_write(s_digest_blob);
  out[0] = ~crc32_update(0xFFFFFFFFu, s_digest_blob, kRegBytes);
  out[1] = ~crc32_update(0xFFFFFFFFu, s_digest_blob + kRegBytes, kGlobalsAt - kRegBytes);
  out[2] = ~crc32_update(0xFFFFFFFFu, s_digest_blob + kGlobalsAt, SPU_SNAPSHOT_BYTES - kGlobalsAt);
}
