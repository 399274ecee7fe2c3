/*
 * Carries out the lobby page's operations by picking one of three backends: the room this launcher
 * hosts, the LAN room it joined, or the online client. LAN answers are read afresh from the room
 * state through ae_np_read_lan_state on every call, while g_lnch holds only the role flags, this
 * player's seat and the socket. Creating or leaving always ends the earlier role first, and
 * farewell datagrams go out before the socket closes. The guest card switch and the memory card
 * offer also push an UPDATE, so the other seats see the change.
 */
#include "lobby/lan/lan_host.h"

#include <stdio.h>
#include <string.h>

#include "lobby/lan/lan_discovery.h"
#include "lobby/lan/lan_join.h"
#include "lobby/lan/lan_seats.h"
#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_socket.h"
#include "lobby/lan/lan_start_wait.h"
#include "lobby/lan/lan_wire.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "lobby/lan/netplay_settings_ops.h"
#include "lobby/online/psx_lobby.h"
#include "net/vosk_address.h"
#include "net/vosk_platform.h"

namespace {

// Tries three ways to find this guest in the file: by player id, then by the remembered seat if it
// lies within the room and is not the host's, and last by display name. The result can be -1, so
// the caller checks the range before it indexes.
int local_file_guest_seat(const AeLanLobbyState &s) {
  const int by_id = ae_np_lan_find_slot_by_id(s, ae_np_lan_local_player_id());
  if (by_id >= 0) return by_id;
  if (g_lnch.lan_my_slot >= 0 && g_lnch.lan_my_slot < s.slots && g_lnch.lan_my_slot != s.host_seat)
    return g_lnch.lan_my_slot;
  return ae_np_lan_find_guest_slot_by_name(s, ae_np_lan_local_display_name().c_str());
}

}  // namespace

void ae_np_lan_close_hosted_room() {
  // The KICKs need both the peer table and the open socket, so they go out before
  // ae_np_lan_forget_room and ae_np_lan_udp_close below.
  for (int i = 0; i < 8; i++)
    if (g_lnch.lan_peer_ok[i]) ae_np_lan_udp_sendto(g_lnch.lan_peers[i], "VELQ1 KICK\n");
  ae_np_lan_remove_own_file();
  g_lnch.hosting_lan = false;
  ae_np_lan_forget_room();
  ae_np_lan_udp_close();
}

// Sends nothing, so a guest that wants to say goodbye must send its LEAVE first. hosting_lan is
// left alone.
void ae_np_lan_drop_guest_role() {
  ae_np_lan_udp_close();
  g_lnch.joined_lan = false;
  g_lnch.remote_lan = false;
  g_lnch.remote_lan_state = AeLanLobbyState{};
  g_lnch.lan_endpoint.clear();
}

