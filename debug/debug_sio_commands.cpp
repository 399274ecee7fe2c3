// The SIO0 port: registers and counters, pacing, the byte trace and the
// interrupt ring. The port keeps no per-PC or control-register trace, so
// those views answer empty.
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "devices/sio.h"
#include "devices/sio_diag.h"

namespace {

// The total keeps counting after the ring is full, while the ring holds only the newest
// SIO_TRACE_RING entries. A total of 10 gives 10; anything beyond the ring size gives the ring
// size.
u32 held(u32 total) {
  return total < SIO_TRACE_RING ? total : SIO_TRACE_RING;
}

void send_trace(const SioTraceEntry &e) {
  debug_server_send_fmt("{\"seq\":%u,\"tx\":\"0x%02X\",\"rx\":\"0x%02X\",\"mc_pre\":%d,\"mc_post\":%d,\"dev_pre\":%d,"
                        "\"dev_post\":%d,\"ctrl\":\"0x%04X\",\"func\":\"0x%08X\",\"abort\":%d,\"irq_cd\":%d,\"in_exc\":%d,"
                        "\"ctr\":%d,\"sr\":\"0x%08X\",\"slot0\":%d,\"slot1\":%d}",
                        e.seq, e.tx, e.rx, e.mc_state_before, e.mc_state_after, e.active_before, e.owner_after, e.ctrl,
                        e.func_addr, e.aborted_card, e.legacy_countdown, e.in_exception, e.guest_byte_7514, e.sr,
                        e.slot0_state, e.slot1_state);
}

void send_irq(const SioIrqEntry &e) {
  debug_server_send_fmt("{\"seq\":%u,\"src\":\"%s\",\"slot\":%u,\"delay\":%u,\"byte_seq\":%u,\"mc_state\":%u,"
                        "\"active_device\":%u,\"ctrl\":\"0x%04X\",\"func\":\"0x%08X\",\"counter_7514\":%u,"
                        "\"i_stat_before\":\"0x%08X\",\"i_stat_after\":\"0x%08X\"}",
                        e.irq_seq, e.source == 1 ? "card" : e.source == 2 ? "pad" : "unknown", e.slot, e.delay,
                        e.byte_seq, e.mc_state, e.active_device, e.ctrl & 0xFFFFu, e.func_addr, e.guest_byte_7514,
                        e.i_stat_before, e.i_stat_after);
}

/* Emits the records of the interrupt ring among the last `n` that pass. */
template <typename Pass>
u32 send_irqs(u32 n, Pass pass) {
  // Both pointers start empty, and the loop below tests ring, so without a ring nothing is sent
  // and the result is 0.
  const SioIrqEntry *ring = nullptr;
  u32 head = 0;
  sio_get_irq_ring(&ring, &head);
  u32 emitted = 0;
  for (u32 i = 0; i < n && ring; i++) {
    // The head is the slot after the newest record, so the last n start at head - n and come out
    // oldest first. Adding SIO_TRACE_RING before the subtraction keeps the unsigned value from
    // wrapping: with head 2 and n 5 the walk starts three slots before the end of the ring and
    // finishes at slot 1. n must not exceed SIO_TRACE_RING.
    const SioIrqEntry &e = ring[(head + SIO_TRACE_RING - n + i) % SIO_TRACE_RING];
    if (!pass(e)) continue;
    // The comma depends on records sent, not on i, because a skipped first record would otherwise
    // leave a leading comma.
    if (emitted++) debug_server_send_line(",");
    send_irq(e);
  }
  return emitted;
}

// A missing key reads as -1. Callers reject every negative value, so an explicit negative number
// is answered as missing too.
int required(const char *line, const char *key) {
  return debug_json_get_int(line, key, -1);
}

// Turns the numeric owner from the pacing state into the word used in the reply; values above 2
// read as unknown.
const char *bus_owner(u64 owner) {
  switch (owner) {
    case 0: return "none";
    case 1: return "card";
    case 2: return "pad";
    default: return "unknown";
  }
}

}  // namespace

