// Lockstep matches whose two seats draw in windows of a private X server:
// with OpenGL the netplay start switches the backend to dual raster (the
// software rasteriser keeps VRAM, the card only presents), Vulkan seats play
// in software windows, and the seats agree on every frame digest.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"
#include "tests/netplay/match_seats.h"

namespace fs = std::filesystem;
using namespace matchseats;

namespace {

constexpr const char *kDualOn = "morvathen: GL dual raster on: the software rasteriser keeps VRAM, the card presents";

class NetplayWindow : public ::testing::Test {
 public:
  void SetUp() override {
    const std::string xvfb = XvfbServer::find_program();
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server.start(xvfb)) << "no X display could be started";
    for (const TempDir *t : {&dirs[0], &dirs[1]}) {
      install_seat(*t, MORVATHEN_EXE, SHIPPED_BIOS);
      t->write("script.txt", pad_script(600));
    }
    for (int slot = 0; slot < 2; slot++) ports[slot] = holds[slot].port();
  }

  // Seat `slot` of the match, drawing with `renderer` in its own window
  // titled "seat <slot>", with `extra` in its environment; its pads play the
  // script when `scripted`, else they rest.
  bool start(int slot, const std::vector<std::string> &extra = {}, const char *renderer = "opengl",
             bool scripted = true) {
    std::vector<std::string> env = {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY=", "PSX_HEADLESS=", "PSX_NO_LAUNCHER=1",
                                    "LIBGL_ALWAYS_SOFTWARE=1", "PSX_NET_DIGEST_LOG=digests.txt",
                                    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
    if (scripted) env.push_back("PSX_NET_SCRIPT=script.txt");
    env.insert(env.end(), extra.begin(), extra.end());
    const std::vector<std::string> argv = {(dirs[slot] / "morvathen").string(),
                                           "--disc",
                                           DEMO_DISC,
                                           "--renderer",
                                           renderer,
                                           "--window-title",
                                           title(slot),
                                           "--net-slot",
                                           std::to_string(slot),
                                           "--net-bind",
                                           "127.0.0.1:" + std::to_string(ports[slot]),
                                           "--net-peer",
                                           "127.0.0.1:" + std::to_string(ports[1 - slot]),
                                           "--net-session-id",
                                           "78"};
    return seats[slot].start(argv, env, dirs[slot].path(), dirs[slot] / "run.txt");
  }

  static const char *title(int slot) { return slot == 0 ? "seat 0" : "seat 1"; }

  // Both seats ran to their end with status 0: what they left in `seat`.
  void end_match(Seat (&seat)[2]) {
    for (int i = 0; i < 2; ++i) {
      const int rc = seats[i].wait_exit();
      seat[i] = collect(dirs[i].path(), 0);
      ASSERT_EQ(rc, 0) << seat[i].output;
    }
  }

  // The seats agree on every frame digest both logged (a seat may stop
  // logging a tick before the other as the match ends).
  static void expect_equal_digests(const Seat (&seat)[2]) {
    const size_t both = std::min(seat[0].digests.size(), seat[1].digests.size());
    ASSERT_GT(both, 100u) << seat[0].output;
    EXPECT_EQ(common_equal_prefix(seat[0], seat[1]), both);
  }

  // Seat 1 leaves a running match by Escape or by closing its window; the
  // run report's exit origin is then one of `origins`.
  void leave_match(bool escape, const std::vector<std::string> &origins) {
    for (int slot = 0; slot < 2; slot++) ASSERT_TRUE(start(slot, {}, "software", false));
    for (Child &s : seats) ASSERT_TRUE(s.wait_for_output("demo: title background")) << s.output();
    if (escape)
      ASSERT_TRUE(send_key_to_window(server.display(), title(1), "Escape"));
    else
      ASSERT_TRUE(close_window_named(server.display(), title(1)));
    Seat seat[2];
    ASSERT_NO_FATAL_FAILURE(end_match(seat));
    for (const Seat &s : seat) EXPECT_FALSE(s.says("demo: done")) << s.output;
    const std::string report = read_file(dirs[1] / "psx_last_run_report.json");
    EXPECT_TRUE(std::any_of(origins.begin(), origins.end(), [&](const std::string &o) {
      return report.find("\"exit_origin\": \"" + o + "\"") != std::string::npos;
    })) << report.substr(0, 200);
    EXPECT_FALSE(seat[1].says("morvathen: orderly exit")) << seat[1].output;
    EXPECT_TRUE(seat[0].says("The match ended: the other player left or stopped responding.")) << seat[0].output;
  }

  XvfbServer server;
  TempDir dirs[2];
  HeldUdpPort holds[2];
  int ports[2] = {};
  Child seats[2];
};

}  // namespace

