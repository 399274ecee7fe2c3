/* The seal rows of a followed rollback episode: which of the span's rows
   (the peer's real inputs of the ticks after the load tick) have arrived,
   so that a hole left by a lost RB_SEAL_ROWS holds the episode's post until
   a re-announcement fills it; and eight stash slots for rows of an episode
   whose BEGIN has not arrived yet, applied when it is followed. Plain
   records; main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_SEAL_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_SEAL_H

#include <stdint.h>

#include "net/vosk_input_hist.h"
#include "net/vosk_protocol.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_RB_SEAL_SPAN 128u
#define PSX_RB_SEAL_STASH 8u

typedef struct PsxRbSealBlock {
  int32_t valid;
  uint32_t epoch, base, target, first;
  uint16_t count;
  VoskInputFrame rows[VOSK_PROTO_MAX_SEAL_ROWS];
} PsxRbSealBlock;

typedef struct PsxRbSeals {
  uint32_t epoch, base, target;
  uint64_t have[PSX_RB_SEAL_SPAN / 64];
  PsxRbSealBlock stash[PSX_RB_SEAL_STASH];
  int32_t stash_logged;
} PsxRbSeals;

/* The followed episode (its rows count from the tick after `base`): a new
   epoch or load tick forgets the rows that arrived; a new target keeps them. */
void psx_rb_seals_open(PsxRbSeals *s, uint32_t epoch, uint32_t base, uint32_t target);
/* Rows [first, first + count) of the followed episode arrived. */
void psx_rb_seals_note(PsxRbSeals *s, uint32_t first, uint32_t count);
/* 1 when every row of the span arrived; else 0 with the first missing
   run's row indices. */
int psx_rb_seals_complete(const PsxRbSeals *s, uint32_t *hole_lo, uint32_t *hole_hi);
/* Keeps a block of an episode not followed yet in the first free slot, or in
   the last when all are taken; returns the slot. */
uint32_t psx_rb_seals_stash(PsxRbSeals *s, const PsxRbSealBlock *b);
/* Empties every stash slot; the blocks of `epoch` go to `take`. */
void psx_rb_seals_unstash(PsxRbSeals *s, uint32_t epoch, void (*take)(const PsxRbSealBlock *b, uint32_t slot, void *ctx),
                          void *ctx);

#ifdef __cplusplus
}
#endif

#endif
