// DMA controller registers, channel engines, progressive transfers and the
// scheduler queries.
#include "devices/dma.h"

#include <cstdio>
#include <cstring>

#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "devices/audio_trace.h"
#include "devices/dma_cdrom_port.h"
#include "devices/dma_diag.h"
#include "devices/dma_hooks.h"
#include "devices/dma_internal.h"
#include "devices/mdec.h"
#include "devices/mdec_diag.h"
#include "devices/spu.h"
#include "gpu/gpu.h"
#include "util/psx_log.h"

extern "C" {
// The pc of the guest store that started the channel now being served, also when its words move
// long after that store.
u32 g_dma_initiator_pc = 0;
u64 g_io_openbus_reads = 0;
u64 g_io_openbus_writes = 0;
}

namespace {

constexpr u32 kBusy = 1u << 24;
constexpr u32 kTrigger = 1u << 28;
constexpr u32 kDicrForce = 1u << 15; /* also the bus-error flag */
constexpr u32 kDicrMaster = 1u << 23;
// One completion flag per channel, bits 24 to 30. Bit 31 is worked out on reading and is not part
// of the stored value.
constexpr u32 kDicrFlags = 0x7F000000u;
constexpr u32 kDicrWritable = 0x00FF807Fu; /* 0-6, 15, 16-23 */
constexpr u32 kDpcrReset = 0x07654321u;
constexpr u32 kMadrBits = 0x00FFFFFFu;
constexpr u32 kChcrBits = 0x71770703u;
// Channel 6 keeps only bits 24, 28 and 30 of a CHCR write, and its step-down bit is fixed on.
constexpr u32 kOtcChcrBits = 0x51000000u, kOtcChcrFixed = 0x00000002u;
constexpr u32 kChop = 1u << 8;

/* Event-ring kinds of DMA records. */
constexpr u32 kEvKick = 5, kEvDone = 6, kEvSched = 8, kEvEnq = 9, kEvDeq = 10;

// Cycles per word for channel 0 (into the MDEC) and channel 1 (out of it).
constexpr u32 kMdecCost[2] = {1, 14};
constexpr u32 kSpuCyclesPerWord = 48;

/* The power-on state, also before dma_init runs. */
constexpr DmaControllerState power_on() {
  DmaControllerState st{};
  st.dpcr = kDpcrReset;
  return st;
}

DmaControllerState s = power_on();
u32 s_initiator_pc[DMA_CHANNELS];

enum Sync : u32 { kBurst = 0, kBlock = 1, kList = 2 };

// Mode 3 is run as a burst.
u32 sync_mode(u32 chcr) {
  const u32 m = (chcr >> 9) & 3u;
  return m == 3 ? kBurst : m;
}
bool to_device(u32 chcr) {
  return chcr & 1u;
}
bool step_down(u32 chcr) {
  return chcr & 2u;
}
// Each channel has four DPCR bits, the highest being its enable: bit 11 for channel 2.
bool enabled(u32 n) {
  return s.dpcr & (1u << (4 * n + 3));
}
// Completion flags count only under the master enable, while bit 15 forces the result by itself.
bool master_flag(u32 d) {
  return (d & kDicrForce) || ((d & kDicrMaster) && (d & kDicrFlags));
}

// Wraps inside RAM: with a ram_mask of 0x1FFFFF, 0x1FFFFC steps up to 0 and 0 steps down to
// 0x1FFFFC.
u32 next_address(u32 a, bool down) {
  return (down ? a - 4u : a + 4u) & g_psx_mem.ram_mask & 0x7FFFFFu;
}

// A count of 0 means 65,536 words.
u32 lo_or_64k(u32 bcr) {
  const u32 lo = bcr & 0xFFFFu;
  return lo ? lo : 0x10000u;
}
// A block count of 0 is taken as 1. The GPU's block mode does not use this helper; there a zero in
// either half moves nothing.
u32 hi_or_1(u32 bcr) {
  const u32 hi = bcr >> 16;
  return hi ? hi : 1u;
}

/* N of a start: trace record and length limit. */
u32 start_words(u32 n) {
  const u32 bcr = s.ch[n].bcr, chcr = s.ch[n].chcr;
  if (n == 3 && (bcr & 0xFFFFu) == 0) return g_dma_cdrom.dma_sector_word_count();
  // At most 0x10000 * 0xFFFF = 0xFFFF0000, which still fits in a u32.
  if (sync_mode(chcr) == kBlock) return lo_or_64k(bcr) * hi_or_1(bcr);
  return lo_or_64k(bcr);
}

/* Words channels 0, 1, 4 and 5 move. */
u32 generic_words(u32 n) {
  const u32 bcr = s.ch[n].bcr;
  return sync_mode(s.ch[n].chcr) == kBlock ? lo_or_64k(bcr) * hi_or_1(bcr) : lo_or_64k(bcr);
}

// Must agree with start_words for channel 3, whose result is what the length limit is checked
// against.
u32 cdrom_words(u32 bcr, u32 chcr) {
  const u32 lo = bcr & 0xFFFFu;
  if (lo == 0) return g_dma_cdrom.dma_sector_word_count();
  return sync_mode(chcr) == kBlock ? lo * hi_or_1(bcr) : lo;
}

// Publishes which channel is at work while its engine runs. The destructor only lowers the depth,
// so the code that opened the context has to set the channel back to -1.
struct DmaContext {
  explicit DmaContext(u32 n, u32 madr) {
    g_dma_cur.ch = (s32)n;
    g_dma_cur.bcr = s.ch[n].bcr;
    g_dma_cur.madr = madr;
    g_dma_initiator_pc = s_initiator_pc[n];
    g_dma_cur.exec_depth++;
  }
  ~DmaContext() { g_dma_cur.exec_depth--; }
  DmaContext(const DmaContext &) = delete;
  DmaContext &operator=(const DmaContext &) = delete;
};

/* What a finished transfer leaves in BCR: the block count of mode 1 and the
   word count of chopped mode 0 have counted down to 0. */
u32 bcr_after(u32 bcr, u32 chcr) {
  // Uses the raw mode bits, so unlike in sync_mode a mode of 3 is no burst here and leaves BCR
  // untouched.
  const u32 m = (chcr >> 9) & 3u;
  if (m == kBlock) return bcr & 0xFFFFu;
  if (m == kBurst && (chcr & kChop)) return bcr & 0xFFFF0000u;
  return bcr;
}

// The one place where a channel goes idle with its flag and interrupt. Callers clear their own
// transfer or delay state, or it would complete a second time.
void complete_transfer(u32 n) {
  const u32 dicr_before = dma_dicr_value(s.dicr);
  const u32 i_stat_before = interrupts_get_i_stat();
  s.ch[n].bcr = bcr_after(s.ch[n].bcr, s.ch[n].chcr);
  s.ch[n].chcr &= ~(kBusy | kTrigger);
  if ((s.dicr & (1u << (16 + n))) && (s.dicr & kDicrMaster)) {
    // The interrupt is raised only when nothing was pending. If channel 2's flag is still set when
    // channel 4 ends, channel 4 gets its flag but no new interrupt.
    const bool was_pending = s.dicr & (kDicrFlags | kDicrForce);
    s.dicr |= 1u << (24 + n);
    if (!was_pending) psx_irq_raise(PSX_IRQ_DMA, (s.dicr >> 24) & 0x7Fu);
  }
  dma_trace_record(DMA_TRACE_COMPLETE, n, 0, 0, 0, dicr_before, i_stat_before);
  psx_debug_event_aux(kEvDone, n, s.ch[n].chcr);
  psx_debug_event_aux(kEvDeq, n + 1, s.ch[n].chcr);
}

/* Immediate words with a delayed completion, or at once inside a pass. */
void schedule_completion(u32 n, u32 words, u32 cycles) {
  if (g_psx_cyc.render_pass_active) {
    // Drops an earlier pending completion, which would otherwise end the channel again later.
    s.delayed[n] = DmaDelayedCompletion{};
    complete_transfer(n);
    return;
  }
  // The words have already moved; the busy bit stays set until dma_advance has counted these
  // cycles down.
  s.delayed[n] = DmaDelayedCompletion{1, words, cycles};
  psx_debug_event_aux(kEvSched, n, s.ch[n].chcr);
}

// The start address outlives the transfer in the controller state.
void clear_async(DmaAsyncTransfer &t) {
  const u32 keep = t.start_addr;
  t = DmaAsyncTransfer{};
  t.start_addr = keep;
}

void raise_bus_error() {
  const bool was = master_flag(s.dicr);
  s.dicr |= kDicrForce;
  // Raised only when the master flag goes from 0 to 1.
  if (!was) psx_irq_raise(PSX_IRQ_DMA, (s.dicr >> 24) & 0x7Fu);
}

/* ---- GPU linked-list operations ---- */
u32 gpu_ll_resolve_address(void *, u32 address) {
  return psx_mod_gpu_dma_resolve_address(address);
}
u32 gpu_ll_read_word(void *, u32 address) {
  return psx_read_word(address);
}
void gpu_ll_observe_header(void *, u32 node, u32 header) {
  gpu_ws_validate_linked_list_header(node, header);
}
int gpu_ll_begin_node(void *, u32 node, u32 count) {
  gpu_ws_validate_linked_list_node(node, count);
  gpu_set_gp0_linked_list_node(node, count);
  return 1;
}
void gpu_ll_emit_word(void *, u32 address, u32 word) {
  // The source address goes first so that the GPU can tie the following word to it.
  gpu_set_gp0_source(address);
  gpu_write_gp0(word);
}
void gpu_ll_complete(void *, int ended_by_limit) {
  dma_ot_stats_walk_end(s.gpu_ll, psx_get_cycle_count());
  /* A list ends at a next address with bit 23 set; any but the usual marker
     lies past the 8 MiB window and raises the bus-error flag. */
  s.ch[2].madr = ended_by_limit ? s.gpu_ll.node_addr & kMadrBits : s.gpu_ll.next_addr;
  // Once the bus-error flag is set, complete_transfer below still sets channel 2's flag but raises
  // no second interrupt.
  if (!ended_by_limit && s.gpu_ll.next_addr != DMA_GPU_LL_END_MARKER) raise_bus_error();
  gpu_ws_end_linked_list();
  complete_transfer(2);
}

const GpuLinkedListOps gpu_ll_ops = {gpu_ll_resolve_address, gpu_ll_read_word, gpu_ll_observe_header,
                                     gpu_ll_begin_node,      gpu_ll_emit_word, gpu_ll_complete};

/* ---- channel engines ---- */
void engine_mdec(u32 n) {
  DmaAsyncTransfer &t = s.mdec_async[n];
  if (t.active) return;
  const u32 words = generic_words(n);
  t = DmaAsyncTransfer{1, 1, words, words, 0, 0};
}

void engine_gpu(u32 a) {
  DmaChannelRegs &c = s.ch[2];
  const u32 mode = sync_mode(c.chcr);
  const bool down = step_down(c.chcr);
  if (mode == kList) {
    // A list can only be sent to the GPU; the other direction completes without moving anything.
    if (!to_device(c.chcr)) {
      complete_transfer(2);
      return;
    }
    // A new start during a walk does not restart it and is only counted.
    if (!s.gpu_ll.active) {
      const u32 list = psx_mod_gpu_dma_resolve_address(c.madr);
      gpu_ws_begin_linked_list();
      gpu_ws_prepass_linked_list(list);
      dma_gpu_ll_start(&s.gpu_ll, list, DMA_GPU_NODE_LIMIT);
      psx_debug_event_aux(kEvSched, 2, c.chcr);
      dma_ot_stats_walk_start(psx_get_cycle_count());
    } else {
      dma_ot_stats_start_dropped();
    }
    // Inside a render pass the whole list is walked before returning, without waiting for
    // dma_advance.
    while (g_psx_cyc.render_pass_active && s.gpu_ll.active)
      dma_gpu_ll_advance(&s.gpu_ll, 0xFFFFFFFFu, &gpu_ll_ops, nullptr);
    return;
  }
  u32 words;
  if (mode == kBlock) {
    // BCR 0x00040010 gives 16 * 4 = 64 words.
    words = (c.bcr & 0xFFFFu) * (c.bcr >> 16);
    if (words == 0) {
      c.madr = a;
      complete_transfer(2);
      return;
    }
  } else {
    // A burst from the GPU moves nothing and completes.
    if (!to_device(c.chcr)) {
      complete_transfer(2);
      return;
    }
    words = lo_or_64k(c.bcr);
  }
  if (to_device(c.chcr)) {
    for (u32 i = 0; i < words; i++, a = next_address(a, down)) {
      const u32 w = psx_read_word(a);
      gpu_set_gp0_source(a);
      gpu_write_gp0(w);
    }
  } else {
    for (u32 i = 0; i < words; i++, a = next_address(a, down)) psx_write_word(a, gpu_read_gpuread());
  }
  c.madr = a;
  // Data moves at once, and the channel stays busy for one cycle per word.
  schedule_completion(2, words, words);
}

void engine_cdrom(u32 a) {
  DmaChannelRegs &c = s.ch[3];
  if (to_device(c.chcr)) {
    /* The drive takes no data: the channel stops without a completion. */
    c.chcr &= ~(kBusy | kTrigger);
    return;
  }
  DmaAsyncTransfer &t = s.cdrom_async;
  // A repeated start must not reset the progress of a running transfer.
  if (t.active) return;
  const u32 words = cdrom_words(c.bcr, c.chcr);
  t = DmaAsyncTransfer{1, 0, words, words, 0, a};
  dma_cdrom_history_open(a, words);
  // An empty transfer has to complete here: advance_cdrom returns early when no word has moved.
  if (words == 0) {
    dma_cdrom_history_close(a, 1);
    clear_async(t);
    s.delayed[3] = DmaDelayedCompletion{};
    complete_transfer(3);
  }
}

// Moves all words at once but reports completion later, at 48 cycles a word: 16 words keep the
// channel busy for 768 cycles.
void engine_spu(u32 a) {
  DmaChannelRegs &c = s.ch[4];
  const bool down = step_down(c.chcr);
  const u32 words = generic_words(4);
  const u32 start = a;
  if (to_device(c.chcr)) {
    for (u32 i = 0; i < words; i++, a = next_address(a, down)) spu_dma_write(psx_read_word(a));
  } else {
    for (u32 i = 0; i < words; i++, a = next_address(a, down)) psx_write_word(a, spu_dma_read());
  }
  // 8 and 11 are AUDIO_TRACE_DMA_SPU and AUDIO_TRACE_DMA_SPU_END, so here they tell the direction.
  // The value is the word count and the level the start address.
  audio_trace_event(to_device(c.chcr) ? 8u : 11u, (s32)words, (s32)start);
  c.madr = a;
  const u64 cycles = (u64)words * kSpuCyclesPerWord;
  schedule_completion(4, words, cycles > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)cycles);
}

