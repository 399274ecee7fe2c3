// DMA diagnostics: the register trace ring, the CD-ROM transfer history and
// payload log, and the GPU ordering-table walk statistics. Fixed rings that
// live as long as the process; recording is a copy into the next slot.
#include "devices/dma_diag.h"

#include <cstring>

#include "core/device_services.h"
#include "core/frame_counter.h"
#include "core/interrupts.h"
#include "core/psx_generated.h"
#include "core/psx_zero.h"
#include "devices/dma.h"
#include "devices/dma_cdrom_port.h"
#include "devices/dma_hooks.h"
#include "devices/dma_internal.h"

namespace {

DmaTraceEntry s_trace[DMA_TRACE_RING];
// Counts entries since the last clear, not the slot in use. The slot is the count masked by the
// ring size less one, which needs a power of two: entry 16384 lands on slot 0 again.
u64 s_trace_seq;

CdromDmaHistoryEntry s_history[DMA_CDROM_HISTORY_RING];
u64 s_history_seq;
// The transfer in progress is built here and copied into the ring only when it closes, so a slot
// never holds a half-filled record. The sequence number advances at the open, so the newest number
// may have no slot contents yet.
CdromDmaHistoryEntry s_open;
int s_open_active;

CdDmaLogEntry s_cd_log[CD_DMA_LOG_RING];
// Wraps by its 16-bit width, which matches the 65536-entry ring exactly. Another ring size would
// need an explicit wrap.
u16 s_cd_log_head;
u32 s_cd_log_total;

GpuOtStats s_ot;
u64 s_ot_start_cycle;
u32 s_ot_polls_this_walk;

u32 frame_now() {
  return (u32)psx_machine_frame_count();
}

// Shared by completed and cancelled walks, so both feed the last and maximum figures. The words
// figures take the step count, which includes headers: a node with 3 data words adds 4.
void note_walk_end(const DmaGpuLlState &walk, u64 cycles) {
  s_ot.nodes_last = walk.nodes;
  s_ot.words_last = walk.steps;
  s_ot.cycles_last = cycles;
  if (walk.nodes > s_ot.nodes_max) s_ot.nodes_max = walk.nodes;
  if (walk.steps > s_ot.words_max) s_ot.words_max = walk.steps;
  if (cycles > s_ot.cycles_max) s_ot.cycles_max = cycles;
}

// The close touches only the end fields, so the sector identity and mode stay those seen at the
// start of the transfer.
void fill_sector_state(CdromDmaHistoryEntry &e, bool at_open) {
  DmaCdromSector cd;
  g_dma_cdrom.sector(&cd);
  if (at_open) {
    e.lba = cd.lba;
    e.sector_size = cd.size;
    e.sector_read_pos_start = cd.read_pos;
    e.mode = cd.mode;
    e.sector_available_start = cd.data_available;
  } else {
    e.sector_read_pos_end = cd.read_pos;
    e.sector_available_end = cd.data_available;
  }
}

}  // namespace

void dma_diag_init() {
  psx_zero_fill(s_trace, sizeof s_trace);
  s_trace_seq = 0;
  psx_zero_fill(s_history, sizeof s_history);
  s_history_seq = 0;
  s_open = CdromDmaHistoryEntry{};
  s_open_active = 0;
}

// The caller passes DICR and I_STAT as they were before the event, while the after values are read
// here. The call therefore belongs after the change it records.
void dma_trace_record(u32 kind, u32 ch, u32 words, u32 value, u32 mask, u32 dicr_before, u32 i_stat_before) {
  const DmaControllerState &st = dma_state();
  DmaTraceEntry &e = s_trace[s_trace_seq & (DMA_TRACE_RING - 1)];
  e = DmaTraceEntry{};
  e.seq = s_trace_seq;
  e.frame = frame_now();
  e.kind = kind;
  e.ch = ch;
  e.words = words;
  // Any channel number outside 0 to 6, such as 0xFFFFFFFF, is recorded as a DICR write. Channel
  // entries leave the register, value and mask fields at zero.
  if (ch < DMA_CHANNELS) {
    e.madr = st.ch[ch].madr;
    e.bcr = st.ch[ch].bcr;
    e.chcr = st.ch[ch].chcr;
  } else {
    e.reg = 0x1F8010F4u;
    e.value = value;
    e.mask = mask;
  }
  e.dpcr = st.dpcr;
  e.dicr_before = dicr_before;
  e.dicr_after = dma_dicr_value(st.dicr);
  e.i_stat_before = i_stat_before;
  e.i_stat_after = interrupts_get_i_stat();
  e.func = g_cpu_where.func_addr;
  e.pc = g_cpu_where.last_store_pc;
  s_trace_seq++;
}

void dma_cdrom_history_open(u32 start_addr, u32 words) {
  const DmaControllerState &st = dma_state();
  CdromDmaHistoryEntry &e = s_open;
  e = CdromDmaHistoryEntry{};
  e.seq = s_history_seq++;
  e.frame_start = frame_now();
  e.start_addr = e.final_addr = start_addr;
  e.requested_words = words;
  e.bcr = st.ch[3].bcr;
  e.chcr = st.ch[3].chcr;
  e.dpcr = st.dpcr;
  e.dicr_start = dma_dicr_value(st.dicr);
  e.i_stat_start = interrupts_get_i_stat();
  e.func = g_cpu_where.func_addr;
  e.pc = g_cpu_where.last_store_pc;
  fill_sector_state(e, true);
  s_open_active = 1;
}

