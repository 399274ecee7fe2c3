/* Automatch record, its server ops and the latency ping to the server's
   probe endpoint. */
#include "lobby/online/psx_lobby_automatch.h"

#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "lobby/online/psx_lobby_internal.h"
#include "net/psx_lobby_json.h"
#include "net/vosk_platform.h"
#include "util/psx_log.h"

namespace {

// One record for the ruleset list, the queue entry with its offer, and the latency probe. `state`
// is 0 idle, 1 queued, 2 offer waiting for an answer, 3 offer accepted, 4 failed with the reason
// in `error`. clear_offer wipes the queue and offer part, while the rulesets, the probe target and
// rtt_ms outlive it.
struct PsxLobbyAutomatch {
  int rulesets_known;
  int rulesets_requested;
  int ruleset_count;
  PsxLobbyAutomatchRuleset rulesets[8];
  int state;
  char ticket_id[40];
  char match_id[40];
  int queued_secs;
  int pool;
  char error[160];
  PsxLobbyAutomatchMatch found;
  uint64_t deadline_ms;
  char probe_host[128];
  int probe_port;
  uint32_t probe_magic;
  int probe_type;
  int rtt_ms;
  uint32_t probe_nonce;
  uint64_t probe_sent_ms;
  int probe_fd;
  sockaddr_storage probe_addr;
  socklen_t probe_addr_len;
  // 1 once rtt_ms has been sent for this queue entry, either inside the queue request or as a
  // separate automatch_rtt.
  int rtt_reported;
  // 1 from sending a queue request until it is confirmed, refused or cleared. `state` does not say
  // queued during that time, so this flag is what blocks a second request and ties an error reply
  // to automatch.
  int queue_pending;
  int room;
};

PsxLobbyAutomatch g_am = [] {
  // 0 is a valid descriptor and a valid latency, so both fields use -1 for "none".
  PsxLobbyAutomatch a{};
  a.rtt_ms = -1;
  a.probe_fd = -1;
  a.probe_type = 200;
  return a;
}();

const char *tf(int v) { return v ? "true" : "false"; }

// Leaves the ticket and the offer fields alone; a caller that wants them gone runs clear_offer
// first.
void fail(const char *text) {
  g_am.state = 4;
  g_am.queue_pending = 0;
  copy_text(g_am.error, sizeof g_am.error, text);
  psx_log(PSX_LOG_INFO, "psx_lobby: automatch failed: %s\n", g_am.error);
}

// Back to idle, with the last `error` text kept. Since this sets the state to 0, it has to run
// before fail and not after it.
void clear_offer() {
  g_am.rtt_reported = 0;
  g_am.queue_pending = 0;
  g_am.ticket_id[0] = g_am.match_id[0] = '\0';
  memset(&g_am.found, 0, sizeof g_am.found);
  g_am.deadline_ms = 0;
  g_am.queued_secs = 0;
  g_am.pool = 0;
  g_am.state = 0;
}

// Zeroing probe_sent_ms is what allows probe_send to start another ping.
void probe_close() {
  if (g_am.probe_fd >= 0) close(g_am.probe_fd);
  g_am.probe_fd = -1;
  g_am.probe_sent_ms = 0;
}

void ingest_probe(const char *text) {
  const char *p = json_value_at(text, "probe");
  char obj[256];
  if (!p || !json_copy_object(p, obj, sizeof obj)) return;
  char ep[160];
  json_get_str(obj, "endpoint", ep, sizeof ep);
  // The last colon separates host and port, so "host:7000" gives "host" and 7000. Without a colon,
  // or with nothing after it, the earlier probe target stays in use.
  char *c = strrchr(ep, ':');
  if (!c || !c[1]) return;
  *c = '\0';
  copy_text(g_am.probe_host, sizeof g_am.probe_host, ep);
  g_am.probe_port = atoi(c + 1);
  g_am.probe_magic = (uint32_t)json_get_int(obj, "magic", 0);
  g_am.probe_type = (int)json_get_int(obj, "type", 200);
}

// At most one ping is in flight, because probe_sent_ms stays set until a reply or the time-out
// closes the probe. The early returns leave the record unchanged, so a later call can try again.
void probe_send() {
  if (!g_am.probe_host[0] || g_am.probe_port < 1 || g_am.probe_sent_ms) return;
  char port[16];
  snprintf(port, sizeof port, "%d", g_am.probe_port);
  addrinfo hints{}, *res = nullptr;
  hints.ai_socktype = SOCK_DGRAM;
  if (getaddrinfo(g_am.probe_host, port, &hints, &res) != 0 || !res) return;
  int fd = socket(res->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    freeaddrinfo(res);
    return;
  }
  /* The nonce proves the reply answers this ping: drawn from the system's
     random source, not from the clock. */
  uint32_t nonce = 0;
  if (vosk_os_random_bytes(&nonce, sizeof nonce) != 0) {
    close(fd);
    freeaddrinfo(res);
    return;
  }
  // Layout, low byte first: magic in bytes 0 to 3, type in 4 and 5, nonce in 6 to 9, then four
  // zero bytes. Type 200 goes out as C8 00.
  uint8_t d[14] = {0};
  uint16_t type = (uint16_t)(g_am.probe_type ? g_am.probe_type : 200);
  for (int i = 0; i < 4; i++) d[i] = (uint8_t)(g_am.probe_magic >> (8 * i));
  d[4] = (uint8_t)type;
  d[5] = (uint8_t)(type >> 8);
  for (int i = 0; i < 4; i++) d[6 + i] = (uint8_t)(nonce >> (8 * i));
  if (sendto(fd, d, sizeof d, 0, res->ai_addr, res->ai_addrlen) != (ssize_t)sizeof d) {
    close(fd);
    freeaddrinfo(res);
    return;
  }
  // Must come before the new values are stored, since it resets both probe_fd and probe_sent_ms.
  probe_close();
  g_am.probe_fd = fd;
  // The socket is not connected, so datagrams from other senders can reach it; the pump compares
  // each sender with this saved address.
  memcpy(&g_am.probe_addr, res->ai_addr, res->ai_addrlen);
  g_am.probe_addr_len = res->ai_addrlen;
  g_am.probe_nonce = nonce;
  g_am.probe_sent_ms = vosk_os_monotonic_ms();
  freeaddrinfo(res);
}

// For a latency that was not known when the queue request went out; a known one travels inside the
// request.
void queue_rtt() {
  char buf[64];
  snprintf(buf, sizeof buf, "{\"op\":\"automatch_rtt\",\"rtt_ms\":%d}", g_am.rtt_ms);
  queue_send(buf);
  g_am.rtt_reported = 1;
}

// Reads the pool of the first title only, which fits a queue request that names a single title. A
// message without a `titles` array keeps the previous count, and an empty array gives 0.
int first_pool(const char *text) {
  const char *t = json_value_at(text, "titles");
  if (!t || *t != '[') return g_am.pool;
  char obj[512];
  const char *p = t;
  if (!json_next_array_object(&p, obj, sizeof obj)) return 0;
  return (int)json_get_int(obj, "pool", 0);
}

void parse_rulesets(const char *text) {
  const char *p = json_value_at(text, "rulesets");
  if (!p || *p != '[') return;
  char obj[1024];
  while (g_am.ruleset_count < 8 && json_next_array_object(&p, obj, sizeof obj)) {
    PsxLobbyAutomatchRuleset &r = g_am.rulesets[g_am.ruleset_count];
    memset(&r, 0, sizeof r);
    json_get_str(obj, "id", r.id, sizeof r.id);
    json_get_str(obj, "label", r.label, sizeof r.label);
    json_get_str(obj, "caps_summary", r.caps_summary, sizeof r.caps_summary);
    json_get_str(obj, "game_version", r.game_version, sizeof r.game_version);
    r.max_slots = (int)json_get_int(obj, "max_slots", 2);
    // A row without an id is not counted, so the next row is written over it.
    if (r.id[0]) g_am.ruleset_count++;
  }
}

}  // namespace

