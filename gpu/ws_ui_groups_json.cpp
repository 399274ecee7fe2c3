// The automatic UI groups as JSON members for the debug server.
#include "core/crash_report_out.h"
#include "gpu/ws_ui_prepass.h"

namespace {

// Reports the current prepass as a run of JSON members without enclosing braces: state and reject
// counts first, then the dropped and the kept items. The band is the item's 24-pixel row, taken at
// its middle: y 100 with h 16 has its middle at 108 and falls in band 4.
u32 band_of(const ws::UiItem &it) {
  const s32 mid = it.y + it.h / 2;
  return mid < 0 ? 0 : u32(mid / 24) & 0x1F;
}

}  // namespace

extern "C" int psx_ws_ui_groups_json(char *buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const ws::UiPrepass &p = ws::ui_prepass();
  const ws::UiRejects &r = p.rejects;
  int base = 0;
  const bool lv = ws::local_viewport_margin(nullptr, &base) != 0;
  CrashReportOut o{buffer, size_t(size), 0};
  buffer[0] = 0;
  o.add(
      "\"active\":%d,\"squash\":%d,\"dense\":%d,\"rank\":%d,\"disp_x\":%d,\"disp_w\":%d,\"join_gap\":%d,"
      "\"rejected\":{\"opcode\":%u,\"not_axis\":%u,\"degenerate\":%u,\"too_big\":%u,\"cap\":%u,\"rank\":%u,"
      "\"stale\":%u},\"n\":%u,",
      ws::ui_squash_active() ? 1 : 0, ws::config().auto_ui_squash, p.dense, p.rank == ws::kNoRank ? -1 : int(p.rank),
      lv ? base : 0, gpu_ws_display_width(), ws::kUiJoinGap, r.opcode, r.not_axis, r.degenerate, r.too_big, r.cap,
      r.rank, r.stale, p.item_count);
  o.add("\"rank_dropped\":[");
  for (int i = 0; i < p.dropped_count && int(o.len) < size - 120; ++i) {
    const ws::UiDropped &d = p.dropped[i];
    o.add("%s{\"op\":\"%02x\",\"rank\":%u,\"x\":%d,\"w\":%d,\"y\":%d,\"h\":%d}", i ? "," : "", d.op, d.rank, d.x, d.w,
          d.y, d.h);
  }
  o.add("],\"items\":[");
  // A larger reserve than above, for the longer entries. When it cuts the list short, n still
  // gives the full count.
  for (u32 i = 0; i < p.item_count && int(o.len) < size - 220; ++i) {
    const ws::UiItem &it = p.items[i];
    // root is the position at collection and i the position after other ranks were dropped, so the
    // two can differ.
    o.add(
        "%s{\"i\":%u,\"op\":\"%02x\",\"key\":\"%08x\",\"root\":%u,\"x\":%d,\"w\":%d,\"y\":%d,\"h\":%d,\"band\":%u,"
        "\"family\":%u,\"anchor\":%d,\"src\":\"%08x\"}",
        i ? "," : "", i, it.op, it.key, it.index, it.x, it.w, it.y, it.h, band_of(it), it.op < 0x60 ? 1u : 2u,
        it.anchor, it.addr);
  }
  o.add("]");
  return int(o.len);
}
