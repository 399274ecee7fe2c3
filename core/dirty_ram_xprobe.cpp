/*
 * Counts and records watched calls made by native code, in one static block shared by the outward
 * functions. Each note passes the watch list, finds or opens the record of its frame, adds to that
 * frame's totals, appends a detail record and last checks the trip threshold. Both rings use
 * running sequence numbers, with record seq in slot seq % size, so the total alone tells which
 * records are still held. The JSON writer reads the same block and changes at most the arming,
 * when that is not yet known.
 */
#include "core/dirty_ram_xprobe.h"

#include <cstdlib>
#include <cstring>

#include "core/crash_report_out.h"
#include "core/crash_trace.h"
#include "core/dirty_ram_dispatch.h"
#include "core/frame_counter.h"
#include "core/interrupts.h"
#include "core/psx_cycles.h"
#include "core/psx_zero.h"
#include "core/run_options.h"

/* diagnostics: the watch list, the arming, the frame in progress and the
   two rings; latched: the list and the arming from the run options. The
   host stack is not measured: its fields are written as 0. */
namespace {

constexpr u32 kPhysMask = 0x1FFFFFFFu;
constexpr u8 kSiteBefore = 20, kSiteAfter = 21;
constexpr u64 kDetailContext = 24;
constexpr size_t kRecordRoom = 240, kSummaryRoom = 160;

struct Detail {
  u64 cyc;
  u32 f, src, tgt, ds, sp, ra, ist, imk;
  u16 d;
  u8 site;
};

struct Summary {
  u64 cyc;
  u32 f, cr, a954, dmax;
};

/* The frame whose crossings are being counted. */
struct Frame {
  bool open;
  u32 f, cr, a954, dmax;
  u64 start_cyc, first_seq;
};

// One plain block whose start state is all zero bytes: nothing known, no frame open, both rings
// empty. dirty_ram_xprobe_reset depends on this, so a field with another idle value would need
// setting there.
struct XProbe {
  u32 watch[PSX_XPROBE_WATCH_MAX];
  int watch_n;
  bool watch_known, arm_known;
  int frame_trip, stk_kb, warmup;
  bool tripped;
  u32 trip_frame;
  bool depth_seen;
  u32 first_depth_frame;
  u64 first_depth_cyc;
  Frame cur;
  Summary summary[PSX_XPROBE_SUMMARY_RING];
  u64 summary_seq;
  Detail detail[PSX_XPROBE_DETAIL_RING];
  u64 detail_seq;
};
XProbe s_xp;

bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == ';';
}

// A null text gives an empty list that still counts as known, which switches the probe off and
// keeps the run options from filling it later. Numbers follow strtoull with base 0: "0x8001A954
// 010 5k 7" gives 0x0001A954, 8 and 5, then stops at the k.
void set_watch(const char *text) {
  s_xp.watch_n = 0;
  s_xp.watch_known = true;
  for (const char *p = text; p && s_xp.watch_n < (int)PSX_XPROBE_WATCH_MAX;) {
    while (is_separator(*p)) p++;
    if (*p < '0' || *p > '9') break;
    char *end = nullptr;
    const unsigned long long v = std::strtoull(p, &end, 0);
    s_xp.watch[s_xp.watch_n++] = (u32)v & kPhysMask;
    p = end;
  }
}

void know_watch() {
  if (!s_xp.watch_known) set_watch(psx_run_options()->xprobe_watch);
}

void set_arm(int frame_trip, int stk_kb, int warmup) {
  s_xp.frame_trip = frame_trip;
  s_xp.stk_kb = stk_kb;
  s_xp.warmup = warmup;
  s_xp.arm_known = true;
}

void know_arm() {
  if (s_xp.arm_known) return;
  const PsxRunOptions *o = psx_run_options();
  set_arm(o->xprobe_frame_trip, o->xprobe_stk_kb, o->xprobe_warmup);
}

bool watched(u32 target) {
  const u32 p = target & kPhysMask;
  for (int i = 0; i < s_xp.watch_n; i++)
    if (s_xp.watch[i] == p) return true;
  return false;
}

// The cycles run from the frame's first crossing to the first one of the later frame, not to the
// frame's own end. The record stays marked open; frame_of overwrites it straight after.
void close_frame(u64 now) {
  const Frame &c = s_xp.cur;
  if (!c.open) return;
  s_xp.summary[s_xp.summary_seq++ % PSX_XPROBE_SUMMARY_RING] = Summary{now - c.start_cyc, c.f, c.cr, c.a954, c.dmax};
}

