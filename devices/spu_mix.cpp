/* Mixing: per 44.1 kHz frame the voices, the CD input, the capture buffers,
   the noise generator, the half-rate reverb and the main volume; and the CD
   input ring the CD-ROM controller fills. */
#include <cstring>

#include "core/psx_cycles.h"
#include "core/psx_zero.h"
#include "devices/audio_trace.h"
#include "devices/spu_envelope.h"
#include "devices/spu_internal.h"
#include "devices/spu_shadow.h"

namespace {

// Capacity in stereo frames. The ring positions stay in 0 to kCdCap - 1, while the frame count may
// reach kCdCap itself.
constexpr u32 kCdCap = SPU_CD_RING_FRAMES;

s16 s_cd_ring[kCdCap][2];
// The write position equals (read position + frame count) modulo kCdCap. Equal positions can mean
// empty or full, so the separate count decides.
u32 s_cd_read_pos, s_cd_write_pos, s_cd_frame_count;
u64 s_cd_push_frames, s_cd_overflow_frames, s_cd_underflow_frames;

/* Dry voice sums of the last render (audio tap 3), and silence to account
   frames beyond them. */
s16 s_voice_sum[SPU_RENDER_MAX_FRAMES][2];
const s16 s_silence[SPU_RENDER_MAX_FRAMES][2] = {};

// The shift rounds toward minus infinity, so mul15(-1, 1) is -1. Two operands of -32768 give
// 32768, one more than an s16 holds.
inline s32 mul15(s32 a, s32 b) { return (a * b) >> 15; }

// The offset picks one of four 1 KiB buffers that share one write position. The interrupt check
// precedes the store.
inline void capture_write(u32 offset, s32 sample) {
  const u32 a = g_spu.capture_pos + offset;
  spu_irq_check(a, 2);
  g_spu_ram[a] = (u8)sample;
  g_spu_ram[a + 1] = (u8)((u32)sample >> 8);
}

// Bits 8-9 of cnt give a step of 4 to 7, bits 10-13 the period. The inverted parity shifts a 1
// into an all-zero register, so zero is not a stuck state.
inline void noise_step(u16 cnt) {
  const u32 step = 4u + ((cnt >> 8) & 3u);
  s32 timer = (s32)((u32)g_spu.noise_timer - step);
  if (timer < 0) {
    const u32 l = g_spu.noise_lfsr;
    const u32 parity = ((l >> 15) ^ (l >> 12) ^ (l >> 11) ^ (l >> 10)) & 1u;
    g_spu.noise_lfsr = (u16)((l << 1) | (parity ^ 1u));
    const s32 period = 0x20000 >> ((cnt >> 10) & 0xFu);
    timer += period;
    // The shortest period is 4 and the largest step 7, so two additions bring a timer that was not
    // negative back to zero or above: 0 - 7 + 4 + 4 = 1.
    if (timer < 0) timer += period;
  }
  g_spu.noise_timer = timer;
}

/* Half of (held + current) as the reverb runs at 22.05 kHz. */
inline s32 reverb_input(s32 held, s32 current) {
  const s64 sum = (s64)held + current;
  // The shift would turn -65537 into -32769, so sums below -65536 are caught first.
  if (sum < -65536) return -32768;
  const s64 half = sum >> 1;
  return half > 32767 ? 32767 : (s32)half;
}

// The sum is clamped before the main volume is applied. A product of 0x8000 would wrap to -32768
// in the s16 output, so it becomes 0x7FFF.
inline s32 output_sample(s32 dry, s32 rev, s32 main_level) {
  const s32 o = mul15(spu_clamp16_64((s64)dry + rev), main_level);
  return o == 0x8000 ? 0x7FFF : o;
}

inline s32 abs32(s32 v) { return v < 0 ? -v : v; }

// Without voices the render stored no sums, so the buffer still holds those of an earlier call and
// is cleared. Frames beyond the buffer are traced as silence, one buffer length at a time.
void account_voice_sums(int count, bool voices) {
  const int traced = count < SPU_RENDER_MAX_FRAMES ? count : SPU_RENDER_MAX_FRAMES;
  if (!voices) std::memset(s_voice_sum, 0, (size_t)traced * sizeof s_voice_sum[0]);
  audio_trace_pcm(3, &s_voice_sum[0][0], traced);
  for (int left = count - traced; left > 0; left -= SPU_RENDER_MAX_FRAMES)
    audio_trace_pcm(3, &s_silence[0][0], left < SPU_RENDER_MAX_FRAMES ? left : SPU_RENDER_MAX_FRAMES);
}

}  // namespace

