/* Voices: ADPCM block fetch and decode, 4-point Gaussian interpolation,
   envelope and pitch, one 44.1 kHz frame at a time. */
#include <emmintrin.h>

#include "devices/spu_envelope.h"
#include "devices/spu_internal.h"
#include "devices/spu_shadow.h"

/* The hardware's interpolation table (512 entries, rising to 0x59B3). */
extern constexpr s16 spu_gauss_table[512] = {
    -0x001, -0x001, -0x001, -0x001, -0x001, -0x001, -0x001, -0x001,
    -0x001, -0x001, -0x001, -0x001, -0x001, -0x001, -0x001, -0x001,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0001,
    0x0001, 0x0001, 0x0001, 0x0002, 0x0002, 0x0002, 0x0003, 0x0003,
    0x0003, 0x0004, 0x0004, 0x0005, 0x0005, 0x0006, 0x0007, 0x0007,
    0x0008, 0x0009, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E,
    0x000F, 0x0010, 0x0011, 0x0012, 0x0013, 0x0015, 0x0016, 0x0018,
    0x0019, 0x001B, 0x001C, 0x001E, 0x0020, 0x0021, 0x0023, 0x0025,
    0x0027, 0x0029, 0x002C, 0x002E, 0x0030, 0x0033, 0x0035, 0x0038,
    0x003A, 0x003D, 0x0040, 0x0043, 0x0046, 0x0049, 0x004D, 0x0050,
    0x0054, 0x0057, 0x005B, 0x005F, 0x0063, 0x0067, 0x006B, 0x006F,
    0x0074, 0x0078, 0x007D, 0x0082, 0x0087, 0x008C, 0x0091, 0x0096,
    0x009C, 0x00A1, 0x00A7, 0x00AD, 0x00B3, 0x00BA, 0x00C0, 0x00C7,
    0x00CD, 0x00D4, 0x00DB, 0x00E3, 0x00EA, 0x00F2, 0x00FA, 0x0101,
    0x010A, 0x0112, 0x011B, 0x0123, 0x012C, 0x0135, 0x013F, 0x0148,
    0x0152, 0x015C, 0x0166, 0x0171, 0x017B, 0x0186, 0x0191, 0x019C,
    0x01A8, 0x01B4, 0x01C0, 0x01CC, 0x01D9, 0x01E5, 0x01F2, 0x0200,
    0x020D, 0x021B, 0x0229, 0x0237, 0x0246, 0x0255, 0x0264, 0x0273,
    0x0283, 0x0293, 0x02A3, 0x02B4, 0x02C4, 0x02D6, 0x02E7, 0x02F9,
    0x030B, 0x031D, 0x0330, 0x0343, 0x0356, 0x036A, 0x037E, 0x0392,
    0x03A7, 0x03BC, 0x03D1, 0x03E7, 0x03FC, 0x0413, 0x042A, 0x0441,
    0x0458, 0x0470, 0x0488, 0x04A0, 0x04B9, 0x04D2, 0x04EC, 0x0506,
    0x0520, 0x053B, 0x0556, 0x0572, 0x058E, 0x05AA, 0x05C7, 0x05E4,
    0x0601, 0x061F, 0x063E, 0x065C, 0x067C, 0x069B, 0x06BB, 0x06DC,
    0x06FD, 0x071E, 0x0740, 0x0762, 0x0784, 0x07A7, 0x07CB, 0x07EF,
    0x0813, 0x0838, 0x085D, 0x0883, 0x08A9, 0x08D0, 0x08F7, 0x091E,
    0x0946, 0x096F, 0x0998, 0x09C1, 0x09EB, 0x0A16, 0x0A40, 0x0A6C,
    0x0A98, 0x0AC4, 0x0AF1, 0x0B1E, 0x0B4C, 0x0B7A, 0x0BA9, 0x0BD8,
    0x0C07, 0x0C38, 0x0C68, 0x0C99, 0x0CCB, 0x0CFD, 0x0D30, 0x0D63,
    0x0D97, 0x0DCB, 0x0E00, 0x0E35, 0x0E6B, 0x0EA1, 0x0ED7, 0x0F0F,
    0x0F46, 0x0F7F, 0x0FB7, 0x0FF1, 0x102A, 0x1065, 0x109F, 0x10DB,
    0x1116, 0x1153, 0x118F, 0x11CD, 0x120B, 0x1249, 0x1288, 0x12C7,
    0x1307, 0x1347, 0x1388, 0x13C9, 0x140B, 0x144D, 0x1490, 0x14D4,
    0x1517, 0x155C, 0x15A0, 0x15E6, 0x162C, 0x1672, 0x16B9, 0x1700,
    0x1747, 0x1790, 0x17D8, 0x1821, 0x186B, 0x18B5, 0x1900, 0x194B,
    0x1996, 0x19E2, 0x1A2E, 0x1A7B, 0x1AC8, 0x1B16, 0x1B64, 0x1BB3,
    0x1C02, 0x1C51, 0x1CA1, 0x1CF1, 0x1D42, 0x1D93, 0x1DE5, 0x1E37,
    0x1E89, 0x1EDC, 0x1F2F, 0x1F82, 0x1FD6, 0x202A, 0x207F, 0x20D4,
    0x2129, 0x217F, 0x21D5, 0x222C, 0x2282, 0x22DA, 0x2331, 0x2389,
    0x23E1, 0x2439, 0x2492, 0x24EB, 0x2545, 0x259E, 0x25F8, 0x2653,
    0x26AD, 0x2708, 0x2763, 0x27BE, 0x281A, 0x2876, 0x28D2, 0x292E,
    0x298B, 0x29E7, 0x2A44, 0x2AA1, 0x2AFF, 0x2B5C, 0x2BBA, 0x2C18,
    0x2C76, 0x2CD4, 0x2D33, 0x2D91, 0x2DF0, 0x2E4F, 0x2EAE, 0x2F0D,
    0x2F6C, 0x2FCC, 0x302B, 0x308B, 0x30EA, 0x314A, 0x31AA, 0x3209,
    0x3269, 0x32C9, 0x3329, 0x3389, 0x33E9, 0x3449, 0x34A9, 0x3509,
    0x3569, 0x35C9, 0x3629, 0x3689, 0x36E8, 0x3748, 0x37A8, 0x3807,
    0x3867, 0x38C6, 0x3926, 0x3985, 0x39E4, 0x3A43, 0x3AA2, 0x3B00,
    0x3B5F, 0x3BBD, 0x3C1B, 0x3C79, 0x3CD7, 0x3D35, 0x3D92, 0x3DEF,
    0x3E4C, 0x3EA9, 0x3F05, 0x3F62, 0x3FBD, 0x4019, 0x4074, 0x40D0,
    0x412A, 0x4185, 0x41DF, 0x4239, 0x4292, 0x42EB, 0x4344, 0x439C,
    0x43F4, 0x444C, 0x44A3, 0x44FA, 0x4550, 0x45A6, 0x45FC, 0x4651,
    0x46A6, 0x46FA, 0x474E, 0x47A1, 0x47F4, 0x4846, 0x4898, 0x48E9,
    0x493A, 0x498A, 0x49D9, 0x4A29, 0x4A77, 0x4AC5, 0x4B13, 0x4B5F,
    0x4BAC, 0x4BF7, 0x4C42, 0x4C8D, 0x4CD7, 0x4D20, 0x4D68, 0x4DB0,
    0x4DF7, 0x4E3E, 0x4E84, 0x4EC9, 0x4F0E, 0x4F52, 0x4F95, 0x4FD7,
    0x5019, 0x505A, 0x509A, 0x50DA, 0x5118, 0x5156, 0x5194, 0x51D0,
    0x520C, 0x5247, 0x5281, 0x52BA, 0x52F3, 0x532A, 0x5361, 0x5397,
    0x53CC, 0x5401, 0x5434, 0x5467, 0x5499, 0x54CA, 0x54FA, 0x5529,
    0x5558, 0x5585, 0x55B2, 0x55DE, 0x5609, 0x5632, 0x565B, 0x5684,
    0x56AB, 0x56D1, 0x56F6, 0x571B, 0x573E, 0x5761, 0x5782, 0x57A3,
    0x57C3, 0x57E2, 0x57FF, 0x581C, 0x5838, 0x5853, 0x586D, 0x5886,
    0x589E, 0x58B5, 0x58CB, 0x58E0, 0x58F4, 0x5907, 0x5919, 0x592A,
    0x593A, 0x5949, 0x5958, 0x5965, 0x5971, 0x597C, 0x5986, 0x598F,
    0x5997, 0x599E, 0x59A4, 0x59A9, 0x59AD, 0x59B0, 0x59B2, 0x59B3,
};

