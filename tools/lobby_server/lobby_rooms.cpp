/*
 * Keeps the lobby's players and rooms in memory and turns each JSON message into replies appended
 * to `out`; delivering them is the caller's part. connect() gives out the player id, handle()
 * dispatches on "op", and disconnect() leaves the room before dropping the player. A player's
 * lobby_id and the room's seats and spectators refer to each other by id and must change together:
 * the room messages look members up with players_.at, which throws for an id that is gone. Most
 * changes to a room end in send_room_update, which sends its members the whole state afresh.
 */
#include "lobby_rooms.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>

namespace lobby {

namespace pt = boost::property_tree;

// Gives two digits per byte, so random_hex(6) is 12 characters long.
std::string random_hex(size_t bytes) {
  static std::random_device rd;
  static const char k[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < bytes; i++) {
    unsigned v = rd() & 0xFF;
    s += k[v >> 4];
    s += k[v & 15];
  }
  return s;
}

std::string json_escape(const std::string &s) {
  std::string o;
  // Read as unsigned so that UTF-8 bytes from 0x80 up pass through unchanged; as negative chars
  // they would fall under the control-character test.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += (char)c;
    } else if (c == '\n') {
      o += "\\n";
    } else if (c == '\r') {
      o += "\\r";
    } else if (c == '\t') {
      o += "\\t";
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      o += b;
    } else {
      o += (char)c;
    }
  }
  return o;
}