// No device is attached: words to it are read and discarded, words from it are stored as 0, and
// completion is immediate.
void engine_pio(u32 a) {
  DmaChannelRegs &c = s.ch[5];
  const bool down = step_down(c.chcr);
  const u32 words = generic_words(5);
  for (u32 i = 0; i < words; i++, a = next_address(a, down)) {
    if (to_device(c.chcr))
      (void)psx_read_word(a);
    else
      psx_write_word(a, 0);
  }
  c.madr = a;
  complete_transfer(5);
}

/* Ordering-table clear: each entry links to the one below it, the lowest
   holds the end marker. */
void engine_otc(u32 a) {
  const u32 words = lo_or_64k(s.ch[6].bcr);
  for (u32 i = 0; i < words; i++) {
    // Three words from 0x1000: 0x1000 receives 0x0FFC, 0x0FFC receives 0x0FF8, and 0x0FF8 receives
    // the end marker.
    psx_write_word(a, i + 1 == words ? DMA_GPU_LL_END_MARKER : ((a - 4u) & 0xFFFFFFu));
    a = next_address(a, true);
  }
  complete_transfer(6);
}

void try_execute(u32 n) {
  DmaChannelRegs &c = s.ch[n];
  // A disabled channel keeps its busy bit, which lets write_dpcr start it later.
  if (!(c.chcr & kBusy) || !enabled(n)) return;
  c.chcr &= ~kTrigger;
  const u32 words = start_words(n);
  const u32 dicr = dma_dicr_value(s.dicr);
  dma_trace_record(DMA_TRACE_START, n, words, 0, 0, dicr, interrupts_get_i_stat());
  psx_debug_event_aux(kEvKick, n, c.chcr);
  psx_debug_event_aux(kEvEnq, n + 1, words);
  // A GPU list is exempt because its BCR gives no length. Other bursts cannot exceed 65,536 words,
  // so only block mode and the sector-sized CD-ROM start are checked.
  const bool limited =
      (n != 2 || sync_mode(c.chcr) != kList) && (sync_mode(c.chcr) == kBlock || (n == 3 && (c.bcr & 0xFFFFu) == 0));
  if (limited && words > DMA_MAX_START_WORDS) {
    /* Nothing moves; the channel completes so a guest waiting on it goes on. */
    psx_log(PSX_LOG_WARN, "morvathen: DMA channel %u start of %u words exceeds the 2 MiB limit; nothing moved\n", n,
            words);
    complete_transfer(n);
    return;
  }
  // Saved per channel because progressive transfers move their words after other stores have
  // replaced last_store_pc.
  s_initiator_pc[n] = g_cpu_where.last_store_pc;
  const u32 a = dma_ram_start_address(c.madr);
  {
    DmaContext ctx(n, c.madr);
    switch (n) {
      case 0:
      case 1:
        engine_mdec(n);
        break;
      case 2:
        engine_gpu(a);
        break;
      case 3:
        engine_cdrom(a);
        break;
      case 4:
        engine_spu(a);
        break;
      case 5:
        engine_pio(a);
        break;
      default:
        engine_otc(a);
        break;
    }
  }
  g_dma_cur.ch = -1;
}

