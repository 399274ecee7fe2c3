// The medium, the disc set and the BIOS choice with fake host callbacks:
// verdicts computed off the caller's thread and cached per file, paths too
// long for their field refused, texts cut, sidecars and the BIOS flows.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <zlib.h>

#include "tests/launcher/model/model_fixture.h"

namespace {

// Both are atomic because slow_verify runs on another thread while the test reads the counter and
// opens the gate. The counter runs on from test to test, so a test that checks it must first set
// it to zero.
std::atomic<int> g_verify_calls{0};
std::atomic<bool> g_verify_hold{false};

// Counts the call before it waits at the gate, so a blocked job is already counted. The path alone
// picks the verdict: "bad" anywhere in it gives 3, anything else 1, so a file meant to pass must
// not carry that word.
int slow_verify(const char *path, PelmoraLauncherCDiscVerify *v) {
  g_verify_calls++;
  while (g_verify_hold) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::strcpy(v->serial, "SLUS-00743");
  std::strcpy(v->region, "NTSC-U");
  v->header_ok = 1;
  v->verdict = std::strstr(path, "bad") ? 3 : 1;
  v->netplay_ok = 1;
  std::memset(v->detail, 'd', sizeof v->detail);  // not terminated: the model cuts it
  return 1;
}

// The first matching branch wins, so a path holding both "good" and "regen" is usable. Each branch
// writes only the fields it needs and leaves the rest as they came, so the rejection of an unknown
// file rests on the struct arriving cleared.
int bios_verdicts(const char *path, PelmoraLauncherCBiosVerify *v) {
  const std::string p = path;
  if (p.empty()) {
    v->usable = 1;
    std::strcpy(v->message, "Using bundled OpenBIOS.");
  } else if (p.find("good") != std::string::npos) {
    v->usable = 1;
    std::strcpy(v->message, "SCPH-1001 (CRC OK).");
  } else if (p.find("regen") != std::string::npos) {
    v->needs_regen = 1;
  } else {
    std::strcpy(v->message, "BIOS file not found.");
  }
  return 1;
}

PelmoraLauncherCGameInfo psx() {
  PelmoraLauncherCGameInfo gi{};
  gi.system_name = "PLAYSTATION";
  gi.disc_verify = slow_verify;
  gi.bios_verify = bios_verdicts;
  return gi;
}

using Media = ModelTest;

TEST_F(Media, VerdictIsComputedOffThisThreadAndCachedPerFile) {
  const std::string disc = t.write("game.cue", "FILE x").string();
  PelmoraLauncherCGameInfo gi = psx();
  init(nullptr, &gi);
  g_verify_calls = 0;
  // The gate closes before the disc is chosen. Otherwise the callback could finish first and the
  // pending state checked below might never be seen.
  g_verify_hold = true;
  const auto start = std::chrono::steady_clock::now();
  launcher_model_set_rom(m.get(), disc.c_str());
  // This same thread opens the gate later, so a poll that waited for the callback would hang here
  // for good. The time limit below catches polls that are merely slow.
  for (int i = 0; i < 100; i++) launcher_model_poll(m.get());  // never waits for the callback
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(m->disc_verdict_pending, 1);
  EXPECT_EQ(m->disc_verdict, 0);
  EXPECT_EQ(launcher_model_can_launch(m.get()), 0);  // not judged yet
  // The gate must open before the wait, or the wait would use up its whole limit and fail.
  g_verify_hold = false;
  ASSERT_EQ(launcher_model_wait_verdict(m.get(), 20000), 1);
  EXPECT_EQ(m->disc_verdict, 1);
  EXPECT_STREQ(m->disc_serial, "SLUS-00743");
  EXPECT_EQ(std::strlen(m->disc_message), 159u);  // cut to its field
  EXPECT_EQ(launcher_model_can_launch(m.get()), 1);
  EXPECT_EQ(g_verify_calls.load(), 1);
  // Choosing the same unchanged file again reuses its verdict at once.
  launcher_model_set_rom(m.get(), "");
  // The empty path just before dropped the choice, so this is a new selection. The verdict is
  // there without a poll or a wait and the call count stays at 1, which shows that it came from
  // the cache.
  launcher_model_set_rom(m.get(), disc.c_str());
  EXPECT_EQ(m->disc_verdict_pending, 0);
  EXPECT_EQ(m->disc_verdict, 1);
  EXPECT_EQ(g_verify_calls.load(), 1);
  // A newer selection wins over one still being judged.
  const std::string bad = t.write("bad.cue", "FILE y").string();
  // The name holds "bad", so slow_verify answers 3, and that verdict keeps launching closed where
  // 1 opened it.
  launcher_model_set_rom(m.get(), bad.c_str());
  ASSERT_EQ(launcher_model_wait_verdict(m.get(), 20000), 1);
  EXPECT_EQ(m->disc_verdict, 3);
  EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
}

TEST_F(Media, PathsTooLongForTheirFieldAreRefusedNotCut) {
  PelmoraLauncherCGameInfo gi = psx();
  const std::string disc = t.write("game.cue", "FILE x").string();
  init(nullptr, &gi, disc.c_str());
  launcher_model_wait_verdict(m.get(), 20000);
  // 1 + 600 + 4 = 605 characters, well past the limit of 511.
  const std::string longer = "/" + std::string(600, 'a') + ".cue";
  launcher_model_set_rom(m.get(), longer.c_str());
  EXPECT_STREQ(m->medium_path, disc.c_str());  // the old choice stays
  EXPECT_NE(std::string(m->job_error).find("longer than 511 characters"), std::string::npos) << m->job_error;
  // The message tells the two refusals apart: bios_verdicts would answer "BIOS file not found."
  // for this path, so the text about length shows that the model's own check came first.
  launcher_model_request_bios_path(m.get(), longer.c_str());
  EXPECT_STREQ(m->settings.bios_path, "");
  EXPECT_EQ(m->bios_rejected, 1);
  EXPECT_NE(std::string(m->bios_message).find("longer than 511 characters"), std::string::npos);
  const std::string fits = "/" + std::string(505, 'b') + ".cue";  // 511 characters
  launcher_model_set_rom(m.get(), fits.c_str());
  EXPECT_STREQ(m->medium_path, fits.c_str());
  EXPECT_EQ(std::strlen(m->medium_name), 127u);  // the display name is cut
  // No such file exists, so there is no size to show, yet the path is still taken as the choice.
  EXPECT_STREQ(m->medium_size_text, "--");
}

TEST_F(Media, MediumSizeAndPlaceholderWithoutAVerifier) {
  PelmoraLauncherCGameInfo gi{};
  gi.system_name = "PLAYSTATION";
  gi.region = "PAL";
  // 3 x 1,048,576 bytes is 3.00 MB, and 3 x 8 gives the 24 Mbit shown beside it.
  const std::string disc = t.write("Disc One.bin", std::string(3 * 1048576, 'x')).string();
  init(nullptr, &gi, disc.c_str());
  EXPECT_STREQ(m->medium_name, "Disc One.bin");
  EXPECT_STREQ(m->medium_size_text, "3.00 MB (24 Mbit)");
  // With no disc_verify callback there is nothing to wait for: the serial is a placeholder, the
  // region comes from the game information and the verdict is 1 as soon as the model is set up.
  EXPECT_STREQ(m->disc_serial, "SLUS-00000");
  EXPECT_STREQ(m->disc_region, "PAL");
  EXPECT_EQ(m->disc_verdict, 1);
  EXPECT_STREQ(m->bios_message, "Using OpenBIOS.");  // no BIOS verifier
  EXPECT_EQ(launcher_model_can_launch(m.get()), 1);
  // Even without a BIOS verifier a chosen file has to exist, and a missing one blocks launching.
  launcher_model_set_bios_path(m.get(), (t / "missing.bin").c_str());
  EXPECT_STREQ(m->bios_message, "BIOS file not found.");
  EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
}

TEST_F(Media, DiscRosterMatchingAndAutofill) {
  t.write("g/Game (Disc 1).cue", "1");
  t.write("g/Game (Disc 2).cue", "2");
  const std::string d1 = (t / "g/Game (Disc 1).cue").string(), d3 = (t / "h/game (disc 3).bin").string();
  // Four kinds of slot: a file that exists, a labelled one whose path leads nowhere, one whose
  // file is never written, and one with an empty path. The last is not counted, so four entries
  // give a disc count of 3.
  const PelmoraLauncherCDisc roster[] = {{0, nullptr, d1.c_str()}, {0, "Second", "/nowhere/Game (Disc 2).bin"},
                                         {0, nullptr, d3.c_str()}, {0, nullptr, ""}};
  PelmoraLauncherCGameInfo gi = psx();
  gi.discs = roster;
  gi.disc_count = 4;
  PelmoraLauncherCSettings s{};
  s.disc_number = 1;
  init(&s, &gi, d1.c_str());
  EXPECT_EQ(launcher_model_disc_count(m.get()), 3);
  // The roster leaves the number at 0, so it follows from the position: index 1 is disc 2. The
  // label of slot 0 is made the same way, while slot 1 keeps its own.
  EXPECT_EQ(launcher_model_disc_number(m.get(), 1), 2);
  EXPECT_STREQ(launcher_model_disc_label(m.get(), 0), "Disc 1");
  EXPECT_STREQ(launcher_model_disc_label(m.get(), 1), "Second");
  EXPECT_STREQ(launcher_model_disc_suggested_name(m.get(), 1), "Game (Disc 2).bin");
  EXPECT_EQ(launcher_model_discs_ready_count(m.get()), 1);
  // The stem matches without regard to case or extension: slot 3 is chosen, its path untouched.
  const std::string other = (t / "X/GAME (DISC 3).CUE").string();
  launcher_model_set_rom(m.get(), other.c_str());
  EXPECT_EQ(launcher_model_disc_selected(m.get()), 2);
  EXPECT_STREQ(m->disc_path[2], "");
  EXPECT_EQ(m->settings.disc_number, 3);
  // The search finds disc 2 beside disc 1 in folder g. The roster names a .bin and the file is a
  // .cue, so only the stem has to agree. No file for disc 3 exists there, and its slot stays not
  // ready.
  EXPECT_EQ(launcher_model_autofill_sibling_discs(m.get()), 1);
  EXPECT_STREQ(launcher_model_disc_path(m.get(), 1), (t / "g/Game (Disc 2).cue").c_str());
  EXPECT_EQ(launcher_model_disc_ready(m.get(), 1), 1);
  EXPECT_EQ(launcher_model_disc_ready(m.get(), 2), 0);
}

TEST_F(Media, BiosRequestsCommitRefuseOrAsk) {
  PelmoraLauncherCGameInfo gi = psx();
  const std::string disc = t.write("game.cue", "FILE x").string();
  // The file names steer bios_verdicts: "good" is usable, "regen" asks for a rebuild, and junk.bin
  // below matches neither and is refused.
  const std::string good = t.write("good.bin", "g").string(), regen = t.write("regen.bin", "r").string();
  init(nullptr, &gi, disc.c_str());
  launcher_model_wait_verdict(m.get(), 20000);
  EXPECT_STREQ(m->bios_message, "Using bundled OpenBIOS.");
  launcher_model_request_bios_path(m.get(), good.c_str());
  EXPECT_STREQ(m->settings.bios_path, good.c_str());
  EXPECT_EQ(read_file(t / "bios.cfg"), good + "\n");  // a committed BIOS is persisted
  EXPECT_EQ(read_file(t / "disc.cfg"), disc + "\n");
  launcher_model_request_bios_path(m.get(), (t / "junk.bin").c_str());
  EXPECT_EQ(m->bios_rejected, 1);
  EXPECT_STREQ(m->settings.bios_path, good.c_str());
  EXPECT_STREQ(m->bios_message, "BIOS file not found.");
  // A BIOS that needs a rebuild is neither committed nor refused: its path is parked until the
  // user answers. bios_verdicts writes no message in this case, so the text checked below is the
  // model's own. Cancelling leaves the earlier BIOS in place.
  launcher_model_request_bios_path(m.get(), regen.c_str());
  EXPECT_EQ(m->bios_switch_confirm, 1);
  EXPECT_STREQ(m->bios_pending_path, regen.c_str());
  EXPECT_NE(std::string(m->bios_message).find("Generate & rebuild"), std::string::npos);
  launcher_model_bios_confirm_cancel(m.get());
  EXPECT_EQ(m->bios_switch_confirm, 0);
  EXPECT_STREQ(m->settings.bios_path, good.c_str());
  launcher_model_set_bios_path(m.get(), "");  // back to OpenBIOS: the sidecar goes
  EXPECT_FALSE(std::filesystem::exists(t / "bios.cfg"));
}

TEST_F(Media, CachedMediumIsRestoredFromTheSidecar) {
  const std::string disc = t.write("sub/game.cue", "FILE x").string();
  // The line ends in CR LF, and both must be stripped or the remembered path would match no file.
  t.write("disc.cfg", disc + "\r\n");
  PelmoraLauncherCGameInfo gi = psx();
  init(nullptr, &gi, nullptr);
  EXPECT_STREQ(m->medium_path, disc.c_str());
  EXPECT_EQ(m->medium_missing, 0);
  // A disc the host passes wins over the remembered one, even when it is missing.
  init(nullptr, &gi, "/no/such/disc.cue");
  EXPECT_STREQ(m->medium_path, "/no/such/disc.cue");
  EXPECT_EQ(m->medium_missing, 1);
}

// A second copy started from another copy's folder: the sidecars there are
// neither read nor written; its own, beside it, are.
TEST_F(Media, SidecarsOfTheWorkingFolderAreNotTheInstalls) {
  const std::string other = t.write("other/game.cue", "FILE x").string();
  t.write("other/disc.cfg", other + "\n");
  t.write("other/rom.cfg", other + "\n");
  const std::string mine = t.write("mine/game.cue", "FILE y").string();
  // The working folder and the program's folder are set apart before the model is built, so a
  // sidecar looked up by a bare relative name would be found in the wrong one.
  std::filesystem::current_path(t / "other");
  launcher_set_exe_dir((t / "mine").c_str());
  PelmoraLauncherCGameInfo gi = psx();
  // The program's own folder has no sidecar yet, so an empty medium shows that the two in the
  // working folder were not read.
  init(nullptr, &gi, nullptr);
  EXPECT_STREQ(m->medium_path, "");
  init(nullptr, &gi, "/no/such/disc.cue");
  EXPECT_STREQ(m->medium_path, "/no/such/disc.cue");
  EXPECT_EQ(m->medium_missing, 1);
  launcher_model_set_rom(m.get(), mine.c_str());
  lm_persist_setup_sidecars(m.get());
  EXPECT_EQ(read_file(t / "other/disc.cfg"), other + "\n");
  EXPECT_EQ(read_file(t / "other/rom.cfg"), other + "\n");
  EXPECT_EQ(read_file(t / "mine/disc.cfg"), mine + "\n");
  init(nullptr, &gi, nullptr);
  EXPECT_STREQ(m->medium_path, mine.c_str());
}

}  // namespace

