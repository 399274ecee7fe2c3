// The native overlay tier as the debug server steers it: the autocapture and
// compile status, one compile run on request, the cache rescan, the loader's
// status and candidates, the native and shadow-comparison switches, the
// event stepping of native code, and the overlay event ring.
#include <string.h>

#include <string>

#include "core/psx_cyc_inline.h"
#include "core/psx_overlay_hooks.h"
#include "debug/debug_files.h"
#include "debug/debug_handlers.h"
#include "debug/debug_match_guard.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"
#include "overlays/event_ring.h"
#include "overlays/overlay_autocompile.h"
#include "overlays/overlay_capture.h"
#include "overlays/overlay_diag.h"
#include "overlays/overlay_fingerprint.h"
#include "overlays/overlay_loader.h"
#include "overlays/overlay_loader_state.h"
#include "overlays/overlay_shadow.h"

namespace {

/* {"id":N,"ok":true,"KEY":<the dump>} from a dump of at most `cap` bytes. */
void dump_reply(int id, const char *key, size_t cap, size_t (*dump)(char *, size_t)) {
  // The string serves as the dump's buffer: it is grown to cap, written by the dump, and cut to
  // the length the dump returns. That length must not exceed cap, or the tail would be padding
  // rather than dump text.
  std::string text;
  if (!debug_text_reserve(text, cap)) return debug_reply_error(id, "oom");
  text.resize(cap);
  text.resize(dump(text.data(), cap));
  // An empty dump is sent as null, because a key without a value would make the reply invalid
  // JSON.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"%s\":%s}\n", id, key, text.empty() ? "null" : text.c_str());
}

/* An autocapture that has not sampled for this long while enabled is stuck. */
#define AUTOCAPTURE_WEDGED_MS 30000u

}  // namespace

// Gathers the autocapture's counters, back-off and gates from separate calls, then nests the
// compile status as an object of its own.
void cmd_autocompile_status(int id, const char *) {
  u32 enabled = 0, triggers = 0, backoff = 0, futile = 0, store_active = 0, write_state = 0;
  u64 pressure = 0;
  s32 job = 0, job_attempts = 0, provider_pending = 0, provider_attempts = 0;
  overlay_autocapture_get_status(&enabled, &triggers, &pressure);
  overlay_autocapture_get_futility(&backoff, &futile);
  overlay_autocapture_get_gates(&store_active, &write_state, &job, &job_attempts, &provider_pending,
                                &provider_attempts);
  const u64 since = overlay_autocapture_ms_since_sample();
  char compile[4096];
  // The buffer starts as an empty string, so a status call that writes nothing ends up as an empty
  // object in the reply.
  compile[0] = 0;
  autocompile_status_json(compile, sizeof compile);
  // The wedged flag needs autocapture enabled and more than 30000 ms without a sample: exactly
  // 30000 still gives 0, 30001 gives 1. While autocapture is disabled it stays 0 however long the
  // gap.
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"autocapture_enabled\":%d,\"triggers\":%u,\"futile_skips\":%u,\"backoff_mult\":%u,"
      "\"last_pressure\":%llu,\"last_insns_pressure\":%llu,\"autocapture\":{\"wedged\":%d,\"gate\":\"%s\","
      "\"ms_since_sample\":%llu,\"capture_active\":%d,\"write_state\":%d,\"write_job_pending\":%d,"
      "\"write_job_attempts\":%u,\"provider_pending\":%d,\"provider_attempts\":%u},\"compile\":%s}\n",
      id, (int)enabled, triggers, futile, backoff, (unsigned long long)pressure,
      (unsigned long long)overlay_autocapture_last_insns_delta(), enabled && since > AUTOCAPTURE_WEDGED_MS ? 1 : 0,
      overlay_autocapture_gate_name(), (unsigned long long)since, (int)store_active, (int)write_state, (int)job,
      (u32)job_attempts, (int)provider_pending, (u32)provider_attempts, compile[0] ? compile : "{}");
}

void cmd_autocompile_run(int id, const char *) {
  const CodeProvider *p = code_provider_active();
  // With no active provider, or one without a request function, nothing is started. The reply
  // still says ok, with started 0, so a client has to look at started and not at ok.
  const int started = p && p->request ? p->request() : 0;
  char name[64];
  debug_json_escape(name, sizeof name, p && p->name ? p->name : "");
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"started\":%d,\"backend\":\"%s\"}\n", id, started, name);
}

void cmd_overlay_rescan(int id, const char *) {
  // The reply is ok whatever the rescan finds, since no result is read from it here.
  overlay_loader_rescan();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true}\n", id);
}

// This command has no success path; its error tells the client why there are no entries to list.
void cmd_overlay_static_entries(int id, const char *) {
  debug_reply_error(id, "no static overlay dispatcher linked (GAME_OVERLAY_STATIC_C unset)");
}