namespace {

/* Prediction filters 0-4 (f0, f1); 5-15 predict nothing. */
constexpr s32 kFilter0[16] = {0, 60, 115, 98, 122};
// Weights are in 64ths of the newest and the older sample; filter 1 predicts 60/64 of the newest.
constexpr s32 kFilter1[16] = {0, 0, -52, -55, -60};

/* A voice reaching the end of its block: follow the loop flags of the block
   just played, then decode the next one. */
void fetch_block(u32 vi, SpuVoice &v) {
  // These are the flags of the block that has just finished. Bit 0 sends the voice to its repeat
  // address; without bit 1 it is also silenced by a zero envelope in release, yet it stays active
  // and goes on fetching.
  if (v.flags & 1u) {
    v.cur_addr = v.repeat_addr & 0x7FFFFu;
    if (v.flags & 2u) {
      spu_event_record(SPU_EVENT_LOOP_REPEAT, (u8)vi, v.repeat_addr);
    } else {
      spu_event_record(SPU_EVENT_LOOP_STOP, (u8)vi, v.repeat_addr);
      v.env_phase = SPU_RELEASE;
      v.env_level = 0;
      v.env_counter = 0;
    }
  }
  u32 block = v.cur_addr & 0x7FFFFu;
  // A block needs 16 bytes, and 0x7FFF0 is the last address with that many left in RAM. From
  // 0x7FFF8 only 8 would remain, so the fetch starts over at 0.
  if (block > 0x7FFF0u) block = 0;
  spu_irq_check(block, 16);
  const u8 *b = g_spu_ram + block;
  const u8 flags = b[1];
  // Keeps the last three samples of the old block, which interpolation at the start of the new one
  // needs. The decode below overwrites them, so the copy comes first.
  v.s[0] = v.s[SPU_PREV + 25];
  v.s[1] = v.s[SPU_PREV + 26];
  v.s[2] = v.s[SPU_PREV + 27];
  spu_adpcm_decode(b, v.s + SPU_PREV, &v.adpcm_new, &v.adpcm_old);
  v.cur_addr = (block + 16u) & 0x7FFFFu;
  // Bit 2 makes this block the loop start. The register mirrors the address in 8-byte units: block
  // 0x1010 is stored as 0x202.
  if (flags & 4u) {
    v.repeat_addr = block;
    g_spu.regs[vi * 8 + SPU_V_REPEAT] = (u16)(block >> 3);
  }
  v.flags = flags;
  v.position = 0;
  // The end bit is latched when the block is fetched, before its samples have played, whereas the
  // jump waits for the next fetch.
  if (flags & 1u) g_spu.endx_latch |= 1u << vi;
}

/* The four weights of each interpolation phase i, in sample order
   (p-3, p-2, p-1, p): g[255-i], g[511-i], g[256+i], g[i]. */
struct GaussWeights {
  // Stored in sample order so that one 64-bit load lines up with four consecutive samples.
  alignas(8) s16 w[256][4];
};

constexpr GaussWeights make_weights() {
  GaussWeights t{};
  for (int i = 0; i < 256; ++i) {
    t.w[i][0] = spu_gauss_table[255 - i];
    t.w[i][1] = spu_gauss_table[511 - i];
    t.w[i][2] = spu_gauss_table[256 + i];
    t.w[i][3] = spu_gauss_table[i];
  }
  return t;
}

// Built at compile time, so interpolation only has to index a row.
constexpr GaussWeights kWeights = make_weights();

inline s32 interpolate(const SpuVoice &v) {
  // Bits 4-11 of the counter choose the phase: 0x800 gives row 128. Whole samples in the higher
  // bits are masked off, as the position accounts for them.
  const s16 *w = kWeights.w[(v.pitch_counter >> 4) & 0xFFu];
  const s16 *s = v.s + v.position; /* s[0..3] = samples p-3 .. p */
  /* Pairwise 16x16 products summed in 32 bits (x86-64 baseline SSE2): no
     partial sum can overflow, as the four weights add up to about 0x7F80. */
  const __m128i p = _mm_madd_epi16(_mm_loadl_epi64((const __m128i *)s), _mm_loadl_epi64((const __m128i *)w));
  // Adds the two 32-bit pair sums, then drops the 15 fraction bits once for the whole sum.
  return (_mm_cvtsi128_si32(p) + _mm_cvtsi128_si32(_mm_srli_si128(p, 4))) >> 15;
}

// Must run before the envelope and the pitch advance, so that the record matches the sample just
// mixed. Neighbours outside the block repeat its edge sample: at position 27 the last three
// entries are all sample 27.
inline void tap_voice(SpuShadowTap &t, const SpuVoice &v, s32 vol_l, s32 vol_r) {
  const s16 *blk = v.s + SPU_PREV;
  const s32 p = v.position;
  t.s[0] = blk[p > 0 ? p - 1 : 0];
  t.s[1] = blk[p];
  t.s[2] = blk[p + 1 < 27 ? p + 1 : 27];
  t.s[3] = blk[p + 2 < 27 ? p + 2 : 27];
  t.fraction = (float)v.pitch_counter / 4096.0f;
  t.env_level = v.env_level;
  // Halving keeps the level within an s16; the shadow mix scales it back up.
  t.vol_left = (s16)(vol_l / 2);
  t.vol_right = (s16)(vol_r / 2);
  t.valid = 1;
}

}  // namespace

