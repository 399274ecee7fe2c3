// Overlay dispatch: finding a registered (or lazily loadable) native
// function for a guest address, validating it against RAM, calling it, and
// invalidating functions when the guest writes their code.
#include <cstdlib>
#include <cstring>

#include "config/host_options.h"
#include "core/dirty_ram.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "core/psx_game_dispatch.h"
#include "core/psx_idle_skip.h"
#include "core/psx_irq_check.h"
#include "core/psx_overlay_hooks.h"
#include "machine/machine.h"
#include "overlays/card_data_writes.h"
#include "overlays/card_read_summary.h"
#include "overlays/overlay_autocompile.h"
#include "overlays/overlay_capture.h"
#include "overlays/overlay_fingerprint.h"
#include "overlays/overlay_loader_state.h"
#include "overlays/overlay_shadow.h"

namespace {

// Finds compiled code for a guest address, checks that RAM still holds the bytes it was built
// from, and calls it; a result of 0 leaves the address to the interpreter. dispatch tries exact
// entries, then candidates whose ranges cover the address, then a lazy load followed by a fresh
// lookup. run_exact and run_range decide whether the candidate may run, and native_call does the
// call and the nesting bookkeeping. A CRC is recomputed only when a candidate's page generation
// differs from the one it was last checked under. Tables and counters live in S, interrupt gating
// in s_irq, and overlay_switches_init installs the hooks that lead here.
OverlayLoaderState &S = g_overlay_loader;

/* Interrupt-check gating of native code (the PSX_OVERLAY_IRQ_* switches). */
struct IrqGate {
  // With suppress set, rate 0 holds back all gated checks and rate N lets one in N through.
  int suppress = 0, cdrom_only = 0, cdrom_defer = 0, post_pump = 0;
  u32 rate = 0, calls = 0;
  u64 suppressed = 0;
  // Minimum number of guest cycles between two allowed checks; 0 turns the limit off.
  u64 budget = 0;
  // -1 means no check was allowed yet, so the first one passes. The wrapper and the post-dispatch
  // pump share this time.
  s64 last_allowed = -1;
  u64 skip_unit = 0, skip_suppressed = 0, skip_none = 0, skip_sr = 0, skip_undeliverable = 0, entered = 0;
} s_irq;

u32 seg_of(u32 a) {
  return a & 0xE0000000u;
}

// Accepts the three segments that show the same physical memory: 0x80010000 and 0xA0010000 both
// mean 0x00010000.
bool seg_ok(u32 seg) {
  return seg == 0x00000000u || seg == 0x80000000u || seg == 0xA0000000u;
}

// True for an address below the overlay region that is not marked dirty. dispatch neither loads
// lazily for such an address nor records a miss for it.
bool static_text(u32 a) {
  const u32 p = a & 0x1FFFFFFFu;
  return p >= 0x10000u && p < g_dirty_ram.overlay_region_floor && !dirty_ram_is_dirty(a);
}

u32 cand_pagegen(const OverlayCandidate &c) {
  return overlay_ranges_pagegen(c.range_start, c.range_len, c.range_count);
}

/* A recomputation: 1 when RAM still holds the compiled bytes. */
bool recompute(OverlayCandidate &c, u32 g) {
  int in_ram = 0;
  const u32 crc = overlay_ranges_crc(c.range_start, c.range_len, c.range_count, &in_ram);
  S.last_crc = crc;
  S.n.crc_recomputes++;
  // Stored even when the check fails, so exact_passes can reject a stale candidate under the same
  // generation without hashing again.
  c.validated_gen = g;
  return in_ram && crc == c.checksum && ranges_delay_slots_hashed(c.range_start, c.range_len, c.range_count);
}

// Only the step from state 0 lowers valid_count and counts an invalidation; a candidate that was
// already stale just adds to stale_blocks.
void mark_stale(OverlayCandidate &c) {
  S.n.crc_misses++;
  if (c.state == 0) {
    S.n.invalidations++;
    if (S.valid_count > 0) S.valid_count--;
  }
  c.state = 1;
  S.n.stale_blocks++;
}

// valid_count rises only on a change of state, so it stays the number of candidates in state 0.
void make_valid(OverlayCandidate &c) {
  if (c.state != 0) {
    if (c.state == 1) S.n.revalidations++;
    c.state = 0;
    S.valid_count++;
  }
}

/* Exact-entry validation (step 4 of the dispatch). */
bool exact_passes(OverlayCandidate &c) {
  // State 2 is a blacklisting by overlay_loader_active_write_check; no later check here lifts it.
  if (c.state == 2) return false;
  const u32 g = cand_pagegen(c);
  if (c.state == 0 && g == c.validated_gen) {
    S.n.fast_paths++;
    return true;
  }
  // Already found stale under this generation, so hashing would give the same answer.
  if (c.state == 1 && g == c.validated_gen) return false;
  if (recompute(c, g)) {
    make_valid(c);
    return true;
  }
  mark_stale(c);
  return false;
}

// Comparing the offset with the length avoids overflow in start + length. For start 0x10000 and
// length 0x20, 0x1001F is inside and 0x10020 is not.
bool in_ranges(const OverlayCandidate &c, u32 p) {
  for (int k = 0; k < c.range_count; k++)
    if (p >= c.range_start[k] && p - c.range_start[k] < c.range_len[k]) return true;
  return false;
}

u32 lowest_start(const OverlayCandidate &c) {
  u32 lo = 0xFFFFFFFFu;
  for (int k = 0; k < c.range_count; k++)
    if (c.range_start[k] < lo) lo = c.range_start[k];
  return lo;
}

// A candidate is entered at an interior address only if its entry is also its lowest range start.
// Validation comes last, because it may hash RAM and change the candidate's state.
bool range_candidate_matches(int i, u32 seg, u32 p) {
  OverlayCandidate &c = S.cand[i];
  if (c.state == 2 || c.segment != seg || c.range_count < 1 || !in_ranges(c, p) || c.entry != lowest_start(c))
    return false;
  return exact_passes(c);
}

int find_by_range(u32 seg, u32 p) {
  // The 8 MB limit also keeps the page index p >> 12 at or below 0x7FF.
  if (!S.active || p >= 0x800000u) return -1;
  const u32 key = seg | p;
  OverlayRangePcEntry &rc = S.range_cache[((key * 0x9E3779B1u) & (OVL_CACHE_SLOTS - 1))];
  // A cached candidate is validated again on each hit, since RAM may have changed since. A cached
  // -1 is not used as an answer and leads to a full search.
  if (rc.key == key && rc.range_gen == S.range_gen && rc.candidate >= 0 && range_candidate_matches(rc.candidate, seg, p))
    return rc.candidate;
  int best = -1;
  auto consider = [&](int i) {
    if (!range_candidate_matches(i, seg, p)) return;
    // The higher tier wins, and among equals the later registration. Each covering candidate is
    // validated on the way, so losers may change state too.
    if (best < 0 || S.cand[i].tier > S.cand[best].tier || (S.cand[i].tier == S.cand[best].tier && i > best)) best = i;
  };
  // With range_overflow set the per-page lists are bypassed and the whole table is searched.
  if (S.range_overflow) {
    for (int i = 0; i < S.cand_count; i++) consider(i);
  } else {
    for (s32 l = S.page_cands[p >> 12]; l >= 0; l = S.range_links[l].next) consider(S.range_links[l].item);
  }
  rc.key = key;
  rc.range_gen = S.range_gen;
  rc.candidate = best;
  return best;
}

// Matches the exact physical address, not a range, and counts a hit for each refusal.
bool blocked(u32 p) {
  for (int i = 0; i < S.block_count; i++)
    if (S.block[i] == p) {
      S.block_hits++;
      return true;
    }
  return false;
}

// Numbers start at 1, so slot (seq - 1) % OVL_RING_SIZE belongs to call seq. returned stays 0
// until native_call gets control back, which shows calls that never returned.
void ring_note(u32 address, u32 checksum, u64 *seq_out) {
  const u64 seq = ++S.ring_seq;
  OverlayNativeRingEntry &r = S.ring[(seq - 1) % OVL_RING_SIZE];
  r.address = address;
  r.checksum = checksum;
  r.frame = (u32)psx_machine_frame_count();
  r.seq = seq;
  r.returned = 0;
  *seq_out = seq;
}

// One entry per slot: a different entry hashing to the same slot takes it over and restarts the
// count, so the counts are approximate.
void hot_note(u32 entry) {
  auto &h = S.hot[(((entry >> 2) * 0x9E3779B1u) & (OVL_HOT_SLOTS - 1))];
  if (h.entry != entry) {
    h.entry = entry;
    h.count = 0;
  }
  h.count++;
}

/* The range lookup, watched by the probe when it is armed for p. */
int probed_find_by_range(u32 seg, u32 p) {
  const int r = find_by_range(seg, p);
  // A probe address of 0 means disarmed, hence the extra test of p.
  if (S.probe.address != p || !p) return r;
  auto &pr = S.probe;
  pr.count++;
  pr.candidate = r;
  pr.in_range = 0;
  // Counts candidates that cover p in whatever segment and whether or not they validate, so a
  // failed lookup can be told from missing coverage.
  for (int i = 0; i < S.cand_count; i++)
    if (S.cand[i].state != 2 && in_ranges(S.cand[i], p)) pr.in_range++;
  if (r < 0) {
    pr.found = 0;
    pr.nranges = pr.matched = -1;
    pr.outcome = 0;
  } else {
    /* The lookup validated it. */
    pr.found = S.cand[r].entry;
    pr.nranges = S.cand[r].range_count;
    pr.matched = 1;
    // Holds until probe_outcome records the run decision.
    pr.outcome = -1;
  }
  return r;
}

/* The run decision for a range candidate at p (3 diverged, 2 native,
   5 diff-gated, 4 native off or blocked). */
void probe_outcome(u32 p, int outcome) {
  if (S.probe.address == p && p) S.probe.outcome = outcome;
}

void post_dispatch_irq_pump(CPUState *cpu) {
  if (!s_irq.post_pump || overlay_shadow_running()) return;
  if (s_irq.budget) {
    const u64 now = psx_get_cycle_count();
    // With a budget of 1000 and the last allowed check at cycle 5000, cycle 5600 is suppressed and
    // cycle 6000 passes.
    if (s_irq.last_allowed >= 0 && now - (u64)s_irq.last_allowed < s_irq.budget) {
      s_irq.suppressed++;
      return;
    }
    s_irq.last_allowed = (s64)now;
  }
  if (cpu->pc)
    psx_check_interrupts_at(cpu, cpu->pc);
  else
    psx_check_interrupts(cpu);
}

/* Runs candidate i natively; for a range candidate pc is set to a so that
   the function resumes there. 0 when it could not resume (interpret). */
int native_call(CPUState *cpu, int i, u32 a, bool range) {
  OverlayCandidate &c = S.cand[i];
  u64 seq;
  ring_note(range ? a : c.entry, c.checksum, &seq);
  // Native calls nest, so the outer entry is kept and put back afterwards.
  const u32 prev_inprogress = S.inprogress;
  S.inprogress = c.entry;
  if (S.perf_diag) hot_note(c.entry);
  // A call nested beyond the capacity still runs without a stack slot; pushed keeps it from
  // popping the slot of its caller.
  const bool pushed = S.depth < OVL_STACK_CAP;
  if (pushed) S.stack[S.depth++] = i;
  S.n.native_dispatches++;
  const int saved_phase = g_cpu_where.exec_phase;
  void (*saved_flush)(void) = g_psx_mem.overlay_flush_pending_cycles;
  /* Interrupts are checked on entry, as for every other dispatch. */
  if (!overlay_shadow_running()) psx_check_interrupts_dispatch_entry(cpu, a);
  // Set after the interrupt check, so it replaces whatever that left in pc. 0 starts the function
  // at its entry, while a non-zero address makes it resume there.
  cpu->pc = range ? a : 0u;
  // The caller's pending cycles are flushed before the callback is switched to the callee's
  // module; afterwards they could no longer be reached through it.
  if (saved_flush) saved_flush();
  g_psx_mem.overlay_flush_pending_cycles = c.owner >= 0 && c.owner < OVL_MODULE_CAP ? S.flush[c.owner] : nullptr;
  g_cpu_where.exec_phase = 2;
  c.fn(cpu);
  // The callee's own cycles are flushed before the caller's callback returns. The callback is null
  // when the owner has no slot in the flush table.
  if (g_psx_mem.overlay_flush_pending_cycles) g_psx_mem.overlay_flush_pending_cycles();
  g_psx_mem.overlay_flush_pending_cycles = saved_flush;
  g_cpu_where.exec_phase = saved_phase;
  post_dispatch_irq_pump(cpu);
  // The escape hooks set depth to 0, so the pop must not take it below that.
  if (pushed && S.depth > 0) S.depth--;
  S.inprogress = prev_inprogress;
  S.ring[(seq - 1) % OVL_RING_SIZE].returned = 1;
  // Set by psx_native_bad_entry during the call: the module had no code for the resume address.
  // The call is recounted as interpreted and pc goes back to a, where the interpreter starts.
  if (S.bad_entry) {
    S.bad_entry = 0;
    S.n.native_dispatches--;
    S.n.interp_dispatches++;
    cpu->pc = a;
    return 0;
  }
  return 1;
}

int run_exact(CPUState *cpu, int i, u32 a) {
  OverlayCandidate &c = S.cand[i];
  if (c.diverged) {
    S.n.interp_dispatches++;
    return 0;
  }
  /* The native side of a shadow comparison. */
  if (overlay_shadow_candidate() == i) return native_call(cpu, i, a, false);
  // Negative sends the call to the interpreter, positive runs a comparison that completes the
  // call, and 0 goes on to the normal decision.
  const int compare = overlay_shadow_wants(i, a);
  if (compare < 0) {
    S.n.interp_dispatches++;
    return 0;
  }
  if (compare > 0) {
    run_shadow_diff(cpu, i, a);
    return 1;
  }
  if (!S.native_exec || blocked(c.entry)) {
    // Counts calls that passed validation and were held back only by the switch or the block list.
    if (!c.diverged) S.n.would_run++;
    S.n.interp_dispatches++;
    return 0;
  }
  return native_call(cpu, i, a, false);
}

int run_range(CPUState *cpu, int i, u32 a) {
  OverlayCandidate &c = S.cand[i];
  const u32 p = a & 0x1FFFFFFFu;
  if (c.diverged) {
    probe_outcome(p, 3);
    S.n.interp_dispatches++;
    return 0;
  }
  /* Interior entries are never compared; the compared function's own
     re-entries run natively on its native side. */
  if (overlay_shadow_candidate() == i) return native_call(cpu, i, a, true);
  if (overlay_shadow_wants(i, a) != 0) {
    probe_outcome(p, 5);
    S.n.interp_dispatches++;
    return 0;
  }
  // An interior entry can be blocked through the function's entry or through the address itself.
  if (!S.native_exec || blocked(c.entry) || blocked(p)) {
    probe_outcome(p, 4);
    if (!c.diverged) S.n.would_run++;
    S.n.interp_dispatches++;
    return 0;
  }
  probe_outcome(p, 2);
  return native_call(cpu, i, a, true);
}

// Direct-mapped by word address: two addresses OVL_CACHE_SLOTS * 4 bytes apart share a slot, and
// the later miss replaces the earlier.
OverlayMissEntry &miss_slot(u32 a) {
  return S.miss[(a >> 2) & (OVL_CACHE_SLOTS - 1)];
}

// A miss holds only while all three generations are unchanged, so new code or a new load retires
// old misses without clearing the table. The full address is compared, segment included.
bool miss_hit(u32 a) {
  const OverlayMissEntry &m = miss_slot(a);
  return m.address == a && m.dirty_gen == g_dirty_ram.code_gen && m.code_gen == S.code_gen &&
         m.loader_gen == S.loader_gen;
}

void miss_record(u32 a) {
  miss_slot(a) = OverlayMissEntry{a, g_dirty_ram.code_gen, S.code_gen, S.loader_gen};
}

// Returns 1 when the call was handled and 0 when the caller must interpret. An inactive loader
// returns before anything is counted.
int dispatch(CPUState *cpu, u32 a) {
  if (!S.active) return 0;
  const u32 seg = seg_of(a), p = a & 0x1FFFFFFFu;
  if (!seg_ok(seg)) {
    S.n.interp_dispatches++;
    return 0;
  }
  const bool text = static_text(a);
  if (!text && miss_hit(a)) {
    S.n.interp_dispatches++;
    return 0;
  }
  // Each restart of the loop needs this to be false and sets it first, so there are at most two
  // passes.
  bool tried_load = false;
  for (;;) {
    /* Exact entry. */
    u32 slot = overlay_entry_slot(p);
    while (S.hash[slot].entry != 0 && S.hash[slot].entry != p) slot = (slot + 1) & (OVL_HASH_SLOTS - 1);
    bool had_exact = false;
    if (S.hash[slot].entry == p) {
      // Candidates with the same physical entry are chained, whatever their segment; the first one
      // in this segment that validates is run.
      for (s32 i = S.hash[slot].first; i >= 0; i = S.cand[i].next) {
        if (S.cand[i].segment != seg) continue;
        // Set before validation: a stale exact entry rules out the range lookup and leaves only a
        // lazy load or the interpreter.
        had_exact = true;
        if (exact_passes(S.cand[i])) return run_exact(cpu, i, a);
      }
    }
    if (!had_exact) {
      if (text) {
        if (g_psx_dispatch.cps_mode) {
          const int r = probed_find_by_range(seg, p);
          if (r >= 0) return run_range(cpu, r, a);
        }
        S.n.interp_dispatches++;
        return 0;
      }
      if (g_psx_dispatch.cps_mode) {
        const int r = probed_find_by_range(seg, p);
        if (r >= 0) {
          // A diverged candidate would only be interpreted. If a lazy row exists for this very
          // address, loading it may supply one that can run, so the lookup starts again.
          if (S.cand[r].diverged && !tried_load && overlay_lazy_has_entry(a)) {
            tried_load = true;
            if (try_load_region(seg, p)) continue;
          }
          return run_range(cpu, r, a);
        }
      }
    }
    if (!tried_load && !text) {
      tried_load = true;
      if (try_load_region(seg, p)) continue;
    }
    // Reached only after a load was tried, so the next call skips both the search and the load
    // until a generation changes.
    if (!text) miss_record(a);
    S.n.interp_dispatches++;
    return 0;
  }
}

int hook_dispatch(CPUState *cpu, u32 a) {
  const int r = dispatch(cpu, a);
  if (S.active && seg_of(a) != 0x80000000u) (r ? S.n.segment_native : S.n.segment_interp)++;
  return r;
}

// The snapshot is taken only for possible native targets; the result tells the caller whether out
// was filled.
int hook_fp_snap(const CPUState *cpu, u32 target, PsxOverlayRegs *out) {
  if (!overlay_loader_is_candidate(target)) return 0;
  overlay_regs_snap(out, cpu);
  return 1;
}

// Says only that a candidate is registered for this entry and segment. It does not validate, so
// dispatch may still refuse the call.
bool has_exact_entry(u32 seg, u32 p) {
  u32 slot = overlay_entry_slot(p);
  while (S.hash[slot].entry != 0 && S.hash[slot].entry != p) slot = (slot + 1) & (OVL_HASH_SLOTS - 1);
  if (S.hash[slot].entry != p) return false;
  for (s32 i = S.hash[slot].first; i >= 0; i = S.cand[i].next)
    if (S.cand[i].segment == seg) return true;
  return false;
}

// Ignores the address: the value is the CRC most recently recomputed by a lookup, for whichever
// candidate that was.
u32 hook_resident_crc(u32, u32 *flag_out) {
  if (flag_out) *flag_out = 0;
  return S.last_crc;
}

void hook_scheduler_escape() {
  overlay_loader_shadow_scheduler_escape_fixup();
  // Stands in for the pops native_call does on a normal return. A leftover depth would make the
  // write check look at calls that are no longer running.
  S.depth = 0;
  S.inprogress = 0;
}

void hook_exception_escape(u64 epoch) {
  overlay_loader_shadow_escape_fixup(epoch);
  S.depth = 0;
  S.inprogress = 0;
}

void hook_status(PsxOverlayLoaderStatus *out) {
  out->inprogress = S.inprogress;
  out->load_freeze = S.load_freeze;
  out->active = S.active;
  out->valid_count = (u32)S.valid_count;
  out->registered = (u32)S.cand_count;
  out->regions_checked = (u32)S.derived_count;
  out->last_crc = S.last_crc;
  out->last_file_found = S.file_found;
  out->loads = (u64)S.loaded_count;
  out->invalidations = S.n.invalidations;
  out->revalidations = S.n.revalidations;
  out->stale_blocked = S.n.stale_blocks;
  out->disp_native = S.n.native_dispatches;
  out->disp_interp = S.n.interp_dispatches;
}

const OverlayRuntimeCallbacks *hook_callbacks() {
  return overlay_loader_callbacks();
}

}  // namespace

