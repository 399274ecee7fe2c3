/* The function-entry trace: every dispatch of the generated dispatchers
   passes here. It runs the mods' per-dispatch hooks, keeps rings of recent
   dispatches for reports, marks the moment the game executable first runs
   (the game-start mark), and records calls of armed functions. The
   segment-miss log beside it records dispatches found only under another
   segment view (KUSEG, KSEG0, KSEG1) of the same physical address. */
#ifndef MORV_CORE_FNTRACE_H
#define MORV_CORE_FNTRACE_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_FNTRACE_RING 4194304u
#define PSX_DISP_TAIL_RING 128u
#define PSX_SPDOM_RING 512u
#define PSX_FNTRACE_ARM_MAX 32u
#define PSX_SEGMENT_MISS_RING 4096u
#define PSX_SEGMENT_MISS_UNIQUE 1024u

typedef struct PsxFnTraceRecord {
  u32 frame, target, ra, a0, a1, a2, a3, s3, sp;
} PsxFnTraceRecord;

typedef struct PsxDispTailRecord {
  u64 cycle;
  u32 target, ra, sp;
} PsxDispTailRecord;

typedef struct PsxSpDomRecord {
  u64 seq, cycle;
  u32 prev_sp, new_sp, target, ra, tcb_word, frame;
} PsxSpDomRecord;

typedef struct PsxSegmentMissRecord {
  u64 seq;
  u32 target, resolved, ra, sp, frame, kind;
} PsxSegmentMissRecord;

enum { PSX_SEGMENT_MISS_GAME = 0, PSX_SEGMENT_MISS_BIOS = 1 };

/* The game-start mark, the function trace (allocated when first written)
   and the small rings, each with its sequence (record seq in slot
   seq % ring size). Outside the execution core the mark is read through
   fntrace_is_game_started. */
typedef struct PsxFnTrace {
  int game_started; /* 1 once the game-start mark was set */
  u64 seq;
  PsxFnTraceRecord *ring;
  u64 disp_tail_seq;
  PsxDispTailRecord disp_tail[PSX_DISP_TAIL_RING];
  u64 spdom_seq;
  PsxSpDomRecord spdom_ring[PSX_SPDOM_RING];
} PsxFnTrace;
extern PsxFnTrace g_fntrace;

int fntrace_is_game_started(void);

void fntrace_reset(void);
void fntrace_set_game_range(u32 entry, u32 unused);
void fntrace_maybe_mark_game_started(CPUState *ctx, u32 target);
/* 1 when a dispatch feeds only the rings here: no mod, translation, parity,
   native overlay or function-entry hook sees it and no trace is armed. An
   interpreter run may then go on to a target itself. */
int fntrace_dispatch_quiet(void);
/* The physical address whose dispatch starts the game (0 = none). */
u32 fntrace_game_entry(void);
void fntrace_mark_game_started(CPUState *ctx);

void fntrace_arm(u32 target);
/* Arms from a list split at blanks, line ends, commas and semicolons: "all"
   (any case) records every dispatch, a number in C notation is armed as
   fntrace_arm arms it, anything else is skipped. The targets armed after. */
int fntrace_arm_from_text(const char *text);
void fntrace_arm_clear(void);
int fntrace_arm_count(void);
u32 fntrace_arm_get(int index);
void fntrace_clear(void);

u32 parity_host_frame(void);
u64 parity_host_cycle(void);

typedef int (*PsxEntryPredicate)(u32 address);
u32 psx_segment_miss_note(u32 target, PsxEntryPredicate is_entry, u32 ra, u32 sp, u32 frame);
void psx_segment_miss_record(u32 target, u32 resolved, u32 ra, u32 sp, u32 frame);
u32 psx_segment_miss_home(u32 target, PsxEntryPredicate is_entry);
u64 psx_segment_miss_total(void);
int psx_segment_miss_unique(void);
void psx_segment_miss_get(PsxSegmentMissRecord *out, u32 index);
const char *psx_segment_miss_kind_name(u32 kind);
int psx_segment_miss_summary(u32 *targets, u32 *resolved, u64 *counts, u32 *kinds, int n);
void psx_segment_miss_reset(void);

#ifdef __cplusplus
}
#endif

#endif