int ae_np_create(void *, const char *name, char *bind, const char *password, const void *, int lan, int max_slots) {
  // The request is raised to 2 and then cut to what the game supports, itself held to 2..3. For
  // example, max_slots 8 with a two-player game gives 2 seats, and max_slots 0 gives 2 as well.
  int seats = max_slots < 2 ? 2 : max_slots;
  const int cap = ae_np_clamp(g_lnch.game_players, 2, 3);
  if (seats > cap) seats = cap;
  g_lnch.host_max_slots = seats;
  char text[96];
  snprintf(text, sizeof text, "%s", bind && *bind ? bind : "0.0.0.0:7777");
  const int port = ae_np_lan_endpoint_port(text);
  // A pending join would otherwise finish later in the pump and turn this launcher into a guest of
  // another room.
  ae_np_lan_join_cancel();
  if (!lan) {
    // An online room may move to another free port, and the caller learns the one chosen through
    // `bind`. A LAN room below keeps exactly the requested port and fails with -4 if it is taken.
    const int free_port = vosk_udp_find_free_port((uint32_t)port, 32);
    if (free_port < 0) return -4;
    if (free_port != port) {
      char host[64];
      if (!ae_np_lan_endpoint_host(text, host)) {
        // Only text with no host part, such as ":7777", falls back to the wildcard address. A host
        // part that cannot be parsed is an error.
        if (text[0] && text[0] != ':') return -4;
        snprintf(host, sizeof host, "0.0.0.0");
      }
      snprintf(text, sizeof text, "%s:%d", host, free_port);
    }
    if (bind) snprintf(bind, 96, "%s", text);
    if (g_lnch.hosting_lan) ae_np_lan_close_hosted_room();
    ae_np_lan_udp_close();
    g_lnch.remote_lan_state = AeLanLobbyState{};
    g_lnch.hosting_lan = g_lnch.joined_lan = g_lnch.remote_lan = false;
    g_lnch.lan_endpoint.clear();
    psx_lobby_set_max_slots(seats);
    PsxLobbyMatchCaps caps;
    psx_lobby_match_caps_defaults(&caps);
    ae_np_caps_apply_rules(&caps);
    return psx_lobby_create(name && *name ? name : "Netplay Lobby", g_lnch.netplay_game_name, psx_lobby_game_version(),
                            password ? password : "", text, &caps);
  }
  if (psx_lobby_in_lobby()) psx_lobby_leave();
  // A new room replaces whatever LAN role this launcher had.
  if (g_lnch.hosting_lan) ae_np_lan_close_hosted_room();
  // ae_np_leave tells the old host or clears the seat in the old file, so it must run while the
  // guest flags and the socket still exist.
  if (g_lnch.joined_lan) ae_np_leave(nullptr);
  ae_np_lan_udp_close();
  g_lnch.remote_lan = false;
  g_lnch.remote_lan_state = AeLanLobbyState{};
  g_lnch.lan_my_slot = 0;
  AeLanLobbyState s;
  s.lobby_name = ae_np_lan_clean_field(name && *name ? name : "LAN Lobby", AE_LAN_NAME_MAX);
  s.game_name = ae_np_lan_clean_field(g_lnch.netplay_game_name[0] ? g_lnch.netplay_game_name : "PSX", AE_LAN_NAME_MAX);
  s.endpoint = ae_np_lan_clean_field(text, 95);
  const std::string dn = ae_np_lan_clean_field(psx_lobby_display_name(), AE_LAN_NAME_MAX);
  s.host_name = dn.empty() ? "Host" : dn;
  s.password = ae_np_lan_clean_field(password ? password : "", 255);
  s.slots = seats;
  s.seat_names[0] = s.host_name;
  s.seat_ids[0] = ae_np_lan_local_player_id();
  const bool was_hosting = g_lnch.hosting_lan, was_joined = g_lnch.joined_lan;
  ae_np_lan_forget_room();
  g_lnch.hosting_lan = true;  // the file written below is this process's own
  // Without random bytes the instance stays 0, which discovery reads as unknown and then keys the
  // row by endpoint.
  if (vosk_os_random_bytes(&g_lnch.lan_instance_id, sizeof g_lnch.lan_instance_id) != 0) g_lnch.lan_instance_id = 0;
  g_lnch.joined_lan = false;
  // The checks run left to right, so the state file is written only once the port is free and the
  // socket open. A room that cannot listen therefore never gets a file.
  if (!vosk_udp_port_available((uint32_t)port) || !ae_np_lan_udp_ensure(true, port) || !ae_np_write_lan_state(s)) {
    ae_np_lan_udp_close();
    g_lnch.hosting_lan = was_hosting;
    g_lnch.joined_lan = was_joined;
    return -4;
  }
  g_lnch.lan_endpoint = s.endpoint;
  ae_np_lan_reset_seat_rows();
  ae_np_lan_sync_local_slot_bios();
  ae_np_lan_sync_local_slot_memcard();
  ae_np_lan_hook_atexit();
  if (bind) snprintf(bind, 96, "%s", s.endpoint.c_str());
  return 0;
}

// Changes only the state passed in, and the caller must write it. A known id keeps its seat and is
// only renamed, so repeated JOINs do not use up seats. With 3 slots, host seat 0 and seat 1 taken,
// a new id gets seat 2, and the next new id gets -1.
int ae_np_lan_seat_guest(AeLanLobbyState &s, const char *player_id, const char *name) {
  if (!player_id || !*player_id || s.slots <= 0) return -1;
  const int had = ae_np_lan_find_slot_by_id(s, player_id);
  if (had >= 0) {
    if (had == s.host_seat) return -1;
    s.seat_names[had] = ae_np_lan_unique_display_name(s, name, had);
    return had;
  }
  const int n = s.slots < AE_LAN_MAX_SEATS ? s.slots : AE_LAN_MAX_SEATS;
  for (int i = 0; i < n; i++)
    if (i != s.host_seat && s.seat_names[i].empty()) {
      s.seat_ids[i] = player_id;
      s.seat_names[i] = ae_np_lan_unique_display_name(s, name, -1);
      return i;
    }
  return -1;
}

