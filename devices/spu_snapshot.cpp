/* SPU state (machine-state section 9, version 1): the version word, then
   registers, voices and mixer state, 3,124 bytes little-endian. Sound RAM is
   section 10 (512 KiB, fixed layout without a version word).

   offset size  field
   4      512   the 256 registers of 0x1F801C00-0x1F801DFF
   516    2544  24 voice records of 106 bytes (below)
   3060   4     transfer address        3091  1  reverb phase
   3064   4     key-on count            3092  16 reverb input holds L, R; outputs L, R
   3068   4     ENDX latch              3108  4  capture position
   3072   4     key-on latch            3112  6  main left sweep level (2), counter (4)
   3076   4     key-off latch           3118  6  main right sweep level, counter
   3080   1     interrupt flag
   3081   2     noise LFSR
   3083   4     noise timer
   3087   4     current reverb address

   Voice record: active 4, current address 4, repeat address 4, 28 decoded
   samples 56, three previous samples 6, position 4, pitch counter 4, ADPCM
   history newest 2, older 2, block flags 1, envelope level 2, counter 4,
   phase 1, left sweep level 2, counter 4, right sweep level 2, counter 4.

   state: SpuCore and sound RAM; derived: nothing; not saved: the CD audio
   input ring, which the CD-ROM controller refills; diagnostics: the mixer
   statistics (SpuMixStats), the event ring and the shadow/wav taps
   (spu_diag.h). */
#include "core/state_device.h"
#include "devices/spu_internal.h"
#include "util/crc32.h"

namespace {

constexpr size_t kVersionBytes = 4, kRegBytes = 512, kVoiceBytes = 106;
constexpr size_t kGlobalsAt = kVersionBytes + kRegBytes + SPU_VOICES * kVoiceBytes;
static_assert(kGlobalsAt == 3060, "voice records end at 3060");

/* A u8 that selects a rule or indexes a table must stay within `max`. */
void u8_at_most(PsxStateVisitor *v, u8 *p, u8 max, const char *why) {
  psx_state_u8(v, p);
  if (v->ok && psx_state_reading(v) && psx_state_last(v) > max) psx_state_fail(v, why);
}

void visit_sweep(PsxStateVisitor *v, SpuSweepEnv &e) {
  psx_state_s16(v, &e.level);
  psx_state_s32(v, &e.counter);
}

/* Fields the mixer uses as indices or rule selectors must be in range: a
   voice position of 0-28 (index into the decoded samples), an envelope phase
   of 0-3, a reverb phase of 0-1 and a capture position inside the 1 KiB
   capture buffers. */
void visit(PsxStateVisitor *v) {
  SpuCore &c = g_spu;
  psx_state_u16_array(v, c.regs, 256);
  for (u32 vi = 0; vi < SPU_VOICES; ++vi) {
    SpuVoice &vo = c.voice[vi];
    psx_state_s32(v, &vo.active);
    psx_state_u32(v, &vo.cur_addr);
    psx_state_u32(v, &vo.repeat_addr);
    psx_state_s16_array(v, &vo.s[SPU_PREV], SPU_BLOCK_SAMPLES);
    psx_state_s16_array(v, vo.s, SPU_PREV);
    psx_state_int_range(v, &vo.position, 0, 28, "voice sample position");
    psx_state_u32(v, &vo.pitch_counter);
    psx_state_s16(v, &vo.adpcm_new);
    psx_state_s16(v, &vo.adpcm_old);
    psx_state_u8(v, &vo.flags);
    psx_state_u16(v, &vo.env_level);
    psx_state_s32(v, &vo.env_counter);
    u8_at_most(v, &vo.env_phase, SPU_RELEASE, "voice envelope phase out of range");
    visit_sweep(v, c.sweep_voice[vi][0]);
    visit_sweep(v, c.sweep_voice[vi][1]);
  }
  psx_state_u32(v, &c.transfer_addr);
  psx_state_u32(v, &c.key_on_count);
  psx_state_u32(v, &c.endx_latch);
  psx_state_u32(v, &c.kon_latch);
  psx_state_u32(v, &c.koff_latch);
  psx_state_u8(v, &c.irq_flag);
  psx_state_u16(v, &c.noise_lfsr);
  psx_state_s32(v, &c.noise_timer);
  psx_state_u32(v, &c.rev_cur);
  u8_at_most(v, &c.rev_phase, 1, "reverb phase out of range");
  psx_state_s32(v, &c.rev_in_hold_l);
  psx_state_s32(v, &c.rev_in_hold_r);
  psx_state_s32(v, &c.rev_out_l);
  psx_state_s32(v, &c.rev_out_r);
  psx_state_u32_below(v, &c.capture_pos, 0x400u, "capture position");
  visit_sweep(v, c.sweep_main[0]);
  visit_sweep(v, c.sweep_main[1]);
}

void visit_ram(PsxStateVisitor *v) {
  psx_state_bytes(v, g_spu_ram, SPU_RAM_BYTES);
}

const PsxStateSection kSection = {PSX_STATE_ID_SPU, "SPU", 1, 1, visit, nullptr};
const PsxStateSection kRamSection = {PSX_STATE_ID_SPU_RAM, "SPU RAM", 0, 0, visit_ram, nullptr};
const PsxStateSection kCdInputSection = {PSX_STATE_ID_SPU_CD_INPUT, "SPU CD input", 1, 1, spu_cd_ring_visit, nullptr};

u8 s_digest_blob[SPU_SNAPSHOT_BYTES];

}  // namespace

void spu_state_register() {
  psx_state_register(&kSection);
  psx_state_register(&kRamSection);
  psx_state_register(&kCdInputSection);
}

extern "C" u32 spu_snapshot_bytes(void) {
  return psx_state_device_bytes(&kSection);
}

extern "C" void spu_snapshot_write(u8 *buffer) {
  psx_state_device_write(&kSection, buffer);
}

extern "C" int spu_snapshot_validate(const u8 *buffer, size_t length, PsxError *err) {
  return psx_state_device_validate(&kSection, buffer, length, err);
}

extern "C" int spu_snapshot_read(const u8 *buffer, size_t length) {
  return psx_state_device_read(&kSection, buffer, length);
}

extern "C" void spu_snapshot_part_digests(u32 out[3]) {
  if (!out) return;
  psx_state_section_save(&kSection, s_digest_blob, sizeof s_digest_blob);  // bounded: the size is a format
  const u8 *regs = s_digest_blob + kVersionBytes;
  out[0] = ~crc32_update(0xFFFFFFFFu, regs, kRegBytes);
  out[1] = ~crc32_update(0xFFFFFFFFu, regs + kRegBytes, kGlobalsAt - kVersionBytes - kRegBytes);
  out[2] = ~crc32_update(0xFFFFFFFFu, s_digest_blob + kGlobalsAt, SPU_SNAPSHOT_BYTES - kGlobalsAt);
}
