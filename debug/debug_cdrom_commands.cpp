// The CD-ROM controller: its registers, the register trace, the command and
// sector histories, the last sector delivered and the interrupts that gave
// way to newer ones.
#include <stdlib.h>

#include <string>
#include <vector>

#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"
#include "media/cdrom_diag.h"

namespace {

// Both ends are included, and a negative bound leaves its side open: lo 100 with hi -1 passes
// frame 100 and all later ones. The sign is tested before the cast, since -1 as u32 would be
// 4294967295.
bool frame_passes(u32 frame, int lo, int hi) {
  return (lo < 0 || frame >= (u32)lo) && (hi < 0 || frame <= (u32)hi);
}

// Writes a leading comma, so it must follow another field of the same object. At most 16 bytes are
// listed whatever count says, and fewer once the text reaches stop; the closing bracket is written
// in any case.
void byte_list(std::string &r, const char *key, const u8 *bytes, u32 count, size_t stop) {
  debug_text_appendf(r, ",\"%s\":[", key);
  for (u32 i = 0; i < count && i < 16 && r.size() < stop; i++)
    debug_text_appendf(r, "%s\"0x%02X\"", i ? "," : "", bytes[i]);
  r += "]";
}

// No separators, so n bytes take exactly 2 * n characters, which is what cmd_cdrom_sector_dump
// reserves for them.
void hex_bytes(std::string &r, const u8 *bytes, u32 n) {
  for (u32 i = 0; i < n; i++) debug_text_appendf(r, "%02x", bytes[i]);
}

}  // namespace

void cmd_cdrom_state(int id, const char *) {
  // The reply is built from this one copy, zeroed first so that a field left unset would read as
  // 0.
  CdromDebugSnapshot c{};
  cdrom_debug_snapshot(&c);
  // The arguments follow the order of the format string, so a new field has to be put at the same
  // place in both. The 64-bit counters are cast to match %llu.
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"seq\":%llu,\"has_disc\":%d,\"index\":%u,\"stat\":\"0x%02X\",\"request\":\"0x%02X\","
      "\"irq_enable\":\"0x%02X\",\"irq_flag\":\"0x%02X\",\"mode\":\"0x%02X\",\"param_count\":%d,\"response_read\":%d,"
      "\"response_count\":%d,\"sector_available\":%d,\"sector_read_pos\":%d,\"sector_size\":%d,\"reading\":%d,"
      "\"read_msf\":[%d,%d,%d],\"read_cmd\":\"0x%02X\",\"read_delay\":%d,\"read_hold_cycles\":%llu,"
      "\"read_hold_events\":%llu,\"int1_pended\":%llu,\"int1_lost\":%llu,\"int1_pending_now\":%u,"
      "\"accel_consumer_waits\":%llu,\"accel_consumer_wait_cycles\":%llu,\"ring_starved\":%llu,\"ring_dropped\":%llu,"
      "\"filter_file\":%u,\"filter_channel\":%u,\"muted\":%u,\"seek_msf\":[%u,%u,%u],"
      "\"pending\":{\"cmd\":\"0x%02X\",\"active\":%d,\"delay\":%d,\"phase\":%d},"
      "\"last_sector\":{\"lba\":%d,\"size\":%d,\"frame\":%u,\"mode\":\"0x%02X\",\"have_raw\":%u},\"i_stat\":\"0x%08X\"}",
      id, (unsigned long long)c.trace_seq, c.has_disc, c.index, c.stat, c.request, c.irq_enable, c.irq_flag, c.mode,
      c.param_count, c.response_read, c.response_count, c.data_available, c.read_pos, c.size, c.reading,
      c.read_minute, c.read_second, c.read_sector, c.read_cmd, c.read_delay, (unsigned long long)c.read_hold_cycles,
      (unsigned long long)c.read_hold_events, (unsigned long long)c.int1_pended, (unsigned long long)c.int1_lost,
      c.pending_dataready, (unsigned long long)c.accel_consumer_waits,
      (unsigned long long)c.accel_consumer_wait_cycles, (unsigned long long)c.ring_starved,
      (unsigned long long)c.ring_dropped, c.filter_file, c.filter_channel, c.muted, c.seek_minute, c.seek_second,
      c.seek_sector, c.pending, c.pending_active, c.pending_delay, c.pending_phase, c.last_sector_lba,
      c.last_sector_size, (u32)c.last_sector_frame, c.last_sector_mode, c.last_sector_have_raw, c.i_stat);
}

