// CD-ROM data read engine: the ReadN/ReadS stream paced by the disc speed,
// the eight-slot sector ring read through the data port and DMA channel 3,
// data-ready interrupts with their deferral, and the last-sector record.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/psx_debug_hooks.h"
#include "core/psx_zero.h"
#include "devices/dma.h"
#include "media/cdrom_internal.h"
#include "util/psx_log.h"

namespace {

/* LBAs whose read failure has been logged (one bit each); LBAs beyond the
   map are logged every time. */
constexpr u32 kUnreadableMapBits = 1u << 20;
u8 s_unreadable_logged[kUnreadableMapBits / 8];

// Scratch for the sector being read. read_sector_at fills s_raw and s_user, and fill_slot copies
// from them, so their contents hold only until the next sector.
u8 s_raw[2352];
u8 s_user[2048];

// Such streams keep the native sector time: stream_pace tests this before the warm and divisor
// rates, and accelerated_hold never applies to them.
bool realtime_streaming() {
  return g_cd.xa_stream_active || (g_cd.mode_reg & (CD_MODE_XA | CD_MODE_FILTER));
}

s32 native_sector_time() {
  return (g_cd.mode_reg & CD_MODE_DOUBLE) ? kCdSectorDouble : kCdSectorSingle;
}

/* Cycles per sector for a stream whose native time is `base`. */
s32 stream_pace(s32 base) {
  if (realtime_streaming()) return base;
  if (cd_warm_active()) return cd_warm_pace();
  return cd_speed_delay(base);
}

// A raised interrupt flag does not count while DMA is moving CD data, because the guest is then
// already taking the sector.
bool consumer_behind() {
  return g_cd.pending_dataready || (g_cd.irq_flag != 0 && !dma_cdrom_transfer_active());
}

/* An accelerated stream waits up to one native sector time for a guest that
   has not taken the last sector. */
bool accelerated_hold() {
  return !realtime_streaming() && !(g_cd.mode_reg & CD_MODE_WHOLE) && g_cd.disc_speed_divisor != 1 &&
         consumer_behind() && g_cd.accel_block_accum < native_sector_time();
}

// Read positions are plain binary, not BCD. 00:02:74 steps to 00:03:00.
void advance_msf() {
  if (++g_cd.read_sect >= 75) {
    g_cd.read_sect = 0;
    if (++g_cd.read_sec >= 60) {
      g_cd.read_sec = 0;
      g_cd.read_min++;
    }
  }
}

void note_unreadable(s32 lba) {
  g_cd_counters.unreadable_sectors++;
  // The unsigned cast sends a negative LBA past the map. LBA 1000 uses byte 125, bit 0. The
  // counter above has already grown, so repeats are counted even when they are not logged.
  if ((u32)lba < kUnreadableMapBits) {
    u8 &b = s_unreadable_logged[(u32)lba >> 3];
    const u8 bit = (u8)(1u << ((u32)lba & 7));
    if (b & bit) return;
    b |= bit;
  }
  const char *why = iso_last_error(g_cd.iso);
  psx_log(PSX_LOG_ERROR, "morvathen: CD-ROM: sector %d could not be read (%s); the guest gets zeros\n", lba,
          why && why[0] ? why : "read failed");
}

void end_of_file_step() {
  // Only a flag is set here; cd_read_advance turns it into the data-end interrupt after a sector
  // read with no interrupt waiting.
  g_cd.xa_data_end_pending = 1;
  if (g_cd.mode_reg & CD_MODE_AUTOPAUSE) cd_read_stop();
}

void fill_slot(CdromSectorSlot &slot, bool have_raw, s32 lba) {
  std::memset(slot.data, 0, sizeof slot.data);
  if ((g_cd.mode_reg & CD_MODE_WHOLE) && have_raw) {
    // Skips the 12 sync bytes, so the slot starts at the sector header: 2352 - 12 = 2340.
    std::memcpy(slot.data, s_raw + 12, 2340);
    slot.size = 2340;
  } else if (g_cd.mode_reg & CD_MODE_WHOLE) {
    // Without raw data a header is made up from the LBA. LBA 16 gives 166 frames, so the bytes are
    // 00 02 16 in BCD, then mode 2. The 8 subheader bytes stay zero from the memset, and user data
    // follows at offset 12.
    const s32 a = lba + 150 < 0 ? 0 : lba + 150;
    slot.data[0] = cd_u8_to_bcd(a / 4500);
    slot.data[1] = cd_u8_to_bcd((a / 75) % 60);
    slot.data[2] = cd_u8_to_bcd(a % 75);
    slot.data[3] = 0x02;
    std::memcpy(slot.data + 12, s_user, 2048);
    slot.size = 2060;
  } else {
    std::memcpy(slot.data, s_user, 2048);
    slot.size = 2048;
  }
  slot.read_pos = 0;
}

/* Reads the sector at the read MSF; 1 when it went into the ring as data. */
bool read_sector_at(s32 m, s32 s, s32 f) {
  const s32 lba = (m * 60 + s) * 75 + f - 150;
  bool have_raw = false;
  u8 mode_byte = 0, file = 0, channel = 0, submode = 0, coding = 0;
  std::memset(s_user, 0, sizeof s_user);
  if (g_cd.iso) {
    // The raw read comes first because only it yields the mode and subheader. The fallback
    // supplies just 2048 user bytes, so file, channel, submode and coding stay 0.
    if (iso_read_raw_sector(g_cd.iso, lba, s_raw, sizeof s_raw)) {
      have_raw = true;
      mode_byte = s_raw[15];
      /* Mode 1 carries its user data right after the header. */
      std::memcpy(s_user, s_raw + (mode_byte == 1 ? 16 : 24), 2048);
      if (mode_byte == 2) {
        file = s_raw[16];
        channel = s_raw[17];
        submode = s_raw[18];
        coding = s_raw[19];
      }
    } else if (!iso_read_sector(g_cd.iso, lba, s_user, sizeof s_user)) {
      // Clears whatever a failed read may have left, so the guest sees zeros. LBAs outside the
      // disc also give zeros but are neither counted nor logged.
      std::memset(s_user, 0, sizeof s_user);
      if (lba >= 0 && lba < iso_sector_count(g_cd.iso)) note_unreadable(lba);
    }
  }
  if (!have_raw) std::memset(s_raw, 0, sizeof s_raw);

  const bool consumed = have_raw && cd_xa_maybe_deliver(s_raw, lba, mode_byte, file, channel, submode, coding);
  const u8 m_reg = g_cd.mode_reg;
  const bool filter = (m_reg & CD_MODE_FILTER) != 0;
  // Needs both the end-of-file bit (0x80) and the audio bit (0x04). Submode 0x64 is audio without
  // end of file and gives false; 0xE4 gives true.
  const bool eof_audio = (submode & 0x84) == 0x84;
  const bool matches = file == g_cd.filter_file && channel == g_cd.filter_channel;
  bool delivered, eof = false, realtime_skip = false;
  if (consumed) {
    delivered = false;
    eof = eof_audio && (!filter || matches);
  } else if (!filter) {
    delivered = true;
    eof = eof_audio;
  } else if (mode_byte == 2 && (submode & 0x44) == 0x44) {
    // With the filter on, a real-time audio sector that the XA decoder did not take is dropped,
    // not passed to the guest as data.
    delivered = false;
    realtime_skip = true;
    eof = eof_audio && matches;
  } else {
    delivered = true;
    eof = eof_audio && matches;
  }
  if (eof) end_of_file_step();

  s32 size = 2048;
  if (delivered) {
    // ring_write names the newest filled slot, not the next free one, so the first sector after a
    // clear goes into slot 1.
    const s32 u = (g_cd.ring_write + 1) % CDROM_RING_SLOTS;
    CdromSectorSlot &slot = g_cd.ring[u];
    // A full ring does not stop the stream: the unread sector in this slot is overwritten and only
    // counted.
    if (cd_slot_has_data(slot)) g_cd_counters.ring_dropped++;
    fill_slot(slot, have_raw, lba);
    g_cd.ring_write = u;
    size = slot.size;
    std::memset(g_cd.last_sector_buffer, 0, sizeof g_cd.last_sector_buffer);
    std::memcpy(g_cd.last_sector_buffer, slot.data, (size_t)size);
    cd_burst_note_sector();
  } else {
    std::memset(g_cd.last_sector_buffer, 0, sizeof g_cd.last_sector_buffer);
    std::memcpy(g_cd.last_sector_buffer, s_user, 2048);
  }
  // The last-sector record is updated for sectors kept out of the ring too; for those the size
  // stays 2048.
  g_cd.last_sector_lba = lba;
  g_cd.last_sector_size = size;
  g_cd.last_sector_frame = cd_frame();
  g_cd.last_sector_mode = m_reg;
  g_cd.last_sector_have_raw = have_raw ? 1 : 0;
  g_cd.last_sector_raw_mode = mode_byte;
  g_cd.last_sector_xa_file = file;
  g_cd.last_sector_xa_channel = channel;
  g_cd.last_sector_xa_submode = submode;
  g_cd.last_sector_xa_coding = coding;
  cd_history_sector(lba, size, delivered, consumed, consumed || realtime_skip, g_cd.last_sector_buffer);
  if (delivered)
    cd_trace('S', 0, (u32)lba, 0);
  else
    cd_trace('s', 0, (u32)file << 24 | (u32)channel << 16 | (u32)submode << 8 | coding, 0);
  return delivered;
}

}  // namespace

