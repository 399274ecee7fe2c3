// The data read engine: sector pacing at each speed (75 or 150 sectors per
// second natively: 451,584 / 225,792 cycles), the sector ring through the
// data port and DMA channel 3, deferred data-ready interrupts, and sectors
// the image cannot deliver.
#include <fstream>

#include "../common/chd_builder.h"
#include "cdrom_fixture.h"
#include "core/memory.h"
#include "machine/machine.h"

using namespace cdtest;

namespace {

using Bytes = std::vector<u8>;

class Read : public Cd {
 protected:
  void setmode(u8 m) {
    command(0x0E, {m});
    take();
  }
  void setloc(int lba) {
    const int a = lba + 150;
    command(0x02, {cd_to_bcd(uint32_t(a / 4500)), cd_to_bcd(uint32_t(a / 75 % 60)), cd_to_bcd(uint32_t(a % 75))});
    take();
  }
  void readn() {
    command(0x06);
    take();
  }
  static void want_data(bool on) {
    index(0);
    cdrom_write(kPort3, on ? 0x80 : 0x00);
  }
  static Bytes port_bytes(size_t n) {
    Bytes b;
    for (size_t i = 0; i < n; i++) b.push_back(u8(cdrom_read(kPort2)));
    return b;
  }
};

Bytes user_data(int lba) {
  Bytes b(2048);
  for (int i = 0; i < 2048; i++) b[size_t(i)] = data_byte(lba, i);
  return b;
}

TEST_F(Read, SectorPaceBySpeedModeAndDivisor) {
  struct Case {
    u8 mode;
    s32 divisor, budget;
    u64 first, next;
  };
  const Case cases[] = {
      {0x00, 1, 32, 903168, 451584}, {0x80, 1, 32, 451584, 225792}, {0x80, 4, 32, 112896, 56448},
      {0x80, 0, 32, 17640, 17640},   {0x80, 0, 4096, 500, 500},     {0x48, 4, 32, 903168, 451584},
  };
  for (const Case &c : cases) {
    mount();
    cdrom_set_speed(c.divisor);
    cdrom_set_instant_rate(c.budget);
    setmode(c.mode);
    setloc(0);
    const u64 t0 = now();
    command(0x06);
    EXPECT_EQ(take(), (Bytes{0x22}));
    u64 last = t0;
    for (int s = 0; s < 3; s++) {
      wait_flag(2000000);
      EXPECT_EQ(flag(), 1);
      EXPECT_EQ(now() - last, s == 0 ? c.first : c.next) << "mode " << int(c.mode) << " divisor " << c.divisor;
      last = now();
      EXPECT_EQ(take(), (Bytes{0x22}));
    }
  }
}

TEST_F(Read, DataReadyReachesTheLine5000CyclesAfterTheSector) {
  mount();
  setmode(0x80);
  setloc(3);
  readn();
  wait_flag(500000);
  EXPECT_FALSE(line());
  EXPECT_EQ(wait_line(10000), 5000u);
}

TEST_F(Read, DataPortDeliversTheUserDataAndRereadsAfterRequestToggle) {
  mount();
  setmode(0x80);
  setloc(5);
  readn();
  wait_flag(500000);
  EXPECT_FALSE(cdrom_read(kPort0) & 0x40);  // nothing readable before the request
  EXPECT_EQ(cdrom_read(kPort2), 0u);
  want_data(true);
  EXPECT_TRUE(cdrom_read(kPort0) & 0x40);
  EXPECT_EQ(port_bytes(2048), user_data(5));
  EXPECT_FALSE(cdrom_read(kPort0) & 0x40);
  EXPECT_EQ(cdrom_read(kPort2), 0u);
  want_data(false);
  want_data(true);
  const Bytes five = user_data(5);
  EXPECT_EQ(port_bytes(16), Bytes(five.begin(), five.begin() + 16));
  EXPECT_EQ(take(), (Bytes{0x22}));
  wait_flag(300000);
  want_data(false);
  want_data(true);
  EXPECT_EQ(port_bytes(2048), user_data(6));
}

TEST_F(Read, WholeSectorModeGivesHeaderSubheaderAndData) {
  mount();
  setmode(0xA0);
  setloc(5);
  readn();
  wait_flag(500000);
  EXPECT_EQ(cdrom_dma_sector_word_count(), 585u);
  want_data(true);
  const Bytes b = port_bytes(2340);
  // Absolute 00:02:05, Mode 2, subheader (file 1, data) twice, then the user data.
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 12), (Bytes{0x00, 0x02, 0x05, 0x02, 1, 0, 8, 0, 1, 0, 8, 0}));
  EXPECT_EQ(Bytes(b.begin() + 12, b.begin() + 12 + 2048), user_data(5));
}