extern "C" void spu_render(s16 *out, int count) {
  if (!out || count < 1) return;
  // The control word is read once and holds for the whole render.
  const u16 cnt = g_spu.regs[SPU_R_SPUCNT];
  const bool enabled = (cnt & 0x8000u) != 0;
  const bool tapping = spu_shadow_enabled() != 0;
  SpuShadowFrame *taps = tapping ? spu_shadow_tap_buffer() : nullptr;
  if (tapping) spu_shadow_tap_begin(count);
  const bool voices = enabled && spu_any_voice_active() != 0;
  s32 peak = 0;

  // While disabled nothing else advances: CD ring, capture position, noise, reverb and sweeps
  // stand still. The tap still publishes its cleared records, which the shadow mix turns into
  // silence.
  if (!enabled) {
    std::memset(out, 0, (size_t)count * 4u);
    if (tapping) spu_shadow_tap_set_count(count < SPU_SHADOW_TAP_FRAMES ? (u32)count : SPU_SHADOW_TAP_FRAMES);
  } else {
    const bool cd_on = (cnt & 1u) != 0, cd_reverb = (cnt & 5u) == 5u, rev_writes = (cnt & 0x80u) != 0;
    const s32 cd_vol_l = (s16)g_spu.regs[SPU_R_CD_VOL_L], cd_vol_r = (s16)g_spu.regs[SPU_R_CD_VOL_R];
    for (int i = 0; i < count; ++i) {
      // The level is taken before the sweep steps, so a step is heard from the next frame on.
      // Voice sweeps do the opposite and step first.
      const s32 main_l = spu_volume_level(g_spu.regs[SPU_R_MAIN_VOL_L], g_spu.sweep_main[0]);
      const s32 main_r = spu_volume_level(g_spu.regs[SPU_R_MAIN_VOL_R], g_spu.sweep_main[1]);
      for (u32 ch = 0; ch < 2; ++ch) {
        const u16 reg = g_spu.regs[SPU_R_MAIN_VOL_L + ch];
        if (reg & 0x8000u) spu_sweep_step(g_spu.sweep_main[ch], reg);
      }

      SpuShadowFrame *tap = (taps && i < SPU_SHADOW_TAP_FRAMES) ? &taps[i] : nullptr;
      SpuVoiceMix mix{};
      if (voices) {
        spu_voices_mix_frame(&mix, (s16)g_spu.noise_lfsr, tap);
        if (i < SPU_RENDER_MAX_FRAMES) {
          s_voice_sum[i][0] = (s16)spu_clamp16(mix.dry_l);
          s_voice_sum[i][1] = (s16)spu_clamp16(mix.dry_r);
        }
      }

      s32 cd_l = 0, cd_r = 0;
      // A frame is consumed even when CD audio is off in the control word, so the ring keeps
      // draining. An empty ring counts as an underflow only with CD audio on and after a first
      // push.
      if (s_cd_frame_count) {
        cd_l = s_cd_ring[s_cd_read_pos][0];
        cd_r = s_cd_ring[s_cd_read_pos][1];
        s_cd_read_pos = s_cd_read_pos + 1 == kCdCap ? 0 : s_cd_read_pos + 1;
        --s_cd_frame_count;
      } else if (cd_on && s_cd_push_frames) {
        ++s_cd_underflow_frames;
      }
      if (cd_on) {
        const s32 l = mul15(cd_vol_l, cd_l), r = mul15(cd_vol_r, cd_r);
        mix.dry_l += l;
        mix.dry_r += r;
        if (cd_reverb) {
          mix.rev_l += l;
          mix.rev_r += r;
        }
      }

      // CD samples are captured before the CD volume, voices 1 and 3 after their envelope but
      // before their volumes.
      capture_write(0x000, cd_l);
      capture_write(0x400, cd_r);
      capture_write(0x800, mix.t1);
      capture_write(0xC00, mix.t3);
      g_spu.capture_pos = (g_spu.capture_pos + 2u) & 0x3FFu;

      // The noise steps after the voices, so all noise voices of one frame share the same value.
      noise_step(cnt);

      s32 rev_l, rev_r;
      if (g_spu.rev_phase == 0) {
        g_spu.rev_in_hold_l = mix.rev_l;
        g_spu.rev_in_hold_r = mix.rev_r;
        g_spu.rev_phase = 1;
        rev_l = g_spu.rev_out_l;
        rev_r = g_spu.rev_out_r;
      } else {
        // The old outputs must be read before the reverb step overwrites them. If the output goes
        // from 100 to 200, this frame plays the midpoint 150 and the next one 200.
        const s64 prev_l = g_spu.rev_out_l, prev_r = g_spu.rev_out_r;
        spu_reverb_step(reverb_input(g_spu.rev_in_hold_l, mix.rev_l), reverb_input(g_spu.rev_in_hold_r, mix.rev_r),
                        rev_writes);
        rev_l = (s32)((prev_l + g_spu.rev_out_l) >> 1);
        rev_r = (s32)((prev_r + g_spu.rev_out_r) >> 1);
        g_spu.rev_phase = 0;
      }

      const s32 o_l = output_sample(mix.dry_l, rev_l, main_l);
      const s32 o_r = output_sample(mix.dry_r, rev_r, main_r);
      out[2 * i] = (s16)o_l;
      out[2 * i + 1] = (s16)o_r;
      const s32 m = abs32(o_l) > abs32(o_r) ? abs32(o_l) : abs32(o_r);
      if (m) {
        ++g_spu_stats.nonzero_frames;
        if (m > peak) peak = m;
      }

      if (tap) {
        tap->main_left = (s16)(main_l / 2);
        tap->main_right = (s16)(main_r / 2);
        tap->enabled = 1;
        spu_shadow_tap_set_count((u32)i + 1u);
      }
    }
  }

  g_spu_stats.render_frames += (u64)count;
  g_spu_stats.last_peak = peak;
  if (peak > g_spu_stats.peak) g_spu_stats.peak = peak;
  // The shadow may replace samples in out, so the trace follows it and records what the caller
  // gets. The peak was measured on the exact mix.
  spu_shadow_process(out, count);
  audio_trace_pcm(0, out, count);
  if (enabled) account_voice_sums(count, voices);
}