// Stops a channel whose busy bit was written as 0, without flag or interrupt. Words already moved
// stay in place.
void cancel_async_transfer(u32 n) {
  if (n <= 1) {
    s.mdec_async[n] = DmaAsyncTransfer{};
  } else if (n == 3) {
    dma_cdrom_history_close(dma_ram_start_address(s.ch[3].madr), 0);
    clear_async(s.cdrom_async);
  } else if (n == 2 && s.gpu_ll.active) {
    // The statistics read the walk, so they are taken before it is cancelled.
    dma_ot_stats_walk_cancel(s.gpu_ll, psx_get_cycle_count(), s.ch[2].chcr, g_cpu_where.last_store_pc);
    gpu_ws_end_linked_list();
    dma_gpu_ll_cancel(&s.gpu_ll);
  }
  // Also drops the completion of a transfer whose words have all moved, so its interrupt does not
  // arrive after the stop.
  s.delayed[n] = DmaDelayedCompletion{};
}

u32 chcr_kept(u32 n, u32 value) {
  return n == 6 ? (value & kOtcChcrBits) | kOtcChcrFixed : value & kChcrBits;
}

void write_chcr(u32 n, u32 value, bool decide) {
  s.ch[n].chcr = chcr_kept(n, value);
  // A masked write that leaves out the busy bit only stores its bits. Without this, changing the
  // low byte of a busy channel would start it again.
  if (!decide) return;
  if (value & kBusy)
    try_execute(n);
  else
    cancel_async_transfer(n);
}

