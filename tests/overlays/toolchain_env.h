// A test's own toolchain environment: every variable the host reads or sets
// is saved, cleared and restored, HOME is a scratch folder and the project
// root is set in the host state.
#ifndef MORV_TESTS_OVERLAYS_TOOLCHAIN_ENV_H
#define MORV_TESTS_OVERLAYS_TOOLCHAIN_ENV_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "overlays/codegen_host.h"
#include "tests/config/temp_files.h"

class ToolchainEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *v : kVars) {
      const char *old = std::getenv(v);
      saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(v);
    }
    setenv("PATH", "/usr/bin:/bin", 1);
    setenv("HOME", (d / "home").c_str(), 1);
    codegen_host_reset();
    codegen_host().project_root = d / "project";
    std::filesystem::create_directories(d / "project");
  }
  void TearDown() override {
    for (const auto &[v, old] : saved) {
      if (old) setenv(v, old->c_str(), 1);
      else unsetenv(v);
    }
    codegen_host_reset();
  }
  // A pack of links to the system's cmake, clang and ld.lld; its bin.
  std::filesystem::path pack(const std::string &name) {
    const std::filesystem::path bin = d / name / "bin";
    std::filesystem::create_directories(bin);
    for (const char *tool : {"cmake", "clang", "ld.lld"})
      std::filesystem::create_symlink(std::string("/usr/bin/") + tool, bin / tool);
    return bin;
  }
  static constexpr const char *kVars[] = {
      "PATH", "HOME", "XDG_DATA_HOME", "DUNMERE_TOOLCHAIN_CACHE", "DUNMERE_DATA_HOME", "DUNMERE_TOOLCHAIN_DIR",
      "MORVATHEN_TOOLCHAIN_DIR", "TOOLCHAIN_DIR", "QOR_TOOLCHAIN_DIR", "DUNMERE_PYTHON", "PYTHON", "CMAKE", "ZLIB_ROOT",
      "CMAKE_PREFIX_PATH", "LD_LIBRARY_PATH", "DUNMERE_TOOLCHAIN_MIN_VERSION", "DUNMERE_TOOLCHAIN_SKIP_UPDATE",
      "DUNMERE_TOOLCHAIN_RELEASE_REPO", "DUNMERE_TOOLCHAIN_RELEASE_API", "DUNMERE_TOOLCHAIN_RELEASE_WEB", "TMPDIR"};
  std::vector<std::pair<const char *, std::optional<std::string>>> saved;
  TempDir d;
};

#endif
