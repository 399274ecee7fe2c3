// Memory cards: the images in memory, the SIO's card transactions and
// hand-off records, and the guest-side reads and data stores. The card
// manager and the card trace keep no records, so those views answer empty.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"
#include "devices/memcard.h"
#include "devices/sio.h"
#include "devices/sio_diag.h"
#include "overlays/card_data_writes.h"
#include "overlays/card_read_summary.h"

namespace {

// Kind 0 and any kind past the table both read "?". The bound comes from the table's own size, so
// a name added at the end is covered without another change.
const char *handoff_kind(u8 kind) {
  static const char *const kNames[] = {"?", "probe_abort", "b7_set", "b7_clear", "tx", "card_ack"};
  return kind < sizeof kNames / sizeof kNames[0] ? kNames[kind] : "?";
}

// The position in the table is the result code, so the order of the names matters. Codes 0 to 6
// have names, and 7 and above read "unknown".
const char *end_reason(u8 result) {
  static const char *const kNames[] = {"open",          "success",       "abort_reselect", "abort_reset",
                                       "abort_slot",    "abort_bad_cmd", "abort_other"};
  return result < sizeof kNames / sizeof kNames[0] ? kNames[result] : "unknown";
}

// Writes the inside of a JSON array; the caller sends the brackets. With n = 0 nothing is sent and
// the array stays empty.
void send_bytes(const u8 *bytes, u32 n) {
  for (u32 i = 0; i < n; i++) {
    if (i) debug_server_send_line(",");
    debug_server_send_fmt("\"0x%02X\"", bytes[i]);
  }
}

void send_txn(const SioCardTxn &t, bool live) {
  debug_server_send_fmt("{\"txn_seq\":%u,\"slot\":%u,\"cmd\":\"0x%02X\",\"sector\":\"0x%04X\",\"bytes\":%u,\"acks\":%u,"
                        "\"start_byte_seq\":%u,\"end_byte_seq\":%u,\"start_func\":\"0x%08X\",\"end_func\":\"0x%08X\","
                        "\"end_reason\":\"%s\",\"terminal_state\":%u,\"live\":%s,\"tx\":[",
                        t.seq, t.slot, t.command, (u16)t.sector, t.byte_count, t.acked_selections, t.trace_seq_open,
                        t.trace_seq_last, t.func_open, t.func_close, end_reason(t.result), t.final_state,
                        live ? "true" : "false");
  // The "bytes" field above gives the full count, while both lists stop at 256 bytes. A
  // transaction of 300 bytes reports 300 and lists the first 256 of each direction.
  const u32 n = t.byte_count < 256 ? t.byte_count : 256;
  send_bytes(t.written, n);
  debug_server_send_line("],\"rx\":[");
  send_bytes(t.replies, n);
  debug_server_send_line("]}");
}

}  // namespace

void cmd_mc_status(int id, const char *) {
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true", id);
  for (int slot = 0; slot < 2; slot++) {
    const char *path = nullptr;
    // Of these three bytes only the first two are reported.
    u8 magic[3] = {0, 0, 0};
    int present = 0, dirty = 0;
    memcard_debug_info(slot, &path, magic, &present, &dirty);
    char escaped_path[2048], escaped_magic[32];
    // A slot without a path is reported with an empty string.
    debug_json_escape(escaped_path, sizeof escaped_path, path ? path : "");
    /* Both bytes through the escaper, a zero byte included. */
    escaped_magic[0] = 0;
    for (int i = 0; i < 2; i++) {
      char one[2] = {(char)magic[i], 0}, out[16];
      // A zero byte would make the one-character string empty and vanish from the output, so its
      // escape is written by hand.
      if (magic[i])
        debug_json_escape(out, sizeof out, one);
      else
        snprintf(out, sizeof out, "\\u0000");
      // The bound of strncat does not count the terminator, hence the - 1. Two pieces of at most
      // 15 characters fit the 32 bytes.
      strncat(escaped_magic, out, sizeof escaped_magic - strlen(escaped_magic) - 1);
    }
    debug_text_appendf(r,
                       ",\"slot%d\":{\"present\":%s,\"dirty\":%s,\"path\":\"%s\",\"magic\":\"%s\",\"magic_hex\":\"%02X%02X\"}",
                       slot, present ? "true" : "false", dirty ? "true" : "false", escaped_path, escaped_magic,
                       magic[0], magic[1]);
  }
  r += "}";
  debug_server_send_line(r.c_str());
}

