// CD-ROM diagnostics: trace ring, command and sector histories, per-sector
// timing records with their statistics window, read bursts, probe counters,
// interrupt overwrites, the debug snapshot and the netplay CD log lines.
// Nothing here changes what the guest sees.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/device_services.h"
#include "core/frame_counter.h"
#include "core/interrupts.h"
#include "core/psx_generated.h"
#include "core/psx_zero.h"
#include "media/cdrom.h"
#include "media/cdrom_internal.h"
#include "util/psx_log.h"

namespace {

// Each of these three rings has a counter of entries added since its last clear. The slot is the
// counter masked with the size minus one, which works just for sizes that are powers of two. The
// newest entry is at the counter minus one, masked.
CdromTraceEntry s_trace[CDROM_TRACE_RING];
u64 s_trace_seq;
CdromCommandHistoryEntry s_cmd_hist[CDROM_COMMAND_HISTORY_RING];
u64 s_cmd_hist_seq;
CdromSectorHistoryEntry s_sec_hist[CDROM_SECTOR_HISTORY_RING];
u64 s_sec_hist_seq;

CdromTimingRecord s_timing[CDROM_TIMING_RING];
u64 s_timing_total;
// These two hold sequence numbers of s_timing records, or -1 for none, hence the signed type.
s64 s_timing_pending_seq = -1;
s64 s_timing_irq_seq = -1;
// The statistics window starts at these marks. A reset moves them and leaves the records in place.
u64 s_timing_reset_seq, s_timing_reset_cycle, s_timing_stream_starts;

struct Probe {
  u64 count, cycles;
} s_probes[CD_PROBE_COUNT];

CdromReadBurst s_bursts[CDROM_BURST_RING];
u32 s_burst_count;

// Cycles until the second reply is due. A due time already passed gives 0, since the unsigned
// subtraction would wrap, and the cap keeps the value positive when the snapshot turns it into
// s32.
u32 pending_delay_now() {
  if (!g_cd.pending.active || g_cd.pending.due <= cd_now()) return 0;
  const u64 d = g_cd.pending.due - cd_now();
  return d > 0x7FFFFFFFu ? 0x7FFFFFFFu : (u32)d;
}

u32 irq_delay_now() {
  if (!g_cd.irq_present_due || g_cd.irq_present_due <= cd_now()) return 0;
  const u64 d = g_cd.irq_present_due - cd_now();
  return d > 0x7FFFFFFFu ? 0x7FFFFFFFu : (u32)d;
}

// Turns a sequence number into its record, or null when it was not issued yet or has been
// overwritten. The newest is s_timing_total - 1 and the oldest usable s_timing_total -
// CDROM_TIMING_RING; the stored seq is compared as a last check.
CdromTimingRecord *timing_at(u64 seq) {
  if (seq >= s_timing_total || s_timing_total - seq > CDROM_TIMING_RING) return nullptr;
  CdromTimingRecord &r = s_timing[seq & (CDROM_TIMING_RING - 1)];
  return r.seq == seq ? &r : nullptr;
}

// Host time from a clock that does not run backwards. It dates read bursts and plays no part in
// guest timing.
u64 host_ms() {
  using namespace std::chrono;
  return (u64)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

/* Bytes as two hex digits joined by commas; "-" when none. */
void hex_list(const u8 *b, s32 n, char *out, size_t cap) {
  if (n <= 0) {
    std::snprintf(out, cap, "-");
    return;
  }
  size_t pos = 0;
  // Four bytes cover a comma, two digits and the terminator, so the list is cut between values. A
  // 64-byte buffer takes 21 values, 2 + 20 * 3 = 62 characters.
  for (s32 i = 0; i < n && pos + 4 < cap; i++)
    pos += (size_t)std::snprintf(out + pos, cap - pos, i ? ",%02x" : "%02x", b[i]);
}

}  // namespace

u32 cd_frame() {
  return (u32)psx_machine_frame_count();
}

// Records the controller as it stands at the call, so the place of a call matters: cd_exec_command
// traces 'C' before it clears the response and before the handler changes the status.
void cd_trace(u8 kind, u32 addr, u32 val, u8 w) {
  CdromTraceEntry &e = s_trace[s_trace_seq & (CDROM_TRACE_RING - 1)];
  // The sector fields of the entry describe the slot at ring_read, which need not hold the sector
  // read last from the disc.
  const CdromSectorSlot &cur = g_cd.ring[g_cd.ring_read];
  e.seq = s_trace_seq++;
  e.addr = addr;
  e.val = val;
  e.func = g_cpu_where.func_addr;
  e.pc = g_cpu_where.last_store_pc;
  e.frame = cd_frame();
  e.i_stat = interrupts_get_i_stat();
  e.kind = kind;
  e.w = w;
  e.index = g_cd.index_reg;
  e.stat = g_cd.stat_reg;
  e.irq_enable = g_cd.irq_enable;
  e.irq_flag = g_cd.irq_flag;
  e.param = (u8)g_cd.param_count;
  e.resp_read = (u8)g_cd.response_read;
  e.resp_count = (u8)g_cd.response_count;
  e.sector_avail = cd_slot_has_data(cur) ? 1 : 0;
  e.request = g_cd.request_reg;
  e.mode = g_cd.mode_reg;
  e.pending_cmd = g_cd.pending.cmd;
  e.pending = (u8)g_cd.pending.active;
  e.reading = (u8)g_cd.reading;
  e.read_cmd = g_cd.read_cmd;
  e.sector_pos = cur.read_pos;
  e.sector_size = cur.size;
  e.pending_delay = pending_delay_now();
  e.read_delay = g_cd.read_delay;
}

void cd_history_command(u8 kind, u8 cmd, const u8 *params, s32 count) {
  CdromCommandHistoryEntry &e = s_cmd_hist[s_cmd_hist_seq & (CDROM_COMMAND_HISTORY_RING - 1)];
  // The slot may still hold the entry it replaces. Without the clearing, old parameter bytes would
  // show beyond param_count, or when params is null.
  e = CdromCommandHistoryEntry{};
  e.seq = s_cmd_hist_seq++;
  e.cycle = cd_now();
  e.frame = cd_frame();
  e.func = g_cpu_where.func_addr;
  e.pc = g_cpu_where.last_store_pc;
  e.i_stat = interrupts_get_i_stat();
  e.kind = kind;
  e.cmd = cmd;
  e.param_count = (u8)(count < 0 ? 0 : (count > 16 ? 16 : count));
  if (params) std::memcpy(e.params, params, e.param_count);
  e.stat = g_cd.stat_reg;
  e.request = g_cd.request_reg;
  e.irq_enable = g_cd.irq_enable;
  e.irq_flag = g_cd.irq_flag;
  e.mode = g_cd.mode_reg;
  e.seek_min = g_cd.seek_min;
  e.seek_sec = g_cd.seek_sec;
  e.seek_sect = g_cd.seek_sect;
  e.read_min = (u8)g_cd.read_min;
  e.read_sec = (u8)g_cd.read_sec;
  e.read_sect = (u8)g_cd.read_sect;
  e.read_cmd = g_cd.read_cmd;
  e.reading = g_cd.reading ? 1 : 0;
  e.pending_cmd = g_cd.pending.cmd;
  e.pending = g_cd.pending.active ? 1 : 0;
  e.queued_cmd = g_cd.queued_cmd.cmd;
  e.queued = g_cd.queued_cmd.queued ? 1 : 0;
  e.response_count = (u8)g_cd.response_count;
  // The whole array is copied whatever response_count says, so bytes past the count are no part of
  // the reply. cd_exec_command calls this after the handler, which puts a command and its answer
  // in one entry.
  std::memcpy(e.response, g_cd.response_fifo, sizeof e.response);
}

// The last_sector fields must already describe this sector, as the entry takes its mode and XA
// bytes from them. bytes must point to at least 128 readable bytes, whatever size says.
void cd_history_sector(s32 lba, s32 size, bool delivered, bool xa_audio, bool realtime_skip, const u8 *bytes) {
  CdromSectorHistoryEntry &e = s_sec_hist[s_sec_hist_seq & (CDROM_SECTOR_HISTORY_RING - 1)];
  e.seq = s_sec_hist_seq++;
  e.lba = lba;
  // A sector that was not delivered is entered as 2048 bytes, not with the size passed in.
  e.size = delivered ? size : 2048;
  e.frame = cd_frame();
  e.mode = g_cd.last_sector_mode;
  e.have_raw = g_cd.last_sector_have_raw;
  e.raw_mode = g_cd.last_sector_raw_mode;
  e.xa_file = g_cd.last_sector_xa_file;
  e.xa_channel = g_cd.last_sector_xa_channel;
  e.xa_submode = g_cd.last_sector_xa_submode;
  e.xa_coding = g_cd.last_sector_xa_coding;
  e.data_delivered = delivered ? 1 : 0;
  e.xa_audio_delivered = xa_audio ? 1 : 0;
  e.skip_reason = realtime_skip ? 1 : 0;
  e.bytes_len = 128;
  std::memcpy(e.bytes, bytes, 128);
}

void cd_diag_reset_histories() {
  cdrom_debug_clear_trace();
  cdrom_debug_clear_command_history();
  cdrom_debug_clear_sector_history();
}

extern "C" {
u32 g_cd_overwrite_count;
u8 g_cd_overwrite_first_prev, g_cd_overwrite_first_new, g_cd_overwrite_last_prev, g_cd_overwrite_last_new;
u32 g_cd_overwrite_first_frame, g_cd_overwrite_last_frame;
}

void cd_note_irq_overwrite(u8 prev, u8 next) {
  const u32 frame = cd_frame();
  // The first overwrite is stored once and kept, while the last is replaced on each call. After a
  // single overwrite the two are equal.
  if (g_cd_overwrite_count++ == 0) {
    g_cd_overwrite_first_prev = prev;
    g_cd_overwrite_first_new = next;
    g_cd_overwrite_first_frame = frame;
  }
  g_cd_overwrite_last_prev = prev;
  g_cd_overwrite_last_new = next;
  g_cd_overwrite_last_frame = frame;
}

// probe indexes the table unchecked, so CD_PROBE_COUNT must not get here; schedule tests for it.
void cd_probe_add(CdProbe probe, u64 cycles) {
  s_probes[probe].count++;
  s_probes[probe].cycles += cycles;
}

void cd_stream_start_note() {
  s_timing_stream_starts++;
}

// The returned number is the handle for later marks. buffer is the present cycle, so buffer minus
// due is how late the sector came, which the statistics sort into bins.
u64 cd_timing_append(u64 due, s32 lba) {
  const u64 seq = s_timing_total++;
  CdromTimingRecord &r = s_timing[seq & (CDROM_TIMING_RING - 1)];
  r = CdromTimingRecord{};
  r.seq = seq;
  r.due = due;
  r.buffer = cd_now();
  r.frame = cd_frame();
  r.lba = lba;
  return seq;
}

void cd_timing_mark(u64 seq, u8 flags) {
  // A mark for a record that newer ones have overwritten is dropped, so it cannot land on another
  // sector.
  if (CdromTimingRecord *r = timing_at(seq)) r->flags |= flags;
}

void cd_timing_note_armed(u64 seq) {
  if (CdromTimingRecord *r = timing_at(seq)) {
    r->flags |= CDROM_TIMING_ARMED;
    r->irq_arm = cd_now();
  }
  // cd_timing_note_exposed is given no sequence number; it takes the record armed last from here.
  s_timing_irq_seq = (s64)seq;
}

void cd_timing_note_exposed() {
  if (s_timing_irq_seq < 0) return;
  if (CdromTimingRecord *r = timing_at((u64)s_timing_irq_seq)) {
    // The first exposure counts: the time stays put if the same record is noted again.
    if (!(r->flags & CDROM_TIMING_EXPOSED)) {
      r->flags |= CDROM_TIMING_EXPOSED;
      r->intc = cd_now();
    }
  }
}

void cd_timing_set_pending(s64 seq) {
  s_timing_pending_seq = seq;
}

s64 cd_timing_pending() {
  return s_timing_pending_seq;
}

void cd_burst_note_sector() {
  const u32 f = cd_frame();
  const u64 t = host_ms();
  CdromReadBurst *b = s_burst_count ? &s_bursts[(s_burst_count - 1) & (CDROM_BURST_RING - 1)] : nullptr;
  // A gap of more than 30 frames starts a new burst: after a sector in frame 100, one in frame 130
  // still joins and one in 131 does not. The 64-bit sum keeps end_frame + 30 from wrapping.
  if (!b || (u64)b->end_frame + 30 < f) {
    b = &s_bursts[s_burst_count++ & (CDROM_BURST_RING - 1)];
    *b = CdromReadBurst{};
    b->start_frame = f;
    b->start_ms = t;
  }
  b->sectors++;
  b->end_frame = f;
  b->end_ms = t;
  // Rate and divisor are rewritten with each sector, so a burst ends up with those of its last
  // one. A divisor of 0 goes with the warm rate.
  if (cd_warm_active()) {
    b->rate = (u32)cd_warm_rate();
    b->divisor = 0;
    cd_warm_note_sector();
  } else {
    b->rate = (u32)g_cd.instant_max_per_frame;
    b->divisor = (u32)g_cd.disc_speed_divisor;
  }
}

void cd_netplay_log(const char *phase, u8 cmd, const u8 *params, s32 count) {
  if (!psx_netplay_cd_bisect_active()) return;
  char ps[64], rs[64];
  hex_list(params, count, ps, sizeof ps);
  hex_list(g_cd.response_fifo, g_cd.response_count, rs, sizeof rs);
  // Looked up just for GetTN (0x13) and GetTD (0x14), and with a disc present, because
  // cd_get_td_lba passes the handle on unchecked. Other commands log 0 tracks and a td_lba of -1.
  const s32 tracks = (cmd == 0x13 && g_cd.iso) ? iso_track_count(g_cd.iso) : 0;
  const s32 td = (cmd == 0x14 && count >= 1 && g_cd.iso) ? cd_get_td_lba(params, count) : -1;
  psx_log(PSX_LOG_INFO,
          "morvathen: rb cd-cmd %s sim=%u cyc=%llu csv=%u cmd=%02x n=%d params=%s stat=%02x rn=%d resp=%s "
          "irq_f=%02x mode=%02x reading=%d pend=%d/%d pend_cmd=%02x seek=%02d:%02d:%02d lba=%d "
          "rMSF=%02d:%02d:%02d tracks=%d td_lba=%d resim=%d\n",
          phase, psx_netplay_sim_tick(), (unsigned long long)cd_now(), interrupts_get_cycles_since_vblank(), cmd, count,
          ps, g_cd.stat_reg, g_cd.response_count, rs, g_cd.irq_flag, g_cd.mode_reg, g_cd.reading, g_cd.pending.active,
          (int)pending_delay_now(), g_cd.pending.active ? g_cd.pending.cmd : 0, g_cd.seek_min, g_cd.seek_sec,
          g_cd.seek_sect, cd_seek_lba(), g_cd.read_min, g_cd.read_sec, g_cd.read_sect, tracks, td,
          psx_netplay_is_resimulating());
  std::fflush(stderr);
}

void cd_bisect_stream_start(s32 first_delay) {
  if (!g_cd_diag_options.bisect) return;
  psx_log(PSX_LOG_DEBUG,
          "morvathen: rb cd-bisect ReadN-arm cyc=%llu csv=%u rd0=%d mode=%02x div=%d cmd=%02x lba=%d "
          "seek=%02d:%02d:%02d irq_f=%02x present_d=%d\n",
          (unsigned long long)cd_now(), interrupts_get_cycles_since_vblank(), first_delay, g_cd.mode_reg,
          g_cd.disc_speed_divisor, g_cd.read_cmd, cd_read_lba(), g_cd.read_min, g_cd.read_sec, g_cd.read_sect,
          g_cd.irq_flag, (int)irq_delay_now());
}

extern "C" {

void cdrom_debug_snapshot(CdromDebugSnapshot *out) {
  if (!out) return;
  *out = CdromDebugSnapshot{};
  const CdromSectorSlot &cur = g_cd.ring[g_cd.ring_read];
  out->trace_seq = s_trace_seq;
  out->index = g_cd.index_reg;
  out->stat = g_cd.stat_reg;
  out->request = g_cd.request_reg;
  out->irq_enable = g_cd.irq_enable;
  out->irq_flag = g_cd.irq_flag;
  out->mode = g_cd.mode_reg;
  out->seek_minute = g_cd.seek_min;
  out->seek_second = g_cd.seek_sec;
  out->seek_sector = g_cd.seek_sect;
  // cd_process_pending clears active and due but not the command, so this can name one that is
  // finished; pending_active tells whether it still waits.
  out->pending = g_cd.pending.cmd;
  out->queued_cmd = g_cd.queued_cmd.cmd;
  out->queued = (u8)g_cd.queued_cmd.queued;
  out->queued_param_count = g_cd.queued_cmd.count;
  out->has_disc = cdrom_has_disc();
  out->param_count = g_cd.param_count;
  out->response_read = g_cd.response_read;
  out->response_count = g_cd.response_count;
  out->read_pos = cur.read_pos;
  out->data_available = cd_slot_has_data(cur) ? 1 : 0;
  out->size = cur.size;
  out->reading = g_cd.reading;
  out->read_minute = g_cd.read_min;
  out->read_second = g_cd.read_sec;
  out->read_sector = g_cd.read_sect;
  out->read_cmd = g_cd.read_cmd;
  out->filter_file = g_cd.filter_file;
  out->filter_channel = g_cd.filter_channel;
  out->muted = g_cd.cd_muted;
  out->read_delay = g_cd.read_delay;
  out->irq_delay = (s32)irq_delay_now();
  out->pending_active = g_cd.pending.active;
  out->pending_delay = (s32)pending_delay_now();
  out->pending_phase = g_cd.pending.phase;
  out->disc_speed_divisor = g_cd.disc_speed_divisor;
  out->i_stat = interrupts_get_i_stat();
  out->last_sector_lba = g_cd.last_sector_lba;
  out->last_sector_size = g_cd.last_sector_size;
  out->last_sector_frame = (s32)g_cd.last_sector_frame;
  out->last_sector_mode = g_cd.last_sector_mode;
  out->last_sector_have_raw = g_cd.last_sector_have_raw;
  out->int1_pended = g_cd_counters.int1_pended;
  out->int1_lost = g_cd_counters.int1_lost;
  out->ring_starved = g_cd_counters.ring_starved;
  out->ring_dropped = g_cd_counters.ring_dropped;
  out->accel_consumer_waits = g_cd_counters.accel_consumer_waits;
  out->accel_consumer_wait_cycles = g_cd_counters.accel_consumer_wait_cycles;
  out->pending_dataready = g_cd.pending_dataready;
}

// Hands out the live ring, not a copy, and the count since the last clear. Once the count passes
// CDROM_TRACE_RING the oldest entries are gone. A null ring asks for the count alone.
u64 cdrom_debug_get_trace(const CdromTraceEntry **ring) {
  if (ring) *ring = s_trace;
  return s_trace_seq;
}

u64 cdrom_debug_get_command_history(const CdromCommandHistoryEntry **ring) {
  if (ring) *ring = s_cmd_hist;
  return s_cmd_hist_seq;
}

u64 cdrom_debug_get_sector_history(const CdromSectorHistoryEntry **ring) {
  if (ring) *ring = s_sec_hist;
  return s_sec_hist_seq;
}

void cdrom_debug_clear_trace(void) {
  psx_zero_fill(s_trace, sizeof s_trace);
  // Numbering starts again at 0, so a position a reader kept from before the clear no longer fits.
  s_trace_seq = 0;
}

void cdrom_debug_clear_command_history(void) {
  psx_zero_fill(s_cmd_hist, sizeof s_cmd_hist);
  s_cmd_hist_seq = 0;
}

void cdrom_debug_clear_sector_history(void) {
  psx_zero_fill(s_sec_hist, sizeof s_sec_hist);
  s_sec_hist_seq = 0;
}

// info describes both the ring slot and the last sector, but the bytes come from
// last_sector_buffer, so data_available says nothing about them. info is filled in even when 0 is
// returned.
u32 cdrom_debug_copy_last_sector(u32 offset, u32 length, u8 *destination, CdromLastSectorInfo *info) {
  const CdromSectorSlot &cur = g_cd.ring[g_cd.ring_read];
  if (info) {
    *info = CdromLastSectorInfo{};
    info->data_available = cd_slot_has_data(cur) ? 1 : 0;
    info->read_pos = cur.read_pos;
    info->size = cur.size;
    info->last_sector_lba = g_cd.last_sector_lba;
    info->last_sector_size = g_cd.last_sector_size;
    info->last_sector_frame = g_cd.last_sector_frame;
    info->last_sector_mode = g_cd.last_sector_mode;
    info->last_sector_have_raw = g_cd.last_sector_have_raw;
  }
  if (!destination || g_cd.last_sector_size <= 0 || offset >= (u32)g_cd.last_sector_size) return 0;
  u32 n = (u32)g_cd.last_sector_size - offset;
  // With 2048 bytes stored, an offset of 2000 and a length of 100 copy 48 bytes. The check above
  // has made sure that the subtraction did not wrap.
  if (length < n) n = length;
  std::memcpy(destination, g_cd.last_sector_buffer + offset, n);
  return n;
}

u32 cdrom_get_bursts(CdromReadBurst *out, u32 capacity) {
  if (!out || capacity < 1) return 0;
  u32 n = capacity < CDROM_BURST_RING ? capacity : CDROM_BURST_RING;
  if (s_burst_count < n) n = s_burst_count;
  // Newest first: with 3 bursts recorded, out[0] is burst 2, counted from 0. n is at most the
  // count, so the subtraction does not wrap.
  for (u32 i = 0; i < n; i++) out[i] = s_bursts[(s_burst_count - 1 - i) & (CDROM_BURST_RING - 1)];
  return n;
}

u32 cdrom_get_burst_total(void) {
  return s_burst_count;
}

void cdrom_timing_reset(void) {
  // The records are not erased and the numbering goes on, so handles held for earlier sectors stay
  // valid; the window just begins with the next record.
  s_timing_reset_seq = s_timing_total;
  s_timing_reset_cycle = cd_now();
  s_timing_stream_starts = 0;
  for (Probe &p : s_probes) p = Probe{};
}

u64 cdrom_timing_total(void) {
  return s_timing_total;
}

int cdrom_timing_record(u64 seq, CdromTimingRecord *out) {
  const CdromTimingRecord *r = timing_at(seq);
  if (!r || !out) return 0;
  *out = *r;
  return 1;
}

void cdrom_timing_stats_json(char *buffer, size_t size) {
  if (!buffer || size < 1) return;
  const u64 total = s_timing_total;
  const u64 from_ring = total > CDROM_TIMING_RING ? total - CDROM_TIMING_RING : 0;
  // The later of the reset mark and the oldest record still in the ring. If the ring held 8 and 10
  // were added since a reset, records would be 10 and dropped 2.
  const u64 from = s_timing_reset_seq > from_ring ? s_timing_reset_seq : from_ring;
  const u64 records = total - s_timing_reset_seq;
  const u64 dropped = records > CDROM_TIMING_RING ? records - CDROM_TIMING_RING : 0;
  u64 data = 0, exact = 0, early = 0, late = 0, late_sum = 0, late_max = 0, bins[5] = {0, 0, 0, 0, 0};
  u64 armed = 0, arm_sum = 0, arm_max = 0, exposed = 0, exp_sum = 0, exp_max = 0, exp_over = 0;
  u64 pended = 0, lost = 0, refills = 0, min_due = UINT64_MAX, max_buffer = 0;
  for (u64 s = from; s < total; s++) {
    const CdromTimingRecord *r = timing_at(s);
    // Records without the data flag are passed over, so the records figure can be larger than
    // data_sectors.
    if (!r || !(r->flags & CDROM_TIMING_DATA)) continue;
    data++;
    if (r->due < min_due) min_due = r->due;
    if (r->buffer > max_buffer) max_buffer = r->buffer;
    if (r->buffer == r->due) {
      exact++;
      bins[0]++;
    } else if (r->buffer < r->due) {
      early++;
    } else {
      const u64 d = r->buffer - r->due;
      late++;
      late_sum += d;
      if (d > late_max) late_max = d;
      // Lateness up to 64, 1024 and 5000 cycles goes to bins 1, 2 and 3, and more to bin 4, so 900
      // cycles is bin 2. Bin 0 is for exact arrivals, and early ones have no bin.
      bins[d <= 64 ? 1 : d <= 1024 ? 2 : d <= 5000 ? 3 : 4]++;
    }
    if (r->flags & CDROM_TIMING_ARMED) {
      // This delay and the exposure delay below run from buffer, the time of cd_timing_append, and
      // not from due, so a sector that came late does not add to them.
      const u64 d = r->irq_arm - r->buffer;
      armed++;
      arm_sum += d;
      if (d > arm_max) arm_max = d;
    }
    if (r->flags & CDROM_TIMING_EXPOSED) {
      const u64 d = r->intc - r->buffer;
      exposed++;
      exp_sum += d;
      if (d > exp_max) exp_max = d;
      if (d > (u64)kCdSectorSingle) exp_over++;
    }
    if (r->flags & CDROM_TIMING_PENDED) pended++;
    if (r->flags & CDROM_TIMING_LOST) lost++;
    if (r->flags & CDROM_TIMING_DMA_REFILL) refills++;
  }
  // From the earliest due time to the latest buffer time. Without data min_due is still
  // UINT64_MAX, and sectors that came early could make the difference negative, so both cases give
  // 0.
  const u64 span = data ? (max_buffer > min_due ? max_buffer - min_due : 0) : 0;
  u64 latency = 0;
  for (const Probe &p : s_probes) latency += p.cycles;
  auto U = [](u64 v) { return (unsigned long long)v; };
  // Writes the members without the outer braces, which the caller has to supply. A buffer that is
  // too small cuts the text but still gets its terminator, and an average over no samples is
  // written as 0.
  std::snprintf(
      buffer, size,
      "\"stream_starts\":%llu,\"records\":%llu,\"dropped\":%llu,\"data_sectors\":%llu,\"schedule_exact\":%llu,"
      "\"schedule_early\":%llu,\"schedule_late\":%llu,\"late_cycles_avg\":%llu,\"late_cycles_max\":%llu,"
      "\"late_bins\":[%llu,%llu,%llu,%llu,%llu],\"irq_armed\":%llu,\"arm_delay_avg\":%llu,\"arm_delay_max\":%llu,"
      "\"intc_exposed\":%llu,\"exposure_delay_avg\":%llu,\"exposure_delay_max\":%llu,"
      "\"exposure_over_1x_sector\":%llu,\"pended\":%llu,\"lost\":%llu,\"dma_refills\":%llu,"
      "\"data_span_cycles\":%llu,\"window_cycles\":%llu,\"read_start_count\":%llu,\"read_start_cycles\":%llu,"
      "\"pause_count\":%llu,\"pause_cycles\":%llu,\"seek_count\":%llu,\"seek_cycles\":%llu,\"motor_count\":%llu,"
      "\"motor_cycles\":%llu,\"stop_count\":%llu,\"stop_cycles\":%llu,\"latency_upper_cycles\":%llu",
      U(s_timing_stream_starts), U(records), U(dropped), U(data), U(exact), U(early), U(late),
      U(late ? late_sum / late : 0), U(late_max), U(bins[0]), U(bins[1]), U(bins[2]), U(bins[3]), U(bins[4]), U(armed),
      U(armed ? arm_sum / armed : 0), U(arm_max), U(exposed), U(exposed ? exp_sum / exposed : 0), U(exp_max),
      U(exp_over), U(pended), U(lost), U(refills), U(span), U(cd_now() - s_timing_reset_cycle),
      U(s_probes[CD_PROBE_READ_START].count), U(s_probes[CD_PROBE_READ_START].cycles),
      U(s_probes[CD_PROBE_PAUSE].count), U(s_probes[CD_PROBE_PAUSE].cycles), U(s_probes[CD_PROBE_SEEK].count),
      U(s_probes[CD_PROBE_SEEK].cycles), U(s_probes[CD_PROBE_MOTOR].count), U(s_probes[CD_PROBE_MOTOR].cycles),
      U(s_probes[CD_PROBE_STOP].count), U(s_probes[CD_PROBE_STOP].cycles), U(latency));
}

}  // extern "C"