// Decodes 28 samples from 14 data bytes, low nibble first. The caller's two history values carry
// the prediction from block to block, so blocks must be decoded in playing order.
void spu_adpcm_decode(const u8 *block, s16 *out, s16 *newest, s16 *older) {
  const u32 header = block[0];
  // Shifts of 13 to 15 act as 12, which leaves just the nibble's own value.
  const u32 shift = (header & 0xFu) > 12u ? 12u : (header & 0xFu);
  const s32 f0 = kFilter0[header >> 4], f1 = kFilter1[header >> 4];
  const u8 *data = block + 2;
  if (f0 == 0 && f1 == 0) {
    /* No prediction: (0 + 0 + 32) >> 6 adds nothing, and the nibble alone
       never leaves the 16-bit range. */
    for (u32 i = 0; i < 14; ++i) {
      // The nibble goes to the top of a signed 16-bit value and is then shifted down: nibble 15
      // with shift 12 is -4096 >> 12 = -1, nibble 7 with shift 0 is 28672.
      out[2 * i] = (s16)(((s32)(s8)(u8)(data[i] << 4) * 256) >> shift);
      out[2 * i + 1] = (s16)(((s32)(s8)(data[i] & 0xF0u) * 256) >> shift);
    }
    *newest = out[27];
    *older = out[26];
    return;
  }
  s32 n = *newest, o = *older;
  for (u32 i = 0; i < 28; ++i) {
    const u32 byte = data[i >> 1];
    const s32 t = (s32)(s8)(u8)((i & 1u) ? (byte & 0xF0u) : (byte << 4)) * 256;
    // The clamped sample is what enters the history, so later predictions build on the limited
    // value. With filter 1, a newest sample of 1000 and a zero nibble, the result is (60000 + 32)
    // >> 6 = 938.
    const s32 sample = spu_clamp16((t >> shift) + ((f0 * n + f1 * o + 32) >> 6));
    o = n;
    n = sample;
    out[i] = (s16)sample;
  }
  *newest = (s16)n;
  *older = (s16)o;
}