void cmd_card_buffer_dump(int id, const char *line) {
  const int slot = debug_json_get_int(line, "slot", 0), offset = debug_json_get_int(line, "offset", 0);
  int len = debug_json_get_int(line, "len", 256);
  if (slot != 0 && slot != 1) return debug_reply_error(id, "bad slot");
  // An offset equal to the image size passes here. The clamp below then makes len 0, and the
  // request ends in the "slot empty or read failed" reply.
  if (offset < 0 || offset > MEMCARD_IMAGE_BYTES) return debug_reply_error(id, "bad offset");
  if (len < 1) return debug_reply_error(id, "bad len");
  // Comparing with the remainder avoids offset + len, which could overflow for a huge len. An
  // offset 16 bytes before the end with len 256 gives len 16.
  if (len > MEMCARD_IMAGE_BYTES - offset) len = MEMCARD_IMAGE_BYTES - offset;
  std::vector<u8> bytes;
  std::string r;
  // The text needs two digits a byte plus 128 for the fields around them. Both buffers are
  // reserved before any work, so a shortage is answered with an error reply.
  if (!debug_text_reserve(bytes, (size_t)len + 1) || !debug_text_reserve(r, (size_t)len * 2 + 128))
    return debug_reply_error(id, "alloc failed");
  bytes.resize((size_t)len + 1);
  // n may be smaller than len, so the reply and the loop below use n.
  const u32 n = len > 0 ? memcard_debug_read_buffer(slot, (u32)offset, (u32)len, bytes.data()) : 0;
  if (n == 0) return debug_reply_error(id, "slot empty or read failed");
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"slot\":%d,\"offset\":%d,\"len\":%u,\"hex\":\"", id, slot, offset, n);
  for (u32 i = 0; i < n; i++) debug_text_appendf(r, "%02x", bytes[i]);
  r += "\"}";
  debug_server_send_line(r.c_str());
}

void cmd_card_handoff(int id, const char *line) {
  const int count = debug_json_get_int(line, "count", 64);
  u32 head = 0, total = 0;
  const SioCardHandoffEntry *ring = sio_get_card_handoff(&head, &total);
  const u32 cap = sio_card_handoff_cap();
  // A negative count becomes 0 before the cast, which would otherwise turn it into a huge number.
  // The two limits that follow keep n to records that exist.
  u32 n = count < 0 ? 0 : (u32)count;
  if (n > cap) n = cap;
  if (n > total) n = total;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":%d,\"total\":%u,\"count\":%u,\"entries\":[", id,
                        sio_card_handoff_armed(), total, n);
  for (u32 i = 0; i < n && ring; i++) {
    // head is the slot after the newest record, so this walks the last n from oldest to newest.
    // Adding cap before taking n away keeps the unsigned sum from wrapping: with cap 8, head 2 and
    // n 4 the slots are 6, 7, 0 and 1. A cap of 0 makes n 0, so the remainder is never taken by
    // zero.
    const SioCardHandoffEntry &e = ring[(head + cap - n + i) % cap];
    if (i) debug_server_send_line(",");
    debug_server_send_fmt("{\"kind\":\"%s\",\"byte\":\"0x%02X\",\"imask\":\"0x%03X\",\"pc\":\"0x%08X\",\"func\":\"0x%08X\","
                          "\"ctrl\":\"0x%04X\",\"stat\":\"0x%04X\",\"card_state\":%u,\"cyc\":%llu}",
                          handoff_kind(e.kind), e.value, e.i_mask, e.last_store_pc, e.func_addr, e.ctrl & 0xFFFFu,
                          e.stat & 0xFFFFu, e.mc_state, (unsigned long long)e.cycle);
  }
  debug_server_send_line("]}\n");
}

void cmd_card_txn_dump(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 16, 1, (int)SIO_CARD_TXN_RING);
  // Any negative slot, the default included, means both slots.
  const int slot = debug_json_get_int(line, "slot", -1);
  const SioCardTxn *ring = nullptr;
  u32 head = 0;
  int open = 0;
  const u32 closed = sio_get_card_txns(&ring, &head, &open);
  u32 n = closed < (u32)count ? closed : (u32)count;
  if (n > SIO_CARD_TXN_RING) n = SIO_CARD_TXN_RING;
  // This count is the number of closed transactions looked at, before the slot filter; "emitted"
  // at the end tells how many were sent.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total_closed\":%u,\"open\":%s,\"slot_filter\":%d,\"count\":%u,"
                        "\"entries\":[",
                        id, closed, open ? "true" : "false", slot, n);
  u32 emitted = 0;
  for (u32 i = 0; i < n && ring; i++) {
    const SioCardTxn &t = ring[(head + SIO_CARD_TXN_RING - n + i) % SIO_CARD_TXN_RING];
    // The filter works inside the last n transactions and does not reach further back. With count
    // 16 and slot 1, only those of the last 16 that belong to slot 1 are listed.
    if (slot >= 0 && t.slot != slot) continue;
    if (emitted++) debug_server_send_line(",");
    send_txn(t, false);
  }
  // The transaction still open comes after the closed ones, which keeps the list in order of age,
  // and it passes the same slot filter.
  const SioCardTxn *live = sio_get_card_txn_live();
  if (n >= 1 && live && (slot < 0 || live->slot == slot)) {
    if (emitted++) debug_server_send_line(",");
    send_txn(*live, true);
  }
  debug_server_send_fmt("],\"emitted\":%u}\n", emitted);
}

