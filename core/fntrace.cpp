/*
 * Follows the dispatches of generated code and marks the start of the game. fntrace_record is the
 * centre: for each dispatch it calls the mod and debug hooks, stores it in the tail ring, notes
 * stack changes, tests for the game start and, if armed, adds a trace record. The segment-miss log
 * is separate, with a ring of events and a hash table of counts per target. Rings are indexed by
 * sequence modulo size, so new records overwrite the oldest.
 */
#include "core/fntrace.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/device_services.h"
#include "core/dirty_ram.h"
#include "core/frame_counter.h"
#include "core/insn_log.h"
#include "core/memory.h"
#include "core/psx_bail_ledger.h"
#include "core/psx_bios_backend.h"
#include "core/psx_cycles.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_generated.h"
#include "core/psx_mod_hooks.h"
#include "core/psx_overlay_hooks.h"
#include "core/run_options.h"
#include "core/state.h"

extern "C" {
PsxFnTrace g_fntrace;
}

/* state: g_fntrace.game_started (section 25; the kernel's end of run, the
   boot turbo and the text image depend on it).
   configuration: s_game_entry.
   diagnostics (rings and their cursors, the stack-domain and segment-miss
   records, the armed trace targets): everything else here. */
namespace {
u32 s_game_entry; /* physical, 0 = none */
u32 s_last_sp;
bool s_have_sp;
u64 s_last_bail_flattened;

u32 s_armed[PSX_FNTRACE_ARM_MAX];
int s_armed_count;
bool s_record_all;
// -1 until the run option is read; then 0 or 1, kept until fntrace_reset.
int s_all_option = -1;

PsxSegmentMissRecord s_miss_ring[PSX_SEGMENT_MISS_RING];
u64 s_miss_total;
// A slot of the open-addressed count table; a count of 0 marks it free. Slots are never freed
// singly, so a search may stop at the first free one.
struct MissSlot {
  u32 target, resolved, kind;
  u64 count;
};
MissSlot s_miss_unique[PSX_SEGMENT_MISS_UNIQUE];
int s_miss_unique_count;

bool record_all() {
  if (s_all_option < 0) s_all_option = psx_run_options()->fntrace_all ? 1 : 0;
  return s_all_option || s_record_all;
}

bool armed(u32 target) {
  for (int i = 0; i < s_armed_count; i++)
    if (s_armed[i] == target) return true;
  return false;
}

u32 read_guest(CPUState *ctx, u32 address) {
  return ctx->read_word(address);
}

/* When the game starts without a reference image of its text (a disc boot),
   the text as the loader left it in RAM is what the code was generated from. */
void adopt_text_image() {
  const PsxGameTables *t = psx_game_tables();
  if (dirty_ram_text_image_registered() || !t || t->text_hi <= t->text_lo || t->text_hi > g_psx_mem.ram_size) return;
  dirty_ram_register_text_image(t->text_lo, memory_get_ram_ptr() + t->text_lo, t->text_hi - t->text_lo);
}

// Starts on the entry in any segment view: an entry kept as 0x00010000 matches 0x80010000 and
// 0xA0010000. With a text image registered, another address in the game text also counts if it
// passes the native check. With no entry set, neither way applies.
bool game_start_due(u32 target) {
  if (g_fntrace.game_started || !s_game_entry) return false;
  if ((target & 0x1FFFFFFFu) == s_game_entry) return true;
  return dirty_ram_text_image_registered() && psx_game_address_in_text(target) && psx_game_text_native_ok(target);
}

void append_trace(CPUState *ctx, u32 target) {
  if (!g_fntrace.ring) {
    g_fntrace.ring = static_cast<PsxFnTraceRecord *>(std::calloc(PSX_FNTRACE_RING, sizeof(PsxFnTraceRecord)));
    if (!g_fntrace.ring) return;
  }
  const u32 *g = ctx->gpr;
  g_fntrace.ring[g_fntrace.seq % PSX_FNTRACE_RING] =
      PsxFnTraceRecord{(u32)psx_machine_frame_count(), target, g[31], g[4], g[5], g[6], g[7], g[19], g[29]};
  g_fntrace.seq++;
}

void miss_record(u32 target, u32 resolved, u32 ra, u32 sp, u32 frame, u32 kind) {
  s_miss_ring[s_miss_total % PSX_SEGMENT_MISS_RING] = PsxSegmentMissRecord{s_miss_total, target, resolved, ra,
                                                                            sp,           frame,  kind};
  s_miss_total++;
  if (!target) return;
  // Linear probing from the target's word number: 0x80010008 and 0x80011008 both start at slot 2,
  // and the later one moves on to slot 3 if that is free. When other targets fill the table, a new
  // one is kept only in the ring. A repeated target keeps the resolved address and kind of its
  // first miss.
  for (u32 k = 0, i = (target / 4) % PSX_SEGMENT_MISS_UNIQUE; k < PSX_SEGMENT_MISS_UNIQUE;
       k++, i = (i + 1) % PSX_SEGMENT_MISS_UNIQUE) {
    MissSlot &s = s_miss_unique[i];
    if (s.count && s.target == target) {
      s.count++;
      return;
    }
    if (!s.count) {
      s = MissSlot{target, resolved, kind, 1};
      s_miss_unique_count++;
      return;
    }
  }
}
}  // namespace

