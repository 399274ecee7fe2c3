// GTE register file, transfers and command dispatch.
#include "devices/gte.h"

#include <array>
#include <cstdio>

#include "core/crash_trace.h"
#include "core/psx_generated.h"
#include "core/psx_pipeline.h"
#include "devices/gte_hooks.h"
#include "devices/gte_projection.h"
#include "devices/gte_ws.h"
#include "util/psx_log.h"

namespace Morvathen::GTE {

// Inverting a negative value turns its leading ones into leading zeros, so one count serves both
// signs: 0xFFFF0000 becomes 0x0000FFFF and gives 16. Zero is handled apart because __builtin_clz
// is undefined for 0. The result runs from 1 to 32, and other code here relies on it never being
// 0.
u32 leading_count(u32 v) {
  if (v & 0x80000000u) v = ~v;
  return v ? u32(__builtin_clz(v)) : 32u;
}

// The shift is arithmetic, so negative inputs stay negative and clamp to 0, while large ones
// saturate at 31: 0x0F80 gives 31, 0x1000 would give 32 and is held at 31.
static u32 irgb_component(s32 ir) {
  const s32 c = ir >> 7;
  return u32(c < 0 ? 0 : c > 31 ? 31 : c);
}

// IR1 lands in bits 0-4, IR2 in 5-9 and IR3 in 10-14. With IR1 = 0x80, IR2 = 0x100 and IR3 = 0 the
// result is 1 | 2 << 5 = 0x41.
u32 pack_irgb(s32 ir1, s32 ir2, s32 ir3) {
  return irgb_component(ir1) | irgb_component(ir2) << 5 | irgb_component(ir3) << 10;
}

// Nine entries come from five words, low half first, so word 1 holds the last entry of row 0 and
// the first of row 1. The upper half of the fifth word is ignored.
static void unpack_matrix(const u32 *w, s16 *m) {
  for (int k = 0; k < 4; ++k) {
    m[2 * k] = s16(w[k]);
    m[2 * k + 1] = s16(w[k] >> 16);
  }
  m[8] = s16(w[4]);
}

// The u16 casts stop a negative low entry from filling the upper half with ones: -1 and 2 pack to
// 0x0002FFFF. The ninth entry has a word to itself and is stored sign-extended.
static void pack_matrix(const s16 *m, u32 *w) {
  for (int k = 0; k < 4; ++k) w[k] = u32(u16(m[2 * k])) | u32(u16(m[2 * k + 1])) << 16;
  w[4] = u32(s32(m[8]));
}

/* Register groups: what a command reads and what it can write. */
enum : u32 {
  gV = 1 << 0,        /* V0..V2 */
  gRT = 1 << 1,       /* RT, TR */
  gLight = 1 << 2,    /* LLM, BK, LCM, FC */
  gProj = 1 << 3,     /* OFX, OFY, H, DQA, DQB */
  gZsf = 1 << 4,      /* ZSF3, ZSF4 */
  gRgbc = 1 << 5,     /* RGBC */
  gIR = 1 << 6,       /* IR0..IR3 (and the IRGB/ORGB views) */
  gMac0 = 1 << 7,     /* MAC0 */
  gMac = 1 << 8,      /* MAC1..MAC3 */
  gSxy = 1 << 9,      /* SXY0..SXY2, SXYP */
  gSz = 1 << 10,      /* SZ0..SZ3 */
  gRgb = 1 << 11,     /* RGB0..RGB2 */
  gOtz = 1 << 12,     /* OTZ */
  gOthers = 1 << 13,  /* RES1, LZCS/LZCR */
  // Bits 0-13, one for each group above. A new group must widen this mask, and the masks must
  // still fit the u16 fields of CommandIo.
  gAll = (1 << 14) - 1,
};

// Masks of the groups unpacked before a command and of those written back after it.
struct CommandIo {
  u16 in, out;
};

// Groups are written back whole, so an output group that a command changes only in part must also
// be an input; otherwise the untouched registers would be overwritten with indeterminate values
// from the working copy.
constexpr CommandIo command_io(u32 num) {
  constexpr u16 colour_out = gMac | gIR | gRgb;
  switch (num) {
    case 0x01: case 0x30: return {gV | gRT | gProj | gSxy | gSz | gIR | gMac0 | gMac, gIR | gMac0 | gMac | gSxy | gSz};
    case 0x06: return {gSxy | gMac0, gMac0};
    // MAC0 and OTZ are outputs but not inputs here, so the command body has to set both itself.
    case 0x2D: case 0x2E: return {gSz | gZsf, gMac0 | gOtz};
    case 0x0C: return {gRT | gIR | gMac, gMac | gIR};
    case 0x28: return {gIR | gMac, gMac | gIR};
    case 0x3D: case 0x3E: return {gIR | gMac | gRgbc | gRgb, colour_out};
    case 0x12: return {gV | gRT | gLight | gIR | gMac | gRgbc, gMac | gIR};
    case 0x13: case 0x16: case 0x1B: case 0x1E: case 0x20: case 0x3F:
      return {gV | gLight | gIR | gMac | gRgbc | gRgb, colour_out};
    case 0x10: case 0x11: case 0x14: case 0x1C: case 0x29: case 0x2A:
      return {gLight | gIR | gMac | gRgbc | gRgb, colour_out};
    // An empty output mask marks a number with no command; record_command refuses to compile for
    // it.
    default: return {0, 0};
  }
}

// Groups outside G generate no code and leave their fields of s as they were, so a caller may rely
// only on the groups it asked for. Indices into d and c are the register numbers.
template <u32 G>
[[gnu::always_inline]] inline void unpack_groups(const CPUState *ctx, GTEState &s) {
  const u32 *d = ctx->gte_data;
  const u32 *c = ctx->gte_ctrl;
  if constexpr (G & gV)
    for (int i = 0; i < 3; ++i) {
      s.V[i].x = s16(d[2 * i]);
      s.V[i].y = s16(d[2 * i] >> 16);
      s.V[i].z = s16(d[2 * i + 1]);
    }
  if constexpr (G & gRgbc) s.RGBC = d[6];
  if constexpr (G & gOtz) s.OTZ = u16(d[7]);
  if constexpr (G & gIR)
    for (int i = 0; i < 4; ++i) s.IR[i] = s16(d[8 + i]);
  if constexpr (G & gSxy) {
    s.SXY[0] = d[12];
    s.SXY[1] = d[13];
    // SXYP is taken from word 14 rather than 15, which makes the two equal in the working copy
    // whatever word 15 holds.
    s.SXY[2] = s.SXY[3] = d[14];
  }
  if constexpr (G & gSz)
    for (int i = 0; i < 4; ++i) s.SZ[i] = u16(d[16 + i]);
  if constexpr (G & gRgb)
    for (int i = 0; i < 3; ++i) s.RGB[i] = d[20 + i];
  if constexpr (G & gMac0) s.MAC[0] = s32(d[24]);
  if constexpr (G & gMac)
    for (int i = 1; i < 4; ++i) s.MAC[i] = s32(d[24 + i]);
  if constexpr (G & gRT) {
    unpack_matrix(c + 0, s.RT);
    for (int i = 0; i < 3; ++i) s.TR[i] = s32(c[5 + i]);
  }
  if constexpr (G & gLight) {
    unpack_matrix(c + 8, s.LLM);
    for (int i = 0; i < 3; ++i) s.BK[i] = s32(c[13 + i]);
    unpack_matrix(c + 16, s.LCM);
    for (int i = 0; i < 3; ++i) s.FC[i] = s32(c[21 + i]);
  }
  if constexpr (G & gProj) {
    s.OFX = s32(c[24]);
    s.OFY = s32(c[25]);
    // The stored word is sign-extended but H is used unsigned: a stored 0xFFFF8000 becomes 0x8000.
    s.H = u16(c[26]);
    s.DQA = s16(c[27]);
    s.DQB = s32(c[28]);
  }
  if constexpr (G & gZsf) {
    s.ZSF3 = s16(c[29]);
    s.ZSF4 = s16(c[30]);
  }
  if constexpr (G & gOthers) {
    s.RES1 = d[23];
    s.LZCS = d[30];
    // Computed from LZCS instead of read from word 31, because a zero-filled record holds 0 there
    // while the right count for LZCS 0 is 32.
    s.LZCR = leading_count(d[30]);
  }
  s.FLAG = c[31] & 0x7FFFF000u;
}

/* Writes back the result groups in canonical form, and FLAG. */
template <u32 G>
[[gnu::always_inline]] inline void pack_results(const GTEState &s, CPUState *ctx) {
  u32 *d = ctx->gte_data;
  if constexpr (G & gOtz) d[7] = s.OTZ;
  if constexpr (G & gIR) {
    for (int i = 0; i < 4; ++i) d[8 + i] = u32(s32(s.IR[i]));
    // The two colour views depend on IR1..IR3, so they are refreshed whenever the IR group is
    // written.
    d[28] = d[29] = pack_irgb(s.IR[1], s.IR[2], s.IR[3]);
  }
  if constexpr (G & gSxy) {
    d[12] = s.SXY[0];
    d[13] = s.SXY[1];
    d[14] = d[15] = s.SXY[2];
  }
  if constexpr (G & gSz)
    for (int i = 0; i < 4; ++i) d[16 + i] = s.SZ[i];
  if constexpr (G & gRgb)
    for (int i = 0; i < 3; ++i) d[20 + i] = s.RGB[i];
  if constexpr (G & gMac0) d[24] = u32(s.MAC[0]);
  if constexpr (G & gMac)
    for (int i = 1; i < 4; ++i) d[24 + i] = u32(s.MAC[i]);
  d[31] = leading_count(d[30]); /* a zero-filled record starts with LZCR 0 */
  // FLAG belongs to no group and is stored for each command, so a command that raises nothing
  // clears the previous flags.
  ctx->gte_ctrl[31] = s.FLAG;
}

void unpack(const CPUState *ctx, GTEState &s) { unpack_groups<gAll>(ctx, s); }

// Writes the groups pack_results does not cover, then hands over to it for the rest. LZCS must be
// stored before that call, since pack_results derives word 31 from word 30.
void pack(const GTEState &s, CPUState *ctx) {
  u32 *d = ctx->gte_data;
  u32 *c = ctx->gte_ctrl;
  for (int i = 0; i < 3; ++i) {
    d[2 * i] = u32(u16(s.V[i].x)) | u32(u16(s.V[i].y)) << 16;
    d[2 * i + 1] = u32(s32(s.V[i].z));
  }
  d[6] = s.RGBC;
  d[23] = s.RES1;
  d[30] = s.LZCS;
  d[31] = leading_count(s.LZCS);
  pack_matrix(s.RT, c + 0);
  for (int i = 0; i < 3; ++i) c[5 + i] = u32(s.TR[i]);
  pack_matrix(s.LLM, c + 8);
  for (int i = 0; i < 3; ++i) c[13 + i] = u32(s.BK[i]);
  pack_matrix(s.LCM, c + 16);
  for (int i = 0; i < 3; ++i) c[21 + i] = u32(s.FC[i]);
  c[24] = u32(s.OFX);
  c[25] = u32(s.OFY);
  // H is unsigned in the working copy but reads back sign-extended, hence the detour through s16:
  // 0xF000 is stored as 0xFFFFF000.
  c[26] = u32(s32(s16(s.H)));
  c[27] = u32(s32(s.DQA));
  c[28] = u32(s.DQB);
  c[29] = u32(s32(s.ZSF3));
  c[30] = u32(s32(s.ZSF4));
  d[7] = s.OTZ;
  pack_results<gAll>(s, ctx);
}

/* The command engine on the CPU record: only the inputs the command reads are
   unpacked, only the registers it can change are written back, and each
   command is compiled with its own moves so the working copy stays in
   registers. */
template <u32 Num, void (*Body)(GTEState &, u32)>
void record_command(CPUState *ctx, u32 cmd) {
  constexpr CommandIo io = command_io(Num);
  // Fails the build when a command is put in the table without a row in command_io, which would
  // otherwise discard its results.
  static_assert(io.out != 0);
  if constexpr (Num == 0x01 || Num == 0x30) { /* the 3D-scene detector counts projected vertices */
    // Runs inside the replay sandbox are kept out of the vertex count and the caller notes.
    if (!gte_hook_replay_sandbox_active()) {
      gte_hook_ws_note_project(Num == 0x30 ? 3 : 1);
      gte_ws_note_caller(ctx->gpr[31]); /* the dome sites are the caller's call sites */
    }
  }
  // Deliberately not initialised: only the input groups hold values, and Body must read nothing
  // else.
  GTEState s;
  unpack_groups<io.in>(ctx, s);
  // Drops the flags just unpacked, so that FLAG describes this command alone.
  s.FLAG = 0;
  Body(s, cmd);
  // Has to sit between Body and pack_results: it needs the flags Body raised, and its result
  // reaches the record only through the pack.
  finish_flag(s);
  pack_results<io.out>(s, ctx);
}

using RecordCommand = void (*)(CPUState *, u32);

// Slots not assigned stay null, and gte_execute takes null to mean an unknown command. The numbers
// must match the switch in run_command, which serves callers holding an unpacked state.
constexpr std::array<RecordCommand, 64> make_record_commands() {
  std::array<RecordCommand, 64> t{};
  t[0x01] = record_command<0x01, rtps_body>;
  t[0x06] = record_command<0x06, nclip_body>;
  t[0x0C] = record_command<0x0C, gte_op>;
  t[0x10] = record_command<0x10, gte_dpcs>;
  t[0x11] = record_command<0x11, gte_intpl>;
  t[0x12] = record_command<0x12, gte_mvmva>;
  t[0x13] = record_command<0x13, gte_ncds>;
  t[0x14] = record_command<0x14, gte_cdp>;
  t[0x16] = record_command<0x16, gte_ncdt>;
  t[0x1B] = record_command<0x1B, gte_nccs>;
  t[0x1C] = record_command<0x1C, gte_cc>;
  t[0x1E] = record_command<0x1E, gte_ncs>;
  t[0x20] = record_command<0x20, gte_nct>;
  t[0x28] = record_command<0x28, gte_sqr>;
  t[0x29] = record_command<0x29, gte_dpcl>;
  t[0x2A] = record_command<0x2A, gte_dpct>;
  t[0x2D] = record_command<0x2D, avsz3_body>;
  t[0x2E] = record_command<0x2E, avsz4_body>;
  t[0x30] = record_command<0x30, rtpt_body>;
  t[0x3D] = record_command<0x3D, gte_gpf>;
  t[0x3E] = record_command<0x3E, gte_gpl>;
  t[0x3F] = record_command<0x3F, gte_ncct>;
  return t;
}
constexpr std::array<RecordCommand, 64> kRecordCommands = make_record_commands();

// Bits 0-11 and bit 31 of the written value are ignored; bit 31 is recomputed from the summary
// bits. Writing 0x00020000 stores 0x80020000, 0x00001000 stays as it is, and 0x80000000 stores 0.
static u32 flag_from_write(u32 v) {
  u32 f = v & 0x7FFFF000u;
  if (v & kFlagSummaryMask) f |= 0x80000000u;
  return f;
}

void gte_mtc2(GTEState &s, u32 reg, u32 v) {
  switch (reg) {
    case 0: case 2: case 4:
      s.V[reg / 2].x = s16(v);
      s.V[reg / 2].y = s16(v >> 16);
      break;
    case 1: case 3: case 5: s.V[reg / 2].z = s16(v); break;
    case 6: s.RGBC = v; break;
    case 7: s.OTZ = u16(v); break;
    case 8: case 9: case 10: case 11: s.IR[reg - 8] = s16(v); break;
    case 12: case 13: s.SXY[reg - 12] = v; break;
    // A write to SXY2 replaces the newest entry without moving the FIFO; only register 15 pushes.
    case 14: s.SXY[2] = s.SXY[3] = v; break;
    case 15:
      // The entries move oldest first so none is overwritten before it is copied: A, B, C followed
      // by a write of D leaves B, C, D.
      s.SXY[0] = s.SXY[1];
      s.SXY[1] = s.SXY[2];
      s.SXY[2] = s.SXY[3] = v;
      break;
    case 16: case 17: case 18: case 19: s.SZ[reg - 16] = u16(v); break;
    case 20: case 21: case 22: s.RGB[reg - 20] = v; break;
    case 23: s.RES1 = v; break;
    case 24: case 25: case 26: case 27: s.MAC[reg - 24] = s32(v); break;
    case 28:
      // Each 5-bit field is scaled by 128, the inverse of the shift in irgb_component, so 0x1F
      // becomes 0xF80 and reads back as 31.
      s.IR[1] = s16((v & 0x1F) << 7);
      s.IR[2] = s16(((v >> 5) & 0x1F) << 7);
      s.IR[3] = s16(((v >> 10) & 0x1F) << 7);
      break;
    case 30:
      s.LZCS = v;
      s.LZCR = leading_count(v);
      break;
    default: break; /* ORGB, LZCR: read-only; above 31: nothing */
  }
}

u32 gte_mfc2(const GTEState &s, u32 reg) {
  switch (reg) {
    case 0: case 2: case 4: return u32(u16(s.V[reg / 2].x)) | u32(u16(s.V[reg / 2].y)) << 16;
    case 1: case 3: case 5: return u32(s32(s.V[reg / 2].z));
    case 6: return s.RGBC;
    case 7: return s.OTZ;
    case 8: case 9: case 10: case 11: return u32(s32(s.IR[reg - 8]));
    case 12: case 13: case 14: return s.SXY[reg - 12];
    case 15: return s.SXY[2];
    case 16: case 17: case 18: case 19: return s.SZ[reg - 16];
    case 20: case 21: case 22: return s.RGB[reg - 20];
    case 23: return s.RES1;
    case 24: case 25: case 26: case 27: return u32(s.MAC[reg - 24]);
    case 28: case 29: return pack_irgb(s.IR[1], s.IR[2], s.IR[3]);
    case 30: return s.LZCS;
    case 31: return s.LZCR;
    default: return 0;
  }
}

// Expects a matrix register only (0-4, 8-12 or 16-20); the registers in between belong to vectors
// and would be given a matrix too.
static s16 *matrix_of(GTEState &s, u32 reg) {
  return reg < 5 ? s.RT : reg < 13 ? s.LLM : s.LCM;
}

void gte_ctc2(GTEState &s, u32 reg, u32 v) {
  switch (reg) {
    case 0: case 1: case 2: case 3: case 8: case 9: case 10: case 11: case 16: case 17: case 18: case 19: {
      s16 *m = matrix_of(s, reg);
      // The matrices start at registers 0, 8 and 16, so the low three bits are the word index:
      // register 10 gives k = 2, entries 4 and 5 of LLM.
      const u32 k = reg & 7;
      m[2 * k] = s16(v);
      m[2 * k + 1] = s16(v >> 16);
      break;
    }
    case 4: case 12: case 20: matrix_of(s, reg)[8] = s16(v); break;
    case 5: case 6: case 7: s.TR[reg - 5] = s32(v); break;
    case 13: case 14: case 15: s.BK[reg - 13] = s32(v); break;
    case 21: case 22: case 23: s.FC[reg - 21] = s32(v); break;
    case 24: s.OFX = s32(v); break;
    case 25: s.OFY = s32(v); break;
    case 26: s.H = u16(v); break;
    case 27: s.DQA = s16(v); break;
    case 28: s.DQB = s32(v); break;
    case 29: s.ZSF3 = s16(v); break;
    case 30: s.ZSF4 = s16(v); break;
    case 31: s.FLAG = flag_from_write(v); break;
    default: break;
  }
}

u32 gte_cfc2(const GTEState &s, u32 reg) {
  if (reg > 31) return 0;
  // Needs no initialiser, because pack fills all 32 control words and reads none of the data words
  // before writing them.
  CPUState packed;
  pack(s, &packed); /* packed words are the canonical read values */
  return packed.gte_ctrl[reg];
}

// For a number with no command the result is false, with FLAG already cleared and the other
// registers untouched.
bool run_command(GTEState &s, u32 cmd) {
  s.FLAG = 0;
  switch (cmd & 0x3F) {
    case 0x01: gte_rtps(s, cmd); break;
    case 0x06: gte_nclip(s, cmd); break;
    case 0x0C: gte_op(s, cmd); break;
    case 0x10: gte_dpcs(s, cmd); break;
    case 0x11: gte_intpl(s, cmd); break;
    case 0x12: gte_mvmva(s, cmd); break;
    case 0x13: gte_ncds(s, cmd); break;
    case 0x14: gte_cdp(s, cmd); break;
    case 0x16: gte_ncdt(s, cmd); break;
    case 0x1B: gte_nccs(s, cmd); break;
    case 0x1C: gte_cc(s, cmd); break;
    case 0x1E: gte_ncs(s, cmd); break;
    case 0x20: gte_nct(s, cmd); break;
    case 0x28: gte_sqr(s, cmd); break;
    case 0x29: gte_dpcl(s, cmd); break;
    case 0x2A: gte_dpct(s, cmd); break;
    case 0x2D: gte_avsz3(s, cmd); break;
    case 0x2E: gte_avsz4(s, cmd); break;
    case 0x30: gte_rtpt(s, cmd); break;
    case 0x3D: gte_gpf(s, cmd); break;
    case 0x3E: gte_gpl(s, cmd); break;
    case 0x3F: gte_ncct(s, cmd); break;
    default: return false;
  }
  finish_flag(s);
  return true;
}

}  // namespace Morvathen::GTE

