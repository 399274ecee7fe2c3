// The guest memory map: every width to RAM and its mirrors, scratchpad, ROM,
// expansion region 1 and unmapped space, plus the interrupt registers and
// cache isolation as the bus routes them.
#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/dirty_ram.h"
#include "core/memory_diag.h"
#include "core/psx_cyc_inline.h"
#include "core/psx_zero.h"
#include "core/state.h"
#include "core_fixture.h"

using Memory = CoreMachine;

// Exercises guest loads and stores through the bus functions, the inline stores of generated code
// and the host write functions, and checks where each one lands. Tests write through one path and
// read through another, either a different segment or width or a direct pointer to the storage, so
// that address mapping and byte order are both covered. Memory size, cache control, the isolation
// bit in SR and the store hooks are shared state that steers these paths; tests that switch RAM
// size or install a pass hook put it back before they end. The last tests need no machine and
// check the page-wise zero fill on plain host memory.
TEST_F(Memory, RamWidthsAreLittleEndianInEverySegment) {
  psx_write_word(0x00001000, 0x11223344);
  EXPECT_EQ(psx_read_word(0x80001000), 0x11223344u);
  EXPECT_EQ(psx_read_word(0xA0001000), 0x11223344u);
  EXPECT_EQ(psx_read_half(0x80001000) & 0xFFFF, 0x3344u);
  EXPECT_EQ(psx_read_half(0x80001002) & 0xFFFF, 0x1122u);
  EXPECT_EQ(psx_read_byte(0x80001003) & 0xFF, 0x11u);
  // The half replaces the upper two bytes, giving 0xBEEF3344, and the byte then replaces the
  // lowest, giving 0xBEEF335A.
  psx_write_half(0xA0001002, 0xBEEF);
  psx_write_byte(0x80001000, 0x5A);
  EXPECT_EQ(psx_read_word(0x1000), 0xBEEF335Au);
}

TEST_F(Memory, TwoMegabyteModeMirrorsRamFourTimes) {
  psx_write_word(0x80000010, 0xCAFEF00D);
  // The mask 0x1FFFFF drops address bits 21 and 22, so offsets 2 MB and 6 MB reach the same word
  // as offset 0x10.
  EXPECT_EQ(psx_read_word(0x80200010), 0xCAFEF00Du);
  EXPECT_EQ(psx_read_word(0x80600010), 0xCAFEF00Du);
  psx_write_word(0xA0400020, 7);
  EXPECT_EQ(psx_read_word(0x00000020), 7u);
}

TEST_F(Memory, EightMegabyteModeHasOneCopy) {
  // Mask and size describe the same setting and are changed together. With the larger mask bit 21
  // counts, so the two addresses below are different words.
  g_psx_mem.ram_mask = 0x7FFFFF;
  g_psx_mem.ram_size = 0x800000;
  psx_write_word(0x80000010, 1);
  psx_write_word(0x80200010, 2);
  EXPECT_EQ(psx_read_word(0x80000010), 1u);
  EXPECT_EQ(psx_read_word(0x80200010), 2u);
  // Restored by hand. The checks above are EXPECTs, which let the test go on to this point even
  // when they fail.
  g_psx_mem.ram_mask = 0x1FFFFF;
  g_psx_mem.ram_size = 0x200000;
}

TEST_F(Memory, ScratchpadHoldsOneKilobyte) {
  psx_write_word(0x1F8003FC, 0xA5A5A5A5);
  psx_write_byte(0x1F800000, 0x42);
  EXPECT_EQ(psx_read_word(0x9F8003FC), 0xA5A5A5A5u);
  EXPECT_EQ(psx_read_byte(0x1F800000) & 0xFF, 0x42u);
  EXPECT_EQ(memory_get_scratchpad_ptr()[0], 0x42u);
  // 0x1F800000 under the 2 MB mask would be RAM offset 0, so a scratchpad store wrongly sent to
  // RAM would be seen here.
  EXPECT_EQ(psx_read_word(0x80000000), 0u);  // not RAM
}

