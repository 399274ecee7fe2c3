// What the host front end keeps and switches for the debug server: the
// scanline overlay, turbo loads, the loading edges and the presents it saw.
#include <math.h>

#include <string>

#include "core/fntrace.h"
#include "debug/debug_handlers.h"
#include "debug/debug_match_guard.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server_internal.h"
#include "debug/debug_text.h"
#include "media/cdrom.h"

namespace {

#define LOAD_TRANSITIONS_HELD 512

// The bound check lets a kind outside the table, 4 or more, print as "?" instead of reading past
// the array.
const char *present_kind(u8 kind) {
  static const char *const kNames[] = {"blank", "native43", "wide", "canonical"};
  return kind < sizeof kNames / sizeof kNames[0] ? kNames[kind] : "?";
}

}  // namespace

// Both sets and queries the overlay. A missing or negative "on" is passed as -1 and a "pct"
// outside 0..100 as -1.0, while on_now and strength bring back what the hook reports. Without a
// hook both are answered as 0.
void cmd_scanline(int id, const char *line) {
  const int on = debug_json_get_int(line, "on", -1), pct = debug_json_get_int(line, "pct", -1);
  int on_now = 0;
  double strength = 0;
  const DebugServerHost &host = debug_host();
  if (host.scanlines)
    host.scanlines(on < 0 ? -1 : on != 0, pct >= 0 && pct <= 100 ? pct / 100.0 : -1.0, &on_now, &strength);
  // Rounding matters because the percentage went through a fraction: 29 becomes 0.29, and 0.29 *
  // 100.0 falls just under 29, so a plain cast would report 28.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"scanlines\":%d,\"strength_pct\":%d}", id, on_now,
                        (int)lround(strength * 100.0));
}

void cmd_turbo_loads(int id, const char *line) {
  int enabled = 0;
  uint64_t frames = 0;
  const int set = debug_json_get_int(line, "n", -1);
  /* The post-load boost of turbo loads shortens the drive's delays. */
  if ((set == 0 || set == 1) && debug_refuse_in_match(id, "turbo_loads")) return;
  const DebugServerHost &host = debug_host();
  if (host.turbo_loads) host.turbo_loads(set, &enabled, &frames);
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"enabled\":%d,\"load_active\":%d,\"game_started\":%d,"
      "\"turbo_frames\":%llu}\n",
      id, enabled, cdrom_load_in_progress() ? 1 : 0, fntrace_is_game_started() ? 1 : 0, (unsigned long long)frames);
}

// Sends its reply in pieces, the head, then one piece for each edge, then the tail, so no buffer
// has to hold the whole list. There must be no early return between the head and the tail.
void cmd_load_transitions(int id, const char *line) {
  const int count = debug_json_get_clamped(line, "count", 128, 1, LOAD_TRANSITIONS_HELD);
  const DebugServerHost &host = debug_host();
  const uint64_t total = host.load_transition_total ? host.load_transition_total() : 0;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"edges\":[", id, (unsigned long long)total);
  int emitted = 0;
  // Starts at the newest count records: a total of 600 with a count of 128 covers 472 to 599. The
  // comparison comes first because the subtraction is unsigned and would wrap for a smaller total.
  for (uint64_t s = total > (uint64_t)count ? total - (uint64_t)count : 0; s < total && host.load_transition; s++) {
    DebugLoadTransition e{};
    // Records the hook cannot supply are skipped, so the commas follow emitted and not s.
    if (!host.load_transition(s, &e)) continue;
    debug_server_send_fmt("%s{\"seq\":%llu,\"frame\":%u,\"host_ms\":%u,\"read\":%u,\"load\":%u,\"turbo\":%u,"
                          "\"load_run\":%u}",
                          emitted++ ? "," : "", (unsigned long long)s, e.frame, e.host_ms, e.read, e.load, e.turbo,
                          e.load_run);
  }
  debug_server_send_line("]}\n");
}

// Builds the whole reply in one string, budgeting 112 bytes an event plus 96: the default of 300
// events reserves 33696 bytes.
void cmd_present_ring(int id, const char *line) {
  const int n = debug_json_get_clamped(line, "n", 300, 1, 4096);
  const DebugServerHost &host = debug_host();
  const uint64_t total = host.present_total ? host.present_total() : 0;
  const size_t cap = (size_t)n * 112 + 96;
  std::string r;
  if (!debug_text_reserve(r, cap)) return debug_reply_error(id, "alloc failed");
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"events\":[", id, (unsigned long long)total);
  int emitted = 0;
  // Runs from oldest to newest and stops within 32 bytes of the budget, so if space runs short it
  // is the newest events that are left out.
  for (uint64_t s = total > (uint64_t)n ? total - (uint64_t)n : 0; s < total && host.present_record && r.size() < cap - 32;
       s++) {
    DebugPresentRecord e{};
    if (!host.present_record(s, &e)) continue;
    // An event is a bare array to keep it short, so its fields are known by position alone;
    // reordering them breaks clients.
    debug_text_appendf(r, "%s[%llu,%u,\"%s\",%u,%u,%u,%u,%u,%u,%d,%u,%u,%u]", emitted++ ? "," : "",
                       (unsigned long long)s, e.frame, present_kind(e.kind), e.present_width, e.source_width,
                       e.frame_height, e.game_mode, e.native_43, e.fallback, e.frames_since_tag, e.wide_offset,
                       e.gte_vertices, e.overhead);
  }
  r += "]}";
  debug_server_send_line(r.c_str());
}
