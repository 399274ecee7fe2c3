// The machine's control face: the return to the lobby asked outside a run
// is remembered until the scheduler starts again; safe-point requests, the
// state sections and the slot disc scope as the upper floors reach them.
#include <cstring>
#include <vector>

#include "core/device_events.h"
#include "core/state.h"
#include "gpu/gpu_vram_dirty.h"
#include "machine/machine_control.h"
#include "machine/machine_inspect.h"
#include "media/cdrom.h"
#include "tests/core/core_fixture.h"
#include "tests/core/machine/safe_point_seen.h"

namespace {

using MachineControl = CoreMachine;

// The request is a flag, not a count: asking twice still reads 1, and a single scheduler reset
// takes it back to 0. The exit pc must read 0 after that reset as well.
TEST_F(MachineControl, AReturnToTheLobbyStaysAskedUntilTheNextStart) {
  EXPECT_EQ(psx_machine_return_to_lobby_requested(), 0);
  psx_machine_request_return_to_lobby();
  EXPECT_EQ(psx_machine_return_to_lobby_requested(), 1);
  psx_machine_request_return_to_lobby();
  EXPECT_EQ(psx_machine_return_to_lobby_requested(), 1);
  psx_scheduler_reset();
  EXPECT_EQ(psx_machine_return_to_lobby_requested(), 0);
  EXPECT_EQ(psx_machine_exit_pc(), 0u);
}

struct MachineSafePoint : CoreMachine {
  void SetUp() override {
    CoreMachine::SetUp();
    psx_devices_service_to_now();
  }
  void TearDown() override {
    // A test may end with a request still pending whose argument points at a local of the test
    // body, so it is cancelled before the base fixture is torn down.
    psx_state_request_cancel();
    CoreMachine::TearDown();
  }
};

// There is room for one pending request: the second call returns 0 until the first has run.
// Running it frees the place, so the second check calls nothing and the last request is accepted
// again.
TEST_F(MachineSafePoint, ARequestRunsOnceAtTheNextSafePointAndIsNotQueuedTwice) {
  SafePointSeen seen;
  // Differs from the address given to the check below, so that seen.pc shows the callback found
  // the safe point's address and not this old value.
  cpu.pc = 0x1234;
  ASSERT_EQ(psx_machine_request_safe_point(safe_point_record, &seen), 1);
  EXPECT_EQ(psx_machine_request_safe_point(safe_point_record, &seen), 0);
  psx_check_interrupts_at(&cpu, 0x80010000u);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.pc, 0x80010000u);
  psx_check_interrupts_at(&cpu, 0x80010000u);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(psx_machine_request_safe_point(safe_point_record, &seen), 1);
}

// Arming sets both the resume pc and the last check pc. An address that is not a multiple of four,
// such as 0x80010002, is ignored and the earlier value stays.
TEST_F(MachineControl, TheResumePcALoadArmsIsSeenUntilTheLatchesAreCleared) {
  psx_machine_clear_resume_latches();
  EXPECT_EQ(psx_machine_compiled_resume_pc(), 0u);
  psx_irq_arm_compiled_resume_pc(0x80010000u);
  EXPECT_EQ(psx_machine_compiled_resume_pc(), 0x80010000u);
  EXPECT_EQ(psx_machine_last_irq_check_pc(), 0x80010000u);
  psx_irq_arm_compiled_resume_pc(0x80010002u);  // no instruction address
  EXPECT_EQ(psx_machine_compiled_resume_pc(), 0x80010000u);
  psx_machine_clear_resume_latches();
  EXPECT_EQ(psx_machine_compiled_resume_pc(), 0u);
  EXPECT_EQ(psx_machine_last_irq_check_pc(), 0u);
}

TEST(MachineVramRows, OnlyTrackedRowsCountAsDrawnWhileTrackingIsOn) {
  psx_machine_set_vram_row_tracking(1);
  gpu_vram_dirty_clear();
  EXPECT_EQ(gpu_vram_dirty_row_count(), 0u);
  // Marks rows 5 and 6, hence the count of 2.
  gpu_vram_dirty_mark_rows(5, 2);
  EXPECT_EQ(gpu_vram_dirty_row_count(), 2u);
  psx_machine_set_vram_row_tracking(0);
  EXPECT_EQ(gpu_vram_dirty_tracking(), 0);
  EXPECT_EQ(gpu_vram_dirty_row_count(), 512u);  // every row of the 1024 x 512 VRAM
}

u32 g_word;
u8 g_byte;

// The order of these calls fixes the layout: four bytes of word, then one byte, with no padding,
// which gives the size of 5.
void visit_word(PsxStateVisitor *v) {
  psx_state_u32(v, &g_word);
  psx_state_u8(v, &g_byte);
}

const PsxStateSection kWord = {70, "word", 0, 0, visit_word, nullptr};

struct MachineSections : ::testing::Test {
  void SetUp() override {
    // Emptying the registry first makes kWord the sole section, at index 0; index 1 is then past
    // the end.
    psx_state_clear_registry();
    psx_state_register(&kWord);
  }
  void TearDown() override { psx_state_clear_registry(); }
};

// A save returns the bytes written, or 0 when the buffer is short or the index has no section.
TEST_F(MachineSections, EachSectionIsNamedSizedAndSavedByItsIndex) {
  g_word = 0x11223344u;
  g_byte = 0x55;
  ASSERT_EQ(psx_machine_state_section_count(), 1u);
  EXPECT_STREQ(psx_machine_state_section_name(0), "word");
  ASSERT_EQ(psx_machine_state_section_size(0), 5u);
  std::vector<u8> buf(5);
  ASSERT_EQ(psx_machine_state_section_save(0, buf.data(), buf.size()), 5u);
  const u8 want[5] = {0x44, 0x33, 0x22, 0x11, 0x55};  // little-endian fields in visit order
  EXPECT_EQ(std::memcmp(buf.data(), want, 5), 0);
  EXPECT_EQ(psx_machine_state_section_save(0, buf.data(), 4), 0u);  // too small
  EXPECT_EQ(psx_machine_state_section_name(1), nullptr);
  EXPECT_EQ(psx_machine_state_section_size(1), 0u);
  EXPECT_EQ(psx_machine_state_section_save(1, buf.data(), buf.size()), 0u);
}

// With two or more discs the scope is the selected disc's number, so disc 2 of 3 gives 2; with
// fewer it is 0.
TEST(MachineDiscScope, OnlyASetOfTwoOrMoreDiscsScopesTheSlots) {
  const char *discs[] = {"a.cue", "b.cue", "c.cue"};
  const struct {
    int count, selected, want;
  } kCases[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 2, 2}, {3, 3, 3}};
  for (const auto &c : kCases) {
    cdrom_disc_roster_set(discs, c.count, c.selected);
    EXPECT_EQ(psx_machine_state_disc_scope(), c.want) << c.count << " discs, disc " << c.selected;
  }
  // The roster outlives the test, so it is emptied for those that follow.
  cdrom_disc_roster_set(nullptr, 0, 0);
}

}  // namespace
