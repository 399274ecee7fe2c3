/* MDEC motion decoder: registers 0x1F801820 (data/command) and 0x1F801824
   (status/control), the DMA side of channels 0 (in) and 1 (out), the movie
   predicates, start-up self-test and state section (diagnostics: mdec_diag.h). A decode command
   runs whole when its last parameter arrives; reads drain its output. */
#ifndef MORV_DEVICES_MDEC_H
#define MORV_DEVICES_MDEC_H

#include "core/cpu_state.h"
#include "core/psx_error.h"

#ifdef __cplusplus
extern "C" {
#endif

void mdec_init(void);
u32 mdec_read(u32 address);
void mdec_write(u32 address, u32 value);

/* DMA channel 0 (RAM to MDEC) */
int mdec_dma_write_ready(void);
void mdec_dma_write_word(u32 word);
/* Feeds a run of input words; stops early when output becomes pending. */
u32 mdec_dma_write_words(const u32 *src, u32 count);
/* DMA channel 1 (MDEC to RAM) */
int mdec_dma_read_ready(void);
u32 mdec_dma_read_word(void);
u32 mdec_dma_read_words(u32 *dst, u32 count);

/* Movie predicates */
u32 mdec_get_decode_count(void);
int mdec_recently_active(u32 frames);
s64 mdec_color_age_cycles(void);

/* State (machine-state section 15): version 1, 340 bytes plus the pending
   parameter halfwords and output bytes. A refused blob changes nothing. */
u32 mdec_snapshot_bytes(void);
void mdec_snapshot_write(u8 *buffer);
int mdec_snapshot_validate(const u8 *buffer, size_t length, PsxError *err);
int mdec_snapshot_read(const u8 *buffer, size_t length);

#ifdef __cplusplus
}
#endif

#endif
