// Lockstep shadow: compiled code recorded through the bus and replayed under
// the interpreter from the CPU record of its entry. A compiled function that
// does what its RAM code says agrees; one planted to differ is reported with
// the kind and place of the first divergence.
#include <string>

#include "core/dirty_ram.h"
#include "core/dirty_ram_dispatch.h"
#include "core/psx_bios_backend.h"
#include "core/psx_lockstep.h"
#include "core_fixture.h"

namespace {
/* RAM code of the function at 0x80010000:
     lw    v0, 0x100(a0)
     nop
     addiu v0, v0, 1
     sw    v0, 0x104(a0)
     jr    ra
     nop                                                                    */
const u32 kCode[] = {0x8C820100u, 0x00000000u, 0x24420001u, 0xAC820104u, 0x03E00008u, 0x00000000u};
constexpr u32 kEntry = 0x80010000u, kData = 0x80020000u, kReturn = 0x80010400u;

/* What the generator would have made of it, and two planted mistakes. */
int g_variant;
void compiled_fn(CPUState *ctx) {
  const u32 v = psx_read_word(ctx->gpr[4] + 0x100);
  ctx->gpr[2] = v + (g_variant == 1 ? 2u : 1u);              // 1: adds 2
  psx_write_word(ctx->gpr[4] + (g_variant == 2 ? 0x108u : 0x104u), v + 1);  // 2: stores elsewhere
  ctx->pc = 0;
}

const PsxGameCodeRange kRanges[1] = {{kEntry, sizeof kCode}};
const PsxGameDispatchEntry kEntries[1] = {{kEntry, 0, 0, 1, compiled_fn}};
u16 kIndex[0x10];

struct Lockstep : CoreMachine {
  PsxGameTables tables{};
  void SetUp() override {
    CoreMachine::SetUp();
    for (u16 &v : kIndex) v = 0;
    kIndex[0] = 1;
    tables = PsxGameTables{kIndex, 0x10, kEntry, kEntries, 1, kRanges, 1, 0x10000, 0x90000, kEntry};
    psx_game_tables_override(&tables);
    for (u32 i = 0; i < sizeof kCode / 4; i++) psx_write_word(kEntry + 4 * i, kCode[i]);
    dirty_ram_register_text_image(0x10000, memory_get_ram_ptr() + 0x10000, 0x1000);
    psx_write_word(kData + 0x100, 41);
    cpu.gpr[4] = kData;
    cpu.gpr[29] = 0x801FFF00u;
    cpu.gpr[31] = kReturn;
    ls_func_set_record_only(0);
    ls_func_set_window(0, 0xFFFFFFFFu);
  }
  void TearDown() override {
    ls_func_set_window(0, 0);
    psx_game_tables_override(nullptr);
    g_variant = 0;
    CoreMachine::TearDown();
  }
  std::string run(int variant) {
    g_variant = variant;
    EXPECT_EQ(dirty_ram_dispatch(&cpu, kEntry, 0), 1);
    char buf[1024];
    ls_get_func_json(buf, sizeof buf);
    return buf;
  }
};

TEST_F(Lockstep, FaithfulCompiledCodeAgreesWithTheInterpreter) {
  const std::string j = run(0);
  EXPECT_NE(j.find("\"found\":0"), std::string::npos) << j;
  EXPECT_NE(j.find("\"compared\":1"), std::string::npos) << j;
  EXPECT_EQ(cpu.gpr[2], 42u);
  EXPECT_EQ(psx_read_word(kData + 0x104), 42u);  // the replay stored nothing itself
  EXPECT_EQ(g_ls_mode, 0);
  EXPECT_EQ(g_ls_replay_active, 0);
}

TEST_F(Lockstep, PlantedRegisterDivergenceIsNamed) {
  const std::string j = run(1);
  EXPECT_NE(j.find("\"found\":1"), std::string::npos) << j;
  EXPECT_NE(j.find("\"kind\":\"gpr\""), std::string::npos) << j;
  EXPECT_NE(j.find("\"reg\":2"), std::string::npos) << j;
  EXPECT_NE(j.find("\"expected\":\"0x0000002B\""), std::string::npos) << j;  // compiled: 41 + 2
  EXPECT_NE(j.find("\"actual\":\"0x0000002A\""), std::string::npos) << j;    // interpreter: 41 + 1
  EXPECT_NE(j.find("\"entry\":\"0x80010000\""), std::string::npos) << j;
}

TEST_F(Lockstep, PlantedStoreAddressDivergenceIsNamed) {
  const std::string j = run(2);
  EXPECT_NE(j.find("\"kind\":\"write-addr\""), std::string::npos) << j;
  EXPECT_NE(j.find("\"pc\":\"0x8001000C\""), std::string::npos) << j;    // the SW
  EXPECT_NE(j.find("\"addr\":\"0x80020104\""), std::string::npos) << j;  // where the interpreter stored
  EXPECT_NE(j.find("\"expected\":\"0x80020108\""), std::string::npos) << j;
  EXPECT_EQ(psx_read_word(kData + 0x104), 0u);
  EXPECT_EQ(psx_read_word(kData + 0x108), 42u);  // only the compiled run reached memory
}

TEST_F(Lockstep, OwnerReplayAnswersReadsFromTheTrace) {
  ASSERT_EQ(ls_shadow_record_begin(), 1);
  EXPECT_EQ(psx_read_word(kData + 0x100), 41u);
  psx_write_word(kData + 0x104, 7);
  u32 count = 0;
  int saw = 1;
  ASSERT_EQ(ls_shadow_record_end(&count, &saw), 1);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(saw, 0);
  psx_write_word(kData + 0x100, 99);  // memory changes; the replay still sees 41
  ASSERT_EQ(ls_shadow_replay_begin(), 1);
  EXPECT_EQ(psx_read_word(kData + 0x100), 41u);
  psx_write_word(kData + 0x104, 8);  // compared, not stored
  u32 index = 0, kind = 0, pc = 0, addr = 0, expected = 0, actual = 0;
  EXPECT_EQ(ls_shadow_replay_end(&index, &kind, &pc, &addr, &expected, &actual), 0);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(kind, (u32)PSX_LS_MISMATCH_WRITE_VALUE);
  EXPECT_EQ(expected, 7u);
  EXPECT_EQ(actual, 8u);
  EXPECT_EQ(psx_read_word(kData + 0x104), 7u);
}
}  // namespace
