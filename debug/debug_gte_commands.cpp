// The GTE's registers from the CPU record. The GTE keeps no projection,
// interpolation, latch or per-frame rings and counts no commands, so its
// dumps always answer empty.
#include <string>

#include "core/psx_debug_hooks.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"

namespace {

// Appends a named array of register words to an open object. The leading comma requires an earlier
// member, and regs must point to at least 32 words, as the loop always reads that many.
void register_array(std::string &r, const char *key, const u32 *regs) {
  debug_text_appendf(r, ",\"%s\":[", key);
  for (int i = 0; i < 32; i++) debug_text_appendf(r, "%s\"0x%08X\"", i ? "," : "", regs[i]);
  r += "]";
}

}  // namespace

// Answers with an error while no CPU record is set. "gte_exec" is a constant 0, not a counter.
void cmd_gte_state(int id, const char *) {
  const CPUState *cpu = debug_cpu_ptr;
  if (!cpu) return debug_reply_error(id, "no cpu");
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"gte_exec\":0", id);
  register_array(r, "gte_ctrl", cpu->gte_ctrl);
  register_array(r, "gte_data", cpu->gte_data);
  r += "}";
  debug_server_send_line(r.c_str());
}

void cmd_gte_ring_dump(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"emitted\":0,\"entries\":[]}", id);
}

// Echoes the requested offset so that a paging client sees its position; a negative one is
// reported as 0.
void cmd_gte_intpl_dump(int id, const char *line) {
  const int offset = debug_json_get_int(line, "offset", 0);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"emitted\":0,\"offset\":%d,\"entries\":[]}", id,
                        offset < 0 ? 0 : offset);
}

void cmd_gte_latch_dump(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"latch_total\":0,\"emitted\":0,\"entries\":[]}", id);
}

void cmd_gte_frame_stats(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"emitted\":0,\"frames\":[]}", id);
}
