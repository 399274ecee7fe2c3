// The demo game with an example mod installed from a ZIP made by `zip`: the
// headless runner's TTY and display PNG change as the mod says.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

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

// Guest address of `text` (with its terminator) in the demo's executable as
// the disc holds it: PS-X EXE header, then text loaded at the header's address.
uint32_t address_of(const std::vector<uint8_t> &exe, const std::string &text) {
  const std::string needle = text + std::string(1, '\0');
  const auto at = std::search(exe.begin(), exe.end(), needle.begin(), needle.end());
  EXPECT_NE(at, exe.end()) << text;
  uint32_t load = 0;
  std::memcpy(&load, exe.data() + 0x18, 4);
  return load + uint32_t(at - exe.begin()) - 0x800;
}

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

TEST(ModDemo, ZipInstalledModChangesWhatTheDemoPrintsAndDraws) {
  TempDir t;
  std::vector<uint8_t> exe(0x100000);
  {
    PS1::ISOReader disc;
    ASSERT_TRUE(disc.Open(DEMO_DISC));
    exe.resize(disc.ReadFile("SLUS_007.43", exe.data(), exe.size()));
    ASSERT_GT(exe.size(), 0x800u);
  }
  // The greeting line and the title word (which the drawing code reads).
  const uint32_t greeting = address_of(exe, "Cinder Hollow demo starting");
  const uint32_t title = address_of(exe, "CINDER");
  char body[512];
  std::snprintf(body, sizeof body,
                "[[patch]]\ntarget = \"main_exe\"\naddress = 0x%08X\nexpected = \"%s\"\nreplace = \"%s\"\n"
                "[[patch]]\ntarget = \"main_exe\"\naddress = 0x%08X\nexpected = \"%s\"\nreplace = \"%s\"\n",
                greeting, hex("Cinder").c_str(), hex("Welder").c_str(), title, hex("CINDER").c_str(),
                hex("WELDER").c_str());
  t.write("pkg/manifest.toml", std::string("format_version = 1\nid = \"demo-remix\"\nversion = \"1.0.0\"\n"
                                           "name = \"Demo remix\"\n[[target]]\ngame_id = \"SLUS_007.43\"\n") +
                                   body);
  ASSERT_EQ(run("cd " + q(t / "pkg") + " && zip -qr " + q(t / "remix.zip") + " ."), 0);

  MorvathenV4::ModPackageManager manager(t / "mods");
  std::string error;
  ASSERT_TRUE(manager.install_archive(t / "remix.zip", nullptr, nullptr, &error)) << error;
  ASSERT_TRUE(manager.set_enabled("demo-remix", true, &error)) << error;
  ASSERT_TRUE(manager.save_state(&error)) << error;

  const std::string common = q(kRunner) + " --bios " + q(kBios) + " --disc " + q(DEMO_DISC) +
                             " --frames 64 --dump-every 60 --out ";
  std::string plain, modded;
  ASSERT_EQ(run(common + q(t / "plain"), &plain), 0) << plain;
  ASSERT_EQ(run(common + q(t / "modded") + " --mods " + q(t / "mods") + " --mod-game SLUS_007.43 --mod-entry 80010000",
                &modded),
            0)
      << modded;
  EXPECT_NE(plain.find("tty: demo: Cinder Hollow demo starting\n"), std::string::npos) << plain;
  EXPECT_NE(modded.find("morvathen: applied mod plan "), std::string::npos) << modded;
  EXPECT_NE(modded.find("tty: demo: Welder Hollow demo starting\n"), std::string::npos) << modded;
  EXPECT_EQ(modded.find("Cinder Hollow demo starting"), std::string::npos);

  // The first title letter's top-left cell: 5-pixel cells from (70, 70); a C
  // leaves it to the dusk-blue clear, a W lights it in the title's orange.
  const Pixel stock = pixel(t / "plain" / "display_000060.png", 72, 72);
  const Pixel mod = pixel(t / "modded" / "display_000060.png", 72, 72);
  EXPECT_LT(stock.r, 0x60);
  EXPECT_GT(stock.b, 0xE0);
  EXPECT_GT(mod.r, 0xE0);
  EXPECT_LT(mod.b, 0x40);
}

}  // namespace
