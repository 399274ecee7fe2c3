/* Widened results of single guest instructions at widescreen sites: the site
   queries asked in the interpreter's order, the instruction's own result when
   none answers. pc is the instruction's guest address, word its instruction
   word; the values are the registers it reads (before it executes). Generated
   units include it where they ask a site; the interpreter reaches these
   through the widescreen hook table (core/psx_ws_hooks.h).
   Valid C and C++. */
#ifndef MORV_GPU_WS_SITES_H
#define MORV_GPU_WS_SITES_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The `_at` forms return 1 with the widened result in *out when a site
   answered, 0 (and *out untouched) when the instruction runs as it is. */
int psx_ws_site_slti_at(const u32 *gpr, u32 pc, u32 word, u32 rs_value, u32 *out);
int psx_ws_site_sltiu_at(u32 pc, u32 word, u32 rs_value, u32 *out);
int psx_ws_site_addi_at(u32 pc, u32 word, u32 rs_value, u32 *out);
int psx_ws_site_sub_at(u32 pc, u32 word, u32 rt_value, u32 *out);
int psx_ws_site_slt_at(const u32 *gpr, u32 pc, u32 word, u32 rs_value, u32 rt_value, u32 *out);
int psx_ws_site_sltu_at(u32 pc, u32 word, u32 rs_value, u32 rt_value, u32 *out);
int psx_ws_site_ori_at(u32 pc, u32 word, u32 *out);
int psx_ws_site_lui_at(u32 pc, u32 word, u32 *out);

/* A conditional branch: whether it is taken, given the plain condition. */
int psx_ws_site_branch(u32 pc, u32 word, u32 rs_value, int take);
u32 psx_ws_site_slti(const u32 *gpr, u32 pc, u32 word, u32 rs_value);
u32 psx_ws_site_sltiu(u32 pc, u32 word, u32 rs_value);
u32 psx_ws_site_slt(const u32 *gpr, u32 pc, u32 word, u32 rs_value, u32 rt_value);
u32 psx_ws_site_sltu(u32 pc, u32 word, u32 rs_value, u32 rt_value);
/* ADDI and ADDIU: the value written to rt (ADDI's overflow is the caller's). */
u32 psx_ws_site_addi(u32 pc, u32 word, u32 rs_value);
u32 psx_ws_site_ori(u32 pc, u32 word, u32 rs_value);
u32 psx_ws_site_lui(u32 pc, u32 word);
/* SUB and SUBU: the value written to rd. */
u32 psx_ws_site_sub(u32 pc, u32 word, u32 rs_value, u32 rt_value);
/* LH, LHU and LW: the loaded value (already extended) as the register gets it. */
u32 psx_ws_site_load(u32 pc, u32 word, u32 value);
/* SH: the halfword stored. */
u32 psx_ws_site_store_half(u32 pc, u32 value);

#ifdef __cplusplus
}
#endif

#endif