TEST_F(Memory, RomReadsItsImageAndIgnoresStores) {
  const std::string path = std::string(MORV_BINARY_DIR) + "/tests/memory_test_rom.bin";
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  for (u32 i = 0; i < PSX_BIOS_SIZE / 4; i++) {
    // Word i holds 0x1000 + i, so an address can be told from its value: offset 4 reads 0x1001,
    // and its upper half at offset 6 reads 0.
    u32 w = 0x1000u + i;
    std::fwrite(&w, 4, 1, f);
  }
  std::fclose(f);
  PsxError err{};
  ASSERT_EQ(memory_load_bios(path.c_str(), &err), 1) << err.text;
  EXPECT_EQ(psx_read_word(0xBFC00000), 0x1000u);
  EXPECT_EQ(psx_read_word(0x9FC00004), 0x1001u);
  EXPECT_EQ(psx_read_half(0xBFC00006) & 0xFFFF, 0u);
  EXPECT_EQ(psx_read_byte(0xBFC00004) & 0xFF, 0x01u);
  const u64 stores = g_memory_diag.guest_stores;
  psx_write_word(0xBFC00000, 0xFFFFFFFF);
  EXPECT_EQ(psx_read_word(0xBFC00000), 0x1000u);
  // The store changes nothing in ROM but is still counted as a guest store.
  EXPECT_EQ(g_memory_diag.guest_stores, stores + 1);
  // Additive checksum of the words 0x1000..0x1000+0x1FFFF.
  const u64 n = PSX_BIOS_SIZE / 4;
  // The sum is formed in 64 bits and then cut to 32: 0x20000000 + 0x1FFFF0000 = 0x21FFF0000, which
  // leaves 0x1FFF0000.
  EXPECT_EQ(memory_get_bios_checksum(), (u32)(n * 0x1000u + n * (n - 1) / 2));
}

TEST_F(Memory, ShortBiosFileIsRefusedWithItsSize) {
  const std::string path = std::string(MORV_BINARY_DIR) + "/tests/memory_test_short.bin";
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // One byte short of the required size, the closest miss from below.
  for (u32 i = 0; i < PSX_BIOS_SIZE - 1; i++) std::fputc(0, f);
  std::fclose(f);
  PsxError err{};
  ASSERT_EQ(memory_load_bios(path.c_str(), &err), 0);
  EXPECT_EQ(std::string(err.text), "FATAL: BIOS file " + path + " is 524287 bytes (expected 524288)\n");
  // Where memory_load_bios returns an error, memory_init ends the process, so it runs in a death
  // test's child. The message is matched as a regular expression, hence the escaped parentheses.
  EXPECT_EXIT(memory_init(path.c_str()), ::testing::ExitedWithCode(1), "is 524287 bytes \\(expected 524288\\)");
  EXPECT_EXIT(memory_init("/nonexistent/bios.bin"), ::testing::ExitedWithCode(1),
              "FATAL: cannot open BIOS file: /nonexistent/bios.bin");
}

TEST_F(Memory, UnmappedAndExpansionReads) {
  EXPECT_EQ(psx_read_word(0x1F000000), 0xFFFFFFFFu);
  // The comparison is unmasked: even a byte read of the empty expansion region gives all 32 bits
  // set. Unmapped addresses read 0 instead.
  EXPECT_EQ(psx_read_byte(0x9F000000), 0xFFFFFFFFu);
  EXPECT_EQ(psx_read_word(0x01000000), 0u);
  EXPECT_EQ(psx_read_word(0x1FA00000), 0u);
  EXPECT_EQ(psx_read_word(0xC0000000), 0u);
  psx_write_word(0x01000000, 5);
  EXPECT_EQ(psx_read_word(0x01000000), 0u);
}

