// ICE completion: from creating two agents to both reporting completed, on
// loopback against 1 s and through a local TURN relay (coturn, relay only)
// against 2 s. The ratio is the median time over the target.
#include <string.h>

#include <algorithm>
#include <vector>

#include "bench_common.h"
#include "tests/net/ice_pair.h"
#include "tests/net/turn_server.h"

namespace {

double completion_seconds(const VoskIceConfig &c) {
  const double t0 = bench::now_seconds();
  IcePair pair(c, c);
  if (!pair.created()) return 1e9;
  pair.start();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    pair.step();
    if (vosk_ice_agent_state(pair.agent(0)) == VOSK_ICE_COMPLETED &&
        vosk_ice_agent_state(pair.agent(1)) == VOSK_ICE_COMPLETED)
      return bench::now_seconds() - t0;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return 1e9;
}

double median_seconds(const VoskIceConfig &c, int runs) {
  std::vector<double> t;
  for (int i = 0; i < runs; i++) t.push_back(completion_seconds(c));
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main() {
  const VoskIceConfig direct = loopback_ice_config();
  bench::report("vosk_ice_loopback", median_seconds(direct, 7) / 1.0, "ICE completion on loopback over 1 s", "max",
                1.0);
  TurnServer turn(false);
  if (!turn.ready()) {
    std::printf("bench vosk_ice_turn: skipped (turnserver did not start)\n");
    return 0;
  }
  VoskIceConfig relay = loopback_ice_config();
  relay.turn_host = "127.0.0.1";
  relay.turn_port = turn.port();
  relay.turn_user = "u";
  relay.turn_password = "p";
  relay.force_relay = 1;
  bench::report("vosk_ice_turn", median_seconds(relay, 7) / 2.0, "ICE completion through TURN over 2 s", "max", 1.0);
  return 0;
}