// The probe target is kept, but rtt_ms returns to -1 so that the next ruleset reply or queue
// request measures again.
void automatch_reset(void) {
  clear_offer();
  probe_close();
  g_am.rulesets_known = g_am.rulesets_requested = 0;
  g_am.ruleset_count = 0;
  g_am.rtt_ms = -1;
  g_am.room = 0;
}

void automatch_on_joined(void) {
  // Taken before clear_offer, which would already have set the state to 0. A room joined from any
  // other state is an ordinary one.
  g_am.room = g_am.state == 2 || g_am.state == 3;
  clear_offer();
}

void automatch_on_room_left(void) {
  clear_offer();
  g_am.room = 0;
}

// Drains the non-blocking socket until a matching reply is found or a read fails, then checks the
// time-out. Datagrams that do not match are skipped and do not end the wait.
void automatch_pump_probe(void) {
  if (g_am.probe_fd < 0 || !g_am.probe_sent_ms) return;
  for (;;) {
    uint8_t d[64];
    sockaddr_storage from{};
    socklen_t fl = sizeof from;
    ssize_t n = recvfrom(g_am.probe_fd, d, sizeof d, 0, (sockaddr *)&from, &fl);
    if (n < 0) break;
    /* Only the probe endpoint's reply with our nonce counts. */
    if (fl != g_am.probe_addr_len || memcmp(&from, &g_am.probe_addr, fl) != 0) continue;
    // The nonce ends at byte 9, so anything shorter cannot be checked.
    if (n < 10) continue;
    uint32_t nonce = (uint32_t)d[6] | (uint32_t)d[7] << 8 | (uint32_t)d[8] << 16 | (uint32_t)d[9] << 24;
    if (nonce != g_am.probe_nonce) continue;
    uint64_t dt = vosk_os_monotonic_ms() - g_am.probe_sent_ms;
    // Capped at the time-out: a reply read only after 2350 ms counts as 2000.
    g_am.rtt_ms = dt > 2000 ? 2000 : (int)dt;
    psx_log(PSX_LOG_INFO, "psx_lobby: automatch probe %s:%d rtt=%d ms\n", g_am.probe_host, g_am.probe_port, g_am.rtt_ms);
    probe_close();
    // When the reply comes before the server has confirmed the queue entry, nothing is sent here;
    // the automatch_queued branch reports the value instead.
    if (g_am.state == 1 && !g_am.rtt_reported) queue_rtt();
    return;
  }
  // After a time-out rtt_ms is still -1, so a later probe_send may measure again.
  if (vosk_os_monotonic_ms() - g_am.probe_sent_ms > 2000) {
    psx_log(PSX_LOG_INFO, "psx_lobby: automatch probe timed out (%s:%d) -- queueing without a latency estimate\n",
            g_am.probe_host, g_am.probe_port);
    probe_close();
  }
}

