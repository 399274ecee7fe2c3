// CD-ROM controller state (machine-state section 11, version 2): the version
// word, then the fields of `walk` in order, little-endian. Version 1 images
// (4,923 bytes) end before the read-ahead ring and the timers of version 2;
// loading one keeps only the sector at the read head, as before.
// Reading decodes and checks the whole blob before anything of the running
// controller changes.
//
// state: registers and FIFOs, the interrupt latch and its delay, the sector
// at the read head and the last sector read, seek and read positions, mode,
// filters, CD-DA and XA stream state with the XA decoder history, speed
// settings, the pending and held commands (delays are kept relative to the
// cycle counter);
// version 2 adds: every slot of the sector ring with its read and write
// heads, the deferred data-ready slot and its presentation delay, the
// accelerated-stream hold, the pending Setloc mark and the frame of the last
// sector, so a restored controller reads ahead exactly as the saved one;
// derived: the timing event and the lid state, rebuilt on load;
// diagnostics: read-engine counters and traces (cdrom_diag.cpp), never saved.
#include <cstring>
#include <initializer_list>

#include "core/state_device.h"
#include "media/cdrom_internal.h"

namespace {

/* The fields the blob carries, in blob order. */
struct CdromBlob {
  // Register and FIFO values are saved as they stand. Points in time are not: each cycle deadline
  // is stored as the cycles left, because the counter of the machine that loads the image will
  // read differently.
  u8 index_reg, stat_reg, request_reg, irq_enable, irq_flag;
  s32 intc_request_latched, irq_generation, intc_latched_generation;
  // Cycles until `irq_present_due`. Zero stands both for no deadline and for one already reached;
  // version 2 tells the two apart with `irq_present_armed`.
  u32 irq_delay;
  u8 param_fifo[16];
  s32 param_count;
  u8 response_fifo[16];
  s32 response_read, response_count;
  // A copy of the ring slot at the read head. Version 1 has no other sector to restore from; a
  // version 2 load takes the same sector from `ring_data` and leaves this copy unused.
  u8 slot_data[CDROM_SLOT_BYTES];
  s32 slot_read_pos, slot_size;
  u8 last_sector_buffer[CDROM_SLOT_BYTES];
  s32 last_sector_lba, last_sector_size;
  u32 last_sector_frame;
  u8 last_sector_mode, last_sector_have_raw, last_sector_raw_mode;
  u8 last_sector_xa_file, last_sector_xa_channel, last_sector_xa_submode, last_sector_xa_coding;
  u8 seek_min, seek_sec, seek_sect;
  s32 setloc_lba, setloc_seek_far, reading, read_min, read_sec, read_sect;
  u8 mode_reg, read_cmd;
  s32 read_delay;
  u8 filter_file, filter_channel, cd_muted;
  s32 cdda_playing, cdda_track, cdda_lba, cdda_delay, cdda_data_end_pending, xa_data_end_pending;
  u64 cdda_sectors_played;
  s32 xa_hist_l[2], xa_hist_r[2];
  u8 xa_stream_file, xa_stream_channel, xa_stream_coding;
  s32 xa_stream_active, disc_speed_divisor, game_divisor, instant_max_per_frame;
  u8 pending_cmd;
  s32 pending_active;
  u32 pending_delay;
  s32 pending_phase;
  u8 queued_cmd;
  u8 queued_params[16];
  s32 queued_count, queued;
  u8 pending_dataready, pending_dataready_stat;
  /* version 2 */
  u8 ring_data[CDROM_RING_SLOTS][CDROM_SLOT_BYTES];
  // A slot's bytes from its read position up to its size are still unread; equal values mean the
  // slot is used up.
  s32 ring_size[CDROM_RING_SLOTS], ring_read_pos[CDROM_RING_SLOTS];
  s32 ring_read, ring_write, pending_dataready_slot;
  // Set when the matching deadline exists, even if its delay has shrunk to 0.
  s32 irq_present_armed, pending_present_armed;
  u32 pending_present_delay;
  s32 accel_block_accum, setloc_pending;
};

// Cycles from `now` to `due`, where a `due` of 0 means no deadline. With `now` 1000, a `due` of
// 1500 gives 500 and one of 900 gives 0. Longer waits stop at 0x7FFFFFFF, so the result survives
// the cast to s32 that `commit` applies to the pending command's delay.
u32 delay_until(u64 due, u64 now) {
  if (!due || due <= now) return 0;
  const u64 d = due - now;
  return d > 0x7FFFFFFFu ? 0x7FFFFFFFu : (u32)d;
}

/* One pass over the layout: writing takes the fields from `b`, reading
   stores them into it; fields of later versions only when `version` has
   them. */
template <typename Io>
void walk(Io &io, CdromBlob &b, u32 version) {
  // The order and width of these calls are the format itself. Moving a field, or adding one above
  // the version test, shifts everything behind it and makes existing images unreadable; a new
  // field belongs at the end, behind a test for its own version.
  io.u8v(b.index_reg);
  io.u8v(b.stat_reg);
  io.u8v(b.request_reg);
  io.u8v(b.irq_enable);
  io.u8v(b.irq_flag);
  io.s32v(b.intc_request_latched);
  io.s32v(b.irq_generation);
  io.s32v(b.intc_latched_generation);
  io.u32v(b.irq_delay);
  io.bytes(b.param_fifo, 16);
  io.s32v(b.param_count);
  io.bytes(b.response_fifo, 16);
  io.s32v(b.response_read);
  io.s32v(b.response_count);
  io.bytes(b.slot_data, CDROM_SLOT_BYTES);
  io.s32v(b.slot_read_pos);
  // Worked out only for writing: 1 while unread bytes remain, so a size of 2048 with position 2048
  // gives 0. When reading, `slot_size` has not been decoded yet at this point, and the local is
  // simply overwritten and dropped. The call has to stay, as the word takes up room in every
  // image.
  s32 available = (b.slot_size >= 1 && b.slot_read_pos < b.slot_size) ? 1 : 0;
  io.s32v(available); /* informative; ignored when read */
  io.s32v(b.slot_size);
  io.bytes(b.last_sector_buffer, CDROM_SLOT_BYTES);
  io.s32v(b.last_sector_lba);
  io.s32v(b.last_sector_size);
  io.u32v(b.last_sector_frame);
  io.u8v(b.last_sector_mode);
  io.u8v(b.last_sector_have_raw);
  io.u8v(b.last_sector_raw_mode);
  io.u8v(b.last_sector_xa_file);
  io.u8v(b.last_sector_xa_channel);
  io.u8v(b.last_sector_xa_submode);
  io.u8v(b.last_sector_xa_coding);
  io.u8v(b.seek_min);
  io.u8v(b.seek_sec);
  io.u8v(b.seek_sect);
  io.s32v(b.setloc_lba);
  io.s32v(b.setloc_seek_far);
  io.s32v(b.reading);
  io.s32v(b.read_min);
  io.s32v(b.read_sec);
  io.s32v(b.read_sect);
  io.u8v(b.mode_reg);
  io.u8v(b.read_cmd);
  io.s32v(b.read_delay);
  io.u8v(b.filter_file);
  io.u8v(b.filter_channel);
  io.u8v(b.cd_muted);
  io.s32v(b.cdda_playing);
  io.s32v(b.cdda_track);
  io.s32v(b.cdda_lba);
  io.s32v(b.cdda_delay);
  io.s32v(b.cdda_data_end_pending);
  io.s32v(b.xa_data_end_pending);
  io.u64v(b.cdda_sectors_played);
  io.s32v(b.xa_hist_l[0]);
  io.s32v(b.xa_hist_l[1]);
  io.s32v(b.xa_hist_r[0]);
  io.s32v(b.xa_hist_r[1]);
  io.u8v(b.xa_stream_file);
  io.u8v(b.xa_stream_channel);
  io.u8v(b.xa_stream_coding);
  io.s32v(b.xa_stream_active);
  io.s32v(b.disc_speed_divisor);
  io.s32v(b.game_divisor);
  io.s32v(b.instant_max_per_frame);
  io.u8v(b.pending_cmd);
  io.s32v(b.pending_active);
  io.u32v(b.pending_delay);
  io.s32v(b.pending_phase);
  io.u8v(b.queued_cmd);
  io.bytes(b.queued_params, 16);
  io.s32v(b.queued_count);
  io.s32v(b.queued);
  io.u8v(b.pending_dataready);
  io.u8v(b.pending_dataready_stat);
  // For a version 1 image the ring members of `b` stay as the caller left them, so `commit` must
  // not use them for that version.
  if (version < 2) return;
  for (s32 i = 0; i < CDROM_RING_SLOTS; i++) {
    io.bytes(b.ring_data[i], CDROM_SLOT_BYTES);
    io.s32v(b.ring_size[i]);
    io.s32v(b.ring_read_pos[i]);
  }
  io.s32v(b.ring_read);
  io.s32v(b.ring_write);
  io.s32v(b.pending_dataready_slot);
  io.s32v(b.irq_present_armed);
  io.s32v(b.pending_present_armed);
  io.u32v(b.pending_present_delay);
  io.s32v(b.accel_block_accum);
  io.s32v(b.setloc_pending);
}

/* Moves the fields of `walk` through a state visitor. */
struct Fields {
  // Borrowed from the caller; a `Fields` lives on the stack of `visit_fields` for a single walk.
  // The visitor decides whether a call saves or loads, which is why every method passes the
  // address of its value.
  PsxStateVisitor *v;
  void u8v(u8 &x) { psx_state_u8(v, &x); }
  void s32v(s32 &x) { psx_state_s32(v, &x); }
  void u32v(u32 &x) { psx_state_u32(v, &x); }
  void u64v(u64 &x) { psx_state_u64(v, &x); }
  void bytes(u8 *p, size_t n) { psx_state_bytes(v, p, n); }
};

// Flattens the running controller into a zeroed blob without changing the controller. Every member
// of `walk` has to be filled here and put back in `commit`; one forgotten here is saved as 0.
CdromBlob capture() {
  CdromBlob b{};
  // Read once, so that all the delays below are measured from the same cycle and keep their
  // distance to each other.
  const u64 now = cd_now();
  const CdromSectorSlot &cur = g_cd.ring[g_cd.ring_read];
  b.index_reg = g_cd.index_reg;
  b.stat_reg = g_cd.stat_reg;
  b.request_reg = g_cd.request_reg;
  b.irq_enable = g_cd.irq_enable;
  b.irq_flag = g_cd.irq_flag;
  b.intc_request_latched = g_cd.intc_request_latched;
  b.irq_generation = g_cd.irq_generation;
  b.intc_latched_generation = g_cd.intc_latched_generation;
  b.irq_delay = delay_until(g_cd.irq_present_due, now);
  std::memcpy(b.param_fifo, g_cd.param_fifo, 16);
  b.param_count = g_cd.param_count;
  std::memcpy(b.response_fifo, g_cd.response_fifo, 16);
  b.response_read = g_cd.response_read;
  b.response_count = g_cd.response_count;
  std::memcpy(b.slot_data, cur.data, CDROM_SLOT_BYTES);
  b.slot_read_pos = cur.read_pos;
  b.slot_size = cur.size;
  std::memcpy(b.last_sector_buffer, g_cd.last_sector_buffer, CDROM_SLOT_BYTES);
  b.last_sector_lba = g_cd.last_sector_lba;
  b.last_sector_size = g_cd.last_sector_size;
  b.last_sector_frame = g_cd.last_sector_frame;
  b.last_sector_mode = g_cd.last_sector_mode;
  b.last_sector_have_raw = g_cd.last_sector_have_raw;
  b.last_sector_raw_mode = g_cd.last_sector_raw_mode;
  b.last_sector_xa_file = g_cd.last_sector_xa_file;
  b.last_sector_xa_channel = g_cd.last_sector_xa_channel;
  b.last_sector_xa_submode = g_cd.last_sector_xa_submode;
  b.last_sector_xa_coding = g_cd.last_sector_xa_coding;
  b.seek_min = g_cd.seek_min;
  b.seek_sec = g_cd.seek_sec;
  b.seek_sect = g_cd.seek_sect;
  b.setloc_lba = g_cd.setloc_lba;
  b.setloc_seek_far = g_cd.setloc_seek_far;
  b.reading = g_cd.reading;
  b.read_min = g_cd.read_min;
  b.read_sec = g_cd.read_sec;
  b.read_sect = g_cd.read_sect;
  b.mode_reg = g_cd.mode_reg;
  b.read_cmd = g_cd.read_cmd;
  b.read_delay = g_cd.read_delay;
  b.filter_file = g_cd.filter_file;
  b.filter_channel = g_cd.filter_channel;
  b.cd_muted = g_cd.cd_muted;
  b.cdda_playing = g_cd.cdda_playing;
  b.cdda_track = g_cd.cdda_track;
  b.cdda_lba = g_cd.cdda_lba;
  b.cdda_delay = g_cd.cdda_delay;
  b.cdda_data_end_pending = g_cd.cdda_data_end_pending;
  b.xa_data_end_pending = g_cd.xa_data_end_pending;
  b.cdda_sectors_played = g_cd.cdda_sectors_played;
  std::memcpy(b.xa_hist_l, g_cd.xa_hist_l, sizeof b.xa_hist_l);
  std::memcpy(b.xa_hist_r, g_cd.xa_hist_r, sizeof b.xa_hist_r);
  b.xa_stream_file = g_cd.xa_stream_file;
  b.xa_stream_channel = g_cd.xa_stream_channel;
  b.xa_stream_coding = g_cd.xa_stream_coding;
  b.xa_stream_active = g_cd.xa_stream_active;
  b.disc_speed_divisor = g_cd.disc_speed_divisor;
  b.game_divisor = g_cd.game_divisor;
  b.instant_max_per_frame = g_cd.instant_max_per_frame;
  b.pending_cmd = g_cd.pending.cmd;
  b.pending_active = g_cd.pending.active;
  // The deadline counts only while a command is active; otherwise 0 is stored whatever `due`
  // holds.
  b.pending_delay = g_cd.pending.active ? delay_until(g_cd.pending.due, now) : 0;
  b.pending_phase = g_cd.pending.phase;
  b.queued_cmd = g_cd.queued_cmd.cmd;
  std::memcpy(b.queued_params, g_cd.queued_cmd.params, 16);
  b.queued_count = g_cd.queued_cmd.count;
  b.queued = g_cd.queued_cmd.queued;
  b.pending_dataready = g_cd.pending_dataready;
  b.pending_dataready_stat = g_cd.pending_dataready_stat;
  // All slots are stored by index, used or not, so the read head, the write head and the deferred
  // data-ready slot keep pointing at the same sectors after a load. The slot at the read head is
  // therefore in the image twice.
  for (s32 i = 0; i < CDROM_RING_SLOTS; i++) {
    std::memcpy(b.ring_data[i], g_cd.ring[i].data, CDROM_SLOT_BYTES);
    b.ring_size[i] = g_cd.ring[i].size;
    b.ring_read_pos[i] = g_cd.ring[i].read_pos;
  }
  b.ring_read = g_cd.ring_read;
  b.ring_write = g_cd.ring_write;
  b.pending_dataready_slot = g_cd.pending_dataready_slot;
  // Taken from the deadline itself, not from the delay. With `irq_present_due` 900 and `now` 1000
  // the delay is 0 but this is 1, and the load makes the interrupt due at once instead of losing
  // it.
  b.irq_present_armed = g_cd.irq_present_due != 0;
  b.pending_present_armed = g_cd.pending_present_due != 0;
  b.pending_present_delay = delay_until(g_cd.pending_present_due, now);
  b.accel_block_accum = g_cd.accel_block_accum;
  b.setloc_pending = g_cd.setloc_pending;
  return b;
}

// Both ends are included: `in(16, 0, 16)` holds, so a full 16-byte FIFO passes.
bool in(s32 v, s32 lo, s32 hi) {
  return v >= lo && v <= hi;
}

/* The limits the controller indexes and divides by. */
const char *blob_problem(const CdromBlob &b) {
  // The first limit that is broken ends the check and its text becomes the reason; null means that
  // every limit holds. `slot_size` and `slot_read_pos` are not tested here, as `commit_ring`
  // brings them into range itself.
  if (b.index_reg > 3) return "index register above 3";
  if (!in(b.param_count, 0, 16)) return "parameter count outside 0..16";
  if (!in(b.response_count, 0, 16)) return "response count outside 0..16";
  // Needs the count checked first, since it is the upper limit here. A position equal to the count
  // is valid: the response has been read to its end.
  if (!in(b.response_read, 0, b.response_count)) return "response read position outside the response";
  if (!in(b.queued_count, 0, 16)) return "held command's parameter count outside 0..16";
  // The same limits to which `cdrom_register_warm_route` clamps a route's rate, so `cd_warm_rate`
  // stays within 1..4096 after a load whichever of the two it returns.
  if (!in(b.instant_max_per_frame, 1, 4096)) return "instant budget outside 1..4096";
  // Zero passes; only values below it are refused.
  if (b.disc_speed_divisor < 0 || b.game_divisor < 0) return "negative speed divisor";
  if (!in(b.last_sector_size, 0, CDROM_SLOT_BYTES)) return "last sector size outside 0..2340";
  /* Values the controller does arithmetic on: kept where it cannot overflow. */
  for (s32 h : {b.xa_hist_l[0], b.xa_hist_l[1], b.xa_hist_r[0], b.xa_hist_r[1]})
    if (!in(h, -32768, 32767)) return "XA history outside the 16-bit sample range";
  for (s32 v : {b.read_min, b.read_sec, b.read_sect})
    if (!in(v, 0, 255)) return "read position outside 0..255";
  // Sector positions may go below zero because -1 is in use as the mark for no sector. The delay
  // limit is 2^30, about half the range of an s32, which leaves room to add or subtract a cycle
  // count of similar size.
  constexpr s32 kLbaLimit = 1 << 24, kDelayLimit = 1 << 30;
  for (s32 v : {b.last_sector_lba, b.setloc_lba, b.cdda_lba})
    if (!in(v, -kLbaLimit, kLbaLimit)) return "sector position out of range";
  for (s32 v : {b.read_delay, b.cdda_delay, b.accel_block_accum})
    if (!in(v, -kDelayLimit, kDelayLimit)) return "delay out of range";
  // These index `g_cd.ring` directly, so `CDROM_RING_SLOTS` itself is already one too many.
  for (s32 v : {b.ring_read, b.ring_write, b.pending_dataready_slot})
    if (!in(v, 0, CDROM_RING_SLOTS - 1)) return "sector ring index outside the ring";
  // The size is tested before the position that depends on it. An empty slot, size 0, is accepted
  // only with position 0.
  for (s32 i = 0; i < CDROM_RING_SLOTS; i++)
    if (!in(b.ring_size[i], 0, CDROM_SLOT_BYTES) || !in(b.ring_read_pos[i], 0, b.ring_size[i]))
      return "sector ring slot size or read position outside the slot";
  return nullptr;
}

// The version comes from the visitor, not from the section's newest one, so an older image ends
// the walk where its own data ends.
void visit_fields(PsxStateVisitor *v, CdromBlob &b) {
  Fields io{v};
  walk(io, b, v->version);
}

// Leaves the visitor untouched when the blob is in order; otherwise hands it the reason.
void check(PsxStateVisitor *v, const CdromBlob &b) {
  if (const char *why = blob_problem(b)) psx_state_fail(v, why);
}

/* The read-ahead ring: whole from version 2, only the read head's sector
   from version 1. */
void commit_ring(const CdromBlob &b, u32 version) {
  // The heads are restored together with the slots, as an index means nothing without the ring it
  // was saved with. The limits were checked in `blob_problem`.
  if (version >= 2) {
    for (s32 i = 0; i < CDROM_RING_SLOTS; i++) {
      std::memcpy(g_cd.ring[i].data, b.ring_data[i], CDROM_SLOT_BYTES);
      g_cd.ring[i].size = b.ring_size[i];
      g_cd.ring[i].read_pos = b.ring_read_pos[i];
    }
    g_cd.ring_read = b.ring_read;
    g_cd.ring_write = b.ring_write;
    g_cd.pending_dataready_slot = b.pending_dataready_slot;
    return;
  }
  // The single saved sector goes into slot 0 of a cleared ring. The heads are not set on this
  // path; it relies on `cd_ring_clear` to leave the read head at slot 0.
  cd_ring_clear();
  CdromSectorSlot &slot = g_cd.ring[0];
  std::memcpy(slot.data, b.slot_data, CDROM_SLOT_BYTES);
  // One comparison catches both ends: cast to u32, a size of -1 becomes 4294967295 and is over the
  // limit. A bad size empties the slot instead of refusing the image.
  slot.size = (u32)b.slot_size > CDROM_SLOT_BYTES ? 0 : b.slot_size;
  // Compares with the size just corrected, so this must come second: if the size fell to 0, any
  // position falls to 0 too.
  slot.read_pos = (b.slot_read_pos < 0 || b.slot_read_pos > slot.size) ? 0 : b.slot_read_pos;
  g_cd.pending_dataready_slot = 0;
}

// Overwrites the controller field by field with no way back, so it may run only on a blob that
// `check` has passed. Plain values are copied; deadlines are rebuilt from one reading of the
// current cycle.
void commit(const CdromBlob &b, u32 version) {
  const u64 now = cd_now();
  g_cd.index_reg = b.index_reg;
  g_cd.stat_reg = b.stat_reg;
  g_cd.request_reg = b.request_reg;
  g_cd.irq_enable = b.irq_enable;
  g_cd.irq_flag = b.irq_flag;
  g_cd.intc_request_latched = b.intc_request_latched;
  g_cd.irq_generation = b.irq_generation;
  g_cd.intc_latched_generation = b.intc_latched_generation;
  std::memcpy(g_cd.param_fifo, b.param_fifo, 16);
  g_cd.param_count = b.param_count;
  std::memcpy(g_cd.response_fifo, b.response_fifo, 16);
  g_cd.response_read = b.response_read;
  g_cd.response_count = b.response_count;

  commit_ring(b, version);
  const bool v2 = version >= 2;
  // A saved delay of 300 loaded at cycle 5000 becomes a deadline of 5300. Version 1 knows no
  // deferred presentation, so it starts with none.
  g_cd.pending_present_due = v2 && b.pending_present_armed ? now + b.pending_present_delay : 0;
  g_cd.accel_block_accum = v2 ? b.accel_block_accum : 0;

  std::memcpy(g_cd.last_sector_buffer, b.last_sector_buffer, CDROM_SLOT_BYTES);
  g_cd.last_sector_lba = b.last_sector_lba;
  g_cd.last_sector_size = b.last_sector_size;
  // Version 1 images carry this word as well, since `walk` passes it before the version test, but
  // its value is used only from version 2.
  g_cd.last_sector_frame = v2 ? b.last_sector_frame : 0;
  g_cd.last_sector_mode = b.last_sector_mode;
  g_cd.last_sector_have_raw = b.last_sector_have_raw;
  g_cd.last_sector_raw_mode = b.last_sector_raw_mode;
  g_cd.last_sector_xa_file = b.last_sector_xa_file;
  g_cd.last_sector_xa_channel = b.last_sector_xa_channel;
  g_cd.last_sector_xa_submode = b.last_sector_xa_submode;
  g_cd.last_sector_xa_coding = b.last_sector_xa_coding;
  g_cd.seek_min = b.seek_min;
  g_cd.seek_sec = b.seek_sec;
  g_cd.seek_sect = b.seek_sect;
  g_cd.setloc_lba = b.setloc_lba;
  g_cd.setloc_seek_far = b.setloc_seek_far;
  g_cd.setloc_pending = v2 ? b.setloc_pending : 0;
  g_cd.reading = b.reading;
  g_cd.read_min = b.read_min;
  g_cd.read_sec = b.read_sec;
  g_cd.read_sect = b.read_sect;
  g_cd.mode_reg = b.mode_reg;
  g_cd.read_cmd = b.read_cmd;
  g_cd.read_delay = b.read_delay;
  g_cd.filter_file = b.filter_file;
  g_cd.filter_channel = b.filter_channel;
  g_cd.cd_muted = b.cd_muted;
  g_cd.cdda_playing = b.cdda_playing;
  g_cd.cdda_track = b.cdda_track;
  g_cd.cdda_lba = b.cdda_lba;
  g_cd.cdda_delay = b.cdda_delay;
  g_cd.cdda_data_end_pending = b.cdda_data_end_pending;
  g_cd.xa_data_end_pending = b.xa_data_end_pending;
  g_cd.cdda_sectors_played = b.cdda_sectors_played;
  std::memcpy(g_cd.xa_hist_l, b.xa_hist_l, sizeof g_cd.xa_hist_l);
  std::memcpy(g_cd.xa_hist_r, b.xa_hist_r, sizeof g_cd.xa_hist_r);
  g_cd.xa_stream_file = b.xa_stream_file;
  g_cd.xa_stream_channel = b.xa_stream_channel;
  g_cd.xa_stream_coding = b.xa_stream_coding;
  g_cd.xa_stream_active = b.xa_stream_active;
  g_cd.disc_speed_divisor = b.disc_speed_divisor;
  g_cd.game_divisor = b.game_divisor;
  g_cd.instant_max_per_frame = b.instant_max_per_frame;
  g_cd.pending.cmd = b.pending_cmd;
  g_cd.pending.active = b.pending_active;
  g_cd.pending.phase = b.pending_phase;
  g_cd.queued_cmd.cmd = b.queued_cmd;
  std::memcpy(g_cd.queued_cmd.params, b.queued_params, 16);
  g_cd.queued_cmd.count = b.queued_count;
  g_cd.queued_cmd.queued = b.queued;
  g_cd.pending_dataready = b.pending_dataready;
  g_cd.pending_dataready_stat = b.pending_dataready_stat;

  // Version 2 trusts the armed flag, so a delay of 0 is due now. Version 1 has only the delay, and
  // there 0 has to mean that no interrupt waits.
  g_cd.irq_present_due = (v2 ? b.irq_present_armed != 0 : b.irq_delay >= 1) ? now + b.irq_delay : 0;
  // A stored word above 0x7FFFFFFF turns negative here and counts as no delay, which makes the
  // command due at once rather than billions of cycles later.
  const s32 pd = (s32)b.pending_delay;
  g_cd.pending.due = b.pending_active ? now + (u64)(pd > 0 ? pd : 0) : 0;
  // Not in the image: it follows from `reading` and `read_delay`, which are restored above. With
  // no read running or no delay left, there is no deadline.
  g_cd.timing_next_due = (b.reading && b.read_delay > 0) ? now + (u64)b.read_delay : 0;
  cd_timing_set_pending(-1);

  // The lid starts from a cleared state, so nothing of a swap under way before the load survives;
  // the status bits just restored decide the rest.
  g_cd.lid = CdromLidState{};
  g_cd.lid_irq_pending = 0;
  // Shell and error bits together, with a disc mounted, mean an open lid. The image does not say
  // how long it had been open, so it gets the full opening time again.
  if (g_cd.iso && (b.stat_reg & (CD_STAT_SHELL | CD_STAT_ERROR)) == (CD_STAT_SHELL | CD_STAT_ERROR)) {
    g_cd.lid.close_at = now + kCdLidOpenCycles;
    g_cd.lid.open = 1;
    g_cd.lid.shell_latched = 1;
  } else if (b.stat_reg & CD_STAT_SHELL) {
    // The shell bit is kept latched but no closing is scheduled. This also covers both bits being
    // set while no disc is mounted.
    g_cd.lid.shell_latched = 1;
  }
}

// The section's single entry for saving and loading. The staging blob is static, which keeps all
// those sector buffers off the stack but means that calls must not nest or run at the same time.
void visit(PsxStateVisitor *v) {
  static CdromBlob staged;
  staged = capture();
  // The controller changes only if staging reports success; after a failed check the loaded values
  // remain in `staged` and go no further.
  if (psx_state_staged(v, staged, visit_fields, check)) commit(staged, v->version);
}

// A new layout version needs a change here, a test in `walk` and a default in `commit` for images
// that lack the new fields.
const PsxStateSection kSection = {PSX_STATE_ID_CDROM, "CD-ROM", 2, 1, visit, nullptr};

}  // namespace

// Hands over the address of a constant that lasts as long as the program, so the registration
// never dangles.
void cdrom_state_register() {
  psx_state_register(&kSection);
}

extern "C" {

u32 cdrom_snapshot_bytes(void) {
  return psx_state_device_bytes(&kSection);
}

// Takes no length: the caller must provide at least `cdrom_snapshot_bytes()` bytes.
void cdrom_snapshot_write(u8 *buffer) {
  psx_state_device_write(&kSection, buffer);
}

int cdrom_snapshot_validate(const u8 *buffer, size_t length, PsxError *err) {
  return psx_state_device_validate(&kSection, buffer, length, err);
}

// Gives no reason on failure; a caller that wants the text asks `cdrom_snapshot_validate` first.
int cdrom_snapshot_read(const u8 *buffer, size_t length) {
  return psx_state_device_read(&kSection, buffer, length);
}

}  // extern "C"
