// The launcher's online netplay page against our lobby server on loopback:
// a real click path (NETPLAY, Online, a sign-in the server turns down, Online
// again as a guest, a name, Host Lobby, Create Lobby) opens
// a room; a second member joins it over raw websocket frames and is seated;
// its chat shows in the room chat until the host blocks it from the player
// menu, after which its lines stay hidden while the host's own still show,
// and the block is kept in moderation.ini beside the program, where the
// launcher started again finds it and can remove it. A flag in a
// guest's chat line is drawn as the sprite the flag sheet gives it, while
// private-use code points in the same line are not drawn as any sprite; a
// flag typed into the lobby name is drawn so as it is typed, and the room
// is listed under the name as typed. A sign-in through the browser (a
// stand-in opener, the code approved at the server) moves the launcher on to
// the netplay page by itself, under the account's handle.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "launcher/launcher_emoji.h"
#include "media/disc_identity.h"
#include "net/vosk_account.h"
#include "net/vosk_http.h"
#include "tests/launcher/window/launcher_driver.h"
#include "tests/lobby/online/lobby_test_support.h"

namespace fs = std::filesystem;

namespace {

class NetplayOnline : public LauncherProgram {
 protected:
  void SetUp() override {
    LauncherProgram::SetUp();
    if (IsSkipped()) return;
    fs::create_symlink(GAME_TOML, t / "game.toml");  // the demo's two seats offer netplay
    ASSERT_TRUE(lobby.start(lobby_args()));
  }

  // A server that offers no sign-in.
  virtual std::vector<std::string> lobby_args() const { return {"--guest-accounts", "--no-discord"}; }

  bool click(const std::string &name, const char *button = "1") {
    return click_item(program, xdo, server.display(), window, name, button);
  }

  // Clicks `name` until the launcher takes the click, then waits for `mark`.
  bool click_until(const std::string &name, const std::string &mark) {
    return click(name) && program.wait_for_output("zel:item " + mark + " ");
  }

  // The online card as a guest: the server turns the first sign-in down (it
  // offers none), after which the card no longer asks for one.
  bool online_as_guest() {
    return click_until("np_card_online", "np_signin_start") && click_until("np_signin_start", "np_signin_error") &&
           click("np_signin_back") && click("np_card_online");
  }

  void type_line(const std::string &text) {
    xdotool(xdo, server.display(), {"type", "--delay", "30", text});
    hold_keys(server.display(), window, "Return");
  }

  // The launcher's Host Lobby dialog, open for "Ash" (typed into the name
  // dialog; with `named` settings.toml names the player). `env` has the
  // lobby's address unless settings.toml names it.
  void open_host_modal(std::vector<std::string> env = {}, bool named = false) {
    ASSERT_NO_FATAL_FAILURE(open_online_page(env, named, "out.txt"));
    ASSERT_TRUE(click_until("np_host", "np_host_create")) << program.output();
  }

  // The launcher (its output into `log`) on the online netplay page as a
  // guest, as "Ash" or, `named`, as the player settings.toml names.
  void open_online_page(std::vector<std::string> env, bool named, const char *log) {
    if (env.empty()) env.push_back("PSX_NET_LOBBY_URL=" + lobby.url());
    for (const std::string &e : marked_env()) env.push_back(e);
    ASSERT_TRUE(program.start({(t / "morvathen").string(), "--disc", DEMO_DISC}, env, t.path(), t / log));
    window = wait_for_launcher(program, "1100x880");
    ASSERT_FALSE(window.empty()) << program.output();

    ASSERT_TRUE(click_until("np_netplay", "np_card_online")) << program.output();
    ASSERT_TRUE(online_as_guest()) << program.output();
    if (named) {
      ASSERT_TRUE(program.wait_for_output("zel:item np_host ")) << program.output();
    } else {
      ASSERT_TRUE(program.wait_for_output("zel:item np_name_edit ")) << program.output();
      click("np_name_edit");
      type_line("Ash");
    }
  }

