// The mod runtime against real discs written by psxdisc: commit, sector
// patches seen through the disc reader, derived discs built by xdelta3,
// executable writes at the game entry and function-entry hooks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "config/host_options.h"
#include "core/cpu_state.h"
#include "core/memory.h"
#include "core/psx_mod_hooks.h"
#include "media/iso_reader.h"
#include "media/iso_reader_c.h"
#include "mods/mod_registry.h"
#include "mods/mod_runtime.h"
#include "mods/mod_values.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;
using namespace MorvathenV4;

namespace {

const std::string kPsxdisc = std::string(MORV_BINARY_DIR) + "/tools/psxdisc";
const std::string kStory = "CINDER HOLLOW awaits the brave.";

// Runs a shell command with stderr folded into stdout. Gives the exit code, or -1 when the command
// could not be started or was ended by a signal. The pipe is read to its end before pclose, so a
// command with much output neither stalls nor is cut short.
int run(const std::string &command, std::string *out = nullptr) {
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[256];
  std::string text;
  while (fgets(buf, sizeof buf, p)) text += buf;
  const int status = pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Quoted for the shell, which keeps a name with spaces such as "my disc.bin" together; the path
// must hold no single quote itself.
std::string q(const fs::path &p) { return "'" + p.string() + "'"; }

// A digest from coreutils, independent of the code under test; the first 64 characters of the
// output are the hex digest and the file name follows.
std::string file_sha(const fs::path &p) {
  std::string out;
  EXPECT_EQ(run("sha256sum " + q(p), &out), 0);
  return out.substr(0, 64);
}

class Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    memory_reset();
    mod_clear_plugins_for_tests();
    disc = make_disc("stock", kStory);
    exe = scratch.write("game/GAME.EXE", std::string(4096, '\x11'));
  }
  // The environment is cleared before the host options are reset, the same order the tests use to
  // make a new decoder path take effect.
  void TearDown() override {
    mod_clear_plugins_for_tests();
    mod_runtime_clear_for_netplay();
    psx_mod_set_hooks(nullptr);
    unsetenv("MORVATHEN_XDELTA3");
    psx_host_options_set(nullptr);
  }

  // A Mode 2 Form 1 disc whose STORY.TXT holds `story`.
  fs::path make_disc(const std::string &name, const std::string &story) {
    scratch.write(name + "/tree/STORY.TXT", story + std::string(3000, '.'));
    scratch.write(name + "/tree/SYSTEM.CNF", "BOOT = cdrom:\\GAME.EXE;1\n");
    // The path depends on the name alone, so a second call with the same name replaces the disc in
    // place. The commit tests use this to change a disc behind the runtime's back.
    const fs::path cue = scratch / name / "disc.cue";
    EXPECT_EQ(run(kPsxdisc + " --out " + q(cue) + " --tree " + q(scratch / name / "tree")), 0);
    return cue;
  }
  uint32_t story_lba() {
    PS1::ISOReader reader;
    PS1::ISOFileEntry entry;
    EXPECT_TRUE(reader.Open(disc.string()) && reader.FindFile("STORY.TXT", entry));
    return entry.lba;
  }
  fs::path mods_root() const { return scratch / "mods"; }
  void bundle(const std::string &id, const std::string &body, int format_version = 1) {
    // body follows the target table directly, so it has to open a table of its own, or its keys
    // would fall into that target.
    scratch.write("mods/bundled/" + id + "/1.0.0/manifest.toml",
                  "format_version = " + std::to_string(format_version) + "\nid = \"" + id + "\"\nversion = \"1.0.0\"\nname = \"" + id +
                      "\"\n[[target]]\ngame_id = \"GAME\"\n" + body);
  }
  void start(const std::vector<std::string> &enabled) {
    // Must come first: it sets up state().manager, on which the selections are then made.
    // 0x80010000 is the entry address the executable writes wait for.
    ASSERT_NO_THROW(mod_runtime_initialize(mods_root(), "GAME", 0x80010000, exe));
    for (const std::string &id : enabled) ASSERT_NO_THROW(state().manager.set_enabled(id, true));
  }
  // The title patch: "CINDER" -> "EMBERS" at the start of STORY.TXT.
  std::string title_patch() {
    // disc_user offsets count 2048 bytes of user data per sector. The cast makes the product 64
    // bits wide; in 32 bits it would wrap from LBA 2097152 on. The hex bytes are the ASCII codes
    // of the two words.
    return "[[patch]]\ntarget = \"disc_user\"\noffset = " + std::to_string(uint64_t(story_lba()) * 2048) +
           "\nexpected = \"43 49 4E 44 45 52\"\nreplace = \"45 4D 42 45 52 53\"\n";
  }