int ae_np_leave(void *) {
  ae_np_lan_join_cancel();
  if (g_lnch.hosting_lan) {
    ae_np_lan_close_hosted_room();
  } else if (g_lnch.joined_lan && g_lnch.remote_lan) {
    // A remote guest cannot edit the host's file, so it asks by datagram. This must come before
    // ae_np_lan_drop_guest_role, which closes the socket and clears the endpoint.
    char buf[160];
    snprintf(buf, sizeof buf, "VELQ3 LEAVE\n%s\n", ae_np_lan_local_player_id());
    ae_np_lan_send_to_host(buf);
  } else if (g_lnch.joined_lan) {
    // A guest on the host's own machine frees its seat by editing the shared file directly.
    // Clearing started as well takes back a start that counted on this player.
    AeLanLobbyState s;
    if (ae_np_read_lan_state(&s)) {
      const int seat = local_file_guest_seat(s);
      if (seat >= 0 && seat < AE_LAN_MAX_SEATS) {
        s.seat_names[seat].clear();
        s.seat_ids[seat].clear();
      }
      s.started = false;
      ae_np_write_lan_state(s);
    }
  }
  ae_np_lan_drop_guest_role();
  g_lnch.lan_my_slot = -1;
  ae_np_lan_swap_reset();
  g_lnch.pending_direct_launch = PelmoraLauncherCNetplayLaunch{};
  g_lnch.lan_start_wait = AeLanStartWait{};
  return psx_lobby_leave();
}

int ae_np_in_lobby(void *) {
  // For a guest seated through the file, this poll also keeps lan_my_slot current, since the host
  // may have moved the seat. When no seat is found the slot becomes -1, and the function still
  // returns 1.
  if (g_lnch.joined_lan && !g_lnch.remote_lan) {
    AeLanLobbyState s;
    int seat = -1;
    if (ae_np_read_lan_state(&s)) {
      seat = ae_np_lan_find_slot_by_id(s, ae_np_lan_local_player_id());
      if (seat == s.host_seat) seat = -1;
      if (seat < 0 && g_lnch.lan_my_slot >= 0 && g_lnch.lan_my_slot < s.slots && g_lnch.lan_my_slot != s.host_seat &&
          !s.seat_names[g_lnch.lan_my_slot].empty())
        seat = g_lnch.lan_my_slot;
      if (seat < 0) seat = ae_np_lan_find_guest_slot_by_name(s, ae_np_lan_local_display_name().c_str());
    }
    g_lnch.lan_my_slot = seat;
  }
  if (g_lnch.hosting_lan) {
    AeLanLobbyState s;
    return ae_np_read_lan_state(&s) ? 1 : 0;
  }
  if (g_lnch.joined_lan) return 1;
  return psx_lobby_in_lobby();
}

int ae_np_member_count(void *) {
  if (g_lnch.hosting_lan || g_lnch.joined_lan) {
    AeLanLobbyState s;
    // An unreadable state counts as one member, this player, and the result never drops below 1
    // inside a lobby.
    if (!ae_np_read_lan_state(&s)) return 1;
    int n = 0;
    for (int i = 0; i < s.slots; i++) n += !s.seat_names[i].empty();
    return n < 1 ? 1 : n;
  }
  const int n = psx_lobby_member_count();
  return psx_lobby_in_lobby() && n < 1 ? 1 : n;
}

