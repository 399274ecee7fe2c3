// DMA controller state (machine-state section 12, version 1), 4 + 253 bytes,
// little-endian:
//
// | offset | size | content                                              |
// |--------|------|------------------------------------------------------|
// | 0      | 4    | version word                                         |
// | 4      | 84   | channels 0-6: madr, bcr, chcr                        |
// | 88     | 4    | DPCR                                                 |
// | 92     | 4    | DICR as stored (no bit 31)                           |
// | 96     | 18   | MDEC-in transfer record                              |
// | 114    | 18   | MDEC-out transfer record                             |
// | 132    | 18   | CD-ROM transfer record                               |
// | 150    | 44   | GPU linked-list walk                                 |
// | 194    | 63   | delayed completions of channels 0-6, 9 bytes each    |
//
// state: DmaControllerState (registers, engines, walk, delayed completions);
// derived: the GPU's widescreen view of an active walk (rebuilt after
// restore); diagnostics: trace, CD-ROM history, CD log, OT statistics and the
// initiator PCs (dma_diag.cpp, never saved).
#include "core/memory.h"
#include "core/state_device.h"
#include "devices/dma_hooks.h"
#include "devices/dma_internal.h"

namespace {

void visit_async(PsxStateVisitor *v, DmaAsyncTransfer &t) {
  psx_state_u8(v, &t.active);
  psx_state_u8(v, &t.started);
  psx_state_u32(v, &t.total_words);
  psx_state_u32(v, &t.remaining_words);
  psx_state_u32(v, &t.cycles_accum);
  psx_state_u32(v, &t.start_addr);
}

void visit_walk(PsxStateVisitor *v, DmaGpuLlState &s) {
  psx_state_u8(v, &s.active);
  psx_state_u8(v, &s.phase);
  psx_state_u8(v, &s.send_words);
  psx_state_u8(v, &s.limit_hit);
  psx_state_u32(v, &s.start_addr);
  psx_state_u32(v, &s.node_addr);
  psx_state_u32(v, &s.next_addr);
  psx_state_u32(v, &s.node_words);
  psx_state_u32(v, &s.words_done);
  psx_state_u32(v, &s.cycles_to_step);
  psx_state_u32(v, &s.nodes);
  psx_state_u32(v, &s.node_limit);
  psx_state_u32(v, &s.steps);
  psx_state_s32(v, &s.ot_rank);
}

void visit_fields(PsxStateVisitor *v, DmaControllerState &st) {
  for (DmaChannelRegs &c : st.ch) {
    psx_state_u32(v, &c.madr);
    psx_state_u32(v, &c.bcr);
    psx_state_u32(v, &c.chcr);
  }
  psx_state_u32(v, &st.dpcr);
  psx_state_u32(v, &st.dicr);
  visit_async(v, st.mdec_async[0]);
  visit_async(v, st.mdec_async[1]);
  visit_async(v, st.cdrom_async);
  visit_walk(v, st.gpu_ll);
  for (DmaDelayedCompletion &d : st.delayed) {
    psx_state_u8(v, &d.active);
    psx_state_u32(v, &d.words);
    psx_state_u32(v, &d.cycles_left);
  }
}

bool flag_ok(u8 v) {
  return v <= 1;
}

/* Counts the engines use: no transfer moves more than the start limit, and
   words still to move never exceed the transfer's total. */
bool async_ok(const DmaAsyncTransfer &t, bool cdrom) {
  if (!flag_ok(t.active) || !flag_ok(t.started)) return false;
  if (t.total_words > DMA_MAX_START_WORDS || t.remaining_words > t.total_words) return false;
  if (cdrom) return (t.start_addr & 3u) == 0 && t.start_addr < memory_get_ram_bytes();
  return t.start_addr == 0;
}

bool walk_ok(const DmaGpuLlState &s) {
  if (!flag_ok(s.active) || !flag_ok(s.send_words) || !flag_ok(s.limit_hit)) return false;
  if (s.phase > DMA_GPU_LL_WORDS) return false;
  if (s.node_words > 255 || s.words_done > s.node_words) return false;
  if (s.next_addr > 0xFFFFFFu) return false;
  if (s.node_limit > DMA_GPU_NODE_LIMIT || s.nodes > s.node_limit) return false;
  return s.ot_rank >= -1;
}

void check(PsxStateVisitor *v, const DmaControllerState &st) {
  if (!async_ok(st.mdec_async[0], false) || !async_ok(st.mdec_async[1], false))
    return psx_state_fail(v, "MDEC transfer out of range");
  if (!async_ok(st.cdrom_async, true)) return psx_state_fail(v, "CD-ROM transfer out of range");
  if (!walk_ok(st.gpu_ll)) return psx_state_fail(v, "GPU list walk out of range");
  for (const DmaDelayedCompletion &d : st.delayed)
    if (!flag_ok(d.active) || d.words > DMA_MAX_START_WORDS)
      return psx_state_fail(v, "delayed completion out of range");
}

void visit(PsxStateVisitor *v) {
  DmaControllerState &live = dma_state();
  if (!psx_state_reading(v)) return visit_fields(v, live);
  DmaControllerState staged{};
  if (!psx_state_staged(v, staged, visit_fields, check)) return;
  if (live.gpu_ll.active) gpu_ws_end_linked_list();
  live = staged;
  live.dicr &= 0x7FFFFFFFu;
}

/* The GPU's widescreen bookkeeping follows the restored walk. */
void after_restore() {
  const DmaGpuLlState &walk = dma_state().gpu_ll;
  if (!walk.active) return;
  gpu_ws_begin_linked_list();
  gpu_ws_prepass_linked_list(walk.start_addr);
  gpu_ws_restore_linked_list_rank(walk.ot_rank);
}

const PsxStateSection kSection = {PSX_STATE_ID_DMA, "DMA", 1, 1, visit, after_restore};

}  // namespace

void dma_state_register() {
  psx_state_register(&kSection);
}

extern "C" {

u32 dma_snapshot_bytes(void) {
  return psx_state_device_bytes(&kSection);
}

void dma_snapshot_write(u8 *buffer) {
  psx_state_device_write(&kSection, buffer);
}

int dma_snapshot_validate(const u8 *buffer, size_t length, PsxError *err) {
  return psx_state_device_validate(&kSection, buffer, length, err);
}

int dma_snapshot_read(const u8 *buffer, size_t length) {
  return psx_state_device_read(&kSection, buffer, length);
}

}  // extern "C"
