// LAN lobby datagrams and the lobby state file: every reader over the bytes
// as received (cut to the receive buffer and terminated, as the socket
// pump does). Whatever reads must keep its record's bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lobby/lan/lan_wire.h"

namespace {

void check(const AeLanLobbyState &s) {
  if (s.slots < 2 || s.slots > AE_LAN_MAX_SEATS || s.host_seat < 0 || s.host_seat >= s.slots || s.session_id == 0)
    std::abort();
}

void check_seats(const AeLanLobbyState &s) {
  check(s);
  for (int i = 0; i < AE_LAN_MAX_SEATS; i++)
    if (s.seat_ids[i].size() > AE_LAN_ID_MAX || s.seat_names[i].size() > AE_LAN_NAME_MAX ||
        s.seat_names[i].find('\n') != std::string::npos)
      std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char text[AE_LAN_RECV_BYTES];
  const size_t n = size < sizeof text - 1 ? size : sizeof text - 1;
  memcpy(text, data, n);
  text[n] = 0;
  AeLanBeacon b;
  if (ae_np_lan_parse_beacon(text, &b) &&
      (b.slots < 2 || b.slots > 8 || b.lobby_name.size() > AE_LAN_NAME_MAX || b.port < 1 || b.port > 65535))
    std::abort();
  AeLanJoin j;
  if (ae_np_lan_parse_join3(text, &j) && (j.player_id.size() > AE_LAN_ID_MAX || j.name.size() > AE_LAN_NAME_MAX))
    std::abort();
  ae_np_lan_store_join_appendix(1, text);
  AeLanLobbyState s;
  if (ae_np_lan_parse_velq3_update(text, &s) == 0) check_seats(s);
  if (ae_np_lan_parse_velq2_update(text, &s) == 0) check_seats(s);
  if (ae_np_lan_parse_velq1_update(text, &s) == 0) check_seats(s);
  int gmc = 0;
  if (ae_np_lan_parse_velq45_update(5, text, &s, &gmc) == 0) check_seats(s);
  AeLanLobbyState f;
  long owner = 0;
  ae_np_lan_parse_state_file(std::string((const char *)data, size), &f, &owner);
  check(f);
  if (ae_np_lan_chat_clean(text).size() > 255) std::abort();
  return 0;
}
