// CD-ROM audio: XA-ADPCM sectors picked out of a read stream, decoded and
// resampled to 44.1 kHz, and CD-DA tracks played with Play, both through the
// controller's volume matrix into the SPU's CD input.
#include <cstring>

#include "devices/audio_trace.h"
#include "devices/spu.h"
#include "media/cdrom_audio_xa.h"
#include "media/cdrom_internal.h"

namespace {

// Cycles from one CD-DA sector to the next, in the unit cd_cdda_advance is given: 451584 / 588
// frames is 768 cycles a frame.
constexpr s32 kCddaSectorCycles = 451584;
constexpr s32 kCddaFrames = 588;
constexpr int kCddaBurstMax = 16;

s16 s_xa_decoded[2 * CD_XA_MAX_DECODED];
s16 s_xa_out[2 * CD_XA_MAX_OUTPUT];
s16 s_cdda[2 * kCddaFrames];
u8 s_cdda_raw[2352];

/* Runs of more than 63 silent frames go to the audio trace. */
void report_silence(const s16 *frames, s32 count, s32 lba, s32 tag) {
  s32 run = 0, start = 0;
  // One pass beyond the last frame, without reading it, closes a run that reaches the end of the
  // buffer.
  for (s32 i = 0; i <= count; i++) {
    const bool silent = i < count && frames[2 * i] == 0 && frames[2 * i + 1] == 0;
    if (silent) {
      if (run++ == 0) start = i;
      continue;
    }
    // The run, capped at 16383, fills the low 14 bits and its start sits above them: 100 silent
    // frames from frame 10 give 100 + 163840 = 163940. The largest start stays below the
    // 0x10000000 that tags resampled audio.
    if (run > 63) audio_trace_event(AUDIO_TRACE_XA_DELIVERY, lba, tag + (run > 16383 ? 16383 : run) + start * 16384);
    run = 0;
  }
}

void apply_volume(s16 *frames, s32 count) {
  cd_xa_apply_volume(frames, count, g_cd.cd_decode_vol);
}

}  // namespace

void cd_volume_init() {
  const u8 unity[4] = {0x80, 0x00, 0x00, 0x80};
  std::memcpy(g_cd.cd_pending_vol, unity, 4);
  std::memcpy(g_cd.cd_decode_vol, unity, 4);
}

void cd_xa_forget(bool reset_spu) {
  g_cd.xa_hist_l[0] = g_cd.xa_hist_l[1] = 0;
  g_cd.xa_hist_r[0] = g_cd.xa_hist_r[1] = 0;
  g_cd.xa_stream_file = g_cd.xa_stream_channel = g_cd.xa_stream_coding = 255;
  g_cd.xa_stream_active = 0;
  if (reset_spu) spu_cd_audio_reset();
}

int cd_xa_maybe_deliver(const u8 *raw, s32 lba, u8 mode_byte, u8 file, u8 channel, u8 submode, u8 coding) {
  // Submode 0x44 is the audio and real-time bits, and both must be set. A return of 0 means the
  // sector was not taken as audio.
  if (!(g_cd.mode_reg & CD_MODE_XA) || g_cd.cd_muted || mode_byte != 2 || (submode & 0x44) != 0x44) return 0;
  const u32 identity = (u32)file << 16 | (u32)channel << 8 | coding;
  if ((g_cd.mode_reg & CD_MODE_FILTER) && (file != g_cd.filter_file || channel != g_cd.filter_channel)) {
    cd_trace('a', 0, identity, 0);
    return 0;
  }
  // Bits 2 and 3 pick the rate and bits 4 and 5 the sample width; the decoder handles 4-bit
  // samples alone. Coding 0x05 is stereo at 18900 Hz.
  const u32 rate_bits = (coding >> 2) & 3;
  if (rate_bits > 1 || ((coding >> 4) & 3) != 0) {
    cd_trace('X', 0, identity, 0);
    return 0;
  }
  const bool stereo = coding & 1;
  // ADPCM predicts from the two samples before, so the histories carry over within a stream and
  // are zeroed when file, channel or coding changes.
  if (!(g_cd.xa_stream_active && file == g_cd.xa_stream_file && channel == g_cd.xa_stream_channel &&
        coding == g_cd.xa_stream_coding)) {
    g_cd.xa_hist_l[0] = g_cd.xa_hist_l[1] = 0;
    g_cd.xa_hist_r[0] = g_cd.xa_hist_r[1] = 0;
    g_cd.xa_stream_file = file;
    g_cd.xa_stream_channel = channel;
    g_cd.xa_stream_coding = coding;
    g_cd.xa_stream_active = 1;
  }
  const s32 n = cd_xa_decode_sector(raw + 24, stereo, g_cd.xa_hist_l, g_cd.xa_hist_r, s_xa_decoded);
  report_silence(s_xa_decoded, n, lba, 0);
  // 2016 frames at 37800 Hz become 2352, and 4032 at 18900 Hz become 9408, which fills s_xa_out
  // exactly.
  const s32 out = cd_xa_resample(s_xa_decoded, n, rate_bits ? 18900 : 37800, s_xa_out);
  apply_volume(s_xa_out, out);
  report_silence(s_xa_out, out, lba, 0x10000000);
  spu_cd_audio_push(s_xa_out, out);
  cd_trace('A', 0, (u32)file << 24 | (u32)channel << 16 | (u32)coding << 8 | ((u32)(out / 32) & 0xFF), 0);
  return 1;
}

/* Playing a track ends the read stream, and the XA stream with it. */
void cd_cdda_start(s32 track, s32 lba) {
  cd_xa_forget(true);
  g_cd.cdda_data_end_pending = 0;
  g_cd.cdda_playing = 1;
  g_cd.cdda_track = track;
  g_cd.cdda_lba = lba;
  g_cd.cdda_delay = kCddaSectorCycles;
}

