// Native BIOS modules: known profiles, cache paths, the callback table, the
// loader's refusals over hand-made modules, and acquisition with stand-in
// build scripts (argument vector, exit status, progress lines, cache reuse).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/psx_bios_backend.h"
#include "core/psx_bios_module.h"
#include "machine/machine.h"
#include "util/crc32.h"
#include "tests/core/bios_module/crc_forge.h"

namespace fs = std::filesystem;

namespace {

// Checks how a native BIOS module is identified, cached, loaded and built, with a temporary
// directory playing the executable's own. A dump is a zeroed image whose end is adjusted until its
// CRC matches a known profile, and the build tool is a short Python script that each test
// supplies. Loader tests use prebuilt fixture libraries, most of them with one defect. Acquisition
// ties the parts together: it identifies the dump, tries the cached module, and only then, if
// allowed, runs the script.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string p = (fs::temp_directory_path() / "bm_test.XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer.
    path = mkdtemp(p.data());
  }
  ~TempDir() {
    // Taking an error code keeps remove_all from throwing inside a destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void write_file(const fs::path &p, const std::string &text) {
  // An output stream does not create directories, so the parents are made first. The temporary
  // stream closes at the end of its statement, and the file is complete on return.
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

void write_bytes(const fs::path &p, const std::vector<uint8_t> &b) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

/* A dump of the given size whose CRC-32 is the given value. */
fs::path dump_with_crc(const fs::path &dir, uint32_t crc, size_t size = 0x80000) {
  std::vector<uint8_t> b(size, 0);
  b[0x100] = 'X';
  // Must come last, as any later change to the bytes would alter the CRC again.
  crc_forge_tail(b, crc);
  // The name is fixed, so a second dump in the same directory replaces the first.
  const fs::path p = dir / "dump.bin";
  write_bytes(p, b);
  return p;
}

/* An overlay_toolchain with a stand-in build script. */
fs::path make_toolchain(const fs::path &exe_dir, const std::string &script, bool tcc, const std::string &compiler_txt) {
  const fs::path t = exe_dir / "overlay_toolchain";
  fs::create_directories(t / "python" / "bin");
  // A real interpreter, linked to where the toolchain is expected to carry its own, so the script
  // really runs.
  fs::create_symlink(BM_PYTHON, t / "python" / "bin" / "python3");
  write_file(t / "bios_module_build.py", script);
  write_file(t / "morvathen-bios", "");
  if (tcc) write_file(t / "tcc" / "tcc", "");
  if (!compiler_txt.empty()) write_file(t / "compiler.txt", compiler_txt);
  return t;
}

std::string cache_path(const fs::path &exe_dir, const char *stem, uint32_t crc) {
  char buf[1400];
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
  // returns void.
  EXPECT_TRUE(psx_bios_module_cache_path(exe_dir.c_str(), stem, crc, buf, sizeof buf));
  return buf;
}

std::string fixture(const char *name) {
  return std::string(BM_FIXTURE_DIR) + "/bm_fixture_" + name + ".so";
}

std::vector<std::string> read_lines(const fs::path &p) {
  std::vector<std::string> out;
  std::ifstream in(p);
  // A missing file gives an empty list, which then fails the caller's comparison.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

}  // namespace

// The CRC alone is not enough: a known CRC with twice the size, or with one byte less than 512
// KiB, is no match.
TEST(BiosModule, KnownProfilesNeedTheirCrcAndExactly512KiB) {
  struct Case {
    uint32_t crc, size;
    const char *name, *stem;
  } cases[] = {
      {0x37157331u, 0x80000u, "SCPH-1001", "SCPH1001"}, {0xD786F0B9u, 0x80000u, "SCPH-5552", "SCPH5552"},
      {0xD786F0B9u, 0x100000u, nullptr, nullptr},       {0x37157331u, 0x7FFFFu, nullptr, nullptr},
      {0x12345678u, 0x80000u, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.crc);
    const char *id = psx_bios_module_known_id(c.crc, c.size);
    const char *stem = psx_bios_module_known_stem(c.crc, c.size);
    // Null is turned into an empty string so both outcomes can be compared, as building a
    // std::string from null is not allowed.
    EXPECT_EQ(id ? std::string(id) : "", c.name ? c.name : "");
    EXPECT_EQ(stem ? std::string(stem) : "", c.stem ? c.stem : "");
  }
}

TEST(BiosModule, CachePathIsKeyedByArchitectureAbiHashFlavourAndCrc) {
  char buf[1400];
  ASSERT_TRUE(psx_bios_module_cache_path("/opt/game", "SCPH5552", 0xD786F0B9u, buf, sizeof buf));
  // The directory holds the ABI tag 1, the host's code hash and flavour 0, so a module built for
  // another host lands elsewhere and is not picked up.
  EXPECT_STREQ(buf, "/opt/game/cache/bios/linux-x64/bm1_baa243b3_f0/SCPH5552_D786F0B9.so");
  EXPECT_FALSE(psx_bios_module_cache_path("", "SCPH5552", 1, buf, sizeof buf));
  EXPECT_FALSE(psx_bios_module_cache_path("/opt", nullptr, 1, buf, sizeof buf));
  // A path that does not fit is refused, not cut short, since a truncated name could point to a
  // different file.
  char small[20];
  EXPECT_FALSE(psx_bios_module_cache_path("/opt/game", "SCPH5552", 1, small, sizeof small));
  // The directory takes 1381 characters and the cache part adds nearly 60, which is more than the
  // 1400 bytes of buf.
  const std::string deep(1380, 'd');
  EXPECT_FALSE(psx_bios_module_cache_path(("/" + deep).c_str(), "SCPH5552", 1, buf, sizeof buf));
}

// Modules are compiled apart from the host and find each entry by its offset, so moving a slot
// breaks modules already built. The size is 22 slots of 8 bytes: slot 0 for the size, 1 to 14 for
// functions, 15 to 21 for data pointers.
TEST(BiosModule, CallbackTableHasItsFixedSlots) {
  BiosModuleCallbacks t;
  psx_bios_module_fill_callbacks(&t);
  EXPECT_EQ(t.size, 176u);
  EXPECT_EQ(offsetof(BiosModuleCallbacks, arith_overflow), 8u);
  EXPECT_EQ(offsetof(BiosModuleCallbacks, segment_miss_record_kind), 14u * 8u);
  EXPECT_EQ(offsetof(BiosModuleCallbacks, bios_hle_hook), 15u * 8u);
  EXPECT_EQ(offsetof(BiosModuleCallbacks, frame_count), 21u * 8u);
  EXPECT_EQ(t.arith_overflow, reinterpret_cast<PsxModuleEntry>(&psx_arith_overflow));
  EXPECT_EQ(t.dirty_ram_dispatch, reinterpret_cast<PsxModuleEntry>(&dirty_ram_dispatch));
  EXPECT_EQ(t.segment_miss_record_kind, reinterpret_cast<PsxModuleEntry>(&psx_segment_miss_record_kind));
  // The address of the hook variable is passed, not its value, so a module also sees a hook that
  // is set or cleared later.
  EXPECT_EQ(t.bios_hle_hook, static_cast<void *>(&g_psx_bios_hle_hook));
  EXPECT_EQ(t.ram_mask, static_cast<void *>(&g_psx_mem.ram_mask));
  EXPECT_EQ(t.frame_count, static_cast<const void *>(psx_machine_frame_counter()));
}

// Two range examples: body [0x3F00,0x4100) starts inside the kernel window but runs 0x100 bytes
// past its end at 0x4000. A window at 0x7F000 of 0x3B00 bytes ends at 0x82B00, beyond the 0x80000
// bytes of ROM.
TEST(BiosModule, LoaderRefusesBadModulesAndUnloadsThem) {
  TempDir d;
  write_file(d.path / "not_a_library.so", "plain text");
  const struct Case {
    std::string path, message;
  } cases[] = {
      {(d.path / "absent.so").string(), "module file missing"},
      {fixture("no_backend"), "not a BIOS module (exports missing)"},
      {fixture("abi2"), "ABI tag 00000002 != host 00000001"},
      {fixture("hash"), "codegen hash 12345678 != host baa243b3"},
      {fixture("init_refuses"), "module init refused the callback tables"},
      {fixture("incomplete"), "module descriptor incomplete"},
      {fixture("bodies_unsorted"), "kernel tables rejected: kernel body 1 (entry 0x00000600) out of order"},
      {fixture("body_outside"),
       "kernel tables rejected: kernel body 1 [0x00003F00,0x00004100) outside the kernel window "
       "[0x00000500,0x00004000)"},
      {fixture("window_past_rom"),
       "kernel tables rejected: kernel window [0x7F000,+0x3B00) exceeds the 524288-byte ROM"},
      {fixture("patches_unsorted"),
       "kernel tables rejected: kernel patch range 1 [0x00000700,0x00000710) reversed or out of order"},
  };
  // Taken before the loop, so the last check can show that no refused module was registered.
  const u32 registered = psx_bios_registry_seeded_count();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    PsxError err{};
    EXPECT_EQ(psx_bios_module_load(c.path.c_str(), &err), nullptr);
    EXPECT_EQ(std::string(err.text), c.message);
    // With RTLD_NOLOAD, dlopen only returns a handle for a library already in memory, so null
    // shows that the refused module was closed again.
    EXPECT_EQ(dlopen(c.path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "left loaded";
  }
  PsxError err{};
  EXPECT_EQ(psx_bios_module_load((d.path / "not_a_library.so").c_str(), &err), nullptr);
  // Here just the file name is checked, as the full wording is not one of the fixed messages
  // above.
  EXPECT_NE(std::string(err.text).find("not_a_library.so"), std::string::npos) << err.text;
  EXPECT_EQ(psx_bios_registry_seeded_count(), registered);
}

TEST(BiosModule, SoundModuleIsInitialisedWithTheTablesAndRegistered) {
  const std::string path = fixture("good");
  PsxError err{};
  const PsxBiosBackend *b = psx_bios_module_load(path.c_str(), &err);
  ASSERT_NE(b, nullptr) << err.text;
  EXPECT_STREQ(b->image->image_id, "FIXTURE");
  EXPECT_EQ(psx_bios_find_crc(0x0BADF00Du), b);
  EXPECT_EQ(std::string(psx_bios_module_last_message()), "loaded " + path + " (FIXTURE, CRC 0BADF00D)");
  // Yields the copy that is already loaded, so the table read below is the one the host filled
  // during init.
  void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(h, nullptr);
  // The fixture exports a function that returns the table its init was given.
  auto table_fn = reinterpret_cast<const BiosModuleCallbacks *(*)()>(dlsym(h, "fixture_bios_table"));
  ASSERT_NE(table_fn, nullptr);
  const BiosModuleCallbacks *t = table_fn();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->size, 176u);
  EXPECT_EQ(t->dispatch_depth, static_cast<void *>(&g_psx_dispatch.depth));
  // Gives back only the reference taken by this test; the backend registered from the module must
  // stay loaded.
  dlclose(h);
  // Loading is repeatable: the same path gives the same backend pointer, so pointers held by
  // callers stay valid.
  EXPECT_EQ(psx_bios_module_load(path.c_str(), &err), b) << "a second load is the same backend";
}

TEST(BiosModule, AcquireNamesWhatIsMissing) {
  TempDir d;
  std::vector<uint8_t> other(0x80000, 0x5A);
  write_bytes(d.path / "other.bin", other);
  // The oversized dump gets its own directory, because both dumps are named dump.bin and the
  // second would replace the first.
  const fs::path big = d.path / "big";
  fs::create_directories(big);
  const fs::path big_dump = dump_with_crc(big, 0xD786F0B9u, 0x100000);
  const fs::path dump = dump_with_crc(d.path, 0xD786F0B9u);
  const std::string exe = d.path.string();
  const struct Case {
    std::string bios;
    int allow_build;
    const char *message;
  } cases[] = {
      {(d.path / "absent.bin").string(), 1, "cannot read the BIOS file"},
      {(d.path / "other.bin").string(), 1, "no shipped profile matches this image (size/CRC)"},
      {big_dump.string(), 1, "no shipped profile matches this image (size/CRC)"},
      {dump.string(), 0, "not built yet"},
      {dump.string(), 1, "no overlay toolchain beside the executable (or no compiler)"},
  };
  // The last two cases use the same dump: without permission to build, the answer comes before the
  // toolchain is looked at; with it, the missing toolchain is the reason.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bios);
    PsxError err{};
    EXPECT_EQ(psx_bios_module_acquire(c.bios.c_str(), exe.c_str(), c.allow_build, &err), nullptr);
    EXPECT_STREQ(err.text, c.message);
  }
  EXPECT_EQ(psx_bios_module_is_cached(dump.c_str(), exe.c_str()), 0);
  EXPECT_EQ(psx_bios_module_supported(exe.c_str()), 0);
}

