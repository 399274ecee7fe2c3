/* Helpers of the render pass: an extra picture rendered between two guest
   frames inside a sandbox that is rolled back afterwards. Phase planning
   against the host's present instants, picture selection between planned
   phases, the pass cost estimate and time budget, the classification of
   guest stores made while a pass runs, and the journal of VRAM writes
   outside the pass rectangle. Phases are 16.16 fractions of the frame
   interval. Main thread only. */
#ifndef MORV_GPU_RENDER_PASS_H
#define MORV_GPU_RENDER_PASS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { RENDER_PASS_MAX_PHASES = 16, RENDER_PASS_JOURNAL_ENTRIES = 16 };

/* Times in host performance-counter ticks. */
typedef struct RenderPassPlanInput {
  double anchor;   /* a host present instant */
  double interval; /* host present interval, > 0 */
  double start;    /* start of the guest frame window the plan covers */
  double length;   /* window length, > 0 */
  double cost;     /* estimated ticks per pass, 0 = unknown */
  double budget;   /* ticks available for passes, negative = unlimited */
  u32 max;         /* most phases wanted, > 0 */
} RenderPassPlanInput;

/* The phases of the present instants inside the window, at most `max` and
   16, limited by the budget; `total` (optional) gets the instants found
   before limiting. Returns the phases written. */
u32 render_pass_plan_phases(const RenderPassPlanInput *in, u32 *phases, u32 *total);

/* The two pictures around time x (a fraction of the frame) among ascending
   phases and the blend factor between them; 0 for an empty list. */
int render_pass_select(const u32 *phases, u32 count, u32 *first, u32 *second, float *blend, double x);
/* The same, also 0 once x is past 4 frames (the pictures are stale). */
int render_pass_gen_select(const u32 *phases, u32 count, u32 *first, u32 *second, float *blend, double x);

/* Smoothed average of a non-negative sample: 3/4 old + 1/4 sample, or the
   sample while old is 0. */
double render_pass_ema(double old, double sample);

/* Pass cost: the median of three samples, then smoothed, measured again
   every `rewarm_interval` plans (30 when 0). */
typedef struct RenderPassCost {
  double estimate;
  double samples[3];
  u32 sample_count;
  u32 skipped;
  u32 plans_since;
  u32 rewarm_interval;
  double estimate_before_rewarm;
} RenderPassCost;

/* A sample; with `discard` (a pass that allocated) it is dropped, at most
   8 times in a row. */
void render_pass_cost_add(RenderPassCost *cost, int discard, double ticks);
/* The estimate once three samples were taken, else 0. */
double render_pass_cost_estimate(const RenderPassCost *cost);
/* Counts a plan; 1 when the estimate must be measured again (the caller
   then plans without a cost limit). */
int render_pass_cost_note_plan(RenderPassCost *cost);
/* Ticks available for passes in a window, from the idle and pass ticks of
   the last window and a fraction (capped at 1). */
double render_pass_budget(double idle, double pass, double window, double fraction);

/* The memory bus's view for one guest store made during a pass. */
typedef struct RenderPassStoreCtx {
  u8 *ram;
  u32 ram_size; /* a power of two */
  u8 *scratch;
  u32 scratch_size;
  int cache_isolated;
  /* Performs a permitted device-register store. */
  void (*store)(u32 address, u32 value, int width);
} RenderPassStoreCtx;

/* Drop classes of guest stores a pass must not perform. */
enum {
  RENDER_PASS_DROP_SPU = 0,
  RENDER_PASS_DROP_CD = 1,
  RENDER_PASS_DROP_TIMER = 2,
  RENDER_PASS_DROP_DMA = 3,
  RENDER_PASS_DROP_GPU = 4,
  RENDER_PASS_DROP_OTHER = 5
};

/* Class of a device-register store (physical address): -1 when it is to be
   forwarded (drawing ports, the GPU's DMA channels, interrupt registers),
   else the drop class. Performs nothing. */
int render_pass_mmio_class(u32 address, u32 value, int width);
/* Performs a store of 1, 2 or 4 bytes made during a pass: RAM and the
   scratchpad are written, permitted device registers forwarded (-1); any
   other store is not performed and its drop class returned. */