void dma_cdrom_history_word(u32 word) {
  if (!s_open_active) return;
  CdromDmaHistoryEntry &e = s_open;
  e.moved_words++;
  // Both ends of the payload are sampled. After 20 words the first array holds words 0 to 15 and
  // the last array words 4 to 19; up to 16 words, the two are identical.
  if (e.first_word_count < 16) e.first_words[e.first_word_count++] = word;
  if (e.last_word_count < 16) {
    e.last_words[e.last_word_count++] = word;
  } else {
    // Source and destination overlap, so this must be a memmove.
    std::memmove(e.last_words, e.last_words + 1, 15 * sizeof(u32));
    e.last_words[15] = word;
  }
}

void dma_cdrom_history_close(u32 final_addr, int completed) {
  if (!s_open_active) return;
  const DmaControllerState &st = dma_state();
  CdromDmaHistoryEntry &e = s_open;
  fill_sector_state(e, false);
  e.final_addr = final_addr & g_psx_mem.ram_mask;
  e.frame_end = frame_now();
  e.dicr_end = dma_dicr_value(st.dicr);
  e.i_stat_end = interrupts_get_i_stat();
  e.completed = completed ? 1 : 0;
  // Filed under the number taken at the open, because the shared counter has already moved past
  // it.
  s_history[e.seq & (DMA_CDROM_HISTORY_RING - 1)] = e;
  s_open_active = 0;
}

void dma_cd_log_add(s32 lba, u32 addr, u32 len) {
  s_cd_log[s_cd_log_head] = CdDmaLogEntry{lba, addr, len};
  s_cd_log_head = (u16)(s_cd_log_head + 1);
  s_cd_log_total++;
}

void dma_ot_stats_walk_start(u64 cycle) {
  s_ot.starts++;
  // Polls are counted per walk, so a cancel record tells how often CHCR was read before that walk
  // was dropped.
  s_ot_polls_this_walk = 0;
  s_ot_start_cycle = cycle;
}

void dma_ot_stats_start_dropped() {
  s_ot.starts_dropped++;
}

void dma_ot_stats_walk_end(const DmaGpuLlState &walk, u64 cycle) {
  s_ot.completes++;
  note_walk_end(walk, cycle - s_ot_start_cycle);
}

void dma_ot_stats_walk_cancel(const DmaGpuLlState &walk, u64 cycle, u32 chcr, u32 pc) {
  const u64 cycles = cycle - s_ot_start_cycle;
  note_walk_end(walk, cycles);
  // The count runs on while its low three bits pick the slot, so the ninth cancel overwrites the
  // first.
  GpuOtCancel &c = s_ot.cancel_ring[s_ot.cancel_ring_count & 7u];
  c = GpuOtCancel{
      pc, chcr, walk.nodes, walk.steps, cycles > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)cycles, s_ot_polls_this_walk};
  s_ot.cancel_ring_count++;
  s_ot.cancels++;
}

void dma_ot_stats_chcr_read(int walk_active) {
  s_ot.reads_total++;
  if (!walk_active) return;
  s_ot.reads_in_walk++;
  s_ot_polls_this_walk++;
}

extern "C" {

GpuOtStats *dma_debug_get_gpu_ot_stats(GpuOtStats *out) {
  if (!out) return out;
  *out = s_ot;
  // These two fields are read live into the caller's copy; the stored statistics never hold them.
  out->active = dma_gpu_linked_list_active() ? 1u : 0u;
  out->initiator_pc = dma_channel_initiator_pc(2);
  return out;
}

// Hands out the live ring, not a copy. With a returned count n above zero, the newest entry is at
// (n - 1) masked by the ring size less one.
u64 dma_debug_get_trace(const DmaTraceEntry **out_ring) {
  if (out_ring) *out_ring = s_trace;
  return s_trace_seq;
}

void dma_debug_clear_trace(void) {
  psx_zero_fill(s_trace, sizeof s_trace);
  s_trace_seq = 0;
}

u64 dma_debug_get_cdrom_history(const CdromDmaHistoryEntry **out_ring) {
  if (out_ring) *out_ring = s_history;
  return s_history_seq;
}

int dma_debug_clear_cdrom_history(void) {
  psx_zero_fill(s_history, sizeof s_history);
  s_open = CdromDmaHistoryEntry{};
  // Drops a transfer still in progress as well: its later words and its close are ignored until
  // the next open.
  s_open_active = 0;
  s_history_seq = 0;
  return 0;
}

u32 cd_dma_log_get_total(void) {
  return s_cd_log_total;
}

void cd_dma_log_get_entry(u32 index, s32 *lba, u32 *addr, u32 *len) {
  // Only the newest 65536 entries can be read. With a total of 70000, indices 4464 to 69999 are
  // held. On a miss the address and length outputs are left untouched.
  const bool held =
      index < s_cd_log_total && (s_cd_log_total <= CD_DMA_LOG_RING || index >= s_cd_log_total - CD_DMA_LOG_RING);
  if (!held) {
    if (lba) *lba = -1;
    return;
  }
  const CdDmaLogEntry &e = s_cd_log[index & (CD_DMA_LOG_RING - 1)];
  if (lba) *lba = e.lba;
  if (addr) *addr = e.addr;
  if (len) *len = e.len;
}

}  // extern "C"
