// The LAN host's per-frame pump with 8 seated guests, each sending its
// keep-alive JOIN every 400 ms (every 24th frame at 60 fps, staggered):
// the pump's share of a 60 fps frame, against at most 0.01.
#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_common.h"
#include "lobby/lan/lan_host.h"
#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_socket.h"
#include "lobby/lan/lan_state.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "net/vosk_address.h"
#include "net/vosk_platform.h"
#include "frontend/lan/lan_start.h"
#include "lobby/lan/lan_start_wait.h"

// Hosts a lobby on loopback from a temporary directory, then simulates 1,200 frames back to back
// with no pacing. Each frame sends the JOINs that are due, times one pump call and empties the
// guests' sockets. The seats are counted before the host leaves, and the mean pump time is
// reported with that count.
int main() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("bench_lan_pump_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string argv0 = (dir / "prog").string();
  g_lnch.argv0 = argv0.c_str();
  ae_np_lan_set_bios_offer_refresh(ae_np_refresh_bios_offer);
  const int port = vosk_udp_find_free_port(47000, 64);
  char bind[96];
  snprintf(bind, sizeof bind, "127.0.0.1:%d", port);
  // The port is tested first, so a failed search never reaches the create call.
  if (port < 0 || ae_np_create(nullptr, "Bench", bind, "", nullptr, 1, 3) != 0) {
    fprintf(stderr, "bench_lan_pump: cannot host\n");
    return 1;
  }
  AeLanLobbyState s;
  ae_np_read_lan_state(&s);
  s.slots = 8;  // the record's largest room: the host and 7 guests seated, one more guest waiting
  ae_np_write_lan_state(s);
  g_lnch.lan_beacon_announce_ms = ae_np_lan_now_ms() + 600000;  // no broadcasts onto the machine's networks
  VoskSockAddr host;
  vosk_os_resolve_sockaddr("127.0.0.1", (uint16_t)port, &host);
  std::vector<int> guests;
  std::vector<std::string> joins;
  for (int i = 0; i < 8; i++) {
    int fd = vosk_os_socket_create_dgram();
    VoskSockAddr a;
    vosk_os_resolve_sockaddr(("127.0.0." + std::to_string(i + 2)).c_str(), 0, &a);
    vosk_os_bind(fd, &a);
    vosk_os_set_nonblocking(fd);
    guests.push_back(fd);
    joins.push_back("VELQ3 JOIN\nbench-guest-" + std::to_string(i) + "\nGuest " + std::to_string(i) +
                    "\n\nopenbios\n1\n0\n1\n0\n\n");
  }
  const int frames = 60 * 20;
  double pumped = 0;
  char sink[2560];
  for (int f = 0; f < frames; f++) {
    // Guest 0 sends on frames 0, 24 and so on, guest 7 on frame 3, guest 1 on frame 21: one JOIN
    // every third frame, never two together.
    for (int g = 0; g < 8; g++)
      if ((f + g * 3) % 24 == 0) vosk_os_sendto(guests[g], joins[g].data(), joins[g].size(), &host);
    const double t0 = bench::now_seconds();
    ae_np_lan_udp_pump();
    pumped += bench::now_seconds() - t0;
    // Replies are drained outside the timed span. The loop ends when a receive fails, which relies
    // on the sockets being non-blocking.
    for (int fd : guests) {
      VoskSockAddr from;
      int wb;
      while (vosk_os_recvfrom(fd, sink, sizeof sink, &from, &wb) >= 0) {
      }
    }
  }
  AeLanLobbyState end;
  ae_np_read_lan_state(&end);
  int seated = 0;
  for (int i = 0; i < end.slots; i++) seated += !end.seat_names[i].empty();
  ae_np_leave(nullptr);
  for (int &fd : guests) vosk_os_socket_destroy(&fd);
  fs::remove_all(dir);
  // The mean includes frames without a JOIN; a share of 0.01 is about 167 microseconds per pump.
  const double share = pumped / frames / (1.0 / 60.0);
  char what[96];
  snprintf(what, sizeof what, "pump time per 60 fps frame, %d seats filled", seated);
  return bench::report("lan_pump", share, what, "max", 0.01);
}