using namespace Morvathen::GTE;

namespace {

// Bit n stands for control register n; reads, writes and canonicalize_backing share this mask so
// that they agree on which words are 16 bits wide.
constexpr u32 kSignExtendedCtrl = 0x6C101010u; /* RT33 L33 LB3 H DQA ZSF3 ZSF4 */

u32 sext16(u32 v) { return u32(s32(s16(v))); }

/* Data registers a write stores by a plain rule, no other word involved:
   whole words, sign-extended halves (VZ0..VZ2, IR0) and zero-extended ones
   (OTZ, SZ0..SZ3). */
constexpr u32 kWholeDataWrite = 0x0FF00055u;     /* VXY0..VXY2, RGBC, RGB0..RGB2, RES1, MAC0..MAC3 */
// IR0 can be stored plainly because the IRGB view uses only IR1..IR3.
constexpr u32 kSignExtendedData = 0x0000012Au;   /* VZ0, VZ1, VZ2, IR0 */
constexpr u32 kZeroExtendedData = 0x000F0080u;   /* OTZ, SZ0..SZ3 */
// Leaves registers 9-15 and 28-31, which go through write_linked_data.
constexpr u32 kPlainDataWrite = kWholeDataWrite | kSignExtendedData | kZeroExtendedData;

/* Brings every stored word into the form a read returns. The words stay in
   that form through every write and command, so this runs only after the
   record was filled from outside (a machine state). */
void canonicalize_backing(CPUState *ctx) {
  u32 *d = ctx->gte_data;
  u32 *c = ctx->gte_ctrl;
  d[1] = sext16(d[1]);
  d[3] = sext16(d[3]);
  d[5] = sext16(d[5]);
  for (int i = 8; i < 12; ++i) d[i] = sext16(d[i]);
  for (u32 i = 0; i < 32; ++i)
    if (kSignExtendedCtrl >> i & 1) c[i] = sext16(c[i]);
  d[7] &= 0xFFFF;
  for (int i = 16; i < 20; ++i) d[i] &= 0xFFFF;
  d[15] = d[14];
  // Must follow the sign extension of words 8-11: a raw 0x0000FFFF would count as a large positive
  // number and saturate to 31 instead of clamping to 0.
  d[28] = d[29] = pack_irgb(s32(d[9]), s32(d[10]), s32(d[11]));
  d[31] = leading_count(d[30]);
}

void note_sxy_write(u32 reg, u32 value) {
  if (gte_hook_replay_sandbox_active()) return;
  if (reg == 12 || reg == 13) {
    gte_hook_sxy_written(reg, value);
  } else {
    // Registers 14 and 15 name the same newest entry, so a write to either one is reported for
    // both.
    gte_hook_sxy_written(14, value);
    gte_hook_sxy_written(15, value);
  }
}

[[noreturn]] void unknown_command(u32 command) {
  // Static, so the text outlives this call for whatever keeps the pointer passed to
  // psx_fatal_halt.
  static char reason[160];
  std::snprintf(reason, sizeof reason, "GTE: unknown command 0x%02X (COP2 instruction 0x%08X) in guest function 0x%08X",
                command & 0x3F, 0x4A000000u | (command & 0x1FFFFFFu), g_cpu_where.func_addr);
  psx_log(PSX_LOG_ERROR, "morvathen: %s\n", reason);
  psx_fatal_halt(reason);
}

/* Writes that touch other words: the IR/IRGB views, the screen FIFO (and
   its precision shadow), LZCS, and the read-only ORGB and LZCR. */
[[gnu::noinline]] void write_linked_data(CPUState *ctx, u32 reg, u32 value) {
  u32 *d = ctx->gte_data;
  switch (reg) {
    case 9: case 10: case 11:
      d[reg] = sext16(value);
      d[28] = d[29] = pack_irgb(s32(d[9]), s32(d[10]), s32(d[11]));
      break;
    case 12: case 13: d[reg] = value; break;
    case 14: d[14] = d[15] = value; break;
    case 15:
      d[12] = d[13];
      d[13] = d[14];
      d[14] = d[15] = value;
      break;
    case 28:
      d[9] = (value & 0x1F) << 7;
      d[10] = ((value >> 5) & 0x1F) << 7;
      d[11] = ((value >> 10) & 0x1F) << 7;
      // The low 15 bits equal what pack_irgb would return for the three values just stored, so no
      // repacking is needed.
      d[28] = d[29] = value & 0x7FFF;
      break;
    case 30: d[30] = value; break;
    default: break; /* ORGB and LZCR are read-only; their backing is derived */
  }
  d[31] = leading_count(d[30]); /* a zero-filled record starts with LZCR 0 */
  // Reported last, when the record already holds the shifted FIFO.
  if (reg >= 12 && reg <= 15) note_sxy_write(reg, value);
}

}  // namespace

