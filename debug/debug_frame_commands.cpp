// The frame recorder's rings as the commands read them: the frame history
// with its memory windows, the one-frame read recording and the frame
// fingerprints. Every reply is built whole and sent as one line.
#include <string>

#include "debug/debug_frame_record.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"

namespace {

// The table order is the numeric kind stored in a record; a value past 4 prints as a question
// mark.
const char *read_kind_name(u32 kind) {
  static const char *const names[] = {"ramw", "spw", "mmiow", "mmior", "ramr"};
  return kind < 5 ? names[kind] : "?";
}

/* The record of frame n when retained and holding that frame. */
const DebugFrameRecord *held_frame(s64 n) {
  // Negative n is rejected before the cast, which would turn -1 into a huge frame number. Records
  // keep 32 bits of the number, so the comparison is cut to the same width.
  const DebugFrameRecord *r = n >= 0 ? debug_history_slot((u64)n) : nullptr;
  return r && r->frame == (u32)n ? r : nullptr;
}

/* Start and end of a frame list, or false with the error sent. */
bool frame_span(int id, const char *line, int *start, int *end) {
  *start = debug_json_get_int(line, "start", -1);
  *end = debug_json_get_int(line, "end", -1);
  if (*start < 0 || *end < 0) {
    debug_reply_error(id, "missing start/end");
    return false;
  }
  // Both ends count, so 100 to 299 differs by 199 and is the full 200 frames. An end below the
  // start passes and yields an empty list.
  if ((s64)*end - *start > 199) {
    debug_reply_error(id, "max 200 frames per request");
    return false;
  }
  return true;
}

void send_whole(const std::string &r) {
  debug_server_send_line(r.c_str());
}

}  // namespace

// Arms the recording for one frame and clears what was held. A missing or negative frame becomes
// -1, which arms none, yet the buffer is still allocated and its size reported. cur_frame is the
// frame in progress, so a smaller number names one already over and will collect no reads.
void cmd_record_frame(int id, const char *line) {
  const int frame = debug_json_get_int(line, "frame", -1);
  const size_t bytes = debug_read_record_arm(frame >= 0 ? frame : -1);
  if (!bytes) return debug_reply_error(id, "oom");
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed_frame\":%lld,\"cur_frame\":%llu,\"bytes\":%zu}", id,
                        (long long)debug_read_record_frame(), (unsigned long long)debug_frame_counter(), bytes);
}

// Pages through the raw recording. offset is a record index applied before the kind filter, so a
// client continues from the last i plus 1; offset 100 with a filter starts looking at record 100,
// however many matched earlier.
void cmd_record_frame_dump(int id, const char *line) {
  const int offset = debug_json_get_clamped(line, "offset", 0, 0, 0x7FFFFFFF);
  const int count = debug_json_get_clamped(line, "count", 1500, 1, 4000);
  const int kind = debug_json_get_int(line, "kind", -1);
  std::string r;
  // Reserved up front so that lack of memory becomes an error reply before any text is built; 1500
  // entries ask for 240512 bytes.
  if (!debug_text_reserve(r, (size_t)count * 160 + 512)) return debug_reply_error(id, "oom");
  const u32 total = debug_read_record_count();
  debug_text_appendf(r,
                     "{\"id\":%d,\"ok\":true,\"frame\":%lld,\"total\":%u,\"overflow\":%u,\"offset\":%d,\"entries\":[",
                     id, (long long)debug_read_record_frame(), total, debug_read_record_overflow(), offset);
  int listed = 0;
  for (u32 i = (u32)offset; i < total && listed < count; i++) {
    const DebugReadRecord *e = debug_read_record_at(i);
    if (kind >= 0 && (e->kind & 0xFF) != (u32)kind) continue;
    debug_text_appendf(r,
                       "%s{\"i\":%u,\"kind\":\"%s\",\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"pc\":\"0x%08X\","
                       "\"ra\":\"0x%08X\",\"cyc\":%llu}",
                       listed++ ? "," : "", i, read_kind_name(e->kind), e->addr, e->value, e->pc, e->ra,
                       (unsigned long long)e->cycle);
  }
  r += "]}";
  send_whole(r);
}