/* The frame of this crossing, opening it when it is a new one. */
Frame &frame_of(u32 f, u64 now) {
  Frame &c = s_xp.cur;
  if (c.open && c.f == f) return c;
  close_frame(now);
  // first_seq is taken before the crossing's own detail is added, so it names the frame's first
  // detail record.
  c = Frame{true, f, 0, 0, 0, now, s_xp.detail_seq};
  return c;
}

void add_detail(const CPUState *cpu, u32 target, u32 return_pc, int phase, u32 f, u64 now, s32 depth) {
  const u32 *g = cpu->gpr;
  Detail &e = s_xp.detail[s_xp.detail_seq++ % PSX_XPROBE_DETAIL_RING];
  e.cyc = now;
  e.f = f;
  e.src = return_pc;
  e.tgt = target;
  // ds is register 4, the first argument, before the call and register 2, the result, after it.
  e.ds = phase ? g[2] : g[4];
  e.sp = g[29];
  e.ra = g[31];
  e.ist = interrupts_get_i_stat();
  e.imk = interrupts_get_i_mask();
  // Clamped to 16 bits rather than cut: 70000 is stored as 65535, where a bare cast would give
  // 4464.
  e.d = depth <= 0 ? 0 : depth > 0xFFFF ? 0xFFFF : (u16)depth;
  e.site = phase ? kSiteAfter : kSiteBefore;
}

// The threshold must be exceeded, not reached: with frame_trip 100 the 101st crossing of one frame
// trips. Before and after notes both count, so that is the 51st call when calls do not nest. A
// warmup of 300 leaves frames 0 to 299 unchecked. stk_kb takes no part.
void trip_check(const Frame &c) {
  if (s_xp.tripped || (s_xp.warmup > 0 && c.f < (u32)s_xp.warmup) || s_xp.frame_trip <= 0) return;
  if (c.cr <= (u32)s_xp.frame_trip) return;
  // Set before the halt so that a report taken from then on shows the trip, and so that further
  // crossings do not halt again until the probe is rearmed or reset.
  s_xp.tripped = true;
  s_xp.trip_frame = c.f;
  psx_fatal_halt(
      "xprobe: interp<->compiled boundary onset trip (per-frame crossings/host-stack over armed threshold \xE2\x80\x94 "
      "see xprobe rings)");
}

const char *comma(bool first) {
  return first ? "\n" : ",\n";
}

size_t left(const CrashReportOut &o) {
  return o.cap - o.len;
}

void put_detail(CrashReportOut &o, const Detail &e, bool first, bool with_irq) {
  o.add(
      "%s{\"f\":%u,\"cyc\":%llu,\"op\":\"%s\",\"site\":%u,\"src\":\"0x%08X\",\"tgt\":\"0x%08X\",\"ds\":\"0x%08X\","
      "\"sp\":\"0x%08X\",\"ra\":\"0x%08X\",\"d\":%u,\"stk\":0",
      comma(first), e.f, (unsigned long long)e.cyc, with_irq ? "?" : "RES", e.site, e.src, e.tgt, e.ds, e.sp, e.ra,
      e.d);
  if (with_irq) o.add(",\"ist\":\"0x%08X\",\"imk\":\"0x%08X\"", e.ist, e.imk);
  o.add("}");
}

void put_summary(CrashReportOut &o, const Summary &s, bool first) {
  o.add("%s{\"f\":%u,\"cr\":%u,\"a954\":%u,\"dmax\":%u,\"stk\":0,\"cyc\":%llu}", comma(first), s.f, s.cr, s.a954,
        s.dmax, (unsigned long long)s.cyc);
}

/* Detail records seq lo..hi-1, oldest first, while room is left. */
void put_details(CrashReportOut &o, u64 lo, u64 hi, bool with_irq) {
  for (u64 s = lo; s < hi && left(o) >= kRecordRoom; s++)
    put_detail(o, s_xp.detail[s % PSX_XPROBE_DETAIL_RING], s == lo, with_irq);
}

/* The first detail record the "detail" list shows: 24 before the current
   frame's first one, or the last 24 when the current frame has none. */
u64 detail_start(u64 oldest) {
  const Frame &c = s_xp.cur;
  const bool current = c.open && c.f == (u32)psx_machine_frame_count() && c.first_seq < s_xp.detail_seq;
  const u64 from = current ? c.first_seq : s_xp.detail_seq;
  // With first_seq 1000 the list starts at 976; up to 24 it starts at 0, since the unsigned
  // subtraction would otherwise wrap. The result is then raised to the oldest record still held.
  const u64 start = from > kDetailContext ? from - kDetailContext : 0;
  return start > oldest ? start : oldest;
}

}  // namespace

