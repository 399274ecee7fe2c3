// Sequential reads of a 650 MB-equivalent CHD (made by chdman with its
// default CD codecs from a disc of mixed content): host sector throughput
// over the console's double speed of 150 sectors per second.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"
#include "media/cd_sector.h"
#include "media/iso_reader.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSectors = 650u * 1024 * 1024 / 2048;  // 650 MB of user data

// Disc content in runs of 64 sectors: already-compressed data (noise),
// tables and text, and zero padding, as game discs mix them.
void fill_user(uint32_t lba, std::mt19937 &rng, uint8_t *user) {
  const uint32_t kind = (lba / 64) % 10;
  if (kind < 4) {
    for (int i = 0; i < 2048; i += 4) {
      const uint32_t v = rng();
      std::memcpy(user + i, &v, 4);
    }
  } else if (kind < 8) {
    char line[64];
    int at = 0;
    while (at < 2048) {
      const int n =
          std::snprintf(line, sizeof line, "entry %u value %u flags %02x\n", lba, unsigned(rng() % 5000), kind);
      for (int i = 0; i < n && at < 2048; ++i) user[at++] = uint8_t(line[i]);
    }
  } else {
    std::memset(user, 0, 2048);
  }
}

bool make_disc(const fs::path &dir) {
  const fs::path bin = dir / "bench.bin";
  FILE *f = std::fopen(bin.c_str(), "wb");
  if (!f) return false;
  std::mt19937 rng(1);
  uint8_t user[2048], sector[2352];
  const uint8_t sub[4] = {0, 0, 0x08, 0};
  for (uint32_t lba = 0; lba < kSectors; ++lba) {
    fill_user(lba, rng, user);
    cd_sector_build_mode2_form1(sector, lba, sub, user);
    if (std::fwrite(sector, 1, sizeof sector, f) != sizeof sector) {
      std::fclose(f);
      return false;
    }
  }
  std::fclose(f);
  FILE *c = std::fopen((dir / "bench.cue").c_str(), "w");
  if (!c) return false;
  std::fprintf(c, "FILE \"bench.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
  std::fclose(c);
  const std::string cmd = "chdman createcd -f -i '" + (dir / "bench.cue").string() + "' -o '" +
                          (dir / "bench.chd").string() + "' > /dev/null 2>&1";
  const bool ok = std::system(cmd.c_str()) == 0;
  fs::remove(bin);
  return ok;
}

}  // namespace

int main() {
  const fs::path dir = fs::path(MORV_BINARY_DIR) / "bench" / "media_tmp";
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (std::system("command -v chdman > /dev/null 2>&1") != 0) {
    std::printf("bench chd_sequential_read: skipped (chdman not installed)\n");
    return 0;
  }
  if (!make_disc(dir)) {
    std::printf("bench chd_sequential_read: could not make the CHD\n");
    fs::remove_all(dir);
    return 1;
  }
  PS1::ISOReader reader;
  if (!reader.Open((dir / "bench.chd").string())) {
    std::printf("bench chd_sequential_read: %s\n", reader.LastError().c_str());
    fs::remove_all(dir);
    return 1;
  }
  const uint32_t n = reader.GetSectorCount();
  uint8_t sector[2352];
  uint64_t sink = 0;
  // Best of three passes: the machine is shared, so single passes are noisy.
  double seconds = 1e30;
  for (int pass = 0; pass < 3; ++pass) {
    const double t0 = bench::now_seconds();
    for (uint32_t lba = 0; lba < n; ++lba) {
      if (!reader.ReadRawSector(lba, sector)) {
        std::printf("bench chd_sequential_read: %s\n", reader.LastError().c_str());
        return 1;
      }
      sink += sector[100];
    }
    seconds = std::min(seconds, bench::now_seconds() - t0);
  }
  reader.Close();
  fs::remove_all(dir);
  std::printf("(%u sectors in %.2f s, checksum %llu)\n", n, seconds, static_cast<unsigned long long>(sink));
  return bench::report("chd_sequential_read", (n / seconds) / 150.0, "host sectors per second over 2x speed", "min",
                       500.0);
}
