// The interrupt controller's IP2 mirror, the VBlank clock with its
// memory-card hold, and the SPU sample clock.
#include <cstdlib>

#include "core/device_events.h"
#include "core/device_services.h"
#include "core/interrupts_diag.h"
#include "core/psx_video_timing.h"
#include "core_fixture.h"
#include "tests/core/machine/run_options_scope.h"
#include "tests/fakes/devices_fake.h"
#include "tests/fakes/gpu_fake.h"

// This binary links fake devices and GPU: a card transfer and the SPU IRQ
// enable on demand, VBlank ticks counted.
static int &g_card_active = g_fake_sio_card_active;
static u32 &g_sio_seq = g_fake_sio_seq;
static u32 &g_spu_ctrl = g_fake_spu_ctrl;
static int &g_ticks = g_fake_gpu_vblank_ticks;

static int g_pumps;
static void pump() {
  g_pumps++;
}

// The fakes and g_pumps are globals that outlive a test, so they are cleared here. That happens
// before CoreMachine::SetUp(), so the machine comes up with no card transfer and the SPU IRQ
// enable clear.
struct Interrupts : CoreMachine {
  void SetUp() override {
    g_card_active = 0;
    g_sio_seq = 0;
    g_spu_ctrl = 0;
    g_ticks = 0;
    g_pumps = 0;
    CoreMachine::SetUp();
    psx_set_midframe_audio_pump(nullptr);
  }
};

TEST_F(Interrupts, Ip2FollowsStatusAndMask) {
  // IP2 (0x400) is the AND of I_STAT and I_MASK. The raise alone leaves it clear, mask 4 = 1 << 2
  // selects the CDROM line and sets it, and mask 0 drops it while the line is still pending.
  psx_irq_raise(PSX_IRQ_CDROM, 2);
  EXPECT_FALSE(cpu.cop0[PSX_COP0_CAUSE] & 0x400u);
  interrupts_write_i_mask(4);
  EXPECT_TRUE(cpu.cop0[PSX_COP0_CAUSE] & 0x400u);
  interrupts_write_i_mask(0);
  EXPECT_FALSE(cpu.cop0[PSX_COP0_CAUSE] & 0x400u);
  cpu.cop0[PSX_COP0_CAUSE] |= 0x300;  // other CAUSE bits are left alone
  interrupts_write_i_mask(4);
  EXPECT_EQ(cpu.cop0[PSX_COP0_CAUSE], 0x700u);
}

TEST_F(Interrupts, LinesAboveTenSetNothing) {
  for (u32 line = 11; line < 32; line++) psx_irq_raise(line, 0);
  EXPECT_EQ(interrupts_get_i_stat(), 0u);
  psx_irq_raise(32 + PSX_IRQ_DMA, 0);  // line AND 31 = 3
  EXPECT_EQ(interrupts_get_i_stat(), 1u << PSX_IRQ_DMA);
}

TEST_F(Interrupts, OneVBlankPerFrameLength) {
  psx_devices_service_to_now();
  // With bb_defer set, the frame less one cycle is charged in one lump, which
  // psx_cyc_bb_defer_end() settles; I_STAT bit 0 must still be clear after it.
  g_psx_cyc.bb_defer = 1;
  psx_cyc_charge(PSX_NTSC_VBLANK_CYCLES - 1);
  psx_cyc_bb_defer_end();
  EXPECT_EQ(interrupts_get_i_stat() & 1u, 0u);
  // This last cycle completes the frame. The raise, one GPU tick and the restart of the
  // since-VBlank count at 0 come together.
  psx_advance_cycles(1);
  EXPECT_EQ(interrupts_get_i_stat() & 1u, 1u);
  EXPECT_EQ(g_interrupts_diag.vblank_raises, 1u);
  EXPECT_EQ(g_ticks, 1);
  EXPECT_EQ(interrupts_get_cycles_since_vblank(), 0u);
}

TEST_F(Interrupts, TwoMissedFramesRaiseTwoVBlanksInOneService) {
  psx_set_midframe_audio_pump(pump);
  // Each overdue frame gets its own raise, GPU tick and pump call. The 5 cycles left over carry
  // into the next frame, so a late service does not shift the VBlank clock.
  interrupts_advance_cycles(2 * PSX_NTSC_VBLANK_CYCLES + 5);
  EXPECT_EQ(g_interrupts_diag.vblank_raises, 2u);
  EXPECT_EQ(g_ticks, 2);
  EXPECT_EQ(g_pumps, 2);
  EXPECT_EQ(interrupts_get_cycles_since_vblank(), 5u);
}