TEST_F(Read, WholeSectorModeOnA2048ByteImageBuildsTheHeader) {
  fs::create_directories(dir);
  const fs::path iso = dir / "disc.iso";
  {
    std::ofstream f(iso, std::ios::binary);
    for (int lba = 0; lba < 40; lba++) {
      const Bytes u = user_data(lba);
      f.write(reinterpret_cast<const char *>(u.data()), 2048);
    }
  }
  cdrom_init(iso.string().c_str());
  ASSERT_EQ(cdrom_has_disc(), 1);
  setmode(0xA0);
  setloc(7);
  readn();
  wait_flag(500000);
  EXPECT_EQ(cdrom_dma_sector_word_count(), 515u);
  want_data(true);
  const Bytes b = port_bytes(2060);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 12), (Bytes{0x00, 0x02, 0x07, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(b.begin() + 12, b.end()), user_data(7));
  take();
  command(0x10);
  EXPECT_EQ(take()[3], 0x02);  // no raw sector: mode byte reported as 2
}

TEST_F(Read, DmaTakesWholeLittleEndianWordsOnlyWhileRequested) {
  mount();
  setmode(0x80);
  setloc(9);
  readn();
  wait_flag(500000);
  EXPECT_EQ(cdrom_dma_ready(), 0);
  EXPECT_EQ(cdrom_dma_read(), 0u);
  want_data(true);
  const Bytes u = user_data(9);
  for (int w = 0; w < 512; w++) {
    ASSERT_EQ(cdrom_dma_ready(), 1) << w;
    const u32 expect = u32(u[size_t(4 * w)]) | u32(u[size_t(4 * w + 1)]) << 8 | u32(u[size_t(4 * w + 2)]) << 16 |
                       u32(u[size_t(4 * w + 3)]) << 24;
    ASSERT_EQ(cdrom_dma_read(), expect) << w;
  }
  EXPECT_EQ(cdrom_dma_ready(), 0);
  EXPECT_EQ(cdrom_dma_read(), 0u);
  EXPECT_EQ(cdrom_dma_sector_word_count(), 512u);
}

TEST_F(Read, DmaChannel3MovesTheSectorIntoRam) {
  memory_reset();
  dma_init();
  with_dma = true;
  mount();
  setmode(0x80);
  setloc(5);
  readn();
  wait_flag(500000);
  take();
  want_data(true);
  dma_write(0x1F8010F0u, dma_read(0x1F8010F0u) | (1u << 15));  // DPCR: channel 3 on
  dma_write(0x1F8010B0u, 0x00010000u);                         // MADR
  dma_write(0x1F8010B4u, 0x00010200u);                         // one block of 512 words
  dma_write(0x1F8010B8u, 0x11000000u);                         // start, device to RAM
  EXPECT_EQ(dma_cdrom_transfer_active(), 1);
  run_until([] { return !(dma_read(0x1F8010B8u) & (1u << 24)); }, 100000);
  EXPECT_EQ(dma_cdrom_transfer_active(), 0);
  const Bytes u = user_data(5);
  for (u32 w = 0; w < 512; w++) {
    const u32 expect = u32(u[4 * w]) | u32(u[4 * w + 1]) << 8 | u32(u[4 * w + 2]) << 16 | u32(u[4 * w + 3]) << 24;
    ASSERT_EQ(psx_read_word(0x00010000u + 4 * w), expect) << w;
  }
  EXPECT_EQ(cdrom_dma_ready(), 0);
}

