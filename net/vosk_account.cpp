/*
 * Keeps a player signed in to the lobby server through a Discord login, a saved secret and
 * short-lived sessions. Public calls start at most one background job at a time, guarded by busy;
 * the job talks to the server, stores texts under g_mu and reports through the atomic state. The
 * state is 0 signed out, 1 working, 2 signed in, 3 failed. vosk_account_init must come first,
 * since it sets the server and loads the secret, and vosk_account_pump then trades that secret for
 * a session.
 */
#include "net/vosk_account.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "net/psx_lobby_json.h"
#include "net/vosk_browser.h"
#include "net/vosk_http.h"
#include "net/vosk_secret_file.h"
#include "util/psx_log.h"

namespace {

// Waits before the second and third session attempt, so an unreachable server costs one second of
// waiting besides the requests.
constexpr int kSessionBackoffMs[2] = {250, 750};

/* Texts shared by the worker and the main thread, under g_mu. */
struct Texts {
  std::string secret, session, player_id, handle, username, error, code, wanted_handle;
};

// The worker reads host, port and tls without a lock, so they may change only while no job runs.
// loaded and session_attempted belong to the main thread.
struct VoskAccount {
  std::string host;
  int port = 8765;
  int tls = 1;
  std::atomic<int> state{0};
  std::atomic<int> unavailable{0};
  std::atomic<int> cancel{0};
  std::atomic<int> busy{0};
  int loaded = 0;
  int session_attempted = 0;
  Texts t;
};

VoskAccount g_acc;
std::mutex g_mu;
std::string g_secret_path;
VoskUrlOpener g_opener = vosk_open_url;
/* Main-thread copies handed out by the accessors. */
Texts g_view;

std::string secret_path() {
  if (!g_secret_path.empty()) return g_secret_path;
  char buf[512];
  return vosk_secret_file_path(buf, sizeof buf) == 0 ? std::string(buf) : std::string();
}

std::string hex(const unsigned char *d, size_t n) {
  static const char k[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; i++) {
    s += k[d[i] >> 4];
    s += k[d[i] & 15];
  }
  return s;
}

bool store_secret(const std::string &player, const std::string &secret) {
  const std::string path = secret_path();
  return !path.empty() && vosk_secret_file_write(path.c_str(), player.c_str(), secret.c_str()) == 0;
}

// Takes g_mu itself, so the caller must not hold it: the mutex is not recursive.
void forget_secret() {
  const std::string path = secret_path();
  if (!path.empty()) (void)vosk_secret_file_remove(path.c_str());
  std::lock_guard<std::mutex> g(g_mu);
  g_acc.t.secret.clear();
  g_acc.t.player_id.clear();
}

// Takes no lock; vosk_account_init calls it with g_mu held. A failed read leaves the texts as they
// were.
void read_secret_file() {
  const std::string path = secret_path();
  char id[64], secret[96];
  if (path.empty() || vosk_secret_file_read(path.c_str(), id, sizeof id, secret, sizeof secret) != 0) return;
  g_acc.t.player_id = id;
  g_acc.t.secret = secret;
}

// Escapes text for a JSON string and drops control characters. cap limits the escaped length, so
// a"b takes four characters of it.
std::string esc(const std::string &s, size_t cap) {
  std::string o;
  for (unsigned char c : s) {
    if (c < 0x20) continue;
    if (c == '"' || c == '\\') o += '\\';
    o += (char)c;
  }
  if (o.size() > cap) o.resize(cap);
  if (!o.empty() && o.back() == '\\' && (o.size() < 2 || o[o.size() - 2] != '\\')) o.pop_back();
  return o;
}

std::string get(const char *body, const char *key, size_t cap) {
  // The zero fill matters: json_get_str leaves the buffer unchanged when the value is not a
  // string, and the result must then be empty.
  std::string out(cap + 1, '\0');
  json_get_str(body, key, out.data(), out.size());
  out.resize(strlen(out.c_str()));
  return out;
}

int post(const char *path, const std::string &body, char *reply, size_t cap) {
  return vosk_http_post(g_acc.host.c_str(), g_acc.port, g_acc.tls, path, body.c_str(), reply, cap);
}

// A null error keeps the earlier text, and a negative state keeps the current state. The text is
// stored before the state, so a reader that sees state 3 finds its error in place.
void finish(int state, const char *error) {
  {
    std::lock_guard<std::mutex> g(g_mu);
    if (error) g_acc.t.error = error;
  }
  if (state >= 0) g_acc.state.store(state, std::memory_order_release);
}

// Sleeps in 50 ms slices so that a cancel is noticed soon; returns false when cancelled.
bool wait_cancellable(int ms) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (g_acc.cancel.load()) return false;
    usleep(50 * 1000);
  }
  return !g_acc.cancel.load();
}

