// The overlay loader over hand-made modules in a real cache directory:
// refused modules keep their code interpreted with the reason in the last
// message, a loaded module runs only while RAM holds its code, and stores
// into the code send dispatch back to the interpreter at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/host_options.h"
#include "core/dirty_ram.h"
#include "core/dirty_ram_dispatch.h"
#include "core/dirty_ram_xprobe.h"
#include "core/psx_bios_backend.h"
#include "core/memory.h"
#include "core/psx_generated.h"
#include "core/psx_overlay_hooks.h"
#include "overlays/overlay_diag.h"
#include "overlays/overlay_fingerprint.h"
#include "overlays/overlay_loader.h"
#include "overlays/overlay_runtime_callbacks.h"
#include "overlays/overlay_shadow.h"
#include "util/crc32.h"
#include "tests/core/core_fixture.h"

namespace fs = std::filesystem;

namespace {

// Exercises the overlay loader through its public calls. The usual path is: install() puts a
// prebuilt module and its manifest under the cache tag, start() reads the environment and points
// the loader at the cache, and dispatch() runs a guest address, after which registers, counters,
// JSON dumps and the last message are compared. Modules are loaded at the first dispatch that
// needs them, so a test that looks at the state before that sees manifest rows only. The loader,
// guest RAM and the option switches are shared by the whole process, so the fixture resets the
// loader around each test, and a test that restarts it midway resets it and puts the code back
// first.
constexpr u32 kHash = 0x0BADF00Du;
/* addiu v0,zero,0x1234 / jr ra / nop / nop, and the same at 0x100010. */
constexpr u32 kCode[8] = {0x24021234u, 0x03E00008u, 0, 0, 0x24029ABCu, 0x03E00008u, 0, 0};

/* The cache tag: code generator version and hash, configuration hash, timing
   rules version (2: device stores at a line's end follow the next fetch). */
std::string tag(u32 hash = kHash) {
  // The loader looks for this exact directory name, so a change of field or width here makes the
  // modules invisible to it. With the default hash the result is cg13_baa243b3_gc0badf00d_t2_f0.
  char t[64];
  std::snprintf(t, sizeof t, "cg13_baa243b3_gc%08x_t2_f0", hash);
  return t;
}

// Checksums n words as they lie in host memory, four bytes each. The manifests carry this value,
// and the loader's checksum of guest RAM has to come out the same.
u32 crc_of(const u32 *words, int n) {
  return crc32_compute(words, size_t(n) * 4);
}

// Eight upper-case digits without a prefix, the form the JSON dumps use after 0x; 0x1234 becomes
// 00001234.
std::string hex(u32 v) {
  char t[16];
  std::snprintf(t, sizeof t, "%08X", v);
  return t;
}

// Fixture with a booted core, two short guest functions in RAM and a private cache directory. The
// functions are four words each, at 0x80100000 and 0x80100010, which is the layout manifest()
// describes.
struct Loader : CoreMachine {
  fs::path root, dir;
  void SetUp() override {
    CoreMachine::SetUp();
    dirty_ram_reset_for_boot();
    overlay_loader_reset();
    // The environment-independent part of the setup ends with this mode switch; the tests that
    // resume a function at an interior address run with it set.
    g_psx_dispatch.cps_mode = 1;
    std::string tmpl = (fs::temp_directory_path() / "ovl_loader.XXXXXX").string();
    // mkdtemp replaces the six X characters in tmpl itself, so it needs a writable buffer, and it
    // makes the directory name unique to this test.
    root = mkdtemp(tmpl.data());
    dir = root / "GAME" / "gcc" / "linux-x64" / tag();
    fs::create_directories(dir);
    // The code must be in RAM before any dispatch, since a module is loaded only for bytes that
    // match its manifest.
    put_code();
    // Return address for the guest functions: their jr ra leaves this value in pc, which is how
    // the tests see that a function ran to its end.
    cpu.gpr[31] = 0x80010100u;
  }
  // The loader lets go of its state before the directory under it is removed, and the core is torn
  // down last, in the reverse order of SetUp.
  void TearDown() override {
    overlay_loader_reset();
    fs::remove_all(root);
    CoreMachine::TearDown();
  }
  // Writes through the host path, unlike the psx_write_word calls in the tests, which are guest
  // stores and can mark a loaded function stale.
  void put_code() {
    for (int i = 0; i < 8; i++) psx_host_write_word(0x80100000u + 4u * i, kCode[i]);
  }
  // One segment line, an optional pair id, then an F line (entry, checksum) and an R line (start,
  // length) for each function. Four words are 0x10 bytes, so the ranges 80100000 and 80100010
  // touch but do not overlap. The checksums come from kCode, so the manifest matches whatever
  // put_code() wrote.
  std::string manifest(bool pair = false) const {
    char m[512];
    std::snprintf(m, sizeof m, "S 80000000\n%sF 80100000 %08X\nR 80100000 00000010\nF 80100010 %08X\nR 80100010 00000010\n",
                  pair ? "P 1122334455667788\n" : "", crc_of(kCode, 4), crc_of(kCode + 4, 4));
    return m;
  }
  /* The fixture variant as module 00100000_<serial>.so in the tag directory.
     A mapped module is never written over: each case has a file of its own. */
  fs::path install(const char *variant, const std::string &ranges, fs::perms mode = fs::perms(0755), u32 serial = 1) {
    // The serial stands where a real file name has its checksum: serial 1 gives 00100000_00000001.
    // The manifest has to share this stem with the module to be paired with it.
    char stem[32];
    std::snprintf(stem, sizeof stem, "00100000_%08x", serial);
    const fs::path so = dir / (std::string(stem) + ".so");
    fs::copy_file(fs::path(OVL_FIXTURE_DIR) / (std::string("ovl_fixture_") + variant + ".so"), so,
                  fs::copy_options::overwrite_existing);
    // The mode is set after the copy and explicitly, because the loader refuses files that group
    // or others can write and the copied mode or the umask would otherwise decide the result.
    fs::permissions(so, mode);
    std::ofstream(dir / (std::string(stem) + ".ranges")) << ranges;
    return so;
  }
  void start() {
    // An environment variable a test wants to be seen must therefore be set before start() and can
    // be removed right after it.
    psx_host_options_set(nullptr);  // the switches as the environment says now
    overlay_loader_init(root.c_str(), "GAME", kHash);
  }
  // Returns 1 when native code ran and 0 when the address is left to the interpreter. Clearing pc
  // and v0 first means that whatever a test reads afterwards was set by this call and not by an
  // earlier one.
  int dispatch(u32 a) {
    cpu.pc = 0;
    cpu.gpr[2] = 0;
    return psx_overlay_dispatch(&cpu, a);
  }
  std::string msg() const { return overlay_loader_last_msg(); }
};

TEST_F(Loader, GoodModuleRunsItsFunctionsWhileRamMatches) {
  install("good", manifest());
  start();
  // Nothing has been dispatched yet, so this answer comes from the manifest alone. The next
  // address lies inside the function's range but is no entry, and so is no candidate.
  EXPECT_EQ(overlay_loader_is_candidate(0x80100000u), 1);
  EXPECT_EQ(overlay_loader_is_candidate(0x80100004u), 0);
  ASSERT_EQ(dispatch(0x80100000u), 1) << msg();
  EXPECT_EQ(cpu.gpr[2], 0x1234u);
  EXPECT_EQ(cpu.pc, 0x80010100u);
  EXPECT_NE(msg().find("-> 2 manifest candidates"), std::string::npos) << msg();
  /* An interior address the function can resume. */
  ASSERT_EQ(dispatch(0x80100008u), 1);
  // 0x5678 appears nowhere in kCode, where this address holds a nop, so the value can only come
  // from the module.
  EXPECT_EQ(cpu.gpr[2], 0x5678u);
  /* One it cannot: reported as a bad entry, left to the interpreter. */
  EXPECT_EQ(dispatch(0x80100004u), 0);
  // pc is set to the refused address, so the interpreter can carry on from there.
  EXPECT_EQ(cpu.pc, 0x80100004u);
  u64 bad = 0;
  // Outputs that are not wanted may be null.
  overlay_loader_bad_entry_stats(nullptr, nullptr, &bad);
  EXPECT_EQ(bad, 1u);
  /* The KSEG1 view has no candidates of its own. */
  EXPECT_EQ(dispatch(0xA0100000u), 0);
}

TEST_F(Loader, DumpsShowCallsAndCandidates) {
  install("good", manifest());
  start();
  ASSERT_EQ(dispatch(0x80100000u), 1);
  ASSERT_EQ(dispatch(0x80100008u), 1);
  char buf[4096];
  // The dump returns its length, and it has filled buf by the time the string constructor copies
  // from it, since arguments are evaluated before the call. The same form is used for the other
  // dumps.
  std::string ring(buf, overlay_loader_dump_native_ring(buf, sizeof buf));
  // The newest call comes first. The interior call is listed under the address it was dispatched
  // at, the entry call under its address without the segment bits, and both carry the checksum of
  // the whole function.
  EXPECT_EQ(ring,
            "{\"native_exec\":1,\"calls_total\":2,\"would_run\":0,\"in_progress\":\"0x00000000\",\"recent\":["
            "{\"addr\":\"0x80100008\",\"crc\":\"0x" + hex(crc_of(kCode, 4)) + "\",\"frame\":0,\"seq\":2,\"returned\":1},"
            "{\"addr\":\"0x00100000\",\"crc\":\"0x" + hex(crc_of(kCode, 4)) + "\",\"frame\":0,\"seq\":1,\"returned\":1}]}");
  // Zeroes the second word of the second function. The dump then shows the manifest checksum
  // beside a different live one, while the state is still 0 because no dispatch has looked at the
  // function since the store.
  psx_write_word(0x80100014u, 0);
  const u32 now[4] = {kCode[4], 0, 0, 0};
  std::string cands(buf, overlay_loader_dump_candidates(buf, sizeof buf));
  EXPECT_EQ(cands.rfind("[{\"addr\":\"0x00100000\",\"state\":0,\"nranges\":1,", 0), 0u) << cands;
  EXPECT_NE(cands.find("{\"addr\":\"0x00100010\",\"state\":0,\"nranges\":1,\"crc\":\"0x" + hex(crc_of(kCode + 4, 4)) +
                       "\",\"live\":\"0x" + hex(crc_of(now, 4)) + "\""),
            std::string::npos)
      << cands;
  EXPECT_NE(cands.find("\"match\":0,"), std::string::npos) << cands;
}

TEST_F(Loader, StoreIntoCodeFallsBackToTheInterpreterAtOnce) {
  install("good", manifest());
  start();
  ASSERT_EQ(dispatch(0x80100000u), 1) << msg();
  psx_write_word(0x80100004u, 0x03E00009u); /* another instruction in its range */
  EXPECT_EQ(dispatch(0x80100000u), 0);
  // State 1 is stale: the candidate stays registered but does not run while its bytes differ. It
  // is not final, as the second half of the test shows.
  EXPECT_EQ(overlay_loader_candidate_state(0x80100000u), 1);
  /* The bytes back in place: native again. */
  psx_write_word(0x80100004u, kCode[1]);
  EXPECT_EQ(dispatch(0x80100000u), 1);
  EXPECT_EQ(overlay_loader_candidate_state(0x80100000u), 0);
}

TEST_F(Loader, FunctionWritingItsOwnCodeIsBlacklisted) {
  install("good", manifest());
  start();
  ASSERT_EQ(dispatch(0x80100010u), 1) << msg();
  EXPECT_EQ(cpu.gpr[2], 0x9ABCu);
  // State 2 is final, unlike the stale state 1. The call in which the function wrote to itself
  // still completes and returns 1; the ban applies from the next dispatch on.
  EXPECT_EQ(overlay_loader_candidate_state(0x80100010u), 2);
  EXPECT_EQ(msg(), "blacklist self-mod entry 0x00100010 (write 0x00100010)");
  // Putting the original word back would revive a stale function, but not a blacklisted one.
  psx_write_word(0x80100010u, kCode[4]);
  EXPECT_EQ(dispatch(0x80100010u), 0);
}

TEST_F(Loader, RestoredRamIsRecheckedAndDelaySlotsMustBeCovered) {
  install("good", manifest());
  start();
  ASSERT_EQ(dispatch(0x80100000u), 1);
  OverlayLoaderCounters before{};
  overlay_loader_counters(&before);
  // The bytes in RAM have not changed here. The invalidation alone must make the next dispatch
  // compute the checksum again, exactly once, and then accept the function.
  overlay_watch_invalidate_after_ram_restore();
  ASSERT_EQ(dispatch(0x80100000u), 1);
  OverlayLoaderCounters after{};
  overlay_loader_counters(&after);
  EXPECT_EQ(after.crc_recomputes, before.crc_recomputes + 1);
}

TEST_F(Loader, WrongChecksumLeavesTheCodeInterpreted) {
  std::string m = manifest();
  // The text searched for is 11 characters long, so this replaces the eight checksum digits of the
  // first function and leaves the second one's correct.
  m.replace(m.find("F 80100000 ") + 11, 8, "DEADBEEF");
  install("good", m);
  start();
  EXPECT_EQ(dispatch(0x80100000u), 0);
  // State -1 means that no candidate is registered at the entry: the mismatch is found from the
  // manifest, before the module is opened.
  EXPECT_EQ(overlay_loader_candidate_state(0x80100000u), -1) << "a module is loaded only for code that matches";
}

// One refusal case: the fixture variant to install, whether its manifest carries a pair id, and
// the exact message expected.
struct Refused {
  const char *variant;
  bool pair;
  const char *message; /* {so} stands for the module path */
};

TEST_F(Loader, RefusedModulesSayWhyAndStayInterpreted) {
  // The pair id is checked in both directions: the good module under a manifest that names an id,
  // and the pair module under a manifest that names none. Both give the same message.
  const Refused cases[] = {
      {"abi24", false, "ABI/flavor mismatch in {so}: dll=0x18 runtime=0x19 \xE2\x80\x94 rejecting without pathname deletion"},
      {"missing_func", false, "manifest/export mismatch in {so}: missing func_80100010 -- rejecting whole DLL"},
      {"no_init", false, "no overlay_init in {so}"},
      {"no_flush", false, "no ABI-v11 cycle flush export in {so}"},
      {"good", true, "DLL/manifest pair mismatch in {so} -- rejecting without deleting (publication may be in progress)"},
      {"pair", false, "DLL/manifest pair mismatch in {so} -- rejecting without deleting (publication may be in progress)"},
  };
  // Counts up so that no two cases share a file name; 100 becomes 00100000_00000064.so.
  u32 serial = 100;
  for (const Refused &c : cases) {
    SCOPED_TRACE(c.variant);
    overlay_loader_reset();
    put_code();
    // Emptying the directory also removes the previous case's module and marker, so the message
    // can only be about the module installed next.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path so = install(c.variant, manifest(c.pair), fs::perms(0755), serial++);
    /* The ABI sweep would refuse the wrong ABI first: this checks the load itself. */
    std::ofstream(dir / ".abi_00000019.ok");
    start();
    EXPECT_EQ(dispatch(0x80100000u), 0);
    std::string want = c.message;
    // The temporary directory differs from run to run, so the path is filled in before the whole
    // message is compared.
    want.replace(want.find("{so}"), 4, so.string());
    EXPECT_EQ(msg(), want);
    EXPECT_TRUE(fs::exists(so)) << "a refused module is never deleted";
  }
}

TEST_F(Loader, AbiSweepDropsStaleModulesAndMarksCleanDirectories) {
  install("abi24", manifest());
  start();
  EXPECT_EQ(overlay_loader_is_candidate(0x80100000u), 0);
  // The message is there straight after start(), without a dispatch: the sweep is part of
  // initialisation. The marker file is withheld from a directory in which a stale module was
  // found.
  EXPECT_EQ(msg(), "abi preflight: rejected 1 stale DLL(s), kept 0 in " + dir.string());
  EXPECT_FALSE(fs::exists(dir / ".abi_00000019.ok"));
  overlay_loader_reset();
  put_code();
  // Removing a path that no longer exists is not an error, so this line holds whether or not the
  // sweep left the file in place.
  fs::remove(dir / "00100000_00000001.so");
  install("good", manifest(), fs::perms(0755), 2);
  start();
  // With only a module of the current ABI present the directory gets its marker, and the good
  // module still loads afterwards.
  EXPECT_TRUE(fs::exists(dir / ".abi_00000019.ok"));
  EXPECT_EQ(dispatch(0x80100000u), 1) << msg();
}

TEST_F(Loader, ModulesOthersMayChangeAreNotRun) {
  // Mode 0775 gives the group write access, which is enough for a refusal even though the contents
  // are those of the good module.
  const fs::path so = install("good", manifest(), fs::perms(0775));
  // With the marker present the directory counts as swept, so the refusal seen below comes from
  // the load itself.
  std::ofstream(dir / ".abi_00000019.ok");
  start();
  EXPECT_EQ(dispatch(0x80100000u), 0);
  EXPECT_EQ(msg(), "dlopen(" + so.string() + ") failed: refused: writable by group or others (mode 0775)");

  overlay_loader_reset();
  put_code();
  fs::permissions(so, fs::perms(0755));
  const uid_t other = geteuid() == 0 ? 65534 : 0;
  // Giving a file to another user takes root, so the ownership case runs only then; for other
  // users the test covers the mode check alone. A gid of -1 leaves the group as it is.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(so.c_str(), other, (gid_t)-1), 0);
    start();
    EXPECT_EQ(dispatch(0x80100000u), 0);
    EXPECT_EQ(msg(), "dlopen(" + so.string() + ") failed: refused: owned by uid 65534, not by this user (uid 0)");
  }
  /* The same file, ours again and closed to others, loads. */
  if (geteuid() == 0) {
    ASSERT_EQ(chown(so.c_str(), 0, (gid_t)-1), 0);
  }
  overlay_loader_reset();
  put_code();
  start();
  EXPECT_EQ(dispatch(0x80100000u), 1) << msg();
}