TEST_F(Read, SectorDueWhileAnotherResponseWaitsIsDeferredUntilTheAcknowledge) {
  mount();
  setmode(0x80);
  setloc(0);
  readn();
  wait_flag(500000);
  take();
  command(0x01);  // INT3 left unacknowledged across the next sector
  const s32 before = cdrom_get_delivered_lba();
  run(225792);
  EXPECT_EQ(cdrom_get_delivered_lba(), before + 1);
  EXPECT_EQ(flag(), 3);
  CdromDebugSnapshot d;
  cdrom_debug_snapshot(&d);
  EXPECT_EQ(d.pending_dataready, 1);
  EXPECT_EQ(response(), (Bytes{0x22}));
  const u64 t = now();
  ack();
  clear_line();
  EXPECT_EQ(flag(), 0);
  wait_flag(1000);
  EXPECT_EQ(now() - t, 500u);
  EXPECT_EQ(flag(), 1);
  wait_line(10000);
  EXPECT_EQ(now() - t, 5500u);
  EXPECT_EQ(take(), (Bytes{0x22}));
  want_data(true);
  EXPECT_EQ(port_bytes(2048), user_data(1));
}

TEST_F(Read, AStreamFarBehindReadsOneSectorThenWaitsAFullPeriod) {
  mount();
  setmode(0x80);
  setloc(0);
  readn();
  step(2000000);
  EXPECT_EQ(cdrom_get_delivered_lba(), 0);
  EXPECT_EQ(flag(), 1);
  take();
  EXPECT_EQ(wait_flag(300000), 225792u);
  EXPECT_EQ(cdrom_get_delivered_lba(), 1);
}

TEST_F(Read, AcceleratedReadsHoldForAGuestThatDoesNotAcknowledge) {
  mount();
  cdrom_set_speed(2);
  setmode(0x00);
  setloc(0);
  readn();
  CdromDebugSnapshot d0;
  cdrom_debug_snapshot(&d0);
  wait_flag(1000000);  // first sector after 903,168 / 2
  const u64 t1 = now();
  auto delivered = [](s32 lba) { return [lba] { return cdrom_get_delivered_lba() == lba; }; };
  run_until(delivered(1), 2000000);
  EXPECT_EQ(now() - t1, 451584u + 225792u);
  const u64 t2 = now();
  run_until(delivered(2), 2000000);
  EXPECT_EQ(now() - t2, 451584u + 225792u);
  CdromDebugSnapshot d;
  cdrom_debug_snapshot(&d);
  EXPECT_EQ(d.int1_pended - d0.int1_pended, 2u);
  EXPECT_EQ(d.int1_lost - d0.int1_lost, 1u);
  EXPECT_EQ(flag(), 1);
  EXPECT_EQ(d.accel_consumer_wait_cycles - d0.accel_consumer_wait_cycles, 2u * 451584u);
}