// Returns 1 for an op that belongs to automatch, even if it changes nothing, and 0 for any other.
int automatch_handle_op(const char *op, const char *text) {
  if (strcmp(op, "automatch_rulesets_ok") == 0) {
    g_am.rulesets_known = 1;
    g_am.rulesets_requested = 0;
    // parse_rulesets appends from the current count, so the old list has to be dropped first.
    g_am.ruleset_count = 0;
    ingest_probe(text);
    parse_rulesets(text);
    psx_log(PSX_LOG_INFO, "psx_lobby: automatch %d ruleset(s) for \"%s\"\n", g_am.ruleset_count, g_lc.game_name);
    if (g_am.ruleset_count > 0 && g_am.rtt_ms < 0) probe_send();
  } else if (strcmp(op, "automatch_queued") == 0) {
    g_am.state = 1;
    g_am.error[0] = '\0';
    g_am.queue_pending = 0;
    json_get_str(text, "ticket_id", g_am.ticket_id, sizeof g_am.ticket_id);
    g_am.queued_secs = 0;
    g_am.pool = first_pool(text);
    ingest_probe(text);
    // An unknown latency starts a ping, which does nothing if one is already in flight. A latency
    // measured between the request and this confirmation is sent now, and one that was part of the
    // request is not repeated.
    if (g_am.rtt_ms < 0)
      probe_send();
    else if (!g_am.rtt_reported)
      queue_rtt();
    psx_log(PSX_LOG_INFO, "psx_lobby: automatch queued (pool=%d)\n", g_am.pool);
  } else if (strcmp(op, "automatch_status") == 0) {
    // Only a queued entry takes the update; a status arriving after an offer or a cancel is
    // ignored.
    if (g_am.state == 1) {
      g_am.queued_secs = (int)json_get_int(text, "queued_secs", g_am.queued_secs);
      g_am.pool = first_pool(text);
    }
  } else if (strcmp(op, "automatch_found") == 0) {
    memset(&g_am.found, 0, sizeof g_am.found);
    json_get_str(text, "match_id", g_am.match_id, sizeof g_am.match_id);
    char opp[512];
    if (json_extract_object(text, "opponent", opp)) {
      json_get_str(opp, "handle", g_am.found.opponent_handle, sizeof g_am.found.opponent_handle);
      json_get_str(opp, "discord_username", g_am.found.opponent_username, sizeof g_am.found.opponent_username);
      json_get_str(opp, "country", g_am.found.opponent_country, sizeof g_am.found.opponent_country);
    }
    json_get_str(text, "ruleset_id", g_am.found.ruleset_id, sizeof g_am.found.ruleset_id);
    json_get_str(text, "ruleset_label", g_am.found.ruleset_label, sizeof g_am.found.ruleset_label);
    g_am.found.est_rtt_ms = (int)json_get_int(text, "est_rtt_ms", -1);
    g_am.found.accept_secs = (int)json_get_int(text, "accept_secs", 15);
    // A negative value counts as 0, since the cast to unsigned would otherwise turn it into a huge
    // deadline.
    int secs = g_am.found.accept_secs > 0 ? g_am.found.accept_secs : 0;
    g_am.deadline_ms = vosk_os_monotonic_ms() + (uint64_t)secs * 1000;
    g_am.state = 2;
    psx_log(PSX_LOG_INFO, "psx_lobby: automatch found opponent=\"%s\" est_rtt=%d ms, %d s to answer\n",
            g_am.found.opponent_handle, g_am.found.est_rtt_ms, g_am.found.accept_secs);
  } else if (strcmp(op, "automatch_accept_ok") == 0) {
    // The accepted state is confirmed only from 2 or 3, so a late reply cannot revive an offer
    // that was cleared meanwhile.
    if (!json_get_bool(text, "accept", 1))
      clear_offer();
    else if (g_am.state == 2 || g_am.state == 3)
      g_am.state = 3;
  } else if (strcmp(op, "automatch_requeue") == 0) {
    if (json_get_bool(text, "queued", 1)) {
      // Only the offer is dropped; ticket_id and rtt_reported stay, so the latency is not sent a
      // second time.
      g_am.state = 1;
      memset(&g_am.found, 0, sizeof g_am.found);
      g_am.deadline_ms = 0;
      g_am.pool = first_pool(text);
      psx_log(PSX_LOG_INFO, "psx_lobby: automatch re-queued (the offer lapsed)\n");
    } else {
      fail("The server is out of rooms -- try again shortly");
    }
  } else if (strcmp(op, "automatch_cancelled") == 0) {
    clear_offer();
    char reason[32];
    json_get_str(text, "reason", reason, sizeof reason);
    const bool has_c = json_value_at(text, "cooldown_secs") != nullptr;
    long c = json_get_int(text, "cooldown_secs", 0);
    // A timeout without a cooldown gives the lapsed text. With cooldown_secs 30, both "timeout"
    // and "declined" give "30 Second Cooldown For Declining". Other reasons just leave the state
    // idle.
    if (strcmp(reason, "timeout") == 0 && (!has_c || c < 1)) {
      fail("The offer lapsed before you answered");
    } else if ((strcmp(reason, "timeout") == 0 || strcmp(reason, "declined") == 0) && has_c && c >= 1) {
      char t[80];
      snprintf(t, sizeof t, "%ld Second Cooldown For Declining", c);
      fail(t);
    }
  } else if (strcmp(op, "automatch_rtt_ok") == 0) {
  } else {
    return 0;
  }
  return 1;
}