  // The launcher hosts a room as "Ash" and `birch` takes the other seat;
  // the room is listed as `room_name`.
  void host_with_guest(lobbytest::RawMember &birch, std::vector<std::string> env = {}) {
    ASSERT_NO_FATAL_FAILURE(open_host_modal(env));
    ASSERT_NO_FATAL_FAILURE(create_and_seat(birch, "Ash's Lobby"));
  }

  void create_and_seat(lobbytest::RawMember &birch, const std::string &room_name) {
    click("np_host_create");
    ASSERT_TRUE(program.wait_for_output("zel:item seat P1 Ash ")) << program.output();

    // The second member finds the room in the list and takes the other seat.
    const std::string fp = MorvathenV4::identify_disc(DEMO_DISC, "", 0, false, false, nullptr).toc_fingerprint;
    ASSERT_TRUE(birch.open(lobby.tcp_port));
    birch.say("{\"op\":\"hello\",\"display_name\":\"Birch\",\"game_name\":\"Cinder Hollow\"}");
    birch.say("{\"op\":\"list\"}");
    const std::string list = birch.wait_op("lobby_list");
    const std::string room = lobbytest::field(list, "lobby_id");
    ASSERT_FALSE(room.empty()) << list;
    EXPECT_EQ(lobbytest::field(list, "name"), room_name) << list;
    birch.say("{\"op\":\"join\",\"lobby_id\":\"" + room + "\",\"password\":\"\",\"game_name\":\"Cinder Hollow\"," +
              "\"game_version\":\"" + lobbytest::field(list, "game_version") + "\",\"disc_fp\":\"" + fp +
              "\",\"display_name\":\"Birch\"}");
    ASSERT_FALSE(birch.wait_op("joined").empty());
    ASSERT_TRUE(program.wait_for_output("zel:item seat P2 Birch ")) << program.output();
  }

  bool says(const std::string &text) const { return program.output().find(text) != std::string::npos; }