extern "C" {

// Both tables only remember lookup results, so dropping them costs fresh searches and loses no
// registration.
void overlay_dispatch_caches_clear(void) {
  std::memset(S.miss, 0, sizeof S.miss);
  std::memset(S.range_cache, 0, sizeof S.range_cache);
}

void overlay_switches_init(void) {
  overlay_shadow_init();
  s_irq = IrqGate{};
  const PsxHostOptions *o = psx_host_options();
  const char *blk = o->native_block;
  if (*blk) {
    const char *p = blk;
    while (*p) {
      while (*p == ',' || *p == ' ' || *p == '\t') p++;
      if (!*p) break;
      char *end = nullptr;
      // Base 0 accepts several notations: 0x12345 and 74565 name the same address, and a leading 0
      // means octal.
      const unsigned long v = std::strtoul(p, &end, 0);
      // No number here: the token is skipped up to the next separator, so one bad word does not
      // end the list.
      if (end == p) {
        while (*p && *p != ',' && *p != ' ' && *p != '\t') p++;
        continue;
      }
      p = end;
      if (v) overlay_loader_native_block_add((u32)v);
    }
    overlay_msg("PSX_NATIVE_BLOCK seeded %d native-block entr%s from '%s'", S.block_count,
                S.block_count == 1 ? "y" : "ies", blk);
  }
  if (o->overlay_native_off) {
    S.native_exec = 0;
    overlay_msg("PSX_OVERLAY_NATIVE_OFF set: native overlay exec OFF from boot");
  }
  // Full suppression takes precedence, and a rate limit given with it is not read.
  if (o->overlay_irq_suppress) {
    s_irq.suppress = 1;
    s_irq.rate = 0;
    overlay_msg("PSX_OVERLAY_IRQ_SUPPRESS set: native overlay IRQ checks suppressed from boot");
  } else {
    if (o->overlay_irq_ratelimit_given) {
      const u64 n = o->overlay_irq_ratelimit;
      s_irq.suppress = 1;
      // A rate of 0 would mean suppressing all checks, so a given 0 becomes 1, which lets each
      // call through.
      s_irq.rate = n ? (u32)n : 1u;
      overlay_msg("PSX_OVERLAY_IRQ_RATELIMIT set: native overlay IRQ checks every %u call(s)", s_irq.rate);
    }
  }
  if (o->overlay_irq_budget_given) {
    s_irq.budget = o->overlay_irq_budget;
    overlay_msg("PSX_OVERLAY_IRQ_BUDGET set: native overlay IRQ checks every %u guest cycle(s)", (u32)s_irq.budget);
  }
  if (o->overlay_irq_no_cdrom) {
    s_irq.cdrom_only = 1;
    overlay_msg("PSX_OVERLAY_IRQ_NO_CDROM set: native overlay CDROM-only IRQ checks suppressed");
  }
  if (o->overlay_irq_defer_cdrom) {
    s_irq.cdrom_defer = 1;
    overlay_msg("PSX_OVERLAY_IRQ_DEFER_CDROM set: native overlay CDROM IRQ delivery deferred");
  }
  if (o->overlay_irq_post_pump) {
    s_irq.post_pump = 1;
    overlay_msg("PSX_OVERLAY_IRQ_POST_PUMP set: native overlay dispatch-return IRQ pump enabled");
  }
  /* The table is copied; the fingerprint hooks only while the log is on. */
  const PsxOverlayHooks hooks = [] {
    PsxOverlayHooks h{};
    h.dispatch = hook_dispatch;
    h.call_native = overlay_loader_call_native;
    if (overlay_fp_enabled()) {
      h.fp_snap = hook_fp_snap;
      h.fp_log = overlay_fp_log;
    }
    h.resident_crc_at = hook_resident_crc;
    h.note_code_write = overlay_loader_note_code_write;
    h.active_write_check = overlay_loader_active_write_check;
    h.resync_after_restore = overlay_loader_resync_validation_after_restore;
    h.scheduler_escape_fixup = hook_scheduler_escape;
    h.escape_fixup = hook_exception_escape;
    h.native_thread_switch_bail = overlay_loader_shadow_native_thread_switch_bail;
    h.runtime_callbacks = hook_callbacks;
    h.loader_status = hook_status;
    h.card_data_writes_arm = card_data_writes_arm;
    h.card_read_summary = card_read_summary_record;
    h.capture_before_dma = overlay_capture_before_dma;
    h.capture_on_dma = overlay_capture_on_dma;
    h.degraded_reason = autocompile_degraded_reason;
    h.toolchain_available = autocompile_toolchain_available;
    return h;
  }();
  psx_overlay_set_hooks(&hooks);
}

int overlay_loader_dispatch(CPUState *cpu, u32 address) {
  return hook_dispatch(cpu, address);
}

// The option is read on the first call and kept, so later changes to it have no effect.
int overlay_unit_defer_enabled(void) {
  static int on = -1;
  if (on < 0) on = psx_host_options()->overlay_unit_defer ? 1 : 0;
  return on;
}

int overlay_loader_call_native(CPUState *cpu, u32 target) {
  const u32 seg = seg_of(target), p = target & 0x1FFFFFFFu;
  if (!S.active || !S.native_exec || !seg_ok(seg)) return 0;
  /* The entry bitmap first: most calls are to no native entry at all. */
  if (!overlay_loader_is_candidate(target) || (!has_exact_entry(seg, p) && !overlay_lazy_has_entry(target))) return 0;
  const bool fp = overlay_fp_enabled();
  // Filled only when fingerprinting is on, and read under the same condition.
  PsxOverlayRegs in;
  if (fp) overlay_regs_snap(&in, cpu);
  /* The callee's interrupt checks are left to the interpreter. */
  const bool defer = overlay_unit_defer_enabled();
  const s32 depth = psx_overlay_unit_depth();
  // A depth of 1 or more makes overlay_ci_at_wrapper return at once. The saved depth is written
  // back afterwards instead of decremented, so a change made during the call does not remain.
  if (defer) psx_overlay_unit_depth_set(depth + 1);
  const int r = hook_dispatch(cpu, target);
  psx_overlay_unit_depth_set(depth);
  if (r && fp) overlay_fp_log(target, &in, cpu, 1);
  return r;
}

void overlay_loader_note_code_write(void) {
  // On wraparound, misses recorded long ago could match a reused generation, so the table is
  // cleared and counting restarts at 1.
  if (++S.code_gen == 0) {
    std::memset(S.miss, 0, sizeof S.miss);
    S.code_gen = 1;
  }
}

// Looks only at calls now on the native stack. One whose own code is being overwritten is
// blacklisted, since its compiled body no longer follows RAM while it runs.
void overlay_loader_active_write_check(u32 address, u32 size) {
  const u32 lo = address & 0x1FFFFFFFu, hi = lo + size;
  for (int d = 0; d < S.depth; d++) {
    OverlayCandidate &c = S.cand[S.stack[d]];
    // Also covers a recursive function that is on the stack twice: it is counted once.
    if (c.state == 2) continue;
    bool hit = false;
    // Both spans exclude their end: a 4-byte write at 0x10010 does not touch a range starting at
    // 0x10014.
    for (int k = 0; k < c.range_count && !hit; k++) hit = lo < c.range_start[k] + c.range_len[k] && c.range_start[k] < hi;
    if (!hit) continue;
    if (c.state == 0 && S.valid_count > 0) S.valid_count--;
    c.state = 2;
    S.n.self_mods++;
    S.n.last_write_address = address;
    S.n.last_write_size = size;
    S.n.last_write_pc = g_cpu_where.last_store_pc;
    overlay_msg("blacklist self-mod entry 0x%08X (write 0x%08X)", c.entry, address);
  }
}

void overlay_loader_resync_validation_after_restore(void) {
  // Moves the generation by half the 32-bit range, 5 becoming 0x80000005. A candidate validated
  // just before the restore then no longer matches its pages and is hashed at its next lookup.
  for (int i = 0; i < S.cand_count; i++) S.cand[i].validated_gen -= 0x80000000u;
}

void overlay_loader_set_load_freeze(int flag) {
  S.load_freeze = flag ? 1 : 0;
}
int overlay_loader_load_frozen(void) {
  return S.load_freeze;
}
void overlay_loader_set_native_exec(int flag) {
  S.native_exec = flag ? 1 : 0;
}
int overlay_loader_get_native_exec(void) {
  return S.native_exec;
}

// Returns the number of blocked addresses, also for a duplicate, which is not added again; -1
// means the table is full.
int overlay_loader_native_block_add(u32 address) {
  const u32 p = address & 0x1FFFFFFFu;
  for (int i = 0; i < S.block_count; i++)
    if (S.block[i] == p) return S.block_count;
  if (S.block_count >= OVL_BLOCK_CAP) return -1;
  S.block[S.block_count++] = p;
  return S.block_count;
}
void overlay_loader_native_block_clear(void) {
  S.block_count = 0;
  S.block_hits = 0;
}
// Returns the full count even when out is null or capacity is smaller, so a caller can ask for the
// size first.
int overlay_loader_native_block_list(u32 *out, int capacity) {
  for (int i = 0; out && i < capacity && i < S.block_count; i++) out[i] = S.block[i];
  return S.block_count;
}
u64 overlay_loader_native_block_hits(void) {
  return S.block_hits;
}
u32 overlay_loader_native_inprogress(void) {
  return S.inprogress;
}
u32 overlay_loader_get_inprogress(void) {
  return S.inprogress;
}
void overlay_loader_set_irq_suppress(int flag, u32 rate) {
  s_irq.suppress = flag ? 1 : 0;
  s_irq.rate = rate;
  // Restarts the rate count, so with rate N the Nth gated call from now is the first to pass.
  s_irq.calls = 0;
  s_irq.suppressed = 0;
}
void overlay_loader_get_irq_suppress(int *flag, u32 *rate, u64 *suppressed) {
  if (flag) *flag = s_irq.suppress;
  if (rate) *rate = s_irq.rate;
  if (suppressed) *suppressed = s_irq.suppressed;
}
void overlay_loader_get_ci_skip_diag(u64 *in_unit, u64 *suppressed, u64 *none_pending, u64 *masked_sr,
                                     u64 *not_deliverable, u64 *entered) {
  if (in_unit) *in_unit = s_irq.skip_unit;
  if (suppressed) *suppressed = s_irq.skip_suppressed;
  if (none_pending) *none_pending = s_irq.skip_none;
  if (masked_sr) *masked_sr = s_irq.skip_sr;
  if (not_deliverable) *not_deliverable = s_irq.skip_undeliverable;
  if (entered) *entered = s_irq.entered;
}
void overlay_loader_native_nesting(s32 *depth, u32 *inprogress) {
  if (depth) *depth = S.depth;
  if (inprogress) *inprogress = S.inprogress;
}
void overlay_loader_set_native_nesting(s32 depth, u32 inprogress) {
  // An out-of-range depth is ignored, while inprogress is set regardless.
  if (depth >= 0 && depth <= OVL_STACK_CAP) S.depth = depth;
  S.inprogress = inprogress;
}
// Reports the busiest entry since the previous take, because the counts are cleared on the way.
// Both results are 0 when perf_diag is off.
void overlay_loader_take_hot_native(u32 *entry, u64 *count) {
  u32 best_entry = 0;
  u64 best = 0;
  if (S.perf_diag) {
    for (auto &h : S.hot) {
      if (h.count > best) {
        best = h.count;
        best_entry = h.entry;
      }
      h.count = 0;
    }
  }
  if (entry) *entry = best_entry;
  if (count) *count = best;
}

void overlay_loader_cps_probe_set(u32 address) {
  S.probe.address = address & 0x1FFFFFFFu;
  S.probe.count = 0;
  S.probe.found = 0;
  // -2 means no lookup seen yet, as distinct from -1 for a lookup that found nothing.
  S.probe.candidate = -2;
  S.probe.nranges = S.probe.matched = S.probe.outcome = -1;
  S.probe.in_range = 0;
}

void overlay_loader_cps_probe_get(u32 *address, u64 *count, u32 *found, s32 *candidate, s32 *nranges, s32 *matched,
                                  s32 *outcome, s32 *in_range) {
  if (address) *address = S.probe.address;
  if (count) *count = S.probe.count;
  if (found) *found = S.probe.found;
  if (candidate) *candidate = S.probe.candidate;
  if (nranges) *nranges = S.probe.nranges;
  if (matched) *matched = S.probe.matched;
  if (outcome) *outcome = S.probe.outcome;
  if (in_range) *in_range = S.probe.in_range;
}

void overlay_loader_bad_entry_stats(s32 *owner, u32 *address, u64 *count) {
  if (owner) *owner = S.bad_owner;
  if (address) *address = S.bad_pc;
  if (count) *count = S.bad_count;
}

// Only records the event; native_call acts on bad_entry once the function has returned.
void psx_native_bad_entry(u32, s32 owner, u32 pc) {
  S.bad_count++;
  S.bad_owner = owner;
  S.bad_pc = pc;
  S.bad_entry = 1;
}

void overlay_ci_wrapper(CPUState *cpu) {
  overlay_ci_at_wrapper(cpu, 0);
}

// Runs the configured gates first, then the tests for whether an interrupt could be taken at all.
// Each call ends in exactly one of the skip counters or in entered.
void overlay_ci_at_wrapper(CPUState *cpu, u32 resume_pc) {
  if (psx_overlay_unit_depth() >= 1) {
    s_irq.skip_unit++;
    return;
  }
  const u32 pending = interrupts_get_i_stat() & interrupts_get_i_mask();
  // With rate 4, calls 1 to 3 are suppressed and the fourth passes. During a shadow run the count
  // does not advance.
  if (overlay_shadow_running() || (s_irq.suppress && (s_irq.rate == 0 || (++s_irq.calls % s_irq.rate) != 0))) {
    s_irq.skip_suppressed++;
    s_irq.suppressed++;
    return;
  }
  // Applies only when the CD-ROM line is the sole one pending; with another line raised too, the
  // check goes on.
  if (s_irq.cdrom_only && pending == 4u) {
    s_irq.skip_suppressed++;
    s_irq.suppressed++;
    return;
  }
  if (s_irq.budget) {
    const u64 now = psx_get_cycle_count();
    if (s_irq.last_allowed >= 0 && now - (u64)s_irq.last_allowed < s_irq.budget) {
      s_irq.skip_suppressed++;
      s_irq.suppressed++;
      return;
    }
    // Taken before the pending test, so a check that finds nothing to deliver still uses up the
    // budget.
    s_irq.last_allowed = (s64)now;
  }
  if (!pending) {
    s_irq.skip_none++;
    return;
  }
  // Needs both bits of the status register: bit 0 enables interrupts and bit 10 unmasks the
  // hardware interrupt line.
  if ((cpu->cop0[12] & 0x401u) != 0x401u) {
    s_irq.skip_sr++;
    return;
  }
  if (!psx_interrupt_delivery_needed(cpu)) {
    s_irq.skip_undeliverable++;
    return;
  }
  s_irq.entered++;
  // The CD-ROM line is cleared for the length of this check and raised again below, so other
  // interrupts are delivered now and this one stays for later.
  const bool defer = s_irq.cdrom_defer && (interrupts_get_i_stat() & 4u);
  if (defer) interrupts_write_i_stat(~4u); /* acknowledges the CD-ROM line only */
  if (!resume_pc) {
    psx_check_interrupts(cpu);
  } else {
    // True when the resume address is the caller's return address or lies in the innermost running
    // candidate; note_suppress is then held up during the check.
    bool own = resume_pc == cpu->gpr[31];
    if (!own && S.depth > 0) {
      const OverlayCandidate &c = S.cand[S.stack[S.depth - 1]];
      own = seg_of(resume_pc) == c.segment && in_ranges(c, resume_pc & 0x1FFFFFFFu);
    }
    if (own) g_idle_skip.note_suppress++;
    psx_check_interrupts_at(cpu, resume_pc);
    if (own) g_idle_skip.note_suppress--;
  }
  if (defer) psx_irq_raise(2, 0);
}

void overlay_loader_counters(OverlayLoaderCounters *out) {
  if (!out) return;
  *out = S.n;
  // These follow the struct copy, which would otherwise overwrite them.
  out->valid_count = S.valid_count;
  out->candidates = S.cand_count;
  out->owners = S.owner_count;
  out->cache_entries = S.cache_count;
  out->loaded_modules = S.loaded_count;
  out->pair_aliases = S.pair_aliases;
  out->dropped_candidates = S.dropped;
}

// Gives the number of currently valid candidates, not of all registered ones.
int overlay_loader_registered_count(void) {
  return S.valid_count;
}

// Reports the first match in table order; other candidates with the same entry and segment may be
// in another state. -1 means there is none.
int overlay_loader_candidate_state(u32 address) {
  const u32 p = address & 0x1FFFFFFFu;
  for (int i = 0; i < S.cand_count; i++)
    if (S.cand[i].entry == p && S.cand[i].segment == seg_of(address)) return S.cand[i].state;
  return -1;
}

}  // extern "C"
