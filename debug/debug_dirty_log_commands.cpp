// The interpreter's last-record logs (block, flow and instruction log): the
// latest record when it lies in the bounds asked for, or written to a file
// below the debug folder.
#include <string>

#include "util/atomic_file.h"
#include "core/dirty_ram_dispatch.h"
#include "core/insn_log.h"
#include "debug/debug_files.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"

namespace {

// The request's bounds `<prefix>_lo` and `<prefix>_hi` (defaults 0 and
// 0xFFFFFFFF) and the reply up to them.
struct LogReply {
  // The range is half open: lo belongs to it, hi does not.
  u32 lo = 0, hi = 0xFFFFFFFFu;
  std::string text;
};

// Leaves the JSON object open. The caller may append fields of its own before log_reply_send adds
// the entries and closes it. The prefix names the request keys and the reply fields alike:
// "target" gives target_lo and target_hi.
LogReply log_reply_begin(int id, const char *line, const char *prefix, u64 total) {
  LogReply r;
  const std::string lo_key = std::string(prefix) + "_lo", hi_key = std::string(prefix) + "_hi";
  debug_json_get_hex(line, lo_key.c_str(), &r.lo);
  debug_json_get_hex(line, hi_key.c_str(), &r.hi);
  // "total" counts the records made so far, while "available" is at most 1 because just the latest
  // one is kept.
  debug_text_appendf(r.text,
                     "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"%s\":\"0x%08X\",\"%s\":\"0x%08X\"", id,
                     (unsigned long long)total, total ? 1ull : 0ull, lo_key.c_str(), r.lo, hi_key.c_str(), r.hi);
  return r;
}

// The latest record is listed when there is one, its key lies in [lo, hi)
// and the command's own test (`eligible`) holds.
void log_reply_send(LogReply &r, u64 total, u32 key, bool eligible, const std::string &element) {
  // The total has to be tested as well: before the first record the key may be 0, which lies
  // inside the default bounds and would list an empty record.
  const bool listed = total && key >= r.lo && key < r.hi && eligible;
  // An unlisted record still gives a well-formed reply, with an empty array and "emitted" 0.
  debug_text_appendf(r.text, ",\"entries\":[%s],\"emitted\":%d}\n", listed ? element.c_str() : "", listed ? 1 : 0);
  debug_server_send_line(r.text.c_str());
}

// "[", the latest record when there is one, "]" and a newline into the file.
void log_dump_file(int id, const char *line, const char *fallback, u64 total, const std::string &element) {
  char path[512] = "";
  // This copy of the path is just for the reply. Where the file goes is decided by
  // debug_files_resolve_key below, which reads the same key itself.
  debug_json_get_str(line, "path", path, sizeof path);
  std::string full, error;
  const char *reason = nullptr;
  if (!debug_files_resolve_key(line, "path", fallback, &full, &reason)) return debug_reply_error(id, reason);
  // With no record yet the file is still written and holds an empty array.
  const std::string text = "[" + (total ? element : std::string()) + "]\n";
  // The client gets one fixed message for a failed write; the text in error is not passed on.
  if (!MorvathenV4::write_file_atomically(full, text, &error))
    return (void)debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"error\":\"open failed\"}\n", id);
  char shown[1024];
  // Shows the path as the client gave it, or the default name, rather than the resolved path on
  // the host. It is escaped because the client chose the characters.
  debug_json_escape(shown, sizeof shown, *path ? path : fallback);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"file\":\"%s\",\"entries\":%d}\n", id, shown, total ? 1 : 0);
}

// The reply lists the stack pointer after the arguments, the file after t2.
std::string block_element(const PsxDirtyBlockRecord &e, bool file) {
  std::string s;
  debug_text_appendf(s,
                     "{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
                     "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\"",
                     (unsigned long long)e.seq, e.target, e.ra, e.a0, e.a1, e.a2, e.a3);
  // Exactly one of the two tests on file holds, so sp appears once in either form and just its
  // position differs.
  if (!file) debug_text_appendf(s, ",\"sp\":\"0x%08X\"", e.sp);
  debug_text_appendf(s, ",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\",\"t2\":\"0x%08X\"", e.t0, e.t1, e.t2);
  if (file) debug_text_appendf(s, ",\"sp\":\"0x%08X\"", e.sp);
  debug_text_appendf(s, ",\"frame\":%u}", e.frame);
  return s;
}