/* 1 proof ready, 0 refused (401/403/404), -1 failure. */
int challenge(const std::string &player, const std::string &secret, std::string &nonce, std::string &proof) {
  char reply[4096];
  int st = post("/auth/challenge", "{\"player_id\":\"" + esc(player, 126) + "\"}", reply, sizeof reply);
  // Kept apart from other failures because job_session deletes the saved secret on a refusal but
  // keeps it and retries on a failure.
  if (st == 401 || st == 403 || st == 404) return 0;
  if (st != 200) return -1;
  nonce = get(reply, "nonce", 127);
  if (nonce.empty()) return -1;
  char p[65];
  // The server gets a proof bound to its nonce; the secret itself is not sent.
  vosk_account_proof(secret.c_str(), nonce.c_str(), p);
  proof = p;
  return 1;
}

void job_sign_in() {
  char reply[4096];
  int st = post("/auth/discord/start", "{}", reply, sizeof reply);
  if (st == 503) {
    // Makes vosk_account_available return 0 until a later start succeeds or the module is shut
    // down.
    g_acc.unavailable.store(1);
    return finish(3, "This lobby server does not offer Discord sign-in.");
  }
  std::string url = get(reply, "url", 1023), code = get(reply, "code", 127);
  if (st != 200 || url.empty() || code.empty())
    return finish(3, "Could not reach the lobby server to start the sign-in.");
  g_acc.unavailable.store(0);
  if (!g_opener || !g_opener(url.c_str()))
    return finish(3, "Could not launch a browser. Check your default browser setup, then press Retry.");
  // At most 150 polls, two seconds apart: the player has about five minutes, plus request time, to
  // finish in the browser.
  for (int i = 0; i < 150; i++) {
    // A cancelled job leaves without setting a state; vosk_account_shutdown or the next login sets
    // it.
    if (g_acc.cancel.load()) return;
    st = post("/auth/discord/poll", "{\"code\":\"" + esc(code, 158) + "\"}", reply, sizeof reply);
    if (st == 202) {
      if (!wait_cancellable(2000)) return;
      continue;
    }
    if (st == 200) {
      std::string secret = get(reply, "netplay_secret", 95), player = get(reply, "player_id", 63);
      {
        std::lock_guard<std::mutex> g(g_mu);
        g_acc.t.session = get(reply, "session", 1023);
        g_acc.t.handle = get(reply, "handle", 63);
        g_acc.t.username = get(reply, "discord_username", 63);
        // Secret and player id are useful only as a pair, so a reply lacking either leaves the
        // stored ones alone.
        if (!secret.empty() && !player.empty()) {
          g_acc.t.secret = secret;
          g_acc.t.player_id = player;
        }
      }
      // Written after g_mu is released, so the accessors do not wait for the disk. A failed write
      // is only logged, since the session in memory still works.
      if (!secret.empty() && !player.empty() && !store_secret(player, secret))
        psx_log(PSX_LOG_ERROR, "vosk_account: could not save the sign-in; it lasts until the program ends\n");
      return finish(2, nullptr);
    }
    psx_log(PSX_LOG_INFO, "vosk_account: poll ended with HTTP %d %s\n", st, st == 200 ? "" : reply);
    if (st == 403 && strstr(reply, "expired"))
      return finish(3, "That sign-in expired before it finished. Press Retry to start a new one.");
    if (st < 0) return finish(3, "Lost contact with the lobby server during sign-in. Press Retry.");
    return finish(3, "Discord sign-in did not complete. Press Retry.");
  }
  if (!g_acc.cancel.load()) finish(3, "Discord did not answer in time. Press Retry.");
}

