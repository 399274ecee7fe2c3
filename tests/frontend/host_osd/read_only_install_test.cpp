// What a read-only program folder means, as the launcher and the on-screen
// display say it (run without privileges, where permissions bind).
#include "frontend/read_only_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "frontend/host_osd.h"
#include "tests/config/temp_files.h"
#include "tests/unprivileged.h"

namespace {

// Builds launcher settings with both memory cards enabled in one folder, then checks the sentence
// made from them and a settings location. The location's two flags say whether the choices went to
// the state folder and whether they can be saved at all. The first test compares the exact text as
// folder permissions and card paths change; the second only asks whether a toast shows. Both run
// their bodies through run_unprivileged and hand its result to the test.
PelmoraLauncherCSettings cards_in(const std::filesystem::path &dir) {
  PelmoraLauncherCSettings s;
  std::memset(&s, 0, sizeof s);
  for (int slot = 0; slot < 2; slot++) {
    s.memcard_enabled[slot] = 1;
    const std::string card = (dir / ("card" + std::to_string(slot + 1) + ".mcd")).string();
    std::snprintf(s.memcard_path[slot], sizeof s.memcard_path[slot], "%s", card.c_str());
  }
  return s;
}

TEST(ReadOnlyInstall, TheNoteSaysWhereTheChoicesGoAndWhichCardsCannotBeSaved) {
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir t;
    std::filesystem::create_directories(t / "bin");
    std::filesystem::create_directories(t / "cards");
    std::filesystem::create_directories(t / "state");
    MorvathenV4::SettingsLocation beside{t / "bin" / "settings.toml", false, true};
    EXPECT_EQ(read_only_install_note(beside, cards_in(t / "cards")), "") << "all saved where expected";
    // From here on cards in bin cannot be saved. The folders had to be created, and the
    // all-writable case checked, before this.
    chmod((t / "bin").c_str(), 0555);
    const MorvathenV4::SettingsLocation kept{t / "state" / "settings.toml", true, true};
    // No card files exist in bin, so the verdict has to come from the folder. Both slots point
    // there, hence the plural "cards 1 and 2".
    EXPECT_EQ(read_only_install_note(kept, cards_in(t / "bin")),
              "The program's folder is read-only: your choices are kept in " + (t / "state" / "settings.toml").string() +
                  ". Memory cards 1 and 2 cannot be saved there: use New in a folder you can write.");
    // With choices and cards in the same folder the note names that folder, not the settings.toml
    // path.
    EXPECT_EQ(read_only_install_note(kept, cards_in(t / "state")),
              "The program's folder is read-only: your choices and memory cards are kept in " + (t / "state").string() +
                  ".")
        << "cards moved to the state folder are named with the choices";
    PelmoraLauncherCSettings one = cards_in(t / "cards");
    const std::string locked = (t / "bin" / "card2.mcd").string();
    // Index 1 is card 2; card 1 stays in the writable folder, so the note names one card in the
    // singular. Nothing is said about the choices, as the flags of beside report them saved.
    std::snprintf(one.memcard_path[1], sizeof one.memcard_path[1], "%s", locked.c_str());
    EXPECT_EQ(read_only_install_note(beside, one),
              "Memory card 2 cannot be saved there: use New in a folder you can write.");
    one.memcard_enabled[1] = 0;
    EXPECT_EQ(read_only_install_note(beside, one), "") << "a card taken out is not written";
    const MorvathenV4::SettingsLocation nowhere{t / "bin" / "settings.toml", false, false};
    EXPECT_EQ(read_only_install_note(nowhere, cards_in(t / "cards")),
              "Your choices cannot be saved: neither the program's folder nor the state folder can be written.");
    chmod((t / "bin").c_str(), 0755);
  }));
}

TEST(ReadOnlyInstall, TheOnScreenDisplaySaysItAsTheGameStarts) {
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir t;
    std::filesystem::create_directories(t / "cards");
    host_osd_reset();
    const MorvathenV4::SettingsLocation beside{t / "settings.toml", false, true};
    // The second argument says whether the choices were saved. Null outputs turn host_osd_image
    // into a plain question: 1 if something shows, 0 if not.
    read_only_install_osd(beside, true, cards_in(t / "cards"));
    EXPECT_EQ(host_osd_image(nullptr, nullptr, nullptr), 0) << "nothing to say";
    const MorvathenV4::SettingsLocation kept{t / "state" / "settings.toml", true, true};
    read_only_install_osd(kept, true, cards_in(t / "cards"));
    EXPECT_EQ(host_osd_image(nullptr, nullptr, nullptr), 1);
    // Without this reset the previous toast would still satisfy the next check.
    host_osd_reset();
    read_only_install_osd(beside, false, cards_in(t / "cards"));
    EXPECT_EQ(host_osd_image(nullptr, nullptr, nullptr), 1) << "choices that were not saved are told";
    host_osd_reset();
  }));
}

}  // namespace
