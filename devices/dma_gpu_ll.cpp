/*
 * Walks a GPU linked list one step per cycle, where a header is one step and each data word
 * another. A start arms the state, and each advance turns elapsed cycles into steps that the phase
 * dispatcher runs until the budget or the walk ends. Memory reads, address mapping, output and
 * completion go through the caller's callback table, in which only the word read is required. A
 * callback may end the walk, so the active flag is tested again after those that run mid-step.
 */
#include "devices/dma_gpu_ll.h"

#include <cstring>

namespace {

u32 resolve(const GpuLinkedListOps *ops, void *ctx, u32 address) {
  return ops->resolve_address ? ops->resolve_address(ctx, address) : address;
}

int begin(const GpuLinkedListOps *ops, void *ctx, u32 node, u32 count) {
  return ops->begin_node ? (ops->begin_node(ctx, node, count) != 0) : 1;
}

void finish(DmaGpuLlState *s, const GpuLinkedListOps *ops, void *ctx, int by_limit) {
  if (by_limit) {
    s->limit_hit = 1;
  } else {
    s->cycles_to_step = 0;
  }
  // The walk is marked idle before the completion callback runs, while the node and step counts
  // stay in place for it to read.
  s->active = 0;
  s->phase = DMA_GPU_LL_IDLE;
  if (ops->complete) ops->complete(ctx, by_limit ? 1 : s->limit_hit);
}

/* The node's last word (or an empty node) is done: follow the next pointer. */
void next_node(DmaGpuLlState *s, const GpuLinkedListOps *ops, void *ctx) {
  const u32 resolved = ops->resolve_address ? ops->resolve_address(ctx, s->next_addr) : 0;
  if (dma_gpu_ll_is_end(s->next_addr, resolved)) {
    finish(s, ops, ctx, 0);
    return;
  }
  s->phase = DMA_GPU_LL_HEADER;
  s->node_addr = resolve(ops, ctx, s->next_addr);
}

void begin_step(DmaGpuLlState *s, const GpuLinkedListOps *ops, void *ctx) {
  // A zero answer skips the node's data: its words still take their steps but are neither read nor
  // emitted.
  s->send_words = (u8)begin(ops, ctx, s->node_addr, s->node_words);
  s->phase = DMA_GPU_LL_WORDS;
}

void header_step(DmaGpuLlState *s, const GpuLinkedListOps *ops, void *ctx) {
  // Tested before the header is read, so a list that loops back on itself still ends, after
  // exactly the limit's number of nodes.
  if (s->nodes >= s->node_limit) {
    finish(s, ops, ctx, 1);
    return;
  }
  s->node_addr = resolve(ops, ctx, s->node_addr);
  const u32 header = ops->read_word(ctx, s->node_addr);
  if (ops->observe_header) ops->observe_header(ctx, s->node_addr, header);
  // A cancel from the observer zeroes the state; going on would write counts into it.
  if (!s->active) return;
  s->nodes++;
  s->steps++;
  // The top byte is the word count and the low 24 bits the next pointer: 0x03001000 means 3 words,
  // then the node at 0x001000.
  s->node_words = header >> 24;
  s->words_done = 0;
  s->next_addr = header & 0xFFFFFFu;
  if (s->node_words) {
    s->phase = DMA_GPU_LL_BEGIN;
    s->send_words = 1;
    begin_step(s, ops, ctx);
    return;
  }
  // Starts at -1, so the first empty node gets rank 0. Nodes with data leave it unchanged.
  s->ot_rank = s->ot_rank < 0 ? 0 : s->ot_rank + 1;
  s->send_words = (u8)begin(ops, ctx, s->node_addr, 0);
  if (s->active) next_node(s, ops, ctx);
}

/* Up to `budget` data-word steps of the current node; returns the steps run. */
u64 word_steps(DmaGpuLlState *s, const GpuLinkedListOps *ops, void *ctx, u64 budget) {
  u64 run = 0;
  if (s->words_done < s->node_words) {
    const u32 left = s->node_words - s->words_done;
    const u32 n = budget < left ? (u32)budget : left;
    for (u32 i = 0; i < n; i++) {
      // The extra 4 skips the header. Each word's address is resolved separately.
      const u32 address = resolve(ops, ctx, s->node_addr + 4u * s->words_done + 4u);
      if (s->send_words) {
        const u32 word = ops->read_word(ctx, address);
        if (ops->emit_word) ops->emit_word(ctx, address, word);
        // The word that ended the walk still uses up its step.
        if (!s->active) return run + 1;
      }
      s->steps++;
      s->words_done++;
      run++;
    }
    if (s->words_done < s->node_words) return run;
  } else {
    run = 1; /* a loaded node with nothing left still takes its step */
  }
  // The pointer is followed within the last word's step, so a 3-word node costs 4 cycles in all.
  next_node(s, ops, ctx);
  return run;
}

/* Runs up to `budget` steps from the current phase; returns the steps run. */
u64 run_steps(DmaGpuLlState *s, const GpuLinkedListOps *ops, void *ctx, u64 budget) {
  switch (s->phase) {
    case DMA_GPU_LL_HEADER:
      header_step(s, ops, ctx);
      return 1;
    case DMA_GPU_LL_BEGIN:
      /* Only a loaded state stops here: the begin shares the word's cycle. */
      begin_step(s, ops, ctx);
      return s->active ? word_steps(s, ops, ctx, 1) : 1;
    case DMA_GPU_LL_WORDS:
      return word_steps(s, ops, ctx, budget);
    default:
      finish(s, ops, ctx, 1);
      return 1;
  }
}

}  // namespace

extern "C" {

void dma_gpu_ll_start(DmaGpuLlState *s, u32 list_addr, u32 node_limit) {
  std::memset(s, 0, sizeof(*s));
  s->active = 1;
  s->phase = DMA_GPU_LL_HEADER;
  s->cycles_to_step = 1;
  s->node_limit = node_limit;
  s->ot_rank = -1;
  s->start_addr = list_addr;
  s->node_addr = list_addr;
}

void dma_gpu_ll_cancel(DmaGpuLlState *s) {
  std::memset(s, 0, sizeof(*s));
}

u32 dma_gpu_ll_cycles_to_event(const DmaGpuLlState *s) {
  if (!s->active) return 0xFFFFFFFFu;
  // Never 0 for an active walk, so an event is always at least one cycle ahead.
  return s->cycles_to_step ? s->cycles_to_step : 1u;
}

void dma_gpu_ll_advance(DmaGpuLlState *s, u32 cycles, const GpuLinkedListOps *ops, void *ctx) {
  if (!s->active || cycles == 0 || !ops || !ops->read_word) return;
  if (cycles < s->cycles_to_step) {
    s->cycles_to_step -= cycles;
    return;
  }
  /* The due step, then one more per further cycle of the call. */
  u64 steps = 1 + (u64)(cycles - s->cycles_to_step);
  // Set before the loop, because a walk that reaches its end marker resets this to 0. With 1 cycle
  // pending, a call of 10 cycles has a budget of 1 + 9 = 10 steps.
  s->cycles_to_step = 1;
  while (steps && s->active) steps -= run_steps(s, ops, ctx, steps);
}

}  // extern "C"
