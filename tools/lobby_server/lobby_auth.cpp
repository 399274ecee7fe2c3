/*
 * Answers the /auth/ paths from three in-memory maps: device codes, accounts by player id, and
 * session tokens that point to a player id. A device sign-in goes through start, approve and poll,
 * and the poll that finds its code approved creates the account and a first session and hands out
 * the secret. After that a client asks for a challenge and sends back the nonce with a proof made
 * from the secret. Each request that needs a proof therefore needs a fresh challenge first.
 */
#include "lobby_auth.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <sstream>

#include "lobby_rooms.h"

namespace lobby {

namespace {

std::string hex(const unsigned char *d, size_t n) {
  static const char k[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; i++) {
    s += k[d[i] >> 4];
    s += k[d[i] & 15];
  }
  return s;
}

// Malformed JSON and an absent key both give "", so callers see one kind of missing value and
// nothing is thrown past here.
std::string field(const std::string &body, const char *key) {
  try {
    boost::property_tree::ptree t;
    std::istringstream in(body);
    boost::property_tree::read_json(in, t);
    return t.get<std::string>(key, "");
  } catch (const std::exception &) {
    return "";
  }
}

std::string q(const std::string &s) { return "\"" + json_escape(s) + "\""; }

bool handle_ok(const std::string &h) {
  if (h.empty() || h.size() > 24) return false;
  // The cast matters: isalnum is undefined for a negative char, which a UTF-8 byte can be.
  for (char c : h)
    if (!isalnum((unsigned char)c) && c != '_' && c != '-') return false;
  return true;
}

}  // namespace

std::string proof_for(const std::string &secret, const std::string &nonce) {
  unsigned char d[32];
  unsigned int n = 0;
  EVP_Digest(secret.data(), secret.size(), d, &n, EVP_sha256(), nullptr);
  // The HMAC key is the 64-character hex text, not the 32 raw digest bytes; a client keying with
  // the raw bytes gets another proof.
  std::string key = hex(d, 32);
  unsigned char mac[32];
  unsigned int ml = 0;
  HMAC(EVP_sha256(), key.data(), (int)key.size(), (const unsigned char *)nonce.data(), nonce.size(), mac, &ml);
  return hex(mac, ml);
}

bool Auth::check_proof(const std::string &player, const std::string &nonce, const std::string &proof) {
  auto it = accounts_.find(player);
  // An account without an open challenge has an empty nonce, and field() gives "" for a missing
  // one; the empty test keeps those two from matching.
  if (it == accounts_.end() || it->second.nonce.empty() || it->second.nonce != nonce) return false;
  // Cleared before the comparison, so a wrong proof uses up the challenge too.
  it->second.nonce.clear();  // one proof per challenge
  std::string want = proof_for(it->second.secret, nonce);
  // CRYPTO_memcmp reads want.size() bytes from both sides, hence the size test first; its running
  // time does not tell where they differ.
  return proof.size() == want.size() && CRYPTO_memcmp(proof.data(), want.data(), want.size()) == 0;
}

std::string Auth::handle_for_session(const std::string &session) const {
  auto it = sessions_.find(session);
  if (it == sessions_.end()) return "";
  auto a = accounts_.find(it->second);
  return a == accounts_.end() ? "" : a->second.handle;
}

HttpReply Auth::handle(const std::string &path, const std::string &body) {
  if (path == "/auth/discord/start") {
    if (!discord_) return {503, "{\"error\":\"discord_off\"}"};
    std::string code = random_hex(8);
    codes_[code] = false;
    return {200, "{\"url\":\"https://discord.invalid/activate?code=" + code + "\",\"code\":" + q(code) + "}"};
  }
  if (path == "/auth/test/approve") {
    auto it = codes_.find(field(body, "code"));
    if (it == codes_.end()) return {404, "{}"};
    it->second = true;
    return {200, "{}"};
  }
  if (path == "/auth/discord/poll") {
    auto it = codes_.find(field(body, "code"));
    if (it == codes_.end()) return {403, "{\"error\":\"expired\"}"};
    if (!it->second) return {202, "{}"};
    // The code goes with its first successful poll, so one approval makes one account; a second
    // poll gets 403.
    codes_.erase(it);
    std::string player = random_hex(8), secret = random_hex(24), session = random_hex(16);
    std::string handle = "player" + player.substr(0, 4);
    accounts_[player] = Account{secret, handle, ""};
    sessions_[session] = player;
    return {200, "{\"session\":" + q(session) + ",\"handle\":" + q(handle) +
                     ",\"discord_username\":\"tester\",\"netplay_secret\":" + q(secret) + ",\"player_id\":" + q(player) +
                     "}"};
  }
  const std::string player = field(body, "player_id");
  if (path == "/auth/challenge") {
    auto it = accounts_.find(player);
    if (it == accounts_.end()) return {404, "{\"error\":\"unknown\"}"};
    it->second.nonce = random_hex(16);
    return {200, "{\"nonce\":" + q(it->second.nonce) + "}"};
  }
  // Runs ahead of the path tests below, so a handle refused by handle_ok has already spent its
  // nonce.
  const bool proven = check_proof(player, field(body, "nonce"), field(body, "proof"));
  if (path == "/auth/session") {
    if (!proven) return {401, "{\"error\":\"bad_proof\"}"};
    std::string session = random_hex(16);
    sessions_[session] = player;
    return {200, "{\"session\":" + q(session) + ",\"handle\":" + q(accounts_[player].handle) +
                     ",\"discord_username\":\"tester\"}"};
  }
  if (path == "/auth/handle") {
    std::string h = field(body, "handle");
    if (!proven || !handle_ok(h)) return {400, "{\"error\":\"refused\"}"};
    accounts_[player].handle = h;
    return {200, "{\"handle\":" + q(h) + "}"};
  }
  if (path == "/auth/secret/revoke") {
    if (!proven) return {401, "{}"};
    accounts_.erase(player);
    // Sessions name the player by id only, so every token has to be searched.
    for (auto it = sessions_.begin(); it != sessions_.end();)
      it = it->second == player ? sessions_.erase(it) : std::next(it);
    return {200, "{}"};
  }
  return {404, "{\"error\":\"not_found\"}"};
}

}  // namespace lobby
