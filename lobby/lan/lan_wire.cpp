/*
 * Turns lobby state into the line-based datagrams of the LAN protocol and reads them back.
 * Formatters append through one bounded helper, and parsers step through the body with AeLanLines,
 * whose result tells a line ended by a line feed from one cut off by the end of the text. Parsers
 * build their result in a local copy where a partial one would harm the caller's state, and clean
 * names and ids before keeping them. The seats' BIOS and memory card rows live in g_lnch, not in
 * the lobby record, so JOIN appendices and version 4 and 5 updates write there as well.
 */
#include "lobby/lan/lan_wire.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lobby/lan/launcher_handoff_session.h"
#include "net/netplay_bios_settle.h"
#include "lobby/online/psx_lobby.h"

// The result says whether a line feed ended the line, not whether there was text. "ab\ncd" gives
// "ab" with true, then "cd" with false, then an empty string with false. Callers that accept an
// unterminated last line must therefore look at the text too.
bool AeLanLines::next(std::string *out, size_t max) {
  out->clear();
  if (!p || !*p) return false;
  const char *lf = strchr(p, '\n');
  const size_t n = lf ? (size_t)(lf - p) : strlen(p);
  // Only the copy is cut to max; the pointer moves past the whole line, so an overlong field does
  // not spill into the next one.
  out->assign(p, n < max ? n : max);
  p = lf ? lf + 1 : p + n;
  return lf != nullptr;
}

const char *ae_np_lan_body(const char *text, const char *header) {
  const size_t n = strlen(header);
  // Past the header on a match, null otherwise. The header passed in includes its line feed, so
  // "VELQ1 BEACONX" does not match.
  return text && strncmp(text, header, n) == 0 ? text + n : nullptr;
}

long ae_np_lan_strtol(const std::string &s) { return strtol(s.c_str(), nullptr, 10); }

namespace {

uint32_t read_session(const std::string &s) {
  const unsigned long v = strtoul(s.c_str(), nullptr, 10);
  // Zero is not a usable session id here; it and values beyond 32 bits become 1, the same fallback
  // as in the state file.
  return v == 0 || v > 0xFFFFFFFFul ? 1u : (uint32_t)v;
}

int seated_count(const AeLanLobbyState &s) {
  int n = 0;
  for (int i = 0; i < s.slots && i < AE_LAN_MAX_SEATS; i++)
    if (!s.seat_names[i].empty()) n++;
  return n;
}

int appendf(char *buf, size_t size, int len, const char *fmt, ...) __attribute__((format(printf, 4, 5)));
int appendf(char *buf, size_t size, int len, const char *fmt, ...) {
  if (len < 0 || (size_t)len >= size) return len;
  va_list ap;
  va_start(ap, fmt);
  const int n = vsnprintf(buf + len, size - (size_t)len, fmt, ap);
  va_end(ap);
  if (n < 0) return len;
  // vsnprintf reports the length it wanted, so a cut text is counted as size - 1. With size 10 and
  // len 4, a 20-byte text returns 9; a further call has room for the terminator alone and returns
  // 9 again.
  return (size_t)(len + n) >= size ? (int)size - 1 : len + n;
}

}  // namespace

int ae_np_lan_format_beacon(char *buf, size_t size, const AeLanLobbyState &s) {
  if (!buf || size == 0) return 0;
  buf[0] = 0;
  // The field order is the contract with the beacon parser. The password itself is not sent, just
  // whether there is one. New fields can only go at the end, because the lines are told apart by
  // position.
  return appendf(buf, size, 0, "VELQ1 BEACON\n%s\n%s\n%s\n%d\n%d\n%d\n%u\n%d\n%d\n%d\n%016llx\n",
                 s.lobby_name.empty() ? "LAN Lobby" : s.lobby_name.c_str(),
                 s.game_name.empty() ? "PSX" : s.game_name.c_str(), s.endpoint.c_str(), seated_count(s),
                 s.slots < 2 ? 2 : s.slots, s.password.empty() ? 0 : 1, s.session_id ? s.session_id : 1u,
                 ae_np_clamp(g_lnch.lobby_input_delay, 2, 20), ae_np_clamp(g_lnch.lobby_input_prediction, 2, 16),
                 g_lnch.rollback ? 1 : 0, (unsigned long long)g_lnch.lan_instance_id);
}