  lobbytest::ServerProcess lobby;
  std::string window;
};

TEST_F(NetplayOnline, HostARoomSeeAGuestAndBlockItsChat) {
  lobbytest::RawMember birch;
  ASSERT_NO_FATAL_FAILURE(host_with_guest(birch));

  birch.say("{\"op\":\"chat\",\"text\":\"hello from birch\"}");
  ASSERT_TRUE(program.wait_for_output("zel:item lobby_chat_said hello from birch ")) << program.output();

  // Block Birch from the menu of its name in the chat log.
  ASSERT_TRUE(click("lobby_chat_from Birch", "3"));
  click("menu_block");
  const std::string entry = "[blocked]\nguest-" + birch.player_id + " = Birch\n";
  std::string saved;
  for (int i = 0; i < 300 && saved.find(entry) == std::string::npos; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream in(t / "moderation.ini");
    saved.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(saved.find(entry), std::string::npos) << saved;

  // Birch's next line reaches the launcher before the host's own (one
  // connection, in order); only the host's is drawn.
  birch.say("{\"op\":\"chat\",\"text\":\"still here\"}");
  std::string echo;
  for (int i = 0; i < 3 && echo.find("still here") == std::string::npos; i++) echo = birch.wait_op("chat");
  ASSERT_NE(echo.find("still here"), std::string::npos) << echo;
  click("lobby_chat_edit");
  type_line("anyone there");
  ASSERT_TRUE(program.wait_for_output("zel:item lobby_chat_said anyone there ")) << program.output();
  EXPECT_FALSE(says("zel:item lobby_chat_said still here ")) << program.output();

  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();

  // Started again (named by settings.toml now), the launcher's moderation
  // list still shows Birch blocked; removed there, the file lists nobody.
  ASSERT_NO_FATAL_FAILURE(open_online_page({}, true, "again.txt"));
  ASSERT_TRUE(click_until("np_moderation", "mod_entry Birch Blocked")) << program.output();
  ASSERT_TRUE(click("mod_remove Birch")) << program.output();
  for (int i = 0; i < 300 && saved.find("Birch") != std::string::npos; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream in(t / "moderation.ini");
    saved.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(saved.find("\n[blocked]\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Birch"), std::string::npos) << saved;
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

// settings.toml's lobby address is the one the launcher connects to, over
// the default address the environment gives.
TEST_F(NetplayOnline, TheLobbyIsTheOneSettingsNames) {
  std::ofstream(t / "settings.toml") << "[netplay]\nlobby_url = \"" << lobby.url() << "\"\n";
  const int unused = morvtest::free_loopback_port();  // nothing listens there
  lobbytest::RawMember birch;
  ASSERT_NO_FATAL_FAILURE(host_with_guest(birch, {"PSX_NET_LOBBY_URL=ws://127.0.0.1:" + std::to_string(unused)}));
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

// The address saved in the Network Settings modal is written into
// settings.toml beside the name (the file's fixed layout: header, [video],
// [audio], then [netplay]) and is the one connected to, over the default
// address the environment gives, which no server answers. The modal is
// reached from the LAN page: the online card first asks for a sign-in, which
// an address nobody answers cannot give.
TEST_F(NetplayOnline, TheNetworkSettingsAddressIsSavedAndConnectedTo) {
  const int unused = morvtest::free_loopback_port();
  std::vector<std::string> env = {"PSX_NET_LOBBY_URL=ws://127.0.0.1:" + std::to_string(unused)};
  for (const std::string &e : marked_env()) env.push_back(e);
  ASSERT_TRUE(program.start({(t / "morvathen").string(), "--disc", DEMO_DISC}, env, t.path(), t / "out.txt"));
  window = wait_for_launcher(program, "1100x880");
  ASSERT_FALSE(window.empty()) << program.output();
  ASSERT_TRUE(click_until("np_netplay", "np_card_lan")) << program.output();
  ASSERT_TRUE(click_until("np_card_lan", "np_name_edit")) << program.output();
  click("np_name_edit");
  type_line("Ash");
  ASSERT_TRUE(click_until("np_network", "np_lobby_url")) << program.output();
  click("np_lobby_url");
  hold_keys(server.display(), window, "ctrl+a");
  type_line(lobby.url());
  const std::string want =
      "# morvathen user settings - written by the launcher. Safe to hand-edit.\n"
      "# Overrides the bundled game.toml; the command line overrides this file.\n"
      "\n[video]\n\n[audio]\n\n[netplay]\nplayer_name = \"Ash\"\nlobby_url = \"" + lobby.url() + "\"\n";
  std::string saved;
  for (int i = 0; i < 300 && saved != want; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream in(t / "settings.toml");
    saved.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(saved, want);
  ASSERT_TRUE(click("nav_back")) << program.output();
  ASSERT_TRUE(online_as_guest()) << program.output();
  ASSERT_TRUE(click_until("np_host", "np_host_create")) << program.output();
  click("np_host_create");
  EXPECT_TRUE(program.wait_for_output("zel:item seat P1 Ash ")) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* Places where `sprite` (RGBA rows) shows in `pixels` (0xRRGGBB rows `w`
   wide), every channel within 6. Its first and last columns are left out: a
   sprite after other text may start between two pixels, which blends its
   sides with the background; so matches up to two pixels apart on a row
   are one place. */
int places_of(const PelmoraEmojiSprite &sprite, const std::vector<uint32_t> &pixels, int w, int h) {
  int found = 0;
  for (int y = 0; y + sprite.height <= h; y++)
    for (int x = 0, last = -10; x + sprite.width <= w; x++) {
      bool same = true;
      for (int sy = 0; sy < sprite.height && same; sy++)
        for (int sx = 1; sx + 1 < sprite.width && same; sx++) {
          const uint32_t want = sprite.pixels[(size_t)sy * sprite.width + sx];  // bytes R, G, B, A
          const uint32_t got = pixels[(size_t)(y + sy) * w + x + sx];
          for (int c = 0; c < 3 && same; c++)
            same = std::abs((int)((want >> (8 * c)) & 0xFF) - (int)((got >> (16 - 8 * c)) & 0xFF)) <= 6;
        }
      if (!same) continue;
      found += x - last > 2;
      last = x;
    }
  return found;
}

/* The places the German flag (black, red and gold rows on the sheet beside
   the program) shows in `window`, once it shows: it is searched for at every
   sprite height from 10 to 40 pixels, each reference cut from the sheet as
   the launcher cuts it. */
int german_flags_in(const std::string &xdo, const std::string &display, const std::string &window, int *height) {
  if (pelmora_emoji_flags_load(FLAG_SHEET) != 1) return -1;
  const std::string title = xdotool(xdo, display, {"getwindowname", window});
  const std::string name = title.substr(0, title.find_last_not_of("\n") + 1);
  std::vector<PelmoraEmojiSprite> refs;
  for (int h = 10; h <= 40; h++) {
    PelmoraEmojiSprite s{};
    if (pelmora_emoji_flags_render('D', 'E', h, &s) == 1) refs.push_back(s);
  }
  int places = 0;
  for (int tries = 0; tries < 300 && !places; tries++) {  // the atlas takes the sprite on a later frame
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = window_pixels_named(display, name.c_str(), &w, &h);
    for (const PelmoraEmojiSprite &s : refs)
      if ((places = places_of(s, pixels, w, h)) > 0) {
        *height = s.height;
        break;
      }
  }
  for (PelmoraEmojiSprite &s : refs) pelmora_emoji_free(&s);
  return places;
}

const std::string kGermanFlag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";

/* The flag leads a chat line; the same line carries U+F0000 and U+E000, the
   first sprite's own code point, which must show as replacement marks. */
TEST_F(NetplayOnline, AFlagInChatIsDrawnAsItsSprite) {
  lobbytest::RawMember birch;
  ASSERT_NO_FATAL_FAILURE(host_with_guest(birch));
  const std::string &de = kGermanFlag;
  birch.say("{\"op\":\"chat\",\"text\":\"" + de + " ok \xF3\xB0\x80\x80 \xEE\x80\x80\"}");
  ASSERT_TRUE(program.wait_for_output("zel:item lobby_chat_said " + de + " ok ")) << program.output();
  int height = 0;
  EXPECT_EQ(german_flags_in(xdo, server.display(), window, &height), 1)
      << "the flag once, the private code points not as it (sprite height " << height << ")";

  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* A player named with a flag hosts: the lobby name the dialog offers shows
   the flag as its sprite (red and gold stripes in the field, where no text
   is either), and edited there (which the UI library does in 16-bit
   characters) it keeps it; the room is listed under the name as edited, in
   plain text. */
TEST_F(NetplayOnline, AFlagInTheLobbyNameIsDrawnKeptAndSentAsText) {
  std::ofstream(t / "settings.toml") << "[netplay]\nplayer_name = \"Ash " << kGermanFlag << "\"\n";
  ASSERT_NO_FATAL_FAILURE(open_host_modal({}, true));
  const auto [cx, cy] = marked_item(program, "np_host_lobby_name");
  const std::string title = xdotool(xdo, server.display(), {"getwindowname", window});
  const std::string name = title.substr(0, title.find_last_not_of("\n") + 1);
  int red = 0, gold = 0;
  for (int tries = 0; tries < 300 && (red < 40 || gold < 40); tries++) {  // the atlas takes the sprite on a later frame
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = window_pixels_named(server.display(), name.c_str(), &w, &h);
    red = gold = 0;
    for (int y = std::max(cy - 17, 0); y < std::min(cy + 17, h); y++)
      for (int x = std::max(cx - 215, 0); x < std::min(cx + 215, w); x++) {
        const uint32_t p = pixels[(size_t)y * w + x];
        const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        red += r > 150 && g < 70 && b < 70;
        gold += r > 170 && g > 130 && b < 70;
      }
  }
  EXPECT_GE(red, 40) << "the flag's red stripe in the field (its text colour tints it)";
  EXPECT_GE(gold, 40) << "the flag's gold stripe";
  click("np_host_lobby_name");
  xdotool(xdo, server.display(), {"type", "--delay", "30", " x"});
  lobbytest::RawMember birch;
  ASSERT_NO_FATAL_FAILURE(create_and_seat(birch, "Ash " + kGermanFlag + "'s Lobby x"));
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

// A server that offers the browser sign-in.
class NetplaySignIn : public NetplayOnline {
 protected:
  std::vector<std::string> lobby_args() const override { return {"--guest-accounts"}; }
};

std::string read_file(const fs::path &p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/* The online card asks for the sign-in; the browser opener (a stand-in on
   PATH that keeps the address it is given) gets the server's page with the
   sign-in code, which the test approves as the user would. The page then
   moves on by itself to the online netplay page, where the name is the
   account's handle (no name is asked for) and a hosted room seats the
   player under it. The sign-in saved in the user's state folder is the same
   account. */
TEST_F(NetplaySignIn, ABrowserSignInMovesOnToTheNetplayPageUnderTheHandle) {
  const fs::path opened = t / "opened.txt";
  std::ofstream(t / "bin" / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" > " << opened.string() << ".part && mv "
                                        << opened.string() << ".part " << opened.string() << "\n";
  chmod((t / "bin" / "xdg-open").c_str(), 0755);
  std::vector<std::string> env = {"PSX_NET_LOBBY_URL=" + lobby.url(), "XDG_STATE_HOME=" + (t / "state").string()};
  for (const std::string &e : marked_env()) env.push_back(e);
  ASSERT_TRUE(program.start({(t / "morvathen").string(), "--disc", DEMO_DISC}, env, t.path(), t / "out.txt"));
  window = wait_for_launcher(program, "1100x880");
  ASSERT_FALSE(window.empty()) << program.output();

  ASSERT_TRUE(click_until("np_netplay", "np_card_online")) << program.output();
  ASSERT_TRUE(click_until("np_card_online", "np_signin_start")) << program.output();
  ASSERT_TRUE(click_until("np_signin_start", "np_signin_waiting")) << program.output();
  std::string address;
  for (int i = 0; i < 300 && address.empty(); i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    address = read_file(opened);
  }
  const size_t at = address.find("?code=");
  ASSERT_NE(at, std::string::npos) << address << program.output();
  EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
  const std::string code = address.substr(at + 6, address.find('\n') - at - 6);
  ASSERT_EQ(lobby.approve(code), 200);

  // The netplay page's buttons show without another click.
  ASSERT_TRUE(program.wait_for_output("zel:item np_host ")) << program.output();
  EXPECT_FALSE(fs::exists(t / "netplay_secret"));
  vosk_account_set_secret_path((t / "state/morvathen/netplay_secret").c_str());
  vosk_account_init(lobby.url().c_str());
  for (int i = 0; i < 1000 && vosk_account_state() != VOSK_ACCOUNT_SIGNED_IN; i++) {
    vosk_account_pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(vosk_account_state(), VOSK_ACCOUNT_SIGNED_IN) << vosk_account_error();
  const std::string handle = vosk_account_handle();
  vosk_account_shutdown();
  ASSERT_FALSE(handle.empty());
  EXPECT_TRUE(program.wait_for_output("zel:item np_player " + handle + " ")) << program.output();
  ASSERT_TRUE(click_until("np_host", "np_host_create")) << program.output();
  click("np_host_create");
  EXPECT_TRUE(program.wait_for_output("zel:item seat P1 " + handle + " ")) << program.output();
  EXPECT_FALSE(says("zel:item np_name_edit ")) << "no name is asked for\n" << program.output();

  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

}  // namespace
