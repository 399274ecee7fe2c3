// The whole native BIOS module path: a second build of our kernel, whose ROM
// the program has no generated units for, stands in for a user's SCPH-5552
// dump (its CRC set to that model's). The staged toolchain builds the module,
// it is cached, loaded, checked and activated, and the kernel it was built
// from boots the embedded guest program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/guest_tty.h"
#include "core/psx_bios_backend.h"
#include "core/psx_bios_module.h"
#include "machine/machine.h"
#include "util/crc32.h"
#include "tests/core/bios_module/crc_forge.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kScph5552Crc = 0xD786F0B9u;
constexpr u64 kFrameLimit = 600;

std::string tty_text() {
  std::vector<char> tty(1 << 16);
  const size_t n = psx_guest_tty_snapshot(tty.data(), tty.size(), nullptr);
  return std::string(tty.data(), n);
}

/* The program has finished once it said so; the limit guards a hang. */
void stop_when_done(void *) {
  if (psx_machine_frame_count() >= kFrameLimit || tty_text().find("hello: done\n") != std::string::npos)
    psx_machine_stop();
}

std::vector<uint8_t> read_all(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(BiosModuleRun, SecondKernelIsBuiltCachedLoadedAndBoots) {
  std::string tmpl = (fs::temp_directory_path() / "bm_run.XXXXXX").string();
  const fs::path exe_dir = mkdtemp(tmpl.data());
  /* The toolchain pack beside the executable, plus the profile listing the
     toolchain carries for this model. */
  const fs::path t = exe_dir / "overlay_toolchain";
  fs::create_directories(t / "profiles");
  for (const char *entry : {"python", "bios_module_build.py", "morvathen-bios", "compiler.txt", "include"})
    fs::create_symlink(fs::path(BM_TOOLCHAIN) / entry, t / entry);
  fs::create_symlink(BM_SECOND_LISTING, t / "profiles" / "SCPH5552.listing");

  std::vector<uint8_t> rom = read_all(BM_SECOND_ROM);
  ASSERT_EQ(rom.size(), 0x80000u);
  ASSERT_EQ(rom[rom.size() - 1] | rom[rom.size() - 2] | rom[rom.size() - 3] | rom[rom.size() - 4], 0)
      << "the kernel ROM's last word is padding";
  crc_forge_tail(rom, kScph5552Crc);
  ASSERT_EQ(crc32_compute(rom.data(), rom.size()), kScph5552Crc);
  const fs::path dump = exe_dir / "SCPH5552.BIN";
  std::ofstream(dump, std::ios::binary).write(reinterpret_cast<const char *>(rom.data()), std::streamsize(rom.size()));

  /* The test needs the module to run, not to be fast: compile it quickly. */
  setenv("BIOS_MODULE_OPT", "-O0", 1);
  std::vector<std::pair<std::string, float>> progress;
  psx_bios_module_set_progress(
      [](void *ctx, const char *text, float f) {
        static_cast<std::vector<std::pair<std::string, float>> *>(ctx)->emplace_back(text, f);
      },
      &progress);
  ASSERT_EQ(psx_bios_module_supported(exe_dir.c_str()), 1);
  EXPECT_EQ(psx_bios_module_is_cached(dump.c_str(), exe_dir.c_str()), 0);
  PsxError err{};
  const PsxBiosBackend *b = psx_bios_module_acquire(dump.c_str(), exe_dir.c_str(), 1, &err);
  ASSERT_NE(b, nullptr) << err.text;
  EXPECT_STREQ(b->image->image_id, "SCPH5552");
  EXPECT_EQ(b->image->crc32, kScph5552Crc);
  EXPECT_EQ(b->image->bundled, 0u);
  EXPECT_GT(b->kernel_body_count, 0u);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::make_pair(std::string("BIOS backend ready."), 1.0f));

  char cached[1400];
  ASSERT_TRUE(psx_bios_module_cache_path(exe_dir.c_str(), "SCPH5552", kScph5552Crc, cached, sizeof cached));
  EXPECT_TRUE(fs::is_regular_file(cached));
  EXPECT_EQ(psx_bios_module_is_cached(dump.c_str(), exe_dir.c_str()), 1);
  EXPECT_EQ(std::string(psx_bios_module_last_message()), std::string("loaded ") + cached + " (SCPH5552, CRC D786F0B9)");

  /* The same image again: the registered backend, nothing built. */
  const size_t steps = progress.size();
  EXPECT_EQ(psx_bios_module_acquire(dump.c_str(), exe_dir.c_str(), 1, &err), b);
  EXPECT_EQ(progress.size(), steps);
  psx_bios_module_set_progress(nullptr, nullptr);

  ASSERT_TRUE(psx_bios_activate(b));
  const PsxEmbeddedExe *exe = psx_embedded_exe();
  ASSERT_NE(exe, nullptr);
  PsxMachineConfig cfg{};
  const std::string dump_text = dump.string();
  cfg.bios_path = dump_text.c_str();
  cfg.exe = exe->data;
  cfg.exe_size = exe->size;
  PsxHost host{};
  host.frame = stop_when_done;
  ASSERT_NE(psx_machine_init(&cfg, &host, nullptr), nullptr);
  psx_machine_run();
  EXPECT_EQ(psx_bios_active, b);
  const std::string text = tty_text();
  /* The program names the BIOS by the ID text at 0xBFC00100 of the ROM. */
  const std::string rom_id(reinterpret_cast<const char *>(rom.data() + 0x100));
  EXPECT_NE(text.find("Morvathen open kernel 1.0 (second build)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("hello: guest program running on " + rom_id + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("hello: done\n"), std::string::npos) << text;
  psx_machine_shutdown();
  std::error_code ec;
  fs::remove_all(exe_dir, ec);
}