TEST_F(NetplayWindow, TheCardOnlyPresentsWhileTheSoftwareRasteriserKeepsVram) {
  ASSERT_TRUE(start(0));
  ASSERT_TRUE(start(1));
  Seat seat[2];
  ASSERT_NO_FATAL_FAILURE(end_match(seat));
  for (const Seat &s : seat) {
    EXPECT_TRUE(s.says("morvathen: renderer = opengl (opengl)")) << s.output;
    EXPECT_TRUE(s.says("morvathen: OpenGL context created (")) << s.output;
    EXPECT_TRUE(s.says(kDualOn)) << s.output;
    EXPECT_TRUE(s.says("demo: scene ran ")) << s.output;
    EXPECT_FALSE(s.says("CORE DIVERGE")) << s.output;
  }
  expect_equal_digests(seat);
}

// Seats asking for Vulkan, which would draw VRAM on each seat's own card,
// play the match with the software rasteriser in a software window and
// agree on every frame digest.
TEST_F(NetplayWindow, VulkanSeatsPlayTheMatchInSoftwareWindows) {
  const std::vector<std::string> lavapipe = {"VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"};
  ASSERT_TRUE(start(0, lavapipe, "vulkan"));
  ASSERT_TRUE(start(1, lavapipe, "vulkan"));
  Seat seat[2];
  ASSERT_NO_FATAL_FAILURE(end_match(seat));
  for (const Seat &s : seat) {
    EXPECT_TRUE(s.says("morvathen: netplay \xE2\x80\x94 Vulkan present not yet CPU-auth; using software window (was vulkan)\n"))
        << s.output;
    EXPECT_FALSE(s.says("morvathen: renderer = vulkan")) << s.output;
    EXPECT_FALSE(s.says("morvathen: vulkan: instance/device")) << s.output;
    EXPECT_FALSE(s.says(", renderer vulkan\n")) << s.output;
    EXPECT_TRUE(s.says("demo: scene ran ")) << s.output;
    EXPECT_FALSE(s.says("CORE DIVERGE")) << s.output;
  }
  expect_equal_digests(seat);
}

