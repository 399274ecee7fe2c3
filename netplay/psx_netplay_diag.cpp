/*
 * Reports a match's health and drives its test script. The tick step samples the session's
 * statistics and writes them as JSON lines, one summary and then a status per interval, to a file
 * tied to one session. Digest lines go to a separate log that is opened on first use and stays
 * open. Script text is parsed into one shared table; the pad is looked up there by tick, and saves
 * and loads are requested from it when their tick finishes. Options are cached on first use, so
 * changing one later has no effect here.
 */
#include "netplay/psx_netplay_diag.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/host_options.h"
#include "core/memory.h"
#include "net/vosk_ice_agent.h"
#include "util/host_clock.h"
#include "netplay/psx_netplay_state.h"
#include "util/psx_log.h"

namespace {

struct DiagSnapshot {
  char transport[24] = "off";
  int32_t max_players = 0, player_count = 0, configured = 0;
} s_snapshot;

// State of the health file. `session` holds the session_count the file was opened for, `last_ms`
// is 0 while no write time is held, and `interval_ms` is 0 until first computed.
struct DiagFile {
  FILE *file = nullptr;
  uint32_t session = 0;
  bool summary = false;
  uint64_t last_ms = 0;
  bool dirs = false;
  uint32_t interval_ms = 0;
} s_file;

constexpr const char *kDiagPath = "saves/netplay/net_diag.jsonl";

uint32_t diag_interval_ms() {
  if (s_file.interval_ms) return s_file.interval_ms;
  // Whole milliseconds, rounded down: 30 Hz gives 33 ms.
  return s_file.interval_ms = uint32_t(1000 / psx_host_options()->net_diag_hz);
}

bool diag_enabled() {
  static const int on = psx_host_options()->net_diag ? 1 : 0;
  return on != 0;
}

// The match script's table.
enum ScriptKind { SCRIPT_PAD, SCRIPT_SAVE, SCRIPT_LOAD };
struct ScriptEntry {
  uint32_t tick;
  int kind;
  uint32_t value;
  bool fired;  // saves and loads run once (a load starts the ticks again)
};
constexpr int kScriptMax = 256;
ScriptEntry s_script[kScriptMax];
int s_script_count;
bool s_script_has_pad;
int s_script_read;  // 0 unread, 1 read

void read_script_once() {
  if (s_script_read) return;
  // Set before the file is opened, so an unreadable script is reported once and not tried again on
  // every tick.
  s_script_read = 1;
  const char *path = psx_host_options()->net_script;
  if (!*path) return;
  FILE *f = std::fopen(path, "rb");
  if (!f) {
    psx_log(PSX_LOG_ERROR, "morvathen: netplay script %s cannot be read; ignored\n", path);
    return;
  }
  std::string text;
  char buf[4096];
  // Reading stops once the text holds 1 MiB, which is 256 full buffers; what follows is not
  // parsed.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (1u << 20);) text.append(buf, n);
  std::fclose(f);
  PsxError err;
  // A failed parse leaves the table empty, so one bad line drops the whole script and not just
  // that line.
  if (!psx_netplay_script_parse(text.c_str(), nullptr, &err))
    psx_log(PSX_LOG_WARN, "morvathen: netplay script %s: %s; ignored\n", path, err.text);
}

FILE *digest_log() {
  // The initialiser runs on the first call only. Mode "w" empties a log left by an earlier run,
  // and a failed open is kept as null, so its error is logged once.
  static FILE *f = [] {
    const char *path = psx_host_options()->net_digest_log;
    FILE *out = *path ? std::fopen(path, "w") : nullptr;
    if (*path && !out) psx_log(PSX_LOG_ERROR, "morvathen: netplay digest log %s cannot be written\n", path);
    return out;
  }();
  return f;
}

const char *transport_label() {
  return g_np.ice ? "ice" : "lan";
}

constexpr uint32_t kIceConnected = 3, kIceCompleted = 4, kIceFailed = 5;

// The connection's path as both lines give it, with its NAT class and the
// two candidates escaped.
struct IcePath {
  // `path` may point into the VoskSessionStats given to ice_path_of, so an IcePath must not
  // outlive those statistics.
  const char *state, *path, *nat;
  int turn;
  char local[120], remote[120];
};

IcePath ice_path_of(const VoskSessionStats &st) {
  IcePath p{};
  const char *name = g_np.ice ? vosk_ice_state_name(int32_t(st.ice_state)) : nullptr;
  p.state = name ? name : "idle";
  // The order matters: a failed state wins over a path name still present in the statistics, and
  // the state decides between "unknown" and "pending" only when no name is given.
  if (!g_np.ice)
    p.path = "lan";
  else if (st.ice_state == kIceFailed)
    p.path = "failed";
  else if (st.ice_path[0])
    p.path = st.ice_path;
  else
    p.path = st.ice_state == kIceConnected || st.ice_state == kIceCompleted ? "unknown" : "pending";
  p.nat = g_np.ice ? np_diag_ice_nat(p.path) : "lan";
  p.turn = g_np.ice && st.ice_state != kIceFailed && !std::strcmp(st.ice_path, "relay");
  // The limit does not count the terminator: 118 characters and the final zero take 119 of the 120
  // bytes.
  np_diag_json_escape(g_np.ice ? st.ice_local : "", p.local, 118);
  np_diag_json_escape(g_np.ice ? st.ice_remote : "", p.remote, 118);
  return p;
}

// Over ICE the file's first line waits for the path (or a connected or
// failed state).
bool summary_may_start(const VoskSessionStats &st) {
  if (!g_np.ice) return true;
  if (st.ice_state == kIceFailed || st.ice_state == kIceConnected || st.ice_state == kIceCompleted) return true;
  // The summary is written once per file, so starting on a placeholder path would leave that
  // placeholder in it for good.
  return st.ice_path[0] && std::strcmp(st.ice_path, "pending") && std::strcmp(st.ice_path, "unknown");
}

void write_summary(uint64_t now, const VoskSessionStats &st) {
  char bind[80], peer[80], stun[140], turn[140];
  np_diag_json_escape(g_np.bind, bind, 78);
  np_diag_json_escape(g_np.peer, peer, 78);
  NpIceSettings ice{};
  if (g_np.ice) np_ice_settings(&ice);
  np_diag_json_escape(ice.stun_host, stun, 138);
  np_diag_json_escape(ice.turn_host, turn, 138);
  const IcePath p = ice_path_of(st);
  std::fprintf(s_file.file,
               "{\"type\":\"summary\",\"t_ms\":%u,\"match\":\"%s\",\"lobby_server\":\"\",\"lobby_id\":\"\",\"is_host\":%d,"
               "\"slot\":%d,\"session_id\":%u,\"input_delay\":%d,\"force_input_relay\":%d,\"transport\":\"%s\","
               "\"bind\":\"%s\",\"peer\":\"%s\",\"turn_configured\":%d,\"stun_host\":\"%s\",\"stun_port\":%u,"
               "\"turn_host\":\"%s\",\"turn_port\":%u,\"ice_state\":\"%s\",\"ice_path\":\"%s\",\"ice_nat\":\"%s\","
               "\"ice_local\":\"%s\",\"ice_remote\":\"%s\"}\n",
               unsigned(now), g_np.route_label[0] ? g_np.route_label : "unknown", g_np.is_host, g_np.local_slot,
               g_np.session_id, g_np.delay, g_np.force_input_relay, transport_label(), bind, peer, ice.have_turn ? 1 : 0,
               stun, unsigned(ice.stun_port), turn, unsigned(ice.turn_port), p.state, p.path, p.nat, p.local, p.remote);
}

void write_status(uint64_t now, const VoskSessionStats &st) {
  // The name may come back null for a stall value without one; the line then says "unknown".
  const char *stall = vosk_admit_stall_name(st.stall);
  const IcePath p = ice_path_of(st);
  std::fprintf(s_file.file,
               "{\"t_ms\":%u,\"slot\":%d,\"transport\":\"%s\",\"ice_state\":\"%s\",\"ice_path\":\"%s\","
               "\"ice_nat\":\"%s\",\"turn\":%d,\"ice_local\":\"%s\",\"ice_remote\":\"%s\",\"running\":%d,\"sim_tick\":%u,"
               "\"frames_finished\":%u,\"delay\":%u,\"stall\":\"%s\",\"stall_ms\":%u,\"stall_max_ms\":%u,"
               "\"stall_streaks\":%u,\"consec_stalls\":%u,\"admit_ok\":%u,\"remote_lead\":%d,\"remote_wire\":%u,"
               "\"peer_rx_age_ms\":%llu,\"peer_gone\":%d,\"desync\":%d,\"desync_tick\":%u,\"state_busy\":%d,"
               "\"state_op\":%u,\"pkts_rx\":%u,\"input_sends\":%u}\n",
               unsigned(now), g_np.local_slot, transport_label(), p.state, p.path, p.nat, p.turn, p.local, p.remote,
               int(st.running), st.sim_tick, g_np.frames_finished, unsigned(st.delay), stall ? stall : "unknown",
               st.stall_ms, st.stall_max_ms, st.stall_streaks, st.consec_stalls, st.admit_ok, st.remote_lead,
               st.remote_wire, (unsigned long long)st.peer_rx_age_ms, int(st.peer_gone), int(st.desync), st.desync_tick,
               int(st.state_busy), unsigned(st.state_op), st.pkts_rx, st.input_sends);
}

}  // namespace

