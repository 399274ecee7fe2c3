// The peer-resolved gate as one worked sequence: a ceiling above the peer's
// resolved tick waits 500 ms from its first blocked ask, then the gate stays
// open until armed again.
#include <gtest/gtest.h>

#include <string>

#include "netplay/psx_netplay_rb_peer_gate.h"

namespace {

TEST(PeerGate, ACeilingAboveThePeersResolvedTickWaitsAtMost500MsUntilArmedAgain) {
  struct Step {
    const char *what;
    bool rearm;  // before the ask
    uint32_t peer, t;
    uint64_t now;
    int blocks;
    const char *line;  // logged by the ask, "" none
  } const steps[] = {
      {"the peer advertised nothing", false, 0, 200, 1000, 0, ""},
      {"the peer resolved the tick", false, 150, 150, 1000, 0, ""},
      {"above it: the wait starts", false, 150, 160, 1000, 1, ""},
      {"499 ms later", false, 150, 160, 1499, 1, ""},
      {"500 ms later the gate opens", false, 150, 160, 1500, 0,
       "morvathen: rb peer RESOLVED stall force \xE2\x80\x94 waited 500 ms want=160 peer=150 (open begin; NACK "
       "recoverable)\n"},
      {"and stays open", false, 150, 170, 1600, 0, ""},
      {"armed again it waits anew", true, 155, 170, 1700, 1, ""},
      {"the peer reaching the tick lets it pass", false, 170, 170, 1800, 0, ""},
      {"499 ms from the arming", false, 170, 180, 2199, 1, ""},
      {"500 ms from it", false, 170, 180, 2200, 0,
       "morvathen: rb peer RESOLVED stall force \xE2\x80\x94 waited 500 ms want=180 peer=170 (open begin; NACK "
       "recoverable)\n"},
  };
  PsxRbPeerGate g{};
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    if (s.rearm) psx_rb_peer_gate_rearm(&g);
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_rb_peer_gate_blocks(&g, s.peer, s.t, s.now), s.blocks);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), s.line);
  }
}

}  // namespace