// The save-state menu in a match: a guest's save is refused (the game stays
// as it is), the host's is the coordinated save of both seats.
TEST_F(NetplayWindow, SaveStatesInAMatchAreTheHostsForBothSeats) {
  ASSERT_TRUE(start(0, {}, "software"));
  ASSERT_TRUE(start(1, {}, "software"));
  // Keys go to windows of a running match: both seats are in the game.
  for (Child &c : seats) ASSERT_TRUE(c.wait_for_output("demo: title background")) << c.output();
  // The guest opens the menu and asks for a save: it is refused (the menu
  // stays open until Escape) and the guest writes no state of its own. (The
  // match waits while the menu is open, and the host gives up on a seat
  // silent for 1.5 s: the keys follow each other at once.)
  ASSERT_TRUE(send_key_to_window(server.display(), title(1), "F7"));
  ASSERT_TRUE(send_key_to_window(server.display(), title(1), "space", true));
  ASSERT_TRUE(send_key_to_window(server.display(), title(1), "Escape"));
  // The host's save is both seats' at one tick.
  // (A save asked for before the seats have agreed on their cards is
  // ignored and the menu closes: the host asks again, for a minute at most:
  // a busy machine agrees late.)
  const std::string coordinating = "morvathen: netplay save slot=0 \xE2\x80\x94 coordinating local writes";
  for (int i = 0; i < 120 && seats[0].output().find(coordinating) == std::string::npos; ++i) {
    ASSERT_TRUE(send_key_to_window(server.display(), title(0), "F7"));
    ASSERT_TRUE(send_key_to_window(server.display(), title(0), "space", true));
    if (seats[0].exited_within(500)) break;
  }
  ASSERT_TRUE(seats[0].wait_for_output(coordinating)) << seats[0].output();
  const std::string armed = "morvathen: netplay guest save slot=0 \xE2\x80\x94 armed target sim=";
  ASSERT_TRUE(seats[1].wait_for_output(armed)) << seats[1].output();
  const std::string guest = seats[1].output();
  EXPECT_EQ(guest.substr(0, guest.find(armed)).find("savestate: SAVED"), std::string::npos) << guest;
  Seat seat[2];
  ASSERT_NO_FATAL_FAILURE(end_match(seat));
  for (const Seat &s : seat) EXPECT_FALSE(s.says("CORE DIVERGE")) << s.output;
  const size_t both = std::min(seat[0].digests.size(), seat[1].digests.size());
  EXPECT_EQ(common_equal_prefix(seat[0], seat[1]), both);
}

// Ctrl+C in a match leaves the disc in its drive: one seat's re-insert
// alone would fork the seats. The seat says so and the match plays on with
// both seats equal.
TEST_F(NetplayWindow, CtrlCInAMatchLeavesTheDiscInItsDrive) {
  ASSERT_TRUE(start(0, {}, "software"));
  ASSERT_TRUE(start(1, {}, "software"));
  for (Child &c : seats) ASSERT_TRUE(c.wait_for_output("demo: title background")) << c.output();
  ASSERT_TRUE(send_ctrl_key_to_window(server.display(), title(1), "c"));
  ASSERT_TRUE(seats[1].wait_for_output("morvathen: CD reinsert refused: a netplay match is running\n"))
      << seats[1].output();
  Seat seat[2];
  ASSERT_NO_FATAL_FAILURE(end_match(seat));
  for (const Seat &s : seat) {
    EXPECT_FALSE(s.says("[DEBUG] Forzando reinserci\xC3\xB3n de CD...")) << s.output;
    EXPECT_FALSE(s.says("CORE DIVERGE")) << s.output;
  }
  expect_equal_digests(seat);
}

// Escape or closing the window leaves a match: the seat ends at once, its
// run report names why, and the other seat is told its partner left. Escape
// is read by the frame's hotkeys, or by the wait for the partner's inputs
// when it arrives there.
TEST_F(NetplayWindow, EscapeLeavesTheMatch) {
  leave_match(true, {"netplay_escape", "netplay_barrier_escape"});
}

TEST_F(NetplayWindow, ClosingTheWindowLeavesTheMatch) {
  leave_match(false, {"sdl_window_close"});
}

// A rollback match paced by its windows, its pads at rest: the seat that
// ends first says goodbye, and the seat behind still plays the ticks whose
// inputs it has, so both reach the demo's card save and its end, as in
// lockstep.
TEST_F(NetplayWindow, BothSeatsOfARollbackMatchReachTheEndOfTheDemo) {
  ASSERT_TRUE(start(0, {"PSX_NET_MODE=rollback"}, "software", false));
  ASSERT_TRUE(start(1, {"PSX_NET_MODE=rollback"}, "software", false));
  Seat seat[2];
  ASSERT_NO_FATAL_FAILURE(end_match(seat));
  for (const Seat &s : seat) {
    EXPECT_TRUE(s.says("morvathen: netplay rollback prediction=")) << s.output;
    EXPECT_TRUE(s.says("demo: memory card save written and read back")) << s.output;
    EXPECT_TRUE(s.says("demo: done")) << s.output;
    EXPECT_FALSE(s.says("The match ended")) << s.output;
    EXPECT_FALSE(s.says("CORE DIVERGE")) << s.output;
  }
  expect_equal_digests(seat);
}
