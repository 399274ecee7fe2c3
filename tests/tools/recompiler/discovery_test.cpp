// Function discovery and unit emission on a hand-assembled PS-X EXE: calls,
// a tail call, return labels, a code pointer in data and a call to a word
// that is no instruction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "recomp_discover.h"
#include "recomp_emit.h"
#include "recomp_input.h"

namespace {

void put32(std::vector<uint8_t> &b, size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + i] = uint8_t(v >> (8 * i));
}

// A PS-X EXE loading and starting at 0x80010000 with text_size bytes of text
// (zero until written at 0x800 + offset).
std::vector<uint8_t> exe_image(uint32_t text_size) {
  std::vector<uint8_t> b(0x800 + text_size, 0);
  std::memcpy(b.data(), "PS-X EXE", 8);
  put32(b, 0x10, 0x80010000);
  put32(b, 0x18, 0x80010000);
  put32(b, 0x1C, text_size);
  return b;
}

// The game functions file made from an EXE of text_size bytes holding the
// words of code (offsets into the text).
std::string game_units_of(const std::vector<std::pair<uint32_t, uint32_t>> &code, uint32_t text_size = 0x800) {
  std::vector<uint8_t> b = exe_image(text_size);
  for (const auto &[off, w] : code) put32(b, 0x800 + off, w);
  const recomp::Program p = recomp::load_exe("unit.exe", b, {});
  const recomp::Discovery d = recomp::discover(p);
  recomp::UnitConfig cfg;
  cfg.unit = "unit";
  return recomp::emit_units(cfg, p, d)[0].text;
}

recomp::Program program() {
  std::vector<uint8_t> b = exe_image(0x800);
  const std::pair<uint32_t, uint32_t> code[] = {
      {0x00, 0x0C004008},  // jal 0x80010020
      {0x08, 0x08004010},  // j 0x80010040 (tail call)
      {0x20, 0x03E00008},  // jr ra
      {0x40, 0x0C004018},  // jal 0x80010060
      {0x48, 0x03E00008},  // jr ra
      {0x60, 0xFC000000},  // not an instruction
      {0x80, 0x80010100},  // data: a code pointer
      {0x100, 0x03E00008}, // jr ra (reached only through the pointer)
  };
  for (const auto &[off, w] : code) put32(b, 0x800 + off, w);
  return recomp::load_exe("t.exe", b, {});
}

TEST(Discovery, FunctionsLabelsAndStubs) {
  const recomp::Program p = program();
  const recomp::Discovery d = recomp::discover(p);
  std::vector<uint32_t> entries;
  for (const auto &[e, f] : d.functions) entries.push_back(e);
  EXPECT_EQ(entries, (std::vector<uint32_t>{0x80010000, 0x80010020, 0x80010040, 0x80010060, 0x80010100}));
  const auto &main = d.functions.at(0x80010000);
  EXPECT_EQ(main.labels, (std::set<uint32_t>{0x80010008}));  // the call's return address
  EXPECT_EQ(main.ranges, (std::vector<std::pair<uint32_t, uint32_t>>{{0x80010000, 0x80010010}}));
  EXPECT_EQ(d.functions.at(0x80010040).labels, (std::set<uint32_t>{0x80010048}));
  EXPECT_TRUE(d.functions.at(0x80010060).stub);
  EXPECT_FALSE(d.functions.at(0x80010100).stub);
}

