/* Geometry coprocessor (COP2): register file in the CPU record and the command
   engine. The C entry points (core/gte_entry.h) work on CPUState's gte_data/gte_ctrl words, kept
   in canonical form (narrow registers sign- or zero-extended, SXYP == SXY2,
   IRGB/ORGB/LZCR derived from their sources). */
#ifndef MORV_DEVICES_GTE_H
#define MORV_DEVICES_GTE_H

#include "core/cpu_state.h"
#include "core/gte_entry.h"

#ifdef __cplusplus
extern "C" {
#endif

/* After a machine state was copied into the record: canonical words again,
   precise shadows and the precision timeline invalidated.
   state: the register file, saved with the CPU record; derived: the
   precision shadows and timeline (this call drops them); the GTE keeps no
   state section of its own. */
void gte_canonicalize_cpu_state(CPUState *ctx);

#ifdef __cplusplus
}

namespace Morvathen::GTE {

struct Vec16 {
  s16 x, y, z;
};

/* Unpacked working copy of the register file, native widths. */
struct GTEState {
  Vec16 V[3];
  u32 SXY[4]; /* SXY0..SXY2, SXYP (always == SXY2) */
  u16 SZ[4];
  u32 RGBC;
  u32 RGB[3];
  u32 RES1;
  s16 RT[9];  /* row-major 3x3 */
  s32 TR[3];
  s16 LLM[9];
  s32 BK[3];
  s16 LCM[9];
  s32 FC[3];
  s32 OFX, OFY;
  u16 H;
  s16 DQA;
  s32 DQB;
  s16 ZSF3, ZSF4;
  s16 IR[4]; /* IR0..IR3 */
  s32 MAC[4];
  u16 OTZ;
  u32 LZCS, LZCR;
  u32 FLAG;
};

constexpr u32 kFlagSummaryMask = 0x7F87E000u;

/* Leading count: consecutive bits equal to bit 31, 32 for 0 and ~0. */
u32 leading_count(u32 v);
/* 5-5-5 view of IR1..IR3 (IRGB/ORGB). */
u32 pack_irgb(s32 ir1, s32 ir2, s32 ir3);

void unpack(const CPUState *ctx, GTEState &s);
void pack(const GTEState &s, CPUState *ctx);

/* Moves on an unpacked state; registers above 31 read 0 and ignore writes. */
void gte_mtc2(GTEState &s, u32 reg, u32 value);
u32 gte_mfc2(const GTEState &s, u32 reg);
void gte_ctc2(GTEState &s, u32 reg, u32 value);
u32 gte_cfc2(const GTEState &s, u32 reg);

/* Runs command (bits 0-5) on the state; false for a number with no command. */
bool run_command(GTEState &s, u32 command);

/* Reciprocal seed table entry i (0..256) of the projection divide. */
u8 div_table_entry(u32 i);
/* The unsigned Newton-Raphson divide; sets FLAG bit 17 on overflow. */
u32 divide(GTEState &s, u16 h, u16 sz3);

void gte_rtps(GTEState &s, u32 cmd);
void gte_rtpt(GTEState &s, u32 cmd);
void gte_rtps_internal(GTEState &s, int vertex, bool last, u32 cmd);
void gte_nclip(GTEState &s, u32 cmd);
void gte_op(GTEState &s, u32 cmd);
void gte_sqr(GTEState &s, u32 cmd);
void gte_mvmva(GTEState &s, u32 cmd);
void gte_avsz3(GTEState &s, u32 cmd);
void gte_avsz4(GTEState &s, u32 cmd);
void gte_gpf(GTEState &s, u32 cmd);
void gte_gpl(GTEState &s, u32 cmd);

void gte_ncs(GTEState &s, u32 cmd);
void gte_nct(GTEState &s, u32 cmd);
void gte_nccs(GTEState &s, u32 cmd);
void gte_ncct(GTEState &s, u32 cmd);
void gte_ncds(GTEState &s, u32 cmd);
void gte_ncdt(GTEState &s, u32 cmd);
void gte_ncs_internal(GTEState &s, int vertex, u32 cmd);
void gte_nccs_internal(GTEState &s, int vertex, u32 cmd);
void gte_ncds_internal(GTEState &s, int vertex, u32 cmd);
void gte_cc(GTEState &s, u32 cmd);
void gte_cdp(GTEState &s, u32 cmd);
void gte_dpcs(GTEState &s, u32 cmd);
void gte_dpct(GTEState &s, u32 cmd);
void gte_dpcl(GTEState &s, u32 cmd);
void gte_intpl(GTEState &s, u32 cmd);

}  // namespace Morvathen::GTE
#endif

#endif
