// An online match end to end: our lobby server on 127.0.0.1 and two headless
// processes of the program, one creating a room and one joining it by name.
// Both ready up, the host starts, and the demo runs in lockstep through the
// server's input relay; the seats' per-tick digests are compared here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/lobby/online/lobby_test_support.h"
#include "tests/netplay/match_seats.h"

namespace fs = std::filesystem;
using namespace matchseats;

namespace {

class NetplayRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const TempDir *t : {&host_dir, &guest_dir}) install_seat(*t, MORVATHEN_EXE, SHIPPED_BIOS);
  }

  // The seat's shell command; `lobby` is the room option and its words.
  static std::string command(const TempDir &dir, const std::string &url, const std::string &lobby) {
    return "cd " + quoted(dir.path().string()) + " && exec env PSX_NET_DIGEST_LOG=digests.txt PSX_NET_SCRIPT=script.txt" +
           " PSX_NET_LOBBY_URL=" + quoted(url) + " ./morvathen --headless --disc " + quoted(DEMO_DISC) + " " + lobby +
           " > run.txt 2>&1";
  }

  void play(const std::string &url, unsigned start_tick) {
    host_dir.write("script.txt", pad_script(start_tick));
    guest_dir.write("script.txt", pad_script(start_tick));
    const std::string hc = command(host_dir, url, "--lobby-host 'Cinder room' --lobby-player Ash"),
                      gc = command(guest_dir, url, "--lobby-join 'Cinder room' --lobby-player Birch");
    int hs = -1, gs = -1;
    std::thread h([&] { hs = std::system(hc.c_str()); });
    std::thread g([&] { gs = std::system(gc.c_str()); });
    h.join();
    g.join();
    host = collect(host_dir.path(), hs);
    guest = collect(guest_dir.path(), gs);
  }

  TempDir host_dir, guest_dir;
  Seat host, guest;
};

TEST_F(NetplayRoom, TwoProgramsMeetInARoomAndPlayThroughTheRelay) {
  lobbytest::ServerProcess server;
  ASSERT_TRUE(server.start());
  play(server.url(), 1800);
  ASSERT_EQ(host.status, 0) << host.output;
  ASSERT_EQ(guest.status, 0) << guest.output;
  // The room's launch became each seat's configuration: the host is slot 0,
  // the guest slot 1, both reach the relay the server opened.
  EXPECT_TRUE(host.says("morvathen: launcher netplay slot=0 slots=2 mask=0x3 bind=0.0.0.0:0 peer=127.0.0.1:"))
      << host.output;
  EXPECT_TRUE(guest.says("morvathen: launcher netplay slot=1 slots=2 mask=0x3 bind=0.0.0.0:0 peer=127.0.0.1:"))
      << guest.output;
  EXPECT_TRUE(host.says("psx_netplay: server input relay")) << host.output;
  EXPECT_TRUE(guest.says("psx_netplay: server input relay")) << guest.output;
  EXPECT_TRUE(host.says("demo: scene ran ")) << host.output;
  EXPECT_GE(common_equal_prefix(host, guest), 1800u);
  EXPECT_FALSE(host.says("CORE DIVERGE")) << host.output;
  EXPECT_FALSE(guest.says("CORE DIVERGE")) << guest.output;
}

TEST_F(NetplayRoom, WithoutALobbyServiceBothSeatsEndWithStatusOne) {
  // A port nobody listens on: the connection fails and no match starts.
  int fd = lobbytest::tcp_connect(1);
  ASSERT_LT(fd, 0);
  play("ws://127.0.0.1:1", 60);
  EXPECT_EQ(host.status, 1) << host.output;
  EXPECT_EQ(guest.status, 1) << guest.output;
  EXPECT_TRUE(host.says("morvathen: lobby connection lost while connecting")) << host.output;
  EXPECT_TRUE(host.digests.empty());
  EXPECT_FALSE(guest.says("psx_netplay: started")) << guest.output;
}

}  // namespace
