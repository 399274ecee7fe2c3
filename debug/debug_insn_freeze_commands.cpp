// The instruction-log freeze: its address, nth arrival and on-target value,
// its state and the registers the machine held when it froze.
#include <string>

#include "core/insn_log.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"

// Rearms the address freeze: the arrival count and the frozen flag are cleared, so arrivals count
// from zero again. Without "addr" the former address stays, but a missing "nth" goes back to 1.
void cmd_insn_freeze(int id, const char *line) {
  u32 addr = 0;
  // The mask drops the top three bits, so the MIPS segment aliases of an address become one:
  // 0x80012340 and 0xA0012340 are both stored as 0x00012340.
  if (debug_json_get_hex(line, "addr", &addr)) g_insn_log.freeze_addr = addr & 0x1FFFFFFFu;
  g_insn_log.freeze_nth = (u32)debug_json_get_int(line, "nth", 1);
  g_insn_log.freeze_count = 0;
  g_insn_log.frozen = 0;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"freeze_addr\":\"0x%08X\",\"nth\":%u}\n", id, g_insn_log.freeze_addr,
                        g_insn_log.freeze_nth);
}

void cmd_insn_freeze_status(int id, const char *) {
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"freeze_addr\":\"0x%08X\",\"nth\":%u,\"count\":%u,\"frozen\":%d,\"insn_log_seq\":%llu}"
      "\n",
      id, g_insn_log.freeze_addr, g_insn_log.freeze_nth, g_insn_log.freeze_count, g_insn_log.frozen,
      (unsigned long long)g_insn_log.insn_seq);
}

// Stores the target unmasked, or keeps the old one if none is given. Either way it lifts the
// freeze and marks the snapshot invalid, so read the snapshot before sending this.
void cmd_insn_freeze_target(int id, const char *line) {
  u32 target = 0;
  if (debug_json_get_hex(line, "target", &target)) g_insn_log.freeze_on_target = target;
  g_insn_log.frozen = 0;
  g_insn_log.freeze_snapshot.valid = 0;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"freeze_on_target\":\"0x%08X\"}\n", id, g_insn_log.freeze_on_target);
}

// The registers are sent whatever "valid" says, so a client has to check that member first.
// "target" is the current setting, not part of the snapshot.
void cmd_insn_freeze_snapshot(int id, const char *) {
  const PsxInsnFreezeSnapshot &s = g_insn_log.freeze_snapshot;
  std::string r;
  debug_text_appendf(r,
                     "{\"id\":%d,\"ok\":true,\"valid\":%d,\"pc\":\"0x%08X\",\"insn\":\"0x%08X\",\"tcb\":\"0x%08X\","
                     "\"target\":\"0x%08X\",",
                     id, s.valid, s.pc, s.insn, s.tcb, g_insn_log.freeze_on_target);
  debug_text_append_regs(r, s.gpr);
  r += "}\n";
  debug_server_send_line(r.c_str());
}