TEST_F(Interrupts, CardTransferWithRecentProgressHoldsTheVBlank) {
  g_card_active = 1;
  psx_cycle_count = 3ull * PSX_NTSC_VBLANK_CYCLES;
  g_sio_seq = 1;
  interrupts_note_sio_progress();  // progress now
  // The age of the hold is measured on psx_cycle_count, which is moved by hand here. At 3 frames
  // since the progress the due VBlank stays held; 7 more make 10, the hold lapses and one raise
  // comes through.
  psx_cycle_count += 3ull * PSX_NTSC_VBLANK_CYCLES;
  interrupts_advance_cycles(PSX_NTSC_VBLANK_CYCLES);
  EXPECT_EQ(g_interrupts_diag.vblank_raises, 0u);
  psx_cycle_count += 7ull * PSX_NTSC_VBLANK_CYCLES;  // 10 frames without progress
  interrupts_service_scheduled_events();
  EXPECT_EQ(g_interrupts_diag.vblank_raises, 1u);
}

TEST_F(Interrupts, CardHoldDoesNotStepTheMachineCycleByCycle) {
  g_card_active = 1;
  g_sio_seq = 1;
  interrupts_note_sio_progress();
  interrupts_advance_cycles(PSX_NTSC_VBLANK_CYCLES);  // due but held
  ASSERT_EQ(g_interrupts_diag.vblank_raises, 0u);
  // A held VBlank answers with the time left on its hold, here the full ten frames because
  // progress was noted at this same cycle. An answer of 0 would ask for service again at once.
  EXPECT_EQ(interrupts_cycles_to_vblank(), 10u * PSX_NTSC_VBLANK_CYCLES);
  psx_devices_service_to_now();
  // The hold ends too far ahead to set the next service, so the horizon does.
  EXPECT_EQ(psx_next_service_cycle, psx_cycle_count + PSX_SERVICE_HORIZON);
  g_card_active = 0;  // the transfer finished: the VBlank is due at once
  EXPECT_EQ(interrupts_cycles_to_vblank(), 0u);
}

TEST_F(Interrupts, SpuSampleClockAnswersTheNextBoundary) {
  psx_set_midframe_audio_pump(pump);
  EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), 0xFFFFFFFFu);  // SPU IRQ enable clear
  g_spu_ctrl = 0x40;
  // 1536 is 2 * 768, exactly on a sample boundary, and the answer is a whole period, not 0. One
  // cycle later it is 2304 - 1537 = 767.
  psx_cycle_count = 1536;
  EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), 768u);
  psx_cycle_count = 1537;
  EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), 767u);
  psx_set_midframe_audio_pump(nullptr);  // the SPU keeps its clock without a listener
  EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), 767u);
}

TEST_F(Interrupts, SpuBoundaryRunsThePumpDuringCatchUp) {
  psx_set_midframe_audio_pump(pump);
  g_spu_ctrl = 0x40;
  psx_devices_service_to_now();
  EXPECT_EQ(psx_next_service_cycle, 768u);
  g_psx_cyc.bb_defer = 1;
  // 2314 cycles in one charge cross the boundaries at 768, 1536 and 2304, so catch-up must stop at
  // each one for the pump to run three times.
  psx_cyc_charge(768 * 3 + 10);
  psx_cyc_bb_defer_end();
  EXPECT_EQ(g_pumps, 3);
}

TEST_F(Interrupts, SampleEventsFollowTheOptionAtEachInit) {
  ScopedRunOptions run;
  g_spu_ctrl = 0x40;
  psx_set_midframe_audio_pump(pump);
  EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), 768u);
  run.options.spu_sample_events = 0;
  run.apply();
  EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), 768u);  // latched until the init
  // apply() alone changes nothing; the option takes effect here, although the SPU enable and the
  // pump are both still set.
  interrupts_init();
  EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), 0xFFFFFFFFu);
  run.options.spu_sample_events = 1;
  run.apply();
  interrupts_init();
  EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), 768u);
}

TEST_F(Interrupts, NextEnabledEventHonoursTheMask) {
  // With I_MASK at 0 no event counts, and the answer is the all-ones "none" value.
  EXPECT_EQ(cycles_to_next_event(), 0xFFFFFFFFu);
  interrupts_write_i_mask(1);
  EXPECT_EQ(cycles_to_next_event(), PSX_NTSC_VBLANK_CYCLES);
}