// There is a single form, since the flow log is listed in a reply and has no command that dumps it
// to a file.
std::string flow_element(const PsxFlowLogRecord &e) {
  std::string s;
  debug_text_appendf(s,
                     "{\"seq\":%llu,\"pc\":\"0x%08X\",\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\","
                     "\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sp\":\"0x%08X\",\"frame\":%u}",
                     (unsigned long long)e.seq, e.pc, e.target, e.ra, e.a0, e.a1, e.a2, e.a3, e.sp, e.frame);
  return s;
}

// The file leaves out at, k0, k1, the current thread and the task fields.
std::string insn_element(const PsxInsnLogRecord &e, bool file) {
  std::string s;
  debug_text_appendf(s,
                     "{\"seq\":%llu,\"pc\":\"0x%08X\",\"insn\":\"0x%08X\",\"next_pc\":\"0x%08X\",\"target\":\"0x%08X\","
                     "\"before_s0\":\"0x%08X\",\"after_s0\":\"0x%08X\",\"sp\":\"0x%08X\",\"ra\":\"0x%08X\","
                     "\"v0\":\"0x%08X\",\"v1\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\","
                     "\"a3\":\"0x%08X\",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\",\"t2\":\"0x%08X\"",
                     (unsigned long long)e.seq, e.pc, e.insn, e.next_pc, e.target, e.before_s0, e.after_s0, e.sp, e.ra,
                     e.v0, e.v1, e.a0, e.a1, e.a2, e.a3, e.t0, e.t1, e.t2);
  // The wider set of fields goes into the reply alone. The opening comma belongs to this piece, so
  // leaving it out keeps the object well formed.
  if (!file)
    debug_text_appendf(s,
                       ",\"at\":\"0x%08X\",\"k0\":\"0x%08X\",\"k1\":\"0x%08X\",\"current_tcb\":\"0x%08X\","
                       "\"task_ptr\":\"0x%08X\",\"task_mode\":\"0x%08X\",\"task_submode\":\"0x%08X\"",
                       e.at, e.k0, e.k1, e.current_tcb, e.task_ptr, e.task_mode, e.task_submode);
  // Closes the object, so any further optional field has to be appended before this step.
  debug_text_appendf(s, ",\"frame\":%u,\"transferred\":%u}", e.frame, (unsigned)e.transferred);
  return s;
}

}  // namespace

// Filters by the block's target address. The element is built whether or not it ends up listed;
// log_reply_send decides that.
void cmd_dirty_block_log(int id, const char *line) {
  const u64 total = g_dirty_dispatch_diag.block_seq;
  LogReply r = log_reply_begin(id, line, "target", total);
  log_reply_send(r, total, g_dirty_dispatch_diag.block_last.target, true,
                 block_element(g_dirty_dispatch_diag.block_last, false));
}

// Takes no bounds: the latest record is written whatever its target is.
void cmd_dirty_block_dump_file(int id, const char *line) {
  log_dump_file(id, line, "dirty_block_log.json", g_dirty_dispatch_diag.block_seq,
                block_element(g_dirty_dispatch_diag.block_last, true));
}

void cmd_dirty_flow_log(int id, const char *line) {
  const u64 total = g_insn_log.flow_seq;
  LogReply r = log_reply_begin(id, line, "target", total);
  log_reply_send(r, total, g_insn_log.flow_last.target, true, flow_element(g_insn_log.flow_last));
}

// Unlike the block and flow logs, the bounds here apply to the instruction's own pc, not to a
// target.
void cmd_dirty_insn_log(int id, const char *line) {
  const u64 total = g_insn_log.insn_seq;
  const PsxInsnLogRecord &e = g_insn_log.insn_last;
  LogReply r = log_reply_begin(id, line, "pc", total);
  const int changed_only = debug_json_get_int(line, "changed_only", 0);
  // Must stand between begin and send, while the object is open. The value is echoed even when it
  // is 0.
  debug_text_appendf(r.text, ",\"changed_only\":%d", changed_only);
  // With changed_only set, the record is listed only if the instruction altered s0. If s0 is 5
  // before and after, the array is empty and "emitted" is 0, though "total" still counts the
  // record.
  log_reply_send(r, total, e.pc, !changed_only || e.before_s0 != e.after_s0, insn_element(e, false));
}

// Uses the short form of the element and applies neither the pc bounds nor changed_only.
void cmd_dirty_insn_dump_file(int id, const char *line) {
  log_dump_file(id, line, "dirty_insn_log.json", g_insn_log.insn_seq, insn_element(g_insn_log.insn_last, true));
}