void cmd_overlay_native_on(int id, const char *) {
  // Switching between native and interpreted execution on one seat alone is refused during a
  // match. The guard sends its own reply.
  if (debug_refuse_in_match(id, "overlay_native_on")) return;
  overlay_loader_set_native_exec(1);
  // The state is read back from the loader, so the reply shows what is in force and not merely
  // what was asked for.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"native_exec\":%d}\n", id, overlay_loader_get_native_exec());
}

void cmd_overlay_native_off(int id, const char *) {
  // Turning native code off changes this seat as much as turning it on, so it has the same guard.
  if (debug_refuse_in_match(id, "overlay_native_off")) return;
  overlay_loader_set_native_exec(0);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"native_exec\":%d}\n", id, overlay_loader_get_native_exec());
}

void cmd_overlay_diff_on(int id, const char *) {
  // Unlike the native switch, this one is open during a match, and its reply states the requested
  // mode without reading it back.
  overlay_loader_set_diff_mode(1);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"diff_mode\":1}\n", id);
}

void cmd_overlay_diff_off(int id, const char *) {
  overlay_loader_set_diff_mode(0);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"diff_mode\":0}\n", id);
}

void cmd_event_ring_tail(int id, const char *line) {
  const int n = debug_json_get_clamped(line, "n", 64, 1, 4000);
  std::string ring;
  // The buffer allows 256 bytes for each event and two more such units for the surrounding text:
  // the default of 64 events gives 66 * 256 = 16896 bytes.
  if (!debug_text_reserve(ring, ((size_t)n + 2) * 256)) return debug_reply_error(id, "alloc failed");
  ring.resize(((size_t)n + 2) * 256);
  // The dump writes into the full-size string and returns its length, to which the string is then
  // cut. Without the cut the reply would be built from a string with unused space at its end.
  ring.resize(event_ring_dump_json(ring.data(), ring.size(), n));
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"ring\":%s}", id, ring.c_str());
}

void cmd_event_ring_dump(int id, const char *line) {
  std::string full;
  const char *reason = nullptr;
  // The file is the one named by the path key, or event_ring.json without it. When the name is
  // refused, the resolver's reason becomes the error and no file is opened.
  if (!debug_files_resolve_key(line, "path", "event_ring.json", &full, &reason)) return debug_reply_error(id, reason);
  const int entries = event_ring_dump_file(full.c_str());
  // Only a negative result is a failure; a file with 0 entries is a normal outcome for an empty
  // ring.
  if (entries < 0) return debug_reply_error(id, "event_ring file open failed");
  char escaped[2048];
  debug_json_escape(escaped, sizeof escaped, full.c_str());
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"file\":\"%s\",\"entries\":%d}\n", id, escaped, entries);
}

void cmd_event_ring_clear(int id, const char *) {
  event_ring_clear();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"cleared\":true}\n", id);
}

void cmd_overlay_native_ring(int id, const char *) {
  // The limit for this dump is 2 MiB, taken as a single allocation for the length of the command.
  dump_reply(id, "ring", (size_t)2 << 20, overlay_loader_dump_native_ring);
}

void cmd_overlay_shadow_dump(int id, const char *) {
  // The limit here is 256 KiB.
  dump_reply(id, "shadow", (size_t)256 << 10, overlay_loader_dump_shadow);
}

void cmd_overlay_capture_dump(int id, const char *) {
  overlay_capture_write_json();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"capture_entries\":%d}\n", id, overlay_capture_count());
}

// Edits and lists the addresses kept from native execution. A request with neither clear nor addr
// just lists them.
void cmd_overlay_native_block(int id, const char *line) {
  const bool clear = debug_json_get_int(line, "clear", 0) != 0;
  uint32_t addr = 0;
  const bool add = debug_json_get_hex(line, "addr", &addr) != 0;
  // Only a request that would change the list is refused, so the list can still be read during a
  // match.
  if ((clear || add) && debug_refuse_in_match(id, "overlay_native_block")) return;
  // Clearing comes before adding, so a request with both replaces the whole list with the one
  // address. In the other order the new address would be lost.
  if (clear) overlay_loader_native_block_clear();
  // The segment bits are dropped, so 0x80044580 and 0xA0044580 both block 0x00044580.
  if (add) overlay_loader_native_block_add(addr & 0x1FFFFFFFu);
  u32 blocked[OVL_BLOCK_CAP];
  const int n = overlay_loader_native_block_list(blocked, OVL_BLOCK_CAP);
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"count\":%d,\"hits\":%llu,\"blocked\":[", id, n,
                     (unsigned long long)overlay_loader_native_block_hits());
  // The second bound keeps the loop inside the array even if the reported number is larger than
  // its capacity; count still gives the reported number.
  for (int i = 0; i < n && i < OVL_BLOCK_CAP; i++) debug_text_appendf(r, "%s\"0x%08X\"", i ? "," : "", blocked[i]);
  r += "]}\n";
  debug_server_send_line(r.c_str());
}

