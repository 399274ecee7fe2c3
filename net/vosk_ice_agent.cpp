/*
 * Runs ICE for one stream with one component on top of libnice and exchanges descriptions and
 * candidates with the peer as signals. libnice's callbacks put candidates, datagrams and state
 * into the record under its lock; the owner takes them out by polling and receiving, and the poll
 * turns candidates into emitted signals. Pushed signals travel the other way, into libnice. A
 * restart replaces the libnice agent but keeps the record and its settings. The fields outside the
 * lock are unguarded, so the owner's calls on one agent must not overlap.
 */
#include "net/vosk_ice_agent.h"

#include <arpa/inet.h>
#include <nice/agent.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <new>

#include "net/vosk_ice_loop.h"
#include "net/vosk_ice_sdp.h"
#include "net/vosk_platform.h"
#include "util/psx_log.h"

namespace {

// Used for STUN or TURN when the configuration gives port 0.
constexpr uint16_t kDefaultPort = 3478;
constexpr size_t kCandidateText = 280;
constexpr guint kComponent = 1;

struct Datagram {
  uint8_t data[VOSK_ICE_DATAGRAM_MAX];
  uint64_t length;
};

}  // namespace

// Outlives the libnice agents it holds. A reset replaces `nice` and `stream` and clears the
// negotiation fields, while the settings, the gather permission, the drop counter and the relay
// fallback mark carry over.
struct VoskIceAgent {
  NiceAgent *nice; /* null while being recreated */
  guint stream;
  GMainContext *context;
  std::mutex lock; /* guards the queues, the gathering-done flag and the state */
  int32_t state;
  VoskIceEmit emit;
  void *user;
  int32_t gathering_done;
  // Set only once libnice has taken the peer's credentials; from then on a further description is
  // either a repeat or a restart.
  int32_t remote_description_set;
  char remote_ufrag[257]; /* of the description applied, while one is */
  char local_description[VOSK_ICE_DESCRIPTION_MAX + 1]; /* the one emitted, empty before */
  // Lets a resend repeat the gathering-done signal only where a poll has already emitted it.
  int32_t local_done_sent;
  Datagram datagrams[VOSK_ICE_DATAGRAM_QUEUE];
  // The indices wrap at the queue size and are equal both when the ring is empty and when it is
  // full; the count tells the two apart.
  uint32_t dg_read, dg_write, dg_count;
  char candidates[VOSK_ICE_CANDIDATE_QUEUE][kCandidateText];
  uint32_t cand_read, cand_write, cand_count;
  // Counts datagrams of a refused size as well as queued ones pushed out by newer ones.
  uint64_t dropped;
  char stun_host[128];
  char turn_host[128];
  char turn_user[192];
  char turn_password[128];
  char local_bind[64];
  uint16_t turn_port;
  int32_t turn_server_count;
  uint16_t stun_port;
  uint16_t local_port;
  int32_t gather_permission;
  int32_t gathered;
  // Remembers a start request that came before permission or a remote description, so that either
  // can carry it out later.
  int32_t gather_pending;
  int32_t pair_logged;
  int32_t failed_logged;
  int32_t force_relay;
  // Never cleared once set, so the automatic relay restart happens at most once in the life of the
  // record.
  int32_t relay_fallback_done;
  uint32_t remote_candidates;
  uint32_t public_remote_candidates;
  uint8_t controlling;
  uint8_t turn_tls;
};