TEST_F(Memory, EmbeddedProgramIsReadableInExpansionOne) {
  static const u8 image[8] = {'P', 'S', '-', 'X', ' ', 'E', 'X', 'E'};
  memory_set_embedded_exe(image, sizeof image);
  // The bytes 50 53 2D 58 read as a little-endian word.
  EXPECT_EQ(psx_read_word(PSX_EMBEDDED_EXE_BASE), 0x582D5350u);
  EXPECT_EQ(psx_read_byte(PSX_EMBEDDED_EXE_BASE + 7) & 0xFF, (u32)'E');
  // Right behind the 8-byte image the region reads as empty again.
  EXPECT_EQ(psx_read_word(PSX_EMBEDDED_EXE_BASE + 8), 0xFFFFFFFFu);
  // Takes the image out again; the region must then read as if none had been set.
  memory_set_embedded_exe(nullptr, 0);
  EXPECT_EQ(psx_read_word(PSX_EMBEDDED_EXE_BASE), 0xFFFFFFFFu);
}

TEST_F(Memory, CacheControlIsOnlyTheExactWord) {
  psx_write_word(0xFFFE0130, 0x1E988);
  EXPECT_EQ(psx_read_word(0xFFFE0130), 0x1E988u);
  EXPECT_EQ(psx_read_half(0xFFFE0130), 0u);
  EXPECT_EQ(memory_get_cache_ctrl(), 0x1E988u);
}

TEST_F(Memory, InterruptStatusAcknowledgesZeroBits) {
  for (u32 line = 0; line <= 10; line++) psx_irq_raise(line, line);
  EXPECT_EQ(psx_read_word(0x1F801070), 0x7FFu);
  psx_write_word(0x1F801070, 0xFFFFFFFF);
  EXPECT_EQ(interrupts_get_i_stat(), 0x7FFu);
  // The upper half holds no interrupt lines, so its zeros must not acknowledge anything in the
  // lower half.
  psx_write_half(0x1F801072, 0);
  EXPECT_EQ(interrupts_get_i_stat(), 0x7FFu);
  // Clears bit 0 alone, the VBlank line, and counts as one VBlank acknowledgement.
  psx_write_byte(0x1F801070, 0xFE);
  EXPECT_EQ(interrupts_get_i_stat(), 0x7FEu);
  EXPECT_EQ(g_memory_diag.vblank_acks, 1u);
  psx_write_word(0x1F801070, 0);
  EXPECT_EQ(interrupts_get_i_stat(), 0u);
}

TEST_F(Memory, InterruptMaskKeepsElevenBitsAndDrivesIp2) {
  psx_write_word(0x1F801074, 0xFFFFFFFF);
  EXPECT_EQ(psx_read_word(0x1F801074), 0x7FFu);
  psx_irq_raise(PSX_IRQ_CDROM, 0);
  EXPECT_TRUE(cpu.cop0[PSX_COP0_CAUSE] & 0x400u);
  psx_write_word(0x1F801074, 0);
  EXPECT_FALSE(cpu.cop0[PSX_COP0_CAUSE] & 0x400u);
  // Nothing is raised again here: the CD-ROM request stayed pending while masked, so enabling bit
  // 2 brings the Cause bit back at once.
  psx_write_byte(0x1F801074, 4);
  EXPECT_TRUE(cpu.cop0[PSX_COP0_CAUSE] & 0x400u);
  psx_write_byte(0x1F801075, 0x01);  // bit 8 only; bit 2 stays
  EXPECT_EQ(interrupts_get_i_mask(), 0x104u);
}

TEST_F(Memory, NarrowReadsOfWordOnlyDevicesAreOpen) {
  // Open reads give 0 on these device registers, unlike the all-ones of an empty expansion region.
  EXPECT_EQ(psx_read_byte(0x1F801814), 0u);
  EXPECT_EQ(psx_read_half(0x1F801814), 0u);
  EXPECT_EQ(psx_read_byte(0x1F801C00), 0u);
  EXPECT_EQ(psx_read_half(0x1F801800), 0u);
}