// Joins the figures of several loader calls into one reply. Values that the reply does not use are
// passed as null pointers.
void cmd_overlay_loader_status(int id, const char *) {
  PsxOverlayLoaderStatus st{};
  psx_overlay_loader_status(&st);
  OverlayLoaderCounters c{};
  overlay_loader_counters(&c);
  int active = 0, file_found = 0;
  s32 regions_checked = 0;
  u32 last_crc = 0, last_pc = 0, last_addr = 0, last_size = 0, invalidations = 0, revalidations = 0;
  u64 native = 0, interp = 0, stale = 0;
  // The escaped copies get larger buffers than the raw strings, because escaping can lengthen a
  // text.
  char root[512], game_id[64], dir[768], game[128], msg[512];
  overlay_loader_get_status(&active, nullptr, &regions_checked, root, sizeof root, game_id, sizeof game_id, nullptr, 0,
                            nullptr, &last_crc, &file_found);
  overlay_loader_get_counters(nullptr, &invalidations, nullptr, &native, &interp, &stale, &last_pc, &last_addr,
                              &last_size, nullptr, &revalidations);
  debug_json_escape(dir, sizeof dir, root);
  debug_json_escape(game, sizeof game, game_id);
  debug_json_escape(msg, sizeof msg, overlay_loader_last_msg());
  std::string r;
  // The object is built in two pieces. This one leaves it open, and the next starts with a comma
  // and closes it, so their order matters and neither is valid JSON alone.
  debug_text_appendf(
      r,
      "{\"id\":%d,\"ok\":true,\"active\":%d,\"registered\":%d,\"regions_checked\":%d,\"last_crc\":\"0x%08X\","
      "\"file_found\":%d,\"cache_dir\":\"%s\",\"game_id\":\"%s\",\"last_msg\":\"%s\"",
      id, active, overlay_loader_registered_count(), regions_checked, last_crc, file_found, dir, game, msg);
  debug_text_appendf(
      r,
      ",\"regions\":%d,\"loads\":%llu,\"invalidations\":%u,\"revalidations\":%u,\"dispatch_native\":%llu,"
      "\"dispatch_interp_fallback\":%llu,\"stale_blocked\":%llu,\"last_write_pc\":\"0x%08X\","
      "\"last_write_addr\":\"0x%08X\",\"last_write_size\":%u,\"gen_fastpath\":%llu,\"range_links\":%d,"
      "\"range_index_overflow\":%d,\"lazy_manifests\":%d,\"lazy_manifest_overflow\":%d,\"candidate_overflow\":%llu,"
      "\"pair_aliases\":%llu,\"segment_alias_interp\":%llu,\"segment_native\":%llu}\n",
      c.cache_entries, (unsigned long long)st.loads, invalidations, revalidations, (unsigned long long)native,
      (unsigned long long)interp, (unsigned long long)stale, last_pc, last_addr, last_size,
      (unsigned long long)overlay_loader_gen_fastpath(), overlay_loader_range_link_count(),
      overlay_loader_range_index_overflow(), overlay_loader_lazy_manifest_count(),
      overlay_loader_lazy_manifest_overflow(), (unsigned long long)overlay_loader_candidate_overflow(),
      (unsigned long long)overlay_loader_pair_aliases(), (unsigned long long)overlay_loader_segment_alias_interp(),
      (unsigned long long)overlay_loader_segment_native());
  debug_server_send_line(r.c_str());
}

void cmd_overlay_irq_suppress_on(int id, const char *) {
  if (debug_refuse_in_match(id, "overlay_irq_suppress_on")) return;
  // The second argument is the rate limit, and 0 means that none is set. cmd_overlay_irq_ratelimit
  // uses the same switch with a limit of at least 1.
  overlay_loader_set_irq_suppress(1, 0);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"irq_suppress\":1}\n", id);
}

void cmd_overlay_irq_ratelimit(int id, const char *line) {
  if (debug_refuse_in_match(id, "overlay_irq_ratelimit")) return;
  int n = debug_json_get_int(line, "n", 1);
  // Without this clamp, n of 0 would turn the request into the plain suppression of
  // cmd_overlay_irq_suppress_on, and a negative n would become a huge unsigned limit.
  if (n < 1) n = 1;
  overlay_loader_set_irq_suppress(1, (u32)n);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"irq_suppress\":1,\"ratelimit\":%d}\n", id, n);
}

