// Shared helpers of the CD-ROM controller tests: a small CUE/BIN disc made
// with the sector framing code (a Mode 2 data track, two audio tracks, the
// second with a stored pregap), the guest's port protocol, and a clock that
// steps the controller the way the device scheduler does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/interrupts.h"
#include "devices/audio_trace.h"
#include "devices/dma.h"
#include "devices/spu.h"
#include "media/cd_sector.h"
#include "media/cdrom.h"
#include "media/cdrom_diag.h"

extern "C" u64 psx_cycle_count;

namespace cdtest {

namespace fs = std::filesystem;

constexpr u32 kPort0 = 0x1F801800, kPort1 = 0x1F801801, kPort2 = 0x1F801802, kPort3 = 0x1F801803;

/* Layout of the standard test disc (image LBAs). */
constexpr int kDataSectors = 300;   // track 1, Mode 2: LBA 0..299
constexpr int kTrack2Pregap = 300;  // INDEX 00 of track 2
constexpr int kTrack2Start = 450;   // INDEX 01 of track 2
constexpr int kTrack3Start = 750;   // INDEX 01 of track 3 (no pregap)
constexpr int kDiscSectors = 950;

inline u8 data_byte(int lba, int i) {
  return u8(lba * 7 + i * 13 + (i >> 8));
}

/* Left and right PCM sample of frame `f` of audio sector `lba`. */
inline s16 pcm_left(int lba, int f) {
  return s16(lba * 3 + f);
}
inline s16 pcm_right(int lba, int f) {
  return s16(-(lba * 5 + f));
}

/* Sector maker for a custom LBA (e.g. XA audio); return false to keep the
   default content. */
using SectorOverride = std::function<bool(int lba, u8 *sector)>;

inline void default_sector(int lba, u8 *s) {
  if (lba < kDataSectors) {
    u8 user[2048];
    for (int i = 0; i < 2048; i++) user[i] = data_byte(lba, i);
    const u8 sub[4] = {1, 0, CD_SUBMODE_DATA, 0};
    cd_sector_build_mode2_form1(s, uint32_t(lba), sub, user);
  } else if (lba < kTrack2Start) {
    std::memset(s, 0, 2352);  // stored pregap: silence
  } else {
    for (int f = 0; f < 588; f++) {
      const s16 l = pcm_left(lba, f), r = pcm_right(lba, f);
      s[4 * f] = u8(l);
      s[4 * f + 1] = u8(u16(l) >> 8);
      s[4 * f + 2] = u8(r);
      s[4 * f + 3] = u8(u16(r) >> 8);
    }
  }
}

/* Writes disc.bin / disc.cue into `dir`; returns the CUE path. */
inline std::string write_disc(const fs::path &dir, const SectorOverride &custom = {}, int sectors = kDiscSectors) {
  fs::create_directories(dir);
  std::ofstream bin(dir / "disc.bin", std::ios::binary | std::ios::trunc);
  std::vector<u8> s(2352);
  for (int lba = 0; lba < sectors; lba++) {
    if (!custom || !custom(lba, s.data())) default_sector(lba, s.data());
    bin.write(reinterpret_cast<const char *>(s.data()), 2352);
  }
  bin.close();
  std::ofstream cue(dir / "disc.cue", std::ios::trunc);
  cue << "FILE \"disc.bin\" BINARY\n"
         "  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n    INDEX 00 00:04:00\n    INDEX 01 00:06:00\n"
         "  TRACK 03 AUDIO\n    INDEX 01 00:10:00\n";
  return (dir / "disc.cue").string();
}

/* A single raw 2,352-byte-sector image of `sectors` default sectors. */
inline std::string write_raw(const fs::path &dir, int sectors) {
  fs::create_directories(dir);
  std::ofstream bin(dir / "raw.bin", std::ios::binary | std::ios::trunc);
  std::vector<u8> s(2352);
  for (int lba = 0; lba < sectors; lba++) {
    default_sector(lba, s.data());
    bin.write(reinterpret_cast<const char *>(s.data()), 2352);
  }
  return (dir / "raw.bin").string();
}

inline fs::path scratch_dir() {
  const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(t->test_suite_name()) + "_" + t->name();
  for (char &c : name)
    if (c == '/') c = '_';
  return fs::path(MORV_BINARY_DIR) / "tests" / "cdrom_tmp" / name;
}

class Cd : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    dir = scratch_dir();
    fs::remove_all(dir);
    psx_cycle_count = 1000;
    interrupts_init();
    interrupts_write_i_mask(1u << PSX_IRQ_CDROM);
    audio_trace_init();
    spu_init();
  }
  void TearDown() override {
    with_dma = false;
    cdrom_shutdown();
    cdrom_init(nullptr);
    cdrom_disc_roster_set(nullptr, 0, 0);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string standard_cue;
  /* Mounts the standard disc (written once per test) or one with custom sectors. */
  void mount(const SectorOverride &custom = {}) {
    if (custom) return cdrom_init(write_disc(dir / "custom", custom).c_str());
    if (standard_cue.empty()) standard_cue = write_disc(dir);
    cdrom_init(standard_cue.c_str());
  }
  void no_disc() {
    cdrom_shutdown();
    cdrom_init(nullptr);
  }

  /* Steps DMA channels as well (tests that run transfers). */
  static inline bool with_dma = false;

  /* One device-scheduler step of k cycles. */
  static void step(u32 k) {
    psx_cycle_count += k;
    cdrom_advance(k);
    if (with_dma) dma_advance(k);
  }
  static u32 next_event() {
    u32 n = cdrom_cycles_to_irq(0xFF);
    if (with_dma) {
      const u32 d = dma_cycles_to_internal_event();
      if (d < n) n = d;
    }
    return n;
  }
  /* Runs `cycles` in the steps the scheduler would take. */
  static void run(u64 cycles) {
    while (cycles) {
      u32 next = next_event();
      if (next == 0) next = 1;
      const u32 k = cycles < next ? u32(cycles) : next;
      if (k >= 2) {
        step(k - 1);
        step(1);
      } else {
        step(k);
      }
      cycles -= k;
    }
  }
  static u64 now() { return psx_cycle_count; }

  static void index(u8 i) { cdrom_write(kPort0, i); }
  static void params(std::initializer_list<u8> p) {
    index(0);
    for (u8 b : p) cdrom_write(kPort2, b);
  }
  static void command(u8 cmd, std::initializer_list<u8> p = {}) {
    params(p);
    index(0);
    cdrom_write(kPort1, cmd);
  }
  static u8 flag() {
    index(1);
    return u8(cdrom_read(kPort3) & 0x1F);
  }
  static void ack(u8 bits = 0x1F) {
    index(1);
    cdrom_write(kPort3, bits);
  }
  static std::vector<u8> response() {
    std::vector<u8> r;
    while (cdrom_read(kPort0) & 0x20) r.push_back(u8(cdrom_read(kPort1)));
    return r;
  }
  static bool line() { return interrupts_get_i_stat() & (1u << PSX_IRQ_CDROM); }
  static void clear_line() { interrupts_write_i_stat(~(1u << PSX_IRQ_CDROM)); }

  /* Runs event by event until `done` holds, at most `limit` cycles; returns
     the cycles it took (limit + 1 when it never held). */
  template <typename Pred>
  static u64 run_until(Pred done, u64 limit) {
    const u64 start = now();
    while (!done()) {
      const u64 spent = now() - start;
      if (spent > limit) return limit + 1;
      u64 n = next_event();
      if (n == 0) n = 1;
      if (n > limit + 1 - spent) n = limit + 1 - spent;
      run(n);
    }
    return now() - start;
  }
  static u64 wait_flag(u64 limit) {
    return run_until([] { return flag() != 0; }, limit);
  }
  static u64 wait_line(u64 limit) {
    return run_until([] { return line(); }, limit);
  }
  /* Acknowledges the response, reads it, and clears the line. */
  static std::vector<u8> take() {
    std::vector<u8> r = response();
    ack();
    clear_line();
    return r;
  }
};

}  // namespace cdtest
