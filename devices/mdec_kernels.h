/* MDEC arithmetic: the two-pass IDCT (plain definition and the SSE2 form the
   decoder uses, equal bit for bit) and the YCbCr to RGB conversion (per pixel
   and a row of 8 pixels at a time). Blocks are 64 s16 in row order. */
#ifndef MORV_DEVICES_MDEC_KERNELS_H
#define MORV_DEVICES_MDEC_KERNELS_H

#include <emmintrin.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The IDCT table T as stored (element 8k + j is row k, column j), prepared
   for the vector transform; rebuilt whenever T changes. */
typedef struct MdecIdctPlan {
  s16 t[64];
  __m128i pass2_lo[4], pass2_hi[4]; /* columns of T interleaved in pairs */
} MdecIdctPlan;

void mdec_idct_plan(MdecIdctPlan *plan, const s16 *idct_table);

/* The definition: B (coefficients) in, samples -128..127 out, in place. */
void mdec_idct_reference(const s16 *idct_table, s16 *block);
/* Same result for a block whose only non-zero coefficient is B[0]. */
void mdec_idct_block_dc_only(const s16 *idct_table, s16 *block);
/* The decoder's transform: vector passes with DC-only and zero-row shortcuts. */
void mdec_idct_fast(const MdecIdctPlan *plan, s16 *block);

/* One pixel from samples Y, Cb, Cr (-128..127): bytes R', G', B' (0..255),
   each XOR 0x80 when `is_signed`. */
void mdec_emit_rgb_pixel(s32 y, s32 cb, s32 cr, int is_signed, u8 *rgb);
/* 8 pixels of a row: 8 Y samples sharing 4 Cb/Cr pairs; 24 bytes R, G, B. */
void mdec_encode_row24_sse2(const s16 *y8, const s16 *cb4, const s16 *cr4, int is_signed, u8 *out);
/* 15-bit pixel from the unsigned bytes with the bit-15 and signed options. */
u16 mdec_rgb15(const u8 *rgb_unsigned, int bit15, int is_signed);

#ifdef __cplusplus
}
#endif

#endif