TEST(BiosModule, SupportedNeedsTheWholeToolchain) {
  TempDir d;
  // Everything is in place except a compiler: neither a bundled tcc nor a compiler.txt naming one.
  const fs::path t = make_toolchain(d.path, "", false, "");
  EXPECT_EQ(psx_bios_module_supported(d.path.c_str()), 0) << "no compiler at all";
  write_file(t / "tcc" / "tcc", "");
  EXPECT_EQ(psx_bios_module_supported(d.path.c_str()), 1);
  // With the compiler present, removing a single other tool must turn support off again.
  fs::remove(t / "morvathen-bios");
  EXPECT_EQ(psx_bios_module_supported(d.path.c_str()), 0);
  EXPECT_EQ(psx_bios_module_supported(""), 0);
}

TEST(BiosModule, BuildScriptGetsItsArgumentVector) {
  // The script writes its arguments to a file beside itself, one per line, then exits with 3. That
  // stops the acquisition early and shows the exit status reaching the error text.
  const std::string record =
      "import sys\nopen(sys.argv[0] + '.args', 'w').write('\\n'.join(sys.argv[1:]))\nsys.exit(3)\n";
  TempDir d;
  // The space in the name checks that the path arrives as one argument and is not split.
  const fs::path gcc = d.path / "bin" / "my gcc";
  write_file(gcc, "");
  struct Case {
    bool tcc;
    std::string compiler_txt;
    std::vector<std::string> tail;
  } cases[] = {
      {true, "", {"--compiler", "tcc", "--tcc", (d.path / "overlay_toolchain/tcc/tcc").string()}},
      {true, gcc.string() + "  \r\n", {"--compiler", "gcc", "--gcc", gcc.string()}},
      {true,
       (d.path / "no such gcc").string() + "\n",
       {"--compiler", "tcc", "--tcc", (d.path / "overlay_toolchain/tcc/tcc").string()}},
  };
  const fs::path dump = dump_with_crc(d.path, 0xD786F0B9u);
  // A compiler.txt naming an existing file wins over tcc, and its trailing blanks and line ending
  // are trimmed. If the named file does not exist, tcc is used.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.compiler_txt);
    std::error_code ec;
    // The toolchain is rebuilt for each case, since creating the python3 link would fail if it
    // were already there.
    fs::remove_all(d.path / "overlay_toolchain", ec);
    const fs::path t = make_toolchain(d.path, record, c.tcc, c.compiler_txt);
    PsxError err{};
    EXPECT_EQ(psx_bios_module_acquire(dump.c_str(), d.path.c_str(), 1, &err), nullptr);
    EXPECT_STREQ(err.text, "bios_module_build.py exited 3 (see log above)");
    std::vector<std::string> want = {"--dump",      dump.string(),
                                     "--toolchain", t.string(),
                                     "--stem",      "SCPH5552",
                                     "--out",       cache_path(d.path, "SCPH5552", 0xD786F0B9u),
                                     "--flavor",    "0"};
    want.insert(want.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(read_lines(t / "bios_module_build.py.args"), want);
    // The output directory is made before the script runs, so it exists even though this build
    // failed.
    EXPECT_TRUE(fs::is_directory(fs::path(cache_path(d.path, "SCPH5552", 0xD786F0B9u)).parent_path()));
  }
}

