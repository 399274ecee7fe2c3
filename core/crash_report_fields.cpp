// Run report fields fed by other modules' records.
#include "core/crash_report_out.h"
#include "core/crash_trace.h"
#include "core/dirty_ram_dispatch.h"
#include "core/dirty_ram_xprobe.h"
#include "core/dispatch_tails.h"
#include "core/fntrace.h"
#include "core/psx_netplay_hooks.h"
#include "core/psx_overlay_hooks.h"
#include "core/psx_report_hooks.h"

namespace {
// Room for one optional section (the report itself may be larger).
char s_section[1u << 20];
}  // namespace

// Reports the last instruction the interpreter could not run, beside a running count of such stops
// inside a block. The reason is escaped into a fixed 256-byte buffer, so a long one is cut and
// cannot break the JSON string; a null reason prints as "(none)".
void crash_report_interp_unsupported(CrashReportOut &o) {
  const PsxDirtyUnsupported &u = g_dirty_dispatch_diag.last_unsupported;
  char reason[256];
  crash_trace_json_escape(reason, sizeof reason, u.reason ? u.reason : "(none)", 0);
  o.add(
      "  \"interp_unsupported\": {\"midblock_count\": %llu, \"pc\": \"0x%08X\", \"insn\": \"0x%08X\", \"reason\": "
      "\"%s\", \"block_entry\": \"0x%08X\", \"entry_ra\": \"0x%08X\", \"entry_sp\": \"0x%08X\", "
      "\"insns_into_block\": %u},\n",
      (unsigned long long)g_dirty_dispatch_diag.unsupported_midblock, u.pc, u.word, reason, u.entry, u.entry_ra,
      u.entry_sp, (unsigned)u.insns);
}

// Takes one status snapshot and prints it as a single field. Flags go through ? 1 : 0 so that the
// JSON holds plain 0 or 1 whatever nonzero value the status carries. loads_allowed is derived
// here: with freeze 0 and resim 1 it prints 0, and it is 1 when both are 0.
void crash_report_overlay_loader(CrashReportOut &o) {
  PsxOverlayLoaderStatus s;
  psx_overlay_loader_status(&s);
  const int resim = psx_netplay_is_resimulating() ? 1 : 0;
  const int freeze = s.load_freeze ? 1 : 0;
  o.add(
      "  \"overlay_loader\": {\"inprogress\": \"0x%08X\", \"load_freeze\": %d, \"resimulating\": %d, "
      "\"loads_allowed\": %d, \"active\": %d, \"valid_count\": %u, \"registered\": %u, \"regions_checked\": %u, "
      "\"last_crc\": \"0x%08X\", \"last_file_found\": %d, \"loads\": %llu, \"invalidations\": %llu, "
      "\"revalidations\": %llu, \"stale_blocked\": %llu, \"disp_native\": %llu, \"disp_interp\": %llu},\n",
      s.inprogress, freeze, resim, !freeze && !resim ? 1 : 0, s.active ? 1 : 0, s.valid_count, s.registered,
      s.regions_checked, s.last_crc, s.last_file_found ? 1 : 0, (unsigned long long)s.loads,
      (unsigned long long)s.invalidations, (unsigned long long)s.revalidations, (unsigned long long)s.stale_blocked,
      (unsigned long long)s.disp_native, (unsigned long long)s.disp_interp);
}

// The sections share s_section, so each text must be copied into the report before the next writer
// runs. The hot-sites text goes in as it stands, without a key or comma added here, unlike the
// values below.
void crash_report_sections(CrashReportOut &o) {
  if (size_t n = psx_report_hot_sites(s_section, sizeof s_section)) o.raw(s_section, n);
  // These writers return a bare JSON value and its length; the loop supplies the key and the
  // trailing comma. The lambda adapts the return type of the cross-probe writer to the shared
  // signature.
  const struct {
    const char *key;
    size_t (*write)(char *, size_t);
  } values[] = {{"stack_profile", psx_report_stack_profile},
                {"xprobe", [](char *b, size_t cap) { return (size_t)dirty_ram_xprobe_json(b, cap); }},
                {"ce_profile", psx_report_ce_profile}};
  for (const auto &v : values) {
    const size_t n = v.write(s_section, sizeof s_section);
    // A writer with nothing to say returns 0, and its key is then left out of the report
    // altogether.
    if (!n) continue;
    o.add("  \"%s\": ", v.key);
    o.raw(s_section, n);
    o.add(",\n");
  }
}

// The record arrays are static because a report may be formatted on the 64 KB signal stack, which
// makes this function non-reentrant. In the first two fields, total is the module's own counter
// and count is the number of entries printed here.
void crash_report_tails(CrashReportOut &o) {
  static u32 addrs[PSX_DISPATCH_RING];
  const u32 n = psx_dispatch_ring_tail(addrs, PSX_DISPATCH_RING);
  o.add("  \"dispatch_tail\": {\"total\": %llu, \"count\": %u, \"addrs\": [",
        (unsigned long long)psx_dispatch_ring_total(), n);
  for (u32 i = 0; i < n; i++) o.add("%s\"0x%08X\"", i ? ", " : "", addrs[i]);
  o.add("]},\n");

  static PsxUnknownDispatchRecord unknown[PSX_UNKNOWN_DISPATCH_RING];
  const u32 u = psx_unknown_dispatch_tail(unknown, PSX_UNKNOWN_DISPATCH_RING);
  o.add("  \"unknown_dispatch_tail\": {\"total\": %llu, \"count\": %u, \"entries\": [",
        (unsigned long long)psx_unknown_dispatch_total(), u);
  for (u32 i = 0; i < u; i++) {
    const PsxUnknownDispatchRecord &r = unknown[i];
    o.add(
        "%s{\"seq\": %llu, \"addr\": \"0x%08X\", \"phys\": \"0x%08X\", \"ra\": \"0x%08X\", \"a0\": \"0x%08X\", "
        "\"a1\": \"0x%08X\", \"frame\": %u}",
        i ? ", " : "", (unsigned long long)r.seq, r.addr, r.phys, r.ra, r.a0, r.a1, r.frame);
  }
  o.add("]},\n");

  // Four parallel arrays: index i describes one missed target in each of them, and at most 50 are
  // listed.
  constexpr int kTop = 50;
  u32 targets[kTop], homes[kTop], kinds[kTop];
  u64 counts[kTop];
  const int m = psx_segment_miss_summary(targets, homes, counts, kinds, kTop);
  o.add("  \"segment_misses\": {\"total\": %llu, \"unique\": %u, \"top\": [",
        (unsigned long long)psx_segment_miss_total(), (unsigned)psx_segment_miss_unique());
  for (int i = 0; i < m; i++)
    o.add("%s{\"pc\": \"0x%08X\", \"home\": \"0x%08X\", \"count\": %llu, \"kind\": \"%s\"}", i ? ", " : "", targets[i],
          homes[i], (unsigned long long)counts[i], psx_segment_miss_kind_name(kinds[i]));
  o.add("]},\n");
  // The closing field has fixed empty contents and no trailing comma, since the report's closing
  // brace follows directly.
  o.add("  \"dirty_block_tail\": {\"total\": 0, \"count\": 0, \"entries\": []}\n");
}
