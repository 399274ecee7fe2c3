/*
 * Answers selected BIOS dispatches itself and returns 0 for the rest, so that the kernel's own
 * code runs them. psx_bios_hle_configure reads the active image, arms the features the image has
 * addresses for and installs bios_hle_dispatch as the hook. The hook filters targets cheaply, and
 * hooked_target then tries the event calls on the guest's own table or skips the shell once. Calls
 * through the three vectors and the skip end in record, which keeps them in a ring read back by
 * sequence number.
 */
#include "core/psx_bios_hle.h"

#include "core/cpu_exception.h"
#include "core/dirty_ram.h"
#include "core/psx_bios_image.h"
#include "core/psx_cycles.h"
#include "core/state.h"

namespace {
enum : u32 {
  kVecA0 = 0xA0,
  kVecB0 = 0xB0,
  kVecC0 = 0xC0,
  kEvcbTableWord = 0xA0000120u,
  kEvcbSizeWord = 0xA0000124u,
  kProcessBlockWord = 0xA0000108u,
  kRamWindow = 0x00800000u,
  kNoTarget = 0xFFFFFFFFu,
  kFold = 8,
};

enum : u32 {
  kDeliverEvent = 0x07,
  kOpenEvent = 0x08,
  kCloseEvent = 0x09,
  kTestEvent = 0x0B,
  kEnableEvent = 0x0C,
  kDisableEvent = 0x0D,
};

/* state (section 24): s.shell_skipped, s.skip_target (the boot shell skip
   happens once).
   configuration: s.call_tier, s.boot_skip, s.deliver_event_ret.
   diagnostics: the route ring s_ring, s_seq. */
struct State {
  int call_tier;
  int boot_skip;
  int shell_skipped;
  u32 deliver_event_ret;
  u32 skip_target; /* shell entry while the skip is armed, else kNoTarget */
};
State s;

PsxHleRingEntry s_ring[PSX_HLE_RING_SIZE];
u64 s_seq;

// The mask drops the segment bits, so a pointer of 0xA000E000 is tested as 0x0000E000. A process
// block at or above 8 MiB physical gives 0 without being dereferenced.
u32 current_tcb(const CPUState *ctx) {
  const u32 pcb = ctx->read_word(kProcessBlockWord);
  if ((pcb & 0x1FFFFFFFu) >= kRamWindow) return 0;
  return ctx->read_word(pcb);
}

// Sequence number, cycles and repeat count are left out, since they differ between repeats of one
// call.
bool same_call(const PsxHleRingEntry &e, const PsxHleRingEntry &n) {
  return e.vec == n.vec && e.fn == n.fn && e.route == n.route && e.a0 == n.a0 && e.a1 == n.a1 && e.a2 == n.a2 &&
         e.a3 == n.a3 && e.ra == n.ra && e.v0 == n.v0 && e.tcb == n.tcb && e.exc == n.exc;
}

/* Polling loops repeat one call: it folds into the entry it matches among
   the last few instead of flooding the ring. */
void record(const CPUState *ctx, u32 vec, u8 route, u32 v0) {
  PsxHleRingEntry n{};
  n.vec = vec;
  n.fn = ctx->gpr[9];
  n.a0 = ctx->gpr[4];
  n.a1 = ctx->gpr[5];
  n.a2 = ctx->gpr[6];
  n.a3 = ctx->gpr[7];
  n.ra = ctx->gpr[31];
  n.v0 = v0;
  n.tcb = current_tcb(ctx);
  n.exc = psx_get_in_exception() ? 1 : 0;
  n.route = route;
  const u64 now = psx_get_cycle_count();
  // Limits the search to entries already written: with s_seq at 3 it looks at 2, 1 and 0. Without
  // the limit s_seq - k would wrap below zero.
  const u64 back = s_seq < u64(kFold) ? s_seq : u64(kFold);
  for (u64 k = 1; k <= back; k++) {
    PsxHleRingEntry &e = s_ring[(s_seq - k) % PSX_HLE_RING_SIZE];
    if (same_call(e, n)) {
      // A folded call leaves s_seq alone, so the ring holds distinct runs and a long poll costs
      // one slot.
      e.repeat++;
      e.cycle_last = now;
      return;
    }
  }
  n.seq = s_seq;
  n.cycle = now;
  n.cycle_last = now;
  n.repeat = 1;
  s_ring[s_seq % PSX_HLE_RING_SIZE] = n;
  s_seq++;
}

/* Costs land on the committed count, so the device scheduler runs if due. */
void charge(u32 cycles) {
  psx_advance_cycles(cycles);
}

u32 evcb_word(const CPUState *ctx, u32 table, u32 index, u32 field) {
  return ctx->read_word(table + index * PSX_EVCB_SIZE + field);
}

void evcb_set_status(CPUState *ctx, u32 table, u32 index, u32 status) {
  ctx->write_word(table + index * PSX_EVCB_SIZE + PSX_EVCB_STATUS, status);
}

void deliver_event(CPUState *ctx, u32 table, u32 count) {
  // Copied before the loop because a handler run below is guest code and may change these
  // registers.
  const u32 ev_class = ctx->gpr[4], spec = ctx->gpr[5];
  for (u32 i = 0; i < count; i++) {
    if (evcb_word(ctx, table, i, PSX_EVCB_STATUS) != PSX_EV_ENABLED) continue;
    if (evcb_word(ctx, table, i, PSX_EVCB_CLASS) != ev_class || evcb_word(ctx, table, i, PSX_EVCB_SPEC) != spec)
      continue;
    const u32 mode = evcb_word(ctx, table, i, PSX_EVCB_MODE);
    if (mode == PSX_EV_MODE_MARK) {
      // A ready block is no longer enabled, so further deliveries pass it by until TestEvent arms
      // it again. A block in call mode stays enabled.
      evcb_set_status(ctx, table, i, PSX_EV_READY);
    } else if (mode == PSX_EV_MODE_CALL) {
      const u32 handler = evcb_word(ctx, table, i, PSX_EVCB_HANDLER);
      if (!handler) continue;
      // The handler must return to the kernel address that psx_dispatch_call is given as its end.
      // The caller's ra is put back afterwards, because the dispatcher returns through it once the
      // hook reports the call as done.
      const u32 saved_ra = ctx->gpr[31];
      const int saved_phase = g_cpu_where.exec_phase;
      ctx->gpr[31] = s.deliver_event_ret;
      g_cpu_where.exec_phase = 3;
      psx_dispatch_call(ctx, handler, s.deliver_event_ret);
      ctx->gpr[31] = saved_ra;
      g_cpu_where.exec_phase = saved_phase;
    }
  }
}

/* The B0 event calls; 0 leaves the call to the kernel's own code. */
int event_call(CPUState *ctx) {
  const u32 table = ctx->read_word(kEvcbTableWord);
  const u32 bytes = ctx->read_word(kEvcbSizeWord);
  /* A misaligned table would fault in the kernel's own loads: its code decides. */
  if (table == 0 || (table & 3u) || bytes < PSX_EVCB_SIZE || bytes > PSX_EVCB_MAX * PSX_EVCB_SIZE) return 0;
  // A partial block at the end is dropped: 448 bytes give 16 blocks, and so do 460.
  const u32 count = bytes / PSX_EVCB_SIZE;
  const u32 fn = ctx->gpr[9];
  // The low half of a handle is the block number, so 0xF1000003 selects block 3. OpenEvent and
  // DeliverEvent do not use it, as a0 is an event class there.
  const u32 index = ctx->gpr[4] & 0xFFFFu;
  u32 v0 = 1, cost = 40;
  switch (fn) {
    case kDeliverEvent:
      deliver_event(ctx, table, count);
      v0 = 0;
      // The cost grows with the table, as every block is visited: 16 blocks cost 12 * 16 + 36 =
      // 228 cycles.
      cost = 12 * count + 36;
      break;
    case kOpenEvent: {
      u32 k = 0;
      while (k < count && evcb_word(ctx, table, k, PSX_EVCB_STATUS) != PSX_EV_FREE) k++;
      if (k == count) {
        // No free block: the guest gets -1 and pays for the full scan, 136 cycles with 16 blocks.
        v0 = 0xFFFFFFFFu;
        cost = 6 * count + 40;
        break;
      }
      const u32 e = table + k * PSX_EVCB_SIZE;
      ctx->write_word(e + PSX_EVCB_CLASS, ctx->gpr[4]);
      ctx->write_word(e + PSX_EVCB_SPEC, ctx->gpr[5]);
      ctx->write_word(e + PSX_EVCB_MODE, ctx->gpr[6]);
      ctx->write_word(e + PSX_EVCB_HANDLER, ctx->gpr[7]);
      // A new event starts disabled, so nothing is delivered to it before EnableEvent.
      ctx->write_word(e + PSX_EVCB_STATUS, PSX_EV_DISABLED);
      // With blocks 0 and 1 taken, k is 2: the handle is 0xF1000002 and the cost 6 * 3 + 40 = 58.
      v0 = 0xF1000000u | k;
      cost = 6 * (k + 1) + 40;
      break;
    }
    case kCloseEvent:
    case kTestEvent:
    case kEnableEvent:
    case kDisableEvent: {
      /* A handle naming a block beyond the table is the kernel's to refuse. */
      if (index >= count) return 0;
      const u32 status = evcb_word(ctx, table, index, PSX_EVCB_STATUS);
      if (fn == kCloseEvent) {
        evcb_set_status(ctx, table, index, PSX_EV_FREE);
        cost = 36;
      } else if (fn == kTestEvent) {
        v0 = status == PSX_EV_READY ? 1 : 0;
        // A successful test consumes the event: the block goes back to enabled, and the next test
        // gives 0 until another delivery.
        if (v0) evcb_set_status(ctx, table, index, PSX_EV_ENABLED);
      } else if (status != PSX_EV_FREE) {
        // Either call also drops a pending ready mark. A free block is left free, though v0 is
        // still 1.
        evcb_set_status(ctx, table, index, fn == kEnableEvent ? PSX_EV_ENABLED : PSX_EV_DISABLED);
      }
      break;
    }
    default:
      // Refusals return before anything is charged or recorded, so hooked_target can log the call
      // once as a guest one.
      return 0;
  }
  // Set after the call's work, since a delivered handler may have overwritten v0.
  ctx->gpr[2] = v0;
  charge(cost);
  record(ctx, kVecB0, PSX_HLE_ROUTE_NATIVE, v0);
  return 1;
}
}  // namespace

