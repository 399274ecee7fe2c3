// A data load through the CD-ROM controller: ReadN at double speed over a
// raw image, each sector acknowledged and taken by DMA words as a game's CD
// library does, the controller stepped the way the device scheduler steps it.
// Reports the console time the load takes (sectors / 150 per second) over
// the host time it took.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench_common.h"
#include "media/cd_sector.h"
#include "media/cdrom.h"

extern "C" u64 psx_cycle_count;

namespace {

constexpr int kSectors = 20000;

void step(u32 k) {
  psx_cycle_count += k;
  cdrom_advance(k);
}

void port(u32 a, u8 v) {
  cdrom_write(a, v);
}

std::string write_image(const std::filesystem::path &dir) {
  std::filesystem::create_directories(dir);
  const std::filesystem::path p = dir / "stream.bin";
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  std::vector<u8> s(2352), user(2048);
  const u8 sub[4] = {1, 0, CD_SUBMODE_DATA, 0};
  for (int lba = 0; lba < kSectors; lba++) {
    for (int i = 0; i < 2048; i++) user[size_t(i)] = u8(lba + i);
    cd_sector_build_mode2_form1(s.data(), uint32_t(lba), sub, user.data());
    f.write(reinterpret_cast<const char *>(s.data()), 2352);
  }
  return p.string();
}

}  // namespace

int main() {
  const std::filesystem::path dir = std::filesystem::path(MORV_BINARY_DIR) / "bench" / "cdrom_stream";
  const std::string image = write_image(dir);
  cdrom_init(image.c_str());
  const u8 setmode[] = {0x80};
  const u8 setloc[] = {0x00, 0x02, 0x00};
  auto command = [](u8 cmd, const u8 *p, int n) {
    port(0x1F801800, 0);
    for (int i = 0; i < n; i++) port(0x1F801802, p[i]);
    port(0x1F801801, cmd);
    port(0x1F801800, 1);
    port(0x1F801803, 0x1F);
  };
  command(0x0E, setmode, 1);
  command(0x02, setloc, 3);
  const double t0 = bench::now_seconds();
  command(0x06, nullptr, 0);
  u32 sum = 0;
  int delivered = 0;
  while (delivered < kSectors) {
    u32 n = cdrom_cycles_to_irq(0xFF);
    if (n == 0xFFFFFFFFu) break;
    if (n == 0) n = 1;
    if (n >= 2) step(n - 1);
    step(1);
    port(0x1F801800, 1);
    if ((cdrom_read(0x1F801803) & 7) != 1) continue;
    port(0x1F801800, 0);
    port(0x1F801803, 0x80);
    port(0x1F801800, 1);
    port(0x1F801803, 0x1F);
    for (u32 w = cdrom_dma_sector_word_count(); w; w--) sum += cdrom_dma_read();
    port(0x1F801800, 0);
    port(0x1F801803, 0x00);
    delivered++;
  }
  const double host = bench::now_seconds() - t0;
  cdrom_shutdown();
  std::filesystem::remove_all(dir);
  std::printf("cdrom stream: %d sectors in %.3f s (checksum %08X)\n", delivered, host, sum);
  const double console = delivered / 150.0;
  return bench::report("cdrom_stream_double_speed", host > 0 ? console / host : 0,
                       "console load time at 150 sectors/s over host time", "min", 500.0);
}
