/*
 * Keeps two rings about a guest thread, one of control events and one of reads of watched words,
 * and remembers who last wrote each watched word. Configuration picks the thread, trigger and
 * words; note_write then updates the writer table, and the event and read recorders copy from it
 * into their records. All of it lives in s_p, where current_tcb is refreshed only by
 * parity_trace_record, so a write is attributed to the thread seen at the latest event. Nothing is
 * recorded until arming has allocated the rings, and a trigger match stops all three recorders
 * until a reset.
 */
#include "debug/parity_trace.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "config/host_options.h"
#include "core/fntrace.h"
#include "debug/device_trace.h"

namespace {

struct LastWriter {
  u32 pc = 0;
  u64 cycle = 0;
  u32 frame = 0, tcb = 0;
};

struct Parity {
  std::vector<ParityTraceRecord> ring, reads;
  u64 total = 0, reads_total = 0;
  u32 watched_tcb = 0, trigger = 0;
  s32 epc_offset = 136, state_offset = 0;
  u32 watch[PARITY_TRACE_WATCH] = {};
  int watch_count = 0;
  LastWriter writer[PARITY_TRACE_WATCH];
  u32 current_tcb = 0;
  bool armed = false, frozen = false;
};

Parity s_p;

// Drops the top three address bits, so segment aliases compare equal: 0x80010000 and 0xA0010000
// both become 0x10000. The ranges are half open: a byte at 0x10003 touches the word at 0x10000,
// one at 0x10004 does not. The u64 sums cannot wrap.
bool overlaps(u32 a, u32 a_len, u32 b, u32 b_len) {
  const u64 a0 = a & 0x1FFFFFFFu, b0 = b & 0x1FFFFFFFu;
  return a0 < b0 + b_len && b0 < a0 + a_len;
}

// `total` counts every record made and is masked only to find a slot, which needs a power-of-two
// ring size. With total 131080 and max 4 it copies records 131076 to 131079 from slots 4 to 7.
u32 copy_last(const std::vector<ParityTraceRecord> &ring, u64 total, ParityTraceRecord *out, u32 max) {
  if (!out || !max || ring.empty()) return 0;
  u64 n = total < PARITY_TRACE_RING ? total : PARITY_TRACE_RING;
  if (n > max) n = max;
  for (u64 i = 0; i < n; i++) out[i] = ring[(total - n + i) & (PARITY_TRACE_RING - 1)];
  return (u32)n;
}

}  // namespace

