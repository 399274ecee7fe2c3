// The core modules' sections on a fresh machine: the fixed layouts of the
// machine-state image byte by byte, and a save / change / apply round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../core_fixture.h"
#include "core/dirty_ram.h"
#include "core/psx_ram_arenas.h"
#include "core/state.h"
#include "core/state_cpu.h"

namespace {

// Runs the core modules' state sections against a live machine, pinning their byte layouts,
// accepted inputs and refusal texts. The fixture fills the global section registry, and the static
// helpers look a section up by id, save it into a byte vector or apply one to it. Tests set
// machine state through the modules' own functions, compare saved bytes at fixed offsets, then
// apply good or altered blobs and read the state back. The registry must keep its contents and
// order between a save of all sections and the apply that follows, because blobs are matched to
// sections by index.
struct CoreSections : CoreMachine {
  void SetUp() override {
    // Clearing has to come before the base set-up: the sections looked up below, other than the
    // CPU's, are not registered by this fixture, so a later clear would drop them. The CPU section
    // is added last because it is bound to this fixture's cpu record.
    psx_state_clear_registry();
    CoreMachine::SetUp();
    psx_state_cpu_register(&cpu);
    cpu.pc = 0x80010000u;  // states are taken where the guest can resume
  }

  // Sizes the buffer from the section itself and checks that the save reports that same count. The
  // result is empty for an unknown id, and also for a section that has nothing to store, such as
  // unused mod memory.
  static std::vector<u8> save(u32 id) {
    const PsxStateSection *s = psx_state_section_by_id(id);
    if (!s) {
      // ADD_FAILURE rather than an ASSERT, because a fatal assertion cannot be used in a function
      // that returns a value.
      ADD_FAILURE() << "no section " << id;
      return {};
    }
    std::vector<u8> out(psx_state_section_size(s));
    EXPECT_EQ(psx_state_section_save(s, out.data(), out.size()), out.size());
    return out;
  }
  // Returns 1 when the blob was taken and 0 when it was refused. The id must be a registered one.
  static int apply(u32 id, const std::vector<u8> &blob, std::string *error = nullptr) {
    PsxError err{};
    const int ok = psx_state_section_apply(psx_state_section_by_id(id), blob.data(), blob.size(), &err);
    if (error) *error = err.text;
    return ok;
  }
  // The result at index i belongs to psx_state_section_at(i); the round trip test relies on that
  // when it applies the blobs again.
  static std::vector<std::vector<u8>> save_all() {
    std::vector<std::vector<u8>> all;
    for (u32 i = 0; i < psx_state_section_count(); i++) all.push_back(save(psx_state_section_at(i)->id));
    return all;
  }
  // memcpy lets the offset be unaligned. The caller keeps at + 4 within the blob.
  static u32 word(const std::vector<u8> &b, size_t at) {
    u32 w;
    std::memcpy(&w, b.data() + at, 4);
    return w;
  }
};

TEST_F(CoreSections, FixedSizesOfTheImageLayouts) {
  // RAM and the dirty bitmap depend on the configured RAM size, so their lengths are asked for at
  // run time; the others are fixed numbers. The CPU record is 131 words: 32 registers, pc, hi and
  // lo, then 32 each of cop0, GTE data and GTE control, so 131 * 4 = 524.
  struct Case {
    u32 id;
    size_t bytes;
  } cases[] = {
      {PSX_STATE_ID_CPU, 524},
      {PSX_STATE_ID_RAM, memory_get_ram_bytes()},
      {PSX_STATE_ID_SCRATCHPAD, 1024},
      {PSX_STATE_ID_IRQ, 12},
      {PSX_STATE_ID_TIMERS, 48},
      {PSX_STATE_ID_CYCLES, 8},
      {PSX_STATE_ID_DIRTY_RAM, 4u * dirty_ram_get_bitmap_word_count()},
      {PSX_STATE_ID_ICACHE, 4096},
  };
  for (const Case &c : cases) {
    const PsxStateSection *s = psx_state_section_by_id(c.id);
    ASSERT_NE(s, nullptr) << c.id;
    // Version 0 means the blob has no version word in front, so the sizes here are field bytes
    // alone.
    EXPECT_EQ(s->version, 0u) << s->name;
    EXPECT_EQ(psx_state_section_size(s), c.bytes) << s->name;
  }
  // One bit covers a 4096-byte page and one word covers 32 pages: 2 MB gives 512 pages, hence 16
  // words.
  EXPECT_EQ(memory_get_ram_bytes() / 4096 / 32, dirty_ram_get_bitmap_word_count());
}

TEST_F(CoreSections, CpuRecordWordsInImageOrder) {
  // Each field gets a different value, so two swapped fields would show up.
  cpu.gpr[31] = 0x80001234u;
  cpu.pc = 0x80010000u;
  cpu.hi = 0x11u;
  cpu.lo = 0x22u;
  cpu.cop0[PSX_COP0_SR] = 0x401u;
  cpu.gte_data[0] = 0x33u;
  cpu.gte_ctrl[31] = 0x44u;
  const std::vector<u8> b = save(PSX_STATE_ID_CPU);
  EXPECT_EQ(word(b, 31 * 4), 0x80001234u);
  EXPECT_EQ(word(b, 128), 0x80010000u);
  EXPECT_EQ(word(b, 132), 0x11u);
  EXPECT_EQ(word(b, 136), 0x22u);
  // SR is cop0 register 12, so it sits at 140 + 48 = 188. The index is written out to pin the
  // layout apart from the constant used above.
  EXPECT_EQ(word(b, 140 + 12 * 4), 0x401u);
  EXPECT_EQ(word(b, 268), 0x33u);
  EXPECT_EQ(word(b, 520), 0x44u);
}

TEST_F(CoreSections, CpuSectionRefusesAPcTheGuestCannotResumeAt) {
  const std::vector<u8> good = save(PSX_STATE_ID_CPU);
  for (const u32 pc : {0u, 0x80010002u, 0x80000048u /* the exception sentinel */}) {
    std::vector<u8> b = good;
    // Offset 128 is the pc, right behind the 32 general registers.
    std::memcpy(&b[128], &pc, 4);
    std::string err;
    // Differs from both the saved pc and the patched one, so a refused blob that still wrote the
    // field would be noticed.
    cpu.pc = 0x80020000u;
    EXPECT_EQ(apply(PSX_STATE_ID_CPU, b, &err), 0) << pc;
    EXPECT_EQ(err, "cpu: pc is no resume address");
    EXPECT_EQ(cpu.pc, 0x80020000u);
  }
  // The unpatched blob is accepted, which ties the refusals above to the pc alone.
  EXPECT_EQ(apply(PSX_STATE_ID_CPU, good), 1);
  EXPECT_EQ(cpu.pc, 0x80010000u);
}

TEST_F(CoreSections, InterruptSectionAndItsShortForm) {
  psx_irq_raise(PSX_IRQ_CDROM, PSX_IRQ_CDROM);
  interrupts_write_i_mask(0x5u);
  interrupts_set_cycles_since_vblank(1000);
  // Three little-endian words: status with the CD-ROM's bit 2 (4), mask 5, and 1000 = 0x3E8 cycles
  // as E8 03.
  EXPECT_EQ(save(PSX_STATE_ID_IRQ), (std::vector<u8>{4, 0, 0, 0, 5, 0, 0, 0, 0xE8, 3, 0, 0}));

  /* 8 bytes: VBlank pending and enabled, the VBlank clock restarts. */
  const std::vector<u8> short_form = {1, 0, 0, 0, 1, 0, 0, 0};
  std::string err;
  ASSERT_EQ(apply(PSX_STATE_ID_IRQ, short_form, &err), 1) << err;
  // The pending flag and the Cause bit checked below are not among this section's bytes, so its
  // after_restore hook is run before they are read.
  psx_state_section_by_id(PSX_STATE_ID_IRQ)->after_restore();
  EXPECT_EQ(interrupts_get_i_stat(), 1u);
  EXPECT_EQ(interrupts_get_i_mask(), 1u);
  EXPECT_EQ(interrupts_get_cycles_since_vblank(), 0u);
  EXPECT_EQ(g_psx_irq_pending, 1u);
  EXPECT_NE(cpu.cop0[PSX_COP0_CAUSE] & (1u << 10), 0u);
  // Nine bytes fit neither the 8-byte short form nor the full 12.
  EXPECT_EQ(apply(PSX_STATE_ID_IRQ, {1, 0, 0, 0, 1, 0, 0, 0, 0}, &err), 0);
  EXPECT_EQ(err, "interrupts: truncated");
}

TEST_F(CoreSections, RootCounterFieldsInTabledOrder) {
  // Counters lie 0x10 apart, with the value at +0, the mode at +4 and the target at +8.
  timers_write(0x1F801100u, 0x0042u);  // counter 0 value
  timers_write(0x1F801128u, 0xBEEFu);  // counter 2 target
  // Counter 2's target is the third u16 from offset 18, so 18 + 2 * 2 = 22, low byte first.
  const std::vector<u8> b = save(PSX_STATE_ID_TIMERS);
  /* u16 count[3] @0, u32 mode[3] @6, u16 target[3] @18, u32 toggle[3] @24, u32 frac[3] @36 */
  EXPECT_EQ(b[0], 0x42u);
  EXPECT_EQ(b[1], 0x00u);
  EXPECT_EQ(b[22], 0xEFu);
  EXPECT_EQ(b[23], 0xBEu);
}

/* The holds after a mode write: u32 per counter, at most one cycle. A
   restored hold keeps the count at 0 for that cycle. */
TEST_F(CoreSections, TimerHoldsAfterAModeWrite) {
  timers_write(0x1F801114u, 0);  // counter 1 mode: held one cycle
  const std::vector<u8> b = save(PSX_STATE_ID_TIMER_HOLD);
  ASSERT_EQ(b.size(), 4u + 12u);  // version word, then the three holds
  EXPECT_EQ(b[0], 1u);
  EXPECT_EQ(b[4], 0u);
  EXPECT_EQ(b[8], 1u);
  EXPECT_EQ(b[12], 0u);
  timers_advance(1);  // the hold passes, the count still 0
  std::string err;
  ASSERT_EQ(apply(PSX_STATE_ID_TIMER_HOLD, b, &err), 1) << err;
  timers_advance(2);
  EXPECT_EQ(timers_read(0x1F801110u), 1u);  // of 2 cycles the restored hold took one
  // The word at offset 8 is counter 1's hold; 2 exceeds the one-cycle limit.
  EXPECT_EQ(apply(PSX_STATE_ID_TIMER_HOLD, {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}, &err), 0);
  EXPECT_EQ(err, "timer_hold: timer hold out of range");
}

TEST_F(CoreSections, DirtyBitmapTakesShorterWholeWordBlobs) {
  std::string err;
  EXPECT_EQ(apply(PSX_STATE_ID_DIRTY_RAM, {1, 0, 0, 0}, &err), 1) << err;
  EXPECT_EQ(dirty_ram_get_bitmap_word(0), 1u);
  EXPECT_EQ(dirty_ram_get_bitmap_word(1), 0u);
  // Three bytes are no whole word. The refusal leaves word 0 as the accepted blob set it.
  EXPECT_EQ(apply(PSX_STATE_ID_DIRTY_RAM, {1, 0, 0}, &err), 0);
  EXPECT_EQ(err, "dirty_ram: dirty-RAM bitmap size");
  EXPECT_EQ(dirty_ram_get_bitmap_word(0), 1u);
}

TEST_F(CoreSections, SaveChangeApplyGivesBackTheSameBytes) {
  memory_get_ram_ptr()[0x1000] = 0x5A;
  memory_get_scratchpad_ptr()[3] = 0xA5;
  cpu.gpr[4] = 7;
  // The 524 bytes of the CPU record are all taken by other fields, so this value has to come back
  // through another section.
  cpu.muldiv_ready = 99;
  psx_irq_raise(PSX_IRQ_TIMER1, PSX_IRQ_TIMER1);
  timers_write(0x1F801110u, 0x0010u);
  psx_advance_cycles_slow(1234);
  const std::vector<std::vector<u8>> before = save_all();

  memory_get_ram_ptr()[0x1000] = 0;
  memory_get_scratchpad_ptr()[3] = 0;
  cpu.gpr[4] = 0;
  cpu.muldiv_ready = 0;
  interrupts_write_i_stat(0);
  timers_write(0x1F801110u, 0);
  psx_advance_cycles_slow(777);
  // Guards the test itself: if the changes did not show in the saved bytes, the comparison after
  // the apply would prove nothing.
  ASSERT_NE(save_all(), before);

  for (u32 i = 0; i < psx_state_section_count(); i++) {
    std::string err;
    ASSERT_EQ(apply(psx_state_section_at(i)->id, before[i], &err), 1) << err;
  }
  EXPECT_EQ(save_all(), before);
  EXPECT_EQ(memory_get_ram_ptr()[0x1000], 0x5Au);
  EXPECT_EQ(cpu.muldiv_ready, 99u);
  // The 777 cycles run after the save are gone again.
  EXPECT_EQ(psx_get_cycle_count(), 1234u);
}

TEST_F(CoreSections, ModMemoryIsEmptyUnusedAndKeepsItsHeaderInUse) {
  // The use counts are globals, so both arenas are set to empty before the empty case is checked.
  mod_memory_used = mod_gpu_dma_memory_used = 0;
  EXPECT_EQ(psx_mod_memory_snapshot_bytes(), 0u);
  EXPECT_EQ(save(PSX_STATE_ID_MOD_MEMORY).size(), 0u);

  const u32 a = psx_mod_memory_alloc(8, 4);
  ASSERT_EQ(a, 0x9F000000u);
  std::memcpy(mod_memory, "ABCDEFGH", 8);
  // A 16-byte header of four words plus the 8 bytes in use.
  ASSERT_EQ(psx_mod_memory_snapshot_bytes(), 24u);
  std::vector<u8> blob(24);
  psx_mod_memory_snapshot_write(blob.data());
  EXPECT_EQ(blob, save(PSX_STATE_ID_MOD_MEMORY));
  /* version 1, tag 0x00800000, 8 bytes used, none in the DMA arena, the bytes */
  EXPECT_EQ(word(blob, 0), 1u);
  EXPECT_EQ(word(blob, 4), 0x00800000u);
  EXPECT_EQ(word(blob, 8), 8u);
  EXPECT_EQ(word(blob, 12), 0u);
  EXPECT_EQ(std::string(blob.begin() + 16, blob.end()), "ABCDEFGH");

  mod_memory[0] = 'x';
  ASSERT_EQ(psx_mod_memory_snapshot_read(blob.data(), blob.size()), 1);
  EXPECT_EQ(mod_memory[0], 'A');
  std::vector<u8> other = blob;
  // Offset 8 is the low byte of the used-byte count, changed here from 8 to 4. Both the apply and
  // the separate validate call must refuse it.
  other[8] = 4;  // another run's layout
  std::string err;
  EXPECT_EQ(apply(PSX_STATE_ID_MOD_MEMORY, other, &err), 0);
  EXPECT_EQ(err, "mod_memory: mod memory layout");
  EXPECT_EQ(psx_mod_memory_snapshot_validate(other.data(), other.size()), 0);
  mod_memory_used = 0;
}

}  // namespace