void spu_cd_ring_visit(PsxStateVisitor *v) {
  u32 count = s_cd_frame_count;
  psx_state_u32_below(v, &count, kCdCap + 1, "CD input frames");
  // When reading, the count comes from the state data and not from the live ring, as it sets how
  // many bytes follow.
  if (psx_state_reading(v)) count = (u32)psx_state_last(v);
  if (!v->ok) return;
  if (psx_state_loading(v)) {
    s_cd_read_pos = 0;
    s_cd_write_pos = count % kCdCap;
    s_cd_frame_count = count;
  }
  // Frames go oldest first, in two spans if they wrap. The split depends on the read position, but
  // the total is count * 4 bytes either way.
  const u32 first = count < kCdCap - s_cd_read_pos ? count : kCdCap - s_cd_read_pos;
  psx_state_bytes(v, s_cd_ring[s_cd_read_pos], (size_t)first * 4u);
  psx_state_bytes(v, s_cd_ring[0], (size_t)(count - first) * 4u);
}

extern "C" void spu_cd_audio_push(const s16 *frames, int count) {
  if (!frames || count < 1) return;
  u32 n = (u32)count;
  // Of a push larger than the ring only the newest kCdCap frames are kept; the skipped ones count
  // as overflow.
  if (n > kCdCap) {
    s_cd_overflow_frames += n - kCdCap;
    frames += (size_t)(n - kCdCap) * 2u;
    n = kCdCap;
  }
  u32 fill = s_cd_frame_count + n;
  if (fill > kCdCap) {
    // The oldest queued frames make room: with 10 places free, a push of 30 moves the read
    // position on by 20 and leaves the ring full.
    const u32 excess = fill - kCdCap;
    s_cd_overflow_frames += excess;
    s_cd_read_pos = (s_cd_read_pos + excess) % kCdCap;
    fill = kCdCap;
  }
  const u32 first = n < kCdCap - s_cd_write_pos ? n : kCdCap - s_cd_write_pos;
  std::memcpy(s_cd_ring[s_cd_write_pos], frames, (size_t)first * 4u);
  std::memcpy(s_cd_ring[0], frames + 2u * first, (size_t)(n - first) * 4u);
  s_cd_write_pos = (s_cd_write_pos + n) % kCdCap;
  s_cd_frame_count = fill;
  s_cd_push_frames += n;
  audio_trace_pcm(1, frames, (int)n);
  audio_trace_event(AUDIO_TRACE_CD_PUSH, (s32)psx_get_cycle_count(), (s32)fill);
}

extern "C" void spu_cd_audio_reset(void) {
  psx_zero_fill(s_cd_ring, sizeof s_cd_ring);
  // Clearing the push count also stops underflows from being counted until the next push.
  s_cd_read_pos = s_cd_write_pos = s_cd_frame_count = 0;
  s_cd_push_frames = s_cd_overflow_frames = s_cd_underflow_frames = 0;
}

void spu_cd_audio_stats(SpuDebugInfo *out) {
  out->cd_fill = (s32)s_cd_frame_count;
  out->cd_pushed = s_cd_push_frames;
  out->cd_overflowed = s_cd_overflow_frames;
  out->cd_underflowed = s_cd_underflow_frames;
}