int ae_np_member_get(void *, int n, PelmoraLauncherCNetplayMember *out) {
  if (!out || n < 0) return 0;
  if (g_lnch.hosting_lan || g_lnch.joined_lan) {
    AeLanLobbyState s;
    if (!ae_np_read_lan_state(&s)) return 0;
    const int local = g_lnch.hosting_lan ? s.host_seat : g_lnch.lan_my_slot;
    for (int i = 0, k = 0; i < s.slots; i++) {
      if (s.seat_names[i].empty()) continue;
      // n counts occupied seats, not seat numbers. With seats 0 and 2 taken, n = 1 passes seat 0,
      // skips empty seat 1 and returns seat 2.
      if (k++ != n) continue;
      memset(out, 0, sizeof *out);
      out->seat = i;
      snprintf(out->name, sizeof out->name, "%s", s.seat_names[i].c_str());
      out->ready = 1;
      out->is_host = i == s.host_seat;
      out->latency_ms = -1;
      out->is_local = i == local;
      if (out->is_local) {
        ae_np_lan_refresh_local_bios_row(i);
        ae_np_lan_sync_local_slot_memcard();
      }
      const AeLanSeatBios &b = g_lnch.lan_slot_bios[i];
      out->bios_known = b.valid;
      out->bios_has_retail = b.has_retail;
      out->bios_prefers_openbios = b.prefers_openbios;
      const AeLanSeatMemcard &m = g_lnch.lan_slot_memcard[i];
      out->memcard_known = m.present;
      out->memcard_has_card = m.has_card;
      out->memcard_share = m.share;
      return 1;
    }
    return 0;
  }
  PsxLobbyMember m;
  if (!psx_lobby_member_get(n, &m)) return 0;
  memset(out, 0, sizeof *out);
  out->seat = m.seat;
  snprintf(out->name, sizeof out->name, "%s", m.display_name);
  snprintf(out->account, sizeof out->account, "%s", m.account);
  out->ready = m.ready;
  out->bios_known = m.has_bios_offer;
  out->bios_has_retail = m.can_scph1001;
  out->bios_prefers_openbios = m.prefers_openbios;
  out->is_spectator = m.spectator;
  out->memcard_known = m.has_memcard_offer;
  out->memcard_has_card = m.has_card;
  out->memcard_share = m.share;
  snprintf(out->country, sizeof out->country, "%s", m.country);
  const char *host = psx_lobby_host_player_id();
  // If either id is missing, whoever sits in seat 0 is shown as the host.
  out->is_host = host && *host && m.player_id[0] ? strcmp(host, m.player_id) == 0 : m.seat == 0;
  out->is_local = strcmp(m.player_id, psx_lobby_player_id()) == 0;
  out->latency_ms = psx_lobby_member_latency_ms(m.seat);
  return 1;
}

int ae_np_lobby_max_slots(void *) {
  if (g_lnch.hosting_lan || g_lnch.joined_lan) {
    AeLanLobbyState s;
    if (ae_np_read_lan_state(&s) && s.slots >= 2) return s.slots;
    return g_lnch.host_max_slots >= 2 ? g_lnch.host_max_slots : 0;
  }
  if (!psx_lobby_in_lobby()) return 0;
  const PsxLobbyJoinInfo *j = psx_lobby_join_info();
  if (j && j->max_slots > 1) return j->max_slots;
  return g_lnch.host_max_slots > 1 ? g_lnch.host_max_slots : 0;
}

int ae_np_memcard_offer_set(void *, int has_card, int share) {
  // A negative share means "unchanged" and keeps the stored choice, so a caller can report
  // has_card alone.
  PsxLobbyMemcardOffer o{1, has_card != 0, share < 0 ? g_lnch.memcard_offer.share : share != 0};
  // Compared before the stored offer is replaced. An equal offer still reaches the online client
  // but sends no LAN traffic, which lets the page repeat the call freely.
  const bool same = g_lnch.memcard_offer.present && g_lnch.memcard_offer.has_card == o.has_card &&
                    g_lnch.memcard_offer.share == o.share;
  g_lnch.memcard_offer = o;
  psx_lobby_set_memcard_offer(&o);
  if (same) return 0;
  if (g_lnch.hosting_lan) {
    ae_np_lan_sync_local_slot_memcard();
    AeLanLobbyState s;
    if (ae_np_read_lan_state(&s)) ae_np_lan_send_update_to_peers(s);
  } else if (g_lnch.joined_lan) {
    ae_np_lan_sync_local_slot_memcard();
    ae_np_lan_send_memcard_offer_to_host();
  } else if (psx_lobby_in_lobby()) {
    psx_lobby_set_ready(1);
  }
  return 0;
}

int ae_np_guest_memcard_set(void *, int on) {
  // Whether guests get a memory card is the host's decision, so LAN guests and online members who
  // are not host are refused with -1.
  if (g_lnch.joined_lan) return -1;
  if (g_lnch.hosting_lan) {
    g_lnch.guest_memcard = on != 0;
    AeLanLobbyState s;
    if (ae_np_read_lan_state(&s)) ae_np_lan_send_update_to_peers(s);
    return 0;
  }
  if (psx_lobby_in_lobby() && !psx_lobby_is_host()) return -1;
  g_lnch.guest_memcard = on != 0;
  return 0;
}
