// The interpreter's decoded instructions: what a record holds for a word,
// and that a run executes what RAM holds whoever changed a word that was
// already decoded (a store of the same block, a store from outside, a host
// pointer, a loader's write, DMA).
#include <cstring>
#include <functional>

#include "../core_fixture.h"
#include "core/dirty_ram.h"
#include "core/dirty_ram_engine.h"
#include "core/interp_cache.h"
#include "core/interpreter.h"
#include "devices/dma.h"

namespace {
constexpr u32 kCode = 0x800A0000u; /* above the overlay floor: interpreted RAM */

/* Encodings worked from the instruction formats. */
constexpr u32 kLuiT0 = 0x3C08800Au;     /* lui   t0, 0x800A */
constexpr u32 kLwT1 = 0x8D090100u;      /* lw    t1, 0x100(t0) */
constexpr u32 kSwT1At14 = 0xAD090014u;  /* sw    t1, 0x14(t0) */
constexpr u32 kV0Is1 = 0x24020001u;     /* addiu v0, zero, 1 */
constexpr u32 kV0Is2 = 0x24020002u;     /* addiu v0, zero, 2 */
constexpr u32 kV0Is5 = 0x24020005u;     /* addiu v0, zero, 5 */

struct InterpCache : CoreMachine {
  void SetUp() override {
    CoreMachine::SetUp();
    dirty_ram_reset_for_boot();
    dma_init();
  }
  void code(u32 address, std::initializer_list<u32> words) {
    for (u32 w : words) {
      psx_write_word(address, w);
      address += 4;
    }
  }
  /* Runs from pc until the sequential path reaches stop. */
  InterpRun run(u32 pc, u32 stop) {
    cpu.gpr[2] = 0;
    InterpRun r{};
    r.pc = pc;
    r.stop_pc = stop;
    psx_interp_run(&cpu, &r);
    return r;
  }
};

TEST(InterpDecode, AllZeroRecordIsTheDecodeOfAllOnes) {
  InterpOp op, zero;
  std::memset(&zero, 0, sizeof zero);
  interp_decode(0xFFFFFFFFu, &op);
  EXPECT_EQ(std::memcmp(&op, &zero, sizeof op), 0);
}

TEST(InterpDecode, RecordsHoldHandlerOperandsAndLoadFacts) {
  struct Case {
    const char *name;
    u32 word;
    u8 handler, kind, link;
    u32 imm, step_mask, hold_mask, keep_mask, flags;
  };
  const u32 t0 = 1u << 8, t1 = 1u << 9, v0 = 1u << 2;
  const Case cases[] = {
      {"lw t1, 0x100(t0)", kLwT1, INTERP_H_LW, INTERP_KIND_PLAIN, 0, 0x100, 0, t0, t0, 0},
      /* LWL merges into its destination: it sees that register's pending load. */
      {"lwl t1, 1(t1)", 0x89290001u, INTERP_H_LWL, INTERP_KIND_PLAIN, 0, 1, 0, 0, 0, 0},
      {"jalr v0, t0", 0x01001009u, INTERP_H_JR, INTERP_KIND_TRANSFER, 2, 0, t0 | v0, t0, t0, 0},
      {"bltzal t0, -4", 0x0510FFFFu, INTERP_H_BLTZ, INTERP_KIND_TRANSFER, 31, 0xFFFFFFFCu, t0 | 1u << 31, t0, t0, 0},
      {"bgez t0, +8", 0x05010002u, INTERP_H_BGEZ, INTERP_KIND_TRANSFER, 0, 8, t0, t0, t0, 0},
      {"syscall", 0x0000000Cu, INTERP_H_SYSCALL, INTERP_KIND_TRAP, 0, 0, 0, 0, 0, INTERP_F_BLOCK_AFTER},
      /* A result into r0 only steps, but still ends the named shadows. */
      {"addu zero, t0, t1", 0x01090021u, INTERP_H_NOP, INTERP_KIND_PLAIN, 0, 0, t0 | t1 | 1u, t0 | t1, t0 | t1, 0},
      {"mtc0 t0, SR", 0x40886000u, INTERP_H_COP0, INTERP_KIND_PLAIN, 0, 0x6000, 0, t0, t0, INTERP_F_BLOCK_AFTER},
      {"lui t0, 0x800A", kLuiT0, INTERP_H_LUI, INTERP_KIND_PLAIN, 0, 0x800A0000u, t0, 0, 0, 0},
      {"andi v0, v0, 0x8000", 0x30428000u, INTERP_H_ANDI, INTERP_KIND_PLAIN, 0, 0x8000, v0, v0, 0, 0},
      {"j 0x80010000", 0x08004000u, INTERP_H_J, INTERP_KIND_TRANSFER, 0, 0x4000, 0, 0, 0, 0},
      {"jal 0x80010000", 0x0C004000u, INTERP_H_J, INTERP_KIND_TRANSFER, 31, 0x4000, 1u << 31, 0, 0, 0},
      {"break 0x12345", 0x0048D14Du, INTERP_H_BREAK, INTERP_KIND_TRAP, 0, 0x12345, 0, 0, 0, 0},
      {"reserved (SPECIAL 0x3F)", 0x0000003Fu, INTERP_H_INVALID, INTERP_KIND_INVALID, 0, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    InterpOp op;
    interp_decode(c.word, &op);
    EXPECT_EQ(op.tag, ~c.word) << c.name;
    EXPECT_EQ(op.handler, c.handler) << c.name;
    EXPECT_EQ(op.kind, c.kind) << c.name;
    EXPECT_EQ(op.link, c.link) << c.name;
    EXPECT_EQ(op.imm, c.imm) << c.name;
    EXPECT_EQ(op.step_mask, c.step_mask) << c.name;
    EXPECT_EQ(op.hold_mask, c.hold_mask) << c.name;
    EXPECT_EQ(op.keep_mask, c.keep_mask) << c.name;
    EXPECT_EQ(op.flags, c.flags) << c.name;
  }
}

/* lui t0; lw t1, 0x100(t0); nop; sw t1, 0x14(t0); nop; addiu v0, ... at +0x14. */
TEST_F(InterpCache, StoreInTheSameBlockRewritesAnInstructionAlreadyDecoded) {
  code(kCode, {kLuiT0, kLwT1, 0, kSwT1At14, 0, kV0Is1});
  psx_write_word(kCode + 0x100, kV0Is1);
  run(kCode, kCode + 0x18);
  ASSERT_EQ(cpu.gpr[2], 1u);
  const u64 decodes = g_interp_cache.decodes;
  psx_write_word(kCode + 0x100, kV0Is2);
  const InterpRun r = run(kCode, kCode + 0x18);
  EXPECT_EQ(r.exit, PSX_INTERP_EXIT_SEQUENTIAL);
  EXPECT_EQ(r.count, 6u);
  EXPECT_EQ(cpu.gpr[2], 2u);
  EXPECT_EQ(g_interp_cache.decodes, decodes + 1);  // only the rewritten word
}

/* A loop whose store replaces its own body after the first pass:
     lui t0; addiu t2, zero, 3
   loop:
     lw t1, 0x100(t0); addiu t2, t2, -1; addiu v0, v0, 1 (body, +0x10)
     sw t1, 0x10(t0); bne t2, zero, loop; nop                            */
TEST_F(InterpCache, LoopSeesItsOwnRewrittenBodyOnTheNextPass) {
  code(kCode, {kLuiT0, 0x240A0003u, kLwT1, 0x254AFFFFu, 0x24420001u, 0xAD090010u, 0x1540FFFBu, 0});
  psx_write_word(kCode + 0x100, 0x24420010u); /* addiu v0, v0, 16 */
  const InterpRun r = run(kCode, kCode + 0x20);
  EXPECT_EQ(r.pc, kCode + 0x20);
  EXPECT_EQ(cpu.gpr[2], 1u + 16u + 16u);
  EXPECT_EQ(cpu.gpr[10], 0u);
  EXPECT_EQ(r.count, 2u + 3u * 6u);
}

/* Writers from outside a run change a decoded word: the next run executes
   the new one, seen through any view of the word. */
TEST_F(InterpCache, WordsChangedFromOutsideARunAreExecutedAsChanged) {
  struct Writer {
    const char *name;
    std::function<void(u32 address, u32 word)> write;
  };
  const Writer writers[] = {
      {"guest store through the uncached view", [](u32 a, u32 w) { psx_write_word(a | 0x20000000u, w); }},
      {"host pointer, nothing told", [](u32 a, u32 w) { std::memcpy(memory_get_ram_ptr() + (a & 0x1FFFFFu), &w, 4); }},
      {"loader write and marked range",
       [](u32 a, u32 w) {
         psx_host_write_word(a, w);
         dirty_ram_mark_executable_range(a & 0x1FFFFFFFu, 4);
       }},
  };
  for (const Writer &wr : writers) {
    code(kCode, {kV0Is1, 0});
    run(kCode, kCode + 4);
    ASSERT_EQ(cpu.gpr[2], 1u) << wr.name;
    wr.write(kCode, kV0Is5);
    run(kCode, kCode + 4);
    EXPECT_EQ(cpu.gpr[2], 5u) << wr.name;
    /* The 2 MiB mirror shares the record. */
    wr.write(kCode, kV0Is2);
    run(kCode + 0x200000u, kCode + 0x200004u);
    EXPECT_EQ(cpu.gpr[2], 2u) << wr.name;
  }
}

/* An ordering-table clear of one entry over a decoded word writes the end
   marker 0x00FFFFFF there: SPECIAL function 0x3F, a reserved instruction. */
TEST_F(InterpCache, DmaOverADecodedWordRaisesWhatItWrote) {
  code(kCode, {0, 0, kV0Is1, 0});
  run(kCode, kCode + 0xC);
  ASSERT_EQ(cpu.gpr[2], 1u);
  const u32 gen = dirty_ram_page_gen(kCode & 0x1FFFFFu);
  psx_write_word(0x1F8010F0u, psx_read_word(0x1F8010F0u) | (1u << 27)); /* DPCR: channel 6 on */
  psx_write_word(0x1F8010E0u, kCode + 8);                               /* MADR */
  psx_write_word(0x1F8010E4u, 1);                                       /* BCR: one entry */
  psx_write_word(0x1F8010E8u, 0x11000002u);                             /* CHCR: start */
  ASSERT_EQ(psx_read_word(kCode + 8), 0x00FFFFFFu);
  EXPECT_NE(dirty_ram_page_gen(kCode & 0x1FFFFFu), gen);
  const InterpRun r = run(kCode, kCode + 0xC);
  EXPECT_EQ(r.exit, PSX_INTERP_EXIT_FLOW);
  EXPECT_EQ(cpu.gpr[2], 0u);
  EXPECT_EQ(cpu.cop0[PSX_COP0_EPC], kCode + 8);
  EXPECT_EQ((cpu.cop0[PSX_COP0_CAUSE] >> 2) & 31u, 10u);
  EXPECT_EQ(cpu.pc, 0x80000080u);
}
}  // namespace