int automatch_handle_error(const char *code, const char *text) {
  // An error code is claimed only while a request is pending or an entry is queued, offered or
  // accepted. Otherwise 0 tells the caller that it was not automatch's.
  if (!(g_am.queue_pending || (g_am.state >= 1 && g_am.state <= 3))) return 0;
  static const struct {
    const char *code, *text;
  } k[] = {
      {"need_account", "Sign in to use automatch"},
      {"automatch_off", "This server has no automatch queues"},
      {"already_queued", "This account is already in a queue"},
      {"already_in_lobby", "Leave the room first"},
      {"unknown_ruleset", "That queue type is gone -- refresh"},
      {"need_disc_fp", "The server needs a disc fingerprint this build did not send"},
      {"version_not_pooled", "This release is not the one this queue pools"},
      {"mods_not_pooled", "Turn off sim-affecting mods to queue"},
      {"mod_not_approved", "A mod exemption is not on this queue's approved list"},
      {"slots_not_pooled", "Automatch is two-player only"},
      {"queue_full", "The queue is full -- try again shortly"},
  };
  for (const auto &e : k)
    if (strcmp(code, e.code) == 0) {
      fail(e.text);
      return 1;
    }
  if (strcmp(code, "cooldown") == 0) {
    long s = json_get_int(text, "retry_secs", 0);
    char t[80];
    if (s >= 1)
      snprintf(t, sizeof t, "%ld Second Cooldown For Declining", s);
    else
      snprintf(t, sizeof t, "Cooldown For Declining");
    fail(t);
    return 1;
  }
  return 0;
}

