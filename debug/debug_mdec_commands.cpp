// The MDEC decoder, its event ring, and the movie-skipping state.
#include <string>
#include <vector>

#include "core/psx_irq_check_diag.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server_internal.h"
#include "debug/debug_text.h"
#include "devices/mdec.h"
#include "devices/mdec_diag.h"
#include "devices/sio.h"
#include "media/cdrom.h"

namespace {

// The name is found by position, so the table must keep the order of the decoder's event numbers.
// Kind 0 and a kind past the end both read as unknown, which keeps the lookup inside the table.
const char *event_kind(u32 kind) {
  static const char *const kNames[] = {"unknown",      "reset",       "ctrl_write",    "cmd_begin",
                                       "cmd_done",     "decode_done", "dma_in_start",  "dma_in_end",
                                       "dma_out_start", "dma_out_end", "output_drained", "read_underflow"};
  return kind < sizeof kNames / sizeof kNames[0] ? kNames[kind] : "unknown";
}

}  // namespace

// The reply is a snapshot of the decoder. Its trace_total is the same running total that bounds
// the window in cmd_mdec_trace, so a client can poll it here and then ask there for the newer
// events alone.
void cmd_mdec_state(int id, const char *) {
  MdecDebugState m{};
  mdec_debug_get_state(&m);
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"command\":\"0x%08X\",\"expected_halfwords\":%u,\"input_count\":%u,\"output_size\":%u,"
      "\"output_pos\":%u,\"output_depth\":%u,\"output_signed\":%u,\"output_bit15\":%u,\"busy\":%u,\"input_full\":%u,"
      "\"enable_dma_in\":%u,\"enable_dma_out\":%u,\"last_status\":\"0x%08X\",\"decode_macroblocks\":%u,"
      "\"decode_blocks\":%u,\"decode_stop_reason\":%u,\"decode_input_pos\":%u,\"decode_input_end\":%u,"
      "\"dma_in_words\":%u,\"dma_out_words\":%u,\"dma_read_underflows\":%u,\"trace_total\":%llu}",
      id, m.command, m.expected_halfwords, m.input_count, m.output_size, m.output_pos, m.output_depth, m.output_signed,
      m.output_bit15, m.busy, m.input_full, m.enable_dma_in, m.enable_dma_out, m.last_status, m.decode_macroblocks,
      m.decode_blocks, m.decode_stop_reason, m.decode_input_pos, m.decode_input_end, m.dma_in_words, m.dma_out_words,
      m.dma_read_underflows, (unsigned long long)mdec_debug_get_event_total());
}

// Sends the events of the half-open window seq_lo to seq_hi, cut first to what the ring still
// holds and then to count entries.
void cmd_mdec_trace(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 256, 1, (int)MDEC_DEBUG_EVENT_RING);
  const u64 total = mdec_debug_get_event_total();
  // The ring keeps the last MDEC_DEBUG_EVENT_RING events. With ten more than that logged, sequence
  // numbers 0 to 9 are overwritten and the oldest is 10.
  const u64 oldest = total > MDEC_DEBUG_EVENT_RING ? total - MDEC_DEBUG_EVENT_RING : 0;
  // Without bounds the window is the last 256 events: a total of 1000 gives 744 to 1000. A larger
  // count does not widen it; that takes seq_lo.
  u64 lo = total > 256 ? total - 256 : 0, hi = total;
  debug_json_get_u64(line, "seq_lo", &lo);
  debug_json_get_u64(line, "seq_hi", &hi);
  // Both clamps come after the client's bounds are read, so neither end can point outside the
  // ring. They may leave lo at or above hi, which the copy below treats as an empty window.
  if (hi > total) hi = total;
  if (lo < oldest) lo = oldest;
  std::vector<MdecEvent> events;
  std::string r;
  // Both buffers are reserved before they are filled, so a lack of memory becomes an error reply.
  if (!debug_text_reserve(events, (size_t)count) || !debug_text_reserve(r, (size_t)count * 384 + 256))
    return debug_reply_error(id, "oom");
  events.resize((size_t)count);
  const u32 n = lo < hi ? mdec_debug_copy_events(lo, hi, events.data(), (u32)count) : 0;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,\"entries\":[",
                     id, (unsigned long long)total, (unsigned long long)oldest, (unsigned long long)lo,
                     (unsigned long long)hi);
  u32 emitted = 0;
  // The text stops growing near its reserve: a count of 256 reserves 98560 bytes and adds no entry
  // once 98176 are used. The reply can therefore hold fewer entries than were copied, and emitted
  // gives the number written.
  for (u32 i = 0; i < n && r.size() < (size_t)count * 384 - 128; i++, emitted++) {
    const MdecEvent &e = events[i];
    debug_text_appendf(r,
                       "%s{\"seq\":%llu,\"frame\":%u,\"kind\":\"%s\",\"value\":\"0x%08X\",\"command\":\"0x%08X\","
                       "\"input_count\":%u,\"expected_halfwords\":%u,\"output_size\":%u,\"output_pos\":%u,"
                       "\"macroblocks\":%u,\"blocks\":%u,\"stop_reason\":%u,\"underruns\":%u}",
                       i ? "," : "", (unsigned long long)e.seq, e.frame, event_kind(e.kind), e.value, e.command,
                       e.input_count, e.expected_halfwords, e.output_size, e.output_pos, e.macroblocks, e.blocks,
                       e.stop_reason, e.underruns);
  }
  debug_text_appendf(r, "],\"emitted\":%u}", emitted);
  debug_server_send_line(r.c_str());
}

void cmd_mdec_trace_clear(int id, const char *) {
  mdec_debug_clear();
  debug_reply_ok(id);
}

void cmd_fmv_state(int id, const char *) {
  int enabled = 0, no_xa_hold = 0;
  uint32_t table = 0, movie = 0;
  const char *path = "(null)";
  const DebugServerHost &host = debug_host();
  // The host may supply no callback; the defaults above then stand and the reply is still well
  // formed.
  if (host.fmv_config) host.fmv_config(&enabled, &table, &movie, &no_xa_hold, &path);
  char escaped[1024];
  // The callback can also set the path to null, hence the second test. Escaping keeps quotes and
  // backslashes in a path from breaking the JSON.
  debug_json_escape(escaped, sizeof escaped, path ? path : "(null)");
  MdecDebugState m{};
  mdec_debug_get_state(&m);
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"config_path\":\"%s\",\"auto_skip_fmv\":%d,\"fmv_skip_no_xa_hold\":%d,"
      "\"fmv_skip_total_table\":\"0x%08X\",\"fmv_skip_movie_id\":\"0x%08X\",\"mdec_decode_count\":%u,"
      "\"mdec_decode_macroblocks\":%u,\"mdec_dma_out_words\":%u,\"xa_stream_active\":%d,\"cd_dataready_fires\":%llu,"
      "\"cd_irq_delivered\":%llu,\"pad1\":\"0x%04X\"}",
      id, escaped, enabled, no_xa_hold, table, movie, mdec_get_decode_count(), m.decode_macroblocks, m.dma_out_words,
      (int)cdrom_xa_stream_active(), (unsigned long long)cdrom_get_dataready_fires(),
      (unsigned long long)g_irq_check_diag.cdrom_deliver, sio_get_pad_buttons());
}