/* A channel started while DPCR had it disabled runs once DPCR enables it. */
void write_dpcr(u32 value) {
  const u32 before = s.dpcr;
  // Stored before the loop because try_execute reads the enable from it.
  s.dpcr = value;
  for (u32 n = 0; n < DMA_CHANNELS; n++) {
    const u32 bit = 1u << (4 * n + 3);
    // Only channels going from disabled to enabled are looked at. One with a delayed completion
    // has already moved its words and would move them twice.
    if ((before & bit) || !(value & bit) || s.delayed[n].active) continue;
    try_execute(n);
  }
}

// Flags are cleared by writing 1: with 0x05000000 pending, writing 0x01000000 leaves 0x04000000.
// `clear` is separate from `writable` because a merged masked write contains the old flags and
// would clear them all.
void write_dicr(u32 writable, u32 clear, u32 value, u32 mask) {
  const u32 before = dma_dicr_value(s.dicr);
  const u32 i_stat_before = interrupts_get_i_stat();
  const u32 old = s.dicr;
  s.dicr = (writable & kDicrWritable) | (old & 0x7F80u) | (old & kDicrFlags & ~(clear & kDicrFlags));
  // The write itself can raise the interrupt, for example by turning the master enable on while a
  // flag is still set.
  if (!master_flag(old) && master_flag(s.dicr)) psx_irq_raise(PSX_IRQ_DMA, (s.dicr >> 24) & 0x7Fu);
  dma_trace_record(DMA_TRACE_DICR_WRITE, 0xFFFFFFFFu, 0, value, mask, before, i_stat_before);
}

