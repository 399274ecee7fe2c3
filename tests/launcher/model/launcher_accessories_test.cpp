// Memory cards, the multitap and the other consoles' accessories in the
// model, and the blank card image the launcher writes.
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher_memcard_format.h"
#include "launcher/launcher_worker.h"
#include "tests/launcher/model/model_fixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> bytes_of(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The host's card summary: a 128 KiB file beginning "MC" is formatted; a
// directory frame whose first byte is 0x51 marks its block in use.
int describe_card(const char *path, PelmoraLauncherCMemcard *out) {
  const std::vector<unsigned char> b = bytes_of(path);
  if (b.empty()) return 0;
  out->formatted = b.size() == 131072 && b[0] == 'M' && b[1] == 'C';
  for (int i = 0; i < 15 && out->formatted; i++) out->block_used[i] = b[128 * (i + 1)] == 0x51;
  return 1;
}

/* Polls like the frame loop until the running job ends. */
void poll_until_idle(LauncherModel *m) {
  while (m->job_running) {
    launcher_model_poll_prepare_disc(m);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int refuse_card(const char *, PelmoraLauncherCMemcard *) {
  return 0;
}

PelmoraLauncherCGameInfo psx_game(int players) {
  PelmoraLauncherCGameInfo gi{};
  gi.title = "Cinder Hollow";
  gi.system_name = "PLAYSTATION";
  gi.max_players = players;
  gi.pad_modes_offered = 1;
  gi.memcard_inspect = describe_card;
  return gi;
}

using Accessories = ModelTest;

// The image's bytes as the card format has them, worked out from its layout.
TEST_F(Accessories, ABlankCardHasTheFormattedLayout) {
  const fs::path card = t / "blank.mcd";
  ASSERT_EQ(pelmoraui_memcard_format_file(card.c_str()), 0);
  const std::vector<unsigned char> b = bytes_of(card);
  ASSERT_EQ(b.size(), 131072u);
  EXPECT_EQ(b[0], 'M');
  EXPECT_EQ(b[1], 'C');
  EXPECT_EQ(b[0x7F], 0x0E);  // 'M' ^ 'C'
  for (size_t at : {0x80, 0xFF, 0x780, 0x7FF}) EXPECT_EQ(b[at], 0xA0) << at;
  EXPECT_EQ(b[0x88], 0xFF);
  EXPECT_EQ(b[0x89], 0xFF);
  for (size_t at = 0x800; at < 0x804; at++) EXPECT_EQ(b[at], 0xFF) << at;
  EXPECT_EQ(b[0x804], 0x00);
  EXPECT_EQ(b[0x87F], 0x00);
  for (size_t at = 0x1200; at < 0x1F80; at++) ASSERT_EQ(b[at], 0x00) << at;
  for (size_t at = 0; at < 0x80; at++) ASSERT_EQ(b[0x1F80 + at], b[at]) << at;
  for (size_t at = 0x2000; at < b.size(); at++) ASSERT_EQ(b[at], 0xFF) << at;
  EXPECT_EQ(pelmoraui_memcard_format_file(""), -1);
  EXPECT_EQ(pelmoraui_memcard_format_file((t / "no such folder" / "x.mcd").c_str()), -1);
  EXPECT_FALSE(fs::exists(t / "no such folder"));
}

TEST_F(Accessories, ANewCardIsWrittenWholeAndNeverOverAnExistingFile) {
  const PelmoraLauncherCGameInfo gi = psx_game(2);
  init(nullptr, &gi);
  const fs::path fresh = t / "new.mcd";
  // Formatted on the job worker: the slot takes the card when the job ends.
  launcher_model_new_memcard(m.get(), 1, fresh.c_str());
  EXPECT_EQ(m->job_running, 1);
  EXPECT_STREQ(m->job_title, "New memory card");
  EXPECT_STRNE(m->settings.memcard_path[1], fresh.c_str());
  poll_until_idle(m.get());
  EXPECT_EQ(fs::file_size(fresh), 131072u);
  EXPECT_STREQ(m->settings.memcard_path[1], fresh.c_str());
  EXPECT_EQ(m->memcard_created[1], 1);
  EXPECT_EQ(m->memcard_formatted[1], 1);
  EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 1), 0);

  // A card with saves stays as it is, and so does the slot's choice.
  std::vector<unsigned char> used = bytes_of(fresh);
  used[128 * 1] = used[128 * 15] = 0x51;
  const fs::path saves = t / "saves.mcd";
  std::ofstream(saves, std::ios::binary).write(reinterpret_cast<const char *>(used.data()), (std::streamsize)used.size());
  launcher_model_set_memcard_path(m.get(), 0, saves.c_str());
  EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 0), 0x4001);  // blocks 1 and 15
  launcher_model_new_memcard(m.get(), 1, saves.c_str());
  EXPECT_EQ(m->job_running, 0);
  EXPECT_EQ(bytes_of(saves), used);
  EXPECT_STREQ(m->settings.memcard_path[1], fresh.c_str());
  EXPECT_NE(std::string(m->job_error).find("exists already"), std::string::npos) << m->job_error;

  // A card that cannot be written is not assigned.
  launcher_model_new_memcard(m.get(), 1, (t / "missing" / "c.mcd").c_str());
  poll_until_idle(m.get());
  EXPECT_STREQ(m->settings.memcard_path[1], fresh.c_str());
  EXPECT_STREQ(m->job_error, "The new memory card could not be written there.");
  launcher_model_new_memcard(m.get(), 2, (t / "third.mcd").c_str());
  EXPECT_FALSE(fs::exists(t / "third.mcd"));
  EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 2), 0);

  m->settings.memcard_enabled[0] = 0;
  launcher_model_toggle_memcard(m.get(), 0);
  EXPECT_EQ(m->settings.memcard_enabled[0], 1);
  launcher_model_toggle_memcard(m.get(), 0);
  EXPECT_EQ(m->settings.memcard_enabled[0], 0);
}