/* 1 success, 0 refused, -1 failure. */
int session_attempt() {
  std::string player, secret;
  {
    // The pair is copied so that the lock is not held during the requests; otherwise the accessors
    // would block on the network.
    std::lock_guard<std::mutex> g(g_mu);
    player = g_acc.t.player_id;
    secret = g_acc.t.secret;
  }
  if (player.empty() || secret.empty()) return 0;
  std::string nonce, proof;
  int c = challenge(player, secret, nonce, proof);
  if (c <= 0) return c;
  char reply[4096];
  int st = post("/auth/session",
                "{\"player_id\":\"" + esc(player, 126) + "\",\"nonce\":\"" + nonce + "\",\"proof\":\"" + proof + "\"}",
                reply, sizeof reply);
  if (st == 401 || st == 403 || st == 404) return 0;
  std::string session = get(reply, "session", 1023);
  if (st != 200 || session.empty()) return -1;
  std::lock_guard<std::mutex> g(g_mu);
  g_acc.t.session = session;
  g_acc.t.handle = get(reply, "handle", 63);
  g_acc.t.username = get(reply, "discord_username", 63);
  return 1;
}

void job_session() {
  int r = session_attempt();
  // Only failures are retried. A refusal ends the loop at once, since the same secret would be
  // refused again.
  for (int i = 0; r < 0 && i < 2; i++) {
    if (!wait_cancellable(kSessionBackoffMs[i])) return;
    r = session_attempt();
  }
  if (r > 0) return finish(2, nullptr);
  {
    std::lock_guard<std::mutex> g(g_mu);
    g_acc.t.session.clear();
  }
  // The server no longer accepts the secret, so it is deleted and the player is signed out without
  // an error text.
  if (r == 0) {
    forget_secret();
    return finish(0, nullptr);
  }
  // The secret stays in memory and on disk. session_attempted stays set, so the pump tries again
  // only after a shutdown and a new init.
  finish(3, "Could not reach the sign-in server. Your sign-in is saved; this will retry next time.");
}

void job_handle() {
  std::string player, secret, wanted;
  {
    std::lock_guard<std::mutex> g(g_mu);
    player = g_acc.t.player_id;
    secret = g_acc.t.secret;
    wanted = g_acc.t.wanted_handle;
  }
  // The -1 here and below keeps the sign-in state: a failed rename sets an error but does not sign
  // the player out.
  if (player.empty() || secret.empty()) return finish(-1, "Sign in before changing your name.");
  std::string nonce, proof;
  if (challenge(player, secret, nonce, proof) <= 0) return finish(-1, "Could not reach the lobby server.");
  char reply[4096];
  int st = post("/auth/handle",
                "{\"player_id\":\"" + esc(player, 126) + "\",\"nonce\":\"" + nonce + "\",\"proof\":\"" + proof +
                    "\",\"handle\":\"" + esc(wanted, 158) + "\"}",
                reply, sizeof reply);
  if (st != 200) return finish(-1, "That name can't be used. Please pick another one.");
  std::lock_guard<std::mutex> g(g_mu);
  // Takes the name from the reply, which need not equal the wanted one. No state is set; the
  // caller sees the end when busy drops.
  g_acc.t.handle = get(reply, "handle", 63);
}

