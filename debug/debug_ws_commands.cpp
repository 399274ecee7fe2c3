// Widescreen and projection tuning: the GTE's squash, far-scenery threshold
// and dome expansion, the GPU's margin, HUD tag rectangles, backdrop margin,
// backdrop stretch and its debug gate, aspect-cone sites, UI groups,
// backdrop ring and primitive census, the game-specific background refill
// fix, and the OpenGL renderer's two wide-output switches. Settings that
// change what the guest computes refuse in a netplay match.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>

#include "core/interp_ws.h"
#include "debug/debug_files.h"
#include "debug/debug_handlers.h"
#include "debug/debug_match_guard.h"
#include "debug/debug_protocol.h"
#include "debug/debug_server_internal.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"
#include "devices/gte_ws.h"
#include "gpu/gpu_ws.h"
#include "gpu/gpu_ws_backdrop.h"
#include "gpu/gpu_ws_debug.h"
#include "gpu/gpu_ws_tarvo.h"
#include "gpu/renderers/gpu_gl_renderer.h"

namespace {

/* Absence of a key whose every value is meaningful. */
#define WS_KEEP (-123456789)

/* The header, the producer's members, then "}". */
void producer_reply(int id, size_t cap, int (*producer)(char *, int)) {
  std::string r;
  if (!debug_text_reserve(r, cap)) return debug_reply_error(id, "alloc failed");
  r.resize(cap);
  const int head = snprintf(r.data(), cap, "{\"id\":%d,\"ok\":true,", id);
  // Keeps 4 bytes back for the closing. With id 7 the header is 18 characters, so a cap of 65536
  // leaves room for 65514.
  const int room = (int)(cap - (size_t)head - 4);
  const int n = producer(r.data() + head, room);
  // The producer's answer is clamped: negative counts as nothing written, and a count at or above
  // room is cut to room - 1, leaving out the last byte for a terminator. A count of 70000 with
  // room 65514 keeps 65513 characters behind the header.
  r.resize((size_t)head + (size_t)(n < 0 ? 0 : n < room ? n : room - 1));
  // Drops a dangling comma, which the header itself leaves when the producer wrote nothing.
  if (r.back() == ',') r.pop_back();
  r += "}";
  debug_server_send_line(r.c_str());
}

const char *margin_mode(int m) {
  // -2 has to be tested before the general negative case, which would otherwise name it whole-row.
  return m == -2 ? "adaptive" : m < 0 ? "whole-row" : m == 0 ? "off" : "widen-cols";
}

}  // namespace

void cmd_ws_aspect(int id, const char *line) {
  const int num = debug_json_get_int(line, "num", -1), den = debug_json_get_int(line, "den", -1);
  // A missing key reads as -1 and fails the same test as a bad value. The check comes before the
  // match guard, so a malformed request gets this text even during a match.
  if (num < 1 || den < 1) return debug_reply_error(id, "need num>0 den>0 (4 3 = squash off)");
  if (debug_refuse_in_match(id, "ws_aspect")) return;
  gte_set_display_aspect(num, den);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"num\":%d,\"den\":%d}", id, num, den);
}

void cmd_ws_margin(int id, const char *line) {
  // -1 is a real value here, the one that clears the override, so absence needs -2.
  const int value = debug_json_get_int(line, "value", -2);
  if (value < -1) return debug_reply_error(id, "missing value (>=0 to force, -1 to clear)");
  if (debug_refuse_in_match(id, "ws_margin")) return;
  gpu_ws_set_margin_override(value);
  GpuWsDebug w{};
  gpu_ws_get_debug(&w);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"override\":%d,\"x_margin\":%d,\"activation_margin\":%d,\"active\":%d}",
                        id, value, w.x_margin, w.activation_margin, w.active);
}

void cmd_ws_hud_mode(int id, const char *line) {
  const int tag_rects = debug_json_get_int(line, "tag_rects", -1);
  if (tag_rects < 0) return debug_reply_error(id, "missing tag_rects (0|1)");
  if (debug_refuse_in_match(id, "ws_hud_mode")) return;
  gpu_ws_set_nw_hud_tag_rects(tag_rects != 0);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"tag_rects\":%d}", id, tag_rects != 0);
}