TEST_F(Memory, MemoryControlAndRamSizeRegistersReadBack) {
  psx_write_word(0x1F801008, 0x0013243F);
  EXPECT_EQ(psx_read_word(0x1F801008), 0x0013243Fu);
  // Replaces the second byte, 0x24, and leaves the other three.
  psx_write_byte(0x1F801009, 0xAA);
  EXPECT_EQ(psx_read_word(0x1F801008), 0x0013AA3Fu);
  psx_write_word(0x1F801060, 0x00000B88);
  EXPECT_EQ(psx_read_word(0x1F801060), 0xB88u);
  // Four bytes past the RAM size register nothing is stored, and the address reads 0.
  psx_write_word(0x1F801064, 1);
  EXPECT_EQ(psx_read_word(0x1F801064), 0u);
}

TEST_F(Memory, CacheIsolatedStoresNeverReachRam) {
  psx_write_word(0xFFFE0130, 0x80);  // scratchpad as the data cache
  // Bit 16 of SR isolates the cache: guest stores then stop reaching RAM.
  cpu.cop0[PSX_COP0_SR] = 0x10000;
  psx_write_word(0x80001000, 0x01020304);
  EXPECT_EQ(memory_get_ram_ptr()[0x1000], 0u);
  // Address 0x80001000 falls on scratchpad offset 0, since 0x1000 is a multiple of its 1 KB size.
  EXPECT_EQ(memory_get_scratchpad_ptr()[0], 4u);
  EXPECT_EQ(memory_get_scratchpad_ptr()[3], 1u);
  cpu.cop0[PSX_COP0_SR] = 0;
  // Isolation is off around this store. With 0x81 in cache control, the isolated store that
  // follows reaches neither RAM nor the scratchpad.
  psx_write_word(0xFFFE0130, 0x81);
  cpu.cop0[PSX_COP0_SR] = 0x10000;
  psx_write_word(0x80001000, 0xFFFFFFFF);
  EXPECT_EQ(memory_get_scratchpad_ptr()[0], 4u);
  // A host write lands in RAM although the guest's cache is still isolated.
  psx_host_write_word(0x80001000, 0x55);
  EXPECT_EQ(memory_get_ram_ptr()[0x1000], 0x55u);
}

// Data-cache mode (cache control bit 7 on, scratchpad bit 3 off) sends RAM
// loads off the fast path, whether cache control was stored by the guest or
// restored by a state load.
TEST_F(Memory, DataCacheModeLeavesTheFastLoadPathAfterAStoreAndAfterALoad) {
  const struct {
    u32 cache_ctrl;
    bool dcache;
  } kCases[] = {{0x00, false}, {0x80, true}, {0x88, false}, {0x08, false}, {0x1E980, true}, {0x1E988, false}};
  // Bit 7 alone turns the mode on, as in 0x80 and 0x1E980; bit 3 beside it turns it off again, as
  // in 0x88 and 0x1E988.
  for (const auto &c : kCases) {
    psx_write_word(0xFFFE0130, c.cache_ctrl);
    EXPECT_EQ(g_psx_cyc.hooked != 0, c.dcache) << std::hex << c.cache_ctrl;
  }
  const PsxStateSection *control = psx_state_section_by_id(PSX_STATE_ID_MEMORY_CONTROL);
  ASSERT_NE(control, nullptr);
  std::vector<u8> saved(psx_state_section_size(control));
  psx_write_word(0xFFFE0130, 0x80);
  ASSERT_EQ(psx_state_section_save(control, saved.data(), saved.size()), saved.size());
  // Leaves the mode after the save, so the hook seen below can only have been set by the apply.
  psx_write_word(0xFFFE0130, 0x88);
  ASSERT_EQ(g_psx_cyc.hooked, 0u);
  PsxError err{};
  ASSERT_EQ(psx_state_section_apply(control, saved.data(), saved.size(), &err), 1) << err.text;
  EXPECT_EQ(memory_get_cache_ctrl(), 0x80u);
  EXPECT_NE(g_psx_cyc.hooked, 0u);
  psx_write_word(0xFFFE0130, 0);
}