void job_sign_out() {
  std::string player, secret;
  {
    std::lock_guard<std::mutex> g(g_mu);
    player = g_acc.t.player_id;
    secret = g_acc.t.secret;
  }
  std::string nonce, proof;
  // Revoking is best effort. The local secret goes away below even when the server cannot be
  // reached.
  if (!player.empty() && !secret.empty() && challenge(player, secret, nonce, proof) > 0) {
    char reply[512];
    (void)post("/auth/secret/revoke",
               "{\"player_id\":\"" + esc(player, 126) + "\",\"nonce\":\"" + nonce + "\",\"proof\":\"" + proof + "\"}",
               reply, sizeof reply);
  }
  forget_secret();
  {
    std::lock_guard<std::mutex> g(g_mu);
    g_acc.t.session.clear();
    g_acc.t.handle.clear();
    g_acc.t.username.clear();
  }
  finish(0, nullptr);
}

int start_job(void (*job)()) {
  // The exchange tests and claims the slot in one step, so two callers cannot both start a job.
  if (g_acc.busy.exchange(1)) return -1;
  try {
    std::thread([job] {
      job();
      // Cleared here, so each early return in a job also frees the slot. The release pairs with
      // the acquire in vosk_account_shutdown and vosk_account_busy, making the job's writes
      // visible to them.
      g_acc.busy.store(0, std::memory_order_release);
    }).detach();
  } catch (const std::exception &) {
    // Thread creation can throw; without this reset no later job could start and a shutdown would
    // wait forever.
    g_acc.busy.store(0);
    return -1;
  }
  return 0;
}

// Copies the field so that the returned pointer is not into a string the worker may change. It is
// good until the next call for the same field, and for use on one thread.
const char *view(std::string Texts::*field) {
  std::lock_guard<std::mutex> g(g_mu);
  g_view.*field = g_acc.t.*field;
  return (g_view.*field).c_str();
}

}  // namespace