namespace {
void visit_game_start(PsxStateVisitor *v) {
  psx_state_int_range(v, &g_fntrace.game_started, 0, 1, "game_started");
}

const PsxStateSection kGameStart = {PSX_STATE_ID_GAME_START, "game_start", 1, 1, visit_game_start, nullptr};
}  // namespace

extern "C" void fntrace_reset(void) {
  s_all_option = -1;
  g_fntrace.game_started = 0;
  s_have_sp = false;
  g_insn_log.frozen = 0;
  psx_state_register(&kGameStart);
}

extern "C" void fntrace_set_game_range(u32 entry, u32) {
  s_game_entry = entry & 0x1FFFFFFFu;
  g_fntrace.game_started = 0;
  psx_state_register(&kGameStart);
}

extern "C" int fntrace_is_game_started(void) {
  return g_fntrace.game_started;
}

// The mark is set first, which makes any repeated call return at once. The boot state is captured
// last, after the scratch memory is cleared.
extern "C" void fntrace_mark_game_started(CPUState *ctx) {
  if (g_fntrace.game_started) return;
  g_fntrace.game_started = 1;
  dirty_ram_clear_image_baseline();
  adopt_text_image();
  memory_clear_low_boot_scratch();
  dirty_ram_note_host_write(0, 16);
  g_psx_devices.cdrom_notify_game_started();
  psx_snapshot_boot_state_capture(ctx);
}

extern "C" void fntrace_maybe_mark_game_started(CPUState *ctx, u32 target) {
  if (game_start_due(target)) fntrace_mark_game_started(ctx);
}

extern "C" int fntrace_dispatch_quiet(void) {
  return !record_all() && s_armed_count == 0 && !psx_mod_dispatch_hooked() && !psx_debug_parity_trace_armed() &&
         !psx_overlay_dispatch_hooked();
}

extern "C" u32 fntrace_game_entry(void) {
  return s_game_entry;
}

