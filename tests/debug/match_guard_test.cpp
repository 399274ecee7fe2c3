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
#include "gpu/gpu_ws_backdrop.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "media/cdrom.h"

namespace {

// Sends commands through the command runner while a netplay match is reported as active, and
// checks which of them refuse. The fixture installs this function as the hook that answers whether
// a match runs, and a roster with disc 1 selected; both are global, so teardown takes them away
// again. A request line is built from a command and its keys, and the reply comes back as text.
// The first test compares that text in full and then looks at the trace and disc state; the second
// compares only its opening.
int in_match() {
  return 1;
}

// keys is a piece of JSON without braces. The comma is added only when there are keys, because a
// trailing one would make the line malformed. With disc_select and "n":2 the line becomes
// {"id":3,"cmd":"disc_select","n":2}.
std::string run(const std::string &cmd, const std::string &keys) {
  const std::string line = "{\"id\":3,\"cmd\":\"" + cmd + "\"" + (keys.empty() ? "" : ",") + keys + "}";
  debug_reply_begin();
  debug_command_run(cmd.c_str(), 3, line.c_str());
  debug_reply_end();
  return std::string(debug_reply_text(), debug_reply_length());
}

// Asks for the opposite of the present setting, so the row is a real change whatever the default
// is: now 1 gives "enable":0.
std::string flip(const char *key, int now) {
  return "\"" + std::string(key) + "\":" + std::to_string(now ? 0 : 1);
}

/* A two-disc roster, so that a disc swap gets as far as the match check. */
const char *const kRoster[] = {"/discs/one.cue", "/discs/two.cue"};

struct MatchGuard : ::testing::Test {
  void SetUp() override {
    // The braces set the other hooks to null, so active is the one hook that is filled in.
    PsxNetplayHooks hooks{};
    hooks.active = in_match;
    psx_netplay_set_hooks(&hooks);
    cdrom_disc_roster_set(kRoster, 2, 1);
  }
  void TearDown() override {
    cdrom_disc_roster_set(nullptr, 0, 0);
    psx_netplay_set_hooks(nullptr);
  }
};

}  // namespace

TEST_F(MatchGuard, CommandsThatWouldForkTheSeatsRefuse) {
  // what is the name the refusal uses. It equals the command in each row but wtrace_arm, which
  // answers as "write trace". The instant-rate row asks for the present rate plus one and the
  // granularity row for the mode not in use, so they too ask for a real change.
  const struct {
    std::string cmd, keys, what;
  } rows[] = {
      {"write_ram", "\"addr\":\"0x80010000\",\"val\":\"0x12\"", "write_ram"},
      {"cd_reinsert", "", "cd_reinsert"},
      {"disc_select", "\"n\":2", "disc_select"},
      {"turbo_loads", "\"n\":1", "turbo_loads"},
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
       std::string("\"mode\":\"") + (g_psx_cyc.event_step_conservative ? "normal" : "conservative") + "\"",
       "overlay_native_event_granularity"},
      {"wtrace_arm", "\"lo\":\"0x00010000\",\"hi\":\"0x00010100\"", "write trace"},
      {"wtrace_all_reset", "\"arm\":1", "wtrace_all_reset"},
      {"rtrace_arm", "\"lo\":\"0x1F801070\",\"hi\":\"0x1F801078\"", "rtrace_arm"},
      {"overlay_native_on", "", "overlay_native_on"},
      {"overlay_native_off", "", "overlay_native_off"},
      {"overlay_native_block", "\"addr\":\"0x80100000\"", "overlay_native_block"},
      {"overlay_native_block", "\"clear\":1", "overlay_native_block"},
      {"overlay_irq_suppress_on", "", "overlay_irq_suppress_on"},
      {"overlay_irq_suppress_off", "", "overlay_irq_suppress_off"},
      {"overlay_irq_ratelimit", "\"n\":4", "overlay_irq_ratelimit"},
  };
  for (const auto &r : rows)
    EXPECT_EQ(run(r.cmd, r.keys), "{\"id\":3,\"ok\":false,\"error\":\"" + r.what +
                                      " refused in a netplay match (it would fork the seats)\"}\n")
        << r.cmd;
  // A refusal text does not prove that nothing happened. Both write traces must still be without a
  // buffer, and the disc_select row must have left no change pending (-1) and disc 1 selected.
  EXPECT_FALSE(debug_wtrace_allocated());
  EXPECT_FALSE(debug_wtrace_all_allocated());
  EXPECT_EQ(cdrom_disc_change_pending(), -1);
  EXPECT_EQ(cdrom_disc_selected(), 1);
}

// Reading commands, and the switches that change only what this seat draws
// (the wide target's stretch and the OpenGL renderer's wide paths), set here
// to the values they hold.
TEST_F(MatchGuard, ReadingCommandsAndOutputSwitchesAnswerInAMatch) {
  // Six of these commands also stand in the refusal table, there with a value and here without
  // keys, when they only report. The guard therefore has to depend on the keys of a request and
  // not on its command alone.
  const struct {
    std::string cmd, keys;
  } rows[] = {
      {"ws_far_threshold", ""},
      {"ws_backdrop_margin", ""},
      {"vsync_query_hle", ""},
      {"cd_overwrite", ""},
      {"disc_select", ""},
      {"turbo_loads", ""},
      {"overlay_native_block", ""},
      {"ws_backdrop_stretch", "\"on\":" + std::to_string(g_ws_bd_stretch_on)},
      {"ws_dbg_stretch", "\"pct\":" + std::to_string(g_ws_bd_stretch_pct)},
      {"gl_ws_ablate", "\"mode\":" + std::to_string(gl_renderer_get_ws_ablate())},
      {"gl_wide_fast", "\"on\":" + std::to_string(gl_renderer_get_wide_fast())},
  };
  // rfind from position 0 can match only at the start, so a result of 0 means the reply opens with
  // this text. The rest differs from command to command.
  for (const auto &r : rows) EXPECT_EQ(run(r.cmd, r.keys).rfind("{\"id\":3,\"ok\":true", 0), 0u) << r.cmd;
}