void cmd_sio_state(int id, const char *) {
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"sio_stat\":\"0x%04X\",\"sio_ctrl\":\"0x%04X\",\"sio_rx\":\"0x%02X\",\"pad_buttons\":\"0x%04X\","
      "\"mc_probes\":%u,\"mc_acks\":%u,\"mc_cmds\":%u,\"mc_reads\":%u,\"mc_read_done\":%u,\"mc_last_caller\":\"0x%08X\","
      "\"mc_aborts\":%u,\"mc_abort_state\":%u,\"mc_abort_ctrl\":\"0x%04X\",\"mc_max_state\":%u,\"tx_writes\":%u,"
      "\"tx_gated\":%u,\"last_ctrl_on_tx\":\"0x%04X\"}",
      id, sio_peek_stat(), sio_peek_ctrl(), sio_peek_rx_data(), sio_get_pad_buttons(), sio_get_mc_probe_count(),
      sio_get_mc_ack_count(), sio_get_mc_cmd_count(), sio_get_mc_read_count(), sio_get_mc_read_done(),
      sio_get_mc_last_caller(), sio_get_mc_abort_count(), sio_get_mc_abort_state(), sio_get_mc_abort_ctrl() & 0xFFFFu,
      sio_get_mc_max_state(), sio_get_tx_writes(), sio_get_tx_gated(), sio_get_last_ctrl_on_tx());
}

void cmd_pace_state(int id, const char *) {
  // The pacing state arrives as a flat array of 64-bit values, so the position alone decides which
  // key a value is printed under. Reordering the array means reordering the arguments below. v[0]
  // serves twice, as the model name and as the timing_active flag.
  SioPaceState p{};
  sio_get_pace_state(&p);
  const u64 *v = p.v;
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"sio_model\":\"%s\",\"sio_quantum_cycles\":%llu,\"timing_active\":%d,\"shift_active\":%llu,"
      "\"shift_remaining\":%llu,\"tx_buffered\":%llu,\"ack_active\":%llu,\"ack_remaining\":%llu,\"bus_owner\":\"%s\","
      "\"bus_byte_index\":%llu,\"tx_writes_buffered\":%llu,\"tx_writes_dropped_busy\":%llu,"
      "\"tx_writes_dropped_cross_device\":%llu,\"tx_buffer_promoted\":%llu,\"tx_buffer_promoted_during_card\":%llu,"
      "\"pad_byte_processed_in_card_data\":%llu,\"cross_device_pad_during_card\":%llu}\n",
      id, v[0] ? "cycle_paced" : "access_legacy", (unsigned long long)v[1], v[0] ? 1 : 0, (unsigned long long)v[2],
      (unsigned long long)v[3], (unsigned long long)v[4], (unsigned long long)v[5], (unsigned long long)v[6],
      bus_owner(v[7]), (unsigned long long)v[8], (unsigned long long)v[9], (unsigned long long)v[10],
      (unsigned long long)v[11], (unsigned long long)v[12], (unsigned long long)v[13], (unsigned long long)v[14],
      (unsigned long long)v[15]);
}

void cmd_sio_burst_stats(int id, const char *) {
  // As in cmd_pace_state, the index ties each counter to its key: v[0] to v[7] follow the order of
  // the format string. The last break reason is fixed text and does not come from the counters.
  SioBurstStats b{};
  sio_get_burst_stats(&b);
  const u64 *v = b.v;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"calls\":%llu,\"iters_total\":%llu,\"iter_max\":%llu,\"break_idle\":%llu,"
                        "\"break_mode_clear\":%llu,\"break_capped\":%llu,\"fires_in_burst\":%llu,\"last_iters\":%llu,"
                        "\"last_break_reason\":\"n/a\"}\n",
                        id, (unsigned long long)v[0], (unsigned long long)v[1], (unsigned long long)v[2],
                        (unsigned long long)v[3], (unsigned long long)v[4], (unsigned long long)v[5],
                        (unsigned long long)v[6], (unsigned long long)v[7]);
}

