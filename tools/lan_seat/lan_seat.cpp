// lan_seat: one seat of a LAN lobby in its own process, for tests and for
// people. Commands arrive one per line on standard input while the lobby is
// pumped every 10 ms; answers and events go to standard output, one line
// each:
//   host [NAME [PORT [PASSWORD]]]   -> "host RC ENDPOINT"
//   browse                          -> "room ID PLAYERS/MAX NAME" lines, then "browse N"
//   join ID [PASSWORD]              -> "join RC" once the join has ended
//   chat TEXT                       -> "chat RC"
//   move FROM TO | self SEAT | swap SEAT | answer 0|1 | kick SEAT -> "<verb> RC"
//   table                           -> "table SLOTS HOST MYSEAT", "seat N ID NAME" lines, "end"
//   log                             -> "line NAME: TEXT" per chat line ("*" for a notice), then "end"
//   send HOST:PORT TEXT             -> sends TEXT ("\n" for a line feed) from a
//                                      socket of its own; "reply HEADER" per answer within 500 ms, then "sent"
//   leave, quit
// Events: "role hosting|guest|none" whenever the role changes.
// Options: --dir FOLDER (where the state file lives), --name NAME, --id ID,
// --players N (the game's player count, 2 or 3).
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "lobby/lan/lan_discovery.h"
#include "lobby/lan/lan_host.h"
#include "lobby/lan/lan_join.h"
#include "lobby/lan/lan_seats.h"
#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_socket.h"
#include "lobby/lan/lan_state.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "lobby/online/psx_lobby.h"
#include "net/vosk_platform.h"
#include "frontend/lan/lan_start.h"
#include "lobby/lan/lan_start_wait.h"

namespace {

std::string g_argv0;

void pump_for(uint64_t ms) {
  const uint64_t end = ae_np_lan_now_ms() + ms;
  do {
    ae_np_lan_browse_pump();
    ae_np_lan_udp_pump();
    vosk_os_sleep_micros(5000);
  } while (ae_np_lan_now_ms() < end);
}

const char *role() { return g_lnch.hosting_lan ? "hosting" : g_lnch.joined_lan ? "guest" : "none"; }

std::string word(std::string &rest) {
  const size_t a = rest.find_first_not_of(' ');
  if (a == std::string::npos) {
    rest.clear();
    return "";
  }
  const size_t b = rest.find(' ', a);
  std::string w = rest.substr(a, b == std::string::npos ? std::string::npos : b - a);
  rest = b == std::string::npos ? "" : rest.substr(b + 1);
  return w;
}

std::string unescape(const std::string &t) {
  std::string out;
  for (size_t i = 0; i < t.size(); i++) {
    if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == 'n') {
      out += '\n';
      i++;
    } else {
      out += t[i];
    }
  }
  return out;
}

void print_table() {
  AeLanLobbyState s;
  if (!ae_np_read_lan_state(&s)) {
    printf("table 0 -1 %d\nend\n", g_lnch.lan_my_slot);
    return;
  }
  printf("table %d %d %d\n", s.slots, s.host_seat, g_lnch.hosting_lan ? s.host_seat : g_lnch.lan_my_slot);
  for (int i = 0; i < s.slots; i++)
    if (!s.seat_names[i].empty()) printf("seat %d %s %s\n", i, s.seat_ids[i].c_str(), s.seat_names[i].c_str());
  printf("end\n");
}

void print_log() {
  for (int k = 0; k < g_lnch.lan_chat_count; k++) {
    const AeLanChatEntry &e = g_lnch.lan_chat[(g_lnch.lan_chat_head + k) % AE_LAN_CHAT_LINES];
    printf("line %s: %s\n", e.system ? "*" : e.name, e.text);
  }
  printf("end\n");
}

void send_raw(std::string rest) {
  const std::string to = word(rest);
  const std::string text = unescape(rest);
  VoskSockAddr addr;
  int fd = vosk_os_socket_create_dgram();
  if (fd < 0 || !ae_np_lan_endpoint_sockaddr(to, &addr) || vosk_os_set_nonblocking(fd) != 0) {
    vosk_os_socket_destroy(&fd);
    printf("sent -1\n");
    return;
  }
  vosk_os_setsockopt_broadcast(fd, 1);
  vosk_os_sendto(fd, text.data(), text.size(), &addr);
  const uint64_t end = ae_np_lan_now_ms() + 500;
  char buf[2560];
  while (ae_np_lan_now_ms() < end) {
    VoskSockAddr from;
    int wb = 0;
    const int n = vosk_os_recvfrom(fd, buf, sizeof buf - 1, &from, &wb);
    if (n < 0) {
      ae_np_lan_udp_pump();
      vosk_os_sleep_micros(5000);
      continue;
    }
    buf[n] = 0;
    buf[strcspn(buf, "\n")] = 0;
    printf("reply %s\n", buf);
  }
  vosk_os_socket_destroy(&fd);
  printf("sent 0\n");
}