s32 cd_speed_delay(s32 base) {
  const s32 d = g_cd.disc_speed_divisor;
  // A positive divisor shortens the base time: 225792 / 4 = 56448 cycles. Zero or less ignores the
  // base and spreads the instant rate over a frame, so 100 sectors give 5644 cycles. The floor of
  // 500 also limits high rates: 4096 per frame would give 137.
  const s32 v = d > 0 ? base / d : (s32)(kCdCyclesPerFrame / (u32)g_cd.instant_max_per_frame);
  return v < 500 ? 500 : v;
}

void cd_drop_dataready() {
  g_cd.pending_dataready = 0;
  g_cd.pending_dataready_stat = 0;
  g_cd.pending_dataready_slot = 0;
  g_cd.pending_present_due = 0;
  cd_timing_set_pending(-1);
}

// Leaves the sector ring and the status byte alone, so sectors already read can still be fetched.
void cd_read_stop() {
  g_cd.reading = 0;
  g_cd.read_cmd = 0;
  g_cd.read_delay = 0;
  cd_drop_dataready();
}

void cd_ring_clear() {
  for (CdromSectorSlot &s : g_cd.ring) {
    std::memset(s.data, 0, sizeof s.data);
    s.size = s.read_pos = 0;
  }
  g_cd.ring_read = g_cd.ring_write = 0;
}