// A reset machine starts as a fresh one: a data-cache mode the last run left
// in cache control does not outlive it.
TEST_F(Memory, ResetClearsCacheControlAndLeavesDataCacheMode) {
  psx_write_word(0xFFFE0130, 0x1E980);
  ASSERT_NE(g_psx_cyc.hooked, 0u);
  memory_reset();
  EXPECT_EQ(memory_get_cache_ctrl(), 0u);
  EXPECT_EQ(g_psx_cyc.hooked, 0u);
}

TEST_F(Memory, MisalignedHostAccessesAtTheEndOfStorageStayInside) {
  g_psx_mem.ram_mask = 0x7FFFFF;
  g_psx_mem.ram_size = 0x800000;
  memory_get_ram_ptr()[0] = 0xAB;
  memory_get_ram_ptr()[0x7FFFFF] = 0xCD;
  // The low byte comes from the last RAM byte and the next from offset 0, so the access wraps
  // instead of running past the storage: CD, AB, 0, 0.
  EXPECT_EQ(psx_read_word(0x807FFFFF), 0x0000ABCDu);
  psx_host_write_half(0x807FFFFF, 0x1234);
  EXPECT_EQ(memory_get_ram_ptr()[0x7FFFFF], 0x34u);
  EXPECT_EQ(memory_get_ram_ptr()[0], 0x12u);
  g_psx_mem.ram_mask = 0x1FFFFF;
  g_psx_mem.ram_size = 0x200000;
  memory_get_scratchpad_ptr()[0x3FF] = 0x77;
  EXPECT_EQ(psx_read_word(0x1F8003FF) & 0xFF, 0x77u);
  // Four bytes from offset 0x3FE: DD and CC end the scratchpad, BB and AA wrap round to offsets 0
  // and 1.
  psx_host_write_word(0x1F8003FE, 0xAABBCCDD);
  EXPECT_EQ(memory_get_scratchpad_ptr()[0x3FF], 0xCCu);
  EXPECT_EQ(memory_get_scratchpad_ptr()[1], 0xAAu);
  // The ROM wraps in the same way: its last half forms the low part and its first half the high
  // part.
  EXPECT_EQ(psx_read_word(0xBFC7FFFE), psx_read_half(0xBFC7FFFE) | (psx_read_half(0xBFC00000) << 16));
}

TEST_F(Memory, TtyPortPrintsCompletedLines) {
  testing::internal::CaptureStderr();
  // The line is printed with a prefix and without the carriage return.
  for (const char *p = "PASS mem\r\n"; *p; p++) psx_write_byte(PSX_TTY_PORT, (u8)*p);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "tty: PASS mem\n");
}

namespace {
// The callback has no user argument, so what it saw is kept in globals.
u32 g_fake_address, g_fake_value, g_fake_calls;
void fake_write(u32 address, u32 value) {
  g_fake_address = address;
  g_fake_value = value;
  g_fake_calls++;
}
}  // namespace