extern "C" void fntrace_record(CPUState *ctx, u32 target) {
  psx_mod_on_dispatch(target);
  const u32 ra = ctx->gpr[31], sp = ctx->gpr[29];
  g_fntrace.disp_tail[g_fntrace.disp_tail_seq % PSX_DISP_TAIL_RING] =
      PsxDispTailRecord{psx_get_cycle_count(), target, ra, sp};
  g_fntrace.disp_tail_seq++;
  // Only a change in the upper 16 bits counts as another stack: 0x801FFF00 to 0x801F8000 does not,
  // 0x801FFF00 to 0x8008E000 does. s_last_sp moves only here, so prev_sp is the first value seen
  // on the old stack, not the last.
  if (!s_have_sp || (s_last_sp ^ sp) > 0xFFFFu) {
    if (s_have_sp) {
      // The word at 0x108 is followed as a pointer; if it is 0, tcb_word is stored as 0 instead of
      // being read from address 0.
      const u32 cur = ctx->read_word(0x108);
      g_fntrace.spdom_ring[g_fntrace.spdom_seq % PSX_SPDOM_RING] =
          PsxSpDomRecord{g_fntrace.spdom_seq,           psx_get_cycle_count(),         s_last_sp, sp, target, ra,
                         cur ? ctx->read_word(cur) : 0, (u32)psx_machine_frame_count()};
      g_fntrace.spdom_seq++;
    }
    s_last_sp = sp;
    s_have_sp = true;
  }
  psx_mod_text_on_dispatch(ctx, target);
  psx_debug_parity_trace(0, target, ra, sp, target, read_guest, ctx);
  if (g_psx_debug_armed.dispatch_probe) psx_debug_dispatch_probe(ctx, target);
  if (g_psx_dispatch.bail_flattened != s_last_bail_flattened) {
    s_last_bail_flattened = g_psx_dispatch.bail_flattened;
    psx_bail_record(g_cpu_where.func_addr, sp, target, ra);
  }
  if (!g_fntrace.game_started) fntrace_maybe_mark_game_started(ctx, target);
  // Read before the freeze, so the dispatch that goes below physical 0x40 is still traced, while
  // later ones are not as long as the flag stays set. The tail and stack rings go on.
  const int was_frozen = g_insn_log.frozen;
  if ((target & 0x1FFFFFFFu) < 0x40u) g_insn_log.frozen = 1;
  if (!record_all() && !armed(target)) return;
  if (!was_frozen) append_trace(ctx, target);
}

// 0 clears all arming and 0xFFFFFFFF records every dispatch. Other values are compared whole, so
// 0x80010000 does not match a dispatch to 0xA0010000. Duplicates, and targets beyond 32, are
// ignored.
extern "C" void fntrace_arm(u32 target) {
  if (target == 0) {
    fntrace_arm_clear();
    return;
  }
  if (target == 0xFFFFFFFFu) {
    s_record_all = true;
    return;
  }
  if (!armed(target) && s_armed_count < (int)PSX_FNTRACE_ARM_MAX) s_armed[s_armed_count++] = target;
}

extern "C" int fntrace_arm_from_text(const char *text) {
  static const char kSeparators[] = " \t\r\n,;";
  for (const char *p = text ? text : ""; *p;) {
    const size_t n = strcspn(p, kSeparators);
    if (n == 3 && strncasecmp(p, "all", 3) == 0) {
      s_record_all = true;
    } else if (n > 0) {
      char token[24];
      char *end = nullptr;
      if (n < sizeof token) {
        memcpy(token, p, n);
        token[n] = 0;
        errno = 0;
        const unsigned long long v = strtoull(token, &end, 0);
        // The token must be used up whole, fit 32 bits and carry no minus, which strtoull would
        // accept and wrap. A token 0 clears what earlier tokens armed, through fntrace_arm.
        if (errno == 0 && *end == 0 && token[0] != '-' && v <= 0xFFFFFFFFull) fntrace_arm((u32)v);
      }
    }
    p += n;
    p += strspn(p, kSeparators);
  }
  return s_armed_count;
}

// Does not touch the run option, which by itself keeps every dispatch recorded.
extern "C" void fntrace_arm_clear(void) {
  s_armed_count = 0;
  s_record_all = false;
}

extern "C" int fntrace_arm_count(void) {
  return s_armed_count;
}

extern "C" u32 fntrace_arm_get(int index) {
  return index >= 0 && index < s_armed_count ? s_armed[index] : 0;
}