extern "C" {

// Call before vosk_account_init, which reads the file only once. Null or empty selects the default
// path.
void vosk_account_set_secret_path(const char *path) { g_secret_path = path ? path : ""; }
void vosk_account_set_url_opener(VoskUrlOpener open) { g_opener = open; }

// Splits the address into host, port and TLS flag: lobby:9000/x gives host lobby and port 9000.
// Without a scheme TLS stays on, and without a port 8765 is used.
void vosk_account_init(const char *lobby_url) {
  std::string u = lobby_url ? lobby_url : "";
  int tls = 1;
  if (u.rfind("ws://", 0) == 0) {
    tls = 0;
    u = u.substr(5);
  } else if (u.rfind("wss://", 0) == 0) {
    u = u.substr(6);
  }
  std::string auth = u.substr(0, std::min(u.find('/'), (size_t)191));
  g_acc.port = 8765;
  auto colon = auth.rfind(':');
  // A colon followed by a closing bracket is part of an IPv6 address, not a port separator.
  if (colon != std::string::npos && auth.find(']', colon) == std::string::npos) {
    g_acc.port = atoi(auth.c_str() + colon + 1);
    auth = auth.substr(0, colon);
  }
  if (auth.size() > 2 && auth.front() == '[' && auth.back() == ']') auth = auth.substr(1, auth.size() - 2);
  g_acc.host = auth;
  g_acc.tls = tls;
  // A repeated call changes the server but keeps the current sign-in. Loading the secret does not
  // sign in yet; that is left to the pump.
  if (!g_acc.loaded) {
    g_acc.loaded = 1;
    std::lock_guard<std::mutex> g(g_mu);
    read_secret_file();
    g_acc.state.store(0);
  }
}

void vosk_account_shutdown(void) {
  // Cancel has to be set before the wait and cleared only after it, or the job could miss it. A
  // request under way is not interrupted, so the wait can last as long as that request.
  g_acc.cancel.store(1);
  while (g_acc.busy.load(std::memory_order_acquire)) usleep(10 * 1000);
  std::lock_guard<std::mutex> g(g_mu);
  g_acc.t = Texts{};
  g_acc.state.store(0);
  g_acc.unavailable.store(0);
  g_acc.cancel.store(0);
  // Lets the next vosk_account_init read the secret file again; the file itself is kept.
  g_acc.loaded = 0;
  g_acc.session_attempted = 0;
}

// Meant to be called over and over; it starts the saved sign-in once per init and otherwise
// returns at once.
void vosk_account_pump(void) {
  if (!g_acc.loaded || g_acc.session_attempted || g_acc.busy.load()) return;
  {
    std::lock_guard<std::mutex> g(g_mu);
    if (g_acc.t.secret.empty() || g_acc.t.player_id.empty()) return;
  }
  g_acc.session_attempted = 1;
  // Set before the job starts, because a quick job could finish first and its result would be
  // overwritten.
  g_acc.state.store(1);
  if (start_job(job_session) != 0) g_acc.state.store(0);
}

int vosk_account_available(void) { return g_acc.unavailable.load() ? 0 : 1; }

int vosk_account_login_begin(void) {
  if (g_acc.busy.load()) {
    /* The running job notices within 250 ms; the caller tries again. */
    g_acc.cancel.store(1);
    finish(-1, "Still finishing the last sign-in attempt. Try again in a moment.");
    return -1;
  }
  // Clears a cancel left by an earlier call; otherwise the new job would stop before its first
  // poll.
  g_acc.cancel.store(0);
  {
    std::lock_guard<std::mutex> g(g_mu);
    g_acc.t.error.clear();
  }
  g_acc.state.store(1);
  /* The new sign-in stands for the saved one: the pump checks no secret
     this job stores. */
  g_acc.session_attempted = 1;
  if (start_job(job_sign_in) != 0) {
    g_acc.state.store(0);
    return -1;
  }
  return 0;
}

int vosk_account_state(void) { return g_acc.state.load(std::memory_order_acquire); }
int vosk_account_busy(void) { return g_acc.busy.load(std::memory_order_acquire); }
const char *vosk_account_handle(void) { return view(&Texts::handle); }
const char *vosk_account_username(void) { return view(&Texts::username); }
const char *vosk_account_error(void) { return view(&Texts::error); }
const char *vosk_account_session(void) { return view(&Texts::session); }

// The state does not pass through 1 here; watch vosk_account_busy to see when the job ends.
int vosk_account_sign_out(void) {
  if (g_acc.busy.load()) return -1;
  g_acc.cancel.store(0);
  return start_job(job_sign_out);
}

int vosk_account_set_handle(const char *handle) {
  if (g_acc.busy.load() || !handle || !*handle) return -1;
  {
    std::lock_guard<std::mutex> g(g_mu);
    g_acc.t.wanted_handle = std::string(handle).substr(0, 63);
    // With the old error gone, an empty error after the job ends means the new name was accepted.
    g_acc.t.error.clear();
  }
  g_acc.cancel.store(0);
  return start_job(job_handle);
}

// HMAC-SHA256 of the nonce, written as 64 lowercase hex digits and a terminator. Neither input may
// be null.
void vosk_account_proof(const char *secret, const char *nonce, char out[65]) {
  unsigned char d[32];
  unsigned int n = 0;
  EVP_Digest(secret, strlen(secret), d, &n, EVP_sha256(), nullptr);
  // The key is the 64-character hex text of the secret's SHA-256, not its 32 raw bytes; raw bytes
  // or uppercase digits would give a different proof.
  const std::string key = hex(d, 32);
  unsigned char mac[32];
  unsigned int ml = 0;
  HMAC(EVP_sha256(), key.data(), (int)key.size(), (const unsigned char *)nonce, strlen(nonce), mac, &ml);
  snprintf(out, 65, "%s", hex(mac, ml).c_str());
}

}  // extern "C"