// The stores of generated code: each width lands as the bus would land it
// (low bytes only, the store counted), a low kernel page still gets its
// code-write note, an isolated cache keeps RAM unchanged, and a record bound
// to other callbacks gets the full register value.
TEST_F(Memory, GeneratedCodeStoresLandAsTheBusLandsThem) {
  const u64 stores = g_memory_diag.guest_stores;
  // The three stores use three different segments. The half leaves BEEF at offset 4 and the byte
  // 5A at offset 7, so the second word reads 0x5A00BEEF, with the upper register bits dropped.
  psx_cyc_store_word(&cpu, 0x80020000u, 0x11223344u);
  psx_cyc_store_half(&cpu, 0xA0020004u, 0xFFFFBEEFu);
  psx_cyc_store_byte(&cpu, 0x00020007u, 0xFFFFFF5Au);
  EXPECT_EQ(psx_read_word(0x80020000u), 0x11223344u);
  EXPECT_EQ(psx_read_word(0x80020004u), 0x5A00BEEFu);
  EXPECT_EQ(g_memory_diag.guest_stores, stores + 3);

  // The page must be clean at first, or the check after the store would say nothing.
  EXPECT_EQ(dirty_ram_is_dirty(0x80003000u), 0);
  psx_cyc_store_word(&cpu, 0x80003000u, 0x1u);  // below 0x10000: the page turns dirty
  EXPECT_EQ(dirty_ram_is_dirty(0x80003000u), 1);
  EXPECT_EQ(psx_read_word(0x80003000u), 1u);

  cpu.cop0[PSX_COP0_SR] = 0x10000u;  // cache isolated
  psx_cyc_store_word(&cpu, 0x80020000u, 0u);
  cpu.cop0[PSX_COP0_SR] = 0;
  EXPECT_EQ(psx_read_word(0x80020000u), 0x11223344u);

  // With another callback in the record, the inline store has to call it and keep its hands off
  // RAM. The value arrives uncut, as 0xABCD1234 and not 0x1234.
  cpu.write_half = fake_write;
  psx_cyc_store_half(&cpu, 0x80020000u, 0xABCD1234u);
  EXPECT_EQ(g_fake_calls, 1u);
  EXPECT_EQ(g_fake_address, 0x80020000u);
  EXPECT_EQ(g_fake_value, 0xABCD1234u);
  EXPECT_EQ(psx_read_word(0x80020000u), 0x11223344u);
}

namespace {
// Width is in bytes, and isolated is 1 when the store was made with the cache isolated.
struct PassStore {
  u32 address, value;
  int width, isolated;
};
std::vector<PassStore> s_pass_stores;
void record_pass_store(u32 address, u32 value, int width, int isolated) {
  s_pass_stores.push_back({address, value, width, isolated});
}
// Does no work; it merely has to be a non-null hook, which takes stores off the RAM fast path.
void settle_nothing() {}
}  // namespace

// While a render pass runs (time frozen, the store hook set and the cycle
// flush hook keeping stores off the RAM fast path), every store entry point
// hands its store to the pass and nothing else happens; an isolated cache
// takes its store first, as it always does.
TEST_F(Memory, StoresDuringARenderPassGoToThePass) {
  psx_write_word(0x80001000u, 0x11111111u);
  CycleFreezeCheckpoint freeze{};
  ASSERT_EQ(psx_cycle_freeze_begin(&freeze, 0, nullptr), 1);
  g_psx_mem.overlay_flush_pending_cycles = settle_nothing;
  memory_set_pass_store(record_pass_store);
  s_pass_stores.clear();
  const u64 stores = g_memory_diag.guest_stores;
  // One store from each kind of entry point, to RAM, a device register and the scratchpad, and
  // last one with the cache isolated.
  psx_write_word(0x80001000u, 0x22222222u);
  psx_cyc_store_word(&cpu, 0x80001000u, 0x33333333u);
  psx_host_write_half(0x1F801C00u, 0x1234u);
  psx_write_byte(0x1F800004u, 0x56u);
  cpu.cop0[PSX_COP0_SR] = 0x10000;
  psx_write_word(0x80001000u, 0x44444444u);
  cpu.cop0[PSX_COP0_SR] = 0;
  // The hooks and the freeze are undone before the first ASSERT, so a failed check cannot leave
  // them in force for later tests.
  memory_set_pass_store(nullptr);
  g_psx_mem.overlay_flush_pending_cycles = nullptr;
  psx_cycle_freeze_end(&freeze);
  // Must be fatal, because the loop below indexes five entries.
  ASSERT_EQ(s_pass_stores.size(), 5u);
  const PassStore want[] = {{0x80001000u, 0x22222222u, 4, 0},
                            {0x80001000u, 0x33333333u, 4, 0},
                            {0x1F801C00u, 0x1234u, 2, 0},
                            {0x1F800004u, 0x56u, 1, 0},
                            {0x80001000u, 0x44444444u, 4, 1}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(s_pass_stores[i].address, want[i].address) << i;
    EXPECT_EQ(s_pass_stores[i].value, want[i].value) << i;
    EXPECT_EQ(s_pass_stores[i].width, want[i].width) << i;
    EXPECT_EQ(s_pass_stores[i].isolated, want[i].isolated) << i;
  }
  EXPECT_EQ(psx_read_word(0x80001000u), 0x11111111u);
  // Stores handed to the pass are not counted as guest stores.
  EXPECT_EQ(g_memory_diag.guest_stores, stores);
  // Afterwards stores take their normal paths again.
  psx_write_word(0x80001000u, 0x55555555u);
  EXPECT_EQ(psx_read_word(0x80001000u), 0x55555555u);
}