// Lists only kind 3, mmior in the name table. Unlike cmd_record_frame_dump, offset counts matching
// records, so the scan has to start at 0 each time.
void cmd_record_reads_dump(int id, const char *line) {
  const int offset = debug_json_get_clamped(line, "offset", 0, 0, 0x7FFFFFFF);
  const int count = debug_json_get_clamped(line, "count", 1500, 1, 4000);
  std::string r;
  if (!debug_text_reserve(r, (size_t)count * 112 + 512)) return debug_reply_error(id, "oom");
  const u32 total = debug_read_record_count();
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"frame\":%lld,\"total\":%u,\"offset\":%d,\"entries\":[", id,
                     (long long)debug_read_record_frame(), total, offset);
  int skipped = 0, listed = 0;
  for (u32 i = 0; i < total && listed < count; i++) {
    const DebugReadRecord *e = debug_read_record_at(i);
    // The short circuit lets only kind 3 raise skipped: with offset 2 the first two matches are
    // dropped and the third is listed. The printed i stays the raw index.
    if (e->kind != 3 || skipped++ < offset) continue;
    debug_text_appendf(r, "%s{\"i\":%u,\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"pc\":\"0x%08X\"}", listed++ ? "," : "",
                       i, e->addr, e->value, e->pc);
  }
  r += "]}";
  send_whole(r);
}

// Sends one record in full. A frame outside the retained range and a slot holding another number
// give different errors, where held_frame would fold both into null.
void cmd_get_frame(int id, const char *line) {
  const int frame = debug_json_get_int(line, "frame", -1);
  if (frame < 0) return debug_reply_error(id, "missing frame");
  const DebugFrameRecord *f = debug_history_slot((u64)frame);
  if (!f) return debug_reply_error(id, "frame not in buffer");
  if (f->frame != (u32)frame) return debug_reply_error(id, "frame record mismatch");
  std::string r;
  if (!debug_text_reserve(r, 8192)) return debug_reply_error(id, "alloc failed");
  debug_text_appendf(r,
                     "{\"id\":%d,\"ok\":true,\"frame\":%u,\"verify_pass\":%d,\"diff_count\":%d,\"cop0_sr\":\"0x%08X\","
                     "\"cop0_cause\":\"0x%08X\",\"cop0_epc\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\","
                     "\"display\":{\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"disabled\":%d},\"pad_buttons\":\"0x%04X\","
                     "\"sio_stat\":\"0x%04X\",\"sio_ctrl\":\"0x%04X\",\"dispatch_count\":%u,\"total_dispatches\":%llu,"
                     "\"last_func\":\"%s\",\"gpr\":[",
                     id, f->frame, f->verify_pass, f->diff_count, f->sr, f->cause, f->epc, f->i_stat, f->i_mask,
                     f->disp_x, f->disp_y, f->disp_w, f->disp_h, f->disp_off, f->pad_buttons, f->sio_stat, f->sio_ctrl,
                     f->dispatch_count, (unsigned long long)f->total_dispatches, f->last_func);
  for (int i = 0; i < 32; i++) debug_text_appendf(r, "%s\"0x%08X\"", i ? "," : "", f->gpr[i]);
  r += "]}";
  send_whole(r);
}