extern "C" {

int np_delay_sync_diag_enabled(void) {
  static const int on = [] {
    const PsxHostOptions *o = psx_host_options();
    // A negative value means the first switch is unset and the second decides. An explicit 0 still
    // wins: 0 and 1 give off, -1 and 1 give on.
    return (o->net_delay_sync_diag >= 0 ? o->net_delay_sync_diag : o->net_starvation_diag) ? 1 : 0;
  }();
  return on;
}

void psx_netplay_diag_set_snapshot(const char *transport, int32_t max_players, int32_t player_count) {
  // A null transport is stored as "off", and a label longer than 23 characters is cut to fit.
  std::snprintf(s_snapshot.transport, sizeof s_snapshot.transport, "%s", transport ? transport : "off");
  s_snapshot.max_players = max_players;
  s_snapshot.player_count = player_count;
  s_snapshot.configured = 1;
}

int32_t psx_netplay_diag_snapshot(char *buf, size_t size, int32_t *max_players, int32_t *player_count) {
  if (buf && size) std::snprintf(buf, size, "%s", s_snapshot.transport);
  if (max_players) *max_players = s_snapshot.max_players;
  if (player_count) *player_count = s_snapshot.player_count;
  return s_snapshot.configured;
}

const char *np_diag_ice_nat(const char *ice_path) {
  // A missing path counts as one still being found, while a name outside the table below ends as
  // "unknown".
  if (!ice_path || !*ice_path || !std::strcmp(ice_path, "pending")) return "pending";
  static const struct {
    const char *path, *nat;
  } kClasses[] = {{"failed", "failed"}, {"relay", "turn"}, {"srflx", "stun"}, {"prflx", "stun"}, {"host", "host"}};
  for (const auto &c : kClasses)
    if (!std::strcmp(ice_path, c.path)) return c.nat;
  return "unknown";
}

// `out` must have room for limit + 1 bytes, as the terminator is written after the limit. A null
// `in` gives an empty string.
void np_diag_json_escape(const char *in, char *out, size_t limit) {
  size_t n = 0;
  for (const char *p = in ? in : ""; *p; ++p) {
    const unsigned char c = (unsigned char)*p;
    if (c >= 1 && c <= 31) continue;
    const size_t need = (c == '"' || c == '\\') ? 2 : 1;
    // An escaped character goes in whole or not at all, so the text never ends in a lone
    // backslash. With limit 3, ab" needs 4 characters and comes out as ab.
    if (n + need > limit) break;
    if (need == 2) out[n++] = '\\';
    out[n++] = char(c);
  }
  out[n] = '\0';
}

void psx_netplay_diag_tick(void) {
  if (!diag_enabled() || !g_np.started || !g_np.session) return;
  VoskSessionStats st{};
  vosk_session_get_stats(g_np.session, &st);
  if (!s_file.summary && !summary_may_start(st)) return;
  const uint64_t now = psx_host_mono_ms();
  // The interval applies only after the summary is out, so the first lines do not wait for it.
  if (s_file.last_ms && s_file.summary && now - s_file.last_ms < diag_interval_ms()) return;
  // 0 is reserved for "no write yet", so a clock reading of 0 is stored as 1.
  s_file.last_ms = now ? now : 1;
  if (!s_file.dirs) {
    s_file.dirs = true;
    mkdir("saves", 0755);
    mkdir("saves/netplay", 0755);
  }
  // A changed session_count closes the old file, and the "w" open below then empties it, so the
  // file holds the latest session's lines only.
  if (s_file.file && s_file.session != g_np.session_count) psx_netplay_diag_close();
  if (!s_file.file) {
    s_file.file = std::fopen(kDiagPath, "w");
    if (!s_file.file) return;
    // Line buffering hands each finished JSON line to the system at its newline, so the file can
    // be followed during a match. setvbuf has to come before the first write to the stream.
    setvbuf(s_file.file, nullptr, _IOLBF, 4096);
    s_file.summary = false;
    s_file.session = g_np.session_count;
    psx_log(PSX_LOG_INFO, "psx_netplay: diag writing %s (PSX_NET_DIAG_HZ interval %ums)\n", kDiagPath,
            diag_interval_ms());
  }
  if (!s_file.summary) {
    write_summary(now, st);
    s_file.summary = true;
  }
  write_status(now, st);
}

// May be called with no file open. Clearing `summary` and `last_ms` makes the next file begin with
// its own summary; the directory flag and the interval are kept, as they do not depend on the
// session.
void psx_netplay_diag_close(void) {
  if (s_file.file) std::fclose(s_file.file);
  s_file.file = nullptr;
  s_file.summary = false;
  s_file.last_ms = 0;
}

void psx_netplay_diag_frame_digest(uint32_t tick, uint32_t core) {
  FILE *f = digest_log();
  if (!f) return;
  // A line the file did not take is said: a gap in the log is then no mystery.
  if (std::fprintf(f, "sim=%u core=%08x\n", tick, core) < 0 || std::fflush(f) != 0) {
    psx_log(PSX_LOG_ERROR, "morvathen: netplay digest log lost sim=%u (%s)\n", tick, std::strerror(errno));
    std::clearerr(f);
  }
}

void psx_netplay_diag_plant_desync(uint32_t tick) {
  static const long when = psx_host_options()->net_plant_desync;
  // A negative option turns this off, which leaves tick 0 usable as a real choice.
  if (when < 0 || uint32_t(when) != tick) return;
  u8 *ram = memory_get_ram_ptr();
  if (!ram) return;
  // XOR with a non-zero mask changes the byte whatever it held, and a second flip would restore
  // it. np_emit_frame_commit calls this before it takes the digest, so the change is in RAM when
  // this tick is digested.
  ram[memory_get_ram_bytes() - 1] ^= 0x5A;
  psx_log(PSX_LOG_INFO, "morvathen: netplay planted desync at sim=%u (one RAM byte flipped on this seat)\n", tick);
}

// Replaces the whole table, including the fired marks. On failure the table is left empty, `lines`
// is not written and `err` has the reason.
int psx_netplay_script_parse(const char *text, int *lines, PsxError *err) {
  s_script_count = 0;
  s_script_has_pad = false;
  int line_no = 0;
  for (const char *p = text ? text : ""; *p;) {
    const char *end = std::strchr(p, '\n');
    std::string line(p, end ? size_t(end - p) : std::strlen(p));
    p = end ? end + 1 : p + line.size();
    ++line_no;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    unsigned long tick = 0, value = 0;
    char word[8] = {0}, tail = 0;
    char value_text[16] = {0};
    // The last %c is there to catch a fourth word: "10 pad 8 x" gives 4 and is refused. The blank
    // before it skips trailing spaces and a carriage return, so CRLF files still give 3.
    const int got = std::sscanf(line.c_str(), " %lu %7s %15s %c", &tick, word, value_text, &tail);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;  // blank or comment
    char *vend = nullptr;
    const bool pad = !std::strcmp(word, "pad");
    // The base depends on the word: "pad 10" is 0x10, that is 16, while "save 10" is slot 10.
    value = std::strtoul(value_text, &vend, pad ? 16 : 10);
    // The whole value must be digits: for "save 3x" the conversion stops at the x and the line is
    // refused. Pad words fit 16 bits and slots run from 0 to 11.
    const bool ok = got == 3 && vend && !*vend && tick <= 0xFFFFFFFFul &&
                    (pad ? value <= 0xFFFF : (!std::strcmp(word, "save") || !std::strcmp(word, "load")) && value <= 11);
    // The table takes 256 entries; one more refuses the whole script instead of cutting it short.
    if (!ok || s_script_count == kScriptMax) {
      if (s_script_count == kScriptMax)
        psx_error_set(err, "more than %d lines", kScriptMax);
      else
        psx_error_set(err, "line %d is not \"<tick> pad <hex>\", \"<tick> save <slot>\" or \"<tick> load <slot>\"",
                      line_no);
      s_script_count = 0;
      s_script_has_pad = false;
      return 0;
    }
    ScriptEntry &e = s_script[s_script_count++];
    e.tick = uint32_t(tick);
    e.kind = pad ? SCRIPT_PAD : !std::strcmp(word, "save") ? SCRIPT_SAVE : SCRIPT_LOAD;
    e.value = uint32_t(value);
    e.fired = false;
    if (pad) s_script_has_pad = true;
  }
  // Marks the table as read, so that read_script_once does not later replace text parsed directly
  // through this call.
  s_script_read = 1;
  if (lines) *lines = s_script_count;
  return 1;
}

// Looks the pad up from the table alone and keeps no state between calls, so a tick asked for
// again gets the same word. Before the first pad line's tick the answer is still 1, with the
// neutral pad.
int psx_netplay_script_pad(uint32_t tick, PsxNetPad *pad) {
  read_script_once();
  if (!s_script_has_pad || !pad) return 0;
  *pad = PsxNetPad PSX_NET_PAD_NEUTRAL;
  pad->analog = 0;
  uint32_t best = 0;
  bool found = false;
  for (int i = 0; i < s_script_count; ++i) {
    const ScriptEntry &e = s_script[i];
    // The latest entry not after `tick` wins, whatever the order of the lines; of two with the
    // same tick, the lower line wins. With 10 pad 8 and 20 pad 4000, tick 15 gives 0x0008 and tick
    // 20 gives 0x4000.
    if (e.kind != SCRIPT_PAD || e.tick > tick || (found && e.tick < best)) continue;
    best = e.tick;
    found = true;
    pad->buttons = uint16_t(e.value);
  }
  return 1;
}

void psx_netplay_diag_frame_finished(uint32_t tick) {
  read_script_once();
  for (int i = 0; i < s_script_count; ++i) {
    ScriptEntry &e = s_script[i];
    // Ticks must match exactly, so an event whose tick is never reported here does not run late.
    // Pad entries are left to psx_netplay_script_pad.
    if (e.tick != tick || e.kind == SCRIPT_PAD || e.fired) continue;
    e.fired = true;
    if (e.kind == SCRIPT_SAVE) psx_netplay_request_save(int(e.value));
    if (e.kind == SCRIPT_LOAD) psx_netplay_request_load(int(e.value));
  }
}

}  // extern "C"