bool ae_np_lan_parse_beacon(const char *text, AeLanBeacon *out) {
  const char *body = ae_np_lan_body(text, "VELQ1 BEACON\n");
  if (!body || !out) return false;
  AeLanLines r{body};
  std::string l[6];
  for (auto &x : l)
    if (!r.next(&x, 1024)) return false;
  AeLanBeacon b;
  b.lobby_name = ae_np_lan_clean_field(l[0].c_str(), AE_LAN_NAME_MAX);
  b.game_name = ae_np_lan_clean_field(l[1].c_str(), AE_LAN_NAME_MAX);
  // Only the port is taken from the endpoint. The last colon is used: "host:8000" gives 8000,
  // while "host:70000" or no colon gives 7777.
  const size_t colon = l[2].rfind(':');
  const long port = colon == std::string::npos ? 0 : strtol(l[2].c_str() + colon + 1, nullptr, 10);
  b.port = port >= 1 && port <= 65535 ? (int)port : 7777;
  b.seated = (int)ae_np_lan_strtol(l[3]);
  b.slots = ae_np_clamp((int)ae_np_lan_strtol(l[4]), 2, 8);
  b.has_password = ae_np_lan_strtol(l[5]) != 0;
  if (r.at_end()) return false;  // the session id line must be there
  std::string x;
  bool lf = r.next(&x, 64);
  b.session_id = read_session(x);
  int *optional[3] = {&b.input_delay, &b.prediction, &b.rollback};
  // Stops at the first line without a line feed, so a shorter beacon keeps the struct's defaults.
  // An empty line skips its value but still holds its place. A delay of 30 becomes 20, and a
  // prediction of 1 becomes 2.
  for (int k = 0; k < 3 && lf && !r.at_end(); k++) {
    lf = r.next(&x, 64);
    if (x.empty()) continue;
    const int v = (int)ae_np_lan_strtol(x);
    *optional[k] = k == 0 ? ae_np_clamp(v, 2, 20) : k == 1 ? ae_np_clamp(v, 2, 16) : v != 0;
  }
  if (lf && !r.at_end()) {
    r.next(&x, 64);
    // Base 16, to match the sixteen hex digits the formatter writes.
    b.instance = strtoull(x.c_str(), nullptr, 16);
  }
  *out = b;
  return true;
}

int ae_np_lan_format_join(char *buf, size_t size, const char *player_id, const char *name, const char *password) {
  if (!buf || size == 0) return 0;
  buf[0] = 0;
  int len = appendf(buf, size, 0, "VELQ3 JOIN\n%s\n%s\n%s\n",
                    ae_np_lan_clean_field(player_id, AE_LAN_ID_MAX).c_str(),
                    ae_np_lan_clean_field(name, AE_LAN_NAME_MAX).c_str(),
                    ae_np_lan_clean_field(password, 255).c_str());
  ae_np_append_lan_bios_join(buf, size, &len);
  return len;
}

void ae_np_append_lan_bios_join(char *buf, size_t size, int *length) {
  // Past this length the offer is left out whole. At their limits header, id, name and password
  // take 11 + 48 + 64 + 256 = 379 bytes, so a JOIN from the formatter above stays under it.
  if (!buf || !length || *length > 447) return;
  const PsxLobbyBiosOffer *o = psx_lobby_bios_offer();
  const bool have = o && o->present;
  // Without an offer the player is announced as preferring and able to run openbios, with no
  // retail BIOS.
  const int prefers = !have || o->prefers_openbios;
  const int can_open = !have || o->can_openbios;
  const int retail = have && o->can_scph1001;
  char crc[16] = "";
  if (retail) netplay_bios_format_crc(o->retail_crc, crc, sizeof crc);
  *length = appendf(buf, size, *length, "%s\n%d\n%d\n%d\n%d\n%s\n", prefers ? "openbios" : "scph1001", can_open ? 1 : 0,
                    retail ? 1 : 0, g_lnch.memcard_offer.has_card ? 1 : 0, g_lnch.memcard_offer.share ? 1 : 0, crc);
}