void cmd_cdrom_trace_dump(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 256, 1, (int)CDROM_TRACE_RING);
  const int lo = debug_json_get_int(line, "frame_lo", -1), hi = debug_json_get_int(line, "frame_hi", -1);
  const CdromTraceEntry *ring = nullptr;
  const u64 total = cdrom_debug_get_trace(&ring), oldest = debug_ring_oldest(total, CDROM_TRACE_RING);
  std::string r;
  if (!debug_text_reserve(r, (size_t)count * 360 + 256)) return debug_reply_error(id, "oom");
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"entries\":[", id,
                     (unsigned long long)total, (unsigned long long)oldest);
  // Starts count records before the end, but not before the oldest one held. With total 1000,
  // oldest 0 and count 256 that is 744. The first comparison guards the unsigned subtraction,
  // which would wrap when total is below count.
  const u64 from = total > (u64)count && total - (u64)count > oldest ? total - (u64)count : oldest;
  u32 emitted = 0;
  // The frame filter applies within these last count records, so a narrow frame range can give few
  // entries or none even if older records match.
  for (u64 s = from; s < total && r.size() < (size_t)count * 360 - 144; s++) {
    const CdromTraceEntry &e = ring[s % CDROM_TRACE_RING];
    // A slot counts only if it holds the sequence number expected there; anything else in it is
    // skipped.
    if (e.seq != s || !frame_passes(e.frame, lo, hi)) continue;
    // The kind is written as a raw character, so anything unprintable, a quote or a backslash is
    // replaced by "?" to keep the JSON valid.
    debug_text_appendf(
        r,
        "%s{\"seq\":%llu,\"kind\":\"%c\",\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"w\":%u,\"func\":\"0x%08X\","
        "\"pc\":\"0x%08X\",\"frame\":%u,\"i_stat\":\"0x%08X\",\"index\":%u,\"stat\":\"0x%02X\",\"request\":\"0x%02X\","
        "\"irq_enable\":\"0x%02X\",\"irq_flag\":\"0x%02X\",\"mode\":\"0x%02X\",\"param\":%u,\"resp_read\":%u,"
        "\"resp_count\":%u,\"sector_avail\":%u,\"sector_pos\":%d,\"sector_size\":%d,\"pending_cmd\":\"0x%02X\","
        "\"pending\":%u,\"pending_delay\":%d,\"reading\":%u,\"read_cmd\":\"0x%02X\",\"read_delay\":%d}",
        emitted ? "," : "", (unsigned long long)e.seq, e.kind >= 0x20 && e.kind < 0x7F && e.kind != '"' && e.kind != '\\'
                                                            ? e.kind
                                                            : '?',
        e.addr, e.val, e.w, e.func, e.pc, e.frame, e.i_stat, e.index, e.stat, e.request, e.irq_enable, e.irq_flag,
        e.mode, e.param, e.resp_read, e.resp_count, e.sector_avail, e.sector_pos, e.sector_size, e.pending_cmd,
        e.pending, (int)e.pending_delay, e.reading, e.read_cmd, e.read_delay);
    emitted++;
  }
  debug_text_appendf(r, "],\"emitted\":%u}", emitted);
  debug_server_send_line(r.c_str());
}

void cmd_cdrom_trace_clear(int id, const char *) {
  cdrom_debug_clear_trace();
  debug_reply_ok(id);
}