  TempDir scratch;
  fs::path disc;
  fs::path exe;
};

TEST_F(Runtime, DiscPatchReachesUserAndRawReadsAndPluginFileReads) {
  bundle("title", title_patch());
  start({"title"});
  ASSERT_NO_THROW(mod_runtime_commit(disc));
  // Commit makes and checks the plan; this call turns on patching in the disc reader, and the
  // handle is opened after it.
  mod_runtime_enable_disc_patches();
  IsoReaderHandle *h = iso_open(disc.c_str());
  ASSERT_NE(h, nullptr);
  uint8_t user[2048], raw[2352];
  ASSERT_EQ(iso_read_sector(h, int32_t(story_lba()), user, 2048), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(user), 13), "EMBERS HOLLOW");
  ASSERT_EQ(iso_read_raw_sector(h, int32_t(story_lba()), raw, 2352), 1);
  // In a raw Mode 2 sector the user data starts after 12 sync, 4 header and 8 subheader bytes, at
  // 24.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(raw + 24), 13), "EMBERS HOLLOW");
  iso_close(h);

  uint32_t size = 0;
  // A null buffer of capacity 0 asks for the size. Names match regardless of case, and a leading
  // slash is accepted further down.
  EXPECT_EQ(psx_mod_read_disc_file("story.txt", nullptr, 0, &size), 1);
  ASSERT_EQ(size, kStory.size() + 3000);
  std::vector<uint8_t> file(size);
  // One byte short: the call fails and sets size to 0, which is why the next call passes
  // file.size().
  EXPECT_EQ(psx_mod_read_disc_file("STORY.TXT", file.data(), size - 1, &size), 0);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(psx_mod_read_disc_file("/STORY.TXT", file.data(), uint32_t(file.size()), &size), 1);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 13), "EMBERS HOLLOW");
  // Byte 3030 lies in the file's second sector, so the read went past the first.
  EXPECT_EQ(file.back(), '.');
}

TEST_F(Runtime, WrongDiscIsRefusedAtCommitAndAnEarlierRejectionDoesNotSurvive) {
  bundle("title", title_patch());
  start({"title"});
  const fs::path other = make_disc("other", "ASHEN HOLLOW awaits the brave.");
  // The package declares no feature, so its patch is reported under legacy; +0 is the offset
  // within the sector.
  const std::string refusal = "title/legacy: stock disc guard failed at LBA " + std::to_string(story_lba()) + "+0";
  EXPECT_EQ(thrown_message([&] { mod_runtime_commit(other); }), refusal);
  EXPECT_EQ(state().status, refusal);
  EXPECT_FALSE(state().plan.ok);
  // A rejection met while reading sectors is cleared by the next good commit.
  state().disc_plan_rejected = true;
  ASSERT_NO_THROW(mod_runtime_commit(disc));
  EXPECT_FALSE(state().disc_plan_rejected);
  EXPECT_TRUE(state().status.empty());
}