TEST(Discovery, GameTablesDescribeWhatWasGenerated) {
  const recomp::Program p = program();
  const recomp::Discovery d = recomp::discover(p);
  recomp::UnitConfig cfg;
  cfg.unit = "t";
  const auto files = recomp::emit_units(cfg, p, d);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "t_full_00.c");
  EXPECT_EQ(files[1].name, "t_dispatch.c");
  const std::string &fns = files[0].text, &disp = files[1].text;
  EXPECT_NE(fns.find("void func_80010060(CPUState *ctx) { psx_unknown_dispatch(ctx, 0x80010060u, 0x00010060u); }"),
            std::string::npos);
  // Mid-function entries resume their parent; the stub has no code range.
  EXPECT_NE(disp.find("{0x80010008u, 0x80010008u, 0u, 1u, func_80010000}"), std::string::npos) << disp;
  EXPECT_NE(disp.find("{0x80010060u, 0x00000000u, 0u, 0u, func_80010060}"), std::string::npos) << disp;
  // Index from the first entry to the last: (0x80010100 - 0x80010000) / 4 + 1 slots.
  EXPECT_NE(disp.find("k_psx_game_dispatch_index, 65u, 0x80010000u"), std::string::npos) << disp;
  EXPECT_NE(disp.find("0x00010000u, 0x00010800u, 0x80010000u}"), std::string::npos) << disp;
  // Every call leaves with the callee in pc after its interrupt check.
  EXPECT_NE(fns.find("psx_check_interrupts_known(ctx, 0x80010020u, &ic);\n  ctx->pc = 0x80010020u; goto L_exit;"),
            std::string::npos);
}

}  // namespace

namespace {

// Two copies of one leaf function at 0x80010040 and 0x80010080, both called.
recomp::Program twins() {
  std::vector<uint8_t> b = exe_image(0x800);
  const std::pair<uint32_t, uint32_t> code[] = {
      {0x00, 0x0C004010}, {0x08, 0x0C004020}, {0x10, 0x03E00008},  // jal 40; jal 80; jr ra
      {0x40, 0x10800002}, {0x44, 0x24820001}, {0x48, 0xACA20000}, {0x4C, 0x03E00008},
      {0x80, 0x10800002}, {0x84, 0x24820001}, {0x88, 0xACA20000}, {0x8C, 0x03E00008},
  };
  for (const auto &[off, w] : code) put32(b, 0x800 + off, w);
  return recomp::load_exe("twins.exe", b, {});
}

TEST(Discovery, RepeatedCodeSharesOneAliasBody) {
  const recomp::Program p = twins();
  const recomp::Discovery d = recomp::discover(p);
  EXPECT_EQ(recomp::alias_groups(d), (std::vector<std::vector<uint32_t>>{{0x80010040, 0x80010080}}));
  recomp::UnitConfig cfg;
  cfg.unit = "twins";
  const std::string fns = recomp::emit_units(cfg, p, d)[0].text;
  EXPECT_NE(fns.find("static void psx_alias_body_80010040(CPUState *ctx, u32 entry) {\n"
                     "  if (entry != 0x80010040u && entry != 0x80010080u) return;"),
            std::string::npos);
  EXPECT_NE(fns.find("void func_80010080(CPUState *ctx) { psx_alias_body_80010040(ctx, 0x80010080u); }"),
            std::string::npos);
  // Each copy stores with its own address as the store PC.
  EXPECT_NE(fns.find("g_cpu_where.last_store_pc = entry + 0x8u;"), std::string::npos);
  EXPECT_EQ(fns.find("void func_80010080(CPUState *ctx) {\n"), std::string::npos);
}

}  // namespace

namespace {

// Zero words (a static array in the padded end of the file) reached as code:
// 700 NOPs, the return and its slot make straight runs of at most 256
// instructions (255, 255, 192). Each is charged whole while the fetches of
// its 16-byte cache lines hit, else in parts between them: the 176 lines'
// fetches are the first one before the run and 175 inside.
TEST(Discovery, LongStraightRunIsChargedWhole) {
  std::vector<uint8_t> b = exe_image(0x1000);
  put32(b, 0x800 + 700 * 4, 0x03E00008);  // jr ra after 700 NOPs
  const recomp::Program p = recomp::load_exe("zeros.exe", b, {});
  const recomp::Discovery d = recomp::discover(p);
  recomp::UnitConfig cfg;
  cfg.unit = "zeros";
  const std::string fns = recomp::emit_units(cfg, p, d)[0].text;
  auto count = [&fns](const std::string &what) {
    size_t n = 0;
    for (size_t at = fns.find(what); at != std::string::npos; at = fns.find(what, at + 1)) n++;
    return n;
  };
  std::vector<unsigned long> whole;
  const std::string hit = "if (PSX_LIKELY(psx_icache_hits_known(", run = "psx_cyc_run(ctx, ";
  for (size_t at = fns.find(hit); at != std::string::npos; at = fns.find(hit, at + 1))
    whole.push_back(std::stoul(fns.substr(fns.find(run, at) + run.size())));
  EXPECT_EQ(whole, (std::vector<unsigned long>{255, 255, 192}));
  EXPECT_EQ(count("psx_icache_hits_known("), 175u);
  EXPECT_EQ(count("psx_icache_fetch_known(ctx, 0x8001"), 176u);
  // The known-cached set holds the first 64 of those words.
  EXPECT_NE(fns.find("psx_icache_fetch_known(ctx, 0x80010000u, &ic, 0x1ull);"), std::string::npos);
  EXPECT_NE(fns.find("psx_icache_hits_known(0x800103F0u, &ic, 0x8000000000000000ull)"), std::string::npos);
  EXPECT_NE(fns.find("psx_icache_hits_known(0x80010400u, &ic, 0x0ull)"), std::string::npos);
  // The parts: three runs opened (one by a single step), 175 continued.
  EXPECT_EQ(count("psx_cyc_run_rest(ctx, "), 175u);
  EXPECT_EQ(count(run), 3u + 2u);
}

}  // namespace

