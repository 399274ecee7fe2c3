// CD-ROM read timing and bursts, and the commands that change how the drive
// loads: the instant-read rate, warm routes, memo shards, re-inserting the
// disc and switching discs of the roster.
#include <string>

#include "core/data_shards.h"
#include "debug/debug_handlers.h"
#include "debug/debug_match_guard.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"
#include "media/cdrom_diag.h"

// A "reset" of 1 clears the counters before they are read, so that reply already shows the state
// after the reset. Without it the request only reads.
void cmd_cdrom_timing(int id, const char *line) {
  if (debug_json_get_int(line, "reset", 0) == 1) cdrom_timing_reset();
  char stats[2048];
  // Terminated before the call, so the %s below has a valid string to read even if nothing gets
  // written.
  stats[0] = 0;
  cdrom_timing_stats_json(stats, sizeof stats);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,%s}\n", id, stats);
}

// Sends the reply in pieces: head, one piece per record, then the closing brackets. "tail" limits
// how many records are examined, not how many are listed, because the LBA filter runs inside that
// window.
void cmd_cdrom_timing_dump(int id, const char *line) {
  const int tail = debug_json_get_clamped(line, "tail", 1024, 1, (int)CDROM_TIMING_RING);
  // Both LBA bounds are inclusive, and a negative value, the default, switches that bound off.
  const int lo = debug_json_get_int(line, "lba_lo", -1), hi = debug_json_get_int(line, "lba_hi", -1);
  const u64 total = cdrom_timing_total();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[", id, (unsigned long long)total);
  int emitted = 0;
  // The comparison keeps the unsigned subtraction from wrapping when fewer records exist than
  // asked for. With total 5000 and tail 1024 the loop covers 3976 to 4999; with total 10 it covers
  // 0 to 9.
  for (u64 s = total > (u64)tail ? total - (u64)tail : 0; s < total; s++) {
    CdromTimingRecord t{};
    if (!cdrom_timing_record(s, &t) || (lo >= 0 && t.lba < lo) || (hi >= 0 && t.lba > hi)) continue;
    // The last six fields are bits 0 to 5 of flags, in the order listed. Flags 0x13 gives data 1,
    // dma 1, pended 0, lost 0, irq_armed 1, intc_seen 0. The comma depends on emitted, not on s,
    // since skipped records must not leave one behind.
    debug_server_send_fmt("%s{\"seq\":%llu,\"lba\":%d,\"frame\":%u,\"due\":%llu,\"buffer\":%llu,\"irq_arm\":%llu,"
                          "\"intc\":%llu,\"data\":%u,\"dma\":%u,\"pended\":%u,\"lost\":%u,\"irq_armed\":%u,"
                          "\"intc_seen\":%u}",
                          emitted++ ? "," : "", (unsigned long long)t.seq, t.lba, t.frame, (unsigned long long)t.due,
                          (unsigned long long)t.buffer, (unsigned long long)t.irq_arm, (unsigned long long)t.intc,
                          t.flags & 1u, t.flags >> 1 & 1u, t.flags >> 2 & 1u, t.flags >> 3 & 1u, t.flags >> 4 & 1u,
                          t.flags >> 5 & 1u);
  }
  debug_server_send_line("]}\n");
}

void cmd_cdrom_bursts(int id, const char *line) {
  // The upper clamp equals the size of the array below, so the count passed on cannot exceed what
  // it holds.
  const int count = debug_json_get_clamped(line, "count", 32, 1, (int)CDROM_BURST_RING);
  CdromReadBurst bursts[CDROM_BURST_RING];
  const u32 n = cdrom_get_bursts(bursts, (u32)count);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"instant_max_per_frame\":%d,\"bursts\":[", id,
                        cdrom_get_burst_total(), cdrom_get_instant_rate());
  for (u32 i = 0; i < n; i++) {
    const CdromReadBurst &b = bursts[i];
    // "frames" counts both end frames: a burst from frame 100 to 104 reports 5. "ms" is the plain
    // difference of the two times.
    debug_server_send_fmt("%s{\"start_frame\":%u,\"end_frame\":%u,\"frames\":%u,\"ms\":%llu,\"sectors\":%u,\"rate\":%u,"
                          "\"divisor\":%u}",
                          i ? "," : "", b.start_frame, b.end_frame, b.end_frame - b.start_frame + 1,
                          (unsigned long long)(b.end_ms - b.start_ms), b.sectors, b.rate, b.divisor);
  }
  debug_server_send_line("]}\n");
}

