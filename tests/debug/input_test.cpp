// The pad-input override as pad sampling reads it, once per frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/debug_handlers.h"
#include "debug/debug_input.h"
#include "debug/debug_reply.h"
#include "debug/debug_server.h"

namespace {

/* Runs a handler as the server does and returns its reply. */
std::string run(void (*handler)(int, const char *), const char *line) {
  // A handler writes its reply between begin and end. The text is copied into the returned string,
  // so a later run cannot change it. The 1 passed to the handler is the id seen in the replies
  // below.
  debug_reply_begin();
  handler(1, line);
  debug_reply_end();
  return debug_reply_text();
}

// Each read uses up one frame of a timed press or a route, so the tests count frames by counting
// calls. -1 means that no override is set.
std::vector<int> reads(int n) {
  std::vector<int> out;
  for (int i = 0; i < n; i++) out.push_back(debug_server_get_input_override());
  return out;
}

struct Input : ::testing::Test {
  // The override is global and would otherwise carry over from one test to the next.
  void SetUp() override { debug_input_reset(); }
};

TEST_F(Input, APressLastsItsFramesThenClears) {
  // Without a frames key the press lasts two frames, as the reads on the next line show.
  EXPECT_EQ(run(cmd_press, "{\"buttons\":16}"), "{\"id\":1,\"ok\":true}\n");
  EXPECT_EQ(reads(3), (std::vector<int>{16, 16, -1}));
  run(cmd_press, "{\"buttons\":8,\"frames\":0}");  // held until cleared
  EXPECT_EQ(reads(4), (std::vector<int>{8, 8, 8, 8}));
  run(cmd_clear_input, "{}");
  EXPECT_EQ(reads(1), (std::vector<int>{-1}));
  EXPECT_EQ(run(cmd_press, "{\"frames\":3}"), "{\"id\":1,\"ok\":false,\"error\":\"missing buttons\"}\n");
}

TEST_F(Input, SetInputReadsHexadecimalText) {
  const struct {
    const char *line;
    int buttons;
  } rows[] = {{"{\"buttons\":\"0x0040\"}", 0x40}, {"{\"buttons\":64}", 0x40}, {"{\"buttons\":\"64\"}", 0x64}};
  // Quoted digits are hexadecimal even without 0x, bare ones decimal: "64" gives 0x64, which is
  // 100, while 64 gives 0x40.
  for (const auto &r : rows) {
    run(cmd_set_input, r.line);
    EXPECT_EQ(debug_server_get_input_override(), r.buttons) << r.line;
  }
}

TEST_F(Input, AxesClampAndCentre) {
  run(cmd_press, "{\"buttons\":0,\"lx\":300}");
  uint8_t axes[4];
  ASSERT_EQ(debug_server_get_axis_override(axes), 1);
  EXPECT_EQ(std::vector<int>(axes, axes + 4), (std::vector<int>{255, 128, 128, 128}));
  run(cmd_clear_input, "{}");
  EXPECT_EQ(debug_server_get_axis_override(axes), 0);
}

TEST_F(Input, ARouteRunsItsStepsInOrderThenEnds) {
  // Both values are bad here and the error names frames, so frames is checked before buttons.
  EXPECT_EQ(run(cmd_input_route_append, "{\"frames\":0,\"buttons\":-5}"),
            "{\"id\":1,\"ok\":false,\"error\":\"frames must be positive\"}\n");
  // 65536 is one more than 16 bits can hold.
  EXPECT_EQ(run(cmd_input_route_append, "{\"frames\":1,\"buttons\":65536}"),
            "{\"id\":1,\"ok\":false,\"error\":\"buttons must be a 16-bit pad word\"}\n");
  run(cmd_input_route_append, "{\"frames\":2,\"buttons\":4096}");
  EXPECT_EQ(run(cmd_input_route_append, "{\"frames\":1,\"buttons\":8192}"), "{\"id\":1,\"ok\":true,\"steps\":2}\n");
  run(cmd_input_route_start, "{}");
  EXPECT_EQ(run(cmd_input_route_append, "{\"frames\":1,\"buttons\":1}"),
            "{\"id\":1,\"ok\":false,\"error\":\"input route is active\"}\n");
  // Two frames of the first step, one of the second, then no override. The append refused during
  // the run added no third step, so the status below still counts two, with the index past the
  // last.
  EXPECT_EQ(reads(4), (std::vector<int>{4096, 4096, 8192, -1}));
  EXPECT_EQ(run(cmd_input_route_status, "{}"),
            "{\"id\":1,\"ok\":true,\"active\":false,\"steps\":2,\"index\":2,\"remaining\":0}\n");
}

TEST_F(Input, TurboNeedsAValue) {
  EXPECT_EQ(run(cmd_turbo, "{}"), "{\"id\":1,\"ok\":false,\"error\":\"missing enabled\"}\n");
  // The key is on, the reply calls it enabled, and the 5 is stored as 1.
  EXPECT_EQ(run(cmd_turbo, "{\"on\":5}"), "{\"id\":1,\"ok\":true,\"enabled\":1}\n");
  EXPECT_EQ(debug_server_turbo_enabled(), 1);
}

}  // namespace