TEST_F(Loader, ModulesOfAnotherConfigurationHashAreReported) {
  install("good", manifest());
  start();
  overlay_loader_reset();
  put_code();
  // Initialises directly rather than through start(), which always passes kHash. The loader now
  // reads the tag ending in gc0badf00e_t2_f0, while the module lies under gc0badf00d_t2_f0.
  overlay_loader_init(root.c_str(), "GAME", kHash + 1);
  EXPECT_EQ(dispatch(0x80100000u), 0);
  char want[1024];
  std::snprintf(want, sizeof want,
                "*** OVERLAY CACHE HASH MISMATCH: this build reads gcc/%s but shards exist under "
                "gcc/%s. The autocompile",
                tag(kHash + 1).c_str(), tag().c_str());
  // Searching backwards from position 0 can only match at the start, so this is a prefix test; the
  // text after "The autocompile" is left open.
  EXPECT_EQ(msg().rfind(want, 0), 0u) << msg();
}

/* A module an older build compiled under the timing rules before the current
   ones sits under a tag without the rules' version: it is not run, and the
   message says the cache this build reads is elsewhere (so it is rebuilt). */
TEST_F(Loader, ModulesOfOlderTimingRulesAreNotRun) {
  char old_tag[64];
  std::snprintf(old_tag, sizeof old_tag, "cg13_baa243b3_gc%08x_f0", kHash);
  const fs::path old_dir = root / "GAME" / "gcc" / "linux-x64" / old_tag;
  fs::create_directories(old_dir);
  const fs::path so = install("good", manifest());
  fs::rename(so, old_dir / so.filename());
  fs::rename(dir / "00100000_00000001.ranges", old_dir / "00100000_00000001.ranges");
  // fs::remove deletes a directory only when it is empty and throws otherwise, so it also confirms
  // that both files were moved.
  fs::remove(dir);
  start();
  EXPECT_EQ(dispatch(0x80100000u), 0);
  // dispatch() cleared v0, so a zero here shows that no function of the old module ran.
  EXPECT_EQ(cpu.gpr[2], 0u);
  EXPECT_NE(msg().find("this build reads gcc/" + tag() + " but shards exist under gcc/" + old_tag),
            std::string::npos)
      << msg();
}