bool command(std::string line) {
  const std::string verb = word(line);
  if (verb == "host") {
    const std::string name = word(line), port = word(line), pw = word(line);
    char bind[96];
    snprintf(bind, sizeof bind, "0.0.0.0:%s", port.empty() ? "7777" : port.c_str());
    const int rc = ae_np_create(nullptr, name.c_str(), bind, pw.c_str(), nullptr, 1, 8);
    printf("host %d %s\n", rc, bind);
  } else if (verb == "browse") {
    ae_np_request_list(nullptr);
    pump_for(400);
    const int n = ae_np_list_count(nullptr);
    for (int i = 0; i < n; i++) {
      PelmoraLauncherCNetplayLobby row{};
      if (ae_np_list_get(nullptr, i, &row)) printf("room %s %d/%d %s\n", row.id, row.players, row.max_slots, row.name);
    }
    printf("browse %d\n", n);
  } else if (verb == "join") {
    const std::string id = word(line), pw = word(line);
    char bind[64] = "";
    int rc = ae_np_join(nullptr, id.c_str(), pw.c_str(), bind);
    while (rc == AE_LAN_JOIN_PENDING) {
      pump_for(5);
      rc = ae_np_lan_join_result();
    }
    printf("join %d\n", rc);
  } else if (verb == "chat") {
    printf("chat %d\n", ae_np_lan_chat_send(line.c_str()));
  } else if (verb == "move") {
    const int from = atoi(word(line).c_str()), to = atoi(word(line).c_str());
    printf("move %d\n", ae_np_move_member(nullptr, from, to));
  } else if (verb == "self") {
    printf("self %d\n", ae_np_seat_move_self(nullptr, atoi(word(line).c_str())));
  } else if (verb == "swap") {
    printf("swap %d\n", ae_np_seat_swap_request(nullptr, atoi(word(line).c_str())));
  } else if (verb == "answer") {
    printf("answer %d\n", ae_np_seat_swap_respond(nullptr, atoi(word(line).c_str())));
  } else if (verb == "kick") {
    printf("kick %d\n", ae_np_kick_member(nullptr, atoi(word(line).c_str())));
  } else if (verb == "table") {
    print_table();
  } else if (verb == "log") {
    print_log();
  } else if (verb == "send") {
    send_raw(line);
  } else if (verb == "leave") {
    printf("leave %d\n", ae_np_leave(nullptr));
  } else if (verb == "quit") {
    return false;
  } else if (!verb.empty()) {
    printf("error unknown command %s\n", verb.c_str());
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string dir = ".";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "--dir")
      dir = argv[i + 1];
    else if (k == "--name")
      psx_lobby_set_display_name(argv[i + 1]);
    else if (k == "--id")
      g_lnch.lan_player_id = argv[i + 1];
    else if (k == "--players")
      g_lnch.game_players = atoi(argv[i + 1]);
    else {
      fprintf(stderr, "lan_seat: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  g_argv0 = dir + "/lan_seat";
  g_lnch.argv0 = g_argv0.c_str();
  ae_np_lan_set_bios_offer_refresh(ae_np_refresh_bios_offer);
  g_lnch.game_players = g_lnch.game_players ? g_lnch.game_players : 3;
  std::string pending, last_role = role();
  for (;;) {
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      char buf[1024];
      const ssize_t n = read(0, buf, sizeof buf);
      if (n <= 0) break;
      pending.append(buf, (size_t)n);
      size_t lf;
      bool go_on = true;
      while (go_on && (lf = pending.find('\n')) != std::string::npos) {
        const std::string line = pending.substr(0, lf);
        pending.erase(0, lf + 1);
        go_on = command(line);
      }
      if (!go_on) break;
    }
    ae_np_lan_browse_pump();
    ae_np_lan_udp_pump();
    if (last_role != role()) {
      last_role = role();
      printf("role %s\n", last_role.c_str());
    }
  }
  ae_np_leave(nullptr);
  return 0;
}
