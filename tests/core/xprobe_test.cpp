// The mixed-depth probe: its watch list, the records of watched calls, the
// per-frame summary, the trip of an armed threshold and its report.
#include <cstdio>
#include <string>
#include <vector>

#include "core/dirty_ram_dispatch.h"
#include "core/dirty_ram_xprobe.h"
#include "core_fixture.h"
#include "tests/core/machine/run_options_scope.h"

namespace {

// Feeds the probe hand-made call notes and reads its JSON report back as text. The XProbe fixture
// resets the probe around each test, because its watch list, rings and arming outlive a test; call
// then makes two crossings per guest call. Helpers cut one list out of the report and count or
// locate its records. Frame numbers, cycles and mixed depth are set by hand, so expected records
// and summaries can be worked out exactly. Calls that must stop the run are made in a death test's
// child process.
constexpr u32 kTarget = 0x8001A954u, kOther = 0x80046264u;

// Reads entries by index until the getter returns 0, then checks that the separate count agrees.
std::vector<u32> watch_list() {
  std::vector<u32> out;
  u32 v = 0;
  for (int i = 0; dirty_ram_xprobe_watch_get(i, &v); i++) out.push_back(v);
  EXPECT_EQ((int)out.size(), dirty_ram_xprobe_watch_count());
  return out;
}

// The default buffer is large enough for a report of a full ring of 16384 records; tests of
// truncation pass a smaller size.
std::string report(size_t size = 8u << 20) {
  std::string buf(size, '\0');
  const int n = dirty_ram_xprobe_json(buf.data(), buf.size());
  // c_str() ends at the first NUL, so equality shows that the returned length leaves out the
  // terminator and that no NUL lies inside the text.
  EXPECT_EQ(buf.c_str(), buf.substr(0, (size_t)n)) << "the length is the text's";
  return buf.substr(0, (size_t)n);
}

// The text of one list ("watched", "summary" or "detail") of a report.
std::string list_of(const std::string &r, const std::string &name) {
  const size_t at = r.find("\"" + name + "\":[");
  if (at == std::string::npos) return "";
  // The first ']' ends the list, which holds because the records contain no brackets of their own.
  // A list that is absent gives an empty string.
  return r.substr(at, r.find(']', at) - at + 1);
}

size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

struct XProbe : CoreMachine {
  ScopedRunOptions run;
  void SetUp() override {
    CoreMachine::SetUp();
    // After a reset the probe takes its watch list and arming from the run options, unless a test
    // sets them first.
    dirty_ram_xprobe_reset();
    g_dirty_dispatch_diag.mixed_depth = 0;
  }
  void TearDown() override {
    dirty_ram_xprobe_reset();
    g_dirty_dispatch_diag.mixed_depth = 0;
    CoreMachine::TearDown();
  }
  // A call to target and its return: a0 before, v0 after.
  void call(u32 target, u32 a0, u32 v0) {
    // Register 4 is a0 and register 2 is v0. The note with last argument 0 records a0 as "ds"
    // under site 20; the one with 1 records v0 under site 21. One call to a watched target
    // therefore leaves two records.
    cpu.gpr[4] = a0;
    dirty_ram_xprobe_call_note(&cpu, target, 0x80012344u, 0);
    cpu.gpr[2] = v0;
    dirty_ram_xprobe_call_note(&cpu, target, 0x80012344u, 1);
  }
};

TEST_F(XProbe, WatchListTakesNumbersOfAnyBaseUpToTheFirstOtherTokenAndKeepsThemPhysical) {
  // Space, tab, comma and semicolon separate numbers, and a leading 0 means octal, so 0777 is 511.
  // Each value is masked to 29 bits: 0x8001A954 becomes 0x0001A954. Parsing stops at the first
  // token that is not an unsigned number, so "16 -4 0x100" keeps 16 alone. Empty or null text
  // clears the list.
  const struct {
    const char *text;
    std::vector<u32> list;
  } cases[] = {
      {"0x8001A954", {0x0001A954u}},
      {"0x80010000 0xA0020000,1234;0777\t0x1F800000", {0x00010000u, 0x00020000u, 1234u, 0777u, 0x1F800000u}},
      {" ;,\t0x10, ", {0x10u}},
      {"0xFFFFFFFF", {0x1FFFFFFFu}},
      {"0x80010000, zz 0x80020000", {0x00010000u}},
      {"16 -4 0x100", {16u}},
      {"abc 0x10", {}},
      {"", {}},
      {nullptr, {}},
  };
  for (const auto &c : cases) {
    dirty_ram_xprobe_watch_set("0x1 0x2 0x3");  // each text replaces the list
    dirty_ram_xprobe_watch_set(c.text);
    EXPECT_EQ(watch_list(), c.list) << (c.text ? c.text : "(none)");
  }
  std::string forty;
  std::vector<u32> first32;
  for (u32 i = 1; i <= 40; i++) {
    forty += std::to_string(i) + (i % 2 ? "," : " ");
    if (i <= 32) first32.push_back(i);
  }
  // The list holds 32 entries; 33 to 40 are dropped without disturbing the earlier ones.
  dirty_ram_xprobe_watch_set(forty.c_str());
  EXPECT_EQ(watch_list(), first32);
  u32 v = 7;
  EXPECT_EQ(dirty_ram_xprobe_watch_get(-1, &v), 0);
  EXPECT_EQ(dirty_ram_xprobe_watch_get(32, &v), 0);
  // A failed get must leave the output as it was, both below the range and at 32, one past the
  // last entry.
  EXPECT_EQ(v, 7u);
}

TEST_F(XProbe, WatchListComesFromTheRunOptionsUnlessSetFirst) {
  std::snprintf(run.options.xprobe_watch, sizeof run.options.xprobe_watch, "%s", "0x80046264;0x8001A954");
  run.apply();
  // The options are read again after a reset, and their order is kept rather than sorted.
  dirty_ram_xprobe_reset();
  EXPECT_EQ(watch_list(), (std::vector<u32>{0x00046264u, 0x0001A954u}));
  dirty_ram_xprobe_reset();
  // The options still hold two addresses here, so the single entry shows that an explicit set
  // wins.
  dirty_ram_xprobe_watch_set("0x10");
  EXPECT_EQ(watch_list(), std::vector<u32>{0x10u});
}

TEST_F(XProbe, OnlyCallsToWatchedTargetsAreRecorded) {
  psx_machine_set_frame_count(4);
  call(kTarget, 1, 2);  // nothing watched
  EXPECT_EQ(list_of(report(), "watched"), "\"watched\":[]");
  EXPECT_EQ(list_of(report(), "summary"), "\"summary\":[]");
  dirty_ram_xprobe_watch_set("0x0001A954");  // the physical address stands for every segment
  call(kOther, 1, 2);
  call(kTarget, 3, 4);
  call(kTarget & 0x1FFFFFFFu, 5, 6);
  const std::string watched = list_of(report(), "watched");
  // Two calls to the target, one by its cached address and one by its physical address, give two
  // records each.
  EXPECT_EQ(count_of(watched, "{\"f\":"), 4u) << watched;
  // The value 1 was passed as a0 in the unwatched calls, so finding it would mean that one of them
  // was recorded.
  EXPECT_EQ(count_of(watched, "\"ds\":\"0x00000001\""), 0u) << watched;
}

TEST_F(XProbe, RecordsCarryTheCallAndTheReportItsKeys) {
  dirty_ram_xprobe_watch_set("0x8001A954");
  psx_machine_set_frame_count(7);
  // The mask 0x0D differs from the pending bit 0x01, so swapped "ist" and "imk" values would show.
  interrupts_write_i_mask(0x0D);
  psx_irq_raise(0, 0);
  cpu.gpr[29] = 0x801FFF00u;
  cpu.gpr[31] = 0x80012344u;
  g_dirty_dispatch_diag.mixed_depth = 2;
  // Noting a call takes no guest cycles, so both records must carry this same count.
  const u64 at = now();
  call(kTarget, 0x11, 0x22);
  // The depth is cleared before the report is made: "mixed_depth_now" must read 0 while the
  // records keep the depth 2 of their crossing.
  g_dirty_dispatch_diag.mixed_depth = 0;
  const std::string r = report();
  const std::string cyc = std::to_string(at);
  // rfind with position 0 matches at the very start or not at all, so this compares the head of
  // the report as a prefix.
  EXPECT_EQ(r.rfind("{\"tripped\":false,\"trip_frame\":0,\"mixed_depth_now\":0,\"first_depth_frame\":7,"
                    "\"first_depth_cycle\":" +
                        cyc + ",\"frame_trip\":0,\"stk_kb_trip\":0,\"warmup\":0,",
                    0),
            0u)
      << r;
  const std::string call_keys = "\"f\":7,\"cyc\":" + cyc;
  const std::string regs = "\"src\":\"0x80012344\",\"tgt\":\"0x8001A954\",";
  const std::string after = ",\"sp\":\"0x801FFF00\",\"ra\":\"0x80012344\",\"d\":2,\"stk\":0";
  EXPECT_EQ(list_of(r, "watched"), "\"watched\":[\n{" + call_keys + ",\"op\":\"RES\",\"site\":20," + regs +
                                       "\"ds\":\"0x00000011\"" + after + "},\n{" + call_keys +
                                       ",\"op\":\"RES\",\"site\":21," + regs + "\"ds\":\"0x00000022\"" + after + "}]");
  const std::string irq = ",\"ist\":\"0x00000001\",\"imk\":\"0x0000000D\"}";
  // Detail records add the interrupt status and mask, and show "?" as the operation where the
  // watched list shows "RES".
  EXPECT_EQ(list_of(r, "detail"), "\"detail\":[\n{" + call_keys + ",\"op\":\"?\",\"site\":20," + regs +
                                      "\"ds\":\"0x00000011\"" + after + irq + ",\n{" + call_keys +
                                      ",\"op\":\"?\",\"site\":21," + regs + "\"ds\":\"0x00000022\"" + after + irq +
                                      "]");
  // The frame in progress: two crossings of the re-entry site at depth 2.
  const std::string sum = list_of(r, "summary");
  EXPECT_EQ(sum.rfind("\"summary\":[\n{\"f\":7,\"cr\":2,\"a954\":2,\"dmax\":2,\"stk\":0,\"cyc\":", 0), 0u) << sum;
  EXPECT_EQ(r.substr(r.size() - 2), "]}");
}

TEST_F(XProbe, ANewFramesFirstCrossingClosesTheLastOnesSummary) {
  dirty_ram_xprobe_watch_set("0x8001A954 0x80046264");
  psx_machine_set_frame_count(10);
  const u64 start = now();
  call(kTarget, 0, 0);
  // Raising the depth for the second call alone makes frame 10's maximum 3, though its first call
  // ran at 0.
  g_dirty_dispatch_diag.mixed_depth = 3;
  call(kOther, 0, 0);
  g_dirty_dispatch_diag.mixed_depth = 1;
  psx_advance_cycles(1000);
  psx_machine_set_frame_count(12);
  const u64 next = now();
  call(kOther, 0, 0);
  g_dirty_dispatch_diag.mixed_depth = 0;
  const std::string sum = list_of(report(), "summary");
  // Frame 10 counts four crossings, two of them to the 0x8001A954 target. Its cycle span runs from
  // its first crossing to the first one of frame 12. Frame 11 had no crossing and gets no entry.
  EXPECT_EQ(sum.rfind("\"summary\":[\n{\"f\":10,\"cr\":4,\"a954\":2,\"dmax\":3,\"stk\":0,\"cyc\":" +
                          std::to_string(next - start) + "},\n{\"f\":12,\"cr\":2,\"a954\":0,\"dmax\":1,\"stk\":0,",
                      0),
            0u)
      << sum;
  EXPECT_EQ(count_of(sum, "{\"f\":"), 2u);
}

TEST_F(XProbe, DetailListStartsTwentyFourRecordsBeforeTheCurrentFrame) {
  dirty_ram_xprobe_watch_set("0x8001A954");
  psx_machine_set_frame_count(1);
  // Values 2i and 2i + 1 make each record's "ds" equal its index, so the checks below can tell
  // which records were listed.
  for (u32 i = 0; i < 15; i++) call(kTarget, 2 * i, 2 * i + 1);  // records 0..29
  psx_machine_set_frame_count(2);
  for (u32 i = 15; i < 18; i++) call(kTarget, 2 * i, 2 * i + 1);  // records 30..35
  std::string detail = list_of(report(), "detail");
  // Frame 2 begins at record 30, so the list starts at 30 - 24 = 6 and runs to 35: 30 records.
  EXPECT_EQ(count_of(detail, "{\"f\":"), 30u) << detail;
  EXPECT_EQ(detail.rfind("\"detail\":[\n{\"f\":1,", 0), 0u);
  EXPECT_NE(detail.find("\"ds\":\"0x00000006\""), std::string::npos);  // record 6
  EXPECT_EQ(detail.find("\"ds\":\"0x00000005\""), std::string::npos);
  // No record in the machine's current frame: the last 24.
  psx_machine_set_frame_count(3);
  detail = list_of(report(), "detail");
  // With 36 records and none in frame 3, the list starts at 36 - 24 = 12.
  EXPECT_EQ(count_of(detail, "{\"f\":"), 24u) << detail;
  EXPECT_NE(detail.find("\"ds\":\"0x0000000C\""), std::string::npos);  // record 12
  EXPECT_EQ(detail.find("\"ds\":\"0x0000000B\""), std::string::npos);
  // The watched list is not narrowed by frame and still shows every record.
  EXPECT_EQ(count_of(list_of(report(), "watched"), "{\"f\":"), 36u);
}

TEST_F(XProbe, RingsKeepTheirNewestRecords) {
  dirty_ram_xprobe_watch_set("0x8001A954");
  // 520 frames of one call each: 519 closed, the ring keeps the last 512.
  for (u32 f = 0; f < 520; f++) {
    psx_machine_set_frame_count(f);
    call(kTarget, f, f);
  }
  std::string r = report();
  const std::string sum = list_of(r, "summary");
  // Frames 0 to 518 are closed and the ring keeps 7 to 518; frame 519, still in progress, makes
  // the 513th entry.
  EXPECT_EQ(count_of(sum, "{\"f\":"), 513u);
  EXPECT_EQ(sum.rfind("\"summary\":[\n{\"f\":7,", 0), 0u) << sum.substr(0, 80);
  // 16,384 records kept of 16,400.
  for (u32 i = 520; i < 8200; i++) call(kTarget, i, i);
  r = report();
  const std::string watched = list_of(r, "watched");
  EXPECT_EQ(count_of(watched, "{\"f\":"), 16384u);
  // The 16 records lost are the two each of calls 0 to 7, so value 8 must be the first one left.
  EXPECT_EQ(watched.find("\"ds\":\"0x00000007\""), std::string::npos);
  EXPECT_EQ(watched.find("\"ds\":\"0x00000008\""), watched.find("\"ds\":")) << watched.substr(0, 300);
}

// Where each record of a list begins (its separator included) and where the list ends.
struct ListPlaces {
  std::vector<size_t> starts;
  size_t end = 0;
};
ListPlaces places(const std::string &r, const std::string &name) {
  ListPlaces p;
  const size_t open = r.find("\"" + name + "\":[");
  p.end = r.find(']', open);
  // The first record starts at its newline; later ones start one character sooner, at the comma. A
  // failed find gives npos, which is never below p.end and so ends the loop.
  for (size_t at = r.find("\n{", open); at < p.end; at = r.find("\n{", at + 1))
    p.starts.push_back(p.starts.empty() ? at : at - 1);
  return p;
}

TEST_F(XProbe, ListsStopWhenTheBufferRoomRunsShort) {
  dirty_ram_xprobe_watch_set("0x8001A954");
  for (u32 f = 0; f < 40; f++) {
    psx_machine_set_frame_count(f);
    for (u32 i = 0; i < 3; i++) call(kTarget, i, i);  // 240 records, 40 frames
  }
  const std::string whole = report();
  for (size_t size : {64u, 200u, 700u, 3000u, 9001u, 24000u, 40000u, 56000u}) {
    const std::string r = report(size);
    if (size == 64) {  // not even the head of the report fits
      EXPECT_EQ(r, "") << size;
      continue;
    }
    // The text must be shorter than the buffer, to leave room for the terminating NUL.
    ASSERT_LT(r.size(), size);
    // A cut report is still closed properly, so the lists must stop early enough for the closing
    // characters to fit.
    EXPECT_EQ(r.substr(r.size() - 2), "]}") << size;
    const struct {
      const char *name;
      // The bytes that must remain before a record is begun: 160 for the shorter summary entries,
      // 240 for the others.
      size_t room;
    } lists[] = {{"watched", 240}, {"summary", 160}, {"detail", 240}};
    for (const auto &l : lists) {
      const ListPlaces part = places(r, l.name), full = places(whole, l.name);
      // A list with the full number of records was not cut, so there is no stopping point to
      // check.
      if (part.starts.size() == full.starts.size()) continue;
      ASSERT_LT(part.starts.size(), full.starts.size());
      // Each record began with room for it; the next one found too little.
      for (size_t s : part.starts) EXPECT_GE(size - s, l.room) << l.name << " " << size;
      // Less than the required room was left at the end, so the list did not stop sooner than it
      // had to.
      EXPECT_LT(size - part.end, l.room) << l.name << " " << size;
    }
    // What was written is the whole report's beginning, up to the first stop.
    const size_t same = places(r, "watched").end;
    EXPECT_EQ(r.substr(0, same), whole.substr(0, same)) << size;
  }
}

TEST_F(XProbe, AnArmedProbeStopsTheRunWhenAFramePastTheWarmUpCrossesTooOften) {
  dirty_ram_xprobe_watch_set("0x8001A954");
  dirty_ram_xprobe_arm(3, 64, 10);
  // Below the warm-up any count passes; from it on, three per frame pass.
  psx_machine_set_frame_count(9);
  // Ten crossings in frame 9 exceed the limit of 3 but fall before the warm-up frame 10.
  for (int i = 0; i < 10; i++) dirty_ram_xprobe_call_note(&cpu, kTarget, 0, i & 1);
  for (u32 f = 10; f < 13; f++) {
    psx_machine_set_frame_count(f);
    for (int i = 0; i < 3; i++) dirty_ram_xprobe_call_note(&cpu, kTarget, 0, i & 1);
  }
  EXPECT_EQ(report().rfind("{\"tripped\":false,\"trip_frame\":0,", 0), 0u);
  EXPECT_NE(report().find("\"frame_trip\":3,\"stk_kb_trip\":64,\"warmup\":10,"), std::string::npos);
  // The fourth crossing of frame 12 stops the run.
  EXPECT_EXIT(dirty_ram_xprobe_call_note(&cpu, kTarget, 0, 1), ::testing::ExitedWithCode(1),
              "FATAL: xprobe: interp<->compiled boundary onset trip \\(per-frame crossings/host-stack over armed "
              "threshold \xE2\x80\x94 see xprobe rings\\)");
  // Disarmed (threshold 0) nothing stops it.
  dirty_ram_xprobe_arm(0, 0, 0);
  // The death test crossed in a child process, so this process goes on; 100 more crossings in
  // frame 12 now pass.
  for (int i = 0; i < 100; i++) dirty_ram_xprobe_call_note(&cpu, kTarget, 0, i & 1);
  EXPECT_EQ(report().rfind("{\"tripped\":false,", 0), 0u);
}

TEST_F(XProbe, ArmingComesFromTheRunOptionsUnlessArmedFirst) {
  run.options.xprobe_frame_trip = 1;
  run.options.xprobe_warmup = 5;
  run.apply();
  dirty_ram_xprobe_reset();
  dirty_ram_xprobe_watch_set("0x8001A954");
  // The warm-up frame itself already counts. With a limit of 1, the first crossing passes and the
  // second stops the run.
  psx_machine_set_frame_count(5);
  dirty_ram_xprobe_call_note(&cpu, kTarget, 0, 0);
  EXPECT_NE(report().find("\"frame_trip\":1,\"stk_kb_trip\":0,\"warmup\":5,"), std::string::npos);
  EXPECT_EXIT(dirty_ram_xprobe_call_note(&cpu, kTarget, 0, 1), ::testing::ExitedWithCode(1), "boundary onset trip");
  dirty_ram_xprobe_reset();
  dirty_ram_xprobe_watch_set("0x8001A954");
  // The options still ask for a limit of 1, so ten crossings passing in frame 5 show that the
  // explicit arming wins, even with zeros.
  dirty_ram_xprobe_arm(0, 0, 0);
  for (int i = 0; i < 10; i++) dirty_ram_xprobe_call_note(&cpu, kTarget, 0, i & 1);
  EXPECT_NE(report().find("\"frame_trip\":0,\"stk_kb_trip\":0,\"warmup\":0,"), std::string::npos);
}

}  // namespace