// The drive holds one data-ready behind a response the guest has not
// acknowledged; each later sector replaces the held one, an INT1 the guest
// never sees. The waiting response itself stays (INT1 of sector 0, or the
// INT3 of a Getstat written after it was taken).
TEST_F(Read, EachSectorPastTheHeldDataReadyOverwritesIt) {
  const struct {
    u8 waiting;
    int sectors;
    u32 overwrites;
  } cases[] = {{1, 1, 0}, {1, 3, 2}, {3, 2, 1}};
  const u64 frames = psx_machine_frame_count();
  for (const auto &c : cases) {
    mount();
    setmode(0x80);
    setloc(0);
    readn();
    wait_flag(500000);
    if (c.waiting == 3) {
      take();
      command(0x01);
    }
    const u32 before = g_cd_overwrite_count;
    const u8 first_prev = g_cd_overwrite_first_prev;
    const u32 first_frame = g_cd_overwrite_first_frame;
    for (int n = 1; n <= c.sectors; n++) {
      psx_machine_set_frame_count(u64(100 + n));
      run(225792);  // one double-speed sector
    }
    EXPECT_EQ(cdrom_get_delivered_lba(), c.sectors);
    EXPECT_EQ(flag(), c.waiting);
    EXPECT_EQ(g_cd_overwrite_count - before, c.overwrites) << int(c.waiting) << " " << c.sectors;
    if (c.overwrites) {
      EXPECT_EQ(g_cd_overwrite_last_prev, 1);
      EXPECT_EQ(g_cd_overwrite_last_new, 1);
      EXPECT_EQ(g_cd_overwrite_last_frame, u32(100 + c.sectors));
    }
    if (before == 0 && c.overwrites) {
      EXPECT_EQ(g_cd_overwrite_first_prev, 1);
      EXPECT_EQ(g_cd_overwrite_first_new, 1);
      EXPECT_EQ(g_cd_overwrite_first_frame, 102u);  // the second sector replaced the first held one
    } else if (before) {
      EXPECT_EQ(g_cd_overwrite_first_prev, first_prev);
      EXPECT_EQ(g_cd_overwrite_first_frame, first_frame);
    }
    // The acknowledge lets the newest sector's data-ready through.
    take();
    EXPECT_EQ(wait_flag(1000), 500u);
    EXPECT_EQ(flag(), 1);
    want_data(true);
    EXPECT_EQ(port_bytes(2048), user_data(c.sectors));
    want_data(false);
  }
  psx_machine_set_frame_count(frames);
}

TEST_F(Read, ReadNWhileReadingTheSamePositionContinuesTheStream) {
  mount();
  setmode(0x80);
  setloc(0);
  const u64 t0 = now();
  readn();
  run(100000);
  command(0x06);
  EXPECT_EQ(take(), (Bytes{0x22}));
  wait_flag(500000);
  EXPECT_EQ(now() - t0, 451584u);
}

TEST_F(Read, GameDivisorTakesEffectWhenTheGameStarts) {
  mount();
  cdrom_set_game_speed(4);
  setmode(0x80);
  setloc(0);
  readn();
  EXPECT_EQ(wait_flag(500000), 451584u);
  take();
  cdrom_notify_game_started();
  setloc(20);
  readn();
  EXPECT_EQ(wait_flag(500000), 112896u);
}

TEST_F(Read, UnreadableSectorInsideTheDiscIsLoggedCountedAndDeliveredAsZeros) {
  // A CHD whose second hunk (sectors 8-15) fails its checksum.
  chd_test::Spec spec;
  spec.data.assign(size_t(32) * chd_test::kFrame, 0);
  std::vector<u8> s(2352);
  for (int lba = 0; lba < 32; lba++) {
    default_sector(lba, s.data());
    std::memcpy(&spec.data[size_t(lba) * chd_test::kFrame], s.data(), 2352);
  }
  spec.metadata = {
      {"CHT2", "TRACK:1 TYPE:MODE2_RAW SUBTYPE:NONE FRAMES:32 PREGAP:0 PGTYPE:MODE1 PGSUB:NONE POSTGAP:0"}};
  spec.hunks = {{chd_test::Codec::Zlib}, {chd_test::Codec::Stored}};
  chd_test::Layout lay;
  std::vector<u8> f = chd_test::build(spec, &lay);
  f[lay.hunk_offset[1] + 5000] ^= 0xFF;
  fs::create_directories(dir);
  const fs::path chd = dir / "bad.chd";
  std::ofstream(chd, std::ios::binary).write(reinterpret_cast<const char *>(f.data()), std::streamsize(f.size()));
  cdrom_init(chd.string().c_str());
  ASSERT_EQ(cdrom_has_disc(), 1);
  const u64 before = cdrom_get_unreadable_sectors();
  setmode(0x80);
  setloc(7);
  readn();
  testing::internal::CaptureStderr();
  for (int lba = 7; lba <= 9; lba++) {
    wait_flag(500000);
    want_data(true);
    EXPECT_EQ(port_bytes(2048), lba == 7 ? user_data(7) : Bytes(2048, 0)) << lba;
    want_data(false);
    take();
  }
  setloc(9);  // the same bad sector again: counted, not logged again
  readn();
  wait_flag(500000);
  take();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(cdrom_get_unreadable_sectors() - before, 3u);
  EXPECT_NE(err.find("sector 8"), std::string::npos) << err;
  EXPECT_NE(err.find("bad.chd"), std::string::npos) << err;
  size_t nine = 0;
  for (size_t p = err.find("sector 9"); p != std::string::npos; p = err.find("sector 9", p + 1)) nine++;
  EXPECT_EQ(nine, 1u) << err;
}