namespace {

// The set of fetch words a function knows cached: a word whose line shares
// its cache slot with another line of the function is left out (bit 0), and
// whatever may change the tags or run other code empties the set.
TEST(Discovery, KnownCachedFetchesLeaveOutLinesSharingASlot) {
  const std::string fns = game_units_of(
      {
          {0x0000, 0x108003FF},  // beq a0, zero, 0x80011000 (the line 4 KiB on: the same slot)
          {0x0008, 0xAFBF0000},  // sw ra, 0(sp)
          {0x000C, 0x35AD0001},  // ori t5, t5, 1
          {0x0010, 0x0000000C},  // syscall
          {0x0014, 0x03E00008},  // jr ra
          {0x1000, 0x03E00008},  // jr ra
      },
      0x1800);
  const char *kWant[] = {
      "psx_icache_fetch_known(ctx, 0x80010000u, &ic, 0x0ull);",
      "psx_icache_fetch_known(ctx, 0x80011000u, &ic, 0x0ull);",
      "psx_icache_fetch_known(ctx, 0x80010008u, &ic, 0x0ull);",  // in the first line
      "psx_icache_fetch_known(ctx, 0x80010010u, &ic, 0x1ull);",
      "psx_icache_fetch_known(ctx, 0x80010014u, &ic, 0x2ull);",
      "if (PSX_UNLIKELY(psx_cyc_store_word(ctx, ea, ctx->gpr[31]))) ic = 0u;",
      "if (psx_syscall(ctx, 0x00000u)) goto L_exit;\n  ctx->pc = 0u;\n  ic = 0u;\n",
      "if (take) { psx_check_interrupts_known(ctx, 0x80011000u, &ic);",
  };
  for (const char *want : kWant) EXPECT_NE(fns.find(want), std::string::npos) << want << "\n" << fns;
}

}  // namespace

namespace {

// A plain load followed by a run takes the variant that knows no load is
// pending only when the instruction before it issued with a step: not after
// another load, not at a label.
TEST(Discovery, PlainLoadKnowsNoLoadPendingOnlyAfterAStep) {
  const std::string fns = game_units_of({
      {0x00, 0x8C890000},  // lw t1, 0(a0)      at the entry (a label)
      {0x04, 0x014A5021},  // addu t2, t2, t2
      {0x08, 0x016B5821},  // addu t3, t3, t3
      {0x0C, 0x8C8C0004},  // lw t4, 4(a0)      after a step
      {0x10, 0x014A5021},  // addu t2, t2, t2
      {0x14, 0x016B5821},  // addu t3, t3, t3
      {0x18, 0x8C8D0008},  // lw t5, 8(a0)
      {0x1C, 0x8C8E000C},  // lw t6, 12(a0)     after a load
      {0x20, 0x014A5021},  // addu t2, t2, t2
      {0x24, 0x016B5821},  // addu t3, t3, t3
      {0x28, 0x03E00008},  // jr ra
  });
  EXPECT_NE(fns.find("psx_cyc_load_word_plain(ctx, ea, 9u,"), std::string::npos) << fns;
  EXPECT_NE(fns.find("psx_cyc_load_word_plain_idle(ctx, ea, 12u,"), std::string::npos) << fns;
  EXPECT_NE(fns.find("psx_cyc_load_word_plain(ctx, ea, 14u,"), std::string::npos) << fns;
}

}  // namespace

