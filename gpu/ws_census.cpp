// Census of drawing commands: frame, packet address, camera and vertex
// extent of every primitive, for finding which guest packets build what.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/memory.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_debug.h"
#include "gpu/ws_state.h"

namespace {

// Records drawing commands in a ring and writes a chosen range of frames to a CSV file.
// Census::seq counts the records made so far and its low bits select the slot, so appending
// overwrites the oldest record and the dump can work out where the surviving ones begin. The slot
// comes from masking with kRecords - 1, so the size has to stay a power of two.
constexpr u32 kRecords = 0x200000;

struct CensusRecord {
  u32 frame, src;
  s16 cam_x, cam_y, x, y, xmin, xmax;
  u16 base_x;
  u8 op, tagged;
};

struct Census {
  bool on = true;
  CensusRecord *ring = nullptr;
  u64 seq = 0;
  u32 cam_x_addr = 0x1F800176u, cam_y_addr = 0x1F800186u;  // this game's scratchpad camera
};
Census s_census;

s16 camera(u32 address) {
  return address ? s16(psx_read_half_raw(address)) : 0;
}

}  // namespace

extern "C" {

// Only while the widescreen machinery is configured: a 4:3 run pays nothing.
void ws_census_append(u32 source_addr, const u32 *cmd, u32) {
  Census &c = s_census;
  if (!c.on || ws::config().mode == WS_MODE_OFF) return;
  if (!c.ring) {
    c.ring = static_cast<CensusRecord *>(std::calloc(kRecords, sizeof(CensusRecord)));
    // A failed allocation switches the census off instead of retrying on the next primitive;
    // gpu_ws_census_set(1) allows another attempt.
    if (!c.ring) {
      c.on = false;
      return;
    }
  }
  const u8 op = u8(cmd[0] >> 24);
  const s16 x = s16(gpu_sext11(cmd[1])), y = s16(gpu_sext11(cmd[1] >> 16));
  s16 xmin = x, xmax = x;
  if (op < 0x40) {
    // Texture and shading bits each add a word per vertex. Opcode 0x34 has both, so the stride is
    // 3 and its three vertices sit in words 1, 4 and 7. Opcodes from 0x40 up skip this and keep
    // the first vertex as their whole extent.
    const int stride = 1 + (op >> 2 & 1) + (op >> 4 & 1);
    const int n = op & 8 ? 4 : 3;
    for (int i = 1; i < n; ++i) {
      const s16 vx = s16(gpu_sext11(cmd[1 + i * stride]));
      xmin = std::min(xmin, vx);
      xmax = std::max(xmax, vx);
    }
  }
  c.ring[c.seq & (kRecords - 1)] =
      CensusRecord{ws::now(), source_addr, camera(c.cam_x_addr), camera(c.cam_y_addr), x, y, xmin, xmax,
                   u16(g_gpu.draw_area_left), op, u8(psx_ws_prim_is_tagged() ? 1 : 0)};
  ++c.seq;
}

void gpu_ws_census_set(int on) {
  s_census.on = on != 0;
}

u64 gpu_ws_census_seq(void) {
  return s_census.seq;
}

void gpu_ws_census_set_camera(u32 x_address, u32 y_address) {
  s_census.cam_x_addr = x_address;
  s_census.cam_y_addr = y_address;
}

u32 gpu_ws_census_dump(u32 first_frame, u32 last_frame, const char *path) {
  const Census &c = s_census;
  // An empty census returns 0, while a null path or a file error returns 0xFFFFFFFF.
  if (!c.ring) return 0;
  std::FILE *f = path ? std::fopen(path, "w") : nullptr;
  if (!f) return 0xFFFFFFFFu;
  std::fputs("frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged\n", f);
  const u64 n = std::min<u64>(c.seq, kRecords);
  u32 lines = 0;
  // Starts at the oldest surviving record: with seq at 0x200005 the ring is full and the walk
  // begins at 5.
  for (u64 i = c.seq - n; i < c.seq; ++i) {
    const CensusRecord &r = c.ring[i & (kRecords - 1)];
    if (r.frame < first_frame || r.frame > last_frame) continue;
    std::fprintf(f, "%u,0x%08X,%d,%d,%d,%d,%d,%d,%d,0x%02X,%u\n", r.frame, r.src, r.cam_x, r.cam_y, r.x, r.y, r.xmin,
                 r.xmax, r.base_x, r.op, r.tagged);
    ++lines;
  }
  const bool ok = std::fclose(f) == 0;
  return ok ? lines : 0xFFFFFFFFu;
}

}  // extern "C"