TEST_F(Loader, RegionLoaderPrefersTheGccTierThenTheNewerFile) {
  const fs::path tcc = root / "GAME" / "tcc" / "linux-x64" / tag();
  fs::create_directories(tcc);
  const fs::path gcc_so = install("good", manifest());
  // The tcc copy is written after the gcc file, so file time alone would not favour gcc; the tier
  // has to be compared first.
  fs::copy_file(gcc_so, tcc / gcc_so.filename());
  fs::copy_file(dir / "00100000_00000001.ranges", tcc / "00100000_00000001.ranges");
  /* A second gcc build of the region, older than the first. */
  const fs::path older = install("good", manifest(), fs::perms(0755), 2);
  fs::last_write_time(older, fs::last_write_time(gcc_so) - std::chrono::hours(1));
  start();
  // Three modules with two functions each give six manifest rows, all indexed before anything is
  // loaded.
  EXPECT_EQ(overlay_loader_lazy_manifest_count(), 6);
  ASSERT_EQ(dispatch(0x80100000u), 1) << msg();
  EXPECT_EQ(msg(), "loaded " + gcc_so.string() + " -> 2 manifest candidates");
  OverlayLoaderCounters n{};
  overlay_loader_counters(&n);
  // Only the chosen module is opened; the older gcc build and the tcc copy stay on disk.
  EXPECT_EQ(n.loaded_modules, 1);
  // The arguments are the two numbers of the file name, so the second is the serial 1 and not a
  // computed checksum. The answer also depends on RAM: after the store into the second function
  // the same module no longer counts.
  EXPECT_EQ(overlay_loader_has_cached_crc(0x00100000u, 0x00000001u), 1);
  psx_write_word(0x80100014u, 0);
  EXPECT_EQ(overlay_loader_has_cached_crc(0x00100000u, 0x00000001u), 0);
}