TEST_F(Runtime, SectorGuardStillStopsPatchingOnAMismatchedRead) {
  bundle("title", title_patch());
  start({"title"});
  ASSERT_NO_THROW(mod_runtime_commit(disc));
  mod_runtime_enable_disc_patches();
  // Handed to the sector hook directly, because a disc holding these bytes would be refused at
  // commit.
  uint8_t user[2048] = {'A', 'S', 'H', 'E', 'N', '!'};
  testing::internal::CaptureStderr();
  mod_runtime_patch_disc_sector(story_lba(), 0, user, 2048);
  // The second call has to stay silent: the first set disc_plan_rejected, and the log is compared
  // as a whole with one line.
  mod_runtime_patch_disc_sector(story_lba(), 0, user, 2048);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::string(reinterpret_cast<char *>(user), 6), "ASHEN!");
  EXPECT_TRUE(state().disc_plan_rejected);
  EXPECT_EQ(log, "morvathen: disc mod plan " + state().plan.fingerprint + " rejected at LBA " +
                     std::to_string(story_lba()) + "+0 (expected-byte guard failed; disc overlay disabled)\n");
}

TEST_F(Runtime, DerivedDiscIsBuiltOnceAndReadBackSectorForSector) {
  const fs::path target = make_disc("target", "EMBERS HOLLOW awaits the brave, and more.");
  const fs::path stock_bin = raw_image_path(disc), target_bin = raw_image_path(target);
  const fs::path patch = mods_root() / "bundled/derived/1.0.0/disc.vcdiff";
  fs::create_directories(patch.parent_path());
  ASSERT_EQ(run("xdelta3 -e -f -s " + q(stock_bin) + " " + q(target_bin) + " " + q(patch)), 0);
  bundle("derived", "[[derived_disc]]\nkind = \"vcdiff\"\npatch = \"disc.vcdiff\"\npatch_sha256 = \"" + file_sha(patch) +
                        "\"\noutput_size = " + std::to_string(fs::file_size(target_bin)) + "\noutput_sha256 = \"" +
                        file_sha(target_bin) + "\"\n");
  setenv("MORVATHEN_XDELTA3", "/usr/bin/xdelta3", 1);
  psx_host_options_set(nullptr);
  start({"derived"});
  ASSERT_NO_THROW(mod_runtime_commit(disc));
  const fs::path cache = mods_root() / "cache" / (state().plan.fingerprint + ".bin");
  EXPECT_EQ(mod_runtime_effective_disc_path(), cache);
  {
    PS1::ISOReader built, expected;
    ASSERT_TRUE(built.Open(cache.string()) && expected.Open(target_bin.string()));
    ASSERT_EQ(built.GetSectorCount(), expected.GetSectorCount());
    uint8_t a[2352], b[2352];
    for (uint32_t lba = 0; lba < expected.GetSectorCount(); ++lba) {
      ASSERT_TRUE(built.ReadRawSector(lba, a) && expected.ReadRawSector(lba, b));
      ASSERT_EQ(0, memcmp(a, b, sizeof a)) << "sector " << lba;
    }
  }
  // The cache is reused without the decoder...
  setenv("MORVATHEN_XDELTA3", (scratch / "missing-decoder").c_str(), 1);
  psx_host_options_set(nullptr);
  ASSERT_NO_THROW(mod_runtime_commit(disc));
  // ...but a damaged cache of the right size is found in a new process and rebuilt.
  {
    FILE *f = std::fopen(cache.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    // Sector 16, byte 100: offset 37732. Overwriting in place keeps the size, so the damage shows
    // in the contents alone.
    std::fseek(f, 2352 * 16 + 100, SEEK_SET);
    std::fputc(0x5A, f);
    std::fclose(f);
  }
  setenv("MORVATHEN_XDELTA3", "/usr/bin/xdelta3", 1);
  psx_host_options_set(nullptr);
  start({"derived"});
  ASSERT_NO_THROW(mod_runtime_commit(disc));
  EXPECT_EQ(file_sha(cache), file_sha(target_bin));
}

TEST_F(Runtime, FailingDecoderLeavesNoTemporaryFile) {
  const fs::path patch = scratch.write("mods/bundled/derived/1.0.0/disc.vcdiff", "not a patch");
  // The patch digest is the true one, so the failure comes from the decoder and not from an
  // earlier check.
  bundle("derived", "[[derived_disc]]\nkind = \"vcdiff\"\npatch = \"disc.vcdiff\"\npatch_sha256 = \"" + file_sha(patch) +
                        "\"\noutput_size = 2352\noutput_sha256 = \"" + std::string(64, 'a') + "\"\n");
  const fs::path decoder = scratch.write("bin/fail-decoder", "#!/bin/sh\nexit 1\n");
  fs::permissions(decoder, fs::perms::owner_all);
  setenv("MORVATHEN_XDELTA3", decoder.c_str(), 1);
  psx_host_options_set(nullptr);
  start({"derived"});
  EXPECT_EQ(thrown_message([&] { mod_runtime_commit(disc); }), "trusted xdelta3 decoder failed");
  // The cache directory has to exist, as is_empty throws for a missing path, and hold no partial
  // output.
  EXPECT_TRUE(fs::is_empty(mods_root() / "cache"));
  EXPECT_TRUE(mod_runtime_effective_disc_path().empty());
}

// The launcher's PLAY commits and start-up commits again for the same disc:
// the second is not redone (the stock disc's guard, read at commit, is not
// read again) until the selections change or a boot has used the plan.
TEST_F(Runtime, ACommitStandsUntilTheSelectionsChangeOrABootUsesIt) {
  bundle("title", title_patch());
  bundle("other", "");
  start({"title"});
  ASSERT_NO_THROW(mod_runtime_commit(disc));
  const std::string fingerprint = mod_runtime_fingerprint();
  // Same path, other contents: a commit that read the disc again would throw, so the quiet one
  // below shows that the earlier result stands.
  ASSERT_EQ(make_disc("stock", "ASHEN HOLLOW awaits the brave."), disc);  // fails the guard once read
  EXPECT_NO_THROW(mod_runtime_commit(disc));
  EXPECT_EQ(mod_runtime_fingerprint(), fingerprint);
  // A change and its undoing leave the selections the plan was made with.
  ASSERT_NO_THROW(state().manager.set_enabled("title", false));
  ASSERT_NO_THROW(state().manager.set_enabled("title", true));
  EXPECT_NO_THROW(mod_runtime_commit(disc));
  // Another selection: committed again, the guard read and failed.
  ASSERT_NO_THROW(state().manager.set_enabled("other", true));
  EXPECT_EQ(thrown_message([&] { mod_runtime_commit(disc); }),
            "title/legacy: stock disc guard failed at LBA " + std::to_string(story_lba()) + "+0");
  // The selections as first committed, after a boot used that plan: again.
  ASSERT_EQ(make_disc("stock", kStory), disc);
  ASSERT_NO_THROW(state().manager.set_enabled("other", false));
  ASSERT_NO_THROW(mod_runtime_commit(disc));
  // Counts as the boot using the plan, after which the same selections are committed afresh.
  mod_runtime_enable_disc_patches();
  ASSERT_EQ(make_disc("stock", "ASHEN HOLLOW awaits the brave."), disc);
  EXPECT_EQ(thrown_message([&] { mod_runtime_commit(disc); }),
            "title/legacy: stock disc guard failed at LBA " + std::to_string(story_lba()) + "+0");
}

TEST_F(Runtime, SelectionsAreSavedOnlyWhenChangedAndASaveFailureDoesNotBlockPlay) {
  bundle("title", title_patch());
  start({"title"});
  ASSERT_NO_THROW(mod_runtime_commit(disc));
  const fs::path file = mods_root() / "state.toml";
  struct stat before {};
  // A file replaced through a rename gets a new inode number, so an equal number after the second
  // commit shows state.toml was left in place.
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  ASSERT_NO_THROW(mod_runtime_commit(disc));
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);  // not rewritten
  // state.toml that cannot be replaced: the change is kept in memory, play goes on.
  fs::remove(file);
  // A file cannot be written or renamed over a directory, not even by root, so the save is sure to
  // fail.
  fs::create_directories(file / "blocker");
  ASSERT_NO_THROW(state().manager.set_enabled("title", false));
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(mod_runtime_commit(disc));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("morvathen: mod selections not saved: "), std::string::npos);
}

