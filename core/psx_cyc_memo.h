/* Memoised cycle charging of whole generated blocks.
   The load-shadow model is a pure function of the shadow state a block is
   entered with, as long as the block runs its usual path: every instruction
   fetch known cached, every load a plain RAM load, every store made inline.
   A memo block records the state it leaves and the cycles it charged for the
   state it was entered with (two entries); entered again in a recorded state
   it skips the per-instruction model and applies the record at its end.
   Leaving the usual path midway (a load or store that is not plain, a trap)
   first replays the steps skipped so far, so the rest of the block charges
   exactly as it would have. Valid C and C++. */
#ifndef MORV_CORE_PSX_CYC_MEMO_H
#define MORV_CORE_PSX_CYC_MEMO_H

#include <stddef.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/psx_generated.h"

#ifdef __cplusplus
extern "C" {
#endif

/* read_absorb[33], read_absorb_which, read_fudge, ld_which, ld_absorb. */
#define PSX_CYC_SHADOW_BYTES 40u
#ifdef __cplusplus
static_assert(
#else
_Static_assert(
#endif
    offsetof(CPUState, ld_absorb) + sizeof(u32) - offsetof(CPUState, read_absorb) == PSX_CYC_SHADOW_BYTES,
    "the load-shadow fields are one 40-byte image");

typedef struct PsxCycMemoEntry {
  u8 in[PSX_CYC_SHADOW_BYTES];  /* state at the block's head */
  u8 out[PSX_CYC_SHADOW_BYTES]; /* state at its end */
  u32 charge;                   /* cycles the block's steps and loads charged */
  u32 fixed;                    /* out equals in */
} PsxCycMemoEntry;

typedef struct PsxCycMemo {
  PsxCycMemoEntry e[2];
  u32 next; /* the entry the next record replaces */
} PsxCycMemo;

/* An empty entry's head state has ld_absorb 0xFFFFFFFF, which no load
   leaves, so it never matches (C initialisers, for generated units). */
#define PSX_CYC_MEMO_EMPTY {.in = {[36] = 0xFF, [37] = 0xFF, [38] = 0xFF, [39] = 0xFF}}
#define PSX_CYC_MEMO_INIT {.e = {PSX_CYC_MEMO_EMPTY, PSX_CYC_MEMO_EMPTY}}

/* A recording in progress: the head state and the batch it started from. */
typedef struct PsxCycMemoRec {
  u8 in[PSX_CYC_SHADOW_BYTES];
  u32 batch;
} PsxCycMemoRec;

enum { PSX_CYC_MEMO_OFF = 0, PSX_CYC_MEMO_HIT = 1, PSX_CYC_MEMO_RECORD = 2 };

void psx_cyc_memo_record(const CPUState *ctx, PsxCycMemo *m, const PsxCycMemoRec *rec);
/* The steps a hit skipped: ev[i] is an instruction's register mask, with the
   loaded register + 1 above bit 32 for a plain RAM load. */
void psx_cyc_memo_replay(CPUState *ctx, const u64 *ev, u32 n);

PSX_HOT int psx_cyc_shadow_equal(const u8 *a, const u8 *b) {
  u64 p, q;
  memcpy(&p, a + 32, 8);
  memcpy(&q, b + 32, 8);
#if defined(__SSE2__)
  const __m128i x = _mm_or_si128(
      _mm_xor_si128(_mm_loadu_si128((const __m128i *)a), _mm_loadu_si128((const __m128i *)b)),
      _mm_xor_si128(_mm_loadu_si128((const __m128i *)(a + 16)), _mm_loadu_si128((const __m128i *)(b + 16))));
  return p == q && _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())) == 0xFFFF;
#else
  return p == q && memcmp(a, b, 32) == 0;
#endif
}

/* At a memo block's head, after its first fetch; sites are the block's bits
   of the function's known-cached set. Normal mode inside a generated block
   with every fetch known cached, else off. */
PSX_HOT u32 psx_cyc_memo_open(const CPUState *ctx, PsxCycMemo *m, u64 ic, u64 sites, const PsxCycMemoEntry **hit,
                              PsxCycMemoRec *rec) {
  if (PSX_UNLIKELY(g_psx_cyc.load_mode) || (ic & sites) != sites) return PSX_CYC_MEMO_OFF;
  const u8 *s = ctx->read_absorb;
  for (int i = 0; i < 2; i++) {
    if (psx_cyc_shadow_equal(s, m->e[i].in)) {
      *hit = &m->e[i];
      return PSX_CYC_MEMO_HIT;
    }
  }
  memcpy(rec->in, s, PSX_CYC_SHADOW_BYTES);
  rec->batch = g_psx_cyc.batch;
  return PSX_CYC_MEMO_RECORD;
}

/* On a block's back edge to its own head, after the interrupt check: whether
   the next pass hits the same entry without a look (its state came back
   unchanged, nothing ran between, every fetch is still known cached), so
   the head's slice check, fetch and open can be skipped. */
PSX_HOT int psx_cyc_memo_again(u32 cm, const PsxCycMemoEntry *hit, u64 ic, u64 sites) {
  return cm == PSX_CYC_MEMO_HIT && hit->fixed && (ic & sites) == sites && !g_psx_dispatch.precise_slice &&
         !g_psx_cyc.load_mode;
}

/* At the block's end, before its batch is committed. */
PSX_HOT void psx_cyc_memo_close(CPUState *ctx, PsxCycMemo *m, u32 cm, const PsxCycMemoEntry *hit,
                                const PsxCycMemoRec *rec) {
  if (cm == PSX_CYC_MEMO_HIT) {
    if (!hit->fixed) memcpy(ctx->read_absorb, hit->out, PSX_CYC_SHADOW_BYTES);
    g_psx_cyc.batch += hit->charge;
  } else if (cm == PSX_CYC_MEMO_RECORD) {
    psx_cyc_memo_record(ctx, m, rec);
  }
}

#ifdef __cplusplus
}
#endif

#endif