void cmd_ws_aspect_cone_site(int id, const char *line) {
  char text[32];
  if (!debug_json_get_str(line, "address", text, sizeof text) || !text[0])
    return debug_reply_error(id, "missing address");
  // Slot 0 is the site's address and slots 1 to 8 are its counters in the order of the reply's
  // keys.
  u64 v[9];
  // Read as hexadecimal with or without 0x. Text that is no number gives 0, which is then looked
  // up like any other address.
  if (!gpu_ws_get_aspect_cone_site_debug((u32)strtoul(text, nullptr, 16), v))
    return debug_reply_error(id, "aspect-cone site not configured");
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"address\":\"0x%08X\",\"calls\":%llu,\"identity_43\":%llu,"
                        "\"vanilla_keep\":%llu,\"visible_keep\":%llu,\"guard_keep\":%llu,\"hysteresis_keep\":%llu,"
                        "\"outside_reject\":%llu,\"queue_reject\":%llu}",
                        id, (u32)v[0], (unsigned long long)v[1], (unsigned long long)v[2], (unsigned long long)v[3],
                        (unsigned long long)v[4], (unsigned long long)v[5], (unsigned long long)v[6],
                        (unsigned long long)v[7], (unsigned long long)v[8]);
}

void cmd_ws_dome(int id, const char *line) {
  // Every key has a working default, so the bare command turns the expansion on at 16/9; switching
  // it off takes on set to 0.
  const int on = debug_json_get_int(line, "on", 1) != 0, num = debug_json_get_int(line, "num", 16),
            den = debug_json_get_int(line, "den", 9);
  if (debug_refuse_in_match(id, "ws_dome")) return;
  gte_ws_set_dome_expand(on, num, den);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"on\":%d,\"num\":%d,\"den\":%d}", id, on, num, den);
}

void cmd_tarvo_freshfix(int id, const char *line) {
  const int on = debug_json_get_int(line, "on", -1), validate = debug_json_get_int(line, "validate", 0);
  // Only a change passes the match guard; without the on key the command just reports, which stays
  // possible in a match.
  if (on >= 0) {
    if (debug_refuse_in_match(id, "tarvo_freshfix")) return;
    gpu_ws_tarvo_set_freshfix(on);
  }
  int total = 0, bad = -1;
  // Runs after the switch, so one request can set the fix and check it. Without validate the reply
  // carries 0 and -1.
  if (validate >= 1) total = gpu_ws_tarvo_validate(&bad);
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"freshfix\":%d,\"last_refill_cols\":%lld,\"validate_total\":%d,\"validate_bad\":%d}", id,
      gpu_ws_tarvo_freshfix_get(), (long long)gpu_ws_tarvo_refill_cols(), total, bad);
}

void cmd_ws_far_threshold(int id, const char *line) {
  // -1 could be a threshold a client wants, so absence is WS_KEEP; a client sending exactly that
  // number is treated as sending nothing.
  const int t = debug_json_get_int(line, "t", WS_KEEP);
  if (t != WS_KEEP) {
    if (debug_refuse_in_match(id, "ws_far_threshold")) return;
    gte_ws_set_far_threshold(t);
  }
  int lo = 0, hi = 0;
  u32 n = 0, far = 0;
  gte_ws_get_sz_stats(&lo, &hi, &n, &far);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"threshold\":%d,\"sz_min\":%d,\"sz_max\":%d,\"sz_n\":%u,\"sz_far\":%u}",
                        id, gte_ws_get_far_threshold(), lo, hi, n, far);
}

void cmd_ws_backdrop_margin(int id, const char *line) {
  const int m = debug_json_get_int(line, "m", WS_KEEP);
  if (m != WS_KEEP) {
    if (debug_refuse_in_match(id, "ws_backdrop_margin")) return;
    g_ws_bd_margin = m;
  }
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"margin\":%d,\"mode\":\"%s\"}", id, g_ws_bd_margin,
                        margin_mode(g_ws_bd_margin));
}