TEST(BiosModule, BuildOutputLinesBecomeProgress) {
  const std::string script =
      "print('dump: reading the dump')\n"
      "print('emit: recompiling')\n"
      "print('   compile: step one')\n"
      "print('')\n"
      "print('warning: opcode 0x2F at 0xBFC01234')\n"
      "print('something else')\n"
      "print('self-check: exports present')\n"
      "print('PSX_BIOS_MODULE_PUBLISHED')\n";
  TempDir d;
  make_toolchain(d.path, script, true, "");
  const fs::path dump = dump_with_crc(d.path, 0x37157331u);
  std::vector<std::pair<std::string, float>> seen;
  psx_bios_module_set_progress(
      [](void *ctx, const char *text, float f) {
        // ctx is the pointer registered with the callback, here the list of progress entries.
        static_cast<std::vector<std::pair<std::string, float>> *>(ctx)->emplace_back(text, f);
      },
      &seen);
  PsxError err{};
  // The script exits with 0 yet writes no file. Success is judged by the module being there, so
  // this still returns null.
  EXPECT_EQ(psx_bios_module_acquire(dump.c_str(), d.path.c_str(), 1, &err), nullptr);
  // Unregistered at once, as the callback holds a pointer to a local of this test.
  psx_bios_module_set_progress(nullptr, nullptr);
  EXPECT_STREQ(err.text, "builder reported success but wrote no module");
  // Known prefixes are mapped to a text and a fraction, even behind leading blanks. The empty line
  // and the warning leave no entry, and an unknown line is passed on with -1, meaning no known
  // fraction.
  const std::vector<std::pair<std::string, float>> want = {
      {"Starting the BIOS build\xE2\x80\xA6", 0.02f},
      {"dump: reading the dump", 0.05f},
      {"Recompiling your BIOS image\xE2\x80\xA6", 0.15f},
      {"Compiling the BIOS backend (this is the long step)\xE2\x80\xA6", 0.3f},
      {"something else", -1.0f},
      {"Checking the built backend\xE2\x80\xA6", 0.9f},
      {"BIOS backend ready.", 1.0f},
  };
  EXPECT_EQ(seen, want);
  EXPECT_NE(std::string(psx_bios_module_last_message()).find("building SCPH1001 backend from "), std::string::npos);
}

