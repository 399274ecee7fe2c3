// Game passwords (a text file's first line, or the save file's 22-byte
// record) and the patched-ROM cache: the record's layout and checksum, the
// texts refused without a write, records that do not check, and a patch
// applied to a verified ROM published under its two digests.
#include <cstring>
#include <fstream>
#include <string>

#include "launcher/launcher_checksums.h"
#include "tests/launcher/model/model_fixture.h"
#include "tests/unprivileged.h"

namespace {

// Checks two launcher features against real files in a scratch folder. The password tests open a
// model on a save or text file, commit a text, then compare the bytes on disk with what the model
// shows. The patch tests build a small ROM, an IPS patch and an empty cache folder, prepare the
// patch and look at the cache file, the digests and the message. Both fixtures keep the strings
// behind the game info's pointers as members, so these stay valid for as long as the fixture uses
// the model.
std::string slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/* The record of digits 1 2 3 4 5 6 7 8 1 2 3 4 with tag "PELMORA", seed
   0x5A: checksum ((0x5A ^ 1) * 33 ^ 2 ...) & 0xFF = 22. */
std::string good_record() {
  // Bytes 0 to 7 are the tag with its NUL, byte 8 the version, 9 to 20 the digits and 21 the
  // checksum. The explicit lengths keep the embedded NUL and drop the literal's own terminator.
  // The checksum begins 0x5A ^ 1 = 91, 91 * 33 = 3003, low byte 187, 187 ^ 2 = 185; it ends 18 ^ 4
  // = 22, with no multiplication after the last digit.
  return std::string("PELMORA\0", 8) + std::string("\x01\x01\x02\x03\x04\x05\x06\x07\x08\x01\x02\x03\x04", 13) +
         std::string(1, (char)22);
}

class Password : public ModelTest {
 protected:
  // Can be called again within one test: init shuts the previous model down first, and the new one
  // reads whatever the save file holds by then. Files must therefore be written before this call.
  void open_save(const std::string &save_path) {
    save = save_path;
    gi = PelmoraLauncherCGameInfo{};
    gi.system_name = "SUPER NINTENDO";
    gi.password_save_path = save.c_str();
    // With the record at 16 and a minimum size of 64, the 22 bytes fill 16 to 37 and leave 26
    // bytes, 38 to 63, behind them.
    gi.password_save_offset = 16;
    gi.password_save_min_size = 64;
    gi.password_record_tag = "PELMORA";
    gi.password_checksum_seed = 0x5A;
    init(nullptr, &gi);
  }
  PelmoraLauncherCGameInfo gi{};
  std::string save;
};

TEST_F(Password, CommitWritesTheRecordOrNothing) {
  const std::string path = (t / "game.srm").string();
  // Spaces, tabs, newlines and dashes are dropped before the digits are counted. Exactly twelve
  // digits from 1 to 8 must remain, so a 9, a letter, eleven or thirteen digits, an empty text and
  // a null pointer are all refused.
  const struct {
    const char *text;
    bool written;
  } cases[] = {
      {"1234-5678-1234", true},   {"123456781234", true},   {" 1234 5678\t1234\n", true}, {"1234-5678-1239", false},
      {"1234-5678-12345", false}, {"1234-5678-123", false}, {"1234-5678-123a", false},    {"", false},
      {nullptr, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    // Without this the record of an earlier case would be loaded by open_save, and neither the
    // missing file nor the empty text of a refused case could be checked.
    std::filesystem::remove(path);
    open_save(path);
    launcher_model_password_commit(m.get(), c.text);
    ASSERT_EQ(std::filesystem::exists(path), c.written);
    if (!c.written) {
      EXPECT_STREQ(m->password_text, "");
      continue;
    }
    const std::string data = slurp(path);
    ASSERT_EQ(data.size(), 64u) << "grown to the minimum size";
    EXPECT_EQ(data.substr(0, 16), std::string(16, '\0'));
    EXPECT_EQ(data.substr(16, 22), good_record());
    EXPECT_EQ(data.substr(38), std::string(26, '\0'));
    // The shown text is the normal form in dashed groups of four, whichever spelling was
    // committed.
    EXPECT_STREQ(m->password_text, "1234-5678-1234");
  }
}

TEST_F(Password, AnExistingSaveKeepsItsOtherBytes) {
  // 100 bytes is above the minimum of 64, so the file must neither grow nor shrink. The fill value
  // 0x7f occurs nowhere in the record and is not zero, so a stray write or zero padding would
  // show.
  std::string old(100, '\x7f');
  t.write("game.srm", old);
  open_save((t / "game.srm").string());
  launcher_model_password_commit(m.get(), "1234-5678-1234");
  const std::string data = slurp(t / "game.srm");
  ASSERT_EQ(data.size(), 100u);
  EXPECT_EQ(data.substr(0, 16), old.substr(0, 16));
  EXPECT_EQ(data.substr(16, 22), good_record());
  EXPECT_EQ(data.substr(38), old.substr(38));
}

TEST_F(Password, RecordsThatDoNotCheckShowNothing) {
  const struct {
    const char *name;
    size_t at;
    char value;
  } cases[] = {
      {"good", 0, 0},     {"version 2", 8, 2},  {"digit 0", 12, 0},
      {"digit 9", 12, 9}, {"checksum", 21, 23}, {"tag", 0, 'Q'},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string record = good_record();
    // The good row has offset 0 and value 0 and is left unchanged. Either one being nonzero makes
    // a change: "digit 0" writes 0 at offset 12, the fourth digit, and "tag" writes Q at offset 0.
    if (c.at || c.value) record[c.at] = c.value;
    // The file is only 16 + 22 = 38 bytes long, yet the good row must load: the minimum size
    // matters when writing, not when reading.
    t.write("game.srm", std::string(16, '\0') + record);
    open_save((t / "game.srm").string());
    EXPECT_STREQ(m->password_text, std::strcmp(c.name, "good") == 0 ? "1234-5678-1234" : "");
  }
  // 37 bytes end just before the checksum at offset 37.
  t.write("game.srm", std::string(16, '\0') + good_record().substr(0, 21));
  open_save((t / "game.srm").string());
  EXPECT_STREQ(m->password_text, "") << "a short record";
}

// Text mode has no digit rule, so words are accepted. The line ending, CR included, is not part of
// the password, and a commit replaces the whole file, so the second line is gone afterwards.
TEST_F(Password, ATextFileHoldsTheFirstLine) {
  t.write("password.txt", "HELLO-WORLD\r\nsecond\n");
  const std::string path = (t / "password.txt").string();
  PelmoraLauncherCGameInfo text{};
  text.system_name = "SUPER NINTENDO";
  text.password_text_path = path.c_str();
  init(nullptr, &text);
  EXPECT_STREQ(m->password_text, "HELLO-WORLD");
  EXPECT_EQ(launcher_model_password_commit(m.get(), "NEW WORDS"), 1);
  EXPECT_EQ(slurp(path), "NEW WORDS\n");
  EXPECT_STREQ(m->password_text, "NEW WORDS");
  EXPECT_STREQ(m->job_error, "");
}

/* A password file whose folder refuses the write keeps its text, and the
   model says why (the field shows the stored text again after the reload). */
TEST_F(Password, AFailedSaveIsReportedAndKeepsTheStoredText) {
  // Root ignores the folder's permission bits and the write would succeed, so the whole scenario
  // runs without privileges.
  EXPECT_TRUE(morvtest::run_unprivileged([&] {
    TempDir mine;
    const std::filesystem::path dir = mine / "locked";
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // model reads it.
    std::ofstream(dir / "password.txt") << "OLD\n";
    const std::string path = (dir / "password.txt").string();
    PelmoraLauncherCGameInfo text{};
    text.system_name = "SUPER NINTENDO";
    text.password_text_path = path.c_str();
    init(nullptr, &text);
    // Read and search stay allowed, so the old text can still be loaded, but no entry can be
    // created or renamed in the folder. The file itself stays writable, so the expected failure
    // relies on the save going through a new entry there.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(launcher_model_password_commit(m.get(), "NEW WORDS"), 0);
    // Write permission has to return before the scratch folder's contents can be removed.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    EXPECT_EQ(slurp(path), "OLD\n");
    EXPECT_STREQ(m->password_text, "OLD");
    // rfind with position 0 matches only at the start, so this is a prefix test; the reason after
    // the colon may vary by system.
    EXPECT_EQ(std::string(m->job_error).rfind("The password was not saved: ", 0), 0u) << m->job_error;
  }));
}

/* An IPS patch writing "XY" at offset 2. */
const std::string kIps = std::string("PATCH") + std::string("\x00\x00\x02\x00\x02", 5) + "XY" + "EOF";

class RomPatch : public ModelTest {
 protected:
  // Order matters: the ROM and its digest list must exist before init, which verifies the ROM, and
  // the patch is selected only on the initialised model. A null expected value accepts the patch
  // without tying it to one release.
  void open(const char *rom_name, const char *expected = nullptr) {
    rom = t.write(rom_name, "ABCDEFGH").string();
    t.write("fix.ips", kIps);
    cache = (t / "cache").string();
    std::filesystem::create_directories(cache);
    uint8_t digest[20];
    pelmoraui_sha1_compute("ABCDEFGH", 8, digest);
    pelmoraui_sha1_hex(digest, rom_sha1);
    sha1_list[0] = rom_sha1;
    gi = PelmoraLauncherCGameInfo{};
    gi.system_name = "SUPER NINTENDO";
    gi.rom_sha1 = sha1_list;
    gi.rom_sha1_count = 1;
    gi.rom_patch_offered = 1;
    gi.rom_patch_cache_dir = cache.c_str();
    gi.rom_patch_expected = expected;
    init(nullptr, &gi, rom.c_str());
    launcher_model_set_rom_patch(m.get(), (t / "fix.ips").c_str());
  }
  std::string sha1_of(const std::string &data) {
    uint8_t digest[20];
    char hex[41];
    pelmoraui_sha1_compute(data.data(), data.size(), digest);
    pelmoraui_sha1_hex(digest, hex);
    return hex;
  }
  PelmoraLauncherCGameInfo gi{};
  std::string rom, cache;
  char rom_sha1[41] = "";
  const char *sha1_list[1] = {nullptr};
};

TEST_F(RomPatch, AVerifiedRomIsPatchedIntoTheCache) {
  const struct {
    const char *rom;
    // A short extension is carried over to the cache file; a missing or overlong one becomes
    // ".rom".
    const char *ext;
  } cases[] = {{"game.sfc", ".sfc"}, {"game", ".rom"}, {"game.averyveryverylongext", ".rom"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rom);
    open(c.rom);
    ASSERT_EQ(m->medium_sha1_ok, 1);
    EXPECT_EQ(m->settings.rom_patch_enabled, 1);
    ASSERT_EQ(launcher_model_prepare_rom_patch(m.get()), 1) << m->rom_patch_message;
    // The name joins the digests of the source ROM and of the patch file, so a change to either
    // gives another cache file.
    const std::string name = cache + "/" + rom_sha1 + "-" + sha1_of(kIps) + c.ext;
    EXPECT_STREQ(m->rom_patch_cache_path, name.c_str());
    EXPECT_EQ(slurp(name), "ABXYEFGH");
    EXPECT_STREQ(m->rom_patch_sha1_hex, sha1_of("ABXYEFGH").c_str());
    EXPECT_STREQ(m->settings.rom_patch_sha1, sha1_of("ABXYEFGH").c_str());
    EXPECT_EQ(std::strlen(m->settings.rom_patch_crc32), 8u);
    EXPECT_STREQ(m->settings.rom_patch_source, rom.c_str());
    EXPECT_STREQ(m->rom_patch_message, "Patch prepared and checksum-verified.");
    EXPECT_STREQ(launcher_model_effective_rom_path(m.get()), name.c_str());
    // The last two cases lead to the same name, since both end in ".rom". A file left behind would
    // hide a preparation that wrote nothing.
    std::filesystem::remove(name);
  }
}

TEST_F(RomPatch, BlockedPreparationsSayWhyAndWriteNothing) {
  const struct {
    const char *name;
    const char *message;
  } cases[] = {
      {"different release", "This executable was built for a different patch release."},
      {"not verified", "The source ROM must verify before applying a patch."},
      {"bad patch", "Patch rejected: wrong source, invalid data, or checksum failure."},
      {"unreadable patch", "Could not read the source ROM or patch file."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    open("game.sfc", name == "different release" ? "0000000000000000000000000000000000000000" : nullptr);
    // Each fault is introduced after open, which has already verified the ROM and selected the
    // patch. The patch file is read again at preparation, so changing or deleting it now still
    // counts.
    if (name == "not verified") m->medium_sha1_ok = 0;
    if (name == "bad patch") t.write("fix.ips", "NOT A PATCH");
    if (name == "unreadable patch") std::filesystem::remove(t / "fix.ips");
    EXPECT_EQ(launcher_model_prepare_rom_patch(m.get()), 0);
    EXPECT_STREQ(m->rom_patch_message, c.message);
    EXPECT_STREQ(m->rom_patch_cache_path, "");
    EXPECT_TRUE(std::filesystem::is_empty(cache)) << "no cache file, no temporary file";
  }
}

TEST_F(RomPatch, PatchOffPlaysTheRomAndTogglingNeedsAFile) {
  open("game.sfc");
  launcher_model_toggle_rom_patch(m.get());
  EXPECT_EQ(m->settings.rom_patch_enabled, 0);
  // With the patch off, preparation succeeds without a cache file and the plain ROM remains the
  // source.
  EXPECT_EQ(launcher_model_prepare_rom_patch(m.get()), 1);
  EXPECT_STREQ(m->settings.rom_patch_source, rom.c_str());
  EXPECT_STREQ(m->rom_patch_cache_path, "");
  launcher_model_clear_rom_patch(m.get());
  EXPECT_STREQ(m->settings.rom_patch_path, "");
  // Clearing removed the path, so the toggle refuses to switch on and explains itself instead.
  launcher_model_toggle_rom_patch(m.get());
  EXPECT_EQ(m->settings.rom_patch_enabled, 0);
  EXPECT_STREQ(m->rom_patch_message, "Select a patch file first.");
}

}  // namespace
