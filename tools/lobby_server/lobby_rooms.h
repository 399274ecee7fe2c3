// The test lobby server's rooms, seats, chat, signals, relay credentials and
// automatch: a pure state machine. Each request of a player yields the
// messages to send, addressed by player id; the network side delivers them.
#pragma once

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lobby {

struct Outgoing {
  std::string to;  // player id
  std::string text;
};

struct Options {
  std::string turn_host;  // empty: credentials refused
  int turn_port = 3478;
  std::string turn_user;
  std::string turn_pass;
  std::string stun_host;
  int stun_port = 3478;
  std::string probe_endpoint;  // UDP latency echo, host:port
  bool guest_accounts = false;  // players without a session get an account id too
  // Opens an input relay for a launched room of `members` (players and
  // spectators) over `seats` relay seats; returns its host:port or "".
  std::function<std::string(uint32_t session_id, int seats, int members)> open_relay;
  std::function<void(uint32_t session_id)> close_relay;
  // Keeps a chat report (one JSON object: reporter, reason, note and the
  // relayed line it names); null: reports are dropped.
  std::function<void(const std::string &report)> store_report;
};

struct Player {
  std::string id;
  std::string display_name;
  std::string game_name;
  std::string session;
  std::string account;  // "acct-" + handle when signed in; "" for a guest
  std::string lobby_id;
  bool ready = false;
  std::string bios_offer;     // JSON object text or ""
  std::string memcard_offer;  // JSON object text or ""
  bool queued = false;
  std::string ticket;
  std::string match_id;
};

struct Room {
  std::string id;
  std::string name;
  std::string game_name;
  std::string game_version;
  std::string password;
  std::string disc_fp;
  int max_slots = 2;
  bool allow_spectators = false;
  std::string host;                  // player id
  std::vector<std::string> seats;    // player id or "" per seat
  std::vector<std::string> spectators;
  std::string host_endpoint;
  std::string match_caps;  // JSON object text or ""
  uint32_t session_id = 0;
  bool launched = false;
};

class Rooms {
 public:
  explicit Rooms(Options o);
  // A new connection; returns its player id and the welcome.
  std::string connect(std::vector<Outgoing> &out);
  void disconnect(const std::string &player, std::vector<Outgoing> &out);
  void handle(const std::string &player, const std::string &text, std::vector<Outgoing> &out);
  // Accounts known to the auth side name their handle here.
  std::function<std::string(const std::string &session)> handle_for_session;

  size_t room_count() const { return rooms_.size(); }

 private:
  std::string room_json_tail(const Room &r) const;
  void send_room_update(const Room &r, std::vector<Outgoing> &out);
  void leave(Player &p, std::vector<Outgoing> &out, const char *op);
  void list(const Player &p, std::vector<Outgoing> &out);
  void start(Player &p, Room &r, std::vector<Outgoing> &out);
  void automatch(Player &p, const std::string &op, const std::string &text, std::vector<Outgoing> &out);
  Room *room_of(const Player &p);
  void remember_relayed(const std::string &mid, const Player &from, const std::string &text);
  void store_report(const Player &reporter, const boost::property_tree::ptree &t);

  static constexpr size_t kRelayedKept = 512;  // the chat lines a report can name
  std::map<std::string, std::string> relayed_;  // mid -> sender and text
  std::vector<std::string> relayed_order_;

  Options opt_;
  std::map<std::string, Player> players_;
  std::map<std::string, Room> rooms_;
  uint64_t counter_ = 0;
};

std::string random_hex(size_t bytes);
std::string json_escape(const std::string &s);

}  // namespace lobby