/* Register index inside a channel block, or -1 for DPCR/DICR/unmapped. */
enum Reg { kMadr, kBcr, kChcr, kZero, kDpcr, kDicr, kOpen };
// Segment bits are ignored. Address 0x1F8010A8 has offset 0x28, which is channel 2, register 2,
// hence kChcr. The cast relies on the first four enumerators following the register order.
Reg decode(u32 address, u32 *channel) {
  const u32 p = address & 0x1FFFFFFFu;
  if (p < 0x1F801080u || p > 0x1F8010FFu || (p & 3u)) return kOpen;
  if (p == 0x1F8010F0u) return kDpcr;
  if (p == 0x1F8010F4u) return kDicr;
  const u32 off = p - 0x1F801080u;
  *channel = off >> 4;
  if (*channel >= DMA_CHANNELS) return kOpen;
  return (Reg)((off >> 2) & 3u);
}

void advance_mdec_channel(u32 n, u32 cycles) {
  DmaChannelRegs &c = s.ch[n];
  DmaAsyncTransfer &t = s.mdec_async[n];
  // A paused channel keeps its progress and collects no cycles.
  if (!(c.chcr & kBusy) || !enabled(n)) return;
  // A channel set to the wrong direction for its MDEC port ends without moving anything.
  if (to_device(c.chcr) != (n == 0)) {
    if (n == 0) mdec_debug_dma_in_end(dma_ram_start_address(c.madr), t.total_words);
    t = DmaAsyncTransfer{};
    complete_transfer(n);
    return;
  }
  // Returning before the sum means no cycles are saved up while the MDEC is not ready.
  if (!(n == 0 ? mdec_dma_write_ready() : mdec_dma_read_ready())) return;
  const u32 cost = kMdecCost[n];
  u32 budget;
  const u64 sum = (u64)t.cycles_accum + cycles;
  if (sum > 0xFFFFFFFFu) {
    t.cycles_accum = 0xFFFFFFFFu;
    budget = 0xFFFFFFFFu / cost;
  } else {
    t.cycles_accum = (u32)sum;
    if (t.cycles_accum < cost) return;
    // On channel 1, 30 collected cycles pay for two words and leave 2 for the next call.
    budget = t.cycles_accum / cost;
  }
  if (budget > t.remaining_words) budget = t.remaining_words;
  const bool down = step_down(c.chcr);
  u32 a = dma_ram_start_address(c.madr);
  u32 moved = 0;
  DmaContext ctx(n, a);
  if (n == 1) {
    while (moved < budget && mdec_dma_read_ready()) {
      g_dma_cur.madr = a;
      psx_write_word(a, mdec_dma_read_word());
      moved++;
      a = next_address(a, down);
    }
  } else if (!down) {
    const u8 *ram = memory_get_ram_ptr();
    while (moved < budget && mdec_dma_write_ready()) {
      // This path hands the MDEC a pointer straight into RAM, so a batch must stop at the end of
      // RAM. The masked step below then goes on from address 0.
      const u32 to_end = (memory_get_ram_bytes() - a) / 4u;
      if (to_end == 0) break;
      u32 k = budget - moved;
      if (k > to_end) k = to_end;
      // The MDEC may take fewer words than offered, so progress follows the returned count.
      const u32 m = mdec_dma_write_words(reinterpret_cast<const u32 *>(ram + a), k);
      if (m == 0) break;
      moved += m;
      a = (a + 4u * m) & g_psx_mem.ram_mask & 0x7FFFFFu;
    }
  } else {
    while (moved < budget && mdec_dma_write_ready()) {
      mdec_dma_write_word(psx_read_word(a));
      moved++;
      a = next_address(a, true);
    }
  }
  if (moved == 0) return;
  c.madr = a;
  // Only words that really moved are paid for.
  t.cycles_accum -= cost * moved;
  t.remaining_words -= moved;
  if (t.remaining_words == 0) {
    if (n == 0) mdec_debug_dma_in_end(a, t.total_words);
    t = DmaAsyncTransfer{};
    complete_transfer(n);
  }
}