void cd_unreadable_reset() {
  psx_zero_fill(s_unreadable_logged, sizeof s_unreadable_logged);
}

// True when a new read command can join the running stream: no new target is set, or the target is
// the very sector due next. The matching target is then used up, as a restart would do.
bool cd_read_continues_current_stream() {
  if (!g_cd.reading) return false;
  if (g_cd.setloc_pending && cd_read_lba() != g_cd.setloc_lba) return false;
  g_cd.setloc_pending = 0;
  return true;
}

void cd_start_read_stream(u8 cmd) {
  // Drops the data request, so the data port and DMA return nothing until the guest requests data
  // again.
  g_cd.request_reg &= 0x7F;
  cd_cdda_stop();
  g_cd.stat_reg &= (u8)~CD_STAT_PLAY;
  // Emptying the sizes is enough to hide old sectors, since fill_slot clears the bytes before
  // reuse.
  for (CdromSectorSlot &s : g_cd.ring) s.size = s.read_pos = 0;
  g_cd.ring_read = g_cd.ring_write = 0;
  cd_drop_dataready();
  if (g_cd.mode_reg & CD_MODE_XA) cd_xa_forget(true);
  g_cd.setloc_pending = 0;
  g_cd.read_cmd = cmd;
  g_cd.read_min = g_cd.seek_min;
  g_cd.read_sec = g_cd.seek_sec;
  g_cd.read_sect = g_cd.seek_sect;
  // The first sector takes two sector times. At double speed that is 451584 cycles, or 112896 with
  // a divisor of 4.
  const s32 d = stream_pace(2 * native_sector_time());
  g_cd.read_delay = d;
  g_cd.timing_next_due = cd_now() + (u64)d;
  cd_probe_add(CD_PROBE_READ_START, (u64)d);
  cd_stream_start_note();
  g_cd.reading = 1;
  g_cd.stat_reg |= CD_STAT_READ;
  psx_debug_event_aux(9, 18, (u32)d);
  cd_bisect_stream_start(d);
}

// Unlike accelerated_hold, this hold has no time limit; it lasts until the guest catches up.
bool cd_warm_holds() {
  return cd_warm_active() && consumer_behind();
}

u32 cd_read_cycles_to_event() {
  if (!g_cd.reading || cd_warm_holds() || g_cd.read_delay <= 0) return 0xFFFFFFFFu;
  u32 next = (u32)g_cd.read_delay;
  /* Wake when a hold ends too, so the sector comes on time after it. */
  if (accelerated_hold()) {
    // At double speed, a hold that has used 200000 cycles has 25792 left.
    const u32 left = (u32)(native_sector_time() - g_cd.accel_block_accum);
    if (left < next) next = left;
  }
  return next;
}