namespace {

// A loop of loads, a store and ALU operations memoises its charges: the head
// looks the state up, every step is skipped on a hit, a load or store that
// leaves the plain path replays the steps before it (a load as its register
// + 1 above bit 32 with the mask of its base register), the record is applied
// before the batch is committed, and the back edge can skip the head.
TEST(Discovery, LoopOfLoadsAndStoresIsAMemoBlock) {
  const std::string fns = game_units_of({
      {0x00, 0x8C880000},  // lw t0, 0(a0)
      {0x04, 0x24840004},  // addiu a0, a0, 4
      {0x08, 0x8D090000},  // lw t1, 0(t0)
      {0x0C, 0xAD090004},  // sw t1, 4(t0)
      {0x10, 0x24A5FFFF},  // addiu a1, a1, -1
      {0x14, 0x00491021},  // addu v0, v0, t1
      {0x18, 0x14A0FFF9},  // bnez a1, 0x00
      {0x1C, 0x00000000},  // nop
      {0x20, 0x03E00008},  // jr ra
      {0x24, 0x00000000},  // nop
  });
  EXPECT_NE(fns.find("cm = psx_cyc_memo_open(ctx, &cm_80010000, ic, "), std::string::npos) << fns;
  EXPECT_NE(fns.find("static PsxCycMemo cm_80010000 = PSX_CYC_MEMO_INIT;"), std::string::npos) << fns;
  // The second load leaves after the first load and the addiu.
  EXPECT_NE(fns.find("static const u64 k_rp[2] = {0x900000010ull, 0x10ull};"), std::string::npos) << fns;
  // The store leaves after both loads, the addiu and its own step (t0 and t1).
  EXPECT_NE(fns.find("if (PSX_UNLIKELY(cm) && !psx_cyc_store_direct(ctx->write_word, psx_write_word, ea)) { if (cm == 1u) "
                     "{ static const u64 k_rp[4] = {0x900000010ull, 0x10ull, 0xA00000100ull, 0x300ull};"),
            std::string::npos)
      << fns;
  EXPECT_NE(fns.find("(cm == 1u ? psx_cyc_ram_read32(ea) : psx_cyc_load_word_plain"), std::string::npos) << fns;
  EXPECT_NE(fns.find("if (cm) psx_cyc_memo_close(ctx, &cm_80010000, cm, cmh, &cmr);\n  psx_cyc_block_edge();"),
            std::string::npos)
      << fns;
  EXPECT_NE(fns.find("goto L_80010000_again; goto L_80010000;"), std::string::npos) << fns;
  EXPECT_NE(fns.find("L_80010000_again:;"), std::string::npos) << fns;
}

// A multiply reads the time for its latency, so its block charges step by
// step; so does a block too short to repay the look-up.
TEST(Discovery, BlocksThatReadTheTimeOrAreShortAreNoMemoBlocks) {
  const std::string mult = game_units_of({
      {0x00, 0x8C880000},  // lw t0, 0(a0)
      {0x04, 0x24840004},  // addiu a0, a0, 4
      {0x08, 0x01050018},  // mult t0, a1
      {0x0C, 0x24A5FFFF},  // addiu a1, a1, -1
      {0x10, 0x14A0FFFB},  // bnez a1, 0x00
      {0x14, 0x00000000},  // nop
      {0x18, 0x03E00008},  // jr ra
      {0x1C, 0x00000000},  // nop
  });
  EXPECT_EQ(mult.find("psx_cyc_memo_open"), std::string::npos) << mult;
  const std::string shortest = game_units_of({
      {0x00, 0x24A5FFFF},  // addiu a1, a1, -1
      {0x04, 0x14A0FFFE},  // bnez a1, 0x00
      {0x08, 0x00000000},  // nop
      {0x0C, 0x03E00008},  // jr ra
      {0x10, 0x00000000},  // nop
  });
  EXPECT_EQ(shortest.find("psx_cyc_memo_open"), std::string::npos) << shortest;
}

}  // namespace