extern "C" PsxBiosHlePlan psx_bios_hle_plan(const PsxBiosHlePlanInputs *in) {
  PsxBiosHlePlan p{};
  if (!in) return p;
  p.call_tier = in->call_tier_requested && in->has_deliver_event_anchor;
  p.call_tier_unavailable = in->call_tier_requested && !in->has_deliver_event_anchor;
  // A requested call tier asks for the shell skip by itself unless the intro is kept; otherwise
  // the setting decides. Tier 1, keep_intro 0 and setting 0 still consider the skip when the game
  // entry is known. The request counts here, even if the image cannot provide the tier.
  const bool considered = (in->call_tier_requested && !in->keep_intro)
                              ? in->game_entry_known != 0
                              : (in->boot_skip_setting && in->game_entry_known);
  if (considered) {
    p.boot_skip = in->has_shell_anchor != 0;
    p.boot_skip_unavailable = !in->has_shell_anchor;
  }
  return p;
}

namespace {
// Only the fields that change during a run are visited; the others are set again by
// psx_bios_hle_configure.
void visit_hle(PsxStateVisitor *v) {
  psx_state_int_range(v, &s.shell_skipped, 0, 1, "shell_skipped");
  psx_state_u32(v, &s.skip_target);
}

const PsxStateSection kHle = {PSX_STATE_ID_BIOS_HLE, "bios_hle", 1, 1, visit_hle, nullptr};
}  // namespace

