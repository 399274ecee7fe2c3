// The freeze-dump writers. None of the rings they read is kept yet: the
// all-writes and watched-writes traces, the frame history and the thread,
// restore and function-entry traces are not recorded by this server, the SIO
// port keeps no store-PC trace and the execution core no dirty-RAM block
// record; so every writer finds its ring absent and writes "[]".
#include "debug/debug_freeze_dump.h"

#include "core/psx_debug_hooks.h"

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
void debug_server_freeze_dump_frame_history_json(FILE *file, unsigned) {
  absent_ring(file);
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
