// Installing a 50 MiB package from a ZIP archive made by `zip`, against a
// one-second budget: ratio = install seconds / 1 s.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_common.h"
#include "mods/mod_packages.h"
#include "util/error.h"

namespace fs = std::filesystem;

namespace {

constexpr double kBudgetSeconds = 1.0;
constexpr size_t kFileBytes = 5u << 20;
constexpr int kFiles = 10;

// Texture-like data: runs of repeated words with noise, so DEFLATE has work.
void write_asset(const fs::path &path, uint32_t seed) {
  std::string bytes(kFileBytes, '\0');
  // The + 1 keeps seed 0 from starting at zero. The arithmetic wraps at 32 bits, and each bank
  // number gets a start of its own.
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 64 == 0) x = x * 1664525u + 1013904223u;
    // A 64-byte block repeats the four bytes of x, lowest first, with the low byte of i mixed into
    // its first eight bytes: i = 70 takes bits 16 to 23 of x and XORs them with 70.
    bytes[i] = char((x >> ((i % 4) * 8)) ^ (i % 64 < 8 ? i : 0));
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/morv_bench_install_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path scratch = pattern;
  const fs::path src = scratch / "src";
  fs::create_directories(src / "textures");
  std::ofstream(src / "manifest.toml") << "format_version = 2\nid = \"big-pack\"\nversion = \"1.0.0\"\nname = \"Big\"\n"
                                          "[[target]]\ngame_id = \"*\"\n[[feature]]\nid = \"main\"\nname = \"Main\"\n";
  for (int i = 0; i < kFiles; ++i) write_asset(src / "textures" / ("bank" + std::to_string(i) + ".bin"), uint32_t(i));
  const std::string zip = (scratch / "big.zip").string();
  // Zipping from inside src puts manifest.toml at the archive's root, and big.zip lies outside src
  // so that it cannot take itself in.
  const std::string command = "cd '" + src.string() + "' && zip -qr '" + zip + "' .";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "bench_mod_install: zip failed\n");
    fs::remove_all(scratch);
    return 1;
  }
  MorvathenV4::ModPackageManager manager(scratch / "mods");
  const double start = bench::now_seconds();
  try {
    manager.install_archive(zip);
  } catch (const MorvathenV4::Error &e) {
    fs::remove_all(scratch);
    std::fprintf(stderr, "bench_mod_install: %s\n", e.what());
    return 1;
  }
  // Read before the cleanup, so deleting the files stays out of the figure.
  const double seconds = bench::now_seconds() - start;
  fs::remove_all(scratch);
  return bench::report("mod_install_50mib", seconds / kBudgetSeconds, "install seconds over 1 s", "max", 1.0);
}
