/*
 * Answers the launcher's table by choosing between the LAN state in g_lnch and the online lobby
 * client. lan_role and online_room make that choice, and LAN is tested first, so a LAN room hides
 * whatever the online client reports. ae_np_pump drives both sides once per frame and finishes by
 * resending changed offers through the ready message. Chat calls share a ring in g_lnch that
 * chat_seat_check empties whenever the player enters or leaves a room.
 */
#include "frontend/netplay_online_ops.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "lobby/lan/lan_discovery.h"
#include "lobby/lan/lan_join.h"
#include "lobby/lan/lan_socket.h"
#include "frontend/lan/lan_start.h"
#include "lobby/lan/lan_state.h"
#include "lobby/lan/lan_wire.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "frontend/netplay_identity.h"
#include "frontend/psx_launcher_adapter.h"
#include "launcher/launcher_network_settings.h"
#include "launcher/launcher_text.h"
#include "lobby/online/psx_lobby.h"
#include "net/vosk_account.h"
#include "net/vosk_address.h"
#include "net/vosk_public_ip.h"

namespace {

// Seated state at the last chat_seat_check; a difference from the present state marks an entry or
// exit.
bool g_chat_was_seated = false;

/* The offers the last ready message of this room carried. */
struct SentOffers {
  // False until resend_offers has sent once, which makes any first BIOS offer count as changed.
  bool bios_sent = false;
  PsxLobbyBiosOffer bios{};
  PsxLobbyMemcardOffer memcard{};
};
SentOffers g_sent;

bool bios_choice_changed(const PsxLobbyBiosOffer &now) {
  const PsxLobbyBiosOffer &was = g_sent.bios;
  return !g_sent.bios_sent || now.can_openbios != was.can_openbios || now.can_scph1001 != was.can_scph1001 ||
         now.prefers_openbios != was.prefers_openbios;
}

bool memcard_changed(const PsxLobbyMemcardOffer &now) {
  // An offer that is not present never counts as a change, whatever its other fields hold.
  return now.present && (now.has_card != g_sent.memcard.has_card || now.share != g_sent.memcard.share);
}

/* In an online room the offers ride on the ready message: a changed offer,
   or a player not marked ready, sends it again. */
void resend_offers() {
  // The refresh comes before the read so the comparison sees the present BIOS choice. Both offers
  // are copied, so what is recorded in g_sent is what was compared.
  ae_np_refresh_bios_offer(nullptr);
  const PsxLobbyBiosOffer bios = *psx_lobby_bios_offer();
  const PsxLobbyMemcardOffer memcard = *psx_lobby_memcard_offer();
  // Without this test the ready message would go out on every frame spent in an online room.
  if (!bios_choice_changed(bios) && !memcard_changed(memcard) && psx_lobby_local_ready()) return;
  psx_lobby_set_ready(1);
  g_sent = SentOffers{true, bios, memcard};
}

bool lan_role() {
  return g_lnch.hosting_lan || g_lnch.joined_lan;
}

/* The room's spectator answers exist only in an online room. */
bool online_room() {
  return !lan_role() && psx_lobby_in_lobby();
}

/* Entering or leaving a room starts the LAN chat ring afresh. */
void chat_seat_check() {
  const bool seated = lan_role() || psx_lobby_in_lobby();
  if (seated == g_chat_was_seated) return;
  g_lnch.lan_chat_head = g_lnch.lan_chat_count = 0;
  // Numbering continues past the old room's lines: with lan_chat_seq at 7 the base becomes 8, so
  // index 0 reads as seq 8 and index 1 as seq 9.
  g_lnch.lan_chat_seq_base = g_lnch.lan_chat_seq + 1;
  g_chat_was_seated = seated;
}

// Expects `m` zeroed by the caller. The safe_copy calls are bounded by each destination field's
// size.
void copy_line(const PsxLobbyChatLine &l, PelmoraLauncherCNetplayChatMessage *m) {
  safe_copy(m->from, sizeof m->from, l.from_name);
  safe_copy(m->mid, sizeof m->mid, l.mid);
  safe_copy(m->from_account, sizeof m->from_account, l.from_account);
  safe_copy(m->text, sizeof m->text, l.text);
  m->mine = l.own;
  m->system = l.system;
  m->seq = l.seq;
}

void identify() {
  psx_lobby_set_game_identity(g_lnch.netplay_game_name, psx_lobby_game_version());
  {
    // The session fingerprint is read under its lock, held just for this call.
    std::lock_guard<std::mutex> hold(g_session_disc_lock);
    psx_lobby_set_disc_fp(g_session_disc_fp.c_str());
  }
  psx_lobby_set_max_slots(g_lnch.game_players);
}

}  // namespace

int ae_np_connect(void *) {
  identify();
  const int rc = psx_lobby_connect(ae_np_default_url(nullptr));
  // The identity is set on both sides of the connect call, and the result returned is the
  // connect's own.
  identify();
  return rc;
}

