// Toolchain packs: versions, the minimum version, finding a pack's bin
// directory, and the health test on a pack made of the system's own cmake,
// clang and ld.lld against broken packs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "overlays/codegen_toolchain.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

int sign(int v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

TEST(ToolchainVersion, ComparisonTable) {
  struct Case {
    const char *a, *b;
    int cmp;
  } cases[] = {{"1.0.9", "1.0.14", -1}, {"v1.0.14", "1.0.14", 0}, {"V2", "1.9.9", 1}, {"1.0.0", "1.0", 1},
               {"1.0", "1.0.0", -1},    {"", "", 0},               {nullptr, "", 0},  {"1.2-beta", "1.2", 0},
               {"va", "v1", -1},        {"10.0", "9.9", 1}};
  for (const Case &c : cases)
    EXPECT_EQ(sign(version_cmp(c.a, c.b)), c.cmp) << (c.a ? c.a : "(none)") << " vs " << c.b;
}

TEST(ToolchainVersion, MinimumAndPackVersion) {
  TempDir d;
  d.write("pack/dunmere-toolchain.json", "{\"name\": \"x\", \"version\": \"v1.0.14\"}");
  EXPECT_EQ(toolchain_pack_version(d / "pack"), "v1.0.14");
  EXPECT_EQ(toolchain_pack_version(d / "none"), "");
  unsetenv("DUNMERE_TOOLCHAIN_MIN_VERSION");
  EXPECT_TRUE(toolchain_version_meets_min("v1.0.14"));
  EXPECT_FALSE(toolchain_version_meets_min("1.0.9"));
  EXPECT_FALSE(toolchain_version_meets_min(""));
  for (const char *off : {"0", "off", "NONE"}) {
    setenv("DUNMERE_TOOLCHAIN_MIN_VERSION", off, 1);
    EXPECT_TRUE(toolchain_version_meets_min("")) << off;
  }
  unsetenv("DUNMERE_TOOLCHAIN_MIN_VERSION");
}

class ToolchainPack : public ::testing::Test {
 protected:
  TempDir d;
  fs::path pack(const std::string &name) {
    const fs::path bin = d / name / "bin";
    fs::create_directories(bin);
    fs::create_symlink("/usr/bin/cmake", bin / "cmake");
    fs::create_symlink("/usr/bin/clang", bin / "clang");
    fs::create_symlink("/usr/bin/ld.lld", bin / "ld.lld");
    return bin;
  }
};

TEST_F(ToolchainPack, LocalPackIsHealthyAndFound) {
  const fs::path bin = pack("cache/cmake-clang-v1");
  std::string why;
  EXPECT_TRUE(toolchain_bin_is_healthy(bin, &why)) << why;
  EXPECT_EQ(resolve_toolchain_bin_under(d / "cache/cmake-clang-v1"), bin);
  EXPECT_EQ(resolve_toolchain_bin_under(d / "cache"), bin);
  EXPECT_EQ(resolve_toolchain_bin_under(d.path()), std::nullopt); /* two levels down is not a pack */
}

TEST_F(ToolchainPack, BrokenPacksFailWithTheReason) {
  struct Case {
    const char *what, *expect;
    void (*breakit)(const fs::path &bin);
  } cases[] = {
      {"no linker", "ld.lld is missing", [](const fs::path &bin) { fs::remove(bin / "ld.lld"); }},
      {"a compiler that cannot build", "could not compile and link a probe program with lld",
       [](const fs::path &bin) {
         fs::remove(bin / "clang");
         std::ofstream(bin / "clang") << "#!/bin/sh\n[ \"$1\" = --version ]\n";
         fs::permissions(bin / "clang", fs::perms(0755));
       }},
      {"no cmake", "cmake is missing", [](const fs::path &bin) { fs::remove(bin / "cmake"); }},
      {"a compiler that does not run", "clang --version failed",
       [](const fs::path &bin) {
         fs::remove(bin / "clang");
         std::ofstream(bin / "clang") << "#!/bin/sh\nexit 1\n";
         fs::permissions(bin / "clang", fs::perms(0755));
       }},
  };
  int n = 0;
  for (const Case &c : cases) {
    const fs::path bin = pack("p" + std::to_string(n++));
    c.breakit(bin);
    std::string why;
    EXPECT_FALSE(toolchain_bin_is_healthy(bin, &why)) << c.what;
    EXPECT_NE(why.find(c.expect), std::string::npos) << c.what << ": " << why;
  }
}

}  // namespace