// Gives one entry for each frame asked for, in order; a frame that isn't held becomes
// available:false instead of being left out, so entry k is start + k.
void cmd_frame_range(int id, const char *line) {
  int start, end;
  if (!frame_span(id, line, &start, &end)) return;
  std::string r;
  if (!debug_text_reserve(r, 51456)) return debug_reply_error(id, "alloc failed");
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"frames\":[", id);
  for (int n = start; n <= end; n++) {
    const DebugFrameRecord *f = held_frame(n);
    if (f)
      debug_text_appendf(r, "%s{\"frame\":%u,\"verify\":%d,\"sr\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"pad\":\"0x%04X\"}",
                         n > start ? "," : "", f->frame, f->verify_pass, f->sr, f->i_stat, f->pad_buttons);
    else
      debug_text_appendf(r, "%s{\"frame\":%d,\"available\":false}", n > start ? "," : "", n);
  }
  r += "]}";
  send_whole(r);
}

// Same walk as cmd_frame_range with shorter keys; a frame not held is a bare null, which keeps
// positions aligned with start.
void cmd_frame_timeseries(int id, const char *line) {
  int start, end;
  if (!frame_span(id, line, &start, &end)) return;
  std::string r;
  if (!debug_text_reserve(r, 64256)) return debug_reply_error(id, "alloc failed");
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"ts\":[", id);
  for (int n = start; n <= end; n++) {
    const DebugFrameRecord *f = held_frame(n);
    if (n > start) r += ",";
    if (f)
      debug_text_appendf(
          r,
          "{\"f\":%u,\"v\":%d,\"sr\":\"0x%08X\",\"ist\":\"0x%08X\",\"imk\":\"0x%08X\",\"pad\":\"0x%04X\","
          "\"dc\":%u}",
          f->frame, f->verify_pass, f->sr, f->i_stat, f->i_mask, f->pad_buttons, f->dispatch_count);
    else
      r += "null";
  }
  r += "]}";
  send_whole(r);
}

// Serves bytes that record_history copied when the frame was recorded, not present memory, so just
// the windows set at that time can answer.
void cmd_read_frame_ram(int id, const char *line) {
  const int frame = debug_json_get_int(line, "frame", -1);
  if (frame < 0) return debug_reply_error(id, "missing frame");
  if (!debug_history_allocated()) return debug_reply_error(id, "ring buffer not allocated");
  u32 addr = 0;
  if (!debug_json_get_hex(line, "addr", &addr)) return debug_reply_error(id, "missing addr");
  const int len = debug_json_get_clamped(line, "len", 1, 1, DEBUG_SNAPSHOT_BYTES);
  const DebugFrameRecord *f = debug_history_slot((u64)frame);
  if (!f) return debug_reply_error(id, "frame not in buffer");
  for (int s = 0; s < DEBUG_SNAPSHOT_SLOTS; s++) {
    // The base comes from the record, so moving a window later doesn't relabel older frames.
    const u32 base = f->snapshot_addr[s];
    // The whole range must lie in one window; base 0 marks an unused one. The sums are 64-bit
    // because 0xFFFFFFFF plus 2 would wrap to 1 and pass the upper test. With base 0x80010000,
    // address 0x80010010 starts at byte 16.
    if (!base || addr < base || (u64)addr + (u32)len > (u64)base + DEBUG_SNAPSHOT_BYTES) continue;
    std::string hex;
    for (int i = 0; i < len; i++) debug_text_appendf(hex, "%02x", f->snapshot[s][addr - base + (u32)i]);
    return (void)debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"frame\":%d,\"addr\":\"0x%08X\",\"len\":%d,\"hex\":\"%s\"}", id, frame, addr, len,
        hex.c_str());
  }
  debug_reply_error(id, "address not in any snapshot region for this frame");
}

// Takes effect with the next recorded frame; frames already held keep their own windows. Address 0
// turns the slot off, but it has to be given, as a missing addr is refused.
void cmd_set_snapshot(int id, const char *line) {
  const int slot = debug_json_get_int(line, "slot", -1);
  if (slot < 0 || slot >= DEBUG_SNAPSHOT_SLOTS) return debug_reply_error(id, "invalid slot (0-3)");
  u32 addr = 0;
  if (!debug_json_get_hex(line, "addr", &addr)) return debug_reply_error(id, "missing addr");
  debug_snapshot_set(slot, addr);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"slot\":%d,\"addr\":\"0x%08X\"}", id, slot, addr);
}