TEST_F(Runtime, ExecutableWritesWaitForTheEntryAndRespectGuards) {
  bundle("exe", "[[patch]]\ntarget = \"main_exe\"\naddress = 0x80012340\nexpected = \"43 49 4E\"\nreplace = \"45 4D 42\"\n");
  start({"exe"});
  ASSERT_NO_THROW(mod_runtime_commit(disc));
  const uint8_t stock[3] = {'C', 'I', 'N'};
  // Puts the stock bytes in memory by hand: the guard compares memory, not GAME.EXE, which holds
  // nothing but 0x11 bytes.
  for (int i = 0; i < 3; ++i) psx_host_write_byte(0x80012340 + i, stock[i]);
  mod_runtime_on_dispatch(0x80012000);  // not the entry
  EXPECT_EQ(psx_read_byte(0x80012340), 'C');
  testing::internal::CaptureStdout();
  psx_mod_on_dispatch(0x00010000);  // the entry, through the machine's hook table, in KUSEG
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvathen: applied mod plan " + state().plan.fingerprint + "\n");
  EXPECT_EQ(psx_read_byte(0x80012340), 'E');
  EXPECT_EQ(psx_read_byte(0x80012342), 'B');
  EXPECT_EQ(state().exe_plan_state, ModExePlanState::applied);
  // A loaded save state gets the writes again.
  psx_host_write_byte(0x80012340, 'C');
  // Memory now reads C M B, neither fully stock nor fully patched, and the writes are still
  // repeated.
  mod_runtime_on_savestate_loaded();
  EXPECT_EQ(psx_read_byte(0x80012340), 'E');

  // A wrong executable: nothing is written, now or after a state load.
  ASSERT_NO_THROW(mod_runtime_commit(disc));
  // The first two bytes become X I, with B left from the earlier write. The guard fails at the
  // first byte, and the address in the message is that of the patch.
  psx_host_write_byte(0x80012340, 'X');
  psx_host_write_byte(0x80012341, 'I');
  testing::internal::CaptureStderr();
  mod_runtime_on_dispatch(0x80010000);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "morvathen: mod plan " + state().plan.fingerprint +
                " rejected at 0x80012340 (expected-byte guard failed; booting unmodified)\n");
  mod_runtime_on_savestate_loaded();
  EXPECT_EQ(psx_read_byte(0x80012340), 'X');
  EXPECT_EQ(state().exe_plan_state, ModExePlanState::rejected);
}

