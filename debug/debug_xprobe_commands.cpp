// The mixed-depth probe: armed, its watch list set or listed, and its report.
#include <string>

#include "core/dirty_ram_xprobe.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"

void cmd_xprobe(int id, const char *) {
  // Static because 56000 bytes are a lot for a stack; each call overwrites it, so the handler must
  // not run twice at once.
  static char report[56000];
  dirty_ram_xprobe_json(report, sizeof report);
  // The report is inserted without quotes, so it has to be a complete JSON value.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"xprobe\":%s}", id, report);
}

void cmd_xprobe_arm(int id, const char *line) {
  const int frame_trip = debug_json_get_int(line, "frame_trip", 0), stk_kb = debug_json_get_int(line, "stk_kb", 0),
            warmup = debug_json_get_int(line, "warmup", 0);
  // Missing keys arrive as 0, and the reply repeats the request, not the probe's own state.
  dirty_ram_xprobe_arm(frame_trip, stk_kb, warmup);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame_trip\":%d,\"stk_kb\":%d,\"warmup\":%d}", id, frame_trip, stk_kb,
                        warmup);
}

void cmd_xprobe_watch(int id, const char *line) {
  char targets[512];
  // The list is set before it is read back, so the reply shows the new targets; without the key it
  // only lists them.
  if (debug_json_get_str(line, "targets", targets, sizeof targets)) dirty_ram_xprobe_watch_set(targets);
  std::string watching;
  u32 target = 0;
  for (int i = 0; dirty_ram_xprobe_watch_get(i, &target); i++)
    debug_text_appendf(watching, "%s\"0x%08X\"", i ? "," : "", target);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"count\":%d,\"watching\":[%s]%s}", id, dirty_ram_xprobe_watch_count(),
                        watching.c_str(),
                        watching.empty() ? ",\"note\":\"no targets watched - the xprobe watched dump will be empty "
                                           "regardless of what the game calls; pass targets=0x... to watch\""
                                         : "");
}