bool outside_kernel_stack(u32 a) {
  return a < 0x1C0000u || a > 0x1FFFFFu;
}

// Cut at the end of RAM; the part of a transfer that wraps to address 0 is not captured.
u32 capture_length(u32 start, u32 words) {
  const u64 len = (u64)words * 4u;
  const u32 ram = memory_get_ram_bytes();
  const u32 room = start < ram ? ram - start : 0;
  return len < room ? (u32)len : room;
}

void advance_cdrom(u32 cycles) {
  DmaChannelRegs &c = s.ch[3];
  DmaAsyncTransfer &t = s.cdrom_async;
  const u64 sum = (u64)t.cycles_accum + cycles;
  t.cycles_accum = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)sum;
  // One word costs one cycle here.
  u32 budget = t.cycles_accum;
  const bool down = step_down(c.chcr);
  u32 a = dma_ram_start_address(c.madr);
  // Set by hand without a DmaContext, as dma_advance has already raised the depth.
  g_dma_cur.ch = 3;
  g_dma_cur.bcr = c.bcr;
  g_dma_initiator_pc = s_initiator_pc[3];
  // Taken before the first word is stored, while RAM still holds the old contents.
  if (t.remaining_words == t.total_words && budget && outside_kernel_stack(a))
    psx_overlay_capture_before_dma(a, capture_length(a, t.total_words));
  u32 moved = 0;
  while (budget && t.remaining_words && g_dma_cdrom.dma_ready()) {
    const u32 w = g_dma_cdrom.dma_read();
    g_dma_cur.madr = a;
    psx_write_word(a, w);
    dma_cdrom_history_word(w);
    // The loaded data may be code, so each stored word is reported as a changed executable range.
    dirty_ram_mark_executable_range(a, 4);
    t.remaining_words--;
    budget--;
    moved++;
    a = next_address(a, down);
  }
  if (moved == 0) return;
  t.cycles_accum -= moved;
  c.madr = a;
  if (t.remaining_words) return;
  dma_cdrom_history_close(a, 1);
  // Only an upward transfer has its start address as the lowest one, which the captured range
  // depends on.
  if (!down && t.total_words && outside_kernel_stack(t.start_addr)) {
    const u32 len = capture_length(t.start_addr, t.total_words);
    const s32 lba = g_dma_cdrom.setloc_lba();
    if (lba >= 0) dma_cd_log_add(lba, t.start_addr, len);
    psx_overlay_capture_on_dma(t.start_addr, len, memory_get_ram_ptr() + t.start_addr);
  }
  // Cleared before completing, so the channel is free again when its interrupt is raised.
  clear_async(t);
  s.delayed[3] = DmaDelayedCompletion{};
  complete_transfer(3);
}

bool walk_runs() {
  return s.gpu_ll.active && (s.ch[2].chcr & kBusy) && enabled(2);
}