bool ae_np_lan_parse_join3(const char *body, AeLanJoin *out) {
  if (!body || !out) return false;
  AeLanLines r{body};
  std::string id, name, pw;
  if (!r.next(&id, 1024) || !r.next(&name, 1024)) return false;
  // The password may end the datagram without a line feed, but then nothing can follow it and
  // there is no appendix.
  const bool more = r.next(&pw, 1024);
  out->player_id = ae_np_lan_clean_field(id.c_str(), AE_LAN_ID_MAX);
  out->name = ae_np_lan_clean_field(name.c_str(), AE_LAN_NAME_MAX);
  out->password = pw;
  // Points into the caller's text and is not copied, so it must be used while that buffer still
  // holds the datagram.
  out->appendix = more && *r.p ? r.p : nullptr;
  return !out->player_id.empty();
}

bool ae_np_lan_parse_join1(const char *body, AeLanJoin *out) {
  if (!body || !out) return false;
  AeLanLines r{body};
  std::string name, pw;
  // This older form carries no id; player_id is left as the caller had it. The name needs its line
  // feed, the password does not.
  if (!r.next(&name, 1024)) return false;
  r.next(&pw, 1024);
  out->name = ae_np_lan_clean_field(name.c_str(), AE_LAN_NAME_MAX);
  out->password = pw;
  out->appendix = nullptr;
  return true;
}

void ae_np_lan_store_join_appendix(int seat, const char *appendix) {
  if (seat < 0 || seat >= 8) return;
  if (!appendix) {
    // A JOIN without an appendix clears both rows, so offers of whoever held the seat before do
    // not stick to the new player.
    ae_np_lan_bios_row_reset(seat);
    ae_np_lan_memcard_row_clear(seat);
    return;
  }
  AeLanLines r{appendix};
  std::string l[6];
  bool lf[6];
  for (int i = 0; i < 6; i++) lf[i] = r.next(&l[i], 64);
  // The card lines and the BIOS lines are judged apart, so one half can be kept when the other is
  // unreadable. The second card flag may be the end of the datagram, without a line feed.
  const bool mc = !l[3].empty() && lf[3] && !l[4].empty() && (lf[4] || l[5].empty());
  if (mc)
    g_lnch.lan_slot_memcard[seat] = AeLanSeatMemcard{1, ae_np_lan_strtol(l[3]) != 0, ae_np_lan_strtol(l[4]) != 0};
  else
    ae_np_lan_memcard_row_clear(seat);
  const uint32_t crc = netplay_bios_parse_crc(l[5].substr(0, 15).c_str());
  // The first three lines decide the BIOS row, and the third may lack its line feed. "scph1001",
  // "1", "1" stores a player who prefers the retail BIOS, can run openbios and has the retail one.
  const bool bios_ok = lf[0] && lf[1] && !l[0].empty() && !l[1].empty() && !l[2].empty() &&
                       (l[0] == "openbios" || l[0] == "scph1001");
  if (bios_ok)
    ae_np_lan_bios_row_store(seat, l[0] == "openbios", ae_np_lan_strtol(l[1]) != 0, ae_np_lan_strtol(l[2]) != 0, crc);
  else
    ae_np_lan_bios_row_reset(seat);
}

std::string ae_np_lan_legacy_id(uint32_t a, uint16_t port) {
  char t[32];
  // The same address and port give the same id each time. Port 7777 ends it in "1e61", and its 19
  // characters fit AE_LAN_ID_MAX.
  snprintf(t, sizeof t, "velq1-%08x-%04x", a, (unsigned)port);
  return t;
}