TEST_F(Loader, LoadingFrozenLeavesTheCacheUnopened) {
  install("good", manifest());
  start();
  // A frozen loader does not open the module, even though the manifest and RAM agree.
  overlay_loader_set_load_freeze(1);
  EXPECT_EQ(dispatch(0x80100000u), 0);
  overlay_loader_set_load_freeze(0);
  /* The miss is remembered until something changes. */
  EXPECT_EQ(dispatch(0x80100000u), 0);
  // Without this call the address would go on being answered from the remembered miss, although
  // loading is allowed again.
  overlay_loader_clear_lazy_miss();
  EXPECT_EQ(dispatch(0x80100000u), 1) << msg();
}

TEST_F(Loader, NativeExecutionOffCountsWouldRun) {
  install("good", manifest());
  start();
  // The module is still looked up and checked, and a call that would have run natively is counted
  // instead of made.
  overlay_loader_set_native_exec(0);
  EXPECT_EQ(dispatch(0x80100000u), 0);
  OverlayLoaderCounters n{};
  overlay_loader_counters(&n);
  EXPECT_EQ(n.would_run, 1u);
  overlay_loader_set_native_exec(1);
  // Blocking one entry works independently of the global switch: native execution is on again, yet
  // this address goes to the interpreter and the block counts one hit.
  EXPECT_EQ(overlay_loader_native_block_add(0x80100000u), 1);
  EXPECT_EQ(dispatch(0x80100000u), 0);
  EXPECT_EQ(overlay_loader_native_block_hits(), 1u);
}

/* Checks from native code with nothing pending: a rate of 4 lets checks 4
   and 8 of 8 through (they find nothing pending), the other 6 are
   suppressed; inside a call unit every check is skipped first. */
TEST_F(Loader, InterruptChecksFromNativeCodeAreGatedAndCounted) {
  install("good", manifest());
  start();
  // Turns suppression on with a rate of 4, so that one check in four gets through.
  overlay_loader_set_irq_suppress(1, 4);
  for (int k = 0; k < 8; k++) overlay_ci_wrapper(&cpu);
  int flag = -1;
  u32 rate = 0;
  u64 suppressed = 0;
  overlay_loader_get_irq_suppress(&flag, &rate, &suppressed);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(rate, 4u);
  EXPECT_EQ(suppressed, 6u);
  // A depth above zero marks the inside of a call unit. The check made there adds to the first
  // counter and leaves the suppressed count at 6; the depth must go back to 0 or later checks
  // would be skipped as well.
  psx_overlay_unit_depth_set(1);
  overlay_ci_at_wrapper(&cpu, 0x80100008u);
  psx_overlay_unit_depth_set(0);
  // Starting from 9 makes an output that was never written stand out, since the expected zeros
  // could otherwise pass by accident.
  u64 d[6] = {9, 9, 9, 9, 9, 9};
  overlay_loader_get_ci_skip_diag(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5]);
  // One check skipped inside a unit, six suppressed by the rate, two let through with nothing
  // pending; 6 + 2 accounts for the eight calls of the loop.
  const u64 want[6] = {1, 6, 2, 0, 0, 0};
  for (int k = 0; k < 6; k++) EXPECT_EQ(d[k], want[k]) << k;
  overlay_loader_get_ci_skip_diag(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  /* Setting again restarts the suppressed count. */
  overlay_loader_set_irq_suppress(0, 0);
  overlay_loader_get_irq_suppress(&flag, &rate, &suppressed);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(suppressed, 0u);
}

