// Guest threads: the execution core's ring of thread-context saves and
// restores, and the thread-switch, context-restore and saved-register views.
// The execution core reports no thread switches, context restores or saved
// registers to this server, so those views list nothing.
#include <string>

#include "core/psx_scheduler.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"

namespace {

// kCtxRing bounds which sequence numbers cmd_thread_ctx_ring asks for, so it has to agree with the
// number of records the core's ring holds. kSregRing backs no storage here and is only reported as
// a capacity.
constexpr u64 kCtxRing = 256, kSregRing = 262144;

}  // namespace

// Lists the newest saves and restores, oldest first. With 300 written and the default count of 64,
// available is 256 and the loop runs from sequence 236 to 299. A count of 0 gives the totals with
// an empty list.
void cmd_thread_ctx_ring(int id, const char *line) {
  const u64 total = psx_thread_ctx_ring_seq(), available = total < kCtxRing ? total : kCtxRing;
  const u64 wanted = (u64)debug_json_get_clamped(line, "count", 64, 0, (int)kCtxRing);
  const u64 count = wanted < available ? wanted : available;
  std::string r;
  // Reserves 256 bytes for each entry and one more share for the head. An entry stays under 200
  // characters, so the appends below fit in the room taken here.
  if (!debug_text_reserve(r, (size_t)(count + 1) * 256)) return debug_reply_error(id, "oom");
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id,
                     (unsigned long long)total, (unsigned long long)available);
  // count never exceeds available, nor available total, so this unsigned subtraction cannot wrap,
  // even when nothing was written yet.
  for (u64 s = total - count; s < total; s++) {
    const PsxThreadCtxEntry *e = psx_thread_ctx_ring_at((u32)s);
    debug_text_appendf(r,
                       "%s{\"seq\":%u,\"frame\":%u,\"op\":\"%s\",\"tcb\":\"0x%08X\",\"resume_pc\":\"0x%08X\","
                       "\"sp\":\"0x%08X\",\"ra\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\"}",
                       s > total - count ? "," : "", e->seq, e->frame, e->op ? "restore" : "save", e->tcb, e->resume,
                       e->sp, e->ra, e->sr, e->epc);
  }
  r += "]}\n";
  debug_server_send_line(r.c_str());
}

void cmd_thread_trace(int id, const char *) {
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[],\"emitted\":0,\"oldest_seq\":0}", id);
}

void cmd_thread_trace_clear(int id, const char *) {
  debug_reply_ok(id);
}

void cmd_restore_trace(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[]}", id);
}

// byte_seq is required and echoed although the list is empty. A negative value gets the same error
// as a missing one, because -1 is the default.
void cmd_restore_trace_window(int id, const char *line) {
  const int byte_seq = debug_json_get_int(line, "byte_seq", -1);
  if (byte_seq < 0) return debug_reply_error(id, "missing byte_seq");
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"byte_seq\":%d,\"entries\":[],\"emitted\":0}", id, byte_seq);
}

void cmd_restore_trace_clear(int id, const char *) {
  debug_reply_ok(id);
}

void cmd_sreg_trace_dump(int id, const char *) {
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"oldest_seq\":0,\"entries\":[],\"emitted\":0}", id);
}

void cmd_sreg_trace_find(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"found\":false,\"total\":0,\"entries\":[]}", id);
}

void cmd_sreg_trace_stats(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"capacity\":%llu}", id,
                        (unsigned long long)kSregRing);
}

void cmd_sreg_trace_clear(int id, const char *) {
  debug_reply_ok(id);
}