int ae_np_connected(void *) {
  return psx_lobby_connected();
}

int ae_np_connecting(void *) {
  return psx_lobby_connecting();
}

void ae_np_pump(void *) {
  // Runs each frame but reaches the account client's init only when the stored address has
  // changed.
  ae_np_account_sync();
  vosk_account_pump();
  const char *handle = vosk_account_handle();
  // The comparison avoids setting the same name every frame. The handle goes straight to the lobby
  // client and not through ae_np_set_player_name, so the name saved in the settings file is not
  // replaced by it.
  if (vosk_account_state() == VOSK_ACCOUNT_SIGNED_IN && handle[0] && std::strcmp(handle, psx_lobby_display_name()) != 0)
    psx_lobby_set_display_name(handle);
  psx_lobby_pump();
  // A negative socket means no LAN browsing is open.
  if (g_lan_browse_sock >= 0) ae_np_lan_browse_pump();
  ae_np_lan_join_pump();
  ae_np_lan_udp_pump();
  // Comes after the lobby pump, so the room and ready state tested are the ones that pump left.
  if (online_room()) resend_offers();
}

int ae_np_is_host(void *) {
  if (g_lnch.hosting_lan) return 1;
  if (g_lnch.joined_lan) return 0;
  return psx_lobby_is_host();
}

int ae_np_local_ready(void *) {
  return psx_lobby_local_ready();
}

int ae_np_all_ready(void *) {
  return psx_lobby_all_ready();
}

int ae_np_set_ready(void *, int ready) {
  // The ready message carries the offers, so they are refreshed before it is sent; withdrawing
  // ready needs no refresh.
  if (ready) ae_np_refresh_bios_offer(nullptr);
  return psx_lobby_set_ready(ready);
}

const char *ae_np_last_error(void *) {
  const PsxLobbyJoinInfo *j = psx_lobby_join_info();
  // An empty text becomes null, so callers have one test for no error.
  return j && j->last_error[0] ? j->last_error : nullptr;
}

void ae_np_clear_last_error(void *) {
  psx_lobby_set_last_error("");
}

// `index` counts usable addresses, not enumerated ones. If the list is loopback, A, B, then index
// 0 gives A and index 1 gives B. The row is cleared first, so it is blank when 0 is returned for
// an index past the end.
int ae_np_local_address_get(void *, int index, PelmoraLauncherCNetplayLocalAddress *row) {
  if (!row || index < 0) return 0;
  std::memset(row, 0, sizeof *row);
  VoskIpv4Candidate c[16];
  const int n = vosk_ipv4_enumerate(c, 16);
  int seen = 0;
  // Bounded by the array as well as by `n`; a zero or negative count runs no pass.
  for (int i = 0; i < n && i < 16; i++) {
    if (!c[i].address[0] || std::strncmp(c[i].address, "127.", 4) == 0 || std::strcmp(c[i].address, "0.0.0.0") == 0)
      continue;
    // `seen` grows for usable entries alone, since the skipped ones have already continued.
    if (seen++ != index) continue;
    safe_copy(row->address, sizeof row->address, c[i].address);
    safe_copy(row->interface_name, sizeof row->interface_name, c[i].name);
    return 1;
  }
  return 0;
}

int ae_np_local_ip(void *, char *buffer, size_t size) {
  if (!buffer || !size) return 0;
  PelmoraLauncherCNetplayLocalAddress row;
  if (ae_np_local_address_get(nullptr, 0, &row)) {
    safe_copy(buffer, size, row.address);
    return 1;
  }
  // The buffer gets displayable text even on failure; the 0 tells the caller it is no address.
  safe_copy(buffer, size, "Unavailable");
  return 0;
}

int ae_np_external_ip(void *, char *buffer, size_t size) {
  if (!buffer || !size) return 0;
  // Zeroed so that ip_echo is empty when there is no settings path to read.
  LauncherNetworkSettings s{};
  char path[1024];
  if (launcher_network_settings_path(path, sizeof path) == 0) launcher_network_settings_read(path, &s);
  return vosk_public_ip_fetch(s.ip_echo, buffer, size);
}

int ae_np_chat_send(void *, const char *text) {
  chat_seat_check();
  const std::string clean = ae_np_lan_chat_clean(text);
  // Tested after cleaning, so text that cleans down to nothing is refused with -1 and not sent.
  if (clean.empty()) return -1;
  if (lan_role()) return ae_np_lan_chat_send(clean.c_str());
  return psx_lobby_send_chat(clean.c_str());
}

int ae_np_chat_count(void *) {
  // The count also does the reset on a room change. ae_np_chat_get does not, so ask for the count
  // before reading lines by index.
  chat_seat_check();
  return lan_role() ? g_lnch.lan_chat_count : psx_lobby_chat_count();
}