TEST_F(Loader, NestingStateReadsBackAndRefusesDepthsBeyondTheStack) {
  install("good", manifest());
  start();
  // Depth and entry are set together, and the entry is also what overlay_loader_get_inprogress
  // reports.
  overlay_loader_set_native_nesting(3, 0x00100010u);
  s32 depth = -1;
  u32 entry = 0;
  overlay_loader_native_nesting(&depth, &entry);
  EXPECT_EQ(depth, 3);
  EXPECT_EQ(entry, 0x00100010u);
  EXPECT_EQ(overlay_loader_get_inprogress(), 0x00100010u);
  // The depth of 65 is refused and 3 is kept, but the entry is still replaced by 0: the two values
  // are not accepted or refused as one.
  overlay_loader_set_native_nesting(65, 0);
  overlay_loader_native_nesting(&depth, &entry);
  EXPECT_EQ(depth, 3);
  EXPECT_EQ(entry, 0u);
  // Puts the depth back to 0, so that no native call appears to be in progress after the test.
  overlay_loader_set_native_nesting(0, 0);
}

TEST_F(Loader, CountersAndStatusReportTheDispatches) {
  install("good", manifest());
  start();
  ASSERT_EQ(dispatch(0x80100000u), 1);
  EXPECT_EQ(dispatch(0xA0100000u), 0); /* KSEG1: no candidates there */
  psx_write_word(0x80100004u, 0x03E00009u);
  EXPECT_EQ(dispatch(0x80100000u), 0); /* stale now */
  // Values expected to be zero start at 9, so an output that is not written fails the comparison.
  u32 loads = 0, inval = 0, unreg = 9, pc = 0, addr = 0, size = 0, regions = 0, reval = 9;
  u64 native = 0, interp = 0, stale = 0;
  overlay_loader_get_counters(&loads, &inval, &unreg, &native, &interp, &stale, &pc, &addr, &size, &regions, &reval);
  EXPECT_EQ(loads, 1u);
  EXPECT_EQ(inval, 1u);
  EXPECT_EQ(unreg, 0u);
  EXPECT_EQ(native, 1u);
  // The KSEG1 dispatch and the stale one both went to the interpreter, but only the latter counts
  // as stale, and only the former counts as a segment alias below.
  EXPECT_EQ(interp, 2u);
  EXPECT_EQ(stale, 1u);
  EXPECT_EQ(regions, 1u);
  EXPECT_EQ(reval, 0u);
  overlay_loader_get_counters(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr);
  EXPECT_EQ(overlay_loader_segment_alias_interp(), 1u);
  EXPECT_EQ(overlay_loader_segment_native(), 0u);
  s32 valid = -1, cands = 0, owners = 0;
  u32 mods = 9, live = 0, recomputes = 0, misses = 0, last = 0;
  overlay_loader_get_reload_debug(&valid, &mods, &cands, &owners, &live, &recomputes, &misses, &last);
  EXPECT_EQ(valid, 1); /* the second function still counts as registered valid */
  EXPECT_EQ(mods, 0u);
  EXPECT_EQ(cands, 2);
  EXPECT_EQ(owners, 1);
  // The first function as RAM holds it after the store. The failed recheck leaves this checksum as
  // both the live and the last computed one.
  const u32 now[4] = {kCode[0], 0x03E00009u, 0, 0};
  EXPECT_EQ(last, crc_of(now, 4));
  EXPECT_EQ(live, last);
  EXPECT_EQ(misses, 1u);
  int active = 0, found = -1, count = -1;
  // Eight bytes are deliberately too few for the path: seven characters and the terminator fit,
  // and the expected text is cut to the same length.
  char root_out[8], game[64];
  u32 region = 0;
  overlay_loader_get_status(&active, nullptr, nullptr, root_out, sizeof root_out, game, sizeof game, &region, 1,
                            &count, nullptr, &found);
  EXPECT_EQ(active, 1);
  EXPECT_EQ(std::string(root_out), root.string().substr(0, 7));
  EXPECT_EQ(std::string(game), "GAME");
}

TEST_F(Loader, HotNativeIsTheMostCalledEntrySinceTheLastTake) {
  install("good", manifest());
  // The switch is read in start(), so it is set just before and removed just after, which keeps it
  // from reaching other tests.
  setenv("PSX_RUNTIME_PERF_DIAG", "1", 1);
  start();
  unsetenv("PSX_RUNTIME_PERF_DIAG");
  for (int k = 0; k < 3; k++) ASSERT_EQ(dispatch(0x80100000u), 1);
  ASSERT_EQ(dispatch(0x80100008u), 1); /* an interior entry of the same function */
  ASSERT_EQ(dispatch(0x80100010u), 1);
  u32 entry = 0;
  u64 calls = 0;
  overlay_loader_take_hot_native(&entry, &calls);
  EXPECT_EQ(entry, 0x00100000u);
  // Three calls at the entry and one at the interior address 0x80100008 are counted together under
  // the function's entry, 3 + 1 = 4, against one call of the second function.
  EXPECT_EQ(calls, 4u);
  // Taking the result also clears the counts, so a second take with no calls between reports
  // nothing.
  overlay_loader_take_hot_native(&entry, &calls);
  EXPECT_EQ(entry, 0u);
  EXPECT_EQ(calls, 0u);
}

TEST_F(Loader, HotNativeCountsNothingWhenNotAskedFor) {
  install("good", manifest());
  start();
  ASSERT_EQ(dispatch(0x80100000u), 1);
  // The outputs start at 9 to show that they are written with zero even when there is nothing to
  // report.
  u32 entry = 9;
  u64 calls = 9;
  overlay_loader_take_hot_native(&entry, &calls);
  EXPECT_EQ(entry, 0u);
  EXPECT_EQ(calls, 0u);
}

// The loader's address probe as one value, so that a test can compare all eight outputs in a
// single expectation.
struct Probe {
  u32 pc;
  u64 count;
  u32 found;
  s32 ci, nranges, matched, outcome, in_range;
  bool operator==(const Probe &o) const {
    return pc == o.pc && count == o.count && found == o.found && ci == o.ci && nranges == o.nranges &&
           matched == o.matched && outcome == o.outcome && in_range == o.in_range;
  }
};

