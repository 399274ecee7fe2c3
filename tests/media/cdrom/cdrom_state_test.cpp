// The CD-ROM state blob (version word and a fixed layout; version 1 images of
// 4,923 bytes still load; refused
// blobs leave the controller untouched), the multi-disc roster with swaps, warm routes, the
// post-load boost and the load predicates.
#include "cdrom_fixture.h"
#include "core/device_services.h"
#include "core/safe_point.h"
#include "machine/machine.h"
#include "media/cdrom.h"

using namespace cdtest;

namespace {

using Bytes = std::vector<u8>;

// The hook is a plain function with nowhere else to leave its argument, so it stores it here. -1
// means the hook has not run, which tells "not called yet" from any disc number.
int g_scope = -1;

void note_scope(int disc) {
  g_scope = disc;
}

// Two equal blobs stand for two equal controller states: the tests below save before and after an
// operation and compare the bytes.
Bytes blob() {
  Bytes b(cdrom_snapshot_bytes());
  cdrom_snapshot_write(b.data());
  return b;
}

// Assembles the value byte by byte because many fields sit at odd offsets, 4783 for example. The
// caller keeps at + 3 inside the blob.
u32 le32(const Bytes &b, size_t at) {
  return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

// The inverse of le32. Negative fields are passed as their two's complement bits, so 0xFFFFFFFF
// stores -1.
void put32(Bytes &b, size_t at, u32 v) {
  for (int i = 0; i < 4; i++) b[at + size_t(i)] = u8(v >> (8 * i));
}

class State : public Cd {
 protected:
  // LBA 0 lies two seconds (150 sectors) into the disc. LBA 20 gives a = 170: minute 0, second 170
  // / 75 = 2, sector 170 % 75 = 20, sent as BCD 00 02 20. The reply is taken here so that it does
  // not hold up the next command.
  void setloc(int lba) {
    const int a = lba + 150;
    command(0x02, {cd_to_bcd(u32(a / 4500)), cd_to_bcd(u32(a / 75 % 60)), cd_to_bcd(u32(a % 75))});
    take();
  }
  static std::string warm_json() {
    char buf[512];
    cdrom_warm_route_stats_json(buf, sizeof buf);
    return buf;
  }
};

TEST_F(State, BlobSizeAndFieldOffsets) {
  mount();
  EXPECT_EQ(cdrom_snapshot_bytes(), 23739u);
  command(0x0E, {0xA0});
  take();
  setloc(20);
  cdrom_set_game_speed(2);
  const Bytes b = blob();
  ASSERT_EQ(b.size(), 23739u);
  EXPECT_EQ(le32(b, 0), 2u);              // version
  EXPECT_EQ(b[5], 0x02);                  // stat
  EXPECT_EQ(b[7], 0x1F);                  // interrupt enable
  EXPECT_EQ(b[4780], 0);                  // seek minute
  EXPECT_EQ(b[4781], 2);                  // seek second
  // Setloc sent this as BCD 0x20, but the blob holds the decoded 20, not 32.
  EXPECT_EQ(b[4782], 20);                 // seek sector
  EXPECT_EQ(le32(b, 4783), 20u);          // Setloc LBA
  EXPECT_EQ(le32(b, 4761), 0xFFFFFFFFu);  // no sector read yet
  EXPECT_EQ(b[4807], 0xA0);               // mode
  // Setting the game speed fills only the game divisor. The divisor in force stays 1 until the
  // game is reported as started.
  EXPECT_EQ(le32(b, 4871), 1u);           // divisor
  EXPECT_EQ(le32(b, 4875), 2u);           // game divisor
  EXPECT_EQ(le32(b, 4879), 32u);          // instant budget
  EXPECT_EQ(b[4864], 0xFF);               // no XA stream
}

TEST_F(State, WrongLengthsAreRefused) {
  mount();
  const Bytes b = blob();
  Bytes shorter(b.begin(), b.end() - 1), longer = b;
  longer.push_back(0);
  EXPECT_EQ(cdrom_snapshot_read(shorter.data(), shorter.size()), 0);
  EXPECT_EQ(cdrom_snapshot_read(longer.data(), longer.size()), 0);
  EXPECT_EQ(cdrom_snapshot_read(nullptr, b.size()), 0);
  EXPECT_EQ(cdrom_snapshot_read(b.data(), 0), 0);
  for (u8 version : {0, 3}) {
    Bytes other = b;
    // The version word is little-endian and small, so its low byte alone changes it. 0 and 3 lie
    // just outside the accepted versions 1 and 2, and the length stays right, so only the version
    // can cause the refusal.
    other[0] = version;
    PsxError err{};
    EXPECT_EQ(cdrom_snapshot_validate(other.data(), other.size(), &err), 0);
    EXPECT_NE(std::string(err.text).find("version"), std::string::npos) << err.text;
    EXPECT_EQ(cdrom_snapshot_read(other.data(), other.size()), 0);
  }
  EXPECT_EQ(blob(), b);
}

// The blob is taken with a read under way, before its first sector is due at 451,584 cycles, so a
// load that applied some fields before refusing would disturb live state and show in the final
// comparison.
TEST_F(State, OutOfRangeCountsAreRefusedAndChangeNothing) {
  mount();
  command(0x0E, {0x80});
  take();
  setloc(4);
  command(0x06);
  take();
  run(300000);
  take();
  const Bytes good = blob();
  struct Case {
    const char *name;
    size_t at;
    u32 value;
    // True for a field one byte wide, false for a 32-bit one.
    bool byte;
  } cases[] = {
      {"index register", 4, 4, true},
      {"parameter count", 41, 17, false},
      {"response count", 65, 20, false},
      {"response read past count", 61, 9, false},
      {"negative parameter count", 41, 0xFFFFFFFFu, false},
      {"held parameter count", 4913, 99, false},
      {"instant budget 0", 4879, 0, false},
      {"instant budget 5000", 4879, 5000, false},
      {"negative divisor", 4871, 0xFFFFFFFFu, false},
      {"last sector size", 4765, 3000, false},
      {"XA history", 4848, 0x7FFFFFFFu, false},
      {"read minute", 4795, 0xFFFFFFF0u, false},
      {"read delay", 4809, 0x7FFFFFFFu, false},
      {"CD-DA position", 4824, 0x80000000u, false},
  };
  for (const Case &c : cases) {
    Bytes bad = good;
    // The index register is a single byte at offset 4. A 32-bit write there would also clear the
    // stat byte at 5 and the interrupt enable at 7, and the refusal would no longer test one field
    // alone.
    if (c.byte)
      bad[c.at] = u8(c.value);
    else
      put32(bad, c.at, c.value);
    PsxError err{};
    EXPECT_EQ(cdrom_snapshot_validate(bad.data(), bad.size(), &err), 0) << c.name;
    // Searching backwards from position 0 can match only at the start, so this checks the prefix,
    // not just that the text occurs somewhere.
    EXPECT_EQ(std::string(err.text).rfind("CD-ROM: ", 0), 0u) << c.name << ": " << err.text;
    testing::internal::CaptureStderr();
    EXPECT_EQ(cdrom_snapshot_read(bad.data(), bad.size()), 0) << c.name;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(blob(), good) << c.name;
  }
}

TEST_F(State, RoundTripRestoresTheStreamAndClampsTheSlot) {
  mount();
  command(0x0E, {0x80});
  take();
  setloc(4);
  command(0x06);
  take();
  run(460000);  // first sector delivered and raised, second not yet
  EXPECT_EQ(flag(), 1);
  const Bytes saved = blob();
  const u64 saved_at = now();
  take();
  run(2000000);
  // The drive is started afresh so that whatever matches afterwards must have come from the blob.
  // The cycle counter goes back to the moment of the save as well.
  cdrom_init(standard_cue.c_str());
  psx_cycle_count = saved_at;
  ASSERT_EQ(cdrom_snapshot_read(saved.data(), saved.size()), 1);
  EXPECT_EQ(blob(), saved);
  // The current slot came back with the sector's bytes.
  EXPECT_EQ(response(), (Bytes{0x22}));
  ack();
  index(0);
  // Bit 7 requests the sector data. The data port gives zeros until it is set, even with a full
  // slot.
  cdrom_write(kPort3, 0x80);
  for (int i = 0; i < 4; i++) EXPECT_EQ(cdrom_read(kPort2), data_byte(4, i));
  // A version 1 image keeps the read head's slot: a slot size above 2,340
  // comes back empty, a bad read position as 0.
  Bytes v1(saved.begin(), saved.begin() + 4923);
  // The first 4,923 bytes have the same layout in both versions, so cutting the blob there and
  // rewriting the version word makes a version 1 image.
  put32(v1, 0, 1);
  Bytes odd = v1;
  // Offset 2417 holds the slot size and 2409 its read position. Unlike the counts refused above,
  // bad values here are repaired to 0 and the load still succeeds.
  put32(odd, 2417, 5000);
  ASSERT_EQ(cdrom_snapshot_read(odd.data(), odd.size()), 1);
  EXPECT_EQ(le32(blob(), 2417), 0u);
  odd = v1;
  put32(odd, 2409, 0xFFFFFFFFu);
  ASSERT_EQ(cdrom_snapshot_read(odd.data(), odd.size()), 1);
  EXPECT_EQ(le32(blob(), 2409), 0u);
}

TEST_F(State, DeferredDataReadyComesBackAfterTheNextAcknowledge) {
  mount();
  command(0x0E, {0x80});
  take();
  setloc(0);
  command(0x06);
  take();
  run(451584);
  take();
  command(0x01);  // INT3 left waiting across the next sector
  // The second sector falls due one double-speed period after the first. Its data-ready cannot
  // replace the waiting INT3, so it is held, and the byte at 4921 records that.
  run(225792);
  const Bytes saved = blob();
  EXPECT_EQ(saved[4921], 1);
  cdrom_init(standard_cue.c_str());
  ASSERT_EQ(cdrom_snapshot_read(saved.data(), saved.size()), 1);
  const u64 t = now();
  // Taking the INT3 after the load releases the held data-ready: 500 cycles until the flag rises,
  // then 5,000 more until the line does, 5,500 in all.
  take();
  clear_line();
  wait_line(10000);
  EXPECT_EQ(now() - t, 5500u);
  EXPECT_EQ(flag(), 1);
}

TEST_F(State, LidCycleInABlob) {
  mount();
  debug_force_cd_reinsert();
  take();
  const Bytes open = blob();
  // 67,737,600 cycles are two seconds at 33,868,800 per second. The first lid cycle runs out
  // completely, so the open lid after the load can only come from the blob.
  run(67737600);
  command(0x01);
  take();
  command(0x01);
  take();
  // Restoring the open-lid blob starts a whole new two-second cycle.
  ASSERT_EQ(cdrom_snapshot_read(open.data(), open.size()), 1);
  EXPECT_EQ(cdrom_has_disc(), 0);
  run(67737599);
  EXPECT_EQ(cdrom_has_disc(), 0);
  run(1);
  EXPECT_EQ(cdrom_has_disc(), 1);
  // Written just after the close (stat 0x12): the shell bit is reported once.
  const Bytes closed = blob();
  // This Getstat uses up the shell bit in the live controller. The load must bring it back, so the
  // next two replies are 0x12 (shell 0x10 plus motor 0x02) and then 0x02.
  command(0x01);
  take();
  ASSERT_EQ(cdrom_snapshot_read(closed.data(), closed.size()), 1);
  command(0x01);
  EXPECT_EQ(take(), (Bytes{0x12}));
  command(0x01);
  EXPECT_EQ(take(), (Bytes{0x02}));
}

TEST_F(State, RosterKeepsEightAndSkipsNullAndOverlongPaths) {
  const std::string lng(1024, 'a');
  const char *nine[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
  // Disc numbers count from 1. The ninth path does not fit, and the selection 9 that pointed at it
  // becomes 0, no disc.
  cdrom_disc_roster_set(nine, 9, 9);
  EXPECT_EQ(cdrom_disc_roster_count(), 8);
  EXPECT_EQ(cdrom_disc_selected(), 0);
  EXPECT_STREQ(cdrom_disc_roster_path(8), "8");
  EXPECT_EQ(cdrom_disc_roster_path(9), nullptr);
  EXPECT_EQ(cdrom_disc_roster_path(0), nullptr);
  const char *gaps[] = {"a", nullptr, "c", lng.c_str(), "e"};
  // The null and the 1,024-character path are dropped and the rest close up as a, c, e. Selection
  // 2 then means "c" in the shortened roster, not the null second argument.
  cdrom_disc_roster_set(gaps, 5, 2);
  EXPECT_EQ(cdrom_disc_roster_count(), 3);
  EXPECT_STREQ(cdrom_disc_roster_path(2), "c");
  EXPECT_STREQ(cdrom_disc_roster_path(3), "e");
  EXPECT_EQ(cdrom_disc_selected(), 2);
}

// A swap or a re-insert waits for the machine's safe point, then goes
// through the lid and scopes save states to the disc. A disc not in the
// roster, or one whose image does not open, is refused at once and the drive
// stays as it was; a later change replaces one still waiting.
TEST_F(State, SwappingDiscsWaitsForTheSafePointGoesThroughTheLidAndScopesSaveStates) {
  PsxSnapshotHooks hooks{};
  hooks.set_disc_scope = note_scope;
  psx_snapshot_set_hooks(&hooks);
  g_scope = -1;
  mount();
  const std::string one = standard_cue;
  // The 400 sectors serve as a mark: the mounted sector count tells which image is in the drive.
  const std::string two = write_raw(dir / "two", 400);
  const std::string bad = (dir / "missing.cue").string();
  const char *single[] = {one.c_str()};
  cdrom_disc_roster_set(single, 1, 1);
  EXPECT_EQ(cdrom_disc_select(2), 0);
  const char *three[] = {one.c_str(), two.c_str(), bad.c_str()};
  cdrom_disc_roster_set(three, 3, 1);
  const s32 sectors = cdrom_mounted_sector_count();
  testing::internal::CaptureStderr();
  EXPECT_EQ(cdrom_disc_select(3), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("missing.cue"), std::string::npos) << err;
  EXPECT_EQ(cdrom_disc_select(4), 0);
  EXPECT_EQ(cdrom_disc_select(0), 0);
  // The pending value is -1 for nothing waiting, 0 for a re-insert and otherwise the number of the
  // disc to come. The refused selections above must leave it at -1.
  EXPECT_EQ(cdrom_disc_change_pending(), -1);
  EXPECT_EQ(cdrom_disc_reinsert_request(), 1);
  EXPECT_EQ(cdrom_disc_change_pending(), 0);
  EXPECT_EQ(cdrom_disc_select(2), 1);
  EXPECT_EQ(cdrom_disc_change_pending(), 2);
  // Until the safe point runs, the old disc stays mounted and selected, no interrupt is raised and
  // the save scope is untouched.
  EXPECT_EQ(cdrom_has_disc(), 1);
  EXPECT_EQ(cdrom_disc_selected(), 1);
  EXPECT_EQ(cdrom_mounted_sector_count(), sectors);
  EXPECT_EQ(flag(), 0);
  EXPECT_EQ(g_scope, -1);
  CPUState cpu{};
  psx_safe_point_run(&cpu, 0x80010000u);
  EXPECT_EQ(cdrom_disc_change_pending(), -1);
  EXPECT_EQ(cdrom_disc_selected(), 2);
  EXPECT_EQ(g_scope, 2);
  // The new image is already mounted while the drive still reports no disc, because the lid is
  // open. The guest learns of it through the INT5.
  EXPECT_EQ(cdrom_mounted_sector_count(), 400);
  EXPECT_EQ(cdrom_has_disc(), 0);
  EXPECT_EQ(flag(), 5);
  EXPECT_EQ(take(), (Bytes{0x11, 0x08}));
  EXPECT_EQ(cdrom_get_setloc_lba(), -1);
  // Two seconds on the lid has closed; a re-insert opens it again.
  run(67737600);
  EXPECT_EQ(cdrom_has_disc(), 1);
  ASSERT_EQ(cdrom_disc_reinsert_request(), 1);
  EXPECT_EQ(cdrom_has_disc(), 1);
  psx_safe_point_run(&cpu, 0x80010000u);
  EXPECT_EQ(cdrom_has_disc(), 0);
  EXPECT_EQ(cdrom_disc_selected(), 2);
  EXPECT_EQ(take(), (Bytes{0x11, 0x08}));
  // A new roster drops a change that waits.
  ASSERT_EQ(cdrom_disc_select(1), 1);
  cdrom_disc_roster_set(three, 3, 2);
  EXPECT_EQ(cdrom_disc_change_pending(), -1);
  // Reaching a safe point proves that the change is really gone, not merely hidden from the
  // pending query.
  psx_safe_point_run(&cpu, 0x80010000u);
  EXPECT_EQ(cdrom_mounted_sector_count(), 400);
  psx_snapshot_set_hooks(nullptr);
}

TEST_F(State, CopyLastSector) {
  mount();
  u8 buf[4096];
  CdromLastSectorInfo info;
  // Nothing is copied before the first sector, yet the info is still filled in, with LBA -1.
  EXPECT_EQ(cdrom_debug_copy_last_sector(0, 16, buf, &info), 0u);
  EXPECT_EQ(info.last_sector_lba, -1);
  command(0x0E, {0x80});
  take();
  setloc(3);
  command(0x06);
  take();
  run(451584);
  // The copy stops at the end of the sector: 2048 - 2040 leaves 8 of the 100 bytes asked for. From
  // offset 2048 on it gives 0.
  EXPECT_EQ(cdrom_debug_copy_last_sector(2040, 100, buf, &info), 8u);
  EXPECT_EQ(buf[0], data_byte(3, 2040));
  EXPECT_EQ(cdrom_debug_copy_last_sector(2048, 100, buf, &info), 0u);
  EXPECT_EQ(info.last_sector_lba, 3);
  EXPECT_EQ(info.last_sector_size, 2048);
  EXPECT_EQ(cdrom_debug_copy_last_sector(0, 100, nullptr, &info), 0u);
}

TEST_F(State, WarmRouteTracking) {
  mount();
  const s32 lbas[] = {200, 210};
  cdrom_register_warm_route(100, lbas, 2, 8);
  // Seeking to the trigger only arms the route. The first listed LBA activates it.
  setloc(100);
  EXPECT_NE(warm_json().find("\"armed\":1,\"active\":0"), std::string::npos) << warm_json();
  setloc(200);
  EXPECT_NE(warm_json().find("\"active\":1,\"routes\":1,\"active_route\":0"), std::string::npos) << warm_json();
  EXPECT_NE(warm_json().find("\"matches\":1,"), std::string::npos);
  // Repeating the current entry neither advances the route nor breaks it. After 210 both entries
  // are used, so next_entry is 2, and the following seek to 220 ends the route as a mismatch.
  setloc(200);
  setloc(210);
  EXPECT_NE(warm_json().find("\"next_entry\":2"), std::string::npos) << warm_json();
  setloc(220);
  EXPECT_NE(warm_json().find("\"active\":0"), std::string::npos) << warm_json();
  EXPECT_NE(warm_json().find("\"mismatches\":1,"), std::string::npos) << warm_json();
  setloc(100);
  // An armed route whose next seek is not its first entry is dropped without ever becoming active,
  // and counts as a mismatch too.
  setloc(150);
  EXPECT_NE(warm_json().find("\"armed\":0,\"active\":0"), std::string::npos) << warm_json();
  EXPECT_NE(warm_json().find("\"mismatches\":2,"), std::string::npos) << warm_json();
}

TEST_F(State, WarmRouteRateSetsThePace) {
  struct Case {
    s32 rate;
    // The rate is in sectors per sixtieth of a second, 564,480 cycles. Rate 8 gives 564480 / 8 =
    // 70,560; rate 10000 would give 56 and is held at 500; rate 0 paces like 1. The first sector
    // waits no longer than the later ones.
    u64 pace;
  } cases[] = {{0, 564480}, {10000, 500}, {8, 70560}};
  for (const Case &c : cases) {
    mount();
    const s32 lbas[] = {20};
    cdrom_register_warm_route(10, lbas, 1, c.rate);
    setloc(10);
    setloc(20);
    command(0x06);
    take();
    EXPECT_EQ(wait_flag(1000000), c.pace) << c.rate;
    take();
    EXPECT_EQ(wait_flag(1000000), c.pace) << c.rate;
  }
}

TEST_F(State, PostLoadBoostCapsOutstandingDelays) {
  mount();
  command(0x1E);
  take();
  cdrom_accelerate_after_savestate();
  EXPECT_EQ(cdrom_savestate_boost_vblanks_remaining(), 180);
  EXPECT_EQ(cdrom_savestate_cd_wait_active(), 1);
  // The second response, already outstanding when the boost began, is cut to 4,096 cycles.
  EXPECT_EQ(wait_flag(100000), 4096u);
  take();
  EXPECT_EQ(cdrom_savestate_cd_wait_active(), 0);
  setloc(0);
  command(0x06);
  take();
  cdrom_savestate_boost_vblank();
  EXPECT_EQ(cdrom_savestate_boost_vblanks_remaining(), 179);
  // A read started during the boost gets the same cap, where even a double-speed read would
  // otherwise need 451,584 cycles to its first sector.
  EXPECT_EQ(wait_flag(1000000), 4096u);
}

TEST_F(State, LoadInProgressLastsThirtyFramesAfterTheLastSector) {
  mount();
  psx_machine_set_frame_count(1000);
  command(0x0E, {0x80});
  take();
  setloc(0);
  command(0x06);
  take();
  // The read alone counts as loading, before any sector has arrived.
  EXPECT_EQ(cdrom_load_in_progress(), 1);
  EXPECT_EQ(cdrom_data_read_active(), 1);
  wait_flag(500000);
  take();
  command(0x09);
  take();
  EXPECT_EQ(cdrom_data_read_active(), 0);
  // The sector came at frame 1000, so frame 1030 is the last that still counts, although the pause
  // has already ended the read itself.
  psx_machine_set_frame_count(1030);
  EXPECT_EQ(cdrom_load_in_progress(), 1);
  psx_machine_set_frame_count(1031);
  EXPECT_EQ(cdrom_load_in_progress(), 0);
}

}  // namespace