void cmd_cdrom_instant_rate(int id, const char *line) {
  const int n = debug_json_get_int(line, "n", 0);
  // A missing, zero or negative n is a query. Asking for the rate already in force is one too, so
  // neither is refused during a match.
  if (n > 0 && n != cdrom_get_instant_rate()) {
    if (debug_refuse_in_match(id, "cdrom_instant_rate")) return;
    cdrom_set_instant_rate(n);
  }
  // The rate is read back rather than echoed from n, so the reply shows what is in force.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"instant_max_per_frame\":%d}\n", id, cdrom_get_instant_rate());
}

void cmd_warm_cd_route(int id, const char *line) {
  const int on = debug_json_get_switch(line, "enable");
  // A negative switch value means that no change was asked for. Any given value passes the match
  // guard, even one that equals the current setting.
  if (on >= 0) {
    if (debug_refuse_in_match(id, "warm_cd_route")) return;
    cdrom_warm_route_set_enabled(on);
  }
  char stats[512];
  stats[0] = 0;
  cdrom_warm_route_stats_json(stats, sizeof stats);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,%s}\n", id, stats);
}

void cmd_data_shards(int id, const char *line) {
  const int on = debug_json_get_switch(line, "enable");
  // Setting the state that already holds skips both the guard and the setter, so a client may
  // repeat its setting during a match and still get the statistics.
  if (on >= 0 && on != ds_enabled()) {
    if (debug_refuse_in_match(id, "data_shards")) return;
    ds_set_enabled(on);
  }
  char stats[1024];
  stats[0] = 0;
  ds_stats_json(stats, sizeof stats);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,%s}", id, stats);
}

/* Both change the drive at the machine's next safe point, not inside the
   poll (which also runs within device accesses, exception handlers and the
   VBlank routine); the reply says whether the change still waits. */
void cmd_cd_reinsert(int id, const char *) {
  // The guard sends its own reply when it refuses, so the handler must return without sending a
  // second one.
  if (debug_refuse_in_match(id, "cd_reinsert")) return;
  if (!cdrom_disc_reinsert_request()) return debug_reply_error(id, "cd_reinsert not queued (the machine is busy)");
  // A negative pending value means that nothing waits. It is reduced to true or false here, while
  // disc_select sends the number itself.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"has_disc\":%s,\"pending\":%s}", id,
                        cdrom_has_disc() ? "true" : "false", cdrom_disc_change_pending() >= 0 ? "true" : "false");
}

// Serves as both query and command: n of 0 or no n lists the roster without the match guard, and
// any other n asks for that disc. Discs count from 1.
void cmd_disc_select(int id, const char *line) {
  const s32 count = cdrom_disc_roster_count();
  if (count < 1) return debug_reply_error(id, "no multi-disc roster registered");
  const int n = debug_json_get_int(line, "n", 0);
  if (n != 0 && debug_refuse_in_match(id, "disc_select")) return;
  // A failed selection does not end the handler: "ok" turns false and the roster and drive state
  // still follow.
  const bool ok = n == 0 || cdrom_disc_select(n);
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":%s,\"count\":%d,\"selected\":%d,\"discs\":[", id, ok ? "true" : "false",
                     count, cdrom_disc_selected());
  // The length is tested before each path is added, so the list stops growing once the text
  // reaches 32768 bytes. "count" still gives the full roster, which lets a client notice a
  // shortened list.
  for (s32 i = 1; i <= count && r.size() < 32768; i++) {
    char escaped[2048];
    debug_json_escape(escaped, sizeof escaped, cdrom_disc_roster_path(i));
    debug_text_appendf(r, "%s\"%s\"", i > 1 ? "," : "", escaped);
  }
  debug_text_appendf(r, "],\"has_disc\":%s,\"sectors\":%u,\"tracks\":%d,\"pending\":%d}",
                     cdrom_has_disc() ? "true" : "false", (u32)cdrom_mounted_sector_count(),
                     cdrom_mounted_track_count(), (int)cdrom_disc_change_pending());
  debug_server_send_line(r.c_str());
}