extern "C" {

const char *parity_kind_str(u32 kind) {
  static const char *const kNames[] = {"dispatch", "changethread", "rfe", "yield", "save", "restore", "trigger"};
  return kind < 7 ? kNames[kind] : "?";
}

void parity_trace_config(u32 watched_tcb, u32 trigger, s32 epc_offset, s32 state_offset, const u32 *addresses, int n) {
  s_p.watched_tcb = watched_tcb;
  s_p.trigger = trigger;
  s_p.epc_offset = epc_offset;
  s_p.state_offset = state_offset;
  s_p.watch_count = addresses ? (n < 0 ? 0 : n > PARITY_TRACE_WATCH ? PARITY_TRACE_WATCH : n) : 0;
  for (int i = 0; i < PARITY_TRACE_WATCH; i++) {
    s_p.watch[i] = i < s_p.watch_count ? addresses[i] : 0;
    // Remembered writers belong to the old addresses, so they go when the list changes.
    s_p.writer[i] = LastWriter{};
  }
  // Read records are indexed by watch slot, so those of the previous list are dropped. The event
  // ring, its total and the frozen state carry on.
  s_p.reads_total = 0;
}

int parity_trace_arm(int on) {
  // Only the first arming allocates. Disarming keeps the rings and their contents, so they can
  // still be read out.
  if (on && s_p.ring.empty()) {
    try {
      s_p.ring.assign(PARITY_TRACE_RING, ParityTraceRecord{});
      s_p.reads.assign(PARITY_TRACE_RING, ParityTraceRecord{});
    } catch (...) {
      // The second allocation may fail after the first succeeded; emptying both lets a later
      // arming try again.
      s_p.ring.clear();
      s_p.reads.clear();
      s_p.armed = false;
      return 0;
    }
  }
  s_p.armed = on != 0;
  return 1;
}

// Leaves the configuration, the armed state and the allocations as they are.
void parity_trace_reset(void) {
  s_p.total = s_p.reads_total = 0;
  s_p.frozen = false;
  for (ParityTraceRecord &r : s_p.ring) r = ParityTraceRecord{};
  for (ParityTraceRecord &r : s_p.reads) r = ParityTraceRecord{};
  for (LastWriter &w : s_p.writer) w = LastWriter{};
  s_p.current_tcb = 0;
}

int parity_trace_is_armed(void) {
  return s_p.armed ? 1 : 0;
}

int parity_trace_is_frozen(void) {
  return s_p.frozen ? 1 : 0;
}

u64 parity_trace_total(void) {
  return s_p.total;
}

void parity_trace_record(u32 kind, u32 pc, u32 ra, u32 sp, u32 target, PsxGuestReader reader, CPUState *ctx) {
  if (!s_p.armed || s_p.frozen || !reader || s_p.ring.empty()) return;
  const u32 slot_ptr = reader(ctx, 0x80000108u);
  if (slot_ptr) {
    s_p.current_tcb = reader(ctx, slot_ptr);
    // current_tcb is updated before this filter, so writes made by other threads still get their
    // own thread recorded.
    if (s_p.watched_tcb && s_p.current_tcb != s_p.watched_tcb) return;
  } else {
    s_p.current_tcb = 0;
    if (s_p.watched_tcb) return;
  }
  ParityTraceRecord &r = s_p.ring[s_p.total & (PARITY_TRACE_RING - 1)];
  r = ParityTraceRecord{};
  r.seq = s_p.total;
  r.frame = parity_host_frame();
  r.kind = kind;
  r.cycle = parity_host_cycle();
  r.cur_tcb = s_p.current_tcb;
  r.pc = pc;
  r.ra = ra;
  r.sp = sp;
  r.target = target;
  // With no watched thread every thread's events pass, and the EPC and state fields stay 0.
  if (s_p.watched_tcb) {
    r.epc = reader(ctx, s_p.watched_tcb + (u32)s_p.epc_offset);
    r.state = reader(ctx, s_p.watched_tcb + (u32)s_p.state_offset);
  }
  for (int i = 0; i < PARITY_TRACE_WATCH; i++) {
    r.w[i] = i < s_p.watch_count && s_p.watch[i] ? reader(ctx, s_p.watch[i]) : 0;
    r.wwpc[i] = s_p.writer[i].pc;
    r.wwcy[i] = s_p.writer[i].cycle;
    r.wwf[i] = s_p.writer[i].frame;
    r.wwt[i] = s_p.writer[i].tcb;
  }
  s_p.total++;
  // Freezing comes after the record is stored and counted, so the triggering event is the newest
  // one kept. A trigger of 0 disables this.
  if (s_p.trigger && target == s_p.trigger) {
    s_p.frozen = true;
    r.kind = PARITY_TRIGGER;
  }
}

void parity_trace_note_write(u32 address, u32 width, u32 pc) {
  if (!s_p.armed || s_p.frozen || !s_p.watch_count) return;
  for (int i = 0; i < s_p.watch_count; i++) {
    // Width 0 counts as one byte, since an empty range at the word's first byte would not match.
    // The loop goes on after a match because one write can touch several watched words.
    if (!s_p.watch[i] || !overlaps(address, width ? width : 1, s_p.watch[i], 4)) continue;
    s_p.writer[i] = LastWriter{pc, parity_host_cycle(), parity_host_frame(), s_p.current_tcb};
  }
}

void parity_trace_note_read(u32 address, u32 value, u32 pc) {
  if (!s_p.armed || s_p.frozen || !s_p.watch_count || s_p.reads.empty()) return;
  for (int i = 0; i < s_p.watch_count; i++) {
    if (!s_p.watch[i] || !overlaps(address, 4, s_p.watch[i], 4)) continue;
    ParityTraceRecord &r = s_p.reads[s_p.reads_total & (PARITY_TRACE_RING - 1)];
    r = ParityTraceRecord{};
    r.seq = s_p.reads_total;
    r.frame = parity_host_frame();
    r.cycle = parity_host_cycle();
    r.pc = pc;
    // Read records reuse two fields: epc holds the address read and target the value.
    r.epc = address;
    r.target = value;
    r.w[i] = value;
    r.wwpc[i] = s_p.writer[i].pc;
    r.wwcy[i] = s_p.writer[i].cycle;
    r.wwf[i] = s_p.writer[i].frame;
    r.wwt[i] = s_p.writer[i].tcb;
    s_p.reads_total++;
    // One read makes one record, for the first watched word it touches.
    return;
  }
}

u32 parity_trace_get(ParityTraceRecord *out, u32 max) {
  return copy_last(s_p.ring, s_p.total, out, max);
}

u64 parity_trace_reads_total(void) {
  return s_p.reads_total;
}

u32 parity_trace_reads_get(ParityTraceRecord *out, u32 max) {
  return copy_last(s_p.reads, s_p.reads_total, out, max);
}

void parity_device_trace_arm_from_env(void) {
  const PsxHostOptions *o = psx_host_options();
  const bool parity = o->parity_trace != 0;
  if (parity) {
    static const u32 kDefaults[PARITY_TRACE_WATCH] = {0x801FEB78u, 0x8006D9ACu, 0x800CD3F8u,
                                                      0x800CD3FCu, 0x800CD404u, 0x800200F4u};
    u32 watch[PARITY_TRACE_WATCH];
    int n = 0;
    const char *list = o->parity_watch;
    if (*list) {
      for (const char *p = list; *p && n < PARITY_TRACE_WATCH;) {
        char *end = nullptr;
        const unsigned long v = strtoul(p, &end, 0);
        // Text that is no number is skipped up to the next comma: "x,0x10" gives one address. A
        // non-empty list without any number gives no watches, not the defaults.
        if (end != p) watch[n++] = (u32)v;
        p = strchr(end && end != p ? end : p, ',');
        if (!p) break;
        p++;
      }
    } else {
      memcpy(watch, kDefaults, sizeof watch);
      n = PARITY_TRACE_WATCH;
    }
    const u32 tcb = o->parity_tcb, trigger = o->parity_trigger;
    parity_trace_config(tcb, trigger, 136, 0, watch, n);
    if (parity_trace_arm(1))
      printf("morvathen: parity trace ARMED tcb=0x%08X trigger=0x%08X (%d watch)\n", tcb, trigger, n);
  }
  if ((parity || o->devtrace) && device_trace_arm(1)) printf("morvathen: device-event trace ARMED\n");
}

}  // extern "C"
