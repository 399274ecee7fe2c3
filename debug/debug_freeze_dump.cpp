// The freeze-dump writers: the all-writes and watched-writes traces, the
// frame history, the function-entry trace and the dirty-RAM block log (its
// latest run). The thread and restore traces are not recorded by this server
// and the SIO port keeps no store-PC trace: their writers write "[]".
#include "debug/debug_freeze_dump.h"

#include "core/dirty_ram_dispatch_diag.h"
#include "core/fntrace.h"
#include "core/psx_debug_hooks.h"
#include "debug/debug_frame_record.h"
#include "debug/debug_write_trace.h"

namespace {

// An empty array keeps the surrounding dump valid JSON where a ring has no data.
void absent_ring(FILE *file) {
  if (file) fputs("[]", file);
}

/* The newest records of a ring of `total` records, at most max_records,
   oldest first; `write` writes the record of a sequence number (false when
   it is no longer kept). */
template <typename Write>
void ring_json(FILE *file, u64 total, unsigned max_records, Write write) {
  // Nothing is written for a null file, not even the brackets.
  if (!file) return;
  fputc('[', file);
  bool first = true;
  // With 1000 records and a limit of 256 the loop runs from 744 to 999; with only 100 records it
  // starts at 0, and a limit of 0 gives an empty array. The separator depends on what was really
  // written: first changes only when write returns true, so a skipped record leaves no stray
  // comma, even at the start.
  for (u64 seq = total > max_records ? total - max_records : 0; seq < total; seq++)
    if (write(seq, first ? "" : ",")) first = false;
  fputc(']', file);
}

}  // namespace

extern "C" {

void debug_server_freeze_dump_wtrace_all_json(FILE *file, unsigned max_records) {
  ring_json(file, debug_wtrace_all_total(), max_records, [file](u64 seq, const char *sep) {
    const DebugWriteAllRecord *r = debug_wtrace_all_at(seq);
    // The record is no longer kept; returning false makes ring_json go on without a comma.
    if (!r) return false;
    fprintf(file, "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"new\":\"0x%08X\",\"w\":%u,\"pc\":\"0x%08X\",\"ra\":\"0x%08X\","
            "\"frame\":%u}",
            sep, (unsigned long long)r->seq, r->addr, r->new_value, r->w, r->pc, r->ra, r->frame);
    return true;
  });
}
void debug_server_freeze_dump_wtrace_json(FILE *file, unsigned max_records) {
  ring_json(file, debug_wtrace_total(), max_records, [file](u64 seq, const char *sep) {
    const DebugWriteRecord *r = debug_wtrace_at(seq);
    // Same contract as in the all-writes trace: no record, no separator.
    if (!r) return false;
    fprintf(file,
            "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"w\":%u,\"pc\":\"0x%08X\","
            "\"ra\":\"0x%08X\",\"func\":\"0x%08X\",\"sp\":\"0x%08X\",\"dma\":%d,\"frame\":%u}",
            sep, (unsigned long long)r->seq, r->addr, r->old, r->new_value, r->w, r->pc, r->ra, r->func, r->sp,
            r->dma_ch, r->frame);
    return true;
  });
}
void debug_server_freeze_dump_frame_history_json(FILE *file, unsigned max_records) {
  if (!file) return;
  const u64 count = debug_frame_counter(), oldest = debug_history_oldest();
  u64 n = count > max_records ? count - max_records : 0;
  // The limit alone may reach back past what the ring retains. With 40000 frames recorded, the
  // oldest kept being 4000 and a limit of 50000, n would be 0 and is raised to 4000.
  if (n < oldest) n = oldest;
  fputc('[', file);
  for (bool first = true; n < count; n++) {
    const DebugFrameRecord *r = debug_history_slot(n);
    // A slot may be missing or hold another frame, so the stored number is checked before
    // printing. It has 32 bits, hence the cast of n.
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
// Takes the unused limit so that its signature fits the writer table below.
void debug_server_freeze_dump_sio_pc_json(FILE *file, unsigned) {
  absent_ring(file);
}
void debug_server_freeze_dump_thread_trace_json(FILE *file, unsigned) {
  absent_ring(file);
}
void debug_server_freeze_dump_restore_trace_json(FILE *file, unsigned) {
  absent_ring(file);
}
void debug_server_freeze_dump_fn_entry_json(FILE *file, unsigned max_records) {
  const PsxFnTraceRecord *ring = g_fntrace.ring;
  // Without a ring the total is forced to 0, so the lambda that indexes the ring is never called
  // with a null pointer.
  const u64 total = ring ? g_fntrace.seq : 0;
  // The limit is capped at the ring size. Going further back, the modulo would land on slots
  // already overwritten and print newer records under old sequence numbers.
  ring_json(file, total, max_records < PSX_FNTRACE_RING ? max_records : PSX_FNTRACE_RING,
            [file, ring](u64 seq, const char *sep) {
              const PsxFnTraceRecord &r = ring[seq % PSX_FNTRACE_RING];
              fprintf(file,
                      "%s{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
                      "\"sp\":\"0x%08X\",\"frame\":%u}",
                      sep, (unsigned long long)seq, r.target, r.ra, r.a0, r.a1, r.sp, r.frame);
              // Each sequence number in the capped range has its slot, so no record is skipped.
              return true;
            });
}
void debug_server_freeze_dump_dirty_block_json(FILE *file, unsigned max_records) {
  const PsxDirtyDispatchDiag &d = g_dirty_dispatch_diag;
  // Only the latest block run is kept, so the ring counts as one record long, or empty when no
  // block has run. The number passed in is always 0 and is ignored; the printed seq is the
  // record's own.
  ring_json(file, d.block_seq ? 1 : 0, max_records, [file, &d](u64, const char *sep) {
    const PsxDirtyBlockRecord &r = d.block_last;
    fprintf(file,
            "%s{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
            "\"sp\":\"0x%08X\",\"frame\":%u}",
            sep, (unsigned long long)r.seq, r.target, r.ra, r.a0, r.a1, r.sp, r.frame);
    return true;
  });
}

void debug_freeze_dump(u32 ring, FILE *file, unsigned max_records) {
  // Indexed by ring number, so the order must follow the PSX_FREEZE_RING_* values. If the ring
  // count grows without a new writer here, the added entry is a null pointer.
  static void (*const writers[PSX_FREEZE_RINGS])(FILE *, unsigned) = {
      debug_server_freeze_dump_wtrace_all_json,    debug_server_freeze_dump_wtrace_json,
      debug_server_freeze_dump_frame_history_json, debug_server_freeze_dump_sio_pc_json,
      debug_server_freeze_dump_thread_trace_json,  debug_server_freeze_dump_restore_trace_json,
      debug_server_freeze_dump_fn_entry_json,      debug_server_freeze_dump_dirty_block_json,
  };
  // An unknown ring writes nothing at all, not even an empty array.
  if (ring < PSX_FREEZE_RINGS) writers[ring](file, max_records);
}

}  // extern "C"