void cmd_cdrom_command_history(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 128, 1, (int)CDROM_COMMAND_HISTORY_RING);
  const int lo = debug_json_get_int(line, "frame_lo", -1), hi = debug_json_get_int(line, "frame_hi", -1);
  const CdromCommandHistoryEntry *ring = nullptr;
  const u64 total = cdrom_debug_get_command_history(&ring), oldest = debug_ring_oldest(total, CDROM_COMMAND_HISTORY_RING);
  // A budget of 800 bytes a record. The limits below are set relative to it, and 256 bytes more
  // are reserved.
  const size_t cap = (size_t)count * 800;
  std::string r;
  if (!debug_text_reserve(r, cap + 256)) return debug_reply_error(id, "oom");
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"entries\":[", id,
                     (unsigned long long)total, (unsigned long long)oldest);
  u32 emitted = 0;
  // Newest first, going back until count records have matched, so unlike the register trace the
  // frame filter can reach the whole ring. s stays one above the record read, which lets the
  // unsigned loop end at oldest, even when that is 0.
  for (u64 s = total; s > oldest && emitted < (u32)count && r.size() < cap - 544; s--) {
    const CdromCommandHistoryEntry &e = ring[(s - 1) % CDROM_COMMAND_HISTORY_RING];
    if (e.seq != s - 1 || !frame_passes(e.frame, lo, hi)) continue;
    debug_text_appendf(r, "%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"kind\":\"%s\",\"cmd\":\"0x%02X\",\"param_count\":%u",
                       emitted ? "," : "", (unsigned long long)e.seq, (unsigned long long)e.cycle, e.frame,
                       e.kind == 'C' ? "exec" : e.kind == 'Q' ? "queued" : "unknown", e.cmd, e.param_count);
    // No new record starts once the text reaches cap - 544, but a record already begun may go on.
    // Its lists stop at cap + 160 here and cap + 240 for the response, both under the cap + 256
    // reserved.
    byte_list(r, "params", e.params, e.param_count, cap + 160);
    debug_text_appendf(r,
                       ",\"stat\":\"0x%02X\",\"request\":\"0x%02X\",\"irq_enable\":\"0x%02X\",\"irq_flag\":\"0x%02X\","
                       "\"mode\":\"0x%02X\",\"seek_msf\":[%u,%u,%u],\"read_msf\":[%u,%u,%u],\"read_cmd\":\"0x%02X\","
                       "\"reading\":%u,\"pending_cmd\":\"0x%02X\",\"pending\":%u,\"queued_cmd\":\"0x%02X\",\"queued\":%u,"
                       "\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"i_stat\":\"0x%08X\"",
                       e.stat, e.request, e.irq_enable, e.irq_flag, e.mode, e.seek_min, e.seek_sec, e.seek_sect,
                       e.read_min, e.read_sec, e.read_sect, e.read_cmd, e.reading, e.pending_cmd, e.pending,
                       e.queued_cmd, e.queued, e.func, e.pc, e.i_stat);
    byte_list(r, "response", e.response, e.response_count, cap + 240);
    r += "}";
    emitted++;
  }
  debug_text_appendf(r, "],\"emitted\":%u}", emitted);
  debug_server_send_line(r.c_str());
}

void cmd_cdrom_command_history_clear(int id, const char *) {
  cdrom_debug_clear_command_history();
  debug_reply_ok(id);
}

