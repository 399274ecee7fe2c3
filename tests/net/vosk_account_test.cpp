// Account sign-in against our lobby server's /auth/ answers on loopback, and
// the lobby connection over TLS with a certificate made for the test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/lobby/online/lobby_test_support.h"
#include "net/vosk_account.h"
#include "net/vosk_http.h"

using namespace lobbytest;
namespace fs = std::filesystem;

namespace {

// The last address given to the opener in place of a real browser. Empty means that none was
// opened, which the tests use both to wait for a sign-in page and to prove that none was needed.
std::string g_opened;
int capture_url(const char *url) {
  g_opened = url;
  return 1;
}

// Pumps the account before each check, so results that the pump delivers become visible to pred.
// Gives false when the time, 8 seconds by default, runs out.
bool wait_for(const std::function<bool()> &pred, int ms = 8000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    vosk_account_pump();
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class AccountTest : public ::testing::Test {
 protected:
  fs::path dir;
  fs::path secret;
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    dir = fs::temp_directory_path() / ("vosk_account_" + std::to_string(getpid()));
    fs::create_directories(dir);
    secret = dir / "netplay_secret";
    // The account state is global to the process, so what an earlier test left is shut down before
    // the new secret path and opener are set.
    vosk_account_shutdown();
    vosk_account_set_secret_path(secret.c_str());
    vosk_account_set_url_opener(capture_url);
    g_opened.clear();
  }
  void TearDown() override {
    vosk_account_shutdown();
    fs::remove_all(dir);
  }
  // Plays the user's part: starts the sign-in, takes the device code from the captured address and
  // approves it at the server directly. The server must already run, and the code must be the last
  // part of the address, as everything after "code=" is taken.
  void sign_in(ServerProcess &s) {
    vosk_account_init(s.url().c_str());
    ASSERT_EQ(vosk_account_login_begin(), 0);
    ASSERT_TRUE(wait_for([] { return !g_opened.empty(); }));
    std::string code = g_opened.substr(g_opened.find("code=") + 5);
    ASSERT_EQ(s.approve(code), 200);
    ASSERT_TRUE(wait_for([] { return vosk_account_state() == VOSK_ACCOUNT_SIGNED_IN; }));
  }
};

TEST(AccountProof, IsHmacSha256KeyedByTheSecretsHexDigest) {
  // 64 hex digits of a SHA-256 result and the terminating null.
  char p[65];
  vosk_account_proof("secret", "nonce-1", p);
  EXPECT_STREQ(p, "cfc9272230e14d2a84b54a76cf74dfad47e99550e642f6e4fe93711ed9472745");
}

TEST_F(AccountTest, SignInStoresThePrivateSecretAndTheNextStartRefreshesTheSession) {
  ServerProcess s;
  ASSERT_TRUE(s.start());
  sign_in(s);
  // The sign-in stands: the pump does not check the secret it stored.
  for (int i = 0; i < 800 && vosk_account_busy(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(vosk_account_busy());
  vosk_account_pump();
  EXPECT_FALSE(vosk_account_busy());
  EXPECT_EQ(vosk_account_state(), VOSK_ACCOUNT_SIGNED_IN);
  EXPECT_NE(std::string(vosk_account_session()), "");
  // rfind with position 0 is a prefix test: a new player has a handle that begins with "player".
  EXPECT_EQ(std::string(vosk_account_handle()).rfind("player", 0), 0u);
  EXPECT_STREQ(vosk_account_username(), "tester");
  struct stat st {};
  ASSERT_EQ(stat(secret.c_str(), &st), 0);
  // Only the owner may read or write the secret, as it is enough to sign in without a browser.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(secret);
  std::string player, key;
  in >> player >> key;
  EXPECT_EQ(player.size(), 16u);
  EXPECT_EQ(key.size(), 48u);
  // No half-written copy may stay beside the secret.
  EXPECT_FALSE(fs::exists(secret.string() + ".tmp"));

  // A new start: the stored secret proves the player without a browser.
  vosk_account_shutdown();
  g_opened.clear();
  vosk_account_init(s.url().c_str());
  // Loading the secret does not sign in yet; the state changes only while wait_for pumps.
  EXPECT_EQ(vosk_account_state(), VOSK_ACCOUNT_SIGNED_OUT);
  ASSERT_TRUE(wait_for([] { return vosk_account_state() == VOSK_ACCOUNT_SIGNED_IN; }));
  EXPECT_TRUE(g_opened.empty());

  // The handle request returns at once; the answer shows later.
  ASSERT_EQ(vosk_account_set_handle("Ember_1"), 0);
  ASSERT_TRUE(wait_for([] { return !vosk_account_busy(); }));
  EXPECT_STREQ(vosk_account_handle(), "Ember_1");
  EXPECT_STREQ(vosk_account_error(), "");
  // 0 says only that the request was started. The server's refusal arrives later as the error
  // text, and the earlier handle stays in force.
  ASSERT_EQ(vosk_account_set_handle("no spaces!"), 0);
  ASSERT_TRUE(wait_for([] { return !vosk_account_busy(); }));
  EXPECT_STREQ(vosk_account_error(), "That name can't be used. Please pick another one.");
  EXPECT_STREQ(vosk_account_handle(), "Ember_1");

  // Signing out also deletes the stored secret, so the next start cannot sign in with it.
  ASSERT_EQ(vosk_account_sign_out(), 0);
  ASSERT_TRUE(wait_for([] { return !vosk_account_busy(); }));
  EXPECT_EQ(vosk_account_state(), VOSK_ACCOUNT_SIGNED_OUT);
  EXPECT_FALSE(fs::exists(secret));
  EXPECT_STREQ(vosk_account_session(), "");
}

TEST_F(AccountTest, ARefusedSecretIsForgottenAndAnUnreachableServerKeepsIt) {
  ServerProcess s;
  ASSERT_TRUE(s.start());
  std::ofstream(secret) << "0123456789abcdef unknownsecret\n";
  vosk_account_init(s.url().c_str());
  // Signed out is also the state right after init, so the state alone could end the wait before
  // the server has answered; the busy check covers that.
  ASSERT_TRUE(wait_for([] { return !vosk_account_busy() && vosk_account_state() != VOSK_ACCOUNT_WORKING; }));
  EXPECT_EQ(vosk_account_state(), VOSK_ACCOUNT_SIGNED_OUT);
  EXPECT_FALSE(fs::exists(secret));

  vosk_account_shutdown();
  // The refusal above deleted the file, so it is written again. The server stops before init,
  // which makes the refresh fail to connect instead of being refused.
  std::ofstream(secret) << "0123456789abcdef somesecret\n";
  s.stop();
  vosk_account_init(s.url().c_str());
  ASSERT_TRUE(wait_for([] { return vosk_account_state() == VOSK_ACCOUNT_FAILED; }));
  EXPECT_STREQ(vosk_account_error(),
               "Could not reach the sign-in server. Your sign-in is saved; this will retry next time.");
  EXPECT_TRUE(fs::exists(secret));
}

TEST_F(AccountTest, AServerWithoutDeviceSignInSaysSo) {
  ServerProcess s;
  ASSERT_TRUE(s.start({"--no-discord"}));
  vosk_account_init(s.url().c_str());
  // Starting the sign-in still succeeds; that the server does not offer it is known only from its
  // answer, after which vosk_account_available gives 0.
  ASSERT_EQ(vosk_account_login_begin(), 0);
  ASSERT_TRUE(wait_for([] { return vosk_account_state() == VOSK_ACCOUNT_FAILED; }));
  EXPECT_STREQ(vosk_account_error(), "This lobby server does not offer Discord sign-in.");
  EXPECT_EQ(vosk_account_available(), 0);
}

TEST_F(AccountTest, LobbyAndSignInOverTlsVerifyTheCertificate) {
  const fs::path cert = dir / "cert.pem", key = dir / "key.pem";
  std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -addext "
                    "subjectAltName=DNS:localhost -keyout " + key.string() + " -out " + cert.string() +
                    " >/dev/null 2>&1";
  ASSERT_EQ(system(cmd.c_str()), 0);
  // OpenSSL takes its trusted certificates from this file, so the self-signed one verifies. It has
  // to be set before the first connection.
  setenv("SSL_CERT_FILE", cert.c_str(), 1);
  ServerProcess s;
  ASSERT_TRUE(s.start({"--tls-cert", cert.string(), "--tls-key", key.string()}));
  const std::string url = "wss://localhost:" + std::to_string(s.tcp_port);
  psx_lobby_disconnect();
  ASSERT_EQ(psx_lobby_connect(url.c_str()), 0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_player_id()[0] != 0; }));
  psx_lobby_disconnect();

  vosk_account_init(url.c_str());
  ASSERT_EQ(vosk_account_login_begin(), 0);
  ASSERT_TRUE(wait_for([] { return !g_opened.empty(); }));
  EXPECT_EQ(g_opened.rfind("https://", 0), 0u);
  // A name the certificate does not carry is refused.
  const std::string wrong = "wss://127.0.0.1:" + std::to_string(s.tcp_port);
  // The same server and trusted certificate, but the certificate names only DNS:localhost. The
  // connect call itself starts well, and the refusal shows once connecting ends.
  ASSERT_EQ(psx_lobby_connect(wrong.c_str()), 0);
  ASSERT_TRUE(pump_until([] { return !psx_lobby_connecting(); }));
  EXPECT_FALSE(psx_lobby_connected());
  unsetenv("SSL_CERT_FILE");
}

}  // namespace