void cmd_get_snapshots(int id, const char *) {
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"snapshots\":[", id);
  for (int s = 0; s < DEBUG_SNAPSHOT_SLOTS; s++)
    debug_text_appendf(r, "%s{\"slot\":%d,\"addr\":\"0x%08X\",\"active\":%d}", s ? "," : "", s, debug_snapshot_addr(s),
                       debug_snapshot_addr(s) != 0);
  r += "]}";
  send_whole(r);
}

// count is also the number of the next frame to record, so newest is count - 1. Before the first
// frame oldest and newest are both 0 and only count tells that nothing is held.
void cmd_history(int id, const char *) {
  const u64 count = debug_frame_counter();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"count\":%llu,\"oldest\":%llu,\"newest\":%llu}", id,
                        (unsigned long long)count, (unsigned long long)debug_history_oldest(),
                        (unsigned long long)(count ? count - 1 : 0));
}

// Scans upward from the oldest held frame, so the first hit is the earliest. Only 0 is a failure;
// the -1 that record_history stores is not. Finding none is still an ok reply, with frame -1.
void cmd_first_failure(int id, const char *) {
  for (u64 n = debug_history_oldest(); n < debug_frame_counter(); n++) {
    const DebugFrameRecord *f = held_frame((s64)n);
    if (f && f->verify_pass == 0)
      return (void)debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%u,\"diff_count\":%d}", id, f->frame,
                                         f->diff_count);
  }
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":-1,\"message\":\"no failures found\"}", id);
}

void cmd_frame_fingerprint(int id, const char *line) {
  if (debug_json_get_int(line, "reset_on_load", 0))
    return debug_reply_error(id, "reset_on_load: no state load reaches the recorder");
  const int count = debug_json_get_clamped(line, "count", 1024, 1, (int)DEBUG_FINGERPRINT_RING);
  // A negative bound is no bound, and both ends are included: 100 to 110 can list 11 frames.
  const int lo = debug_json_get_int(line, "frame_lo", -1), hi = debug_json_get_int(line, "frame_hi", -1);
  std::string r;
  if (!debug_text_reserve(r, (size_t)count * 320 + 512)) return debug_reply_error(id, "oom");
  const u64 total = debug_fingerprint_total();
  const u32 available = (u32)(total < DEBUG_FINGERPRINT_RING ? total : DEBUG_FINGERPRINT_RING);
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%u,\"entries\":[", id,
                     (unsigned long long)total, available);
  int listed = 0;
  for (u32 i = 0; i < available && listed < count; i++) {
    // Index 0 is the oldest, so count cuts off the newest matches; raise frame_lo to reach them.
    const DebugFingerprint *p = debug_fingerprint_at(i);
    if ((lo >= 0 && p->frame < (u32)lo) || (hi >= 0 && p->frame > (u32)hi)) continue;
    // The nine keys follow the slot order that record_fingerprint fills, so a slot moved there
    // must move here too.
    const u64 *v = p->value;
    debug_text_appendf(r,
                       "%s{\"frame\":%u,\"wr\":\"0x%016llx\",\"pc\":\"0x%016llx\",\"wc\":%llu,\"ws\":\"0x%016llx\","
                       "\"mmio\":\"0x%016llx\",\"mc\":%llu,\"sp\":\"0x%016llx\",\"sc\":%llu,\"qc\":%llu,\"cyc\":%llu}",
                       listed++ ? "," : "", p->frame, (unsigned long long)v[0], (unsigned long long)v[1],
                       (unsigned long long)v[2], (unsigned long long)v[3], (unsigned long long)v[4],
                       (unsigned long long)v[5], (unsigned long long)v[6], (unsigned long long)v[7],
                       (unsigned long long)v[8], (unsigned long long)p->cycle);
  }
  r += "]}";
  send_whole(r);
}