int s_calls[2];
void observe(CPUState *, uint32_t) { ++s_calls[0]; }
// Sets a result in gpr[2] and returns 1, which tells the hook code that the function has been
// dealt with.
int take_over(CPUState *ctx, uint32_t) {
  ctx->gpr[2] = 77;
  return 1;
}
int never(CPUState *, uint32_t) {
  ++s_calls[1];
  return 1;
}

TEST_F(Runtime, FunctionEntryHooksRunInPlanOrderAndAFilterTakesOver) {
  s_calls[0] = s_calls[1] = 0;
  // Three views of one physical address, 0x00020000, under three plugin names; within one name the
  // second would be refused.
  ASSERT_TRUE(mod_register_function_entry_plugin("a.hook", 0x80020000, observe));
  ASSERT_TRUE(mod_register_function_filter_plugin("b.hook", 0xA0020000, take_over));
  ASSERT_TRUE(mod_register_function_filter_plugin("c.hook", 0x00020000, never));
  for (const char *id : {"a", "b", "c"})
    bundle(id,
           "[[feature]]\nid = \"main\"\nname = \"Main\"\ndefault_enabled = true\n[[plugin]]\nfeature = \"main\"\nid = \"" +
               std::string(id) + ".hook\"\n",
           5);
  start({});
  ASSERT_NO_THROW(mod_runtime_commit(disc));
  mod_runtime_activate_plugins();
  EXPECT_EQ(g_psx_mod_function_entry_hooks, 3);
  CPUState cpu{};
  // gpr[31] is the MIPS return address. When a filter takes over, pc is set from it, as if the
  // function had run and returned.
  cpu.gpr[31] = 0x80011234;
  EXPECT_EQ(psx_mod_function_entry(&cpu, 0x80020000), 1);
  EXPECT_EQ(cpu.pc, 0x80011234u);
  EXPECT_EQ(cpu.gpr[2], 77u);
  EXPECT_EQ(s_calls[0], 1);
  // The filter of b ended the chain, so c is not reached; a ran because it comes earlier in the
  // plan.
  EXPECT_EQ(s_calls[1], 0);
  EXPECT_EQ(psx_mod_function_entry(&cpu, 0x80020004), 0);
  EXPECT_EQ(psx_mod_function_entry_active(), 0);
  testing::internal::CaptureStdout();
  mod_runtime_clear_for_netplay();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvathen: mods cleared for netplay (vanilla session)\n");
  EXPECT_EQ(g_psx_mod_function_entry_hooks, 0);
}