// Leaves stat_reg and an owed data end alone; the callers see to the status bits.
void cd_cdda_stop() {
  g_cd.cdda_playing = 0;
  g_cd.cdda_track = 0;
  g_cd.cdda_delay = 0;
}

namespace {

void cdda_report(s32 track_start) {
  const s32 a = g_cd.cdda_lba + 150 < 0 ? 0 : g_cd.cdda_lba + 150;
  const s32 f = (a % 4500) % 75;
  // Reports come at frames 0, 10, 20 up to 70 of a second. One that meets a pending interrupt is
  // skipped, not kept for later.
  if (f % 10 != 0 || g_cd.irq_flag != 0) return;
  s32 peak = 0;
  for (s32 i = 0; i < kCddaFrames; i++) {
    const s32 l = s_cdda[2 * i];
    const s32 m = l < 0 ? -l : l;
    if (m > peak) peak = m;
  }
  if (peak > 0x7FFF) peak = 0x7FFF;
  u8 r[8];
  r[0] = g_cd.stat_reg;
  r[1] = cd_u8_to_bcd(g_cd.cdda_track);
  r[2] = g_cd.cdda_lba >= track_start ? 1 : 0;
  // Odd tens report the time within the track, marked by 0x80 on the seconds. Sector 985 with a
  // track start of 500 gives a = 1135, f = 10 and rel = 485, so 0x00, 0x86, 0x35.
  if ((f / 10) & 1) {
    s32 rel = g_cd.cdda_lba - track_start;
    if (rel < 0) rel = -rel;
    r[3] = cd_u8_to_bcd(rel / 4500);
    r[4] = (u8)(cd_u8_to_bcd((rel / 75) % 60) | 0x80);
    r[5] = cd_u8_to_bcd(rel % 75);
  } else {
    r[3] = cd_u8_to_bcd(a / 4500);
    r[4] = cd_u8_to_bcd((a / 75) % 60);
    r[5] = cd_u8_to_bcd(a % 75);
  }
  r[6] = (u8)peak;
  r[7] = (u8)(peak >> 8);
  cd_respond(CD_INT_DATA_READY, r, 8);
  cd_fire_irq();
}

void owe_data_end() {
  if (g_cd.cdda_data_end_pending && g_cd.irq_flag == 0) {
    g_cd.cdda_data_end_pending = 0;
    cd_respond_stat(CD_INT_DATA_END);
    cd_fire_irq();
  }
}

/* One audio sector; false when playback stopped at a track end. */
bool play_one_sector() {
  IsoReaderHandle *h = g_cd.iso;
  const s32 track = g_cd.cdda_track;
  if (h && iso_read_raw_sector(h, g_cd.cdda_lba, s_cdda_raw, sizeof s_cdda_raw)) {
    for (s32 i = 0; i < 2 * kCddaFrames; i++) s_cdda[i] = (s16)(s_cdda_raw[2 * i] | s_cdda_raw[2 * i + 1] << 8);
  } else {
    std::memset(s_cdda, 0, sizeof s_cdda);
  }
  // Reported before muting, so the peak comes from the disc's samples even when the output is
  // silent.
  if (g_cd.mode_reg & CD_MODE_REPORT) cdda_report(h ? iso_track_start_lba(h, track) : 0);
  if (g_cd.cd_muted) std::memset(s_cdda, 0, sizeof s_cdda);
  apply_volume(s_cdda, kCddaFrames);
  spu_cd_audio_push(s_cdda, kCddaFrames);
  g_cd.cdda_sectors_played++;
  cd_trace('a', 0, (u32)g_cd.cdda_lba, (u8)track);
  // Adding keeps the overshoot: a delay of -1000 becomes 450584, so no time is lost between
  // sectors.
  g_cd.cdda_delay += kCddaSectorCycles;
  g_cd.cdda_lba++;

  const s32 tracks = h ? iso_track_count(h) : 0;
  const s32 end = (track > 0 && track < tracks) ? iso_track_pregap_lba(h, track + 1) : (h ? iso_sector_count(h) : 0);
  if (end != 0 && (u32)g_cd.cdda_lba < (u32)end) return true;
  const s32 next = track + 1;
  // With no disc, tracks is 0 and next > tracks ends the test before iso_track_is_audio gets a
  // null handle.
  if ((g_cd.mode_reg & CD_MODE_AUTOPAUSE) || next > tracks || !iso_track_is_audio(h, next)) {
    cd_cdda_stop();
    g_cd.stat_reg &= (u8)~CD_STAT_PLAY;
    g_cd.cdda_data_end_pending = 1;
    owe_data_end();
    return false;
  }
  g_cd.cdda_track = next;
  return true;
}

}  // namespace

void cd_cdda_advance(u32 cycles) {
  if (g_cd.cdda_playing) {
    g_cd.cdda_delay -= (s32)cycles;
    if (g_cd.cdda_delay <= 0) {
      int played = 0;
      while (g_cd.cdda_playing && g_cd.cdda_delay <= 0) {
        if (!play_one_sector()) break;
        // A call still behind after 16 sectors drops the rest of its backlog and waits a full
        // sector, which bounds the work done at once.
        if (++played == kCddaBurstMax && g_cd.cdda_delay <= 0) {
          g_cd.cdda_delay = kCddaSectorCycles;
          break;
        }
      }
    }
  }
  // Runs even when nothing plays, so a data end held back by an earlier interrupt can still go
  // out.
  owe_data_end();
}

extern "C" s32 cdrom_xa_stream_active(void) {
  return g_cd.xa_stream_active;
}