// Restarts the sequence only; the ring stays allocated and the arming stands.
extern "C" void fntrace_clear(void) {
  g_fntrace.seq = 0;
}

extern "C" u32 parity_host_frame(void) {
  return (u32)psx_machine_frame_count();
}

extern "C" u64 parity_host_cycle(void) {
  return psx_get_cycle_count();
}

extern "C" u32 psx_segment_miss_home(u32 target, PsxEntryPredicate is_entry) {
  if (!is_entry) return 0;
  static const u32 kBases[3] = {0x00000000u, 0x80000000u, 0xA0000000u};
  const u32 p = target & 0x1FFFFFFFu;
  for (u32 base : kBases) {
    const u32 form = base | p;
    // The target's own form is skipped, so a hit is always another address: for 0xA0010000 it
    // tries 0x00010000, then 0x80010000.
    if (form != target && is_entry(form)) return form;
  }
  return 0;
}

// A result of 0 covers three cases that are not logged: no predicate, a target that is itself an
// entry, and a target with no entry under the other views.
extern "C" u32 psx_segment_miss_note(u32 target, PsxEntryPredicate is_entry, u32 ra, u32 sp, u32 frame) {
  if (!is_entry || is_entry(target)) return 0;
  const u32 home = psx_segment_miss_home(target, is_entry);
  if (home) miss_record(target, home, ra, sp, frame, PSX_SEGMENT_MISS_GAME);
  return home;
}

extern "C" void psx_segment_miss_record(u32 target, u32 resolved, u32 ra, u32 sp, u32 frame) {
  miss_record(target, resolved, ra, sp, frame, PSX_SEGMENT_MISS_GAME);
}

extern "C" void psx_segment_miss_record_kind(u32 target, u32 resolved, u32 ra, u32 sp, u32 frame, u32 kind) {
  miss_record(target, resolved, ra, sp, frame, kind);
}

extern "C" u64 psx_segment_miss_total(void) {
  return s_miss_total;
}

extern "C" int psx_segment_miss_unique(void) {
  return s_miss_unique_count;
}

extern "C" void psx_segment_miss_get(PsxSegmentMissRecord *out, u32 index) {
  if (out) *out = s_miss_ring[index % PSX_SEGMENT_MISS_RING];
}

extern "C" const char *psx_segment_miss_kind_name(u32 kind) {
  return kind == PSX_SEGMENT_MISS_BIOS ? "bios" : "game";
}

// Repeated selection: each pass takes the highest count left, the lower address on a tie. Counts
// 5, 9, 5 at 0x300, 0x100, 0x200 come out as 0x100, 0x200, 0x300. The table is unchanged, and each
// output array may be null.
extern "C" int psx_segment_miss_summary(u32 *targets, u32 *resolved, u64 *counts, u32 *kinds, int n) {
  bool taken[PSX_SEGMENT_MISS_UNIQUE] = {};
  int filled = 0;
  for (; filled < n; filled++) {
    int best = -1;
    for (u32 i = 0; i < PSX_SEGMENT_MISS_UNIQUE; i++) {
      const MissSlot &s = s_miss_unique[i];
      if (!s.count || taken[i]) continue;
      const MissSlot *b = best < 0 ? nullptr : &s_miss_unique[best];
      if (!b || s.count > b->count || (s.count == b->count && s.target < b->target)) best = (int)i;
    }
    if (best < 0) break;
    taken[best] = true;
    const MissSlot &s = s_miss_unique[best];
    if (targets) targets[filled] = s.target;
    if (resolved) resolved[filled] = s.resolved;
    if (counts) counts[filled] = s.count;
    if (kinds) kinds[filled] = s.kind;
  }
  return filled;
}

extern "C" void psx_segment_miss_reset(void) {
  std::memset(s_miss_ring, 0, sizeof s_miss_ring);
  std::memset(s_miss_unique, 0, sizeof s_miss_unique);
  s_miss_total = 0;
  s_miss_unique_count = 0;
}
