// Guest RAM size mode, the mod arenas, instruction fetch bounds and the store
// filters, against the console's memory map: 2 MiB of RAM mirrored four times
// in the first 8 MiB of each segment, the BIOS ROM at 0x1FC00000, nothing
// to fetch anywhere else.
#include <cstdio>
#include <vector>

#include "core/fntrace.h"
#include "core/interpreter.h"
#include "core/memory.h"
#include "core/psx_generated.h"
#include "core/psx_ram_arenas.h"
#include "core/psx_store_filter.h"
#include "core_fixture.h"


namespace {
struct RamMode : CoreMachine {
  void TearDown() override {
    psx_mod_set_main_ram_8mb(0);
    memory_reset();
    fntrace_reset();
    CoreMachine::TearDown();
  }
  void boot_with_8mb(bool on) {
    psx_mod_set_main_ram_8mb(on ? 1 : 0);
    CoreMachine::SetUp();
  }
};

constexpr u32 kBeqToNext = 0x10000000u;   // beq zero, zero, +0: taken, to pc + 4
constexpr u32 kAddiuT0Five = 0x24080005u;  // addiu t0, zero, 5

TEST_F(RamMode, RequestTakesEffectAtTheNextReset) {
  EXPECT_EQ(g_psx_mem.ram_size, 0x200000u);
  psx_mod_set_main_ram_8mb(1);
  EXPECT_EQ(g_psx_mem.ram_size, 0x200000u);
  EXPECT_EQ(psx_ram_8mb_active(), 0);
  memory_reset();
  EXPECT_EQ(g_psx_mem.ram_size, 0x800000u);
  EXPECT_EQ(g_psx_mem.ram_mask, 0x7FFFFFu);
  EXPECT_EQ(psx_ram_8mb_active(), 1);
}

TEST_F(RamMode, TwoMegabytesMirrorFourTimes) {
  psx_write_word(0x80600010u, 0xCAFEF00Du);
  EXPECT_EQ(psx_read_word(0x80000010u), 0xCAFEF00Du);
  EXPECT_EQ(psx_read_word(0x00200010u), 0xCAFEF00Du);
  EXPECT_EQ(psx_read_word(0xA0400010u), 0xCAFEF00Du);
}

TEST_F(RamMode, EightMegabytesAreDistinct) {
  boot_with_8mb(true);
  psx_write_word(0x80600010u, 0xCAFEF00Du);
  psx_write_word(0x80000010u, 0x12345678u);
  EXPECT_EQ(psx_read_word(0x80600010u), 0xCAFEF00Du);
  EXPECT_EQ(psx_read_word(0xA0600010u), 0xCAFEF00Du);
  EXPECT_EQ(psx_read_word(0x80200010u), 0u);
  EXPECT_EQ(psx_read_word(0x80000010u), 0x12345678u);
}

TEST_F(RamMode, GpuDmaListAddressesResolveIntoTheArenaOnlyWhereItIsUsed) {
  EXPECT_EQ(psx_mod_gpu_dma_memory_alloc(4, 4), 0x80800000u);
  EXPECT_EQ(psx_mod_gpu_dma_resolve_address(0x80800004u), 0x000004u);  // beyond the used part: RAM
  EXPECT_EQ(psx_mod_gpu_dma_memory_alloc(4, 4), 0x80800004u);
  EXPECT_EQ(psx_mod_gpu_dma_resolve_address(0x80800004u), 0x800004u);
  EXPECT_EQ(psx_mod_gpu_dma_resolve_address(0x80100008u), 0x100008u);
}

TEST_F(RamMode, ModArenaIsGuestMemory) {
  const u32 a = psx_mod_memory_alloc(16, 16);
  ASSERT_EQ(a, 0x9F000000u);
  psx_write_word(a + 4, 0x0BADBEEFu);
  EXPECT_EQ(psx_read_word(a + 4), 0x0BADBEEFu);
  EXPECT_EQ(psx_mod_memory_alloc(PSX_MOD_MEMORY_SIZE, 4), 0u);  // does not fit any more
}

/* A branch in the last word of RAM: its delay slot is the first word past it. */
TEST_F(RamMode, DelaySlotPastTwoMegabytesIsFetchedFromTheMirror) {
  psx_write_word(0x80000000u, kAddiuT0Five);
  u32 next = 0;
  EXPECT_EQ(exec_one_fetched(&cpu, 0x801FFFFCu, kBeqToNext, &next), 1);
  EXPECT_EQ(cpu.gpr[8], 5u);
  EXPECT_EQ(cpu.pc, 0x80200000u);
}

TEST_F(RamMode, DelaySlotPastEightMegabytesIsAnAddressError) {
  boot_with_8mb(true);
  psx_write_word(0x80000000u, kAddiuT0Five);
  cpu.cop0[PSX_COP0_SR] = 0x00000001u;  // interrupts on, kernel mode, BEV clear
  u32 next = 0;
  EXPECT_EQ(exec_one_fetched(&cpu, 0x807FFFFCu, kBeqToNext, &next), 1);
  EXPECT_EQ(cpu.gpr[8], 0u);                           // the slot never ran
  EXPECT_EQ(cpu.cop0[8], 0x80800000u);                 // BadVAddr: the slot's address
  EXPECT_EQ(cpu.cop0[PSX_COP0_EPC], 0x807FFFFCu);      // the branch, with BD set
  EXPECT_EQ(cpu.cop0[PSX_COP0_CAUSE], 0x80000010u);    // BD, code 4 (address error on fetch)
  EXPECT_EQ(cpu.cop0[PSX_COP0_SR] & 0x3Fu, 0x04u);     // mode bits pushed
  EXPECT_EQ(cpu.pc, 0x80000080u);
}

TEST_F(RamMode, FetchReadsRamAndRomOnly) {
  const std::string path = "rom.bin";
  std::vector<u8> rom(512 * 1024, 0);
  rom[0x100] = 0x21;
  rom[0x101] = 0x43;
  rom[0x102] = 0x65;
  rom[0x103] = 0x87;
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(rom.data(), 1, rom.size(), f);
  std::fclose(f);
  PsxError err{};
  ASSERT_EQ(memory_load_bios(path.c_str(), &err), 1) << err.text;
  psx_write_word(0x00000040u, 0x01020304u);
  struct Case {
    u32 address;
    int fetched;
    u32 word;
  };
  const Case cases[] = {
      {0xBFC00100u, 1, 0x87654321u}, {0x9FC00100u, 1, 0x87654321u}, {0x80200040u, 1, 0x01020304u},
      {0xA0000040u, 1, 0x01020304u}, {0x1F000000u, 0, 0},          {0x1F801000u, 0, 0},
      {0x1F800000u, 0, 0},           {0x80000042u, 0, 0},          {0xFFFE0130u, 0, 0},
  };
  for (const Case &c : cases) {
    u32 w = 0;
    EXPECT_EQ(psx_interp_fetch(c.address, &w), c.fetched) << std::hex << c.address;
    if (c.fetched) {
      EXPECT_EQ(w, c.word) << std::hex << c.address;
    }
  }
}

/* The low-RAM guard drops the listed code's 32-bit stores to RAM word 0 once
   the game runs; other code, other widths and the boot keep storing. */
TEST_F(RamMode, LowRamStoreOfAListedPcIsDroppedAfterGameStart) {
  PsxStoreFilterSettings s = *psx_store_filter_settings();
  s.low_ram_drop_pcs[0] = 0x80012434u;
  s.low_ram_drop_count = 1;
  psx_store_filter_configure(&s);
  g_cpu_where.last_store_pc = 0x80012434u;
  psx_write_word(0x80000000u, 0x11111111u);
  EXPECT_EQ(psx_read_word(0x80000000u), 0x11111111u);  // before the game starts
  fntrace_mark_game_started(&cpu);
  g_cpu_where.last_store_pc = 0x80012438u;
  psx_write_word(0x80000000u, 0x22222222u);
  EXPECT_EQ(psx_read_word(0x80000000u), 0x22222222u);  // other code stores
  g_cpu_where.last_store_pc = 0x80012434u;
  psx_write_word(0x80000000u, 0x33333333u);
  EXPECT_EQ(psx_read_word(0x80000000u), 0x22222222u);  // dropped
  psx_write_word(0x00200000u, 0x44444444u);
  EXPECT_EQ(psx_read_word(0x80000000u), 0x22222222u);  // through a mirror too
  psx_write_word(0x80000004u, 0x55555555u);
  EXPECT_EQ(psx_read_word(0x80000004u), 0x55555555u);  // only word 0
}

TEST_F(RamMode, TracedWordKeepsOldAndNewValues) {
  PsxStoreFilterSettings s = *psx_store_filter_settings();
  s.traced_store_addr = 0x00079D44u;
  psx_store_filter_configure(&s);
  const u64 seq0 = g_psx_store_filter.d44_seq;
  g_cpu_where.last_store_pc = 0x80020000u;
  psx_write_word(0x80079D44u, 0xAAAA0001u);
  g_cpu_where.last_store_pc = 0x80020004u;
  psx_write_word(0xA0079D44u, 0xAAAA0002u);
  psx_write_word(0x80079D48u, 0xAAAA0003u);  // another word: not traced
  ASSERT_EQ(g_psx_store_filter.d44_seq, seq0 + 2);
  const PsxTracedStoreEntry &a = g_psx_store_filter.d44_ring[seq0 % PSX_TRACED_STORE_RING];
  const PsxTracedStoreEntry &b = g_psx_store_filter.d44_ring[(seq0 + 1) % PSX_TRACED_STORE_RING];
  EXPECT_EQ(a.old_value, 0u);
  EXPECT_EQ(a.new_value, 0xAAAA0001u);
  EXPECT_EQ(a.store_pc, 0x80020000u);
  EXPECT_EQ(b.old_value, 0xAAAA0001u);
  EXPECT_EQ(b.new_value, 0xAAAA0002u);
  EXPECT_EQ(b.store_pc, 0x80020004u);
}
}  // namespace
