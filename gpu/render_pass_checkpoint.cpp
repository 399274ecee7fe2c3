// The machine checkpoint around a render pass, taken through the state
// sections' own visitors (the same bytes a state image holds).
#include "gpu/render_pass_checkpoint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/dirty_ram.h"
#include "core/interpreter.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/memory_diag.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "core/psx_irq_check.h"
#include "core/psx_overlay_hooks.h"
#include "core/state.h"
#include "devices/dma.h"
#include "gpu/gpu.h"
#include "util/psx_log.h"

namespace {

// Sections a pass can reach: by stores it makes (RAM, scratchpad, the
// isolated cache, the forwarded interrupt and GPU DMA registers) or by
// device reads that pop or latch (the rest). After a load the derived state
// of the DMA and MDEC sections is rebuilt; RAM keeps its code verdicts
// (its bytes end as they began).
const u32 kSections[] = {PSX_STATE_ID_RAM, PSX_STATE_ID_SCRATCHPAD, PSX_STATE_ID_IRQ, PSX_STATE_ID_TIMERS,
                         PSX_STATE_ID_ICACHE, PSX_STATE_ID_DMA, PSX_STATE_ID_SPU, PSX_STATE_ID_SPU_RAM,
                         PSX_STATE_ID_CDROM, PSX_STATE_ID_SIO, PSX_STATE_ID_MDEC};
// Number of entries in `kSections`, eleven as listed. The offset table needs one slot more, for
// the end of the last section.
constexpr int kCount = (int)(sizeof kSections / sizeof kSections[0]);

// Runtime bookkeeping that lives in globals outside the state sections. `nesting_now` reads it,
// `nesting_put` writes it back, and `render_pass_checkpoint_nesting_diff` compares part of it. It
// matters most after a watchdog abort, where the jump out of the pass skips the code that would
// have counted these depths down again.
struct Nesting {
  u64 store_count, mmio_count;
  u32 last_store_pc, current_func;
  s32 dispatch_depth;
  u32 call_bail;
  s32 call_unit_depth, dma_exec_depth;
  u32 host_store_depth;
  s32 dma_ch;
  u32 dma_madr, dma_bcr, dma_initiator_pc;
  int interp_active, exec_phase;
  s32 precise;
  u32 safe_resume_pc;
  s32 bb_defer;
  LoadDelayState ld;
  void (*flush)(void);
};

// `bytes` holds the sections back to back. Section i occupies `at[i]` up to `at[i + 1]`, so its
// length needs no field of its own. The vectors keep their memory between passes.
struct Checkpoint {
  CPUState cpu{};
  std::vector<u8> bytes;
  size_t at[kCount + 1] = {};
  Nesting nest{};
  // True only between a successful save and its restore; a restore without it does nothing.
  bool held = false;
  // Apart from `bytes`, because the state hash is also taken while a checkpoint is held and must
  // not overwrite it.
  std::vector<u8> scratch;  // hash
};

Checkpoint s_cp;

Nesting nesting_now() {
  Nesting n{};
  n.store_count = g_memory_diag.guest_stores, n.mmio_count = g_memory_diag.mmio_accesses;
  n.last_store_pc = g_cpu_where.last_store_pc, n.current_func = g_cpu_where.func_addr;
  n.dispatch_depth = g_psx_dispatch.depth, n.call_bail = g_psx_dispatch.call_bail;
  n.call_unit_depth = psx_overlay_unit_depth(), n.dma_exec_depth = g_dma_cur.exec_depth;
  n.host_store_depth = g_psx_mem.host_store_depth;
  n.dma_ch = g_dma_cur.ch, n.dma_madr = g_dma_cur.madr, n.dma_bcr = g_dma_cur.bcr;
  n.dma_initiator_pc = g_dma_initiator_pc;
  n.interp_active = g_interp.active, n.exec_phase = g_cpu_where.exec_phase;
  n.precise = g_psx_dispatch.precise_slice, n.safe_resume_pc = g_irq_resume.dirty_safe_pc;
  n.bb_defer = g_psx_cyc.bb_defer;
  dirty_ram_ld_delay_save(&n.ld);
  n.flush = g_psx_mem.overlay_flush_pending_cycles;
  return n;
}

void nesting_put(const Nesting &n) {
  g_memory_diag.guest_stores = n.store_count, g_memory_diag.mmio_accesses = n.mmio_count;
  g_cpu_where.last_store_pc = n.last_store_pc, g_cpu_where.func_addr = n.current_func;
  g_psx_dispatch.depth = n.dispatch_depth, g_psx_dispatch.call_bail = n.call_bail;
  psx_overlay_unit_depth_set(n.call_unit_depth), g_dma_cur.exec_depth = n.dma_exec_depth;
  g_psx_mem.host_store_depth = n.host_store_depth;
  g_dma_cur.ch = n.dma_ch, g_dma_cur.madr = n.dma_madr, g_dma_cur.bcr = n.dma_bcr;
  g_dma_initiator_pc = n.dma_initiator_pc;
  g_interp.active = n.interp_active, g_cpu_where.exec_phase = n.exec_phase;
  g_psx_dispatch.precise_slice = n.precise, g_irq_resume.dirty_safe_pc = n.safe_resume_pc;
  dirty_ram_ld_delay_restore(&n.ld);
  g_psx_mem.overlay_flush_pending_cycles = n.flush;
}

// Every section's bytes, one after the other, into `out`; false when one
// is missing or cannot be written.
bool save_sections(std::vector<u8> &out, size_t *at) {
  // The sizes are summed first so that the buffer grows at most once. It never shrinks, so it can
  // be longer than what gets written; use the offsets, not `size()`, for the length.
  size_t need = 0;
  for (int i = 0; i < kCount; ++i) {
    const PsxStateSection *s = psx_state_section_by_id(kSections[i]);
    need += s ? psx_state_section_size(s) : 0;
  }
  try {
    if (out.size() < need) out.resize(need);
  } catch (...) {
    return false;
  }
  size_t pos = 0;
  for (int i = 0; i < kCount; ++i) {
    // A section that is not found gets an empty range. With sizes 100, not found and 50, the
    // offsets become 0, 100, 100, 150, and the restore skips the empty one.
    if (at) at[i] = pos;
    const PsxStateSection *s = psx_state_section_by_id(kSections[i]);
    if (!s) continue;
    const size_t n = psx_state_section_save(s, out.data() + pos, out.size() - pos);
    // Zero bytes is a failure only for a section that reports a size; one that is really empty
    // passes.
    if (n == 0 && psx_state_section_size(s) != 0) return false;
    pos += n;
  }
  // The end mark gives the last section its length and is also the total that
  // `render_pass_state_hash` folds.
  if (at) at[kCount] = pos;
  return true;
}

constexpr u64 kFnvStart = 0x14650FB0739D0383ull;
constexpr u64 kFnvPrime = 0x100000001B3ull;

// 64-bit words first, the remaining bytes one by one.
u64 fold(u64 h, const void *data, size_t n) {
  // Twenty bytes fold as two words and then four single bytes. The result depends on the host's
  // byte order and on how the data is cut into calls, so compare hashes only within one run.
  const u8 *p = static_cast<const u8 *>(data);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    u64 w;
    // Copied rather than read through a cast pointer, since the data need not be aligned to eight
    // bytes.
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * kFnvPrime;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
  return h;
}

// Appends one difference and counts it even when there is no room, so the count stays right with a
// `cap` of 0.
void put_diff(char *out, size_t cap, size_t *len, int *count, const char *text) {
  if (cap > 0) {
    const int w = std::snprintf(out + *len, cap - *len, "%s%s", *count ? ", " : "", text);
    // `snprintf` returns the length it wanted, not what it wrote. With `cap` 10 and a text of 12
    // characters it returns 12 and `len` stops at 9, so the next call still has one byte for the
    // terminator.
    if (w > 0) *len = std::min(cap - 1, *len + (size_t)w);
  }
  ++*count;
}

}  // namespace