void cmd_ws_backdrop_stretch(int id, const char *line) {
  const int on = debug_json_get_int(line, "on", -1), pct = debug_json_get_int(line, "pct", -1),
            thresh = debug_json_get_int(line, "thresh", -1), mode = debug_json_get_int(line, "mode", -1);
  // The four keys are independent: each one left out, or negative, keeps its setting, so a request
  // with none of them is a plain query.
  if (on >= 0) g_ws_bd_stretch_on = on != 0;
  if (pct >= 0) g_ws_bd_stretch_pct = pct;
  if (thresh >= 0) g_ws_bd_phase_thresh = thresh;
  if (mode >= 0) g_ws_bd_phase_mode = mode;
  // Fetched once so that both bounds in the reply come from the same call. The g_bdg values are
  // read as they stand; nothing here draws with the new settings.
  const PsxWsBackdropBounds bd = interp_ws_backdrop_bounds();
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"on\":%d,\"pct\":%d,\"thresh\":%d,\"mode\":%d,\"dbg\":{\"applied\":%d,"
      "\"prims\":%d,\"wide_cur\":%d,\"base\":%d,\"wide_w\":%d,\"off\":%d,\"bd_lo\":\"%08x\","
      "\"bd_hi\":\"%08x\",\"src_lo\":\"%08x\",\"src_hi\":\"%08x\"}}",
      id, g_ws_bd_stretch_on, g_ws_bd_stretch_pct, g_ws_bd_phase_thresh, g_ws_bd_phase_mode, g_bdg_applied, g_bdg_prims,
      g_bdg_cur, g_bdg_base, g_bdg_w, g_bdg_off, bd.lo, bd.hi, g_bdg_src_lo, g_bdg_src_hi);
}

// A gate mode also turns the stretch on in phase mode, so the gate decides.
void cmd_ws_dbg_stretch(int id, const char *line) {
  const int mode = debug_json_get_int(line, "mode", -1), pct = debug_json_get_int(line, "pct", -1);
  // Start from the present gate, so a request may change one bound and keep the others.
  u32 lo = g_dbg_lo, hi = g_dbg_hi, clut = g_dbg_clut;
  debug_json_get_hex(line, "lo", &lo);
  debug_json_get_hex(line, "hi", &hi);
  debug_json_get_hex(line, "clut", &clut);
  // 0 counts as given too, so mode 0 also switches the stretch on.
  if (mode >= 0) {
    g_ws_bd_stretch_on = 1;
    g_ws_bd_phase_mode = 1;
  }
  if (pct >= 0) g_ws_bd_stretch_pct = pct;
  // Called even without a mode, to apply new bounds under the current one. clut keeps its low 16
  // bits: 17F80 becomes 7F80.
  gpu_ws_set_debug_gate(mode >= 0 ? mode : g_dbg_mode, lo, hi, (u16)clut);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"mode\":%d,\"on\":%d,\"pct\":%d,\"lo\":\"%08x\",\"hi\":\"%08x\","
                        "\"clut\":\"%04x\",\"matched\":%u,\"matched_tagged\":%u,\"applied\":%d}",
                        id, g_dbg_mode, g_ws_bd_stretch_on, g_ws_bd_stretch_pct, g_dbg_lo, g_dbg_hi, g_dbg_clut,
                        g_dbg_match_n, g_dbg_match_tagged, g_bdg_applied);
}

void cmd_ws_dome_probe(int id, const char *line) {
  const int on = debug_json_get_int(line, "on", -1), thr = debug_json_get_int(line, "thr", -1);
  if (on >= 0) gte_dome_probe(on, thr);
  constexpr int kCap = 48;
  u32 ra[kCap], n[kCap];
  s32 sz[kCap];
  const int count = gte_dome_probe_dump(ra, n, sz, kCap);
  // Insertion sort over three parallel arrays, whose entries must move together or a count would
  // end up beside another address. The strict comparison keeps ties in place: counts 3, 9, 9
  // become 9, 9, 3 with the first 9 still in front.
  for (int i = 1; i < count; ++i) /* largest count first, ties in probe order */
    for (int j = i; j > 0 && n[j] > n[j - 1]; --j) {
      std::swap(ra[j], ra[j - 1]);
      std::swap(n[j], n[j - 1]);
      std::swap(sz[j], sz[j - 1]);
    }
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"n\":%d,\"funcs\":[", id, count);
  // A row takes at most 56 characters, so 48 rows need 2688 and stay below the limit; it starts to
  // matter only if kCap grows.
  for (int i = 0; i < count && r.size() < 4016; ++i)
    debug_text_appendf(r, "%s{\"ra\":\"0x%08X\",\"n\":%u,\"max_sz\":%d}", i ? "," : "", ra[i], n[i], sz[i]);
  r += "]}";
  debug_server_send_line(r.c_str());
}