int ae_np_lan_build_update(int version, const AeLanLobbyState &s, char *buf, size_t size) {
  if (!buf || size == 0 || version < 3 || version > 5) return 0;
  buf[0] = 0;
  // The limits bound where a seat row may begin. A full version 5 row takes 48 + 64 + 14 = 126
  // bytes, so eight rows and a header of at most 32 come to 1040, well below 2127 as long as ids
  // and names keep to their maximum lengths.
  const int limit = version == 3 ? 1407 : version == 4 ? 1887 : 2127;
  int len = appendf(buf, size, 0, "VELQ%d UPDATE\n%d\n%d\n%d\n%u\n", version, s.slots, s.host_seat, s.started ? 1 : 0,
                    s.session_id ? s.session_id : 1u);
  // This line sits between the header and the seats; the version 5 reader expects it in exactly
  // that place.
  if (version == 5) len = appendf(buf, size, len, "%d\n", g_lnch.guest_memcard ? 1 : 0);
  for (int i = 0; i < s.slots && i < AE_LAN_MAX_SEATS && len >= 1 && len <= limit; i++) {
    len = appendf(buf, size, len, "%s\n%s\n", s.seat_ids[i].c_str(), s.seat_names[i].c_str());
    if (version >= 4) {
      const AeLanSeatBios &b = g_lnch.lan_slot_bios[i];
      // Carries four flags and no CRC, which is why the reader puts 0 in the last field of the
      // row.
      len = appendf(buf, size, len, "%d\n%d\n%d\n%d\n", b.valid ? 1 : 0, b.prefers_openbios ? 1 : 0,
                    b.can_openbios ? 1 : 0, b.has_retail ? 1 : 0);
    }
    if (version == 5) {
      const AeLanSeatMemcard &m = g_lnch.lan_slot_memcard[i];
      len = appendf(buf, size, len, "%d\n%d\n%d\n", m.present ? 1 : 0, m.has_card ? 1 : 0, m.share ? 1 : 0);
    }
  }
  return len;
}

namespace {

// The four header fields common to versions 2 to 5; false when one lacks
// its line feed.
bool read_update_header(AeLanLines &r, AeLanLobbyState *s) {
  std::string l[4];
  for (auto &x : l)
    if (!r.next(&x, 64)) return false;
  s->slots = ae_np_clamp((int)ae_np_lan_strtol(l[0]), 2, 8);
  s->host_seat = (int)ae_np_lan_strtol(l[1]);
  // The host seat later indexes the seat arrays, so one outside the slot count falls back to 0.
  if (s->host_seat < 0 || s->host_seat >= s->slots) s->host_seat = 0;
  s->started = ae_np_lan_strtol(l[2]) != 0;
  s->session_id = read_session(l[3]);
  // The state passed in starts as a copy of the old room; without this, players who left would
  // remain in seats the datagram does not fill.
  for (int i = 0; i < AE_LAN_MAX_SEATS; i++) {
    s->seat_names[i].clear();
    s->seat_ids[i].clear();
  }
  return true;
}

}  // namespace

int ae_np_lan_parse_velq2_update(const char *body, AeLanLobbyState *state) {
  if (!body || !state) return -1;
  AeLanLines r{body};
  // Work happens on a copy, so a failed parse leaves the caller's room as it was. The lobby name,
  // endpoint and password are not in the datagram and carry over from it.
  AeLanLobbyState s = *state;
  if (!read_update_header(r, &s)) return -1;
  for (int i = 0; i < s.slots; i++) {
    std::string name;
    const bool lf = r.next(&name, 1024);
    s.seat_names[i] = ae_np_lan_clean_field(name.c_str(), AE_LAN_NAME_MAX);
    // A short name list is accepted in this version: the remaining seats stay empty. There are no
    // ids, so those stay cleared.
    if (!lf) break;
  }
  ae_np_lan_sync_legacy_names(s);
  *state = std::move(s);
  return 0;
}

int ae_np_lan_parse_velq3_update(const char *body, AeLanLobbyState *state) {
  if (!body || !state) return -1;
  AeLanLines r{body};
  AeLanLobbyState s = *state;
  if (!read_update_header(r, &s)) return -1;
  for (int i = 0; i < s.slots; i++) {
    std::string id, name;
    if (!r.next(&id, 1024)) return -1;
    const bool lf = r.next(&name, 1024);
    s.seat_ids[i] = ae_np_lan_clean_field(id.c_str(), AE_LAN_ID_MAX);
    s.seat_names[i] = ae_np_lan_clean_field(name.c_str(), AE_LAN_NAME_MAX);
    // Only the very last name may go without its line feed; a break anywhere earlier rejects the
    // update.
    if (!lf && i + 1 < s.slots) return -1;
  }
  ae_np_lan_sync_legacy_names(s);
  *state = std::move(s);
  return 0;
}