int ae_np_chat_get(void *, int index, PelmoraLauncherCNetplayChatMessage *m) {
  if (!m) return 0;
  // Clearing first leaves the message id and account empty for LAN lines, which fill neither.
  std::memset(m, 0, sizeof *m);
  if (lan_role()) {
    if (index < 0 || index >= g_lnch.lan_chat_count) return 0;
    // Index 0 is the line at the head, and the modulo wraps: with the head on the last slot, index
    // 1 reads slot 0.
    const AeLanChatEntry &e = g_lnch.lan_chat[(g_lnch.lan_chat_head + index) % AE_LAN_CHAT_LINES];
    safe_copy(m->from, sizeof m->from, e.name);
    safe_copy(m->text, sizeof m->text, e.text);
    m->system = e.system;
    // Compared by player id, so two players with the same name are told apart.
    m->mine = std::strcmp(e.player_id, ae_np_lan_local_player_id()) == 0;
    m->seq = index + g_lnch.lan_chat_seq_base;
    return 1;
  }
  PsxLobbyChatLine l;
  if (!psx_lobby_chat_get(index, &l)) return 0;
  copy_line(l, m);
  return 1;
}

int ae_np_online_count(void *) {
  return psx_lobby_connected() ? psx_lobby_online_count() : 0;
}

int ae_np_online_get(void *, int index, PelmoraLauncherCNetplayOnlinePlayer *p) {
  if (!p) return 0;
  std::memset(p, 0, sizeof *p);
  PsxLobbyOnlinePlayer o;
  if (!psx_lobby_online_get(index, &o)) return 0;
  safe_copy(p->name, sizeof p->name, o.display_name);
  safe_copy(p->account, sizeof p->account, o.account);
  safe_copy(p->country, sizeof p->country, o.country);
  safe_copy(p->lobby_name, sizeof p->lobby_name, o.lobby_name);
  p->in_lobby = o.lobby_id[0] != 0;
  p->hosting = o.hosting;
  const char *me = psx_lobby_player_id();
  // The tag is matched as a prefix: tag "ab12" matches own id "ab12cd". The empty-tag test matters
  // because comparing zero characters would match everyone.
  p->is_self = me && *me && o.tag[0] && std::strncmp(me, o.tag, std::strlen(o.tag)) == 0;
  return 1;
}

int ae_np_server_chat_send(void *, const char *text) {
  // Server chat needs the online connection and is closed in a LAN role even while connected.
  if (lan_role() || !psx_lobby_connected()) return -1;
  const std::string clean = ae_np_lan_chat_clean(text);
  if (clean.empty()) return -1;
  return psx_lobby_send_server_chat(clean.c_str());
}

int ae_np_server_chat_count(void *) {
  return lan_role() ? 0 : psx_lobby_server_chat_count();
}

int ae_np_server_chat_get(void *, int index, PelmoraLauncherCNetplayChatMessage *m) {
  if (!m) return 0;
  std::memset(m, 0, sizeof *m);
  PsxLobbyChatLine l;
  if (!psx_lobby_server_chat_get(index, &l)) return 0;
  copy_line(l, m);
  // copy_line has carried the system flag over; server chat lines are shown as ordinary ones.
  m->system = 0;
  return 1;
}

int ae_np_chat_report(void *, const char *const *message_ids, int count, const char *reason, const char *note) {
  return lan_role() ? -1 : psx_lobby_report_chat(message_ids, count, reason, note);
}

int ae_np_set_blocks(void *, const char *accounts) {
  // A null list is sent as an empty one.
  return lan_role() ? -1 : psx_lobby_set_blocks(accounts ? accounts : "");
}

int ae_np_list_scope_set(void *, int scope) {
  // Just stores the scope; no list is requested here.
  g_lnch.list_scope = scope;
  return 0;
}

int ae_np_allow_spectators_get(void *) {
  return psx_lobby_allow_spectators_pref();
}

int ae_np_allow_spectators_set(void *, int on) {
  if (lan_role()) return -1;
  psx_lobby_set_allow_spectators(on);
  return 0;
}

int ae_np_lobby_allow_spectators(void *) {
  return online_room() ? psx_lobby_allow_spectators() : 0;
}

int ae_np_lobby_max_spectators(void *) {
  return online_room() ? psx_lobby_max_spectators() : 0;
}

int ae_np_lobby_spectator_count(void *) {
  return online_room() ? psx_lobby_spectator_count() : 0;
}

int ae_np_local_is_spectator(void *) {
  return online_room() ? psx_lobby_local_is_spectator() : 0;
}

int ae_np_spectator_slot(void *, int index) {
  // Outside an online room the answer is -1, because 0 could be read as a seat number.
  return online_room() ? psx_lobby_spectator_slot(index) : -1;
}

int ae_np_host_can_spectate(void *) {
  return online_room() && psx_lobby_is_host() ? 1 : 0;
}