TEST_F(Accessories, UsedBlocksWithoutADescription) {
  PelmoraLauncherCGameInfo gi = psx_game(2);
  gi.memcard_inspect = refuse_card;  // a callback that cannot describe the file: empty
  init(nullptr, &gi);
  launcher_model_set_memcard_path(m.get(), 0, (t / "a.mcd").c_str());
  EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 0), 0);
  gi.memcard_inspect = nullptr;  // no card support: the preview cards
  init(nullptr, &gi);
  EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 0), 0x25);
  EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 1), 0x09);
  EXPECT_EQ(launcher_model_memcard_blocks_used(nullptr, 0), 0);
}

TEST_F(Accessories, TheMultitapOpensPlayerColumns) {
  PelmoraLauncherCGameInfo gi = psx_game(4);
  init(nullptr, &gi);
  EXPECT_EQ(launcher_model_multitap_available(m.get()), 1);
  EXPECT_EQ(launcher_model_visible_player_count(m.get()), 2);
  launcher_model_toggle_multitap(m.get());
  EXPECT_EQ(launcher_model_multitap_enabled(m.get()), 1);
  EXPECT_EQ(launcher_model_visible_player_count(m.get()), 4);
  m->current_player = 2;  // player 3's page open
  launcher_model_toggle_multitap(m.get());
  EXPECT_EQ(m->current_player, 1);
  EXPECT_EQ(launcher_model_multitap_analog_available(m.get()), 1);
  launcher_model_toggle_multitap_analog(m.get());
  EXPECT_EQ(m->settings.multitap_analog, 1);
  EXPECT_EQ(launcher_model_netplay_room_max_players(m.get(), 1), 4);

  gi.pad_modes_offered = 0;  // pads locked to digital
  gi.default_pad_mode = 2;
  init(nullptr, &gi);
  EXPECT_EQ(launcher_model_multitap_analog_available(m.get()), 0);
  launcher_model_toggle_multitap_analog(m.get());
  EXPECT_EQ(m->settings.multitap_analog, 0);

  gi = psx_game(2);
  init(nullptr, &gi);
  EXPECT_EQ(launcher_model_multitap_available(m.get()), 0);
  launcher_model_toggle_multitap(m.get());
  EXPECT_EQ(m->settings.multitap, 0);
  EXPECT_EQ(launcher_model_visible_player_count(nullptr), 1);
  EXPECT_EQ(launcher_model_netplay_room_max_players(nullptr, 0), 2);
}

TEST_F(Accessories, CartridgeAccessories) {
  PelmoraLauncherCGameInfo gi{};
  gi.system_name = "NINTENDO 64";
  gi.max_players = 4;
  gi.solar_offered = 1;
  const fs::path save = t / "game.sav";
  const std::string save_path = save.string();
  gi.sram_path = save_path.c_str();
  init(nullptr, &gi);
  // Every player of this console has a pak port, up to four.
  EXPECT_EQ(launcher_model_pak_ports(m.get()), 4);
  launcher_model_set_tpak_rom(m.get(), 1, "/roms/pocket.gb");
  m->settings.tpak_enabled[1] = 0;  // on by its ROM
  EXPECT_EQ(launcher_model_tpak_enabled(m.get(), 1), 1);
  launcher_model_toggle_tpak(m.get(), 1);
  EXPECT_EQ(m->settings.tpak_enabled[1], -1);
  launcher_model_toggle_tpak(m.get(), 1);
  EXPECT_EQ(m->settings.tpak_enabled[1], 1);
  launcher_model_clear_tpak(m.get(), 1);
  EXPECT_EQ(launcher_model_tpak_enabled(m.get(), 1), 0);

  const struct {
    const char *zip;
    const char *stored;
  } zips[] = {{"  90210\t", "90210"}, {"12345678901234567890", "123456789012345"}, {nullptr, ""}};
  for (const auto &z : zips) {
    launcher_model_set_solar_zip(m.get(), z.zip);
    EXPECT_STREQ(m->settings.solar_zip, z.stored);
  }
  launcher_model_set_solar_full_sun(m.get(), 100);
  EXPECT_EQ(m->settings.solar_full_sun, 300);
  launcher_model_set_solar_full_sun(m.get(), 5000);
  EXPECT_EQ(m->settings.solar_full_sun, 1200);

  // The battery save: imported without a backup the first time, kept as
  // "<save>.bak" after that, and cleared only with its backup written.
  const fs::path from = t / "import.sav";
  std::ofstream(from) << "new save";
  launcher_model_import_sram(m.get(), from.c_str());
  EXPECT_EQ(bytes_of(save).size(), 8u);
  EXPECT_FALSE(fs::exists(save_path + ".bak"));
  std::ofstream(from) << "newer save";
  launcher_model_import_sram(m.get(), from.c_str());
  EXPECT_EQ(bytes_of(save_path + ".bak").size(), 8u);
  EXPECT_EQ(bytes_of(save).size(), 10u);
  launcher_model_clear_sram(m.get());
  EXPECT_FALSE(fs::exists(save));
  EXPECT_EQ(bytes_of(save_path + ".bak").size(), 10u);

  EXPECT_STREQ(launcher_model_audio_device_label(m.get()), "(system default)");
  launcher_model_set_audio_device(m.get(), "USB Headset");
  EXPECT_STREQ(launcher_model_audio_device_label(m.get()), "USB Headset");
}

}  // namespace