extern "C" {

void dirty_ram_xprobe_arm(int frame_trip, int stk_kb, int warmup) {
  set_arm(frame_trip, stk_kb, warmup);
  s_xp.tripped = false;
}

void dirty_ram_xprobe_watch_set(const char *text) {
  set_watch(text);
}

int dirty_ram_xprobe_watch_get(int index, u32 *out) {
  know_watch();
  if (index < 0 || index >= s_xp.watch_n) return 0;
  if (out) *out = s_xp.watch[index];
  return 1;
}

int dirty_ram_xprobe_watch_count(void) {
  know_watch();
  return s_xp.watch_n;
}

void dirty_ram_xprobe_call_note(const CPUState *cpu, u32 target, u32 return_pc, int phase) {
  know_watch();
  if (!s_xp.watch_n || !watched(target)) return;
  const u64 now = psx_get_cycle_count();
  const u32 f = (u32)psx_machine_frame_count();
  const s32 depth = g_dirty_dispatch_diag.mixed_depth;
  Frame &c = frame_of(f, now);
  c.cr++;
  // Counted only when the site is itself on the watch list, as unwatched targets have already
  // returned.
  if ((target & kPhysMask) == (PSX_XPROBE_REENTRY_SITE & kPhysMask)) c.a954++;
  if (depth > 0 && (u32)depth > c.dmax) c.dmax = (u32)depth;
  if (depth > 0 && !s_xp.depth_seen) {
    s_xp.depth_seen = true;
    s_xp.first_depth_frame = f;
    s_xp.first_depth_cyc = now;
  }
  // Added ahead of trip_check so that the crossing that trips is already in the ring when the run
  // halts.
  add_detail(cpu, target, return_pc, phase, f, now, depth);
  know_arm();
  trip_check(c);
}

int dirty_ram_xprobe_json(char *buf, size_t size) {
  if (!buf || size == 0) return 0;
  buf[0] = 0;
  know_arm();
  CrashReportOut o{buf, size, 0};
  o.add(
      "{\"tripped\":%s,\"trip_frame\":%u,\"mixed_depth_now\":%d,\"first_depth_frame\":%u,\"first_depth_cycle\":%llu,"
      "\"frame_trip\":%d,\"stk_kb_trip\":%d,\"warmup\":%d,\n\"watched\":[",
      s_xp.tripped ? "true" : "false", s_xp.trip_frame, (int)g_dirty_dispatch_diag.mixed_depth, s_xp.first_depth_frame,
      (unsigned long long)s_xp.first_depth_cyc, s_xp.frame_trip, s_xp.stk_kb, s_xp.warmup);
  if (!o.len) return 0;
  const u64 total = s_xp.detail_seq, oldest = total > PSX_XPROBE_DETAIL_RING ? total - PSX_XPROBE_DETAIL_RING : 0;
  put_details(o, oldest, total, false);
  o.add("],\n\"summary\":[");
  /* The frame in progress is listed after the closed ones. */
  const u64 sums = s_xp.summary_seq, first = sums > PSX_XPROBE_SUMMARY_RING ? sums - PSX_XPROBE_SUMMARY_RING : 0;
  bool none = true;
  for (u64 s = first; s < sums && left(o) >= kSummaryRoom; s++, none = false)
    put_summary(o, s_xp.summary[s % PSX_XPROBE_SUMMARY_RING], none);
  if (const Frame &c = s_xp.cur; c.open && left(o) >= kSummaryRoom)
    put_summary(o, Summary{psx_get_cycle_count() - c.start_cyc, c.f, c.cr, c.a954, c.dmax}, none);
  o.add("],\n\"detail\":[");
  put_details(o, detail_start(oldest), total, true);
  /* Past the frame nothing is skipped: a list stops with room for the rest. */
  const size_t framed = o.len;
  o.add("]}");
  // An unchanged length means the closing text did not fit; the buffer is emptied so that no
  // cut-off JSON is left for the caller.
  if (o.len == framed) {
    buf[0] = 0;
    return 0;
  }
  return (int)o.len;
}

void dirty_ram_xprobe_reset(void) {
  psx_zero_fill(&s_xp, sizeof s_xp);
}

}  // extern "C"
