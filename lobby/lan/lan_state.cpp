/*
 * Stores the LAN room as a text file of one field per line and reads it back, or works on the
 * in-memory copy when g_lnch.remote_lan is set. Reads go through a cache keyed on the file's stat
 * data, and a write drops that cache. The recorded owner pid decides whether a file still stands
 * for a living room and who may remove it. Before a room is handed out or stored, its seats, host
 * name and guest name are brought into agreement. The seat lookups and the local player's id and
 * name used in the lobby are made here too.
 */
#include "lobby/lan/lan_state.h"

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "lobby/lan/launcher_handoff_session.h"
#include "util/atomic_file.h"
#include "util/small_file.h"
#include "util/exe_dir.h"
#include "lobby/online/psx_lobby.h"
#include "net/vosk_platform.h"


namespace {

bool atexit_hooked = false;

// The pump reads the room every frame: the file is parsed again only when it
// was replaced or changed since the last read, and after every write here.
struct StateFileCache {
  bool valid = false;
  std::string path;
  struct stat st;
  AeLanLobbyState state;
  // Kept beside the state because the owner is checked on every read, even when the file itself
  // did not change.
  long owner = 0;
};
StateFileCache cache;

bool owner_alive(long pid) {
  if (pid <= 0) return true;  // an older writer recorded no owner
  // Signal 0 delivers nothing and only tests the pid. An error other than ESRCH, such as EPERM for
  // another user's process, still means that the process exists.
  return kill((pid_t)pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

std::filesystem::path ae_np_lan_file() {
  std::filesystem::path dir = exe_dir_from_argv(g_lnch.argv0.c_str());
  if (dir.empty()) dir = std::filesystem::current_path();
  return dir / "netplay_lan_lobby.txt";
}

std::string ae_np_lan_clean_field(const char *text, size_t max) {
  std::string out;
  if (!text) return out;
  for (const char *p = text; *p && out.size() < max; p++) {
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would
    // otherwise compare as negative and be dropped. "A\r\nB" comes out as "A", two blanks and "B".
    const unsigned char c = (unsigned char)*p;
    if (c == '\r' || c == '\n')
      out += ' ';
    else if (c >= 0x20 && c != 0x7F)
      out += (char)c;
  }
  return out;
}

std::string ae_np_lan_format_state_file(const AeLanLobbyState &s, long owner_pid) {
  std::ostringstream o;
  // The count written must match the rows that follow, since the reader relies on it to find the
  // ids and the owner. Ten fixed lines, two names, two ids and the owner make 15 lines for a
  // two-seat room.
  const int n = s.slots < 2 ? 2 : s.slots > AE_LAN_MAX_SEATS ? AE_LAN_MAX_SEATS : s.slots;
  o << s.lobby_name << '\n'
    << s.game_name << '\n'
    << s.endpoint << '\n'
    << s.host_name << '\n'
    << s.guest_name << '\n'
    << (s.started ? "1" : "0") << '\n'
    << s.host_seat << '\n'
    << s.password << '\n'
    << (s.session_id ? s.session_id : 1u) << '\n'
    << n << '\n';
  for (int i = 0; i < n; i++) o << s.seat_names[i] << '\n';
  for (int i = 0; i < n; i++) o << s.seat_ids[i] << '\n';
  // Readers of the older layout stop after the ids.
  o << owner_pid << '\n';
  return o.str();
}

void ae_np_lan_parse_state_file(const std::string &text, AeLanLobbyState *out, long *owner_pid) {
  std::istringstream in(text);
  std::string l[9];
  // Lines the file lacks stay empty and fall to the defaults below, so a short file still parses;
  // with no endpoint line it then reads as no room.
  for (int i = 0; i < 9; i++)
    if (!std::getline(in, l[i])) break;
  AeLanLobbyState &s = *out;
  s.lobby_name = l[0];
  s.game_name = l[1];
  s.endpoint = l[2];
  s.host_name = l[3];
  s.guest_name = l[4];
  s.started = l[5] == "1";
  s.host_seat = (int)strtol(l[6].c_str(), nullptr, 10);
  if (s.host_seat < 0) s.host_seat = 0;
  s.password = l[7];
  s.session_id = 1;
  if (!l[8].empty()) {
    const unsigned long v = strtoul(l[8].c_str(), nullptr, 10);
    // Zero, unreadable text and values beyond 32 bits all leave the session id at 1.
    if (v != 0 && v <= 0xFFFFFFFFul) s.session_id = (uint32_t)v;
  }
  s.slots = 2;
  for (int i = 0; i < AE_LAN_MAX_SEATS; i++) {
    s.seat_names[i].clear();
    s.seat_ids[i].clear();
  }
  *owner_pid = 0;
  std::string line;
  if (!std::getline(in, line)) {
    // Without a tenth line the file is the two-seat layout, and the seats are rebuilt from the
    // host and guest names. A host_seat of 1 puts the host in seat 1 and the guest in seat 0.
    const int hs = s.host_seat == 1 ? 1 : 0;
    s.seat_names[hs] = s.host_name;
    s.seat_names[1 - hs] = s.guest_name;
  } else {
    const long n = strtol(line.c_str(), nullptr, 10);
    if (n >= 2 && n <= AE_LAN_MAX_SEATS) s.slots = (int)n;
    for (int i = 0; i < s.slots; i++)
      if (!std::getline(in, s.seat_names[i])) break;
    for (int i = 0; i < s.slots; i++)
      if (!std::getline(in, s.seat_ids[i])) break;
    if (std::getline(in, line)) *owner_pid = strtol(line.c_str(), nullptr, 10);
  }
  ae_np_lan_sync_legacy_names(s);
}

bool ae_np_read_lan_state(AeLanLobbyState *out) {
  if (!out) return false;
  if (g_lnch.remote_lan) {
    *out = g_lnch.remote_lan_state;
    ae_np_lan_sync_legacy_names(*out);
    return !out->endpoint.empty();
  }
  const std::string path = ae_np_lan_file().string();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // An atomic replacement normally shows as a new inode; the size and the nanosecond stamps catch
  // a file changed in place.
  const bool same = cache.valid && cache.path == path && cache.st.st_ino == st.st_ino && cache.st.st_dev == st.st_dev &&
                    cache.st.st_size == st.st_size && cache.st.st_mtim.tv_sec == st.st_mtim.tv_sec &&
                    cache.st.st_mtim.tv_nsec == st.st_mtim.tv_nsec && cache.st.st_ctim.tv_sec == st.st_ctim.tv_sec &&
                    cache.st.st_ctim.tv_nsec == st.st_ctim.tv_nsec;
  if (!same) {
    std::string text, error;
    if (MorvathenV4::read_small_file(path, text, error) != MorvathenV4::SmallFileRead::ok) return false;
    // Parsing starts from an empty state, and the entry becomes valid again only once state, path
    // and stat data belong together.
    cache.valid = false;
    cache.state = AeLanLobbyState{};
    ae_np_lan_parse_state_file(text, &cache.state, &cache.owner);
    cache.path = path;
    cache.st = st;
    cache.valid = true;
  }
  // Tested outside the cache branch because the owner can exit without touching the file.
  if (!owner_alive(cache.owner)) return false;
  *out = cache.state;
  return !out->endpoint.empty();
}

bool ae_np_write_lan_state(const AeLanLobbyState &state) {
  // The names are aligned in a copy, so the caller's state is not altered by storing it.
  AeLanLobbyState copy = state;
  ae_np_lan_sync_legacy_names(copy);
  if (g_lnch.remote_lan) {
    g_lnch.remote_lan_state = copy;
    return true;
  }
  // A local guest writes the host's room: the host stays its owner.
  long owner = (long)getpid();
  if (!g_lnch.hosting_lan) {
    std::string text, error;
    if (MorvathenV4::read_small_file(ae_np_lan_file(), text, error) == MorvathenV4::SmallFileRead::ok) {
      AeLanLobbyState old;
      long old_owner = 0;
      ae_np_lan_parse_state_file(text, &old, &old_owner);
      if (old_owner > 0) owner = old_owner;
    }
  }
  // Dropped even if the write then fails; the next read goes back to the file instead of trusting
  // its time stamps.
  cache.valid = false;
  return MorvathenV4::write_private_file_atomically(ae_np_lan_file(), ae_np_lan_format_state_file(copy, owner));
}

void ae_np_lan_remove_own_file() {
  std::string text, error;
  if (MorvathenV4::read_small_file(ae_np_lan_file(), text, error) != MorvathenV4::SmallFileRead::ok) return;
  AeLanLobbyState s;
  long owner = 0;
  ae_np_lan_parse_state_file(text, &s, &owner);
  // A file left by a dead process is removed as well. One without a recorded owner counts as alive
  // and stays.
  if (owner == (long)getpid() || !owner_alive(owner)) {
    cache.valid = false;
    // With the error code a failed removal is ignored instead of throwing, which matters in an
    // exit handler.
    std::error_code ec;
    std::filesystem::remove(ae_np_lan_file(), ec);
  }
}

void ae_np_lan_atexit_cleanup() {
  if (!g_lnch.hosting_lan) return;
  ae_np_lan_remove_own_file();
  g_lnch.hosting_lan = false;
}

void ae_np_lan_hook_atexit() {
  if (atexit_hooked) return;
  atexit_hooked = true;
  atexit(ae_np_lan_atexit_cleanup);
}

void ae_np_lan_sync_legacy_names(AeLanLobbyState &s) {
  // The slot count is settled first because the host seat is checked against it and then used as
  // an index.
  if (s.slots < 2) s.slots = 2;
  if (s.slots > AE_LAN_MAX_SEATS) s.slots = AE_LAN_MAX_SEATS;
  if (s.host_seat < 0 || s.host_seat >= s.slots) s.host_seat = 0;
  // The seat's name wins over host_name, which only fills an unnamed host seat. With the host in
  // seat 0, seat 1 empty and "B" and "C" in seats 2 and 3, guest_name becomes "B".
  if (!s.seat_names[s.host_seat].empty())
    s.host_name = s.seat_names[s.host_seat];
  else if (!s.host_name.empty())
    s.seat_names[s.host_seat] = s.host_name;
  s.guest_name.clear();
  for (int i = 0; i < s.slots; i++)
    if (i != s.host_seat && !s.seat_names[i].empty()) {
      s.guest_name = s.seat_names[i];
      break;
    }
}

int ae_np_lan_find_slot_by_id(const AeLanLobbyState &s, const char *id) {
  // An empty id must be refused here, or it would match the first seat that has no id.
  if (!id || !*id || s.slots <= 0) return -1;
  const int n = s.slots < AE_LAN_MAX_SEATS ? s.slots : AE_LAN_MAX_SEATS;
  for (int i = 0; i < n; i++)
    if (s.seat_ids[i] == id) return i;
  return -1;
}

int ae_np_lan_find_guest_slot_by_name(const AeLanLobbyState &s, const char *name) {
  if (!name || !*name || s.slots <= 0) return -1;
  const int n = s.slots < AE_LAN_MAX_SEATS ? s.slots : AE_LAN_MAX_SEATS;
  for (int i = 0; i < n; i++)
    if (i != s.host_seat && s.seat_names[i] == name) return i;
  return -1;
}

std::string ae_np_lan_unique_display_name(const AeLanLobbyState &s, const char *name, int own_seat) {
  const std::string base = name && *name ? name : "Player";
  const int n = s.slots < AE_LAN_MAX_SEATS ? s.slots : AE_LAN_MAX_SEATS;
  auto taken = [&](const std::string &c) {
    // The player's own seat is skipped, so a repeated join does not rename him. If "Sam" and "Sam
    // (2)" sit elsewhere, the result is "Sam (3)".
    for (int i = 0; i < n; i++)
      if (i != own_seat && s.seat_names[i] == c) return true;
    return false;
  };
  if (!taken(base)) return base;
  for (int k = 2;; k++) {
    char buf[96];
    snprintf(buf, sizeof buf, "%s (%d)", base.c_str(), k);
    if (!taken(buf)) return buf;
  }
}

const char *ae_np_lan_local_player_id() {
  // The id is chosen once and then kept, because seats are looked up by it; an online id that
  // appears later does not replace it.
  if (!g_lnch.lan_player_id.empty()) return g_lnch.lan_player_id.c_str();
  const char *online = psx_lobby_player_id();
  if (online && *online) {
    g_lnch.lan_player_id = ae_np_lan_clean_field(online, AE_LAN_ID_MAX);
    if (!g_lnch.lan_player_id.empty()) return g_lnch.lan_player_id.c_str();
  }
  unsigned char b[16];
  if (vosk_os_random_bytes(b, sizeof b) != 0) {
    // Reached when the system gives no random bytes: the clocks and an address seed a linear
    // congruential generator. The top byte is taken since the low bits of such a generator repeat
    // quickly.
    uint64_t st = vosk_os_monotonic_ms() ^ ((uint64_t)(uintptr_t)&g_lnch.lan_player_id << 32) ^
                  ((uint64_t)std::chrono::high_resolution_clock::now().time_since_epoch().count() << 17);
    for (unsigned char &c : b) {
      st = st * 6364136223846793005ull + 1;
      c = (unsigned char)(st >> 56);
    }
  }
  char t[40];
  snprintf(t, sizeof t, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2], b[3],
           b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  g_lnch.lan_player_id = t;
  return g_lnch.lan_player_id.c_str();
}

std::string ae_np_lan_local_display_name() {
  const std::string n = ae_np_lan_clean_field(psx_lobby_display_name(), AE_LAN_NAME_MAX);
  return n.empty() ? "Player" : n;
}