TEST_F(Read, PastTheEndOfTheDiscGivesZerosWithoutComplaint) {
  mount();
  const u64 before = cdrom_get_unreadable_sectors();
  setmode(0x80);
  setloc(kDiscSectors + 10);
  readn();
  wait_flag(500000);
  EXPECT_EQ(flag(), 1);
  want_data(true);
  EXPECT_EQ(port_bytes(2048), Bytes(2048, 0));
  EXPECT_EQ(cdrom_get_unreadable_sectors(), before);
}

class FlagWatch : public Read {
 protected:
  /* The flag port as guest code reads it. */
  static u8 flag_port() {
    index(1);
    return u8(cdrom_read(kPort3));
  }

  /* Runs `cycles` as the scheduler would. Wherever the controller says reads
     of its interrupt flag see only events, the flag is read every 37 cycles
     up to the next event it answers and must not change; returns the cycles
     so watched. */
  static u64 run_watched(u64 cycles) {
    u64 watched = 0;
    while (cycles) {
      u32 next = cdrom_cycles_to_irq(0xFF);
      if (next == 0) next = 1;
      const u64 k = cycles < next ? cycles : next;
      cycles -= k;
      if (!cdrom_flag_read_sees_only_events()) {
        run(k);
        continue;
      }
      const u8 before = flag_port();
      for (u64 left = k == next ? k - 1 : k; left;) {
        const u32 c = left < 37 ? u32(left) : 37u;
        step(c);
        left -= c;
        watched += c;
        if (flag_port() != before) {
          ADD_FAILURE() << "the flag moved from " << int(before) << " to " << int(flag_port()) << " at cycle " << now()
                        << ", before the answered event";
          return watched;
        }
      }
      if (k == next) step(1);
    }
    return watched;
  }
};

// A bus read of the interrupt flag skips stepping the devices while the
// controller says the flag changes only at the events it answers: so it
// must, through commands, second responses, sector reads, audio reports and
// a pause. Held commands and an open lid wait on conditions instead.
TEST_F(FlagWatch, TheFlagHoldsUntilTheNextAnsweredEventWheneverTheControllerSaysSo) {
  struct Case {
    const char *name;
    std::function<void()> start;
    bool quiet_after_start;
    bool some_quiet; /* within the first 6 M cycles (the lid stays open 2 s) */
  };
  const Case cases[] = {
      {"Getstat", [] { command(0x01); }, true, true},
      {"GetID", [] { command(0x1A); }, true, true},
      {"ReadN",
       [this] {
         setmode(0x80);
         setloc(0);
         command(0x06);
       },
       true, true},
      {"Play with reports",
       [] {
         command(0x0E, {0x04});
         take();
         command(0x03, {0x03});
       },
       true, true},
      {"a command held behind the flag",
       [] {
         command(0x01);
         command(0x01);
       },
       false, true},
      {"the lid opened", [] { debug_force_cd_reinsert(); }, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    mount();
    c.start();
    EXPECT_EQ(cdrom_flag_read_sees_only_events() != 0, c.quiet_after_start);
    u64 watched = 0;
    /* The guest: takes every response; a pause after 3 M cycles. */
    for (u64 t = 0; t < 6000000; t += 20000) {
      if (t == 3000000) command(0x09);
      watched += run_watched(20000);
      if (::testing::Test::HasFailure()) return;
      if (flag() != 0) take();
    }
    if (c.some_quiet) {
      EXPECT_GT(watched, 1000000u);
    } else {
      EXPECT_EQ(watched, 0u);
    }
  }
}

}  // namespace
