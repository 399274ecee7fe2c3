// The demo game with example mods installed from ZIPs made by `zip` and with
// a translation table: the headless runner's TTY and display PNG change as
// the mod or the table says.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media/iso_reader.h"
#include "mods/mod_packages.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRunner = fs::path(MORV_BINARY_DIR) / "tools" / "psxrun";
const fs::path kBios = fs::path(MORV_OUTPUT_DIR) / "bios" / "OpenBIOS.BIN";

int run(const std::string &command, std::string *out = nullptr) {
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[512];
  std::string text;
  while (fgets(buf, sizeof buf, p)) text += buf;
  const int status = pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string q(const fs::path &p) { return "'" + p.string() + "'"; }

std::string hex(const std::string &text) {
  std::string out;
  char b[4];
  for (unsigned char c : text) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

struct Pixel {
  int r, g, b;
};

Pixel pixel(const fs::path &png, int x, int y) {
  int w = 0, h = 0, n = 0;
  unsigned char *data = stbi_load(png.c_str(), &w, &h, &n, 3);
  EXPECT_NE(data, nullptr) << png;
  if (!data) return {-1, -1, -1};
  const unsigned char *p = data + (size_t(y) * size_t(w) + size_t(x)) * 3;
  const Pixel out{p[0], p[1], p[2]};
  stbi_image_free(data);
  return out;
}

const fs::path kDemoMods = fs::path(MORV_SOURCE_DIR) / "guest/demo/mods";
// Shift-JIS of the title's first word, full-width "CINDER".
const char kCinderHex[] = "82628268826d826382648271";

std::vector<uint8_t> demo_exe() {
  std::vector<uint8_t> exe(0x100000);
  PS1::ISOReader disc;
  EXPECT_TRUE(disc.Open(DEMO_DISC));
  exe.resize(disc.ReadFile("SLUS_007.43", exe.data(), exe.size()));
  EXPECT_GT(exe.size(), 0x800u);
  return exe;
}

// The executable's bytes at a guest address of its loaded text.
std::vector<uint8_t> exe_bytes(const std::vector<uint8_t> &exe, uint64_t address, size_t n) {
  uint32_t load = 0;
  std::memcpy(&load, exe.data() + 0x18, 4);
  const uint64_t at = address - load + 0x800;
  if (address < load || at + n > exe.size()) return {};
  return std::vector<uint8_t>(exe.begin() + ptrdiff_t(at), exe.begin() + ptrdiff_t(at + n));
}

// The runner's common arguments for the demo's first 64 frames.
std::string demo_run(const fs::path &out) {
  return q(kRunner) + " --bios " + q(kBios) + " --disc " + q(DEMO_DISC) + " --frames 64 --dump-every 60 --out " +
         q(out);
}

TEST(ModDemo, BundledPatchesGuardTheDemosOwnBytes) {
  TempDir t;
  fs::create_directories(t / "mods");
  fs::copy(kDemoMods / "bundled", t / "mods" / "bundled", fs::copy_options::recursive);
  MorvathenV4::ModPackageManager manager(t / "mods");
  ASSERT_NO_THROW(manager.scan());
  ASSERT_TRUE(manager.ignored_manifests.empty()) << manager.ignored_manifests[0];
  const std::vector<uint8_t> exe = demo_exe();
  size_t patches = 0;
  for (const auto &[id, versions] : manager.catalog)
    for (const auto &[version, package] : versions)
      for (const MorvathenV4::ModPatch &patch : package.patches) {
        ASSERT_EQ(patch.target, MorvathenV4::ModPatchTarget::main_exe) << id;
        EXPECT_EQ(exe_bytes(exe, patch.address, patch.expected.size()), patch.expected)
            << id << " " << version << " at 0x" << std::hex << patch.address;
        ++patches;
      }
  EXPECT_EQ(patches, 5u);
}

TEST(ModDemo, ZipInstalledModsChangeWhatTheDemoPrintsAndDraws) {
  TempDir t;
  const std::vector<uint8_t> exe = demo_exe();
  // The greeting line, found in the executable, in a package made here.
  const std::string greeting_text = "Cinder Hollow demo starting";
  const std::string needle = greeting_text + std::string(1, '\0');
  const auto found = std::search(exe.begin(), exe.end(), needle.begin(), needle.end());
  ASSERT_NE(found, exe.end());
  uint32_t load = 0;
  std::memcpy(&load, exe.data() + 0x18, 4);
  const uint32_t greeting = load + uint32_t(found - exe.begin()) - 0x800;
  char body[256];
  std::snprintf(body, sizeof body, "[[patch]]\ntarget = \"main_exe\"\naddress = 0x%08X\nexpected = \"%s\"\nreplace = \"%s\"\n",
                greeting, hex("Cinder").c_str(), hex("Welder").c_str());
  t.write("pkg/manifest.toml", std::string("format_version = 1\nid = \"demo-remix\"\nversion = \"1.0.0\"\n"
                                           "name = \"Demo remix\"\n[[target]]\ngame_id = \"SLUS_007.43\"\n") +
                                   body);
  ASSERT_EQ(run("cd " + q(t / "pkg") + " && zip -qr " + q(t / "remix.zip") + " ."), 0);
  // The bundled title package as an archive of its version folder.
  ASSERT_EQ(run("cd " + q(kDemoMods / "bundled" / "title-text" / "1.0.0") + " && zip -qr " + q(t / "title.zip") + " ."),
            0);

  MorvathenV4::ModPackageManager manager(t / "mods");
  for (const char *zip : {"remix.zip", "title.zip"}) {
    MorvathenV4::ModPackageVersion installed;
    ASSERT_NO_THROW(installed = manager.install_archive(t / zip)) << zip;
    ASSERT_NO_THROW(manager.scan());
    ASSERT_NO_THROW(manager.set_enabled(installed.id, true));
  }
  ASSERT_NO_THROW(manager.save_state());

  std::string plain, modded;
  ASSERT_EQ(run(demo_run(t / "plain"), &plain), 0) << plain;
  ASSERT_EQ(run(demo_run(t / "modded") + " --mods " + q(t / "mods") + " --mod-game SLUS_007.43 --mod-entry 80010000",
                &modded),
            0)
      << modded;
  EXPECT_NE(plain.find("tty: demo: Cinder Hollow demo starting\n"), std::string::npos) << plain;
  EXPECT_NE(modded.find("morvathen: applied mod plan "), std::string::npos) << modded;
  EXPECT_NE(modded.find("tty: demo: Welder Hollow demo starting\n"), std::string::npos) << modded;
  EXPECT_EQ(modded.find("Cinder Hollow demo starting"), std::string::npos);

  // The first title letter's top-left cell: 5-pixel cells from (70, 70); a C
  // leaves it to the dusk-blue clear, an E lights it in the title's orange.
  const Pixel stock = pixel(t / "plain" / "display_000060.png", 72, 72);
  const Pixel mod = pixel(t / "modded" / "display_000060.png", 72, 72);
  EXPECT_LT(stock.r, 0x60);
  EXPECT_GT(stock.b, 0xE0);
  EXPECT_GT(mod.r, 0xE0);
  EXPECT_LT(mod.b, 0x40);
}

TEST(ModDemo, TranslationTableRetitlesTheDemo) {
  TempDir t;
  t.write("game/translations/title.toml",
          std::string("[[entry]]\nsrc_hex = \"") + kCinderHex + "\"\nen = \"WELDER\"\nfr = \"BRAISE\"\n");
  std::string plain, english, off;
  ASSERT_EQ(run(demo_run(t / "plain"), &plain), 0) << plain;
  ASSERT_EQ(run(demo_run(t / "en") + " --xlate " + q(t / "game"), &english), 0) << english;
  ASSERT_EQ(run(demo_run(t / "off") + " --xlate " + q(t / "game") + " --lang off", &off), 0) << off;
  EXPECT_NE(english.find("[xlate] loaded 1 entries + 0 glyph-labels + 0 vram-patches + 0 msg-inplace from 1 file(s) in " +
                         (t / "game" / "translations").string() + " (lang=en apply=on)\n"),
            std::string::npos)
      << english;
  // The title routine now draws W E L D E R: W lights the first cell that C
  // leaves clear; the second word, the dusk-blue clear and the TTY stay.
  const Pixel first_stock = pixel(t / "plain" / "display_000060.png", 72, 72);
  const Pixel first_en = pixel(t / "en" / "display_000060.png", 72, 72);
  const Pixel first_off = pixel(t / "off" / "display_000060.png", 72, 72);
  EXPECT_LT(first_stock.r, 0x60);
  EXPECT_GT(first_en.r, 0xE0);
  EXPECT_LT(first_en.b, 0x40);
  EXPECT_LT(first_off.r, 0x60);  // a disarmed language changes nothing
  const Pixel h_stock = pixel(t / "plain" / "display_000060.png", 72, 122);
  const Pixel h_en = pixel(t / "en" / "display_000060.png", 72, 122);
  EXPECT_GT(h_stock.r, 0xE0);
  EXPECT_GT(h_en.r, 0xE0);
  EXPECT_NE(english.find("tty: demo: Cinder Hollow demo starting\n"), std::string::npos);
}

}  // namespace