namespace {

// A cartridge ROM is hashed without its copier header and kept at commit
// only when it matches what the game expects.
TEST_F(Media, CartridgeRomIdentityAndCache) {
  // The finished image has 512 + 1024 = 1536 bytes, and 1536 % 1024 = 512 marks the header. The
  // checksum below covers only the 1024 bytes after it, so it matches only if the model skips the
  // header too.
  std::string rom(512, 'h');  // copier header: size % 1024 == 512
  rom += "123456789";
  rom.resize(512 + 1024, 'p');
  const std::string path = t.write("game.sfc", rom).string();
  const std::string payload = rom.substr(512);
  PelmoraLauncherCGameInfo gi{};
  gi.system_name = "SUPER NINTENDO";
  gi.rom_crc32_known = 1;
  gi.rom_crc32 = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(payload.data()), uInt(payload.size())));
  static const char *const kSha1[] = {"0000000000000000000000000000000000000000"};
  init(nullptr, &gi, path.c_str());
  EXPECT_EQ(m->medium_crc_ok, 1);
  EXPECT_EQ(launcher_model_rom_verified(m.get()), 1);
  launcher_model_commit(m.get(), nullptr);
  EXPECT_EQ(read_file(t / "rom.cfg"), path + "\n");
  // Removed so that its absence at the end can only mean that the second commit did not write it.
  std::filesystem::remove(t / "rom.cfg");
  gi.rom_sha1 = kSha1;  // a second expectation that fails
  gi.rom_sha1_count = 1;
  init(nullptr, &gi, path.c_str());
  EXPECT_EQ(std::strlen(m->medium_sha1_hex), 40u);
  // The CRC-32 expectation is still the right one, but a single failed expectation is enough to
  // withhold verification, launching and the sidecar.
  EXPECT_EQ(launcher_model_rom_verified(m.get()), 0);
  EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
  launcher_model_commit(m.get(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(t / "rom.cfg"));
}

}  // namespace
