/* Reverb unit: runs at 22.05 kHz over its work area in sound RAM (from the
   base register * 8 to the end of RAM), a ring addressed relative to the
   current reverb address. Register addresses count 8-byte units; volumes are
   signed Q15; every product is (a * b) >> 15 on its own. */
#include "devices/spu_internal.h"

namespace {

inline s32 mul(s64 a, s64 b) { return (s32)((a * b) >> 15); }

struct Work {
  u32 base;
  s64 size;
  s64 cur; /* rev_cur - base */

  /* Byte address of sample [X + k] for address register X and byte offset k. */
  u32 address(u32 reg, s32 k) const {
    s64 d = (s64)g_spu.regs[reg] * 8 + cur + k;
    /* The remainder by the area size (sign of the dividend), without a
       division for the usual offsets within one wrap. */
    if (d >= size) d = d - size < size ? d - size : d % size;
    else if (d <= -size) d %= size;
    const s64 a = d < 0 ? d + SPU_RAM_BYTES : d + base;
    return (u32)a & ~1u;
  }
  s32 rd(u32 reg, s32 k = 0) const {
    const u32 a = address(reg, k);
    spu_irq_check(a, 2);
    return (s16)(g_spu_ram[a] | g_spu_ram[a + 1] << 8);
  }
  void wr(u32 reg, s32 value) const {
    const u32 a = address(reg, 0);
    spu_irq_check(a, 2);
    const s32 v = spu_clamp16(value);
    g_spu_ram[a] = (u8)v;
    g_spu_ram[a + 1] = (u8)((u32)v >> 8);
  }
};

inline s32 vol(u32 reg) { return (s16)g_spu.regs[reg]; }

}  // namespace

void spu_reverb_step(s32 in_l, s32 in_r, int writes) {
  Work w;
  w.base = (u32)g_spu.regs[SPU_R_REV_BASE] * 8u;
  w.size = (s64)SPU_RAM_BYTES - w.base;
  w.cur = (s64)g_spu.rev_cur - w.base;
  const s32 d_apf1 = (s32)g_spu.regs[SPU_R_APF1_OFF] * 8, d_apf2 = (s32)g_spu.regs[SPU_R_APF2_OFF] * 8;
  const s32 iir = vol(SPU_R_IIR_VOL), wall = vol(SPU_R_WALL_VOL);
  const s32 apf1 = vol(SPU_R_APF1_VOL), apf2 = vol(SPU_R_APF2_VOL);

  /* Same-side and cross reflections (written only with reverb writes on). */
  const s32 a = w.rd(SPU_R_SAME_L, -2), b = w.rd(SPU_R_SAME_SRC_L);
  if (writes) {
    const s32 l_in = mul(in_l, vol(SPU_R_IN_VOL_L));
    w.wr(SPU_R_SAME_L, a + mul(iir, (s64)mul(b, wall) + l_in - a));
    const s32 c = w.rd(SPU_R_SAME_R, -2), e = w.rd(SPU_R_SAME_SRC_R);
    const s32 r_in = mul(vol(SPU_R_IN_VOL_R), in_r);
    w.wr(SPU_R_SAME_R, c + mul(iir, (s64)r_in + mul(wall, e) - c));
    const s32 m = w.rd(SPU_R_CROSS_L, -2);
    w.wr(SPU_R_CROSS_L, m + mul(iir, (s64)l_in + mul(wall, w.rd(SPU_R_CROSS_SRC_R)) - m));
    const s32 o = w.rd(SPU_R_CROSS_R, -2);
    w.wr(SPU_R_CROSS_R, o + mul(iir, (s64)r_in + mul(wall, w.rd(SPU_R_CROSS_SRC_L)) - o));
  } else {
    w.rd(SPU_R_SAME_R, -2);
    w.rd(SPU_R_SAME_SRC_R);
    w.rd(SPU_R_CROSS_L, -2);
    w.rd(SPU_R_CROSS_SRC_R);
    w.rd(SPU_R_CROSS_R, -2);
    w.rd(SPU_R_CROSS_SRC_L);
  }

  /* Comb filters, then two all-pass stages. */
  const s32 c1l = w.rd(SPU_R_COMB1_L), c2l = w.rd(SPU_R_COMB2_L), c3l = w.rd(SPU_R_COMB3_L), c4l = w.rd(SPU_R_COMB4_L);
  const s32 c1r = w.rd(SPU_R_COMB1_R), c2r = w.rd(SPU_R_COMB2_R), c3r = w.rd(SPU_R_COMB3_R), c4r = w.rd(SPU_R_COMB4_R);
  const s32 v1 = vol(SPU_R_COMB1_VOL), v2 = vol(SPU_R_COMB2_VOL), v3 = vol(SPU_R_COMB3_VOL), v4 = vol(SPU_R_COMB4_VOL);
  const s32 cl = mul(v1, c1l) + mul(v2, c2l) + mul(v3, c3l) + mul(v4, c4l) - mul(apf1, w.rd(SPU_R_APF1_L, -d_apf1));
  s32 cr = mul(v1, c1r) + mul(v2, c2r) + mul(v3, c3r) + mul(v4, c4r);

  s32 k = mul(apf1, spu_clamp16(cl));
  if (writes) w.wr(SPU_R_APF1_L, cl);
  k += w.rd(SPU_R_APF1_L, -d_apf1);
  cr -= mul(apf1, w.rd(SPU_R_APF1_R, -d_apf1));
  if (writes) w.wr(SPU_R_APF1_R, cr);
  s32 n = w.rd(SPU_R_APF1_R, -d_apf1) + mul(apf1, spu_clamp16(cr));

  k -= mul(apf2, w.rd(SPU_R_APF2_L, -d_apf2));
  s32 o = mul(apf2, spu_clamp16(k));
  if (writes) w.wr(SPU_R_APF2_L, k);
  o += w.rd(SPU_R_APF2_L, -d_apf2);
  n -= mul(apf2, w.rd(SPU_R_APF2_R, -d_apf2));
  if (writes) w.wr(SPU_R_APF2_R, n);

  g_spu.rev_out_l = mul(spu_clamp16(o), vol(SPU_R_REV_OUT_L));
  g_spu.rev_out_r = mul(spu_clamp16(w.rd(SPU_R_APF2_R, -d_apf2) + mul(apf2, spu_clamp16(n))), vol(SPU_R_REV_OUT_R));

  u32 next = (g_spu.rev_cur + 2u) & 0x7FFFEu;
  g_spu.rev_cur = next < w.base ? w.base : next;
}