namespace {

std::string q(const std::string &s) { return "\"" + json_escape(s) + "\""; }
const char *tf(bool v) { return v ? "true" : "false"; }

// The parser recurses once per array or object level: text nested deeper
// than this is refused before it is parsed, so it cannot overflow the stack.
constexpr int kMaxJsonDepth = 32;

// Counts open brackets outside strings, so a chat text full of "[" is not refused. Depth 32 passes
// and the 33rd open bracket fails. Stray closing brackets do not take the count below zero, where
// they would make room for deeper nesting later.
bool nests_too_deep(const std::string &text) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

bool parse(const std::string &text, pt::ptree &out) {
  if (nests_too_deep(text)) return false;
  try {
    std::istringstream in(text);
    pt::read_json(in, out);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

std::string str(const pt::ptree &t, const char *key) { return t.get<std::string>(key, ""); }
// A missing or non-numeric value gives `def`; callers pass -1 for slots so that the range checks
// refuse it.
int num(const pt::ptree &t, const char *key, int def) {
  try {
    return t.get<int>(key, def);
  } catch (const std::exception &) {
    return def;
  }
}
// The tree keeps scalars as text, so true and "true" both count; anything else, 1 included, is
// false.
bool flag(const pt::ptree &t, const char *key) { return t.get<std::string>(key, "false") == "true"; }

// Writes an object back as JSON; the named keys are strings, the rest raw
// numbers or booleans (checked, so a request cannot inject text).
std::string object_json(const pt::ptree &t, const std::set<std::string> &strings) {
  std::string o = "{";
  for (const auto &kv : t) {
    std::string v = kv.second.data();
    // The tree has lost the JSON types, so a value's look decides: true, false and runs of digits
    // go out bare, anything else is quoted. 1.5 becomes "1.5", and a nested object, which has no
    // text of its own, becomes "". Keys in `strings` stay quoted even when they are all digits,
    // such as a checksum.
    bool raw_ok = v == "true" || v == "false" || (!v.empty() && v.find_first_not_of("-0123456789") == std::string::npos);
    if (o.size() > 1) o += ",";
    o += q(kv.first) + ":" + (strings.count(kv.first) || !raw_ok ? q(v) : v);
  }
  return o + "}";
}

// Spectators hold the wire seats from 64 on; at the relay they speak for the
// seats after the players' (when those fit the relay's eight).
constexpr int kSpectatorSlotBase = 64;
constexpr int kMaxSpectators = 4;
constexpr int kRelaySeats = 8;

// The first relay seat for spectators, or 0 when they get none. Four player seats give 4 + 4 = 8,
// which fits, so the base is 4; five give 9, so it is 0.
int spectator_relay_base(const Room &r) {
  return r.allow_spectators && (int)r.seats.size() + kMaxSpectators <= kRelaySeats ? (int)r.seats.size() : 0;
}

std::string error(const char *code) { return std::string("{\"op\":\"error\",\"code\":\"") + code + "\"}"; }

}  // namespace

Rooms::Rooms(Options o) : opt_(std::move(o)) {}

std::string Rooms::connect(std::vector<Outgoing> &out) {
  Player p;
  p.id = random_hex(8);
  players_[p.id] = p;
  out.push_back({p.id, "{\"op\":\"welcome\",\"player_id\":" + q(p.id) + "}"});
  return p.id;
}

// The null op sends the departing player nothing, while the rest of the room is still told. The
// entry is erased last because leave() works on it.
void Rooms::disconnect(const std::string &player, std::vector<Outgoing> &out) {
  auto it = players_.find(player);
  if (it == players_.end()) return;
  leave(it->second, out, nullptr);
  players_.erase(it);
}

// An empty lobby_id finds nothing, since room ids are never empty.
Room *Rooms::room_of(const Player &p) {
  auto it = rooms_.find(p.lobby_id);
  return it == rooms_.end() ? nullptr : &it->second;
}

// Returns the part of a message shared by created, joined, lobby_update and launch. It starts with
// a comma and has no closing brace, so the caller writes "op" and its own fields first and adds
// "}" at the end.
std::string Rooms::room_json_tail(const Room &r) const {
  std::string s = ",\"lobby_id\":" + q(r.id) + ",\"session_id\":" + std::to_string(r.session_id) +
                  ",\"host_player_id\":" + q(r.host) + ",\"max_slots\":" + std::to_string(r.max_slots) +
                  ",\"allow_spectators\":" + tf(r.allow_spectators) +
                  ",\"max_spectators\":" + std::to_string(kMaxSpectators) +
                  ",\"spectator_count\":" + std::to_string(r.spectators.size()) +
                  ",\"spectator_slot_base\":" + std::to_string(kSpectatorSlotBase) +
                  ",\"spectator_relay_base\":" + std::to_string(spectator_relay_base(r)) + ",\"host_endpoint\":" +
                  q(r.host_endpoint);
  int count = 0;
  std::string slots = "[";
  auto member = [&](const std::string &id, int seat) {
    const Player &p = players_.at(id);
    std::string m = "{\"slot\":" + std::to_string(seat) + ",\"player_id\":" + q(p.id) + ",\"display_name\":" +
                    q(p.display_name) + ",\"account\":" + q(p.account) + ",\"ready\":" + tf(p.ready);
    // The offers are already JSON text from object_json and go in unquoted; q() would turn them
    // into strings.
    if (!p.bios_offer.empty()) m += ",\"bios_offer\":" + p.bios_offer;
    if (!p.memcard_offer.empty()) m += ",\"memcard_offer\":" + p.memcard_offer;
    return m + "}";
  };
  for (size_t i = 0; i < r.seats.size(); i++) {
    // Empty seats are left out but the others keep their index: with seats 0 and 2 taken, the
    // slots sent are 0 and 2 and the count is 2.
    if (r.seats[i].empty()) continue;
    if (count++) slots += ",";
    slots += member(r.seats[i], (int)i);
  }
  slots += "]";
  std::string spect = "[";
  for (size_t i = 0; i < r.spectators.size(); i++) {
    if (i) spect += ",";
    // A spectator's slot follows from its place in the list, so when 64 leaves, the former 65
    // becomes 64 in the next update.
    spect += member(r.spectators[i], kSpectatorSlotBase + (int)i);
  }
  spect += "]";
  s += ",\"player_count\":" + std::to_string(count) + ",\"slots\":" + slots + ",\"spectators\":" + spect;
  if (!r.match_caps.empty()) s += ",\"match_caps\":" + r.match_caps;
  return s;
}

void Rooms::send_room_update(const Room &r, std::vector<Outgoing> &out) {
  bool all_ready = true;
  int count = 0;
  for (const auto &id : r.seats) {
    if (id.empty()) continue;
    count++;
    if (!players_.at(id).ready) all_ready = false;
  }
  // A host alone and ready is not "all ready": it takes two seated players. Spectators' ready
  // flags are not looked at.
  std::string text = "{\"op\":\"lobby_update\",\"all_ready\":" + std::string(tf(all_ready && count > 1)) +
                     room_json_tail(r) + "}";
  for (const auto &id : r.seats)
    if (!id.empty()) out.push_back({id, text});
  for (const auto &id : r.spectators) out.push_back({id, text});
}

// Takes a player out of its room, if it has one. `op` names the message the player itself gets
// ("left", "kicked"), and null sends none. When the host goes the room closes for everyone;
// otherwise the seat is emptied and the remaining members get an update.
void Rooms::leave(Player &p, std::vector<Outgoing> &out, const char *op) {
  Room *r = room_of(p);
  p.ready = false;
  if (!r) return;
  // Cleared only after room_of has used it.
  p.lobby_id.clear();
  if (op) out.push_back({p.id, std::string("{\"op\":\"") + op + "\"}"});
  if (r->host == p.id) {
    // The host is passed over, having had its own message above.
    for (auto &id : r->seats)
      if (!id.empty() && id != p.id) {
        players_.at(id).lobby_id.clear();
        players_.at(id).ready = false;
        out.push_back({id, "{\"op\":\"lobby_closed\"}"});
      }
    for (auto &id : r->spectators) {
      players_.at(id).lobby_id.clear();
      out.push_back({id, "{\"op\":\"lobby_closed\"}"});
    }
    // The relay is closed by session id while the room still exists; after the erase `r` points to
    // nothing.
    if (r->launched && opt_.close_relay) opt_.close_relay(r->session_id);
    rooms_.erase(r->id);
    return;
  }
  for (auto &id : r->seats)
    if (id == p.id) id.clear();
  // Does nothing for a seated player, so players and spectators share this path.
  std::erase(r->spectators, p.id);
  send_room_update(*r, out);
}

// Lists the rooms of every game, not just the asker's. The password itself stays here; only
// whether there is one is told.
void Rooms::list(const Player &p, std::vector<Outgoing> &out) {
  std::string lobbies = "[";
  int n = 0;
  for (const auto &[id, r] : rooms_) {
    int count = 0;
    for (const auto &s : r.seats) count += !s.empty();
    if (n++) lobbies += ",";
    lobbies += "{\"lobby_id\":" + q(r.id) + ",\"name\":" + q(r.name) + ",\"game_name\":" + q(r.game_name) +
               ",\"game_version\":" + q(r.game_version) + ",\"player_count\":" + std::to_string(count) +
               ",\"max_slots\":" + std::to_string(r.max_slots) + ",\"has_password\":" + tf(!r.password.empty()) +
               ",\"allow_spectators\":" + tf(r.allow_spectators) +
               ",\"max_spectators\":" + std::to_string(kMaxSpectators) + ",\"spectator_count\":" +
               std::to_string(r.spectators.size()) + ",\"host_endpoint\":" + q(r.host_endpoint) +
               ",\"lan_endpoints\":[]}";
  }
  std::string players = "[";
  int m = 0;
  for (const auto &[id, o] : players_) {
    // Without a display name the player has only connected so far; hello, create and join set one.
    if (o.display_name.empty()) continue;
    if (m++) players += ",";
    players += "{\"display_name\":" + q(o.display_name) + ",\"lobby_id\":" + q(o.lobby_id) +
               ",\"tag\":" + q(o.id.substr(0, 6)) + ",\"game_name\":" + q(o.game_name) +
               ",\"account\":" + q(o.account) + "}";
  }
  out.push_back({p.id, "{\"op\":\"lobby_list\",\"lobbies\":" + lobbies + "],\"players\":" + players + "]}"});
}

// Launches the room if at least two players are seated and all seated ones are ready; each refusal
// goes to the host alone. Spectators need not be ready.
void Rooms::start(Player &p, Room &r, std::vector<Outgoing> &out) {
  int count = 0;
  for (const auto &id : r.seats) {
    if (id.empty()) continue;
    count++;
    if (!players_.at(id).ready) {
      out.push_back({p.id, error("not_ready")});
      return;
    }
  }
  if (count < 2) {
    out.push_back({p.id, error("not_enough_players")});
    return;
  }
  // The relay needs seats for the spectators as well where they fit: two player seats give 2 + 4 =
  // 6, six give just 6. The last argument to open_relay counts the people present instead, so two
  // players and one spectator make 3.
  const int relayed = spectator_relay_base(r) > 0 ? spectator_relay_base(r) + kMaxSpectators : (int)r.seats.size();
  std::string relay =
      opt_.open_relay ? opt_.open_relay(r.session_id, relayed, count + (int)r.spectators.size()) : "";
  // An empty endpoint stands for failure. The room is not yet marked launched, so the host can try
  // again.
  if (relay.empty()) {
    out.push_back({p.id, error("relay_unavailable")});
    return;
  }
  // From here on leave() closes the relay together with the room.
  r.launched = true;
  std::string text = "{\"op\":\"launch\",\"transport\":\"relay\",\"relay_endpoint\":" + q(relay) + room_json_tail(r) +
                     "}";
  for (const auto &id : r.seats)
    if (!id.empty()) out.push_back({id, text});
  for (const auto &id : r.spectators) out.push_back({id, text});
}

// Runs matchmaking in two steps. Queueing pairs the player with another waiting one and sends both
// the same match id; once both have accepted that id, a two-seat room is made and each gets
// "joined" with its slot. From then on it is a room like any other.
void Rooms::automatch(Player &p, const std::string &op, const std::string &text, std::vector<Outgoing> &out) {
  pt::ptree t;
  parse(text, t);
  if (op == "automatch_rulesets") {
    out.push_back({p.id, "{\"op\":\"automatch_rulesets_ok\",\"rulesets\":[{\"id\":\"casual\",\"label\":\"Casual\","
                         "\"caps_summary\":\"lockstep, delay 6\",\"game_version\":\"0.1.23\",\"max_slots\":2}],"
                         "\"probe\":{\"endpoint\":" +
                             q(opt_.probe_endpoint) + ",\"magic\":1448037195,\"type\":200}}"});
  } else if (op == "automatch_queue") {
    if (p.account.empty()) {
      out.push_back({p.id, error("need_account")});
      return;
    }
    if (!p.lobby_id.empty()) {
      out.push_back({p.id, error("already_in_lobby")});
      return;
    }
    // Set before the count below, so the pool includes the asker and is 1 for a lone player.
    p.queued = true;
    p.ticket = random_hex(6);
    int pool = 0;
    for (auto &[id, o] : players_) pool += o.queued;
    out.push_back({p.id, "{\"op\":\"automatch_queued\",\"ticket_id\":" + q(p.ticket) +
                             ",\"titles\":[{\"pool\":" + std::to_string(pool) + "}]}"});
    for (auto &[id, o] : players_) {
      // Passes over the asker, anyone not waiting and anyone who already has an offer open. The
      // first match in id order is taken, not the longest waiting.
      if (id == p.id || !o.queued || !o.match_id.empty()) continue;
      std::string match = random_hex(6);
      o.match_id = p.match_id = match;
      for (Player *x : {&p, &o}) {
        Player *other = x == &p ? &o : &p;
        out.push_back({x->id, "{\"op\":\"automatch_found\",\"match_id\":" + q(match) + ",\"opponent\":{\"handle\":" +
                                  q(other->display_name) + "},\"ruleset_id\":\"casual\",\"est_rtt_ms\":20,"
                                  "\"accept_secs\":15}"});
      }
      break;
    }
  } else if (op == "automatch_cancel") {
    p.queued = false;
    p.match_id.clear();
    out.push_back({p.id, "{\"op\":\"automatch_cancelled\",\"reason\":\"cancelled\"}"});
  } else if (op == "automatch_rtt") {
    out.push_back({p.id, "{\"op\":\"automatch_rtt_ok\"}"});
  } else if (op == "automatch_accept") {
    std::string match = str(t, "match_id");
    // A missing match_id reads as "", which would equal the match_id of a player without an offer,
    // hence the empty test. Answers to an offer that is gone get no reply.
    if (match.empty() || match != p.match_id) return;
    if (!flag(t, "accept")) {
      // The one who declines leaves the queue; the other goes back to it with the offer cleared.
      // No new pairing is tried here: that happens when somebody next sends automatch_queue.
      for (auto &[id, o] : players_)
        if (o.match_id == match) {
          o.match_id.clear();
          o.queued = id != p.id;
          out.push_back({id, id == p.id ? "{\"op\":\"automatch_cancelled\",\"reason\":\"declined\"}"
                                        : "{\"op\":\"automatch_requeue\",\"queued\":true}"});
        }
      return;
    }
    // The ticket field doubles as the accepted mark, which the search below looks for.
    p.ticket = "accepted";
    out.push_back({p.id, "{\"op\":\"automatch_accept_ok\",\"accept\":true}"});
    std::vector<Player *> both;
    for (auto &[id, o] : players_)
      if (o.match_id == match && o.ticket == "accepted") both.push_back(&o);
    // The first to accept gets just the acknowledgement and waits.
    if (both.size() != 2) return;
    Room r;
    r.id = random_hex(6);
    r.name = "Automatch";
    r.game_name = both[0]->game_name;
    // players_ is walked in id order, so the lower id becomes host and takes seat 0.
    r.host = both[0]->id;
    r.seats = {both[0]->id, both[1]->id};
    std::random_device rd;
    // Keeps the id within 31 bits and odd, so it is positive as a signed number and never 0.
    r.session_id = (rd() & 0x7FFFFFFF) | 1;
    for (int i = 0; i < 2; i++) {
      both[i]->queued = false;
      both[i]->match_id.clear();
      both[i]->lobby_id = r.id;
    }
    rooms_[r.id] = r;
    for (int i = 0; i < 2; i++)
      out.push_back({both[i]->id, "{\"op\":\"joined\",\"local_slot\":" + std::to_string(i) + room_json_tail(r) + "}"});
  }
}

// Keeps the latest kRelayedKept chat lines by message id, dropping the oldest from both containers
// at once. The line is stored as JSON fields without braces, ready for store_report to put inside
// its own object.
void Rooms::remember_relayed(const std::string &mid, const Player &from, const std::string &text) {
  relayed_order_.push_back(mid);
  relayed_[mid] = "\"from\":" + q(from.display_name) + ",\"from_account\":" + q(from.account) + ",\"text\":" + q(text);
  if (relayed_order_.size() > kRelayedKept) {
    relayed_.erase(relayed_order_.front());
    relayed_order_.erase(relayed_order_.begin());
  }
}

// A report names message ids only; sender and text come from what was remembered, so the reporter
// cannot supply them. Each id still remembered gives one report, and three ids of which one has
// been dropped give two.
void Rooms::store_report(const Player &reporter, const pt::ptree &t) {
  if (!opt_.store_report) return;
  const auto mids = t.get_child_optional("mids");
  if (!mids) return;
  for (const auto &m : *mids) {
    // The tree holds array elements as children with empty keys, so the id is the child's value.
    const std::string mid = m.second.get_value<std::string>();
    const auto line = relayed_.find(mid);
    if (line == relayed_.end()) continue;  // only what this server relayed
    opt_.store_report("{\"reporter\":" + q(reporter.display_name) + ",\"reporter_account\":" + q(reporter.account) +
                      ",\"reason\":" + q(str(t, "reason")) + ",\"note\":" + q(str(t, "note")) + ",\"mid\":" + q(mid) +
                      "," + line->second + "}");
  }
}

// Carries out one message of a connected player. Malformed JSON and unknown ops are answered with
// an error, whereas host-only ops from anybody else and slots out of range are mostly dropped
// without a reply.
void Rooms::handle(const std::string &player, const std::string &text, std::vector<Outgoing> &out) {
  auto pit = players_.find(player);
  if (pit == players_.end()) return;
  Player &p = pit->second;
  pt::ptree t;
  if (!parse(text, t)) {
    out.push_back({p.id, error("bad_json")});
    return;
  }
  const std::string op = str(t, "op");
  // Null while the player is in no room, so each op that needs one tests it first.
  Room *room = room_of(p);
  if (op == "hello") {
    p.display_name = str(t, "display_name");
    p.game_name = str(t, "game_name");
    // hello may come again on the same connection; clearing first means that a token which no
    // longer holds does not leave the earlier sign-in standing.
    p.session.clear();
    std::string s = str(t, "session");
    if (!s.empty() && handle_for_session && !handle_for_session(s).empty()) p.session = s;
    // A valid session gives "acct-" plus its handle; without one the player gets a guest account
    // if the options allow it, or else "", which automatch_queue refuses with need_account.
    p.account = !p.session.empty() ? "acct-" + handle_for_session(p.session) : opt_.guest_accounts ? "guest-" + p.id : "";
  } else if (op == "list") {
    list(p, out);
  } else if (op == "create") {
    if (room) {
      out.push_back({p.id, error("already_in_lobby")});
      return;
    }
    Room r;
    r.id = random_hex(6);
    r.name = str(t, "name");
    r.game_name = str(t, "game_name");
    r.game_version = str(t, "game_version");
    r.password = str(t, "password");
    r.disc_fp = str(t, "disc_fp");
    // A request for 1 becomes 2, 20 becomes 8, and a missing or unreadable value gives 2.
    r.max_slots = std::clamp(num(t, "max_slots", 2), 2, 8);
    r.allow_spectators = flag(t, "allow_spectators");
    r.host = p.id;
    // The vector keeps this length for the room's life: the index is the slot number and "" marks
    // a free seat.
    r.seats.assign((size_t)r.max_slots, "");
    r.seats[0] = p.id;
    r.host_endpoint = str(t, "host_bind");
    std::random_device rd;
    r.session_id = (rd() & 0x7FFFFFFF) | 1;
    if (auto caps = t.get_child_optional("match_caps"))
      r.match_caps = object_json(*caps, {"language", "session_bios", "session_bios_crc"});
    p.display_name = str(t, "display_name");
    p.lobby_id = r.id;
    p.ready = false;
    rooms_[r.id] = r;
    out.push_back({p.id, "{\"op\":\"created\",\"local_slot\":0" + room_json_tail(rooms_[r.id]) + "}"});
  } else if (op == "join") {
    // The checks run in a fixed order and the first that fails picks the error, so a wrong
    // password is reported before a wrong game or version.
    auto it = rooms_.find(str(t, "lobby_id"));
    if (room) {
      out.push_back({p.id, error("already_in_lobby")});
    } else if (it == rooms_.end()) {
      out.push_back({p.id, error("gone")});
    } else if (it->second.password != str(t, "password")) {
      out.push_back({p.id, error("bad_password")});
    } else if (it->second.game_name != str(t, "game_name")) {
      out.push_back({p.id, error("game_mismatch")});
    } else if (it->second.game_version != str(t, "game_version")) {
      // Versions must be equal as text; there is no notion of a compatible one.
      out.push_back({p.id, error("version_mismatch")});
    } else if (!it->second.disc_fp.empty() && it->second.disc_fp != str(t, "disc_fp")) {
      // Only a room whose host gave a disc_fp compares it.
      out.push_back({p.id, error("disc_mismatch")});
    } else {
      Room &r = it->second;
      // The lowest free seat wins. Only when all are taken does the player become a spectator, if
      // the room allows it and has fewer than four.
      int seat = -1;
      for (size_t i = 0; i < r.seats.size(); i++)
        if (r.seats[i].empty()) {
          seat = (int)i;
          break;
        }
      if (seat < 0 && r.allow_spectators && (int)r.spectators.size() < kMaxSpectators) {
        // Worked out before the push, so the third spectator gets 64 + 2 = 66, the slot
        // room_json_tail will show.
        seat = kSpectatorSlotBase + (int)r.spectators.size();
        r.spectators.push_back(p.id);
      } else if (seat < 0) {
        out.push_back({p.id, error("full")});
        return;
      } else {
        r.seats[(size_t)seat] = p.id;
      }
      p.lobby_id = r.id;
      p.display_name = str(t, "display_name");
      p.ready = false;
      // The joiner learns its own slot first, then gets the general update along with everyone
      // else.
      out.push_back({p.id, "{\"op\":\"joined\",\"local_slot\":" + std::to_string(seat) +
                               ",\"guest_endpoint\":" + q(str(t, "guest_bind")) + room_json_tail(r) + "}"});
      send_room_update(r, out);
    }
  } else if (op == "leave") {
    leave(p, out, "left");
  } else if (op == "kick" || op == "move") {
    if (!room || room->host != p.id) return;
    int from = op == "kick" ? num(t, "slot", -1) : num(t, "from_slot", -1);
    // Slot 65 is spectator 1. For slots below 64 the conversion wraps to a huge number, which is
    // why the range of `from` is tested as well.
    const size_t watcher = (size_t)(from - kSpectatorSlotBase);
    if (op == "kick" && from >= kSpectatorSlotBase && watcher < room->spectators.size()) {
      leave(players_.at(room->spectators[watcher]), out, "kicked");
      return;
    }
    if (from < 0 || from >= (int)room->seats.size() || room->seats[(size_t)from].empty()) return;
    if (op == "kick") {
      Player &k = players_.at(room->seats[(size_t)from]);
      // Taking the host out through leave() would close the room.
      if (k.id == p.id) return;
      leave(k, out, "kicked");
    } else {
      int to = num(t, "to_slot", -1);
      if (to < 0 || to >= (int)room->seats.size()) return;
      // Into a free seat this is a plain move; into a taken one the two players trade places.
      // Everyone's ready flag stays as it was.
      std::swap(room->seats[(size_t)from], room->seats[(size_t)to]);
      send_room_update(*room, out);
    }
  } else if (op == "seat_move") {
    int to = num(t, "to_slot", -1);
    // Only a free seat can be taken this way; a taken one needs the other player's consent through
    // seat_swap_request.
    if (!room || to < 0 || to >= (int)room->seats.size() || !room->seats[(size_t)to].empty()) return;
    for (auto &s : room->seats)
      if (s == p.id) s.clear();
    room->seats[(size_t)to] = p.id;
    send_room_update(*room, out);
  } else if (op == "seat_swap_request") {
    int to = num(t, "target_slot", -1);
    if (!room || to < 0 || to >= (int)room->seats.size() || room->seats[(size_t)to].empty()) return;
    // Stays -1 when the asker holds no seat.
    int from = -1;
    for (size_t i = 0; i < room->seats.size(); i++)
      if (room->seats[i] == p.id) from = (int)i;
    out.push_back({room->seats[(size_t)to], "{\"op\":\"seat_swap_ask\",\"asker_player_id\":" + q(p.id) +
                                                ",\"asker_name\":" + q(p.display_name) +
                                                ",\"from_slot\":" + std::to_string(from) + "}"});
  } else if (op == "seat_swap_answer") {
    std::string asker = str(t, "asker_player_id");
    if (!room || !players_.count(asker)) return;
    bool accept = flag(t, "accept");
    if (accept) {
      // Each seat is visited once and changed at most once, so the two ids trade places without a
      // temporary.
      for (auto &s : room->seats) {
        if (s == asker)
          s = p.id;
        else if (s == p.id)
          s = asker;
      }
    }
    // The asker hears the result either way; the room gets an update only when the seats have
    // changed.
    out.push_back({asker, std::string("{\"op\":\"seat_swap_result\",\"accept\":") + tf(accept) + "}"});
    if (accept) send_room_update(*room, out);
  } else if (op == "chat" || op == "server_chat") {
    // Every line gets its own id, which clients can quote later in a chat_report.
    const std::string mid = random_hex(6);
    std::string msg = "{\"op\":\"" + op + "\",\"text\":" + q(str(t, "text")) + ",\"from_player_id\":" + q(p.id) +
                      ",\"from\":" + q(p.display_name) + ",\"from_account\":" + q(p.account) +
                      ",\"mid\":" + q(mid) + "}";
    remember_relayed(mid, p, str(t, "text"));
    if (op == "chat") {
      if (!room) return;
      for (const auto &id : room->seats)
        if (!id.empty()) out.push_back({id, msg});
      for (const auto &id : room->spectators) out.push_back({id, msg});
    } else {
      // Server chat reaches all players whose game_name equals the one in the message, whether or
      // not they are in a room.
      for (const auto &[id, o] : players_)
        if (o.game_name == str(t, "game_name")) out.push_back({id, msg});
    }
  } else if (op == "set_ready") {
    if (!room) return;
    p.ready = flag(t, "ready");
    // Both offers are replaced as a whole: a set_ready that leaves one out withdraws it.
    p.bios_offer = p.memcard_offer = "";
    if (auto b = t.get_child_optional("bios_offer")) p.bios_offer = object_json(*b, {"prefer", "retail_crc"});
    if (auto m = t.get_child_optional("memcard_offer")) p.memcard_offer = object_json(*m, {});
    send_room_update(*room, out);
  } else if (op == "set_match_caps" || op == "start") {
    if (!room || room->host != p.id) return;
    // Stored before start() builds the launch message, so caps sent along with "start" are the
    // ones everybody launches with. Without caps in the message the earlier ones stay.
    if (auto caps = t.get_child_optional("match_caps"))
      room->match_caps = object_json(*caps, {"language", "session_bios", "session_bios_crc"});
    if (op == "start")
      start(p, *room, out);
    else
      send_room_update(*room, out);
  } else if (op == "signal") {
    // Signals go to all others in the room, seated or watching; the sender gets no copy.
    if (!room) return;
    std::string msg = "{\"op\":\"signal\",\"from_player_id\":" + q(p.id) + ",\"type\":" +
                      std::to_string(num(t, "type", 0)) + ",\"flag\":" + std::to_string(num(t, "flag", 0)) +
                      ",\"text\":" + q(str(t, "text")) + "}";
    for (const auto &id : room->seats)
      if (!id.empty() && id != p.id) out.push_back({id, msg});
    for (const auto &id : room->spectators)
      if (id != p.id) out.push_back({id, msg});
  } else if (op == "get_turn_credentials") {
    // An empty TURN host means the service is off, and the client is told so rather than left
    // waiting.
    if (opt_.turn_host.empty()) {
      out.push_back({p.id, "{\"op\":\"turn_credentials\",\"ok\":false,\"error\":\"turn_off\"}"});
      return;
    }
    out.push_back({p.id, "{\"op\":\"turn_credentials\",\"ok\":true,\"stun_host\":" + q(opt_.stun_host) +
                             ",\"stun_port\":" + std::to_string(opt_.stun_port) + ",\"turn_host\":" +
                             q(opt_.turn_host) + ",\"turn_port\":" + std::to_string(opt_.turn_port) +
                             ",\"username\":" + q(opt_.turn_user) + ",\"password\":" + q(opt_.turn_pass) +
                             ",\"ttl_secs\":3600}"});
  } else if (op == "set_host_endpoint") {
    if (!room || room->host != p.id) return;
    // No update goes out here; the others see the new endpoint in the next room message or list.
    room->host_endpoint = str(t, "host_endpoint");
    out.push_back({p.id, "{\"op\":\"host_endpoint_ok\"}"});
  } else if (op == "chat_report") {
    store_report(p, t);
  } else if (op == "path_report" || op == "set_blocks") {
    // Telemetry and blocks are accepted and kept by no one here.
  } else if (op.rfind("automatch_", 0) == 0) {
    automatch(p, op, text, out);
  } else {
    out.push_back({p.id, error("unknown_op")});
  }
}

}  // namespace lobby