void cmd_sio_arm_audit(int id, const char *) {
  SioCardArmAudit a{};
  sio_get_card_arm_audit(&a);
  // The reply goes out in pieces. This one leaves the outer object and by_device open, the loop
  // adds one member per device, and the final line closes both.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"countdown_after_last_card\":%u,\"by_device\":{", id,
                        sio_get_card_arm_countdown_after());
  // The entries refer into the local audit copy instead of duplicating it, so the table is usable
  // only while that copy is in scope.
  const struct {
    const char *name;
    const SioSyncAudit &s;
  } devices[] = {{"card", a.card}, {"pad", a.pad}, {"none", a.none}};
  for (int i = 0; i < 3; i++) {
    const SioSyncAudit &s = devices[i].s;
    // ctrl_stat_before packs two registers: control in the low 16 bits and status in the high 16.
    // A value of 0x00051003 prints ctrl_last 0x1003 and stat_pre_last 0x0005.
    debug_server_send_fmt("%s\"%s\":{\"tx_total\":%u,\"armed\":%u,\"no_ack\":%u,\"no_ackirqen\":%u,\"ctrl_last\":\"0x%04X\","
                          "\"stat_pre_last\":\"0x%04X\",\"stat_post_last\":\"0x%04X\"}",
                          i ? "," : "", devices[i].name, s.exchanges, s.acks_armed, s.not_acknowledged,
                          s.acks_without_irq_enable, s.ctrl_stat_before & 0xFFFFu, s.ctrl_stat_before >> 16,
                          s.stat_after & 0xFFFFu);
  }
  debug_server_send_line("}}\n");
}

void cmd_sio_trace(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 64, 1, (int)SIO_TRACE_RING);
  const SioTraceEntry *ring = nullptr;
  u32 head = 0;
  const u32 total = sio_get_trace(&ring, &head);
  // The smaller of what was asked for and what the ring still holds. With a total of 10 and the
  // default count of 64, ten entries are sent.
  const u32 n = held(total) < (u32)count ? held(total) : (u32)count;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"count\":%u,\"entries\":[", id, total, ring ? n : 0);
  for (u32 i = 0; i < n && ring; i++) {
    if (i) debug_server_send_line(",");
    // Same index rule as send_irqs: start n slots behind the head and go forward to the newest.
    // Nothing is filtered here, so i can decide the comma.
    send_trace(ring[(head + SIO_TRACE_RING - n + i) % SIO_TRACE_RING]);
  }
  debug_server_send_line("]}\n");
}

// Selects by sequence number instead of by age: the entries from seq - before to seq + after, cut
// to what the ring still holds.
void cmd_sio_trace_window(int id, const char *line) {
  const int seq = required(line, "seq");
  if (seq < 0) return debug_reply_error(id, "missing seq");
  const int before = debug_json_get_int(line, "before", 8), after = debug_json_get_int(line, "after", 16);
  const SioTraceEntry *ring = nullptr;
  // Sequence numbers run from 0 to total - 1, so the oldest one still held is 100 when the total
  // is 100 more than the ring size.
  const u32 total = sio_get_trace(&ring, nullptr), oldest = total - held(total);
  // With seq 50 and before 8 the window starts at 42. A negative before, one that reaches back to
  // 0 or past it, or a start older than the ring holds falls back to the oldest entry.
  u32 first = before >= 0 && before < seq && (u32)(seq - before) >= oldest ? (u32)(seq - before) : oldest;
  // Computed in 64 bits so that a large after cannot wrap the end round to a small number. A
  // negative after ends the window at seq itself.
  u64 last = after < 0 ? (u64)seq : (u64)seq + (u64)after;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"oldest\":%u,\"seq\":%d,\"entries\":[", id, total, oldest,
                        seq);
  u32 emitted = 0;
  if (total && ring) {
    // The test for a nonzero total above keeps total - 1 from wrapping. With first no lower than
    // oldest, this cut also limits the loop to one pass over the ring; a seq beyond the newest
    // entry can leave it empty.
    if (last > total - 1) last = total - 1;
    for (u64 s = first; s <= last; s++) {
      const SioTraceEntry &e = ring[s % SIO_TRACE_RING];
      // Sequence number s belongs in slot s % SIO_TRACE_RING. A slot that carries another number
      // does not hold the wanted entry and is left out.
      if (e.seq != (u32)s) continue;
      if (emitted++) debug_server_send_line(",");
      send_trace(e);
    }
  }
  debug_server_send_fmt("],\"emitted\":%u}\n", emitted);
}

