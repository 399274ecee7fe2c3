// The GTE benchmarks' scene: a camera and a table of triangles whose
// vertex words are loaded for each RTPT of the per-triangle mix.
#pragma once

#include <cstring>

#include "devices/gte.h"

namespace bench {

constexpr int kGteTriangles = 100000;

/* Rotation, translation, projection plane and depth scaling of the mix. */
inline void gte_mix_camera(CPUState &cpu) {
  std::memset(&cpu, 0, sizeof cpu);
  const u32 rt[5] = {0x00000F00, 0x01000000, 0x0F00FF00, 0x00000080, 0x0F00};
  for (u32 i = 0; i < 5; ++i) gte_write_ctrl(&cpu, i, rt[i]);
  gte_write_ctrl(&cpu, 7, 2000);        // TRZ
  gte_write_ctrl(&cpu, 24, 160 << 16);  // OFX
  gte_write_ctrl(&cpu, 25, 120 << 16);  // OFY
  gte_write_ctrl(&cpu, 26, 300);        // H
  gte_write_ctrl(&cpu, 29, 0x155);      // ZSF3
}

/* VXY0, VZ0 .. VXY2, VZ2 of every triangle, spread over the view. */
inline void gte_mix_triangles(u32 (*words)[6]) {
  for (int t = 0; t < kGteTriangles; ++t) {
    const s32 x = (t * 37) % 1000 - 500, y = (t * 91) % 800 - 400, z = (t * 13) % 600;
    const u32 w[6] = {u32(u16(x)) | u32(u16(y)) << 16,      u32(z),
                      u32(u16(x + 40)) | u32(u16(y)) << 16, u32(z + 5),
                      u32(u16(x)) | u32(u16(y + 40)) << 16, u32(z + 9)};
    std::memcpy(words[t], w, sizeof w);
  }
}

/* One triangle of the mix: its vertices in, RTPT, NCLIP, AVSZ3; MAC0 and
   OTZ added to `sink`. */
inline void gte_mix_triangle(CPUState &cpu, const u32 *words, u32 &sink) {
  for (u32 r = 0; r < 6; ++r) gte_write_data(&cpu, r, words[r]);
  gte_execute(&cpu, 0x0280030);  // RTPT
  gte_execute(&cpu, 0x1400006);  // NCLIP
  sink += gte_read_data(&cpu, 24);
  gte_execute(&cpu, 0x158002D);  // AVSZ3
  sink += gte_read_data(&cpu, 7);
}

}  // namespace bench