// The good fixture loads without complaint but carries CRC 0BADF00D, so it is refused for not
// belonging to this dump. A cache hit therefore depends on the module's contents as well as its
// path.
TEST(BiosModule, RejectedCachedModuleIsDeleted) {
  TempDir d;
  const fs::path dump = dump_with_crc(d.path, 0xD786F0B9u);
  const struct Case {
    const char *fixture, *why;
  } cases[] = {
      {"abi2", "ABI tag 00000002 != host 00000001"},
      {"good", "module was built from another image (CRC 0BADF00D, 524288 bytes)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string cached = cache_path(d.path, "SCPH5552", 0xD786F0B9u);
    fs::create_directories(fs::path(cached).parent_path());
    fs::copy_file(fixture(c.fixture), cached, fs::copy_options::overwrite_existing);
    // A refusable file still counts as cached: this query does not judge the module, which happens
    // when it is acquired.
    EXPECT_EQ(psx_bios_module_is_cached(dump.c_str(), d.path.c_str()), 1);
    PsxError err{};
    // Building is not allowed here, so after the rejection the call ends with the plain answer for
    // an empty cache, and the reason remains only in the last message.
    EXPECT_EQ(psx_bios_module_acquire(dump.c_str(), d.path.c_str(), 0, &err), nullptr);
    EXPECT_STREQ(err.text, "not built yet");
    EXPECT_EQ(std::string(psx_bios_module_last_message()),
              "cached module " + cached + " rejected: " + c.why + " (rebuilding)");
    // The file must go, or each later start would load and reject it again.
    EXPECT_FALSE(fs::exists(cached));
  }
}
