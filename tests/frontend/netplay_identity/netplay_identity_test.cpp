// The launcher's lobby address and player name through the netplay table:
// kept for the next connect, written into the [netplay] table of
// settings.toml (the file's fixed layout; a file that does not read is left
// alone), and the account client set up for the address, so that a saved
// sign-in (in the user's state folder) resumes against that server and its
// handle becomes the display name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "lobby/lan/lan_state.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "frontend/netplay_identity.h"
#include "frontend/netplay_table.h"
#include "net/vosk_account.h"
#include "net/vosk_http.h"
#include "tests/config/temp_files.h"
#include "tests/lobby/online/lobby_test_support.h"

namespace {

const std::string kHeader =
    "# morvathen user settings - written by the launcher. Safe to hand-edit.\n"
    "# Overrides the bundled game.toml; the command line overrides this file.\n"
    "\n";

std::string read_text(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One install folder for the process: the account client takes its folder
// once, at its first set-up.
struct NetplayIdentity : ::testing::Test {
  static void SetUpTestSuite() {
    install = new TempDir;
    setenv("XDG_STATE_HOME", (install->path() / "state").c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete install;
    install = nullptr;
  }
  void SetUp() override {
    g_lnch.settings_path = dir / "settings.toml";
    g_lnch.argv0 = (dir / "morvathen").string();
  }
  void TearDown() override {
    g_lnch.settings_path.clear();
    g_lnch.lobby_url.clear();
    g_lnch.argv0.clear();
  }
  static TempDir *install;
  const TempDir &dir = *install;
  const PelmoraLauncherCNetplayCallbacks *table = ae_psx_netplay_table();
};
TempDir *NetplayIdentity::install;

TEST_F(NetplayIdentity, TheAddressAndNameAreSavedIntoSettingsToml) {
  const struct {
    const char *before;  // nullptr: no file
    bool url;            // set_lobby_url, else set_player_name
    const char *given;
    const char *after;   // nullptr: the file as it was
  } cases[] = {
      {nullptr, true, "ws://127.0.0.1:9001", "[video]\n\n[audio]\n\n[netplay]\nlobby_url = \"ws://127.0.0.1:9001\"\n"},
      {"[video]\nrenderer = \"opengl\"\n\n[netplay]\nplayer_name = \"Ash\"\n", true, "wss://lobby.example:443/ws",
       "[video]\nrenderer          = \"opengl\"\n\n[audio]\n\n[netplay]\nplayer_name = \"Ash\"\n"
       "lobby_url = \"wss://lobby.example:443/ws\"\n"},
      {"[netplay]\nlobby_url = \"ws://old:1\"\n", false, "Rowan",
       "[video]\n\n[audio]\n\n[netplay]\nplayer_name = \"Rowan\"\nlobby_url = \"ws://old:1\"\n"},
      {"[netplay]\nplayer_name = \"Ash\"\n", true, "", "[video]\n\n[audio]\n\n[netplay]\nplayer_name = \"Ash\"\n"},
      {"[video\nbroken", true, "ws://127.0.0.1:9001", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.before ? c.before : "(no file)");
    std::filesystem::remove(g_lnch.settings_path);
    if (c.before) dir.write("settings.toml", c.before);
    if (c.url)
      table->set_lobby_url(table->user, c.given);
    else
      table->set_player_name(table->user, c.given);
    EXPECT_EQ(read_text(g_lnch.settings_path), c.after ? kHeader + c.after : std::string(c.before));
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.toml.tmp"));
  }
  // The next connect goes to the address set last; an empty one means the
  // client's default.
  table->set_lobby_url(table->user, "ws://10.0.0.7:8765");
  EXPECT_STREQ(table->default_url(table->user), "ws://10.0.0.7:8765");
  table->set_lobby_url(table->user, nullptr);
  EXPECT_STREQ(table->default_url(table->user), psx_lobby_default_url());
}

bool pump_until(const PelmoraLauncherCNetplayCallbacks *table, const std::function<bool()> &done) {
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < until;) {
    table->pump(table->user);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::string s_sign_in_url;
int capture(const char *url) {
  s_sign_in_url = url;
  return 1;
}

TEST_F(NetplayIdentity, TheAccountClientFollowsTheAddressAndItsHandleBecomesTheDisplayName) {
  lobbytest::ServerProcess server;
  ASSERT_TRUE(server.start());
  // A sign-in against this server, saved where the program keeps it.
  vosk_account_shutdown();
  vosk_account_set_secret_path((dir / "netplay_secret").c_str());
  vosk_account_set_url_opener(capture);
  vosk_account_init(server.url().c_str());
  ASSERT_EQ(vosk_account_login_begin(), 0);
  ASSERT_TRUE(pump_until(table, [] { return !s_sign_in_url.empty(); }));
  const std::string code = s_sign_in_url.substr(s_sign_in_url.find("code=") + 5);
  ASSERT_EQ(server.approve(code), 200);
  ASSERT_TRUE(pump_until(table, [] { return vosk_account_state() == VOSK_ACCOUNT_SIGNED_IN; }));
  ASSERT_TRUE(std::filesystem::exists(dir / "netplay_secret"));

  // A new run: nothing is signed in until the launcher names the server.
  vosk_account_shutdown();
  table->set_player_name(table->user, "Ash");
  table->pump(table->user);
  EXPECT_EQ(vosk_account_state(), VOSK_ACCOUNT_SIGNED_OUT);
  table->set_lobby_url(table->user, server.url().c_str());
  ASSERT_TRUE(pump_until(table, [] { return vosk_account_state() == VOSK_ACCOUNT_SIGNED_IN; }));
  const std::string handle = vosk_account_handle();
  EXPECT_EQ(handle.rfind("player", 0), 0u) << handle;
  EXPECT_EQ(table->player_name(table->user), handle);
  vosk_account_shutdown();
}

// The table's account slots are the account client's: a sign-in begun
// through the table opens the sign-in page and, approved, reads back as
// signed in with the server's handle and user name; a new handle is taken;
// signing out ends it. A server that offers no sign-in is then no longer
// offered, with its reason as the error.
TEST_F(NetplayIdentity, TheAccountSlotsAreTheAccountClients) {
  lobbytest::ServerProcess server, plain;
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(plain.start({"--no-discord"}));
  vosk_account_shutdown();
  s_sign_in_url.clear();
  vosk_account_set_url_opener(capture);
  table->set_lobby_url(table->user, server.url().c_str());
  EXPECT_EQ(table->account_available(table->user), 1);
  ASSERT_EQ(table->account_login_begin(table->user), 0);
  EXPECT_EQ(table->account_state(table->user), VOSK_ACCOUNT_WORKING);
  ASSERT_TRUE(pump_until(table, [] { return !s_sign_in_url.empty(); }));
  const std::string code = s_sign_in_url.substr(s_sign_in_url.find("code=") + 5);
  ASSERT_EQ(server.approve(code), 200);
  // Signed in, and no request runs on two pumps running.
  int idle = 0;
  const auto settled = [&](const std::function<bool()> &done) {
    return pump_until(table, [&] {
      idle = done() && !vosk_account_busy() ? idle + 1 : 0;
      return idle == 2;
    });
  };
  ASSERT_TRUE(settled([&] { return table->account_state(table->user) == VOSK_ACCOUNT_SIGNED_IN; }));
  const std::string handle = table->account_handle(table->user);
  EXPECT_EQ(handle.rfind("player", 0), 0u) << handle;
  EXPECT_STREQ(table->account_username(table->user), "tester");
  EXPECT_STREQ(table->account_error(table->user), "");

  ASSERT_EQ(table->account_set_handle(table->user, "Rowan"), 0);
  ASSERT_TRUE(settled([&] { return std::string(table->account_handle(table->user)) == "Rowan"; }));
  EXPECT_EQ(table->account_set_handle(table->user, ""), -1);

  table->account_sign_out(table->user);
  ASSERT_TRUE(pump_until(table, [&] { return table->account_state(table->user) == VOSK_ACCOUNT_SIGNED_OUT; }));
  EXPECT_STREQ(table->account_handle(table->user), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "netplay_secret"));
  EXPECT_FALSE(std::filesystem::exists(dir / "state/morvathen/netplay_secret"));

  table->set_lobby_url(table->user, plain.url().c_str());
  ASSERT_EQ(table->account_login_begin(table->user), 0);
  ASSERT_TRUE(pump_until(table, [&] { return table->account_state(table->user) == VOSK_ACCOUNT_FAILED; }));
  EXPECT_EQ(table->account_available(table->user), 0);
  EXPECT_STREQ(table->account_error(table->user), "This lobby server does not offer Discord sign-in.");
  vosk_account_shutdown();
}

// The sign-in lives in the user's state folder, owner-only; one an older
// build kept beside the executable moves there once, and stays where it is
// when the state folder already holds one. Without a state folder it stays
// beside the executable.
TEST_F(NetplayIdentity, AnOlderSignInBesideTheProgramMovesToTheStateFolder) {
  const std::filesystem::path beside = dir / "netplay_secret", kept = dir / "state/morvathen/netplay_secret";
  std::filesystem::remove(beside);
  std::filesystem::remove(kept);
  dir.write("netplay_secret", "p1 old-secret\n");
  EXPECT_EQ(ae_np_secret_file(), kept.string());
  EXPECT_EQ(read_text(kept), "p1 old-secret\n");
  EXPECT_FALSE(std::filesystem::exists(beside));
  struct stat st{};
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  dir.write("netplay_secret", "p2 other\n");
  EXPECT_EQ(ae_np_secret_file(), kept.string());
  EXPECT_EQ(read_text(kept), "p1 old-secret\n");
  EXPECT_EQ(read_text(beside), "p2 other\n");

  const std::string state = getenv("XDG_STATE_HOME"), home = getenv("HOME") ? getenv("HOME") : "";
  unsetenv("XDG_STATE_HOME");
  unsetenv("HOME");
  EXPECT_EQ(ae_np_secret_file(), beside.string());
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(read_text(beside), "p2 other\n");
  std::filesystem::remove(beside);
  std::filesystem::remove(kept);
}

}  // namespace