extern "C" {

int render_pass_checkpoint_save(const CPUState *cpu) {
  // Dropped first, so that a save failing halfway leaves nothing a later restore would load.
  s_cp.held = false;
  if (!cpu || !save_sections(s_cp.bytes, s_cp.at) || !gpu_pass_checkpoint_save()) return 0;
  s_cp.cpu = *cpu;
  s_cp.nest = nesting_now();
  s_cp.held = true;
  return 1;
}

void render_pass_checkpoint_restore(CPUState *cpu) {
  if (!s_cp.held) return;
  gpu_pass_checkpoint_restore();
  PsxError err;
  for (int i = 0; i < kCount; ++i) {
    const PsxStateSection *s = psx_state_section_by_id(kSections[i]);
    const size_t n = s_cp.at[i + 1] - s_cp.at[i];
    if (!s || n == 0) continue;
    // A failed load is logged and the loop goes on, so the remaining sections are still put back.
    // The rebuild hook runs only for a section that loaded.
    if (!psx_state_section_load(s, s_cp.bytes.data() + s_cp.at[i], n, &err))
      psx_log(PSX_LOG_ERROR, "morvathen: render pass restore of %s failed: %s\n", s->name, err.text);
    else if (s->after_restore && s->id != PSX_STATE_ID_RAM)
      s->after_restore();
  }
  if (cpu) *cpu = s_cp.cpu;
  // Comes after both the interrupt section and the CPU record are back.
  psx_irq_refresh_cause_ip2();
  // Last, so that these values replace whatever the loads and rebuild hooks left in the same
  // globals.
  nesting_put(s_cp.nest);
  s_cp.held = false;
}

int render_pass_checkpoint_nesting_diff(char *out, size_t cap) {
  if (out && cap) out[0] = '\0';
  if (!out) cap = 0;
  // Compares the live globals with the saved ones, so it has to run before the restore. Store
  // counts and the like are left out, as a pass moves them legitimately.
  const Nesting &was = s_cp.nest, now = nesting_now();
  size_t len = 0;
  int count = 0;
  char t[48];
  const struct {
    const char *name;
    // Signed and 64 bits wide: an unsigned depth going from 1 to 0 gives -1 instead of 4294967295.
    long long d;
  } deltas[] = {{"cycle deferral", (long long)now.bb_defer - was.bb_defer},
                {"call unit", (long long)now.call_unit_depth - was.call_unit_depth},
                {"DMA depth", (long long)now.dma_exec_depth - was.dma_exec_depth},
                {"host store depth", (long long)now.host_store_depth - was.host_store_depth}};
  for (const auto &d : deltas)
    if (d.d) {
      std::snprintf(t, sizeof t, "%s %+lld", d.name, d.d);
      put_diff(out, cap, &len, &count, t);
    }
  if (now.interp_active != was.interp_active) put_diff(out, cap, &len, &count, "interpreter flag");
  if (now.precise != was.precise) put_diff(out, cap, &len, &count, "precise flag");
  if (now.exec_phase != was.exec_phase) {
    std::snprintf(t, sizeof t, "exec phase %d->%d", was.exec_phase, now.exec_phase);
    put_diff(out, cap, &len, &count, t);
  }
  if (std::memcmp(&now.ld, &was.ld, sizeof now.ld) != 0) put_diff(out, cap, &len, &count, "pending load");
  return count;
}

u64 render_pass_state_hash(const CPUState *cpu) {
  u64 h = kFnvStart;
  if (cpu) {
    h = fold(h, cpu->gpr, sizeof cpu->gpr);
    h = fold(h, &cpu->hi, sizeof cpu->hi);
    h = fold(h, &cpu->lo, sizeof cpu->lo);
    h = fold(h, cpu->cop0, sizeof cpu->cop0);
    h = fold(h, cpu->gte_data, sizeof cpu->gte_data);
    h = fold(h, cpu->gte_ctrl, sizeof cpu->gte_ctrl);
  }
  // A local offset table, for the same reason as the scratch buffer: the held checkpoint's own
  // offsets must survive a hash taken before the restore.
  size_t at[kCount + 1];
  if (save_sections(s_cp.scratch, at)) h = fold(h, s_cp.scratch.data(), at[kCount]);
  const u64 cycles = psx_get_cycle_count();
  h = fold(h, &cycles, sizeof cycles);
  const u64 gpu = gpu_pass_state_hash();
  return fold(h, &gpu, sizeof gpu);
}

}  // extern "C"