TEST_F(Runtime, FailedInitialisationLeavesCommitsWithoutEffect) {
  bundle("title", title_patch());
  scratch.write("mods/state.toml", "format_version = [");
  const std::string why = thrown_message([&] { mod_runtime_initialize(mods_root(), "GAME", 0x80010000, exe); });
  EXPECT_NE(why, "<no exception>");
  EXPECT_FALSE(why.empty());
  testing::internal::CaptureStdout();
  mod_runtime_clear_for_netplay();
  // After the failure a commit is a quiet no-op, and clearing prints nothing as no mods were in
  // force.
  EXPECT_NO_THROW(mod_runtime_commit(disc));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(state().plan.ok);
}

TEST(ModFingerprints, FilesRangesAndCueSheets) {
  TempDir dir;
  const fs::path bin = dir.write("my disc.bin", std::string(2352 * 3, '\0'));
  {
    FILE *f = std::fopen(bin.c_str(), "r+b");
    std::fseek(f, 2352 + 24, SEEK_SET);
    std::fputs("user data of sector one", f);
    std::fclose(f);
  }
  EXPECT_EQ(sha256_file(bin), file_sha(bin));
  EXPECT_EQ(sha256_file(dir / "absent.bin"), "");
  EXPECT_EQ(sha256_disc_range(bin, ModPatchTarget::disc_raw, 0, 0),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // disc_user offsets map into the user data of a raw image.
  const fs::path expect = dir.write("expect", "user data of sector one");
  // User offset 2048 is sector 1, byte 0, which is raw offset 2352 + 24 = 2376; the text there is
  // 23 bytes long.
  EXPECT_EQ(sha256_disc_range(bin, ModPatchTarget::disc_user, 2048, 23), file_sha(expect));
  // 7055 + 2 ends one byte past the 7056 bytes of the image.
  EXPECT_EQ(thrown_message([&] { sha256_disc_range(bin, ModPatchTarget::disc_raw, 2352 * 3 - 1, 2); }),
            "overlay expected range exceeds stock image");

  struct Case {
    const char *sheet;
    const char *result;  // relative to dir; empty when refused
    const char *error;
  };
  // In turn: the keyword in lower case with a quoted name; two FILE lines, of which the first
  // wins; a FILE without a name and one with an open quote, both passed over, and sub/.. folded
  // away; no FILE line at all. The track files are not created, so the sheet is read without
  // opening them.
  const Case cases[] = {
      {"  file \"my disc.bin\" BINARY\n", "my disc.bin", ""},
      {"REM x\n\tFILE track.bin BINARY\nFILE second.bin BINARY\n", "track.bin", ""},
      {"FILE\nFILE \"open\nFILE sub/../t.bin BINARY\n", "t.bin", ""},
      {"TRACK 01 MODE2/2352\n", "", "disc CUE has no source file: "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sheet);
    const fs::path cue = dir.write("disc.CUE", c.sheet);
    fs::path got;
    const std::string refusal = *c.error ? std::string(c.error) + cue.string() : "<no exception>";
    EXPECT_EQ(thrown_message([&] { got = raw_image_path(cue); }), refusal);
    EXPECT_EQ(got, *c.result ? (dir.path() / c.result) : fs::path());
  }
}

}  // namespace