extern "C" {

int psx_lobby_automatch_request_rulesets(void) {
  if (!psx_lobby_connected() || !g_lc.game_name[0]) return -1;
  // A request already under way counts as success; the flag is cleared by the reply or by
  // automatch_reset.
  if (g_am.rulesets_requested) return 0;
  char game[136], buf[200];
  json_escape(g_lc.game_name, game, sizeof game);
  snprintf(buf, sizeof buf, "{\"op\":\"automatch_rulesets\",\"game_name\":\"%s\"}", game);
  queue_send(buf);
  g_am.rulesets_requested = 1;
  return 0;
}

int psx_lobby_automatch_available(void) { return g_am.rulesets_known && g_am.ruleset_count > 0; }
int psx_lobby_automatch_ruleset_count(void) { return g_am.ruleset_count; }
int psx_lobby_automatch_ruleset_get(int i, PsxLobbyAutomatchRuleset *out) {
  if (!out || i < 0 || i >= g_am.ruleset_count) return 0;
  *out = g_am.rulesets[i];
  return 1;
}

int psx_lobby_automatch_queue(const char *ruleset_id, int mods_enabled, const char *mod_exempt) {
  // Without an id the first listed ruleset is used, so the list must have arrived by then.
  if (!ruleset_id || !*ruleset_id) {
    if (g_am.ruleset_count < 1 || !psx_lobby_connected() || !g_am.rulesets[0].id[0]) return -1;
    ruleset_id = g_am.rulesets[0].id;
  } else if (!psx_lobby_connected()) {
    return -1;
  }
  // State 4 is let through, so a player can queue again after a failure.
  if ((g_am.state >= 1 && g_am.state <= 3) || g_am.queue_pending) return -1;
  if (strlen(g_lc.disc_fp) != 64) {
    fail("this build cannot fingerprint its disc, so it cannot queue");
    return -1;
  }
  char arr[1024];
  size_t o = 0;
  arr[o++] = '[';
  bool too_long = false;
  // Turns the list, separated by semicolons or line feeds, into a JSON array: "a;b" becomes
  // ["a","b"]. Empty pieces are skipped.
  for (const char *p = mod_exempt ? mod_exempt : ""; *p;) {
    size_t n = strcspn(p, ";\n");
    if (n >= 1 && n <= 159) {
      char name[160], e[340];
      memcpy(name, p, n);
      name[n] = '\0';
      json_escape(name, e, sizeof e);
      // Counts the two quotes and, after the first entry, a comma. The test below adds one more
      // byte for the closing bracket and holds the array to 767 bytes. An overlong list fails the
      // whole request instead of being sent cut short.
      size_t need = strlen(e) + 2 + (o > 1 ? 1 : 0);
      if (o + need + 1 > 767) {
        too_long = true;
        break;
      }
      o += (size_t)snprintf(arr + o, sizeof arr - o, "%s\"%s\"", o > 1 ? "," : "", e);
    }
    p += n;
    if (*p) p++;
  }
  if (too_long) {
    fail("too many mod exemptions to declare");
    return -1;
  }
  arr[o++] = ']';
  arr[o] = '\0';
  // The request does not wait for this ping; its result follows as automatch_rtt once the entry is
  // confirmed.
  if (g_am.rtt_ms < 0) probe_send();
  char game[136], ver[72], rid[104], rtt[32] = "";
  json_escape(g_lc.game_name, game, sizeof game);
  json_escape(psx_lobby_game_version(), ver, sizeof ver);
  json_escape(ruleset_id, rid, sizeof rid);
  const bool with_rtt = g_am.rtt_ms >= 0;
  if (with_rtt) snprintf(rtt, sizeof rtt, ",\"rtt_ms\":%d", g_am.rtt_ms);
  char buf[LOBBY_SENDQ_TEXT];
  snprintf(buf, sizeof buf,
           "{\"op\":\"automatch_queue\",\"titles\":[{\"game_name\":\"%s\",\"game_version\":\"%s\",\"disc_fp\":\"%s\","
           "\"ruleset_id\":\"%s\",\"max_slots\":2}],\"mods_enabled\":%s,\"mod_exempt\":%s%s}",
           game, ver, g_lc.disc_fp, rid, tf(mods_enabled), arr, rtt);
  queue_and_flush(buf);
  g_am.error[0] = '\0';
  g_am.queue_pending = 1;
  g_am.rtt_reported = with_rtt;
  return 0;
}

// Only sends the request; the local state changes when the server's automatch_cancelled arrives.
int psx_lobby_automatch_cancel(void) {
  if (!psx_lobby_connected()) return -1;
  queue_and_flush("{\"op\":\"automatch_cancel\"}");
  return 0;
}

int psx_lobby_automatch_state(void) { return g_am.state; }
int psx_lobby_automatch_queued_secs(void) { return g_am.queued_secs; }
int psx_lobby_automatch_pool(void) { return g_am.pool; }
int psx_lobby_automatch_rtt(void) { return g_am.rtt_ms; }

int psx_lobby_automatch_found_get(PsxLobbyAutomatchMatch *out) {
  if (!out || g_am.state != 2) return 0;
  *out = g_am.found;
  if (g_am.deadline_ms) {
    uint64_t now = vosk_os_monotonic_ms();
    // Rounds up to whole seconds: 14001 ms left shows 15, 1 ms shows 1, and 0 appears only once
    // the deadline is reached.
    out->accept_secs = now < g_am.deadline_ms ? (int)((g_am.deadline_ms - now + 999) / 1000) : 0;
  }
  return 1;
}

int psx_lobby_automatch_accept(int accept) {
  // Only an unanswered offer can be answered. Both answers move the state away from 2 without
  // waiting for the server, so a second call is refused.
  if (!psx_lobby_connected() || g_am.state != 2) return -1;
  char id[88], buf[160];
  json_escape(g_am.match_id, id, sizeof id);
  snprintf(buf, sizeof buf, "{\"op\":\"automatch_accept\",\"match_id\":\"%s\",\"accept\":%s}", id, tf(accept));
  queue_and_flush(buf);
  if (accept)
    g_am.state = 3;
  else
    clear_offer();
  return 0;
}

int psx_lobby_automatch_room(void) { return g_am.room; }
// Lets a local check end automatch with its own reason, through the same failed state as a server
// refusal.
void psx_lobby_automatch_refuse_local(const char *reason) { fail(reason ? reason : "automatch failed"); }
const char *psx_lobby_automatch_error(void) { return g_am.error; }

}  // extern "C"