// Expects a running stream, as `reading` is tested only after the sector has been read. During
// either hold the countdown stands still.
void cd_read_advance(u32 n) {
  if (cd_warm_holds()) {
    cd_warm_note_consumer_wait(n);
    return;
  }
  if (accelerated_hold()) {
    g_cd.accel_block_accum += (s32)n;
    g_cd_counters.accel_consumer_waits++;
    g_cd_counters.accel_consumer_wait_cycles += n;
    return;
  }
  if (n) g_cd.read_delay -= (s32)n;
  if (g_cd.read_delay > 0) return;

  const u64 now = cd_now();
  const u64 seq = cd_timing_append(g_cd.timing_next_due ? g_cd.timing_next_due : now, cd_read_lba());
  const s32 m = g_cd.read_min, s = g_cd.read_sec, f = g_cd.read_sect;
  // Three cases follow. With no interrupt waiting, the sector raises one at once; during a CD DMA
  // transfer it feeds the transfer silently; otherwise its data-ready is deferred.
  if (g_cd.irq_flag == 0) {
    const CdromSectorSlot &cur = g_cd.ring[g_cd.ring_read];
    if (cd_slot_has_data(cur)) cd_trace('O', 0, (u32)cur.read_pos, 0);
    const bool delivered = read_sector_at(m, s, f);
    advance_msf();
    if (delivered) cd_timing_mark(seq, CDROM_TIMING_DATA);
    // Data end takes precedence: a sector that also went into the ring raises no data-ready of its
    // own, and ring_read stays put.
    if (g_cd.xa_data_end_pending) {
      g_cd.xa_data_end_pending = 0;
      cd_respond_stat(CD_INT_DATA_END);
      cd_fire_irq();
    } else if (delivered) {
      // Jumps to the newest slot, passing over older sectors that were not read out.
      g_cd.ring_read = g_cd.ring_write;
      cd_respond_stat(CD_INT_DATA_READY);
      g_cd_counters.dataready_fires++;
      cd_timing_note_armed(seq);
      cd_fire_irq();
    }
  } else if (dma_cdrom_transfer_active()) {
    const bool delivered = read_sector_at(m, s, f);
    advance_msf();
    if (delivered) {
      g_cd.ring_read = g_cd.ring_write;
      cd_timing_mark(seq, CDROM_TIMING_DATA | CDROM_TIMING_DMA_REFILL);
    }
  } else {
    const bool delivered = read_sector_at(m, s, f);
    advance_msf();
    if (delivered) {
      g_cd.ring_read = g_cd.ring_write;
      // Only one data-ready can be deferred, so a second one replaces the first, which counts as
      // lost.
      if (g_cd.pending_dataready) {
        g_cd_counters.int1_lost++;
        cd_note_irq_overwrite(CD_INT_DATA_READY, CD_INT_DATA_READY);
        cd_trace('P', 0, (u32)g_cd.last_sector_lba, 0);
        if (cd_timing_pending() >= 0) cd_timing_mark((u64)cd_timing_pending(), CDROM_TIMING_LOST);
      }
      g_cd.pending_dataready = 1;
      g_cd.pending_dataready_stat = g_cd.stat_reg;
      g_cd.pending_dataready_slot = g_cd.ring_write;
      // Zero means not scheduled; cd_deliver_deferred_dataready does nothing until a due time is
      // set.
      g_cd.pending_present_due = 0;
      cd_timing_mark(seq, CDROM_TIMING_DATA | CDROM_TIMING_PENDED);
      cd_timing_set_pending((s64)seq);
      g_cd_counters.int1_pended++;
    }
  }

  g_cd.accel_block_accum = 0;
  // An end of file with autopause has stopped the stream during this call, and the countdown must
  // not be armed again.
  if (!g_cd.reading) return;
  const s32 p = stream_pace(native_sector_time());
  // Adding keeps the overshoot, so the average rate holds: -300 becomes 225492 at double speed. If
  // more than a whole sector time was missed, the backlog is dropped instead of being read in a
  // burst.
  g_cd.read_delay += p;
  if (g_cd.read_delay <= 0) g_cd.read_delay = p;
  g_cd.timing_next_due = now + (u64)g_cd.read_delay;
}