// Must run after psx_bios_image_set. With no active image both addresses are zero, so both
// features stay off and the hook is null. Each call arms the skip afresh.
extern "C" void psx_bios_hle_configure(int call_tier, int boot_skip) {
  const PsxBiosImage &image = psx_bios_image_active()->image;
  s.deliver_event_ret = image.deliver_event_ret;
  const u32 shell = image.shell_entry_phys;
  s.call_tier = call_tier && s.deliver_event_ret != 0;
  s.boot_skip = boot_skip && shell != 0;
  s.shell_skipped = 0;
  s.skip_target = s.boot_skip ? shell : kNoTarget;
  // Either feature installs the hook, so with the skip alone the vector calls are still recorded.
  g_psx_bios_hle_hook = (s.call_tier || s.boot_skip) ? bios_hle_dispatch : nullptr;
  psx_state_register(&kHle);
}

extern "C" int psx_bios_hle_enabled(void) {
  return s.call_tier;
}

extern "C" int psx_bios_hle_boot_skip_enabled(void) {
  return s.boot_skip;
}

// Stays true after the shell has been skipped, until the game starts.
extern "C" int psx_bios_hle_boot_turbo_active(void) {
  return s.boot_skip && !fntrace_is_game_started();
}

extern "C" const char *psx_bios_hle_backend_name(void) {
  return s.call_tier ? "HLE (LLE fallback)" : "LLE (recompiled BIOS)";
}

namespace {
/* The kernel vectors and the shell entry; kept out of line so the hook's
   exit for every other target needs no stack frame. */
__attribute__((noinline)) int hooked_target(CPUState *ctx, u32 t) {
  if (t == kVecA0 || t == kVecC0) {
    record(ctx, t, PSX_HLE_ROUTE_GUEST, 0);
    return 0;
  }
  if (t == kVecB0) {
    if (s.call_tier && event_call(ctx)) return 1;
    // Recorded before the kernel runs the call, so its result is not known and v0 is logged as 0.
    record(ctx, t, PSX_HLE_ROUTE_GUEST, 0);
    return 0;
  }
  if (t != s.skip_target || s.shell_skipped || fntrace_is_game_started()) return 0;
  ctx->gpr[2] = 0;
  s.shell_skipped = 1;
  // Disarming sends later dispatches of this address through the quick exit in bios_hle_dispatch.
  s.skip_target = kNoTarget;
  record(ctx, t, PSX_HLE_ROUTE_SHELL_SKIP, 0);
  return 1;
}
}  // namespace

extern "C" int bios_hle_dispatch(CPUState *ctx, u32 t) {
  if (__builtin_expect(t > kVecC0 && t != s.skip_target, 1)) return 0;
  return hooked_target(ctx, t);
}

extern "C" u64 psx_hle_ring_seq(void) {
  return s_seq;
}

extern "C" int psx_hle_ring_entry(u64 seq, PsxHleRingEntry *out) {
  // With s_seq at 20000 the oldest entry still held is 3616; 3615 has been overwritten. A null out
  // only asks whether the entry exists.
  if (seq >= s_seq || s_seq - seq > PSX_HLE_RING_SIZE) return 0;
  if (out) *out = s_ring[seq % PSX_HLE_RING_SIZE];
  return 1;
}
