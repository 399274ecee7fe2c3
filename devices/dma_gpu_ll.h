/* The GPU linked-list walker: follows an ordering table with its primitive
   packets through guest memory, one header or data word per cycle. It knows
   nothing of RAM or the GPU; an operation table and a context pointer (passed
   back untouched) do the reading and the sending.

   List format (the console's own): a node is a header word followed by its
   data words; header bits 24-31 count the data words (0-255), bits 0-23 give
   the next node. The list ends after the node whose next address has bit 23
   set (0xFFFFFF the usual marker), unless it resolves to memory above the
   console's 8 MiB window (a mod's list arena). A chain of empty nodes is an ordering table; each empty node
   raises the ordering-table rank. */
#ifndef MORV_DEVICES_DMA_GPU_LL_H
#define MORV_DEVICES_DMA_GPU_LL_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DMA_GPU_LL_END_MARKER 0xFFFFFFu
#define DMA_GPU_LL_END_BIT 0x800000u

/* Only read_word is required; a null slot is skipped (resolve: address used
   as it is; begin_node: words are sent; emit_word: words are dropped). */
typedef struct GpuLinkedListOps {
  u32 (*resolve_address)(void *context, u32 address);
  u32 (*read_word)(void *context, u32 address);
  void (*observe_header)(void *context, u32 node_address, u32 header);
  int (*begin_node)(void *context, u32 node_address, u32 word_count);
  void (*emit_word)(void *context, u32 word_address, u32 word);
  void (*complete)(void *context, int ended_by_limit);
} GpuLinkedListOps;

enum {
  DMA_GPU_LL_IDLE = 0,
  DMA_GPU_LL_HEADER = 1,
  DMA_GPU_LL_BEGIN = 2,
  DMA_GPU_LL_WORDS = 3,
};

typedef struct DmaGpuLlState {
  u8 active;
  u8 phase;      /* DMA_GPU_LL_* */
  u8 send_words; /* the current node's words are read and emitted */
  u8 limit_hit;  /* the walk ended at its node limit */
  u32 start_addr;
  u32 node_addr;
  u32 next_addr;
  u32 node_words;
  u32 words_done;
  u32 cycles_to_step;
  u32 nodes; /* headers read */
  u32 node_limit;
  u32 steps; /* headers plus data words stepped over */
  s32 ot_rank;
} DmaGpuLlState;

static inline int dma_gpu_ll_is_end(u32 next, u32 resolved) {
  return (next & DMA_GPU_LL_END_BIT) && !(resolved & DMA_GPU_LL_END_BIT);
}

/* Starts a walk at list_addr; the first header is read one cycle later. */
void dma_gpu_ll_start(DmaGpuLlState *state, u32 list_addr, u32 node_limit);
/* Clears the walk without calling complete. */
void dma_gpu_ll_cancel(DmaGpuLlState *state);
/* 0xFFFFFFFF when idle, else the cycles to the next step (at least 1). */
u32 dma_gpu_ll_cycles_to_event(const DmaGpuLlState *state);
/* Runs every step that falls within `cycles`; a budget of 0xFFFFFFFF runs the
   rest of the list (or up to its node limit) in one call. */
void dma_gpu_ll_advance(DmaGpuLlState *state, u32 cycles, const GpuLinkedListOps *ops, void *context);

#ifdef __cplusplus
}
#endif

#endif
