/* The freeze-dump writers the execution core's fatal dump calls (through
   the debug hooks): each writes one JSON array of the newest records of its
   ring, at most max_records, oldest first, with no newline; an absent or
   empty ring writes "[]" and a null file nothing. */
#ifndef MORV_DEBUG_DEBUG_FREEZE_DUMP_H
#define MORV_DEBUG_DEBUG_FREEZE_DUMP_H

#include <stdio.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

void debug_server_freeze_dump_wtrace_all_json(FILE *file, unsigned max_records);
void debug_server_freeze_dump_wtrace_json(FILE *file, unsigned max_records);
void debug_server_freeze_dump_frame_history_json(FILE *file, unsigned max_records);
void debug_server_freeze_dump_sio_pc_json(FILE *file, unsigned max_records);
void debug_server_freeze_dump_thread_trace_json(FILE *file, unsigned max_records);
void debug_server_freeze_dump_restore_trace_json(FILE *file, unsigned max_records);
void debug_server_freeze_dump_fn_entry_json(FILE *file, unsigned max_records);
void debug_server_freeze_dump_dirty_block_json(FILE *file, unsigned max_records);

/* The writer of ring `ring` (PSX_FREEZE_RING_*); the debug hook. */
void debug_freeze_dump(u32 ring, FILE *file, unsigned max_records);

#ifdef __cplusplus
}
#endif

#endif