void cmd_ws_census(int id, const char *line) {
  char action[16];
  debug_json_get_str(line, "action", action, sizeof action);
  if (!strcmp(action, "on") || !strcmp(action, "off")) {
    // The text is known to be on or off here, so the second letter is enough to tell them apart.
    gpu_ws_census_set(action[1] == 'n');
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"on\":%d,\"seq\":%llu}", id, action[1] == 'n',
                          (unsigned long long)gpu_ws_census_seq());
    return;
  }
  const int start = debug_json_get_int(line, "start", -1), end = debug_json_get_int(line, "end", -1);
  if (start < 0 || end < 0) return debug_reply_error(id, "missing start/end (or action on|off)");
  std::string full;
  const char *reason = nullptr;
  if (!debug_files_resolve_key(line, "out", "psx_census.csv", &full, &reason)) return debug_reply_error(id, reason);
  const u32 rows = gpu_ws_census_dump((u32)start, (u32)end, full.c_str());
  // All ones marks a file that could not be opened; 0 rows is a valid result.
  if (rows == 0xFFFFFFFFu) return debug_reply_error(id, "census dump: cannot open file");
  char escaped[2048];
  // A path may hold backslashes or quotes, which would break the JSON if sent raw.
  debug_json_escape(escaped, sizeof escaped, full.c_str());
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"rows\":%u,\"path\":\"%s\",\"seq\":%llu}", id, rows, escaped,
                        (unsigned long long)gpu_ws_census_seq());
}

void cmd_ws_ui_groups(int id, const char *) {
  producer_reply(id, 524288, psx_ws_ui_groups_json);
}

void cmd_ws_backdrop_ring(int id, const char *) {
  producer_reply(id, 65536, psx_ws_backdrop_ring_json);
}

void cmd_gl_wide_fast(int id, const char *line) {
  const int on = debug_json_get_int(line, "on", -1);
  // A missing or negative on changes nothing, and the reply reads the renderer's own value.
  if (on >= 0) gl_renderer_set_wide_fast(on != 0);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"on\":%d}", id, gl_renderer_get_wide_fast());
}

void cmd_gl_ws_ablate(int id, const char *line) {
  const int mode = debug_json_get_int(line, "mode", -1);
  if (mode >= 0) gl_renderer_set_ws_ablate(mode);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"mode\":%d}", id, gl_renderer_get_ws_ablate());
}

void cmd_display_aspect(int id, const char *line) {
  const int num = debug_json_get_int(line, "num", -1), den = debug_json_get_int(line, "den", -1),
            adaptive = debug_json_get_int(line, "adaptive", 0) != 0;
  if (debug_refuse_in_match(id, "display_aspect")) return;
  const DebugServerHost &host = debug_host();
  // A host without this hook gets the same error as one that rejects the aspect. Missing num or
  // den arrive there as -1, so the range check is left to the host.
  if (!host.display_aspect || !host.display_aspect(num, den, adaptive))
    return debug_reply_error(id, "invalid display aspect (4:3 through 32:9)");
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"num\":%d,\"den\":%d,\"adaptive\":%d}", id, num, den, adaptive);
}

void cmd_ws_nw(int id, const char *line) {
  const int on = debug_json_get_switch(line, "on");
  if (on >= 0 && debug_refuse_in_match(id, "ws_nw")) return;
  const DebugServerHost &host = debug_host();
  // Called for queries as well: a negative on is passed through to the host, whose answer is
  // reported as the present state.
  const int now = host.native_wide ? host.native_wide(on) : 0;
  GpuWsDebug w{};
  gpu_ws_get_debug(&w);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"native_wide\":%d,\"mode\":%d,\"nw_extra\":%d}", id, now, w.mode,
                        w.nw_extra);
}
