// Toolchain packs: versions, the minimum version, finding a pack's bin
// directory, and the health test on a pack made of the system's own cmake,
// clang and ld.lld against broken packs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "overlays/codegen_host.h"
#include "overlays/codegen_toolchain.h"
#include "tests/config/temp_files.h"
#include "tests/overlays/toolchain_env.h"

namespace fs = std::filesystem;

namespace {

// Checks how toolchain pack versions compare, how a pack's bin directory is found and judged
// healthy, and what activating a pack does to the environment. The fixture tests call pack(),
// which yields the bin directory of a pack under the temporary directory d, and then break,
// outrank or activate it. State passes through environment variables and the shared
// codegen_host(), so the order of steps within a test matters. sign reduces a comparison to -1, 0
// or 1, so that the table depends on its direction and not on its size.
int sign(int v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Components compare as numbers, so 1.0.9 is below 1.0.14 because 9 is below 14. When one version
// runs out first it is the lower one, which puts 1.0 below 1.0.0. A leading v or V is skipped, the
// -beta suffix has no effect, and null equals the empty string.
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
  // The built-in minimum lies above 1.0.9 and no higher than 1.0.14; a value left in the
  // environment could replace it.
  unsetenv("DUNMERE_TOOLCHAIN_MIN_VERSION");
  EXPECT_TRUE(toolchain_version_meets_min("v1.0.14"));
  EXPECT_FALSE(toolchain_version_meets_min("1.0.9"));
  EXPECT_FALSE(toolchain_version_meets_min(""));
  // These values switch the minimum off, so even the empty version of a pack without a manifest
  // passes.
  for (const char *off : {"0", "off", "NONE"}) {
    setenv("DUNMERE_TOOLCHAIN_MIN_VERSION", off, 1);
    EXPECT_TRUE(toolchain_version_meets_min("")) << off;
  }
  unsetenv("DUNMERE_TOOLCHAIN_MIN_VERSION");
}

using ToolchainPack = ToolchainEnv;

TEST_F(ToolchainPack, LocalPackIsHealthyAndFound) {
  const fs::path bin = pack("cache/cmake-clang-v1");
  std::string why;
  EXPECT_TRUE(toolchain_bin_is_healthy(bin, &why)) << why;
  // The search covers the given directory and its direct children, so the pack and its parent both
  // lead to the same bin.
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
         // Removing the entry first makes the script a file of its own; written through a link, it
         // would land in the link's target. The script succeeds for --version alone, so it passes
         // that check and fails at the probe build.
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
    // Each case gets its own pack, p0 to p3, so no damage carries over.
    const fs::path bin = pack("p" + std::to_string(n++));
    c.breakit(bin);
    std::string why;
    EXPECT_FALSE(toolchain_bin_is_healthy(bin, &why)) << c.what;
    EXPECT_NE(why.find(c.expect), std::string::npos) << c.what << ": " << why;
  }
}

}  // namespace

// The active pack for a project: the order of the places searched, and the
// environment every later program of the host sees.
using ActivePack = ToolchainEnv;

// Each step adds a place that outranks the earlier ones, whose packs stay where they are, so a
// changed answer proves the rank. From lowest to highest: the cache, project/toolchain, the path
// stamped inside it, TOOLCHAIN_DIR, and the directory set in codegen_host().
TEST_F(ActivePack, PlacesAreSearchedInOrder) {
  const fs::path cache = d / "home/.local/share/dunmere/toolchains/cmake-clang-v1";
  const fs::path in_cache = pack("home/.local/share/dunmere/toolchains/cmake-clang-v1/latest/pack");
  EXPECT_EQ(resolve_toolchain_bin(), in_cache);
  EXPECT_EQ(preferred_toolchain_cache_root(), cache);
  const fs::path linked = pack("project/toolchain");
  EXPECT_EQ(resolve_toolchain_bin(), linked);
  const fs::path stamped = pack("stamped");
  // The trailing space, carriage return and line feed must be trimmed, or the path would name no
  // directory.
  std::ofstream(d / "project/toolchain/.morvathen-bin") << stamped.string() << " \r\n";
  EXPECT_EQ(resolve_toolchain_bin(), stamped);
  const fs::path named = pack("named/x");
  setenv("TOOLCHAIN_DIR", (d / "named").c_str(), 1);
  EXPECT_EQ(resolve_toolchain_bin(), named);
  const fs::path reported = pack("reported");
  codegen_host().cli_toolchain_bin = reported;
  EXPECT_EQ(resolve_toolchain_bin(), reported);
}

TEST_F(ActivePack, ActivationPutsThePackFirstAndItIsReady) {
  const fs::path bin = pack("project/toolchain");
  const fs::path pack_root = bin.parent_path();
  fs::create_directories(pack_root / "python/bin");
  fs::create_symlink("/usr/bin/python3", pack_root / "python/bin/python3");
  fs::create_directories(pack_root / "lib");
  std::ofstream(pack_root / "dunmere-toolchain.json") << "{\"version\": \"1.0.14\"}";
  setenv("CMAKE_PREFIX_PATH", "/opt/x", 1);
  activate_toolchain_path();
  EXPECT_EQ(codegen_host().toolchain_bin, bin);
  EXPECT_EQ(std::string(std::getenv("PATH")), (pack_root / "python/bin").string() + ":" + bin.string() + ":/usr/bin:/bin");
  EXPECT_EQ(std::string(std::getenv("DUNMERE_PYTHON")), (pack_root / "python/bin/python3").string());
  EXPECT_EQ(std::string(std::getenv("DUNMERE_TOOLCHAIN_DIR")), pack_root.string());
  EXPECT_EQ(std::string(std::getenv("CMAKE_PREFIX_PATH")), pack_root.string() + ":/opt/x");
  EXPECT_EQ(std::string(std::getenv("LD_LIBRARY_PATH")), (pack_root / "lib").string());
  EXPECT_EQ(find_python(), (pack_root / "python/bin/python3").string());
  EXPECT_EQ(find_cmake(), (bin / "cmake").string());
  EXPECT_TRUE(host_portable_cmake_ready());
  // Rewriting the manifest changes the answer without a new activation, so readiness must not rest
  // on the version seen earlier.
  std::ofstream(pack_root / "dunmere-toolchain.json") << "{\"version\": \"1.0.9\"}";
  EXPECT_FALSE(host_portable_cmake_ready()); /* below the minimum */
  fs::remove(bin / "ld.lld");
  // With the minimum off, version 1.0.9 no longer decides, and the refusal comes from the removed
  // linker.
  setenv("DUNMERE_TOOLCHAIN_MIN_VERSION", "off", 1);
  EXPECT_FALSE(host_portable_cmake_ready()); /* fails the health test */
}

TEST_F(ActivePack, WithoutAPackNothingChanges) {
  activate_toolchain_path();
  EXPECT_TRUE(codegen_host().toolchain_bin.empty());
  EXPECT_EQ(std::string(std::getenv("PATH")), "/usr/bin:/bin");
  EXPECT_EQ(std::getenv("DUNMERE_TOOLCHAIN_DIR"), nullptr);
  EXPECT_FALSE(host_portable_cmake_ready());
}