extern "C" {

// Narrow and derived registers are normalised again on each read, so the result is right even for
// a record whose words are not yet canonical, such as a zero-filled one, where LZCR reads 32.
u32 gte_read_data(CPUState *ctx, u32 reg) {
  const u32 *d = ctx->gte_data;
  switch (reg) {
    case 1: case 3: case 5: case 8: case 9: case 10: case 11: return sext16(d[reg]);
    case 7: case 16: case 17: case 18: case 19: return d[reg] & 0xFFFF;
    case 15: return d[14];
    case 28: case 29: return pack_irgb(s16(d[9]), s16(d[10]), s16(d[11]));
    case 31: return leading_count(d[30]);
    default: return reg < 32 ? d[reg] : 0;
  }
}

u32 gte_read_ctrl(CPUState *ctx, u32 reg) {
  if (reg > 31) return 0;
  return (kSignExtendedCtrl >> reg & 1) ? sext16(ctx->gte_ctrl[reg]) : ctx->gte_ctrl[reg];
}

void gte_write_data(CPUState *ctx, u32 reg, u32 value) {
  // Also keeps the shift below defined, since shifting a 32-bit value by 32 or more is not.
  if (reg > 31) return;
  u32 *d = ctx->gte_data;
  const u32 bit = 1u << reg;
  if (bit & kPlainDataWrite) {
    // Used only for the narrow registers; for a whole-word register the next line stores value
    // itself.
    const u32 half = (bit & kSignExtendedData) ? sext16(value) : value & 0xFFFF;
    d[reg] = (bit & kWholeDataWrite) ? value : half;
    /* LZCR counts at least 1, so a 0 word is a zero-filled record's; any
       other record keeps it derived through LZCS writes. */
    if (!d[31]) d[31] = leading_count(d[30]);
  } else {
    write_linked_data(ctx, reg, value);
  }
}

void gte_write_ctrl(CPUState *ctx, u32 reg, u32 value) {
  if (reg > 31) return;
  if (reg == 31) ctx->gte_ctrl[31] = flag_from_write(value);
  else ctx->gte_ctrl[reg] = (kSignExtendedCtrl >> reg & 1) ? sext16(value) : value;
  // No control register affects LZCR; the refresh gives a zero-filled record its proper count on
  // its first write of either kind.
  ctx->gte_data[31] = leading_count(ctx->gte_data[30]);
}

void gte_canonicalize_cpu_state(CPUState *ctx) {
  canonicalize_backing(ctx);
  gte_hook_timeline_invalidate();
}

void gte_execute(CPUState *ctx, u32 command) {
  const RecordCommand run = kRecordCommands[command & 0x3F];
  // Does not return, so the null pointer is never called.
  if (!run) unknown_command(command);
  run(ctx, command);
  // The latency is handed over only after the command has run and its results are in the record.
  psx_gte_set(ctx, psx_gte_cmd_latency(command));
}

}  // extern "C"