TEST_F(Memory, ResetClearsEveryWrittenRamWord) {
  // The first and last word of 2 MB, the two words on either side of a 4096-byte page boundary,
  // and one in the middle.
  const u32 addrs[] = {0x00000000, 0x00000FFC, 0x00001000, 0x0012345C, 0x001FFFFC};
  for (u32 a : addrs) psx_write_word(0x80000000u | a, 0xDEADBEEF);
  memory_reset();
  for (u32 a : addrs) EXPECT_EQ(psx_read_word(0x80000000u | a), 0u) << std::hex << a;
}

namespace {
// Page alignment makes the offsets in the table true page positions, so each case hits the whole
// or partial pages it names.
alignas(4096) unsigned char s_zero_area[5 * 4096];
}

TEST(ZeroFill, ClearsExactlyTheRangeWhateverItsAlignment) {
  struct Case {
    size_t off, len;
  } const cases[] = {
      {0, 0},              // nothing
      {100, 200},          // inside one page
      {4096, 2 * 4096},    // whole pages only
      {4000, 3 * 4096},    // partial pages at both ends
      {4095, 4096 + 2},    // one byte of each edge page around a whole page
      {0, sizeof s_zero_area},
  };
  for (const Case &c : cases) {
    std::memset(s_zero_area, 0xA5, sizeof s_zero_area);
    psx_zero_fill(s_zero_area + c.off, c.len);
    // Wrong bytes are counted over the whole area, so clearing too much fails just like clearing
    // too little. A single count also keeps a failure from printing thousands of lines.
    size_t wrong = 0;
    for (size_t i = 0; i < sizeof s_zero_area; i++) {
      const bool inside = i >= c.off && i < c.off + c.len;
      if (s_zero_area[i] != (inside ? 0 : 0xA5)) wrong++;
    }
    EXPECT_EQ(wrong, 0u) << "offset " << c.off << " length " << c.len;
  }
}

TEST(ZeroFill, UntouchedPagesAreTheOnesNeverReadOrWritten) {
  const size_t page = psx_zero_page_size();
  void *map = mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  // Volatile keeps the compiler from dropping accesses whose one purpose is to touch a page.
  volatile unsigned char *p = static_cast<unsigned char *>(map);
  p[page + 7] = 1;               // page 1 written
  EXPECT_EQ(p[2 * page + 9], 0);  // page 2 read
  // Filled with 9, which is neither answer, so an entry the call leaves unwritten would be
  // noticed.
  unsigned char never[4] = {9, 9, 9, 9};
  ASSERT_EQ(psx_zero_pages_untouched(map, 4, never), 1);
  // 1 marks an untouched page. Reading page 2 was enough to make it count as touched.
  EXPECT_EQ(std::vector<int>(never, never + 4), (std::vector<int>{1, 0, 0, 1}));
  /* A cleared page goes back to the kernel: untouched again. */
  psx_zero_fill(static_cast<unsigned char *>(map) + page, page);
  ASSERT_EQ(psx_zero_pages_untouched(map, 4, never), 1);
  // Page 1 changes back to untouched, while page 2, which was not cleared, stays as it was.
  EXPECT_EQ(std::vector<int>(never, never + 4), (std::vector<int>{1, 1, 0, 1}));
  munmap(map, 4 * page);
}