void cmd_overlay_irq_suppress_off(int id, const char *) {
  if (debug_refuse_in_match(id, "overlay_irq_suppress_off")) return;
  u64 suppressed = 0;
  // The count is fetched before the switch is turned off, so the reply gives the figure as it
  // stood while suppression was still set.
  overlay_loader_get_irq_suppress(nullptr, nullptr, &suppressed);
  overlay_loader_set_irq_suppress(0, 0);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"irq_suppress\":0,\"was_suppressed\":%llu}\n", id,
                        (unsigned long long)suppressed);
}

/* The loader's candidates; with "pc", those whose entry it is, or with
   "lazy" nonzero the lazy manifest rows at it. */
void cmd_overlay_candidates(int id, const char *line) {
  u32 pc = 0;
  const bool at = debug_json_get_hex(line, "pc", &pc) != 0;
  // The lazy key has no effect without pc, since the lazy rows are looked up by address.
  const bool lazy = at && debug_json_get_int(line, "lazy", 0) != 0;
  const size_t cap = (size_t)64 << 10;
  std::string text;
  if (!debug_text_reserve(text, cap)) return debug_reply_error(id, "oom");
  text.resize(cap);
  // Without pc the whole candidate list is dumped; with pc 0x80044580 its candidates; with pc and
  // lazy 1 its lazy manifest rows. The address is passed on as given, and each dump is limited to
  // 64 KiB.
  text.resize(!at    ? overlay_loader_dump_candidates(text.data(), cap)
              : lazy ? overlay_loader_dump_lazy_at(pc, text.data(), cap)
                     : overlay_loader_dump_candidates_at(pc, text.data(), cap));
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"candidates\":%s}\n", id, text.c_str());
}

void cmd_overlay_fp_dump(int id, const char *line) {
  std::string full;
  const char *reason = nullptr;
  // The path rules are those of cmd_event_ring_dump, with overlay_fp.json as the default name.
  if (!debug_files_resolve_key(line, "path", "overlay_fp.json", &full, &reason)) return debug_reply_error(id, reason);
  const int entries = overlay_loader_write_fp_file(full.c_str());
  // Again a negative result means the write failed, while 0 is reported as a success with no
  // entries.
  if (entries < 0) return debug_reply_error(id, "overlay_fp file write failed");
  char escaped[2048];
  debug_json_escape(escaped, sizeof escaped, full.c_str());
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"file\":\"%s\",\"entries\":%d}\n", id, escaped, entries);
}

void cmd_overlay_shadow_detail(int id, const char *) {
  // The detail dump gets 8 KiB.
  dump_reply(id, "detail", (size_t)8 << 10, overlay_loader_dump_shadow_detail);
}

void cmd_overlay_cps_probe(int id, const char *line) {
  u32 addr = 0;
  // With addr the probe is set first and its state read straight after. To see what has gathered
  // since, send the command again without addr, which leaves the probe in place.
  if (debug_json_get_hex(line, "addr", &addr)) overlay_loader_cps_probe_set(addr);
  u32 pc = 0, found = 0;
  u64 count = 0;
  s32 ci = 0, nranges = 0, matched = 0, outcome = 0, in_range = 0;
  overlay_loader_cps_probe_get(&pc, &count, &found, &ci, &nranges, &matched, &outcome, &in_range);
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"probe_pc\":\"0x%08X\",\"count\":%llu,\"chosen_addr\":\"0x%08X\",\"ci\":%d,"
      "\"chosen_nranges\":%d,\"cands_in_range\":%d,\"crc_matched\":%d,\"outcome\":%d}\n",
      id, pc, (unsigned long long)count, found, ci, nranges, in_range, matched, outcome);
}

// Chooses how native code steps between events and keeps the choice in g_psx_cyc.
void cmd_overlay_native_event_granularity(int id, const char *line) {
  char mode[32];
  if (!debug_json_get_str(line, "mode", mode, sizeof mode))
    return debug_reply_error(id, "missing mode (conservative|normal)");
  // The comparison is exact and case sensitive. Every other text, a misspelled one included,
  // selects normal, and the reply names the mode that was chosen.
  const int conservative = strcmp(mode, "conservative") == 0 ? 1 : 0;
  // Asking for the mode already in force changes nothing, so it succeeds even during a match.
  if (conservative != g_psx_cyc.event_step_conservative) {
    if (debug_refuse_in_match(id, "overlay_native_event_granularity")) return;
    g_psx_cyc.event_step_conservative = conservative;
    // The refresh must follow the store, so that whatever it derives from the flag is derived from
    // the new value.
    psx_cyc_mode_refresh();
  }
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"event_granularity\":\"%s\"}\n", id,
                        conservative ? "conservative" : "normal");
}
