// The interpreter's block log: its latest run, listed or written to a file
// below the debug folder.
#include <string>

#include "config/atomic_file.h"
#include "core/dirty_ram_dispatch.h"
#include "debug/debug_files.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"

void cmd_dirty_block_log(int id, const char *line) {
  u32 lo = 0, hi = 0xFFFFFFFFu;
  debug_json_get_hex(line, "target_lo", &lo);
  debug_json_get_hex(line, "target_hi", &hi);
  const u64 total = g_dirty_block_seq;
  const PsxDirtyBlockRecord &e = g_dirty_block_last;
  const bool listed = total && e.target >= lo && e.target < hi;
  std::string r;
  debug_text_appendf(r,
                     "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"target_lo\":\"0x%08X\","
                     "\"target_hi\":\"0x%08X\",\"entries\":[",
                     id, (unsigned long long)total, total ? 1ull : 0ull, lo, hi);
  if (listed)
    debug_text_appendf(r,
                       "{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
                       "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sp\":\"0x%08X\",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\","
                       "\"t2\":\"0x%08X\",\"frame\":%u}",
                       (unsigned long long)e.seq, e.target, e.ra, e.a0, e.a1, e.a2, e.a3, e.sp, e.t0, e.t1, e.t2,
                       e.frame);
  debug_text_appendf(r, "],\"emitted\":%d}\n", listed ? 1 : 0);
  debug_server_send_line(r.c_str());
}

void cmd_dirty_block_dump_file(int id, const char *line) {
  char path[512] = "";
  debug_json_get_str(line, "path", path, sizeof path);
  std::string full, error;
  const char *reason = nullptr;
  if (!debug_files_resolve(path, "dirty_block_log.json", &full, &reason)) return debug_reply_error(id, reason);
  const PsxDirtyBlockRecord &e = g_dirty_block_last;
  std::string text = "[";
  if (g_dirty_block_seq)
    debug_text_appendf(text,
                       "{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
                       "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\",\"t2\":\"0x%08X\","
                       "\"sp\":\"0x%08X\",\"frame\":%u}",
                       (unsigned long long)e.seq, e.target, e.ra, e.a0, e.a1, e.a2, e.a3, e.t0, e.t1, e.t2, e.sp,
                       e.frame);
  text += "]\n";
  if (!MorvathenV4::write_file_atomically(full, text, &error))
    return (void)debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"error\":\"open failed\"}\n", id);
  char shown[1024];
  debug_json_escape(shown, sizeof shown, *path ? path : "dirty_block_log.json");
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"file\":\"%s\",\"entries\":%d}\n", id, shown,
                        g_dirty_block_seq ? 1 : 0);
}