void cmd_sio_irq_dump(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 64, 1, (int)SIO_TRACE_RING);
  const int src = debug_json_get_int(line, "src", -1);
  // Only the total is needed here; send_irqs fetches the ring and its head itself.
  const u32 total = sio_get_irq_ring(nullptr, nullptr);
  const u32 shown = held(total) < (u32)count ? held(total) : (u32)count;
  // The shown value counts the records examined, before the source filter. The emitted value at
  // the end counts those that passed, so it can be smaller.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"shown\":%u,\"src_filter\":%d,\"entries\":[", id, total,
                        shown, src);
  // A negative src, which is also the default, lets every source through.
  const u32 emitted = send_irqs(shown, [src](const SioIrqEntry &e) { return src < 0 || e.source == src; });
  debug_server_send_fmt("],\"emitted\":%u}\n", emitted);
}

// The window is measured in byte sequence numbers, not in interrupt records. Several records or
// none may fall on one byte, so the whole held part of the ring is searched.
void cmd_sio_irq_window(int id, const char *line) {
  const int byte_seq = required(line, "byte_seq");
  if (byte_seq < 0) return debug_reply_error(id, "missing byte_seq");
  const int before = debug_json_get_int(line, "before", 8), after = debug_json_get_int(line, "after", 16),
            src = debug_json_get_int(line, "src", -1);
  const u32 total = sio_get_irq_ring(nullptr, nullptr), available = held(total);
  // With byte_seq 100 and before 8 the low end is 92. A before as large as byte_seq or larger
  // gives 0, which avoids a negative number turning into a huge unsigned one.
  const u64 lo = before >= byte_seq ? 0 : (u64)(byte_seq - before);
  const u64 hi = after < 0 ? (u64)byte_seq : (u64)byte_seq + (u64)after;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"available\":%u,\"byte_seq\":%d,\"src_filter\":%d,"
                        "\"entries\":[",
                        id, total, available, byte_seq, src);
  // Both ends are inclusive, and the source filter applies on top of the range.
  const u32 emitted = send_irqs(available, [&](const SioIrqEntry &e) {
    return e.byte_seq >= lo && e.byte_seq <= hi && (src < 0 || e.source == src);
  });
  debug_server_send_fmt("],\"emitted\":%u}\n", emitted);
}

// Sends the same outer shape as a filled trace, with zero totals and an empty array, so a client
// can parse it in the same way.
void cmd_sio_pc_trace(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[", id);
  debug_server_send_line("]}\n");
}

// The key is still checked although the list is empty, so a request without byte_seq gets an error
// instead of an empty window.
void cmd_sio_pc_window(int id, const char *line) {
  const int byte_seq = required(line, "byte_seq");
  if (byte_seq < 0) return debug_reply_error(id, "missing byte_seq");
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"byte_seq\":%d,\"entries\":[", id,
                        byte_seq);
  debug_server_send_line("],\"emitted\":0}\n");
}

void cmd_sio_ctrl_reg_trace(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[", id);
  debug_server_send_line("]}\n");
}

void cmd_sio_ctrl_reg_window(int id, const char *line) {
  const int byte_seq = required(line, "byte_seq");
  if (byte_seq < 0) return debug_reply_error(id, "missing byte_seq");
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"byte_seq\":%d,\"entries\":[", id,
                        byte_seq);
  debug_server_send_line("],\"emitted\":0}\n");
}

// There is no trace to clear, so the command only acknowledges.
void cmd_sio_ctrl_reg_clear(int id, const char *) {
  debug_reply_ok(id);
}