int render_pass_store_to(const RenderPassStoreCtx *ctx, u32 address, u32 value, int width);

/* Saved VRAM rectangles that a pass overwrote outside its own rectangle. */
typedef struct RenderPassJournal {
  s32 count;
  s32 x[RENDER_PASS_JOURNAL_ENTRIES], y[RENDER_PASS_JOURNAL_ENTRIES];
  s32 w[RENDER_PASS_JOURNAL_ENTRIES], h[RENDER_PASS_JOURNAL_ENTRIES];
  u16 *pixels[RENDER_PASS_JOURNAL_ENTRIES];
  u32 capacity[RENDER_PASS_JOURNAL_ENTRIES]; /* pixels */
} RenderPassJournal;

/* For a write of the rectangle *x, *y, *w, *h (clipped here to the VRAM of
   vram_w x vram_h): 0 it may be written freely (empty, inside the pass
   rectangle or inside a journaled one), 1 journal it first, 2 it cannot be
   journaled (journaling off or the journal full). */
int render_pass_vram_policy(const RenderPassJournal *j, int pass_x, int pass_y, int pass_w, int pass_h, int vram_w,
                            int vram_h, int journaling, int *x, int *y, int *w, int *h);
/* Saves the rectangle's pixels (rows `stride` pixels apart); the entry's
   index, or -1 when empty, full or out of memory. */
int render_pass_journal_add(RenderPassJournal *j, const u16 *vram, int stride, int x, int y, int w, int h);
/* Writes every entry back, newest first (the oldest contents win where
   entries overlap), and empties the journal; buffers are kept. */
void render_pass_journal_rollback(RenderPassJournal *j, u16 *vram, int stride);
void render_pass_journal_free(RenderPassJournal *j);

/* The mod-facing pass. A pass function runs guest rendering code for a
   phase (16.16 fraction of the frame) with the machine checkpointed; the
   OpenGL renderer keeps what it draws into the VRAM rectangle as a picture
   shown between guest frames, and every other trace of it is undone.
   Non-zero from the function: the picture is good. */
typedef struct RenderPassDesc {
  u32 size;  /* at least 16 */
  u32 phase; /* 1..65535 */
  u16 x, y, w, h;
} RenderPassDesc;
typedef int (*RenderPassFn)(CPUState *cpu, void *user, u32 phase);

typedef struct RenderPassStats {
  u64 plans, planned, wanted, refused;
  u64 passes, aborted, discarded, watchdog;
  u64 vram_leaks, nesting_repairs, verify_checks, verify_mismatch;
  u64 dropped_spu, dropped_cd, dropped_timer, dropped_dma, dropped_gpu, dropped_other;
  double last_ms, avg_ms;
  double avg_setup_ms, avg_run_ms, avg_end_ms, avg_restore_ms;
  u64 last_guest_cycles;
  u32 disabled;
  u32 watchdog_fired;
} RenderPassStats;

/* Reasons a pass cannot run now. */
enum {
  RENDER_PASS_DISABLED = 3,  /* after 8 faults, until the session reset */
  RENDER_PASS_REPLAYING = 4, /* netplay, self-check, rewind, lockstep or shard recording */
  RENDER_PASS_FAST_FORWARD = 5,
  RENDER_PASS_BUSY = 6 /* a pass open, an exception or a GPU list walk */
};

/* 0 when a pass can run now, else a reason (the renderer's own among them). */
int psx_mod_render_pass_status(void);
/* Plans the passes of `period` guest frames (1..8) starting `lead` frames
   (0..8) ahead: phases written, at most `capacity`. */
u32 psx_mod_render_pass_plan(u32 period, u32 lead, u32 *phases, u32 capacity);
/* Runs one pass; 1 when its picture is kept. The machine is unchanged
   either way. */
int psx_mod_render_pass(CPUState *cpu, const RenderPassDesc *desc, RenderPassFn fn, void *user);
void render_pass_get_stats(RenderPassStats *out);
/* Before mod plug-ins are activated: statistics, the disabled flag and the
   open generation cleared. */
void render_pass_reset_session(void);

#ifdef __cplusplus
}
#endif

#endif
