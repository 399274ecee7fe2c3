// Lockstep shadow: compiled code recorded through the bus and replayed under
// the interpreter from the CPU record of its first block leader. A compiled
// function or block that does what its RAM code says agrees; one planted to
// differ is reported with the kind and place of the first divergence. Compiled
// code without a leader hook (every generated unit today) is only counted.
#include <string>

#include "core/dirty_ram.h"
#include "core/dirty_ram_dispatch.h"
#include "core/psx_bios_backend.h"
#include "core/psx_lockstep.h"
#include "core_fixture.h"
#include "machine/machine.h"

namespace {
constexpr u32 kEntry = 0x80010000u, kData = 0x80020000u, kReturn = 0x80010400u, kBlock = 0x80011000u;

/* RAM code of the function at 0x80010000:
     lw    v0, 0x100(a0)
     nop
     addiu v0, v0, 1
     sw    v0, 0x104(a0)
     jr    ra
     nop
   and of two blocks at 0x80011000 and 0x8001100C:
     lw    v0, 0x100(a0)
     nop
     sw    v0, 0x104(a0)                                                    */
const u32 kCode[] = {0x8C820100u, 0x00000000u, 0x24420001u, 0xAC820104u, 0x03E00008u, 0x00000000u};
// Three words, so the next block leader is at kBlock + 12, where the tests make their second
// ls_at_leader() call.
const u32 kBlockCode[] = {0x8C820100u, 0x00000000u, 0xAC820104u};

/* What the generator would have made of the function, with a leader hook or
   without, and planted mistakes. */
enum Variant { kFaithful, kAddsTwo, kStoresElsewhere, kStoresOtherValue, kNoLeader, kInterrupted };
Variant g_variant;
// -1 means compiled_fn() has not run yet; 0 and 1 are real answers.
int g_mode_inside = -1, g_owner_inside = -1;
// Does in C++ what kCode does in RAM: loads the word at a0 + 0x100, leaves it plus one in v0,
// stores it at a0 + 0x104 and returns to ra. Each planted variant departs from that in a single
// respect, so a report can be traced to one cause.
void compiled_fn(CPUState *ctx) {
  // The hook has to come before the first bus access. The replay starts from the CPU record taken
  // here and expects the trace to begin with the lw.
  if (g_variant != kNoLeader) ls_at_leader(kEntry, ctx);
  g_mode_inside = g_psx_cyc.ls_mode;
  // While the function is watched this returns 0. Without a leader hook it succeeds, and the abort
  // gives the trace back so that run() finds ls_mode as it was.
  g_owner_inside = ls_shadow_record_begin();
  if (g_owner_inside) ls_shadow_abort();  // not watched: the trace was free
  // An exception entry during the recording makes the trace unfit for comparison; the run is
  // counted under skipped_irq.
  if (g_variant == kInterrupted) ls_note_exception_entry();
  const u32 v = psx_read_word(ctx->gpr[4] + 0x100);
  // kAddsTwo spoils v0 alone. Both bus accesses still agree, so the mistake comes out when the
  // registers are compared at the end.
  ctx->gpr[2] = v + (g_variant == kAddsTwo ? 2u : 1u);
  psx_write_word(ctx->gpr[4] + (g_variant == kStoresElsewhere ? 0x108u : 0x104u),
                 v + (g_variant == kStoresOtherValue ? 2u : 1u));
  ctx->pc = ctx->gpr[31];
}

const PsxGameCodeRange kRanges[1] = {{kEntry, sizeof kCode}};
const PsxGameDispatchEntry kEntries[1] = {{kEntry, 0, 0, 1, compiled_fn}};
// Filled in by SetUp(): slot 0 gets 1, the number of the sole entry counted from one, and the
// other slots stay 0.
u16 kIndex[0x10];

// The buffer must hold a whole report, because ls_get_func_json() drops trace records when space
// runs short.
std::string func_json() {
  char buf[2048];
  ls_get_func_json(buf, sizeof buf);
  return buf;
}
std::string block_json() {
  char buf[2048];
  ls_get_diverge_json(buf, sizeof buf);
  return buf;
}

// Places the same function twice, as RAM code for the interpreter and as a compiled entry in the
// override tables, so that one dispatch can run the second and replay the first. The tables are a
// member because the override keeps pointing at them for the whole test.
struct Lockstep : CoreMachine {
  PsxGameTables tables{};
  void SetUp() override {
    CoreMachine::SetUp();
    ls_reset();
    psx_machine_set_frame_count(0);
    for (u16 &v : kIndex) v = 0;
    kIndex[0] = 1;
    tables = PsxGameTables{kIndex, 0x10, kEntry, kEntries, 1, kRanges, 1, 0x10000, 0x90000, kEntry};
    psx_game_tables_override(&tables);
    for (u32 i = 0; i < sizeof kCode / 4; i++) psx_write_word(kEntry + 4 * i, kCode[i]);
    for (u32 i = 0; i < sizeof kBlockCode / 4; i++) psx_write_word(kBlock + 4 * i, kBlockCode[i]);
    // Comes after the code has been written, since RAM as it is now is registered as the program
    // text. 0x2000 bytes from 0x10000 cover both the function and the blocks at 0x11000.
    dirty_ram_register_text_image(0x10000, memory_get_ram_ptr() + 0x10000, 0x2000);
    // 41 is 0x29, the value read in the reports; a correct function stores 42, which is 0x2A.
    psx_write_word(kData + 0x100, 41);
    cpu.gpr[4] = kData;
    cpu.gpr[29] = 0x801FFF00u;
    cpu.gpr[31] = kReturn;
  }
  void TearDown() override {
    ls_reset();
    // The override points into this fixture object, so it has to go before the object does.
    psx_game_tables_override(nullptr);
    g_variant = kFaithful;
    CoreMachine::TearDown();
  }
  /* mode_after: 1 while an owner recording run is open. */
  std::string run(Variant variant, int mode_after = 0) {
    g_variant = variant;
    // 1 means the dispatch handled the call. The comparison happens inside it, so the report is
    // complete on return.
    EXPECT_EQ(dirty_ram_dispatch(&cpu, kEntry, 0), 1);
    EXPECT_EQ(g_psx_cyc.ls_mode, mode_after);
    EXPECT_EQ(g_psx_cyc.ls_replay_active, 0);
    return func_json();
  }
};

/* Reports of one run each, worked by hand from the code above: the replay
   runs lw, nop, addiu, sw and jr (with its slot) and ends at the return
   address; a store mismatch stops it after the sw. */
struct FuncCase {
  Variant variant;
  const char *json;
};
// With 41 in memory the right trace is a read of 0x29 and a write of 0x2A. kAddsTwo passes both
// accesses and fails at the end, hence 5 steps and div_idx 2, one past the last record. The two
// store mistakes stop after 4 steps at div_idx 1. A wrong address leaves the record unconsumed
// (replay_ops 1), while a wrong value consumes it (replay_ops 2).
const FuncCase kFuncCases[] = {
    {kFaithful,
     "{\"found\":0,\"kind\":\"none\",\"frame\":0,\"entry\":\"0x00000000\",\"pc\":\"0x00000000\",\"addr\":"
     "\"0x00000000\","
     "\"interp_expected\":\"0x00000000\",\"compiled_actual\":\"0x00000000\",\"reg\":0,\"segments_checked\":1,"
     "\"skipped_irq\":0,\"skipped_overflow\":0,\"skipped_unhandled\":0,\"skipped_conflict\":0,\"skipped_disabled\":0,"
     "\"window\":[0,4294967295],\"trace_ops\":0,\"replay_ops\":0,\"steps\":0,\"div_idx\":-1,\"trace\":[]}"},
    {kAddsTwo,
     "{\"found\":1,\"kind\":\"gpr\",\"frame\":0,\"entry\":\"0x80010000\",\"pc\":\"0x80010400\",\"addr\":\"0x00000000\","
     "\"interp_expected\":\"0x0000002A\",\"compiled_actual\":\"0x0000002B\",\"reg\":2,\"segments_checked\":1,"
     "\"skipped_irq\":0,\"skipped_overflow\":0,\"skipped_unhandled\":0,\"skipped_conflict\":0,\"skipped_disabled\":0,"
     "\"window\":[0,4294967295],\"trace_ops\":2,\"replay_ops\":2,\"steps\":5,\"div_idx\":2,"
     "\"trace\":[\"R4:80020100=00000029\",\"W4:80020104=0000002A\"]}"},
    {kStoresElsewhere,
     "{\"found\":1,\"kind\":\"write-addr\",\"frame\":0,\"entry\":\"0x80010000\",\"pc\":\"0x8001000C\","
     "\"addr\":\"0x80020104\",\"interp_expected\":\"0x80020104\",\"compiled_actual\":\"0x80020108\",\"reg\":0,"
     "\"segments_checked\":1,\"skipped_irq\":0,\"skipped_overflow\":0,\"skipped_unhandled\":0,\"skipped_conflict\":0,"
     "\"skipped_disabled\":0,\"window\":[0,4294967295],\"trace_ops\":2,\"replay_ops\":1,\"steps\":4,\"div_idx\":1,"
     "\"trace\":[\"R4:80020100=00000029\",\"W4:80020108=0000002A\"]}"},
    {kStoresOtherValue,
     "{\"found\":1,\"kind\":\"write-val\",\"frame\":0,\"entry\":\"0x80010000\",\"pc\":\"0x8001000C\","
     "\"addr\":\"0x80020104\",\"interp_expected\":\"0x0000002A\",\"compiled_actual\":\"0x0000002B\",\"reg\":0,"
     "\"segments_checked\":1,\"skipped_irq\":0,\"skipped_overflow\":0,\"skipped_unhandled\":0,\"skipped_conflict\":0,"
     "\"skipped_disabled\":0,\"window\":[0,4294967295],\"trace_ops\":2,\"replay_ops\":2,\"steps\":4,\"div_idx\":1,"
     "\"trace\":[\"R4:80020100=00000029\",\"W4:80020104=0000002B\"]}"},
    {kNoLeader,
     "{\"found\":0,\"kind\":\"none\",\"frame\":0,\"entry\":\"0x00000000\",\"pc\":\"0x00000000\",\"addr\":"
     "\"0x00000000\","
     "\"interp_expected\":\"0x00000000\",\"compiled_actual\":\"0x00000000\",\"reg\":0,\"segments_checked\":0,"
     "\"skipped_irq\":0,\"skipped_overflow\":0,\"skipped_unhandled\":1,\"skipped_conflict\":0,\"skipped_disabled\":0,"
     "\"window\":[0,4294967295],\"trace_ops\":0,\"replay_ops\":0,\"steps\":0,\"div_idx\":-1,\"trace\":[]}"},
};

TEST_F(Lockstep, FunctionReportsMatchTheHandWorkedRuns) {
  for (const FuncCase &c : kFuncCases) {
    // A divergence that was found is kept and ends further comparison, so each case needs a reset
    // before its window is set.
    ls_reset();
    ls_func_set_window(0, 0xFFFFFFFFu);
    // Clears the result of the case before, which could otherwise satisfy the memory check below.
    psx_write_word(kData + 0x104, 0);
    EXPECT_EQ(run(c.variant), c.json) << "variant " << c.variant;
    EXPECT_EQ(g_mode_inside, c.variant == kNoLeader ? 0 : 1) << "variant " << c.variant;
    EXPECT_EQ(g_owner_inside, 0) << "the owner interface waits while the function is watched";
    /* Only the compiled run reached memory. */
    EXPECT_EQ(psx_read_word(kData + (c.variant == kStoresElsewhere ? 0x108u : 0x104u)),
              c.variant == kStoresOtherValue ? 43u : 42u);
  }
}

TEST_F(Lockstep, FunctionEntriesAreCountedByWhyTheyWereNotCompared) {
  // Both ends of the window are frame numbers. Frame 0 falls outside 5 to 9 and the entry is
  // counted as disabled; frame 7 below falls inside.
  ls_func_set_window(5, 9);
  std::string j = run(kFaithful);  // frame 0: outside the window
  EXPECT_NE(j.find("\"skipped_disabled\":1,"), std::string::npos) << j;
  EXPECT_NE(j.find("\"window\":[5,9]"), std::string::npos) << j;
  EXPECT_NE(j.find("\"segments_checked\":0,"), std::string::npos) << j;

  psx_machine_set_frame_count(7);
  j = run(kInterrupted);
  EXPECT_NE(j.find("\"skipped_irq\":1,"), std::string::npos) << j;

  ASSERT_EQ(ls_shadow_record_begin(), 1);  // an owner run holds the trace
  // The owner's recording stays open across the dispatch, so ls_mode is still 1 afterwards and the
  // function is counted as a conflict, not compared.
  j = run(kAddsTwo, 1);
  EXPECT_NE(j.find("\"skipped_conflict\":1,"), std::string::npos) << j;
  u32 count = 0;
  int saw = 0;
  EXPECT_EQ(ls_shadow_record_end(&count, &saw), 1);
  EXPECT_EQ(count, 2u);  // the owner still saw the compiled run's read and write

  // kAddsTwo would be reported if it were replayed. In record-only mode the run counts as checked
  // but finds nothing, and the report's frame stays 0 although the machine is at frame 7.
  ls_func_set_record_only(1);
  j = run(kAddsTwo);  // recorded, not replayed
  EXPECT_NE(j.find("\"found\":0,"), std::string::npos) << j;
  EXPECT_NE(j.find("\"segments_checked\":1,"), std::string::npos) << j;
  EXPECT_NE(j.find("\"frame\":0,"), std::string::npos) << j;
}

TEST_F(Lockstep, TheFirstFunctionDivergenceIsKept) {
  ls_func_set_window(0, 100);
  run(kAddsTwo);
  psx_machine_set_frame_count(3);
  // This run has a mistake of its own, but the gpr report from frame 0 must survive it and the
  // count must stay at 1.
  const std::string j = run(kStoresElsewhere);
  EXPECT_NE(j.find("\"kind\":\"gpr\""), std::string::npos) << j;
  EXPECT_NE(j.find("\"segments_checked\":1,"), std::string::npos) << j;  // nothing more was compared
}

TEST_F(Lockstep, ReportKeepsTraceRecordsOnlyWhileMoreThan48BytesRemain) {
  ls_func_set_window(0, 0xFFFFFFFFu);
  const std::string full = run(kAddsTwo);
  // Offset just past the opening bracket of the trace list; 9 is the length of the quoted key with
  // its colon and bracket.
  const size_t head = full.find("\"trace\":[") + 9;
  char buf[512];
  // Exactly 48 bytes remain, so no record is written, yet the list and the object are still
  // closed. With 49 the first record fits; its 22 characters leave 27, too few for the second.
  ls_get_func_json(buf, head + 48);
  EXPECT_EQ(std::string(buf), full.substr(0, head) + "]}");
  ls_get_func_json(buf, head + 49);
  EXPECT_EQ(std::string(buf), full.substr(0, head) + "\"R4:80020100=00000029\"]}");
}

/* The per-block mode, its leaders called as a block-leader hook would: the
   "compiled" block between them makes its accesses through the bus. */
enum BlockVariant { kBlockFaithful, kBlockOtherValue, kBlockElsewhere, kBlockReadsElsewhere, kBlockNoStore };
void compiled_block(BlockVariant v) {
  // The word at 0x200 reads as 0, so kBlockReadsElsewhere also stores a wrong value. The report
  // must name the read, because that is the first access to differ.
  const u32 x = psx_read_word(kData + (v == kBlockReadsElsewhere ? 0x200u : 0x100u));
  if (v == kBlockNoStore) return;
  psx_write_word(kData + (v == kBlockElsewhere ? 0x108u : 0x104u), x + (v == kBlockOtherValue ? 1u : 0u));
}

struct BlockCase {
  BlockVariant variant;
  const char *json;
};
// The block copies 0x29 without adding to it. The write mistakes are found at trace index 1 with
// the pc of the sw, and the read mistake at index 0 with the pc of the lw. kBlockNoStore leaves a
// single record, so the replayed sw finds the trace exhausted at index 1.
const BlockCase kBlockCases[] = {
    {kBlockFaithful,
     "{\"found\":0,\"kind\":\"none\",\"frame\":0,\"block\":\"0x00000000\",\"pc\":\"0x00000000\",\"addr\":"
     "\"0x00000000\","
     "\"interp_expected\":\"0x00000000\",\"compiled_actual\":\"0x00000000\",\"reg\":0,\"blocks_checked\":1,"
     "\"window\":[0,100],\"div_idx\":-1,\"trace\":[]}"},
    {kBlockOtherValue,
     "{\"found\":1,\"kind\":\"write-val\",\"frame\":0,\"block\":\"0x80011000\",\"pc\":\"0x80011008\","
     "\"addr\":\"0x80020104\",\"interp_expected\":\"0x00000029\",\"compiled_actual\":\"0x0000002A\",\"reg\":0,"
     "\"blocks_checked\":1,\"window\":[0,100],\"div_idx\":1,\"trace\":[\"R4:80020100=00000029\","
     "\"W4:80020104=0000002A\"]}"},
    {kBlockElsewhere,
     "{\"found\":1,\"kind\":\"write-addr\",\"frame\":0,\"block\":\"0x80011000\",\"pc\":\"0x80011008\","
     "\"addr\":\"0x80020104\",\"interp_expected\":\"0x80020104\",\"compiled_actual\":\"0x80020108\",\"reg\":0,"
     "\"blocks_checked\":1,\"window\":[0,100],\"div_idx\":1,\"trace\":[\"R4:80020100=00000029\","
     "\"W4:80020108=00000029\"]}"},
    {kBlockReadsElsewhere,
     "{\"found\":1,\"kind\":\"read-addr\",\"frame\":0,\"block\":\"0x80011000\",\"pc\":\"0x80011000\","
     "\"addr\":\"0x80020100\",\"interp_expected\":\"0x80020100\",\"compiled_actual\":\"0x80020200\",\"reg\":0,"
     "\"blocks_checked\":1,\"window\":[0,100],\"div_idx\":0,\"trace\":[\"R4:80020200=00000000\","
     "\"W4:80020104=00000000\"]}"},
    {kBlockNoStore,
     "{\"found\":1,\"kind\":\"trace-exhausted\",\"frame\":0,\"block\":\"0x80011000\",\"pc\":\"0x8001100C\","
     "\"addr\":\"0x00000000\",\"interp_expected\":\"0x00000001\",\"compiled_actual\":\"0x00000001\",\"reg\":0,"
     "\"blocks_checked\":1,\"window\":[0,100],\"div_idx\":1,\"trace\":[\"R4:80020100=00000029\"]}"},
};

TEST_F(Lockstep, BlockReportsMatchTheHandWorkedRuns) {
  for (const BlockCase &c : kBlockCases) {
    ls_reset();
    ls_set_window(0, 100);
    psx_write_word(kData + 0x104, 0);
    // The first leader opens the record and keeps the CPU state. The leader at kBlock + 12 closes
    // it, replays the RAM code up to there and compares.
    ls_at_leader(kBlock, &cpu);
    EXPECT_EQ(g_psx_cyc.ls_mode, 1);
    EXPECT_EQ(ls_shadow_record_begin(), 0) << "the owner interface waits while a block is recorded";
    compiled_block(c.variant);
    ls_at_leader(kBlock + 12, &cpu);
    EXPECT_EQ(block_json(), c.json) << "variant " << c.variant;
    /* After agreement the next block is being recorded; a divergence ends
       the mode's work. */
    EXPECT_EQ(g_psx_cyc.ls_mode, c.variant == kBlockFaithful ? 1 : 0) << "variant " << c.variant;
    EXPECT_EQ(g_psx_cyc.ls_replay_active, 0);
    // These two variants leave 0 at kData + 0x104, so there is no copied value to look for.
    if (c.variant != kBlockReadsElsewhere && c.variant != kBlockNoStore) {
      EXPECT_EQ(psx_read_word(kData + (c.variant == kBlockElsewhere ? 0x108u : 0x104u)),
                c.variant == kBlockOtherValue ? 42u : 41u);
    }
  }
}

TEST_F(Lockstep, BlockRecordsOpenOnlyWhereTheModeFollows) {
  ls_set_window(0, 100);
  // While dirty_observe is set, a leader inside the window opens no record.
  g_ls.dirty_observe = 1;
  ls_at_leader(kBlock, &cpu);
  EXPECT_EQ(g_psx_cyc.ls_mode, 0);
  g_ls.dirty_observe = 0;
  ls_at_leader(0x80008000u, &cpu);  // in the first 64 KiB
  EXPECT_EQ(g_psx_cyc.ls_mode, 0);
  ls_at_leader(0x80200000u, &cpu);  // beyond 2 MiB of RAM
  EXPECT_EQ(g_psx_cyc.ls_mode, 0);

  // The same leader now opens a record, which shows that the refusals above came from their
  // conditions and not from the set-up.
  ls_at_leader(kBlock, &cpu);
  EXPECT_EQ(g_psx_cyc.ls_mode, 1);
  psx_machine_set_frame_count(101);  // leaving the window stops the open record
  ls_at_leader(kBlock + 12, &cpu);
  EXPECT_EQ(g_psx_cyc.ls_mode, 0);
  // The record dropped at frame 101 was not compared, so it does not count as a checked block.
  EXPECT_NE(block_json().find("\"blocks_checked\":0,"), std::string::npos) << block_json();

  psx_machine_set_frame_count(50);
  // The block stores a wrong value on purpose: record-only mode has to count it without replaying
  // it, so nothing is found.
  ls_set_record_only(1);
  ls_at_leader(kBlock, &cpu);
  compiled_block(kBlockOtherValue);
  ls_at_leader(kBlock + 12, &cpu);
  const std::string j = block_json();
  EXPECT_NE(j.find("\"found\":0,"), std::string::npos) << j;
  EXPECT_NE(j.find("\"blocks_checked\":1,"), std::string::npos) << j;
}

TEST_F(Lockstep, OwnerReplayAnswersReadsFromTheTrace) {
  ASSERT_EQ(ls_shadow_record_begin(), 1);
  EXPECT_EQ(psx_read_word(kData + 0x100), 41u);
  psx_write_word(kData + 0x104, 7);
  u32 count = 0;
  // Starts at 1 so that the 0 expected below must have been written by ls_shadow_record_end().
  int saw = 1;
  ASSERT_EQ(ls_shadow_record_end(&count, &saw), 1);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(saw, 0);
  psx_write_word(kData + 0x100, 99);  // memory changes; the replay still sees 41
  // From here until ls_shadow_replay_end() bus accesses are checked against the trace in order:
  // reads get the recorded value and writes do not reach RAM.
  ASSERT_EQ(ls_shadow_replay_begin(), 1);
  EXPECT_EQ(psx_read_word(kData + 0x100), 41u);
  psx_write_word(kData + 0x104, 8);  // compared, not stored
  u32 index = 0, kind = 0, pc = 0, addr = 0, expected = 0, actual = 0;
  // Returns 0 because the write differed, and fills in where and how: 7 was recorded and 8 was
  // replayed.
  EXPECT_EQ(ls_shadow_replay_end(&index, &kind, &pc, &addr, &expected, &actual), 0);
  EXPECT_EQ(index, 2u);  // the write of another value still advanced
  EXPECT_EQ(kind, (u32)PSX_LS_MISMATCH_WRITE_VALUE);
  EXPECT_EQ(expected, 7u);
  EXPECT_EQ(actual, 8u);
  EXPECT_EQ(psx_read_word(kData + 0x104), 7u);
}

TEST_F(Lockstep, OwnerTraceHoldsExactly65536Accesses) {
  // The first pass fills the trace exactly and can be replayed. The second makes one access too
  // many: the count stays at the maximum, the end reports failure and no replay can start.
  for (u32 extra = 0; extra < 2; extra++) {
    ASSERT_EQ(ls_shadow_record_begin(), 1);
    for (u32 i = 0; i < PSX_LS_TRACE_MAX + extra; i++) psx_read_word(kData + 0x100);
    u32 count = 0;
    EXPECT_EQ(ls_shadow_record_end(&count, nullptr), extra ? 0 : 1);
    EXPECT_EQ(count, PSX_LS_TRACE_MAX);
    EXPECT_EQ(ls_shadow_replay_begin(), extra ? 0 : 1);
    // Frees the trace for the next pass; after the first one a replay is still open.
    ls_shadow_abort();
  }
}

TEST_F(Lockstep, OwnerReplayMustConsumeEveryRecord) {
  ASSERT_EQ(ls_shadow_record_begin(), 1);
  psx_read_word(kData + 0x100);
  psx_read_word(kData + 0x104);
  ASSERT_EQ(ls_shadow_record_end(nullptr, nullptr), 1);
  ASSERT_EQ(ls_shadow_replay_begin(), 1);
  // One of the two recorded reads is replayed. No access differs, so kind is 0, but the end still
  // fails because index 1 is short of the 2 records.
  psx_read_word(kData + 0x100);
  // Both start at 9, so the 1 and the 0 below must come from the call; the null arguments are
  // outputs this test does not ask for.
  u32 index = 9, kind = 9;
  EXPECT_EQ(ls_shadow_replay_end(&index, &kind, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(kind, 0u);

  ASSERT_EQ(ls_shadow_record_begin(), 1);
  // Marks the open recording as impossible to replay. It then fails at its end even though nothing
  // overflowed, and a replay is refused.
  ls_shadow_record_unreplayable();
  EXPECT_EQ(ls_shadow_record_end(nullptr, nullptr), 0);
  EXPECT_EQ(ls_shadow_replay_begin(), 0);
}

TEST_F(Lockstep, SuppressedReadsStayOutOfTheTrace) {
  // If the count could drop to -1, the next begin would bring it back to 0 and suppress nothing.
  ls_suppress_end();  // without a begin: stays at 0
  EXPECT_EQ(g_ls.suppress_record, 0);
  ASSERT_EQ(ls_shadow_record_begin(), 1);
  // The read inside the pair is left out and the one after it is recorded, so the count is 1.
  ls_suppress_begin();
  psx_read_word(kData + 0x100);
  ls_suppress_end();
  psx_read_word(kData + 0x100);
  u32 count = 0;
  EXPECT_EQ(ls_shadow_record_end(&count, nullptr), 1);
  EXPECT_EQ(count, 1u);
}
}  // namespace
