// The freeze-dump writers. The frame history is the recorder's; the
// all-writes and watched-writes traces and the thread, restore and
// function-entry traces are not recorded by this server, the SIO port keeps
// no store-PC trace and the execution core no dirty-RAM block record, so
// their writers find the ring absent and write "[]".
#include "debug/debug_freeze_dump.h"

#include "core/psx_debug_hooks.h"
#include "debug/debug_frame_record.h"

namespace {

void absent_ring(FILE *file) {
  if (file) fputs("[]", file);
}

}  // namespace

extern "C" {

void debug_server_freeze_dump_wtrace_all_json(FILE *file, unsigned) {
  absent_ring(file);
}
void debug_server_freeze_dump_wtrace_json(FILE *file, unsigned) {
  absent_ring(file);
}
void debug_server_freeze_dump_frame_history_json(FILE *file, unsigned max_records) {
  if (!file) return;
  const u64 count = debug_frame_counter(), oldest = debug_history_oldest();
  u64 n = count > max_records ? count - max_records : 0;
  if (n < oldest) n = oldest;
  fputc('[', file);
  for (bool first = true; n < count; n++) {
    const DebugFrameRecord *r = debug_history_slot(n);
    if (!r || r->frame != (u32)n) continue;
    fprintf(file,
            "%s{\"frame\":%u,\"verify\":%d,\"sr\":\"0x%08X\",\"cause\":\"0x%08X\",\"epc\":\"0x%08X\","
            "\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"pad\":\"0x%04X\",\"sio_stat\":\"0x%04X\","
            "\"sio_ctrl\":\"0x%04X\",\"dispatch_count\":%u,\"total_dispatches\":%llu,"
            "\"disp\":{\"x\":%u,\"y\":%u,\"w\":%u,\"h\":%u,\"off\":%u},"
            "\"last_func\":\"%s\"}",
            first ? "" : ",", r->frame, r->verify_pass, r->sr, r->cause, r->epc, r->i_stat, r->i_mask, r->pad_buttons,
            r->sio_stat, r->sio_ctrl, r->dispatch_count, (unsigned long long)r->total_dispatches, r->disp_x, r->disp_y,
            r->disp_w, r->disp_h, r->disp_off, r->last_func);
    first = false;
  }
  fputc(']', file);
}
void debug_server_freeze_dump_sio_pc_json(FILE *file, unsigned) {
  absent_ring(file);
}
void debug_server_freeze_dump_thread_trace_json(FILE *file, unsigned) {
  absent_ring(file);
}
void debug_server_freeze_dump_restore_trace_json(FILE *file, unsigned) {
  absent_ring(file);
}
void debug_server_freeze_dump_fn_entry_json(FILE *file, unsigned) {
  absent_ring(file);
}
void debug_server_freeze_dump_dirty_block_json(FILE *file, unsigned) {
  absent_ring(file);
}

void debug_freeze_dump(u32 ring, FILE *file, unsigned max_records) {
  static void (*const writers[PSX_FREEZE_RINGS])(FILE *, unsigned) = {
      debug_server_freeze_dump_wtrace_all_json,    debug_server_freeze_dump_wtrace_json,
      debug_server_freeze_dump_frame_history_json, debug_server_freeze_dump_sio_pc_json,
      debug_server_freeze_dump_thread_trace_json,  debug_server_freeze_dump_restore_trace_json,
      debug_server_freeze_dump_fn_entry_json,      debug_server_freeze_dump_dirty_block_json,
  };
  if (ring < PSX_FREEZE_RINGS) writers[ring](file, max_records);
}

}  // extern "C"