bool cdrom_runs() {
  return s.cdrom_async.active && (s.ch[3].chcr & kBusy) && !to_device(s.ch[3].chcr) && enabled(3);
}

u32 umin(u32 a, u32 b) {
  return b < a ? b : a;
}

// Counts one cycle per word: 100 words left with 30 cycles collected gives 70. For MDEC output, at
// 14 cycles a word, the estimate is early rather than late.
u32 async_irq_term(const DmaAsyncTransfer &t) {
  if (!t.active || t.remaining_words == 0) return 0xFFFFFFFFu;
  return t.cycles_accum >= t.remaining_words ? 0 : t.remaining_words - t.cycles_accum;
}

/* The terms of both interrupt queries; `deliverable` keeps only channels
   whose DICR enable and master enable are set. */
u32 cycles_to_irq(u32 irq_mask, bool deliverable) {
  // 0xFFFFFFFF stands for no event.
  if (!(irq_mask & (1u << PSX_IRQ_DMA))) return 0xFFFFFFFFu;
  auto counts = [&](u32 n) { return !deliverable || ((s.dicr & kDicrMaster) && (s.dicr & (1u << (16 + n)))); };
  u32 next = 0xFFFFFFFFu;
  if (counts(0)) next = umin(next, async_irq_term(s.mdec_async[0]));
  if (counts(1)) next = umin(next, async_irq_term(s.mdec_async[1]));
  if (counts(3)) next = umin(next, async_irq_term(s.cdrom_async));
  if (counts(2) && s.gpu_ll.active) next = umin(next, dma_gpu_ll_cycles_to_event(&s.gpu_ll));
  for (u32 n = 0; n < DMA_CHANNELS; n++)
    if (s.delayed[n].active && counts(n)) next = umin(next, s.delayed[n].cycles_left);
  return next;
}

}  // namespace

DmaControllerState &dma_state() {
  return s;
}

// Bit 31 is derived from the stored bits here, so it cannot disagree with them.
u32 dma_dicr_value(u32 stored) {
  return (stored & 0x7FFFFFFFu) | (master_flag(stored) ? 0x80000000u : 0u);
}

// Also drops the low two bits, so transfers start on a word boundary.
u32 dma_ram_start_address(u32 madr) {
  return madr & g_psx_mem.ram_mask & 0x7FFFFCu;
}

u32 dma_channel_initiator_pc(u32 ch) {
  return ch < DMA_CHANNELS ? s_initiator_pc[ch] : 0;
}

