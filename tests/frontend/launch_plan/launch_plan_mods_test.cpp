// A start-up plan with a mod whose derived disc the drive mounts; its own
// program, since the mod runtime keeps the selection for the process.
#include <cstdio>
#include <cstdlib>

#include "tests/frontend/launch_plan/plan_fixture.h"

namespace {

std::string sha256_of(const fs::path &p) {
  FILE *f = popen(("sha256sum '" + p.string() + "'").c_str(), "r");
  char hex[65] = {0};
  const bool ok = f && std::fread(hex, 1, 64, f) == 64;
  if (f) pclose(f);
  return ok ? std::string(hex) : std::string();
}

// A mod's derived disc: the demo disc's data file with one byte changed,
// encoded by xdelta3; the plan keeps the user's image and mounts the
// derived one.
TEST(LaunchPlan, AModsDerivedDiscIsMountedInPlaceOfTheImage) {
  psx_bios_register(&g_open);
  TempDir t;
  const fs::path bin = fs::path(DEMO_DISC).replace_extension(".bin");
  std::string bytes = read_file(bin);
  ASSERT_GT(bytes.size(), 100000u);
  bytes[bytes.size() - 1000] ^= 0x5A;
  t.write("target.bin", bytes);
  const fs::path package = t / "mods" / "bundled" / "one-byte" / "1.0.0";
  fs::create_directories(package);
  const std::string enc = "xdelta3 -e -f -s '" + bin.string() + "' '" + (t / "target.bin").string() + "' '" +
                          (package / "disc.vcdiff").string() + "'";
  ASSERT_EQ(std::system(enc.c_str()), 0);
  t.write("mods/bundled/one-byte/1.0.0/manifest.toml",
          "format_version = 1\nid = \"one-byte\"\nversion = \"1.0.0\"\nname = \"One byte\"\n"
          "[[target]]\ngame_id = \"CH\"\n[[derived_disc]]\nkind = \"vcdiff\"\npatch = \"disc.vcdiff\"\n"
          "patch_sha256 = \"" +
              sha256_of(package / "disc.vcdiff") + "\"\noutput_size = " + std::to_string(bytes.size()) +
              "\noutput_sha256 = \"" + sha256_of(t / "target.bin") + "\"\n");
  t.write("mods/state.toml", "format_version = 2\n[[package]]\nid = \"one-byte\"\nenabled = true\n");
  t.write("game.toml",
          "[game]\nname = \"Cinder Hollow\"\nid = \"CH\"\nexe = \"SLUS_007.43\"\n"
          "load_address = \"0x80010000\"\nentry_pc = \"0x80010000\"\ntext_size = \"0x1000\"\n"
          "stack_base = \"0x801FFFF0\"\n[recompiler]\nseeds = \"seeds.txt\"\n");
  t.write("bios/OpenBIOS.BIN", kOpen);
  fs::create_symlink(fs::path(MORV_OUTPUT_DIR) / "xdelta3", t / "xdelta3");
  setenv("MORVATHEN_XDELTA3", "", 1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const LaunchPlan plan = plan_of({(t / "morvathen").string(), "--headless", "--disc", DEMO_DISC});
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  unsetenv("MORVATHEN_XDELTA3");
  ASSERT_EQ(plan.exit_status, -1) << out;
  EXPECT_EQ(plan.disc.image, fs::path(DEMO_DISC)) << out;
  EXPECT_EQ(plan.disc.mounted.string().rfind((t / "mods" / "cache").string() + "/", 0), 0u) << plan.disc.mounted;
  // The derived image mounts through its own sheet: the stock tracks, its FILE.
  EXPECT_EQ(plan.disc.mounted.extension(), ".cue") << plan.disc.mounted;
  const fs::path derived = fs::path(plan.disc.mounted).replace_extension(".bin");
  EXPECT_NE(read_file(plan.disc.mounted).find("FILE \"" + derived.filename().string() + "\" BINARY"), std::string::npos)
      << read_file(plan.disc.mounted);
  EXPECT_NE(out.find("morvathen: stock disc remains " + std::string(DEMO_DISC) + "; mounting private mod cache "),
            std::string::npos)
      << out;
}

}  // namespace