namespace {

void log_line(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void log_line(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  psx_log_v(PSX_LOG_INFO, fmt, ap);
  va_end(ap);
  fflush(stderr);
}

// A null source gives an empty string and a long one is cut to cap - 1 characters. `cap` must be
// at least 1, as the subtraction is unsigned.
void copy_text(char *dst, size_t cap, const char *src) {
  size_t n = src ? strlen(src) : 0;
  if (n >= cap) n = cap - 1;
  if (n) memcpy(dst, src, n);
  dst[n] = 0;
}

/* libnice takes numeric server addresses only. */
bool resolve_ipv4(const char *host, uint16_t port, char *out, size_t cap) {
  VoskSockAddr addr;
  if (vosk_os_resolve_sockaddr(host, port, &addr) != 0) return false;
  return inet_ntop(AF_INET, &addr.sin_addr, out, (socklen_t)cap) != nullptr;
}

// The signal lives on this stack frame, so the receiver must copy what it keeps. No caller holds
// the record's lock here, so the callback may itself call functions that take it.
void emit_signal(VoskIceAgent *a, int32_t kind, const char *text) {
  if (!a->emit) return;
  VoskIceSignal s;
  memset(&s, 0, sizeof s);
  s.kind = kind;
  size_t n = strlen(text);
  if (n > VOSK_ICE_SIGNAL_TEXT_MAX) n = VOSK_ICE_SIGNAL_TEXT_MAX;
  memcpy(s.text, text, n);
  a->emit(&s, a->user);
}

/* Whether a local candidate line goes to the peer. */
bool signalled(const VoskIceAgent *a, const char *line) {
  return *line && (!a->force_relay || strstr(line, " typ relay"));
}

/* libnice callbacks: on the loop thread (or inside a libnice call on the
   owner's thread); they only touch the queues, flags and state. */

void on_state_changed(NiceAgent *, guint, guint component, guint state, gpointer user) {
  if (component != kComponent) return;
  VoskIceAgent *a = static_cast<VoskIceAgent *>(user);
  std::lock_guard<std::mutex> g(a->lock);
  // libnice's numbers 1 to 5 are kept as they are; its disconnected state, 0, and anything out of
  // range become 0.
  a->state = state >= 1 && state <= 5 ? (int32_t)state : 0;
}

void on_candidate(NiceAgent *nice, NiceCandidate *candidate, gpointer user) {
  VoskIceAgent *a = static_cast<VoskIceAgent *>(user);
  if (!candidate || candidate->component_id != kComponent) return;
  gchar *text = nice_agent_generate_local_candidate_sdp(nice, candidate);
  if (!text) return;
  if (signalled(a, text)) {
    std::lock_guard<std::mutex> g(a->lock);
    // A full ring gives up its oldest candidate for the new one. A resend can still deliver the
    // lost line, as it asks libnice and not this queue.
    if (a->cand_count == VOSK_ICE_CANDIDATE_QUEUE) {
      a->cand_read = (a->cand_read + 1) % VOSK_ICE_CANDIDATE_QUEUE;
      a->cand_count--;
    }
    copy_text(a->candidates[a->cand_write], kCandidateText, text);
    a->cand_write = (a->cand_write + 1) % VOSK_ICE_CANDIDATE_QUEUE;
    a->cand_count++;
  }
  g_free(text);
}

void on_gathering_done(NiceAgent *, guint, gpointer user) {
  VoskIceAgent *a = static_cast<VoskIceAgent *>(user);
  std::lock_guard<std::mutex> g(a->lock);
  a->gathering_done = 1;
}

void on_datagram(NiceAgent *, guint, guint, guint length, gchar *data, gpointer user) {
  VoskIceAgent *a = static_cast<VoskIceAgent *>(user);
  std::lock_guard<std::mutex> g(a->lock);
  if (length == 0 || length > VOSK_ICE_DATAGRAM_MAX) {
    a->dropped++;
    return;
  }
  // In a full ring the read and write indices meet, so moving the read index on frees exactly the
  // slot written next. Fresh datagrams win over stale ones.
  if (a->dg_count == VOSK_ICE_DATAGRAM_QUEUE) {
    a->dg_read = (a->dg_read + 1) % VOSK_ICE_DATAGRAM_QUEUE;
    a->dg_count--;
    a->dropped++;
  }
  Datagram &d = a->datagrams[a->dg_write];
  memcpy(d.data, data, length);
  d.length = length;
  a->dg_write = (a->dg_write + 1) % VOSK_ICE_DATAGRAM_QUEUE;
  a->dg_count++;
}

/* Builds the libnice agent from the stored settings; false leaves none. */
bool create_nice(VoskIceAgent *a) {
  // The context decides where the callbacks are dispatched. The trickle option lets candidates
  // travel one by one after the description instead of all inside it.
  NiceAgent *n = nice_agent_new_full(a->context, NICE_COMPATIBILITY_RFC5245, NICE_AGENT_OPTION_ICE_TRICKLE);
  if (!n) return false;
  g_object_set(n, "upnp", FALSE, "ice-tcp", FALSE, "controlling-mode", (gboolean)(a->controlling != 0),
               "force-relay", (gboolean)(a->force_relay != 0), NULL);
  char ip[INET_ADDRSTRLEN];
  // A failed STUN lookup is only logged, since host or relay candidates may still connect. A bad
  // local address or an unusable TURN server, further down, fails the whole creation instead.
  if (a->stun_host[0] && !a->force_relay) {
    if (resolve_ipv4(a->stun_host, a->stun_port, ip, sizeof ip))
      g_object_set(n, "stun-server", ip, "stun-server-port", (guint)a->stun_port, NULL);
    else
      log_line("vosk_ice: cannot resolve STUN server %s — gathering without it\n", a->stun_host);
  }
  bool ok = true;
  if (a->local_bind[0]) {
    NiceAddress addr;
    nice_address_init(&addr);
    ok = nice_address_set_from_string(&addr, a->local_bind) && nice_agent_add_local_address(n, &addr);
  }
  // libnice returns 0 when it cannot add a stream, so 0 can also stand here for the earlier local
  // address failure.
  const guint stream = ok ? nice_agent_add_stream(n, 1) : 0;
  ok = ok && stream != 0;
  // A range with equal ends pins the component to one port.
  if (ok && a->local_port) nice_agent_set_port_range(n, stream, kComponent, a->local_port, a->local_port);
  if (ok && a->turn_server_count) {
    ok = resolve_ipv4(a->turn_host, a->turn_port, ip, sizeof ip) &&
         nice_agent_set_relay_info(n, stream, kComponent, ip, a->turn_port, a->turn_user, a->turn_password,
                                   a->turn_tls ? NICE_RELAY_TYPE_TURN_TLS : NICE_RELAY_TYPE_TURN_UDP);
    if (!ok) log_line("vosk_ice: cannot use TURN server %s:%u\n", a->turn_host, a->turn_port);
  }
  // No handler is connected yet and the record does not point to the new agent, so dropping the
  // reference undoes everything.
  if (!ok) {
    g_object_unref(n);
    return false;
  }
  g_signal_connect(n, "component-state-changed", G_CALLBACK(on_state_changed), a);
  g_signal_connect(n, "new-candidate-full", G_CALLBACK(on_candidate), a);
  g_signal_connect(n, "candidate-gathering-done", G_CALLBACK(on_gathering_done), a);
  nice_agent_attach_recv(n, stream, kComponent, a->context, on_datagram, a);
  a->nice = n;
  a->stream = stream;
  return true;
}

void discard_datagram(NiceAgent *, guint, guint, guint, gchar *, gpointer) {}

// Carries the old agent separately, because the record's own pointer is already null when the loop
// thread gets to it.
struct Teardown {
  VoskIceAgent *agent;
  NiceAgent *nice;
  guint stream;
};

/* On the loop thread, between two of libnice's dispatches: once the handlers
   are gone no callback can reach the record again. */
void teardown_on_loop(void *p) {
  Teardown *t = static_cast<Teardown *>(p);
  g_signal_handlers_disconnect_by_data(t->nice, t->agent);
  /* The sockets stay read (the close needs the TURN server's answers), into
     a sink that knows nothing of the record. */
  nice_agent_attach_recv(t->nice, t->stream, kComponent, t->agent->context, discard_datagram, nullptr);
  vosk_ice_loop_close_agent(t->nice);
}

// Does nothing when there is no agent, so a reset after a failed creation is fine. `t` lies on
// this stack, which is why the teardown has to run synchronously.
void destroy_nice(VoskIceAgent *a) {
  if (!a->nice) return;
  Teardown t{a, a->nice, a->stream};
  a->nice = nullptr;
  a->stream = 0;
  vosk_ice_loop_run_sync(teardown_on_loop, &t);
}

/* A new libnice agent with empty queues; force relay is switched only once
   the old agent's callbacks are gone, as they read it. `keep_credentials`
   gives the new agent the old one's user fragment and password. */
int reset(VoskIceAgent *a, int force_relay, bool keep_credentials) {
  gchar *ufrag = nullptr, *pwd = nullptr;
  // The credentials have to be read before the old agent is destroyed below. If they cannot be
  // read, the new agent keeps the ones libnice generates for it.
  if (keep_credentials && a->nice && !nice_agent_get_local_credentials(a->nice, a->stream, &ufrag, &pwd))
    ufrag = pwd = nullptr;
  destroy_nice(a);
  a->force_relay = force_relay;
  {
    std::lock_guard<std::mutex> g(a->lock);
    a->gathering_done = 0;
    a->dg_read = a->dg_write = a->dg_count = 0;
    a->cand_read = a->cand_write = a->cand_count = 0;
    a->state = VOSK_ICE_IDLE;
  }
  a->remote_description_set = 0;
  a->remote_ufrag[0] = 0;
  a->local_description[0] = 0;
  a->local_done_sent = 0;
  a->gathered = 0;
  a->gather_pending = 0;
  a->pair_logged = 0;
  a->failed_logged = 0;
  a->remote_candidates = 0;
  a->public_remote_candidates = 0;
  // On failure `nice` stays null, which the other functions check for before they use it.
  const bool made = create_nice(a);
  // Must come before gathering, because gather_now reads the credentials back to write them into
  // the description.
  if (made && ufrag && pwd) (void)nice_agent_set_local_credentials(a->nice, a->stream, ufrag, pwd);
  g_free(ufrag);
  g_free(pwd);
  return made ? 0 : -1;
}

// Starts gathering at most once per libnice agent and emits the local description at once; the
// candidates follow through later polls. If libnice refuses to start, `gathered` stays 0 and a
// later call can try again. Once gathering runs the result is 0, even if no description could be
// written.
int gather_now(VoskIceAgent *a) {
  if (a->gathered) return 0;
  if (!a->nice || !nice_agent_gather_candidates(a->nice, a->stream)) return -1;
  a->gathered = 1;
  a->gather_pending = 0;
  gchar *ufrag = nullptr, *pwd = nullptr;
  if (!nice_agent_get_local_credentials(a->nice, a->stream, &ufrag, &pwd)) return 0;
  char description[VOSK_ICE_DESCRIPTION_MAX + 1];
  const int n = vosk_ice_description_write(description, sizeof description, ufrag, pwd);
  g_free(ufrag);
  g_free(pwd);
  if (n < 0) return 0;
  if (a->force_relay) {
    char filtered[VOSK_ICE_DESCRIPTION_MAX + 1];
    if (vosk_ice_relay_only_filter(description, filtered, sizeof filtered) == 0)
      memcpy(description, filtered, strlen(filtered) + 1);
  }
  // Kept so that a resend repeats the very same description; while it is empty a resend returns
  // -1.
  copy_text(a->local_description, sizeof a->local_description, description);
  emit_signal(a, VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION, description);
  return 0;
}

/* The local candidates gathered so far, as the peer is sent them. */
struct LocalLines {
  VoskIceAgent *agent = nullptr;
  char text[VOSK_ICE_CANDIDATE_QUEUE][kCandidateText];
  uint32_t count = 0;
};

// Asks libnice for its candidates because the polls have already emptied the queue. The returned
// list and each candidate in it belong to the caller, so both are freed here, including the lines
// that are filtered out or do not fit.
void read_local_lines_on_loop(void *p) {
  LocalLines *l = static_cast<LocalLines *>(p);
  VoskIceAgent *a = l->agent;
  if (!a->nice) return;
  GSList *list = nice_agent_get_local_candidates(a->nice, a->stream, kComponent);
  for (GSList *i = list; i; i = i->next) {
    NiceCandidate *c = static_cast<NiceCandidate *>(i->data);
    gchar *text = nice_agent_generate_local_candidate_sdp(a->nice, c);
    if (text && signalled(a, text) && l->count < VOSK_ICE_CANDIDATE_QUEUE)
      copy_text(l->text[l->count++], kCandidateText, text);
    g_free(text);
    nice_candidate_free(c);
  }
  g_slist_free(list);
}

// Repeats the first sending in its order: description, candidates, then the end of gathering if
// that was sent. A candidate still waiting in the queue goes out twice, here and in the next poll.
int resend_local(VoskIceAgent *a) {
  if (!a->nice || !a->local_description[0]) return -1;
  LocalLines lines;
  lines.agent = a;
  vosk_ice_loop_run_sync(read_local_lines_on_loop, &lines);
  emit_signal(a, VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION, a->local_description);
  for (uint32_t i = 0; i < lines.count; i++) emit_signal(a, VOSK_ICE_SIGNAL_LOCAL_CANDIDATE, lines.text[i]);
  if (a->local_done_sent) emit_signal(a, VOSK_ICE_SIGNAL_GATHERING_DONE, "");
  return 0;
}

/* One candidate line handed to libnice; blanks and line ends trimmed, "a="
   added where the peer left it out. */
void add_remote_candidate(VoskIceAgent *a, const char *text) {
  if (!a->nice) return;
  // Lines dropped here are not counted, so under force relay the two counters cover relay
  // candidates only.
  if (a->force_relay && !strstr(text, " typ relay")) return;
  // Counted before parsing, so repeats and lines that libnice rejects count too. A line whose
  // address cannot be read raises only this counter, not the public one.
  a->remote_candidates++;
  char address[128];
  if (vosk_ice_candidate_address(text, address, sizeof address) == 0 && vosk_ice_ipv4_is_public(address))
    a->public_remote_candidates++;
  while (*text == ' ' || *text == '\t') text++;
  char line[VOSK_ICE_SIGNAL_TEXT + 2];
  const char *prefix = strncmp(text, "a=", 2) == 0 ? "" : "a=";
  snprintf(line, sizeof line, "%s%s", prefix, text);
  // Cuts from the end, one character a turn: a line ending in "\r\n" loses the "\n" first and the
  // "\r" next.
  for (size_t n = strlen(line); n && (line[n - 1] == '\r' || line[n - 1] == '\n'); n--) line[n - 1] = 0;
  NiceCandidate *c = nice_agent_parse_remote_candidate_sdp(a->nice, a->stream, line);
  if (!c) return;
  if (c->component_id == kComponent) {
    // libnice copies the candidates it is given, so the list node and the parsed candidate are
    // both still ours to free.
    GSList *list = g_slist_append(nullptr, c);
    (void)nice_agent_set_remote_candidates(a->nice, a->stream, kComponent, list);
    g_slist_free(list);
  }
  nice_candidate_free(c);
}

/* Hands libnice every candidate line a description carries. */
void add_description_candidates(VoskIceAgent *a, const char *text) {
  for (const char *line = text; *line;) {
    const char *nl = strchr(line, '\n');
    const size_t len = nl ? (size_t)(nl - line) : strlen(line);
    // A line too long for the buffer is skipped whole, since a cut one could still parse as a
    // different candidate. The test leaves room for the terminator.
    if (len < VOSK_ICE_SIGNAL_TEXT) {
      char one[VOSK_ICE_SIGNAL_TEXT];
      memcpy(one, line, len);
      one[len] = 0;
      if (vosk_ice_is_candidate_line(one)) add_remote_candidate(a, one);
    }
    // The last line need not end in a newline; it has been handled by now, so the loop can stop.
    if (!nl) break;
    line = nl + 1;
  }
}

/* A description under new credentials is a restarted peer, which needs this
   side's candidates again: this side restarts too, under its own credentials,
   so the peer sees an answer and not a restart of its own (two restarted
   sides would otherwise restart each other for ever). The same credentials
   again only bring candidates: the peer answered a restart of ours, or it
   sends again because it has not heard this side, which the controlled side
   answers by sending again too. */
void apply_remote_description(VoskIceAgent *a, const char *text) {
  char ufrag[257], pwd[257];
  if (vosk_ice_description_read(text, ufrag, sizeof ufrag, pwd, sizeof pwd) != 0) return;
  bool regather = false;
  if (a->remote_description_set) {
    // The user fragment alone decides between a repeat and a restart; the password is not
    // compared.
    if (!strcmp(ufrag, a->remote_ufrag)) {
      if (a->nice) add_description_candidates(a, text);
      // Only the controlled side answers a repeat. If both did, each resend would call forth
      // another without end.
      if (!a->controlling && a->gathered) (void)resend_local(a);
      return;
    }
    // Has to be read before the reset, which clears `gathered`.
    regather = a->gathered;
    // With a TURN server at hand this side moves to relay along with the peer. That also uses up
    // the automatic fallback, so it cannot restart the connection once more later.
    const bool adopt = a->turn_server_count && !a->force_relay;
    if (adopt) {
      a->relay_fallback_done = 1;
      log_line("vosk_ice: peer ICE restart — adopting force_relay\n");
    }
    if (reset(a, adopt ? 1 : a->force_relay, true) != 0) return;
  }
  // If libnice refuses the credentials, remote_description_set stays 0 and the next description is
  // handled as a first one.
  if (!a->nice || !nice_agent_set_remote_credentials(a->nice, a->stream, ufrag, pwd)) return;
  add_description_candidates(a, text);
  copy_text(a->remote_ufrag, sizeof a->remote_ufrag, ufrag);
  a->remote_description_set = 1;
  // Gathering starts here if a request was waiting, if permission was withheld until a description
  // came, or if it was running before the restart. With permission given and none of the others
  // true, it is left to the owner's start call.
  if (a->gather_pending || a->gather_permission == 0 || regather) (void)gather_now(a);
}

int32_t read_state(VoskIceAgent *a) {
  std::lock_guard<std::mutex> g(a->lock);
  return a->state;
}

// Carries the selected pair from the loop thread to the caller, both as full candidate lines and
// as address:port text.
struct Selected {
  VoskIceAgent *agent;
  char local[kCandidateText], remote[kCandidateText];
  char local_addr[64], remote_addr[64];
};

void format_address(const NiceCandidate *c, char *out, size_t cap) {
  char ip[NICE_ADDRESS_STRING_LEN];
  nice_address_to_string(&c->addr, ip);
  snprintf(out, cap, "%s:%u", ip, nice_address_get_port(&c->addr));
}

/* On the loop thread, so the pair's candidates cannot change meanwhile. */
void read_selected_on_loop(void *p) {
  Selected *s = static_cast<Selected *>(p);
  VoskIceAgent *a = s->agent;
  NiceCandidate *local = nullptr, *remote = nullptr;
  // Without a selected pair the function leaves the fields as read_selected zeroed them, so the
  // caller gets empty strings.
  if (!a->nice || !nice_agent_get_selected_pair(a->nice, a->stream, kComponent, &local, &remote)) return;
  if (local) {
    gchar *t = nice_agent_generate_local_candidate_sdp(a->nice, local);
    copy_text(s->local, sizeof s->local, t);
    g_free(t);
    format_address(local, s->local_addr, sizeof s->local_addr);
  }
  if (remote) {
    // The "local" in the libnice name does not limit it: it formats whichever candidate it is
    // given, so it serves for the remote one too.
    gchar *t = nice_agent_generate_local_candidate_sdp(a->nice, remote);
    copy_text(s->remote, sizeof s->remote, t);
    g_free(t);
    format_address(remote, s->remote_addr, sizeof s->remote_addr);
  }
}

void read_selected(VoskIceAgent *a, Selected *s) {
  memset(s, 0, sizeof *s);
  s->agent = a;
  if (a->nice) vosk_ice_loop_run_sync(read_selected_on_loop, s);
}

// A relay at either end makes the whole path a relay: a local host candidate paired with a remote
// relay gives "relay". Otherwise the remote type wins, and the local one is used only when the
// remote has none.
const char *path_type(const Selected &s) {
  if (strstr(s.local, " typ relay") || strstr(s.remote, " typ relay")) return "relay";
  const char *t = vosk_ice_candidate_type(s.remote);
  if (!t) t = vosk_ice_candidate_type(s.local);
  return t ? t : "unknown";
}

const char *line_type(const char *line) {
  const char *t = vosk_ice_candidate_type(line);
  return t ? t : "unknown";
}

void log_selected_pair(VoskIceAgent *a) {
  Selected s;
  read_selected(a, &s);
  log_line("vosk_ice: selected candidates\n  local:  %s\n  remote: %s\n", s.local[0] ? s.local : "(none)",
           s.remote[0] ? s.remote : "(none)");
  // A non-relay end can appear although none was signalled, because ICE also learns peer-reflexive
  // candidates from the connectivity checks themselves.
  if (a->force_relay && (!strstr(s.local, " typ relay") || !strstr(s.remote, " typ relay")))
    log_line("vosk_ice: force_relay but pair is local=%s remote=%s (non-relay was stripped from signaled "
             "SDP/trickle)\n",
             line_type(s.local), line_type(s.remote));
  log_line("vosk_ice: selected addresses local=%s remote=%s\n", s.local_addr, s.remote_addr);
}

}  // namespace

extern "C" {

VoskIceAgent *vosk_ice_agent_create(const VoskIceConfig *config, VoskIceEmit emit, void *user) {
  if (!config) return nullptr;
  // The empty parentheses zero the record, so hosts not configured are empty strings and every
  // flag and counter starts at 0.
  VoskIceAgent *a = new (std::nothrow) VoskIceAgent();
  if (!a) return nullptr;
  a->emit = emit;
  a->user = user;
  if (config->stun_host && *config->stun_host) {
    copy_text(a->stun_host, sizeof a->stun_host, config->stun_host);
    a->stun_port = config->stun_port ? config->stun_port : kDefaultPort;
  }
  // TURN counts as configured only with host, user and password all non-empty. Otherwise
  // turn_server_count stays 0, and the relay restart is refused later.
  if (config->turn_host && *config->turn_host && config->turn_user && *config->turn_user && config->turn_password &&
      *config->turn_password) {
    copy_text(a->turn_host, sizeof a->turn_host, config->turn_host);
    copy_text(a->turn_user, sizeof a->turn_user, config->turn_user);
    copy_text(a->turn_password, sizeof a->turn_password, config->turn_password);
    a->turn_port = config->turn_port ? config->turn_port : kDefaultPort;
    a->turn_server_count = 1;
  }
  if (config->local_bind && *config->local_bind)
    copy_text(a->local_bind, sizeof a->local_bind, config->local_bind);
  a->local_port = config->local_port;
  a->force_relay = config->force_relay ? 1 : 0;
  a->gather_permission = config->gather_immediately ? 1 : 0;
  a->controlling = config->controlling ? 1 : 0;
  a->turn_tls = config->turn_tls ? 1 : 0;
  // One loop reference per record, given back either on the failure path just below or on
  // destruction; a reset does not touch it.
  a->context = vosk_ice_loop_acquire();
  if (!a->context || !create_nice(a)) {
    if (a->context) vosk_ice_loop_release();
    delete a;
    return nullptr;
  }
  if (a->force_relay) {
    if (a->turn_server_count)
      log_line("vosk_ice: force_relay — strip non-relay from SDP/trickle (no STUN/srflx; libnice gathers relay "
               "only)\n");
    else
      log_line("vosk_ice: force_relay set but no TURN server in VoskIceConfig — agent created without relay\n");
  }
  return a;
}

// The order matters: the teardown runs on the loop, so the loop is released after it, and the
// record is deleted last because callbacks point to it until they are disconnected.
void vosk_ice_agent_destroy(VoskIceAgent *agent) {
  if (!agent) return;
  destroy_nice(agent);
  vosk_ice_loop_release();
  delete agent;
}

// Returns 0 for a request that is only noted as well as for a started one. A noted request is
// carried out by the first remote description or by a permission signal.
int vosk_ice_agent_start_gathering(VoskIceAgent *agent) {
  if (!agent || !agent->nice) return -1;
  if (agent->gather_permission == 0 && !agent->remote_description_set) {
    agent->gather_pending = 1;
    return 0;
  }
  return gather_now(agent);
}

// Copies the queue and flags under the lock and emits after letting it go, so the loop thread is
// not held up by the owner's callback. The candidates go out before the end-of-gathering signal,
// which is consumed here and so sent once per gathering.
void vosk_ice_agent_poll(VoskIceAgent *agent) {
  if (!agent) return;
  char taken[VOSK_ICE_CANDIDATE_QUEUE][kCandidateText];
  uint32_t count = 0;
  int32_t done, state;
  {
    std::lock_guard<std::mutex> g(agent->lock);
    while (agent->cand_count && count < VOSK_ICE_CANDIDATE_QUEUE) {
      memcpy(taken[count++], agent->candidates[agent->cand_read], kCandidateText);
      agent->cand_read = (agent->cand_read + 1) % VOSK_ICE_CANDIDATE_QUEUE;
      agent->cand_count--;
    }
    done = agent->gathering_done;
    agent->gathering_done = 0;
    state = agent->state;
  }
  for (uint32_t i = 0; i < count; i++) emit_signal(agent, VOSK_ICE_SIGNAL_LOCAL_CANDIDATE, taken[i]);
  if (done) {
    agent->local_done_sent = 1;
    emit_signal(agent, VOSK_ICE_SIGNAL_GATHERING_DONE, "");
  }
  // Logged once per libnice agent; the reset clears the mark, so a restarted connection logs its
  // new pair.
  if ((state == VOSK_ICE_CONNECTED || state == VOSK_ICE_COMPLETED) && !agent->pair_logged) {
    agent->pair_logged = 1;
    log_selected_pair(agent);
  }
  if (state == VOSK_ICE_FAILED && !agent->failed_logged)
    log_line("vosk_ice: state=FAILED (check STUN/TURN / NAT path)\n");
  // Follows the current state, so a failure is logged again only after a recovery: polls seeing
  // failed, failed, connected, failed log at the first and the fourth.
  agent->failed_logged = state == VOSK_ICE_FAILED;
}

void vosk_ice_agent_push_signal(VoskIceAgent *agent, const VoskIceSignal *signal) {
  if (!agent || !signal) return;
  char text[VOSK_ICE_SIGNAL_TEXT];
  memcpy(text, signal->text, sizeof text);
  // The incoming text may fill its array without a terminator, so one is forced before the string
  // functions see it.
  text[VOSK_ICE_SIGNAL_TEXT - 1] = 0;
  switch (signal->kind) {
    case VOSK_ICE_SIGNAL_REMOTE_DESCRIPTION:
      if (text[0]) apply_remote_description(agent, text);
      break;
    case VOSK_ICE_SIGNAL_REMOTE_CANDIDATE:
      if (text[0]) add_remote_candidate(agent, text);
      break;
    case VOSK_ICE_SIGNAL_GATHERING_DONE:
      if (agent->nice) (void)nice_agent_peer_candidate_gathering_done(agent->nice, agent->stream);
      break;
    case VOSK_ICE_SIGNAL_GATHER_PERMISSION:
      // Withdrawing the permission does not stop gathering that already runs; it only makes later
      // start requests wait.
      agent->gather_permission = signal->flag ? 1 : 0;
      if (agent->gather_permission && agent->gather_pending && agent->nice) (void)gather_now(agent);
      break;
    default: break;
  }
}

int32_t vosk_ice_agent_state(VoskIceAgent *agent) { return agent ? read_state(agent) : 0; }

// Sends only over a connected or completed pair and returns the number of bytes sent, not 0, on
// success. The length limit also keeps the cast to guint from losing anything.
int vosk_ice_agent_send(VoskIceAgent *agent, const void *data, size_t length) {
  if (!agent || !agent->nice || !data || !length || length > VOSK_ICE_DATAGRAM_MAX) return -1;
  const int32_t state = read_state(agent);
  if (state != VOSK_ICE_CONNECTED && state != VOSK_ICE_COMPLETED) return -1;
  const gint n = nice_agent_send(agent->nice, agent->stream, kComponent, (guint)length, (const gchar *)data);
  return n < 0 ? -1 : n;
}

// An empty queue and bad arguments both give -1, with *length set to 0 where it can be. A datagram
// larger than the buffer is cut and its rest is lost, because the entry is consumed: 100 bytes
// read with a capacity of 60 give 60.
int vosk_ice_agent_recv(VoskIceAgent *agent, void *buffer, size_t capacity, size_t *length) {
  if (length) *length = 0;
  if (!agent || !buffer || !length) return -1;
  std::lock_guard<std::mutex> g(agent->lock);
  if (agent->dg_count == 0) return -1;
  const Datagram &d = agent->datagrams[agent->dg_read];
  const size_t n = d.length < capacity ? (size_t)d.length : capacity;
  memcpy(buffer, d.data, n);
  *length = n;
  agent->dg_read = (agent->dg_read + 1) % VOSK_ICE_DATAGRAM_QUEUE;
  agent->dg_count--;
  return 0;
}

void vosk_ice_agent_selected_info(VoskIceAgent *agent, char *path, size_t path_cap, char *local, size_t local_cap,
                                  char *remote, size_t remote_cap) {
  // The outputs are emptied first, so a null agent leaves valid empty strings. Any output may be
  // null or have no room; it is then skipped.
  if (path && path_cap) path[0] = 0;
  if (local && local_cap) local[0] = 0;
  if (remote && remote_cap) remote[0] = 0;
  if (!agent) return;
  Selected s;
  read_selected(agent, &s);
  if (path && path_cap) copy_text(path, path_cap, path_type(s));
  if (local && local_cap) copy_text(local, local_cap, s.local_addr);
  if (remote && remote_cap) copy_text(remote, remote_cap, s.remote_addr);
}

// Gives the full candidate lines, where vosk_ice_agent_selected_info gives only the addresses.
void vosk_ice_agent_selected_candidates(VoskIceAgent *agent, char *local, size_t local_cap, char *remote,
                                        size_t remote_cap) {
  if (local && local_cap) local[0] = 0;
  if (remote && remote_cap) remote[0] = 0;
  if (!agent) return;
  Selected s;
  read_selected(agent, &s);
  if (local && local_cap) copy_text(local, local_cap, s.local);
  if (remote && remote_cap) copy_text(remote, remote_cap, s.remote);
}

int vosk_ice_agent_has_remote_description(VoskIceAgent *agent) {
  return agent && agent->remote_description_set ? 1 : 0;
}

int vosk_ice_agent_resend_local(VoskIceAgent *agent) { return agent ? resend_local(agent) : -1; }

// Repeats the local side until a remote description arrives. A *next_ms of 0 means not armed: with
// now 1000 and every_ms 500 the first call sets 1500 and returns, a call at 1400 does nothing, and
// one at 1500 resends and sets 2000. If nothing can be resent yet, the deadline stays, so the next
// call tries again at once.
void vosk_ice_agent_resend_unanswered(VoskIceAgent *agent, uint64_t *next_ms, uint64_t now, uint64_t every_ms) {
  if (!agent || !next_ms || agent->remote_description_set) return;
  if (!*next_ms) *next_ms = now + every_ms;
  if (now < *next_ms) return;
  if (resend_local(agent) == 0) *next_ms = now + every_ms;
}

int vosk_ice_agent_has_turn(VoskIceAgent *agent) { return agent && agent->turn_server_count ? 1 : 0; }

// Returns 0 until a candidate has been counted, so silence from the peer is not taken for a peer
// with private addresses only.
int vosk_ice_agent_remote_only_private(VoskIceAgent *agent) {
  return agent && agent->remote_candidates > 0 && agent->public_remote_candidates == 0 ? 1 : 0;
}

int vosk_ice_agent_is_force_relay(VoskIceAgent *agent) { return agent && agent->force_relay ? 1 : 0; }

int vosk_ice_agent_relay_fallback_done(VoskIceAgent *agent) {
  return agent && agent->relay_fallback_done ? 1 : 0;
}

void vosk_ice_agent_mark_relay_fallback_done(VoskIceAgent *agent) {
  if (agent) agent->relay_fallback_done = 1;
}

int vosk_ice_agent_restart_force_relay(VoskIceAgent *agent) {
  if (!agent || !agent->turn_server_count || agent->relay_fallback_done) return -1;
  // Marked before the reset, so a failed restart is not tried again.
  agent->relay_fallback_done = 1;
  log_line("vosk_ice: auto TURN fallback — restarting ICE with force_relay (STUN/host path failed or stalled)\n");
  // Passing false gives the new agent fresh credentials, which is how the peer recognises a
  // restart and answers it.
  if (reset(agent, 1, false) != 0) return -1;
  return vosk_ice_agent_start_gathering(agent) == 0 ? 0 : -1;
}

uint64_t vosk_ice_agent_dropped(VoskIceAgent *agent) {
  if (!agent) return 0;
  // The loop thread raises the counter, so even this single read takes the lock.
  std::lock_guard<std::mutex> g(agent->lock);
  return agent->dropped;
}

}  // extern "C"