void cd_deliver_deferred_dataready() {
  if (!g_cd.pending_dataready || !g_cd.pending_present_due || cd_now() < g_cd.pending_present_due) return;
  g_cd.pending_present_due = 0;
  // The due time is already cleared, so a data-ready blocked by another interrupt stays deferred
  // and needs a new due time.
  if (g_cd.irq_flag != 0) return;
  cd_respond(CD_INT_DATA_READY, &g_cd.pending_dataready_stat, 1);
  g_cd.ring_read = g_cd.pending_dataready_slot;
  g_cd.pending_dataready = 0;
  g_cd_counters.dataready_fires++;
  // Must be fetched before the pending mark is reset to -1 on the next line.
  const s64 seq = cd_timing_pending();
  cd_timing_set_pending(-1);
  if (seq >= 0) cd_timing_note_armed((u64)seq);
  cd_fire_irq();
}

bool cd_data_port_ready() {
  const CdromSectorSlot &cur = g_cd.ring[g_cd.ring_read];
  if (!(g_cd.request_reg & 0x80)) return false;
  if (cd_slot_has_data(cur)) return true;
  if (g_cd.ring_read != g_cd.ring_write) g_cd_counters.ring_starved++;
  return false;
}

u8 cd_data_port_read() {
  CdromSectorSlot &cur = g_cd.ring[g_cd.ring_read];
  // Each read consumes a byte; without a request, or past the sector's end, the result is 0 and
  // the position stays.
  if ((g_cd.request_reg & 0x80) && cd_slot_has_data(cur)) return cur.data[cur.read_pos++];
  if ((g_cd.request_reg & 0x80) && g_cd.ring_read != g_cd.ring_write) g_cd_counters.ring_starved++;
  return 0;
}

extern "C" {

void cdrom_set_speed(s32 divisor) {
  // The sector already counting down keeps its delay; the new divisor counts from the next pace
  // calculation.
  g_cd.disc_speed_divisor = divisor;
}

void cdrom_set_game_speed(s32 divisor) {
  g_cd.game_divisor = divisor;
}

void cdrom_notify_game_started(void) {
  g_cd.disc_speed_divisor = g_cd.game_divisor;
}

void cdrom_set_instant_rate(s32 sectors_per_frame) {
  // The lower bound of 1 also keeps the division in cd_speed_delay valid.
  g_cd.instant_max_per_frame = sectors_per_frame < 1 ? 1 : (sectors_per_frame > 4096 ? 4096 : sectors_per_frame);
}

s32 cdrom_get_instant_rate(void) {
  return g_cd.instant_max_per_frame;
}

int cdrom_dma_ready(void) {
  const CdromSectorSlot &cur = g_cd.ring[g_cd.ring_read];
  // DMA needs a whole word, so a tail of one to three bytes can be read only through the data
  // port.
  if ((g_cd.request_reg & 0x80) && cur.size > 0 && cur.read_pos + 4 <= cur.size) return 1;
  if (!cd_slot_has_data(cur) && g_cd.ring_read != g_cd.ring_write) g_cd_counters.ring_starved++;
  return 0;
}

u32 cdrom_dma_read(void) {
  CdromSectorSlot &cur = g_cd.ring[g_cd.ring_read];
  if (!((g_cd.request_reg & 0x80) && cur.size > 0 && cur.read_pos + 4 <= cur.size)) return 0;
  const u8 *p = cur.data + cur.read_pos;
  // Little-endian: bytes 78 56 34 12 give 0x12345678.
  const u32 w = (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
  cur.read_pos += 4;
  if (g_cd_diag_options.dma_trace) cd_trace('D', 0, w, 4);
  return w;
}

u32 cdrom_dma_sector_word_count(void) {
  const CdromSectorSlot &cur = g_cd.ring[g_cd.ring_read];
  // Counts the whole sector, whatever has been read of it: 2060 bytes give 515 words. An empty
  // slot falls back to the size the current mode would deliver.
  if (cur.size >= 1) return (u32)(cur.size + 3) / 4;
  return (g_cd.mode_reg & CD_MODE_WHOLE) ? 585u : 512u;
}

s32 cdrom_get_setloc_lba(void) {
  return g_cd.setloc_lba;
}

s32 cdrom_get_delivered_lba(void) {
  // This is the last sector read, including those taken as XA audio or dropped by the filter.
  return g_cd.last_sector_lba;
}

u64 cdrom_get_dataready_fires(void) {
  // Counts immediate and deferred data-ready interrupts; sectors that refill a running DMA
  // transfer raise none and are not included.
  return g_cd_counters.dataready_fires;
}

u64 cdrom_get_unreadable_sectors(void) {
  return g_cd_counters.unreadable_sectors;
}

}  // extern "C"
