// The reply writer at its 64 MiB limit: a dump that checks for room says it
// was cut and stays one value; a reply that lost a line becomes an error.
#include <gtest/gtest.h>

#include <string>

#include "debug/debug_reply.h"

namespace {

TEST(DebugReply, AReplyThatLostALineAtTheLimitBecomesAnError) {
  const std::string element(1 << 20, 'x');  // 1 MiB lines
  debug_reply_begin();
  int kept = 0;
  while (debug_server_send_line(element.c_str())) kept++;
  EXPECT_EQ(kept, 63);  // 63 lines of 1 MiB + 1: a 64th passes the limit
  EXPECT_EQ(debug_reply_truncated(), 1);
  debug_reply_settle(42);
  debug_reply_end();
  EXPECT_EQ(std::string(debug_reply_text()),
            "{\"id\":42,\"ok\":false,\"error\":\"reply would pass the 64 MiB limit; ask for fewer records\"}\n");
}

TEST(DebugReply, ADumpThatAsksForRoomIsCutButKept) {
  const std::string element(1 << 20, 'x');
  debug_reply_begin();
  debug_server_send_line("{\"id\":1,\"ok\":true,\"entries\":[");
  int emitted = 0;
  while (debug_reply_room(element.size() + 1)) {
    debug_server_send_line(element.c_str());
    emitted++;
  }
  debug_server_send_fmt("],\"emitted\":%d,\"truncated\":%d}", emitted, debug_reply_truncated());
  debug_reply_settle(1);
  debug_reply_end();
  const std::string text = debug_reply_text();
  EXPECT_EQ(emitted, 63);
  EXPECT_EQ(text.substr(0, 29), "{\"id\":1,\"ok\":true,\"entries\":[");
  EXPECT_EQ(text.substr(text.size() - 30), "],\"emitted\":63,\"truncated\":1}\n");
  EXPECT_LE(text.size(), DEBUG_REPLY_LIMIT);
}

}  // namespace