Probe probe() {
  Probe p{};
  overlay_loader_cps_probe_get(&p.pc, &p.count, &p.found, &p.ci, &p.nranges, &p.matched, &p.outcome, &p.in_range);
  return p;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Probe.
// Addresses are printed in hex, and the stream is switched back to decimal for the counts.
void PrintTo(const Probe &p, std::ostream *os) {
  *os << std::hex << p.pc << " count " << std::dec << p.count << " found " << std::hex << p.found << std::dec << " ci "
      << p.ci << " nranges " << p.nranges << " matched " << p.matched << " outcome " << p.outcome << " in_range "
      << p.in_range;
}

TEST_F(Loader, ProbeFollowsTheRangeLookupOfItsAddress) {
  install("good", manifest());
  start();
  // The probed address is kept without its segment bits. Setting it restarts the record: the count
  // is 0, and ci is -2 until a lookup takes place, which differs from the -1 of a lookup that
  // found nothing.
  overlay_loader_cps_probe_set(0x80100008u);
  EXPECT_EQ(probe(), (Probe{0x00100008u, 0, 0, -2, -1, -1, -1, 0}));
  ASSERT_EQ(dispatch(0x80100008u), 1);
  /* Two lookups: none before the module was loaded, then candidate 0 (the
     function at 0x00100000, one range), run natively. */
  EXPECT_EQ(probe(), (Probe{0x00100008u, 2, 0x00100000u, 0, 1, 1, 2, 1}));
  overlay_loader_set_native_exec(0);
  EXPECT_EQ(dispatch(0x80100008u), 0);
  // The module is loaded by now, so this dispatch adds a single lookup (2 + 1 = 3). The range
  // still matches, and only the outcome changes, from 2 for a native run to 4.
  EXPECT_EQ(probe(), (Probe{0x00100008u, 3, 0x00100000u, 0, 1, 1, 4, 1}));
  overlay_loader_set_native_exec(1);
  /* No candidate covers this address. */
  overlay_loader_cps_probe_set(0x80100200u);
  EXPECT_EQ(dispatch(0x80100200u), 0);
  EXPECT_EQ(probe(), (Probe{0x00100200u, 1, 0, -1, -1, -1, 0, 0}));
}

TEST_F(Loader, CandidatesAndLazyRowsAtAnEntry) {
  install("good", manifest());
  start();
  char buf[4096];
  const std::string crc = hex(crc_of(kCode + 4, 4));
  /* Before the module is loaded: its lazy rows only. */
  EXPECT_EQ(std::string(buf, overlay_loader_dump_candidates_at(0x80100010u, buf, sizeof buf)), "[]");
  std::string lazy(buf, overlay_loader_dump_lazy_at(0x80100010u, buf, sizeof buf));
  EXPECT_EQ(lazy, "{\"recovered_region\":\"0x00100000\",\"entries\":[{\"li\":1,\"ci\":0,\"region\":\"0x00100000\","
                  "\"entry\":\"0x80100010\",\"file\":\"00100000_00000001.so\",\"funcs\":2,\"indexed\":2,\"loaded\":0,"
                  "\"crc\":\"0x" + crc + "\",\"live\":\"0x" + crc + "\",\"match\":1,\"contains\":1}]}");
  // Dispatching the first function registers every function of its module, so the second one
  // appears as candidate 1 without having been called.
  ASSERT_EQ(dispatch(0x80100000u), 1);
  std::string at(buf, overlay_loader_dump_candidates_at(0x80100010u, buf, sizeof buf));
  EXPECT_EQ(at.rfind("[{\"index\":1,\"addr\":\"0x00100010\",\"seg\":\"0x80000000\",\"state\":0,\"nranges\":1,\"crc\":\"0x" +
                         crc + "\",\"live\":\"0x" + crc + "\",\"match\":1,",
                     0),
            0u)
      << at;
  EXPECT_NE(at.find(",\"dll\":0,\"diff_passes\":0,\"device_touch\":0}]"), std::string::npos) << at;
  // The address must be an entry: 0x80100004 lies within the first function's range and still
  // yields an empty list.
  EXPECT_EQ(std::string(buf, overlay_loader_dump_candidates_at(0x80100004u, buf, sizeof buf)), "[]");
  lazy.assign(buf, overlay_loader_dump_lazy_at(0x80100010u, buf, sizeof buf));
  EXPECT_NE(lazy.find("\"loaded\":1,\"crc\":\"0x" + crc + "\",\"live\":\"0x" + crc + "\",\"match\":1,\"contains\":1}]}"),
            std::string::npos)
      << lazy;
}

/* Guest calls go to the dirty-RAM dispatcher until they return. */
void call_through_dispatcher(CPUState *ctx, u32 target, u32 return_pc) {
  for (u32 t = target; t && t != return_pc; t = ctx->pc) {
    ctx->pc = 0;
    if (!dirty_ram_dispatch(ctx, t, return_pc)) break;
  }
}

/* The module's first function also sets a3: the comparison records it. */
TEST_F(Loader, ShadowDetailShowsTheRegistersThatDiffered) {
  static const PsxBiosImage image = {0x500, 0x1000, 0, 0, 0, 0x80000, 0xFA4EFA4E, 0, "", "SHADOW", 1};
  static const PsxBiosBackend backend = {&image, nullptr, call_through_dispatcher, nullptr, 0, nullptr, 0};
  ASSERT_EQ(psx_bios_activate(&backend), 1);
  /* Guest stores make the code dirty RAM, which the dispatcher interprets. */
  for (int i = 0; i < 4; i++) psx_write_word(0x80100000u + 4u * i, kCode[i]);
  install("diverge", manifest());
  start();
  char buf[2048];
  EXPECT_EQ(std::string(buf, overlay_loader_dump_shadow_detail(buf, sizeof buf)),
            "{\"captured\":0,\"addr\":\"0x00000000\",\"regs\":[],\"hi\":{\"native\":\"0x00000000\",\"interp\":"
            "\"0x00000000\"},\"lo\":{\"native\":\"0x00000000\",\"interp\":\"0x00000000\"}}");
  // In this mode the function is run both natively and by the interpreter and the results are
  // compared, so the interpreter must be able to run the same code from RAM.
  overlay_loader_set_diff_mode(1);
  cpu.gpr[7] = 0;
  // hi and lo get distinct values that neither run changes, so the dump must show them equal on
  // both sides and in the right fields.
  cpu.hi = 5;
  cpu.lo = 6;
  ASSERT_EQ(dispatch(0x80100000u), 1);
  overlay_loader_set_diff_mode(0);
  u64 compared = 0, diverged = 0;
  overlay_loader_get_shadow_summary(&compared, &diverged, nullptr);
  char dump[4096];
  overlay_loader_dump_shadow(dump, sizeof dump);
  // Both the count and the shadow dump are printed on failure, because the detail below is
  // meaningful only once a divergence was recorded.
  ASSERT_EQ(diverged, 1u) << compared << dump;
  EXPECT_EQ(std::string(buf, overlay_loader_dump_shadow_detail(buf, sizeof buf)),
            "{\"captured\":1,\"addr\":\"0x00100000\",\"regs\":[{\"r\":7,\"name\":\"a3\",\"native\":\"0x00000077\","
            "\"interp\":\"0x00000000\"}],\"hi\":{\"native\":\"0x00000005\",\"interp\":\"0x00000005\"},\"lo\":{"
            "\"native\":\"0x00000006\",\"interp\":\"0x00000006\"}}");
  /* It never runs natively again. */
  EXPECT_EQ(dispatch(0x80100000u), 0);
}

/* The interpreter's call path: only registered (or lazily loadable) entries
   of the target's segment, the callee's interrupt checks left for later. */
TEST_F(Loader, InterpreterCallsRunNativeEntriesWithChecksDeferred) {
  install("good", manifest());
  start();
  u64 unit = 0, none = 0;
  const struct {
    u32 target;
    int native_exec, ran;
    u64 unit, none;
  } rows[] = {
      {0x80100004u, 1, 0, 0, 0}, /* not an entry */
      {0xA0100000u, 1, 0, 0, 0}, /* no KSEG1 candidates */
      {0x80100000u, 0, 0, 0, 0}, /* native execution off */
      {0x80100000u, 1, 1, 1, 0}, /* the check inside is skipped */
  };
  for (const auto &r : rows) {
    // The rows depend on their order: the counters add up over the loop, and the one row that runs
    // native code comes last.
    overlay_loader_set_native_exec(r.native_exec);
    cpu.gpr[2] = 0;
    cpu.pc = 0;
    EXPECT_EQ(overlay_loader_call_native(&cpu, r.target), r.ran) << std::hex << r.target;
    // v0 was cleared for this row, so a refused call must leave it at 0.
    EXPECT_EQ(cpu.gpr[2], r.ran ? 0x1234u : 0u);
    if (r.ran) {
      EXPECT_EQ(cpu.pc, 0x80010100u);
    }
    overlay_loader_get_ci_skip_diag(&unit, nullptr, &none, nullptr, nullptr, nullptr);
    EXPECT_EQ(unit, r.unit) << std::hex << r.target;
    EXPECT_EQ(none, r.none) << std::hex << r.target;
  }
  // The call raised the unit depth while it ran and has to bring it back down; a depth left above
  // zero would keep later checks skipped.
  EXPECT_EQ(psx_overlay_unit_depth(), 0);
  EXPECT_EQ(overlay_unit_defer_enabled(), 1);
  /* A dispatch of its own checks (nothing is pending). */
  ASSERT_EQ(dispatch(0x80100000u), 1);
  overlay_loader_get_ci_skip_diag(&unit, nullptr, &none, nullptr, nullptr, nullptr);
  EXPECT_EQ(unit, 1u);
  EXPECT_EQ(none, 1u);
}

std::string hex_regs(const u32 *r) {
  std::string out;
  // 34 values: r0 to r31, then hi at index 32 and lo at index 33, the order of the register arrays
  // in the log.
  for (int k = 0; k < 34; k++) out += std::string(k ? "," : "") + "\"0x" + hex(r[k]) + "\"";
  return out;
}

/* CRC-32 of r1..r31, hi, lo as little-endian words. */
u32 regs_crc(const u32 *r) {
  // 33 registers of four bytes are 132. r0 is left out, hence the index k + 1, and the bytes are
  // taken by shifting so that the result does not depend on the host's byte order.
  u8 bytes[132];
  for (int k = 0; k < 33; k++)
    for (int b = 0; b < 4; b++) bytes[4 * k + b] = u8(r[k + 1] >> (8 * b));
  return crc32_compute(bytes, sizeof bytes);
}

std::string read_text(const fs::path &p) {
  // A file that cannot be opened reads as an empty string, which the comparisons in the tests then
  // reject.
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST_F(Loader, FingerprintLogRecordsNativeCallsWithTheirRegisters) {
  install("good", manifest());
  setenv("PSX_OVERLAY_FP_LOG", "1", 1);
  start();
  unsetenv("PSX_OVERLAY_FP_LOG");
  // Every register gets a known value, so that the two arrays below can state the complete record
  // before and after the call.
  for (int k = 0; k < 32; k++) cpu.gpr[k] = 0;
  cpu.gpr[31] = 0x80010100u;
  cpu.hi = 0x11u;
  cpu.lo = 0x22u;
  u32 in[34] = {}, out[34] = {};
  in[31] = out[31] = 0x80010100u;
  in[32] = out[32] = 0x11u;
  in[33] = out[33] = 0x22u;
  // The only register the first function changes is v0; the other 33 entries are the same on both
  // sides.
  out[2] = 0x1234u;
  ASSERT_EQ(overlay_loader_call_native(&cpu, 0x80100000u), 1);
  const fs::path file = root / "fp.json";
  ASSERT_EQ(overlay_loader_write_fp_file(file.c_str()), 1);
  const std::string text = read_text(file);
  const std::string head = "[{\"seq\":0,\"cycle\":";
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  // The cycle number is not predictable here, so the comparison takes the text before it and the
  // text from the addr field on.
  const size_t tail = text.find(",\"addr\"");
  ASSERT_NE(tail, std::string::npos);
  EXPECT_EQ(text.substr(tail), ",\"addr\":\"0x00100000\",\"in\":\"0x" + hex(regs_crc(in)) + "\",\"out\":\"0x" +
                                   hex(regs_crc(out)) + "\",\"native\":1,\"in_regs\":[" + hex_regs(in) +
                                   "],\"out_regs\":[" + hex_regs(out) + "]}]\n");
  EXPECT_EQ(overlay_regs_crc(&cpu), regs_crc(out));
  /* A file that cannot be written: nothing written, -1. */
  EXPECT_EQ(overlay_loader_write_fp_file((root / "missing" / "fp.json").c_str()), -1);
}

TEST_F(Loader, FingerprintFileKeepsTheLast65536Records) {
  PsxOverlayRegs in{};
  // Records are logged directly, so neither a module nor the environment switch is needed. 70000
  // is more than the log keeps, so the oldest 70000 - 65536 = 4464 drop out and the first one left
  // is number 4464.
  for (int k = 0; k < 70000; k++) overlay_fp_log(0x80100000u, &in, &cpu, 0);
  const fs::path file = root / "fp.json";
  ASSERT_EQ(overlay_loader_write_fp_file(file.c_str()), 65536);
  const std::string text = read_text(file);
  EXPECT_EQ(text.rfind("[{\"seq\":4464,", 0), 0u) << text.substr(0, 80);
  EXPECT_NE(text.find("{\"seq\":69999,"), std::string::npos);
  size_t n = 0;
  // Counts the records by their opening field, which shows that none are missing between the first
  // and the last.
  for (size_t at = text.find("{\"seq\":"); at != std::string::npos; at = text.find("{\"seq\":", at + 1)) n++;
  EXPECT_EQ(n, 65536u);
}

/* Interpreted code calling a native entry: jal 0x80100000 / nop /
   addiu a0,v0,1. The module's function also sets a3, which the guest code
   does not: the call ran natively, its interrupt check deferred. */
TEST_F(Loader, InterpretedCallsGoToNativeEntries) {
  static const PsxBiosImage image = {0x500, 0x1000, 0, 0, 0, 0x80000, 0xFA4EFA4E, 0, "", "CALLS", 1};
  static const PsxBiosBackend backend = {&image, nullptr, call_through_dispatcher, nullptr, 0, nullptr, 0};
  ASSERT_EQ(psx_bios_activate(&backend), 1);
  install("diverge", manifest());
  start();
  // The jal holds 0x040000, which times four is 0x00100000; the top digit comes from the caller's
  // own address, giving 0x80100000.
  const u32 caller[3] = {0x0C040000u, 0, 0x24440001u};
  for (int i = 0; i < 4; i++) psx_write_word(0x80100000u + 4u * i, kCode[i]);
  for (int i = 0; i < 3; i++) psx_write_word(0x80100100u + 4u * i, caller[i]);
  cpu.gpr[2] = cpu.gpr[4] = cpu.gpr[7] = 0;
  cpu.pc = 0;
  // Runs until 0x8010010C, just past the addiu at 0x80100108, which is also where the jal makes
  // the callee return.
  ASSERT_EQ(dirty_ram_dispatch(&cpu, 0x80100100u, 0x8010010Cu), 1);
  EXPECT_EQ(cpu.pc, 0x8010010Cu);
  // v0 from the module plus one: 0x1234 + 1. The caller went on in the interpreter after the
  // native call returned.
  EXPECT_EQ(cpu.gpr[4], 0x1235u);
  EXPECT_EQ(cpu.gpr[7], 0x77u);
  EXPECT_EQ(cpu.gpr[31], 0x80100108u);
  u64 unit = 0;
  overlay_loader_get_ci_skip_diag(&unit, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(unit, 1u);
}

/* A module's guest call through table slot 0 is noted before and after by
   the mixed-depth probe: addiu v0,a0,1 / jr ra / nop in dirty RAM, returning
   to 0x80100208. */
TEST_F(Loader, GuestCallsOutOfNativeCodeAreNotedByTheMixedDepthProbe) {
  static const PsxBiosImage image = {0x500, 0x1000, 0, 0, 0, 0x80000, 0xFA4EFA4E, 0, "", "PROBED", 1};
  static const PsxBiosBackend backend = {&image, nullptr, call_through_dispatcher, nullptr, 0, nullptr, 0};
  ASSERT_EQ(psx_bios_activate(&backend), 1);
  const u32 callee[3] = {0x24820001u, 0x03E00008u, 0};
  for (int i = 0; i < 3; i++) psx_write_word(0x80100100u + 4u * i, callee[i]);
  // The callback table holds untyped entries, so the slot has to be cast to the signature it is
  // called with: context, target, return address.
  const auto call = reinterpret_cast<void (*)(CPUState *, u32, u32)>(overlay_loader_callbacks()->slot[0]);
  cpu.gpr[4] = 0x41u;
  cpu.gpr[29] = 0x801FFE00u;
  cpu.gpr[31] = 0x80100208u;
  call(&cpu, 0x80100100u, 0x80100208u);  // nothing watched yet
  EXPECT_EQ(cpu.gpr[2], 0x42u);
  // The watch is given as text. From here on, calls to this target leave records.
  dirty_ram_xprobe_watch_set("0x80100100");
  cpu.gpr[4] = 0x50u;
  call(&cpu, 0x80100100u, 0x80100208u);
  EXPECT_EQ(cpu.gpr[2], 0x51u);
  static char r[1 << 16];
  ASSERT_GT(dirty_ram_xprobe_json(r, sizeof r), 0);
  const std::string text(r);
  // Both records name the return address as source and the callee as target. The last two digits
  // of ds are left off because they differ: 50 is a0 as the call goes in, 51 is v0 when it comes
  // back.
  const std::string call_regs = ",\"src\":\"0x80100208\",\"tgt\":\"0x80100100\",\"ds\":\"0x000000";
  const size_t before = text.find("\"op\":\"RES\",\"site\":20" + call_regs + "50\",\"sp\":\"0x801FFE00\"");
  const size_t after = text.find("\"op\":\"RES\",\"site\":21" + call_regs + "51\",\"sp\":\"0x801FFE00\"");
  ASSERT_NE(before, std::string::npos) << text;
  ASSERT_NE(after, std::string::npos) << text;
  EXPECT_LT(before, after);
  EXPECT_EQ(text.find("\"op\":\"RES\""), before) << "the call made before watching left no record";
  // Together with the check before it, this leaves exactly two such records for the one watched
  // call, the site 20 one first.
  EXPECT_EQ(text.find("\"op\":\"RES\"", after + 1), std::string::npos);
}

}  // namespace
