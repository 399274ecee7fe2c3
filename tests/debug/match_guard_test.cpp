// Commands that would fork the seats of a netplay match refuse while one
// runs, each with the message naming it, and change nothing.
#include <gtest/gtest.h>

#include <string>

#include "core/data_shards.h"
#include "core/psx_cyc_inline.h"
#include "core/psx_idle_skip.h"
#include "core/psx_netplay_hooks.h"
#include "debug/debug_commands.h"
#include "debug/debug_reply.h"
#include "debug/debug_write_trace.h"
#include "media/cdrom.h"

namespace {

int in_match() {
  return 1;
}

std::string run(const std::string &cmd, const std::string &keys) {
  const std::string line = "{\"id\":3,\"cmd\":\"" + cmd + "\"" + (keys.empty() ? "" : ",") + keys + "}";
  debug_reply_begin();
  debug_command_run(cmd.c_str(), 3, line.c_str());
  debug_reply_end();
  return std::string(debug_reply_text(), debug_reply_length());
}

std::string flip(const char *key, int now) {
  return "\"" + std::string(key) + "\":" + std::to_string(now ? 0 : 1);
}

struct MatchGuard : ::testing::Test {
  void SetUp() override {
    PsxNetplayHooks hooks{};
    hooks.active = in_match;
    psx_netplay_set_hooks(&hooks);
  }
  void TearDown() override { psx_netplay_set_hooks(nullptr); }
};

}  // namespace

TEST_F(MatchGuard, CommandsThatWouldForkTheSeatsRefuse) {
  const struct {
    std::string cmd, keys, what;
  } rows[] = {
      {"write_ram", "\"addr\":\"0x80010000\",\"val\":\"0x12\"", "write_ram"},
      {"cd_reinsert", "", "cd_reinsert"},
      {"cdrom_instant_rate", "\"n\":" + std::to_string(cdrom_get_instant_rate() + 1), "cdrom_instant_rate"},
      {"warm_cd_route", "\"enable\":1", "warm_cd_route"},
      {"data_shards", flip("enable", ds_enabled()), "data_shards"},
      {"idle_skip", flip("enable", psx_idle_skip_is_enabled()), "idle_skip"},
      {"vsync_query_hle", "\"enable\":1", "vsync_query_hle"},
      {"ws_aspect", "\"num\":16,\"den\":9", "ws_aspect"},
      {"ws_margin", "\"value\":8", "ws_margin"},
      {"ws_hud_mode", "\"tag_rects\":1", "ws_hud_mode"},
      {"ws_dome", "\"on\":1", "ws_dome"},
      {"tarvo_freshfix", "\"on\":1", "tarvo_freshfix"},
      {"ws_far_threshold", "\"t\":100", "ws_far_threshold"},
      {"ws_backdrop_margin", "\"m\":4", "ws_backdrop_margin"},
      {"display_aspect", "\"num\":16,\"den\":9", "display_aspect"},
      {"ws_nw", "\"on\":1", "ws_nw"},
      {"overlay_native_event_granularity",
       std::string("\"mode\":\"") + (g_event_step_conservative ? "normal" : "conservative") + "\"",
       "overlay_native_event_granularity"},
      {"wtrace_arm", "\"lo\":\"0x00010000\",\"hi\":\"0x00010100\"", "write trace"},
      {"wtrace_all_reset", "\"arm\":1", "wtrace_all_reset"},
      {"rtrace_arm", "\"lo\":\"0x1F801070\",\"hi\":\"0x1F801078\"", "rtrace_arm"},
  };
  for (const auto &r : rows)
    EXPECT_EQ(run(r.cmd, r.keys), "{\"id\":3,\"ok\":false,\"error\":\"" + r.what +
                                      " refused in a netplay match (it would fork the seats)\"}\n")
        << r.cmd;
  EXPECT_FALSE(debug_wtrace_allocated());
  EXPECT_FALSE(debug_wtrace_all_allocated());
}

TEST_F(MatchGuard, ReadingCommandsAnswerInAMatch) {
  for (const char *cmd : {"ws_far_threshold", "ws_backdrop_margin", "vsync_query_hle", "cd_overwrite"})
    EXPECT_NE(run(cmd, "").find("{\"id\":3,\"ok\":true"), std::string::npos) << cmd;
}