void cmd_card_data_writes(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 256, 1, (int)(u32)CARD_DATA_WRITES_CAP);
  const CardDataWrite *ring = nullptr;
  u64 total = 0;
  u32 head = 0;
  const int avail = card_data_writes_get(&ring, &total, &head);
  const u32 n = (u32)avail < (u32)count ? (u32)avail : (u32)count;
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total_seq\":%llu,\"avail\":%u,\"count\":%u,\"entries\":[", id,
                     (unsigned long long)total, (u32)avail, n);
  // The text limit can end the list early, after count has already been written, so fewer entries
  // than count may follow.
  for (u32 i = 0; i < n && ring && r.size() < 65024; i++) {
    // head - n may wrap below zero, and adding the capacity brings it back into range. With head 3
    // and n 5 the first slot read is the second from the end of the ring.
    const CardDataWrite &e = ring[(head - n + i + (u32)CARD_DATA_WRITES_CAP) % (u32)CARD_DATA_WRITES_CAP];
    debug_text_appendf(r,
                       "%s{\"seq\":%llu,\"cyc\":%llu,\"addr\":\"0x%08X\",\"value\":\"0x%08X\",\"width\":%u,\"mc_state\":%u,"
                       "\"mc_idx\":%u,\"slot\":%u,\"store_pc\":\"0x%08X\",\"func\":\"0x%08X\"}",
                       i ? "," : "", (unsigned long long)e.seq, (unsigned long long)e.cycle, e.addr, e.value, e.size,
                       e.state, e.idx, e.slot, e.store_pc, e.func);
  }
  r += "]}";
  debug_server_send_line(r.c_str());
}

void cmd_card_data_writes_reset(int id, const char *) {
  card_data_writes_reset();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true}\n", id);
}

void cmd_card_read_summary(int id, const char *) {
  const CardReadSummary *list = nullptr;
  const int count = card_read_summary_get(&list);
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"count\":%d,\"cap\":%d,\"entries\":[", id, count,
                     CARD_READ_SUMMARY_CAP);
  // Records go out in the order of the list until the text passes 15871 bytes, so count can be
  // larger than the number of entries.
  for (int i = 0; i < count && list && r.size() <= 15871; i++) {
    const CardReadSummary &e = list[i];
    debug_text_appendf(r,
                       "%s{\"seq\":%llu,\"cyc\":%llu,\"slot\":%u,\"cmd\":\"0x%02X\",\"sector\":%u,\"checksum\":\"0x%02X\","
                       "\"data_idx\":%u,\"current_func\":\"0x%08X\",\"last_store_pc\":\"0x%08X\",\"dest_ram\":\"0x%08X\","
                       "\"data_peek\":\"",
                       i ? "," : "", (unsigned long long)e.seq, (unsigned long long)e.cycle, e.slot, e.cmd, e.sector,
                       e.checksum, e.data_idx, e.func, e.store_pc, e.dest);
    // The 16 bytes run together as one string of 32 hex digits.
    for (int k = 0; k < 16; k++) debug_text_appendf(r, "%02X", e.data[k]);
    r += "\"}";
  }
  r += "]}";
  debug_server_send_line(r.c_str());
}

void cmd_card_read_summary_reset(int id, const char *) {
  card_read_summary_reset();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true}\n", id);
}

void cmd_card_trace_dump(int id, const char *line) {
  int count = debug_json_get_int(line, "count", 200);
  count = count > 65536 ? 65536 : count;
  // Only the presence of an address bound matters for "filtered". The buffer is there because the
  // getter needs somewhere to put the text.
  char ignored[32];
  const bool filtered = debug_json_get_str(line, "addr_lo", ignored, sizeof ignored) ||
                        debug_json_get_str(line, "addr_hi", ignored, sizeof ignored);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"count\":%d,\"filtered\":%d,\"entries\":[]}\n", id, count,
                        filtered ? 1 : 0);
}

void cmd_card_mgr_trace(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"oldest\":0,\"entries\":[]}", id);
}

// There is nothing to empty, so the command is just acknowledged.
void cmd_card_mgr_clear(int id, const char *) {
  debug_reply_ok(id);
}
