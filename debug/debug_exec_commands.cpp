// Liveness, execution control, save states and the two views into other
// subsystems (game options, text translation).
#include <stdio.h>
#include <string.h>

#include <string>

#include "config/game_options.h"
#include "core/fntrace.h"
#include "core/memory.h"
#include "core/psx_netplay_hooks.h"
#include "debug/debug_dispatch.h"
#include "debug/debug_events.h"
#include "debug/debug_frame_gate.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server.h"
#include "debug/debug_server_internal.h"
#include "mods/text_xlate.h"
#include "netplay/psx_netplay.h"
#include "snapshots/savestate_requests.h"

namespace {

// The gate is read at the time of the reply, so pause, continue, step and run-to answer with the
// state after their change. They must therefore change the gate before calling this.
void reply_gate(int id) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%llu,\"paused\":%s,\"run_to\":%llu}", id,
                        (unsigned long long)debug_server_frame_count(), frame_gate_held() ? "true" : "false",
                        (unsigned long long)frame_gate_target());
}

}  // namespace

void cmd_synth_recurse(int, const char *) {}

// Reports counters without changing them; waiting events are counted here but stay queued.
void cmd_ping(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%llu,\"dispatch_miss_total\":%llu,"
                        "\"dispatch_miss_unique\":%d,\"segment_miss_total\":%llu,\"events_pending\":%zu,"
                        "\"events_dropped\":%llu,\"tcp_send_stall_ms\":%llu,\"tcp_clients_dropped\":%llu}",
                        id, (unsigned long long)debug_server_frame_count(),
                        (unsigned long long)debug_unknown_dispatch_total(), (int)debug_unknown_dispatch_unique(),
                        (unsigned long long)psx_segment_miss_total(), debug_events_pending(),
                        (unsigned long long)debug_events_dropped(), (unsigned long long)debug_server_get_tcp_stall_ms(),
                        (unsigned long long)debug_server_get_tcp_drops());
}

void cmd_frame(int id, const char *) {
  reply_gate(id);
}

void cmd_quit(int id, const char *) {
  // The reply is handed over before the quit is requested, so the client gets its answer.
  debug_reply_ok(id);
  debug_server_quit_after_reply();
}

void cmd_pause(int id, const char *) {
  frame_gate_pause();
  reply_gate(id);
}

void cmd_continue(int id, const char *) {
  frame_gate_continue();
  reply_gate(id);
}

void cmd_step(int id, const char *line) {
  const int frames = debug_json_get_int(line, "frames", 1);
  // Checked before the cast, which would turn -1 into a step of 4,294,967,295 frames.
  if (frames < 1) return debug_reply_error(id, "frames must be positive");
  frame_gate_step((uint32_t)frames);
  reply_gate(id);
}

void cmd_run_to_frame(int id, const char *line) {
  uint64_t frame = 0;
  // Read as 64 bits to match the frame counter, so large frame numbers are not cut.
  if (!debug_json_get_u64(line, "frame", &frame)) return debug_reply_error(id, "missing frame");
  if (!frame_gate_run_to(frame)) return debug_reply_error(id, "frame already reached");
  reply_gate(id);
}

void cmd_savestate(int id, const char *line) {
  const int slot = debug_json_get_int(line, "slot", -1);
  char op[16];
  if (slot < 0) return debug_reply_error(id, "missing slot");
  if (!debug_json_get_str(line, "op", op, sizeof op) || !op[0]) return debug_reply_error(id, "missing op");
  const bool save = strcmp(op, "save") == 0;
  // Past this test op is exactly "save" or "load", which is why the reply can echo it without
  // escaping.
  if (!save && strcmp(op, "load") != 0) return debug_reply_error(id, "op must be save|load");
  int ok;
  // During netplay the request goes through the netplay layer instead of straight to the save
  // states, and a guest is refused before anything is requested.
  if (psx_netplay_active()) {
    if (!psx_netplay_is_host()) return debug_reply_error(id, "savestate refused (netplay guest; host-only)");
    ok = save ? psx_netplay_request_save(slot) : psx_netplay_request_load(slot);
  } else {
    ok = save ? savestate_request_save(slot) : savestate_request_load(slot);
  }
  if (!ok)
    return debug_reply_error(
        id, "savestate request refused (LLE run cannot load states; check slot / configuration / netplay host)");
  // This confirms that the request was accepted, not that the state has been written or loaded;
  // cmd_savestate_status reports on that.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"op\":\"%s\",\"slot\":%d}", id, op, slot);
}

void cmd_savestate_status(int id, const char *) {
  char status[256];
  // The text is spliced in after a comma and inside the reply's braces, so it has to be bare JSON
  // members and not empty.
  savestate_status_json(status, sizeof status);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,%s}", id, status);
}

void cmd_game_options(int id, const char *) {
  char go[3072];
  // The empty string set here lets the reply fall back to {} if the call writes nothing.
  go[0] = 0;
  game_options_debug_json(go, sizeof go, psx_read_byte); /* whole fields only when cut */
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"go\":%s}", id, go[0] ? go : "{}");
}

void cmd_xlate(int id, const char *line) {
  char sub[32];
  // A missing or empty sub asks for the stats report and is not an error.
  if (!debug_json_get_str(line, "sub", sub, sizeof sub) || !sub[0]) snprintf(sub, sizeof sub, "stats");
  std::string buf(1u << 20, '\0');
  const int n = text_xlate_debug_json(sub, buf.data(), (int)buf.size());
  if (n < 0) return debug_reply_error(id, "translation layer gave no report");
  // A length equal to the buffer size is refused too, since the terminator needs a byte: 1,048,575
  // characters fit and 1,048,576 do not. Refusing keeps cut-off JSON out of the reply.
  if (n >= (int)buf.size()) return debug_reply_error(id, "translation report does not fit the reply");
  buf.resize((size_t)n);
  // A report of length 0 is sent as null, because an empty value would break the JSON.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"xlate\":%s}", id, buf.empty() ? "null" : buf.c_str());
}
