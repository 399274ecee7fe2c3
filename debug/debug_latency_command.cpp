// The latency command: the presentation path's statistics over a window of
// frames and, asked for, the frames themselves.
#include <vector>

#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "overlays/latency_ring.h"

void cmd_latency(int id, const char *line) {
  const int window = debug_json_get_int(line, "window", 240);
  const int raw = debug_json_get_int(line, "raw", 0);
  const int count = debug_json_get_int(line, "count", 120);
  std::vector<char> summary(2048), frames(raw ? 16384 : 1);
  latency_ring_summary_json(summary.data(), summary.size(), window);
  if (!raw) {
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"summary\":%s}", id, summary.data());
    return;
  }
  latency_ring_dump_json(frames.data(), frames.size(), count);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"summary\":%s,\"frames\":%s}", id, summary.data(), frames.data());
}