// Lets the renderer skip the voice mix entirely when no voice is active.
int spu_any_voice_active(void) {
  for (const SpuVoice &v : g_spu.voice)
    if (v.active) return 1;
  return 0;
}

void spu_voices_mix_frame(SpuVoiceMix *mix, s16 noise, SpuShadowFrame *tap) {
  const u16 *const regs = g_spu.regs;
  // Bit n of each 32-bit mask belongs to voice n; the high register supplies bits 16 and up.
  const u32 noise_mask = regs[SPU_R_NON_LO] | (u32)regs[SPU_R_NON_HI] << 16;
  const u32 reverb_mask = regs[SPU_R_EON_LO] | (u32)regs[SPU_R_EON_HI] << 16;
  s32 dry_l = 0, dry_r = 0, rev_l = 0, rev_r = 0, t1 = 0, t3 = 0;
  for (u32 vi = 0; vi < SPU_VOICES; ++vi) {
    const u16 *vr = regs + vi * 8;
    SpuSweepEnv *sweep = g_spu.sweep_voice[vi];
    /* Each voice's sweeps only feed its own output, so stepping them here is
       the same as stepping all of them before the first voice. */
    if (vr[SPU_V_VOL_L] & 0x8000u) spu_sweep_step(sweep[0], vr[SPU_V_VOL_L]);
    if (vr[SPU_V_VOL_R] & 0x8000u) spu_sweep_step(sweep[1], vr[SPU_V_VOL_R]);
    SpuVoice &v = g_spu.voice[vi];
    // Comes after the sweep steps, so the sweeps of an inactive voice move on as well.
    if (!v.active) continue;
    // Position 28 means the block is used up. The fetch waits until the voice is mixed again, and
    // it must come before interpolation, which would otherwise read beyond the decoded samples.
    if (v.position > 27) fetch_block(vi, v);
    // Noise replaces only the sample value. The voice still fetches blocks and advances by its
    // pitch, so loop flags keep working.
    const s32 raw = (noise_mask >> vi & 1u) ? noise : interpolate(v);
    // The product fits in 32 bits for any 16-bit envelope level: -32768 * 65535 is just above the
    // lowest s32.
    const s32 t = spu_clamp16((raw * (s32)v.env_level) >> 15);
    const s32 vol_l = spu_volume_level(vr[SPU_V_VOL_L], sweep[0]);
    const s32 vol_r = spu_volume_level(vr[SPU_V_VOL_R], sweep[1]);
    if (tap) tap_voice(tap->voice[vi], v, vol_l, vol_r);
    // Steps after the level has been used, so this frame sounds with the level from before the
    // step.
    spu_envelope_step(v, vr[SPU_V_ADSR_LO], vr[SPU_V_ADSR_HI]);
    /* Advance by whole samples, stopping at 28 with the rest of the counter kept. */
    const u32 counter = v.pitch_counter + (vr[SPU_V_PITCH] & 0x3FFFu);
    const u32 room = (u32)(28 - v.position);
    // From position 26 with counter 0x800 and pitch 0x3000, the counter becomes 0x3800: three
    // whole samples, but room for two. The position stops at 28 and 0x1800 stays in the counter
    // for the next block.
    const u32 steps = (counter >> 12) < room ? (counter >> 12) : room;
    v.pitch_counter = counter - (steps << 12);
    v.position += (s32)steps;
    // Taken after the envelope and before the volumes, for the capture buffers.
    if (vi == 1) t1 = t;
    if (vi == 3) t3 = t;
    // A silent voice may be skipped only here, after its envelope and position have advanced.
    if (t == 0) continue;
    const s32 l = (t * vol_l) >> 15, r = (t * vol_r) >> 15;
    dry_l += l;
    dry_r += r;
    // The reverb send is the same volume-scaled signal as the dry one, added on top of it and not
    // in its place.
    if (reverb_mask >> vi & 1u) {
      rev_l += l;
      rev_r += r;
    }
  }
  // The sums overwrite what mix held, so the caller must add CD audio afterwards.
  mix->dry_l = dry_l;
  mix->dry_r = dry_r;
  mix->rev_l = rev_l;
  mix->rev_r = rev_r;
  mix->t1 = t1;
  mix->t3 = t3;
}
