// The test lobby server's account answers under /auth/: a device sign-in
// whose approval a test (or a person) gives through /auth/test/approve, and
// challenge-response proofs over the per-player secret.
#pragma once

#include <map>
#include <string>

namespace lobby {

struct HttpReply {
  int status;
  std::string body;
};

class Auth {
 public:
  explicit Auth(bool discord_offered) : discord_(discord_offered) {}
  HttpReply handle(const std::string &path, const std::string &body);
  // The handle of a live session token, or "".
  std::string handle_for_session(const std::string &session) const;

 private:
  struct Account {
    std::string secret;
    std::string handle;
    std::string nonce;
  };
  bool check_proof(const std::string &player, const std::string &nonce, const std::string &proof);

  bool discord_;
  std::map<std::string, bool> codes_;  // device code -> approved
  std::map<std::string, Account> accounts_;
  std::map<std::string, std::string> sessions_;  // token -> player id
};

// Lower-case hex HMAC-SHA256 keyed by the hex SHA-256 of the secret.
std::string proof_for(const std::string &secret, const std::string &nonce);

}  // namespace lobby