extern "C" {

void dma_init(void) {
  s = power_on();
  dma_diag_init();
  dma_state_register();
}

u32 dma_read(u32 address) {
  u32 n = 0;
  switch (decode(address, &n)) {
    case kMadr:
      return s.ch[n].madr;
    case kBcr:
      return s.ch[n].bcr;
    case kChcr:
      if (n == 2) dma_ot_stats_chcr_read(s.gpu_ll.active);
      return s.ch[n].chcr;
    case kZero:
      return 0;
    case kDpcr:
      return s.dpcr;
    case kDicr:
      return dma_dicr_value(s.dicr);
    default:
      g_io_openbus_reads++;
      return 0;
  }
}

void dma_write(u32 address, u32 value) {
  u32 n = 0;
  switch (decode(address, &n)) {
    case kMadr:
      s.ch[n].madr = value & kMadrBits;
      break;
    case kBcr:
      s.ch[n].bcr = value;
      break;
    case kChcr:
      write_chcr(n, value, true);
      break;
    case kZero:
      break;
    case kDpcr:
      write_dpcr(value);
      break;
    case kDicr:
      write_dicr(value, value, value, 0xFFFFFFFFu);
      break;
    default:
      g_io_openbus_writes++;
      break;
  }
}

void dma_write_masked(u32 address, u32 value, u32 mask) {
  u32 n = 0;
  const u32 bits = value & mask;
  // Bits outside the mask keep their old value.
  auto merge = [&](u32 old) { return bits | (old & ~mask); };
  switch (decode(address, &n)) {
    case kMadr:
      s.ch[n].madr = merge(s.ch[n].madr) & kMadrBits;
      break;
    case kBcr:
      s.ch[n].bcr = merge(s.ch[n].bcr);
      break;
    case kChcr:
      write_chcr(n, merge(s.ch[n].chcr), (mask & kBusy) != 0);
      break;
    case kZero:
      break;
    case kDpcr:
      write_dpcr(merge(s.dpcr));
      break;
    case kDicr:
      // The flag-clearing argument gets only the bits actually written, not the merged value.
      write_dicr(merge(s.dicr), bits, value, mask);
      break;
    default:
      g_io_openbus_writes++;
      break;
  }
}

// Progressive transfers move first, then the delayed completions count down. The depth and the
// current channel are put back at the end.
void dma_advance(u32 cycles) {
  if (cycles == 0) return;
  g_dma_cur.exec_depth++;
  if (s.mdec_async[0].active) advance_mdec_channel(0, cycles);
  if (s.mdec_async[1].active) advance_mdec_channel(1, cycles);
  if (walk_runs()) {
    g_dma_cur.ch = 2;
    g_dma_cur.madr = s.gpu_ll.node_addr;
    g_dma_cur.bcr = 2;
    g_dma_initiator_pc = s_initiator_pc[2];
    dma_gpu_ll_advance(&s.gpu_ll, cycles, &gpu_ll_ops, nullptr);
  }
  if (cdrom_runs() && g_dma_cdrom.dma_ready()) advance_cdrom(cycles);
  for (u32 n = 0; n < DMA_CHANNELS; n++) {
    DmaDelayedCompletion &d = s.delayed[n];
    if (!d.active) continue;
    if (d.cycles_left > cycles) {
      d.cycles_left -= cycles;
    } else {
      // Cleared before completing, so the same completion cannot fire again.
      d = DmaDelayedCompletion{};
      complete_transfer(n);
    }
  }
  g_dma_cur.exec_depth--;
  g_dma_cur.ch = -1;
}

u32 dma_cycles_to_irq(u32 irq_mask) {
  return cycles_to_irq(irq_mask, false);
}

u32 dma_cycles_to_deliverable_irq(u32 irq_mask) {
  return cycles_to_irq(irq_mask, true);
}

// Cycles until dma_advance next has work to do, whether or not that ends in an interrupt. Channels
// that are paused or whose device is not ready add nothing.
u32 dma_cycles_to_internal_event(void) {
  u32 next = 0xFFFFFFFFu;
  for (u32 n = 0; n < 2; n++) {
    const DmaAsyncTransfer &t = s.mdec_async[n];
    if (!t.active || !t.remaining_words || !(s.ch[n].chcr & kBusy) || !enabled(n)) continue;
    // The next advance ends such a channel at once.
    if (to_device(s.ch[n].chcr) != (n == 0)) return 1;
    if (!(n == 0 ? mdec_dma_write_ready() : mdec_dma_read_ready())) continue;
    next = umin(next, t.cycles_accum < kMdecCost[n] ? kMdecCost[n] - t.cycles_accum : 1u);
  }
  const DmaAsyncTransfer &cd = s.cdrom_async;
  if (cd.active && cd.remaining_words && (s.ch[3].chcr & kBusy) && enabled(3)) {
    if (to_device(s.ch[3].chcr)) return 1;
    if (g_dma_cdrom.dma_ready()) next = 1;
  }
  if (walk_runs()) next = umin(next, dma_gpu_ll_cycles_to_event(&s.gpu_ll));
  for (u32 n = 0; n < DMA_CHANNELS; n++)
    if (s.delayed[n].active) next = umin(next, s.delayed[n].cycles_left);
  return next;
}

u32 dma_get_dicr(void) {
  return dma_dicr_value(s.dicr);
}
u32 dma_get_dpcr(void) {
  return s.dpcr;
}
int dma_gpu_linked_list_active(void) {
  return s.gpu_ll.active ? 1 : 0;
}
int dma_cdrom_transfer_active(void) {
  return cdrom_runs() ? 1 : 0;
}

DmaDebugState *dma_debug_get_state(DmaDebugState *out) {
  if (!out) return out;
  out->dpcr = s.dpcr;
  out->dicr = dma_dicr_value(s.dicr);
  for (u32 n = 0; n < DMA_CHANNELS; n++) {
    DmaDebugChannel &d = out->ch[n];
    d.madr = s.ch[n].madr;
    d.bcr = s.ch[n].bcr;
    d.chcr = s.ch[n].chcr;
    const DmaAsyncTransfer *t = n <= 1 ? &s.mdec_async[n] : (n == 3 ? &s.cdrom_async : nullptr);
    if (t && t->active) {
      d.active = 1;
      d.remaining_words = t->remaining_words;
      d.cycles_accum = t->cycles_accum;
    } else if (n == 2 && s.gpu_ll.active) {
      d.active = 1;
      // For a list this covers the current node only, not the rest of the walk.
      d.remaining_words = s.gpu_ll.node_words - s.gpu_ll.words_done;
      d.cycles_accum = s.gpu_ll.cycles_to_step;
    } else {
      d.active = s.delayed[n].active;
      d.remaining_words = s.delayed[n].words;
      d.cycles_accum = s.delayed[n].cycles_left;
    }
  }
  return out;
}

}  // extern "C"