int ae_np_lan_parse_velq45_update(int version, const char *body, AeLanLobbyState *state, int *guest_memcard) {
  if (!body || !state || (version != 4 && version != 5)) return -1;
  AeLanLines r{body};
  AeLanLobbyState s = *state;
  if (!read_update_header(r, &s)) return -1;
  int gmc = 0;
  if (version == 5) {
    std::string x;
    if (!r.next(&x, 64)) return -1;
    gmc = ae_np_lan_strtol(x) != 0;
  }
  for (int i = 0; i < 8; i++) {
    ae_np_lan_bios_row_reset(i);
    if (version == 5) ae_np_lan_memcard_row_clear(i);
  }
  // Version 4 has four BIOS flags per seat; version 5 adds three for the memory card. Every one of
  // these lines needs its line feed, the last included.
  const int flags = version == 4 ? 4 : 7;
  // Rows are kept only when the whole datagram reads.
  AeLanSeatBios bios[8];
  AeLanSeatMemcard mc[8];
  memcpy(bios, g_lnch.lan_slot_bios, sizeof bios);
  memcpy(mc, g_lnch.lan_slot_memcard, sizeof mc);
  for (int i = 0; i < s.slots; i++) {
    std::string id, name, f[7];
    if (!r.next(&id, 1024) || !r.next(&name, 1024)) return -1;
    for (int k = 0; k < flags; k++)
      if (!r.next(&f[k], 64)) return -1;
    s.seat_ids[i] = ae_np_lan_clean_field(id.c_str(), AE_LAN_ID_MAX);
    s.seat_names[i] = ae_np_lan_clean_field(name.c_str(), AE_LAN_NAME_MAX);
    // A first flag of 0 means the seat has no row, so the reset row copied above stays in place.
    if (ae_np_lan_strtol(f[0]))
      bios[i] = AeLanSeatBios{1, ae_np_lan_strtol(f[1]) != 0, ae_np_lan_strtol(f[2]) != 0, ae_np_lan_strtol(f[3]) != 0, 0};
    if (version == 5 && ae_np_lan_strtol(f[4]))
      mc[i] = AeLanSeatMemcard{1, ae_np_lan_strtol(f[5]) != 0, ae_np_lan_strtol(f[6]) != 0};
  }
  memcpy(g_lnch.lan_slot_bios, bios, sizeof bios);
  memcpy(g_lnch.lan_slot_memcard, mc, sizeof mc);
  ae_np_lan_sync_legacy_names(s);
  *state = std::move(s);
  // Version 4 has no such line and reports 0. The pointer may be null when the caller does not
  // need the value.
  if (guest_memcard) *guest_memcard = gmc;
  return 0;
}

int ae_np_lan_parse_velq1_update(const char *body, AeLanLobbyState *state) {
  if (!body || !state) return -1;
  AeLanLines r{body};
  std::string host, guest, hs, started;
  if (!r.next(&host, 1024) || !r.next(&guest, 1024) || !r.next(&hs, 64)) return -1;
  // The started line may be missing, which reads as not started.
  r.next(&started, 64);
  AeLanLobbyState s = *state;
  for (int i = 0; i < AE_LAN_MAX_SEATS; i++) {
    s.seat_names[i].clear();
    s.seat_ids[i].clear();
  }
  s.slots = 2;
  // Just two seats exist in this version, so the guest's is 1 - host_seat. With "1" on the third
  // line the host goes to seat 1 and the guest to seat 0.
  s.host_seat = hs == "1" ? 1 : 0;
  s.started = ae_np_lan_strtol(started) != 0;
  s.host_name = ae_np_lan_clean_field(host.c_str(), AE_LAN_NAME_MAX);
  s.seat_names[s.host_seat] = s.host_name;
  s.seat_names[1 - s.host_seat] = ae_np_lan_clean_field(guest.c_str(), AE_LAN_NAME_MAX);
  ae_np_lan_sync_legacy_names(s);
  *state = std::move(s);
  return 0;
}

std::string ae_np_lan_chat_clean(const char *text) {
  std::string out;
  if (!text) return out;
  // Stops at 255 bytes, which leaves room for the terminator in the 256-byte text of a chat entry.
  // Line breaks become blanks, so a chat text stays on one line.
  for (const char *p = text; *p && out.size() < 255; p++) {
    const unsigned char c = (unsigned char)*p;
    if (c == '\r' || c == '\n')
      out += ' ';
    else if (c >= 0x20)
      out += (char)c;
  }
  return out;
}
