// The vsync-query shortcut: the routine's -1 path performed natively, its
// fallbacks, the site lists and the event-horizon skip while the CD-ROM reads.
#include <string>

#include "../../media/cdrom/cdrom_fixture.h"
#include "../core_fixture.h"
#include "core/interrupts.h"
#include "core/psx_generated.h"
#include "core/psx_vsync_query.h"
#include "media/cdrom.h"

namespace {

// Enters psx_vsync_query_hle_try as if the guest had just called the routine at kFunc, and checks
// registers, stack, clock and counters. The fixture resets the shortcut, configures its addresses
// and fills the guest variables behind them, so that by default the call is accepted. call takes
// the return address as its argument, because that address decides whether the caller is a
// registered site. Sites matter once a CD-ROM read is running, so the last test starts a real one
// and compares the cost of a site call with a plain one.
constexpr u32 kFunc = 0x80040000u;
constexpr u32 kCounter = 0x8009000Cu;
constexpr u32 kGpustatPtr = 0x80090000u;
constexpr u32 kTimer1Ptr = 0x80090004u;
constexpr u32 kTimer1Cache = 0x80090008u;
constexpr u32 kSite = 0x80041008u;
// A return address that is never registered as a site, used wherever the plain cost or path is
// wanted.
constexpr u32 kOther = 0x80042008u;
constexpr u32 kSp = 0x801FFF00u;

/* A command through the controller's ports, its first response awaited and
   acknowledged. */
void cd_command(u8 cmd, std::initializer_list<u8> params) {
  // Port 0 selects the register bank: bank 0 takes parameters and commands, bank 1 shows the
  // interrupt flags and takes the acknowledgement.
  cdrom_write(cdtest::kPort0, 0);
  // Parameters must be queued first, since writing the command byte starts it with whatever the
  // queue holds.
  for (u8 b : params) cdrom_write(cdtest::kPort2, b);
  cdrom_write(cdtest::kPort0, 0);
  cdrom_write(cdtest::kPort1, cmd);
  cdrom_write(cdtest::kPort0, 1);
  // Waits for a nonzero interrupt type in the low five bits, for at most 1000 steps of 1000
  // cycles, so a silent drive cannot hang the test.
  for (int i = 0; i < 1000 && (cdrom_read(cdtest::kPort3) & 0x1F) == 0; i++) psx_advance_cycles(1000);
  while (cdrom_read(cdtest::kPort0) & 0x20) cdrom_read(cdtest::kPort1);
  cdrom_write(cdtest::kPort0, 1);
  // Writing ones clears the flags. A response left pending would hold up the one to the next
  // command.
  cdrom_write(cdtest::kPort3, 0x1F);
}

struct VsyncQuery : CoreMachine {
  void SetUp() override {
    CoreMachine::SetUp();
    psx_vsync_query_hle_reset();
    psx_vsync_query_hle_configure(kFunc, kCounter, kGpustatPtr, kTimer1Ptr, kTimer1Cache);
    // The shortcut compares what these two pointers hold with the GPU status and counter-1
    // registers and declines if either differs.
    cpu.write_word(kGpustatPtr, 0x1F801814u);
    cpu.write_word(kTimer1Ptr, 0x1F801110u);
    cpu.write_word(kTimer1Cache, 0x1234u);
    cpu.write_word(kCounter, 77);
    // a0 = -1 asks for the counter alone, the one mode that is performed natively.
    cpu.gpr[4] = 0xFFFFFFFFu;
    // Recognisable values in s0 and s1, which the routine saves in its frame and must hand back
    // unchanged.
    cpu.gpr[16] = 0x5050u;
    cpu.gpr[17] = 0x7171u;
    cpu.gpr[29] = kSp;
    cpu.gpr[31] = kOther;
  }
  void TearDown() override {
    cdrom_shutdown();
    // Starts the drive again without a disc, so the image mounted by the last test does not stay
    // behind.
    cdrom_init(nullptr);
    psx_vsync_query_hle_reset();
    CoreMachine::TearDown();
  }
  std::string stats() {
    char buf[512];
    psx_vsync_query_hle_stats_json(buf, sizeof buf);
    return buf;
  }
  /* One entry: handled flag and the cycles it took. */
  std::pair<int, u64> call(u32 ra) {
    cpu.gpr[31] = ra;
    // Cleared so that a pc equal to ra afterwards must have been set by the shortcut.
    cpu.pc = 0;
    const u64 before = now();
    const int r = psx_vsync_query_hle_try(&cpu, kFunc);
    return {r, now() - before};
  }
};

TEST_F(VsyncQuery, PerformsTheMinusOnePath) {
  const auto [handled, cycles] = call(kOther);
  ASSERT_EQ(handled, 1);
  EXPECT_EQ(cpu.pc, kOther);
  EXPECT_EQ(cpu.gpr[2], 77u) << "v0: the counter variable";
  EXPECT_EQ(cpu.gpr[3], 0x1234u) << "v1: the cached counter-1 value";
  EXPECT_EQ(cpu.gpr[16], 0x5050u);
  EXPECT_EQ(cpu.gpr[17], 0x7171u);
  EXPECT_EQ(cpu.gpr[29], kSp);
  EXPECT_EQ(cpu.gpr[31], kOther);
  /* The frame the routine stored below the stack pointer. */
  EXPECT_EQ(cpu.read_word(kSp - 32 + 24), kOther);
  // The frame is 32 bytes, so it starts at 0x801FFEE0 with s0 at +16, s1 at +20 and ra at +24.
  // Guest code may find these leftovers below sp, so they have to match.
  EXPECT_EQ(cpu.read_word(kSp - 32 + 20), 0x7171u);
  EXPECT_EQ(cpu.read_word(kSp - 32 + 16), 0x5050u);
  // The store at offset 28, the eighth instruction, must be named as the last one, as if the
  // routine itself had run.
  EXPECT_EQ(g_cpu_where.last_store_pc, kFunc + 28);
  /* 33 instructions issued, three of them device-register loads. */
  EXPECT_GE(cycles, 33u);
  EXPECT_NE(stats().find("\"calls\":1,\"handled\":1,"), std::string::npos) << stats();
}

TEST_F(VsyncQuery, FallsBackToTheGeneratedFunction) {
  struct Row {
    const char *what;
    u32 a0, gpustat_ptr, timer1_ptr;
    int enabled;
    const char *counter;
  };
  const Row rows[] = {
      {"a0 = 0", 0, 0x1F801814u, 0x1F801110u, 1, "\"fallback_mode\":1,"},
      {"switched off", 0xFFFFFFFFu, 0x1F801814u, 0x1F801110u, 0, "\"fallback_mode\":1,"},
      {"GPUSTAT pointer moved", 0xFFFFFFFFu, 0x1F801810u, 0x1F801110u, 1, "\"fallback_layout\":1"},
      {"counter-1 pointer moved", 0xFFFFFFFFu, 0x1F801814u, 0x1F801120u, 1, "\"fallback_layout\":1"},
  };
  for (const Row &r : rows) {
    // Clears the counters, so each row sees only its own fallback. The addresses have to be
    // configured again afterwards.
    psx_vsync_query_hle_reset();
    psx_vsync_query_hle_configure(kFunc, kCounter, kGpustatPtr, kTimer1Ptr, kTimer1Cache);
    psx_vsync_query_hle_set_enabled(r.enabled);
    cpu.write_word(kGpustatPtr, r.gpustat_ptr);
    cpu.write_word(kTimer1Ptr, r.timer1_ptr);
    cpu.gpr[4] = r.a0;
    cpu.gpr[2] = 0xAAAAu;
    const auto [handled, cycles] = call(kOther);
    EXPECT_EQ(handled, 0) << r.what;
    // A declined call must cost nothing and touch nothing, as the generated function then runs
    // from the same state.
    EXPECT_EQ(cycles, 0u) << r.what;
    EXPECT_EQ(cpu.gpr[2], 0xAAAAu) << r.what;
    EXPECT_EQ(cpu.gpr[29], kSp) << r.what;
    EXPECT_NE(stats().find(r.counter), std::string::npos) << r.what << ": " << stats();
    EXPECT_NE(stats().find("\"handled\":0,"), std::string::npos) << r.what;
  }
  EXPECT_EQ(psx_vsync_query_hle_try(&cpu, kFunc + 4), 0);
  // A function address of 0 means no shortcut, so even a call with address 0 must not match it.
  psx_vsync_query_hle_configure(0, kCounter, kGpustatPtr, kTimer1Ptr, kTimer1Cache);
  EXPECT_EQ(psx_vsync_query_hle_try(&cpu, 0), 0) << "not configured";
}

TEST_F(VsyncQuery, SiteListsKeepDistinctNonZeroSites) {
  psx_vsync_query_hle_add_event_horizon_site(kSite);
  psx_vsync_query_hle_add_event_horizon_site(kSite);
  psx_vsync_query_hle_add_event_horizon_site(0);
  EXPECT_NE(stats().find("\"horizon_sites\":1,"), std::string::npos) << stats();
  // Offers 60 distinct sites, of which the list keeps 48; the surplus is dropped without
  // disturbing those already held.
  for (u32 i = 0; i < 60; i++) psx_vsync_query_hle_add_extra_event_horizon_site(0x80050000u + 8 * i);
  EXPECT_NE(stats().find("\"extra_horizon_sites\":48,"), std::string::npos) << stats();
  // The setter reduces any nonzero value to 1 and returns it.
  EXPECT_EQ(psx_vsync_query_hle_set_horizon_any(5), 1);
  EXPECT_EQ(stats(),
            "\"enabled\":1,\"horizon_enabled\":1,\"extra_horizon_enabled\":1,\"horizon_any\":1,\"calls\":0,"
            "\"handled\":0,\"fallback_mode\":0,\"fallback_diagnostic\":0,\"fallback_layout\":0,\"horizon_sites\":1,"
            "\"horizon_hits\":0,\"horizon_cycles\":0,\"extra_horizon_sites\":48,\"extra_horizon_hits\":0,"
            "\"extra_horizon_cycles\":0");
}

TEST_F(VsyncQuery, NoCdromLoadSkipsNoTime) {
  psx_vsync_query_hle_add_event_horizon_site(kSite);
  ASSERT_EQ(cdrom_load_in_progress(), 0);
  // Not measured, so that costs only a first call may bear stay out of the figure.
  call(kSite);
  const auto [handled, cycles] = call(kSite);
  EXPECT_EQ(handled, 1);
  EXPECT_LT(cycles, PSX_VSYNC_QUERY_HORIZON_MIN + 33) << "no more than the routine itself";
  // Start at 1 so that the zeros below prove both outputs were written.
  u64 hits = 1, skipped = 1;
  psx_vsync_query_hle_horizon_totals(&hits, &skipped);
  EXPECT_EQ(hits, 0u);
  EXPECT_EQ(skipped, 0u);
}

/* With a data read under way the call at a site first jumps to the next
   event; elsewhere it costs the plain routine. */
TEST_F(VsyncQuery, SiteSkipsToTheNextEventWhileTheCdromReads) {
  const std::string cue =
      cdtest::write_disc(std::filesystem::path(MORV_BINARY_DIR) / "tests" / "core_work" / "vsync_disc");
  cdrom_init(cue.c_str());
  interrupts_write_i_mask(1u << PSX_IRQ_CDROM);
  cd_command(0x02, {0x00, 0x02, 0x10});  // SetLoc 00:02:16
  cd_command(0x06, {});                  // ReadN
  // The read begins some time after the command is accepted, so the clock is moved on, by at most
  // 4,000,000 cycles, until the load is reported.
  for (int i = 0; i < 4000 && !cdrom_load_in_progress(); i++) psx_advance_cycles(1000);
  ASSERT_EQ(cdrom_load_in_progress(), 1);
  psx_vsync_query_hle_add_event_horizon_site(kSite);
  psx_vsync_query_hle_add_extra_event_horizon_site(kSite + 0x100);
  call(kOther);
  const u64 plain = call(kOther).second;

  // Works out the expected jump after the plain calls, because each call moves the clock. An event
  // 64 cycles away or nearer is passed over for the drive's next interrupt.
  u32 l = cycles_to_next_event();
  if (l <= 64) l = cdrom_cycles_to_irq(0xFFFFFFFFu);
  // A distance outside these bounds would not be skipped as is, so the comparison below would
  // prove nothing.
  ASSERT_GE(l, PSX_VSYNC_QUERY_HORIZON_MIN);
  ASSERT_LE(l, PSX_VSYNC_QUERY_HORIZON_MAX);
  const u64 site = call(kSite).second;
  // The 8 cycles allow for small differences in the routine's own cost. If plain were 40 and l
  // 5000, anything from 5032 to 5048 would pass.
  EXPECT_GE(site, plain + l - 8) << "the skip, plus the routine";
  EXPECT_LE(site, plain + l + 8);
  u64 hits = 0, skipped = 0;
  psx_vsync_query_hle_horizon_totals(&hits, &skipped);
  EXPECT_EQ(hits, 1u);
  EXPECT_EQ(skipped, l);

  psx_vsync_query_hle_set_extra_horizon_enabled(0);
  EXPECT_LE(call(kSite + 0x100).second, plain + 8) << "extra sites off";
  psx_vsync_query_hle_set_horizon_enabled(0);
  EXPECT_LE(call(kSite).second, plain + 8) << "horizon off";
  psx_vsync_query_hle_horizon_totals(&hits, &skipped);
  // Still the single hit from before: neither call made with a switch off was counted.
  EXPECT_EQ(hits, 1u);
}

}  // namespace