void cmd_cdrom_sector_history(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 64, 1, (int)CDROM_SECTOR_HISTORY_RING);
  char text[32];
  // An empty lba string counts as no filter.
  const bool one_lba = debug_json_get_str(line, "lba", text, sizeof text) && text[0];
  // The text is read as hexadecimal with or without 0x, so "10" selects sector 16.
  const s32 lba = one_lba ? (s32)strtol(text, nullptr, 16) : 0;
  const CdromSectorHistoryEntry *ring = nullptr;
  const u64 total = cdrom_debug_get_sector_history(&ring), oldest = debug_ring_oldest(total, CDROM_SECTOR_HISTORY_RING);
  const size_t cap = (size_t)count * 760;
  std::string r;
  if (!debug_text_reserve(r, cap + 256)) return debug_reply_error(id, "oom");
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"entries\":[", id,
                     (unsigned long long)total, (unsigned long long)oldest);
  u32 emitted = 0;
  // Newest first. With an lba given, the search covers the whole ring and count limits the
  // matches, so a sector read long ago is found as long as its record is still held.
  for (u64 s = total; s > oldest && emitted < (u32)count && r.size() < cap - 504; s--) {
    const CdromSectorHistoryEntry &e = ring[(s - 1) % CDROM_SECTOR_HISTORY_RING];
    if (e.seq != s - 1 || (one_lba && e.lba != lba)) continue;
    // The length is held to the size of the stored array, and "bytes_len" reports this limited
    // value, so it always agrees with the hex digits.
    const u32 n = e.bytes_len < sizeof e.bytes ? e.bytes_len : (u32)sizeof e.bytes;
    debug_text_appendf(r,
                       "%s{\"seq\":%llu,\"lba\":%d,\"size\":%d,\"frame\":%u,\"mode\":\"0x%02X\",\"have_raw\":%u,"
                       "\"raw_mode\":\"0x%02X\",\"xa_file\":%u,\"xa_channel\":%u,\"xa_submode\":\"0x%02X\","
                       "\"xa_coding\":\"0x%02X\",\"data_delivered\":%u,\"xa_audio_delivered\":%u,\"skip_reason\":%u,"
                       "\"bytes_len\":%u,\"hex\":\"",
                       emitted ? "," : "", (unsigned long long)e.seq, e.lba, e.size, e.frame, e.mode, e.have_raw,
                       e.raw_mode, e.xa_file, e.xa_channel, e.xa_submode, e.xa_coding, e.data_delivered,
                       e.xa_audio_delivered, e.skip_reason, n);
    hex_bytes(r, e.bytes, n);
    r += "\"}";
    emitted++;
  }
  debug_text_appendf(r, "],\"emitted\":%u}", emitted);
  debug_server_send_line(r.c_str());
}

void cmd_cdrom_sector_history_clear(int id, const char *) {
  cdrom_debug_clear_sector_history();
  debug_reply_ok(id);
}

void cmd_cdrom_sector_dump(int id, const char *line) {
  int offset = debug_json_get_int(line, "offset", 0);
  // Must come before the cast to u32 below, which would turn a negative offset into a huge one.
  offset = offset < 0 ? 0 : offset;
  const int len = debug_json_get_clamped(line, "len", 128, 1, 2340);
  std::vector<u8> bytes;
  std::string r;
  // Two digits a byte, and 512 for the fields around them. Both buffers are reserved before the
  // sector is copied.
  if (!debug_text_reserve(bytes, (size_t)len) || !debug_text_reserve(r, (size_t)len * 2 + 512))
    return debug_reply_error(id, "oom");
  bytes.resize((size_t)len);
  CdromLastSectorInfo info{};
  // The copy may return fewer bytes than asked. With none, the reply still goes out with an empty
  // hex string, so the positions and sector details in info can be read without any data.
  const u32 n = cdrom_debug_copy_last_sector((u32)offset, (u32)len, bytes.data(), &info);
  debug_text_appendf(r,
                     "{\"id\":%d,\"ok\":true,\"current\":{\"available\":%d,\"read_pos\":%d,\"size\":%d},"
                     "\"last\":{\"lba\":%d,\"size\":%d,\"frame\":%u,\"mode\":\"0x%02X\",\"have_raw\":%u},\"offset\":%d,"
                     "\"len\":%u,\"hex\":\"",
                     id, info.data_available, info.read_pos, info.size, info.last_sector_lba, info.last_sector_size,
                     info.last_sector_frame, info.last_sector_mode, info.last_sector_have_raw, offset, n);
  hex_bytes(r, bytes.data(), n);
  r += "\"}";
  debug_server_send_line(r.c_str());
}

// Details are given for the first and the last replacement only; those in between show just in the
// total. The values come straight from the controller's global counters, and reading them here
// does not reset them.
void cmd_cd_overwrite(int id, const char *) {
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"overwrites\":%u,\"first\":{\"prev_int\":%u,\"new_int\":%u,"
      "\"frame\":%u},\"last\":{\"prev_int\":%u,\"new_int\":%u,\"frame\":%u}}\n",
      id, g_cd_overwrite_count, (unsigned)g_cd_overwrite_first_prev, (unsigned)g_cd_overwrite_first_new,
      g_cd_overwrite_first_frame, (unsigned)g_cd_overwrite_last_prev, (unsigned)g_cd_overwrite_last_new,
      g_cd_overwrite_last_frame);
}
