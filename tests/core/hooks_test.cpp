// The runtime's hook tables: with none registered every call gives its
// neutral answer, a registered member is called with the caller's arguments,
// and the real callers follow what the hooks answer.
#include <functional>
#include <vector>

#include "core/device_services.h"
#include "core/dispatch_tails.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_idle_skip.h"
#include "core_fixture.h"

namespace {

// One flat log of numbers shared by the recording hooks: such a hook appends its own tag and then
// its arguments, so one vector comparison checks which hooks ran, in what order and with what.
std::vector<u64> g_seen;
void seen(std::initializer_list<u64> v) {
  g_seen.insert(g_seen.end(), v);
}
// Pointers are logged as integers, so the log can be compared for identity without reading through
// them.
u64 ptr(const void *p) {
  return (u64)(uintptr_t)p;
}

// The tables are process-wide. A null table withdraws the former one and restores the neutral
// answers.
void clear_hooks() {
  psx_debug_set_hooks(nullptr);
  psx_netplay_set_hooks(nullptr);
  psx_overlay_set_hooks(nullptr);
  psx_mod_set_hooks(nullptr);
  psx_snapshot_set_hooks(nullptr);
}

// Hooks are cleared after the base SetUp and before the base TearDown, and the log last in SetUp,
// so each test starts from an empty log with no table registered.
struct CoreHooks : CoreMachine {
  void SetUp() override {
    CoreMachine::SetUp();
    clear_hooks();
    g_seen.clear();
  }
  void TearDown() override {
    clear_hooks();
    // The debug side keeps the CPU pointer it was given, and registering a debug table reports it
    // through set_cpu. Left in place, it would carry over into the next test and could put an
    // entry in that test's log.
    debug_server_set_cpu(nullptr);
    CoreMachine::TearDown();
  }
};

u8 g_sector[4];
u32 g_words[9];
float g_w[3], g_xy[6];

// An entry folds a call's results into one number that is zero only if the neutral answer was
// given.
struct Answer {
  const char *name;
  std::function<u64()> ask;
};

const Answer kAsks[] = {
    {"netplay active", [] { return (u64)psx_netplay_active(); }},
    {"netplay recover",
     [] {
       u32 pc = 9;
       return (u64)psx_netplay_recover_null_pc(nullptr, &pc);
     }},
    {"netplay sticky pc", [] { return (u64)psx_netplay_sticky_block_pc(); }},
    {"netplay selfcheck", [] { return (u64)psx_netplay_selfcheck_armed(); }},
    {"netplay cd bisect", [] { return (u64)psx_netplay_cd_bisect_active(); }},
    {"netplay sim tick", [] { return (u64)psx_netplay_sim_tick(); }},
    {"netplay resimulating", [] { return (u64)psx_netplay_is_resimulating(); }},
    {"overlay dispatch", [] { return (u64)psx_overlay_dispatch(nullptr, 0x80010000u); }},
    {"overlay crc",
     [] {
       // Starts at 7 so that the OR is zero only when the call both returns 0 and clears the flag.
       u32 f = 7;
       const u64 crc = psx_overlay_resident_crc_at(0x10000, &f);
       return crc | f;
     }},
    {"overlay switch bail", [] { return (u64)psx_overlay_native_thread_switch_bail(); }},
    {"overlay call native", [] { return (u64)psx_overlay_call_native(nullptr, 0x80010000u); }},
    {"overlay fingerprint",
     [] {
       PsxOverlayRegs r{};
       psx_overlay_fp_log(0x80010000u, &r, nullptr, 1);
       return (u64)psx_overlay_fp_snap(nullptr, 0x80010000u, &r);
     }},
    {"overlay degraded", [] { return ptr(psx_overlay_degraded_reason()); }},
    {"overlay toolchain", [] { return (u64)psx_overlay_toolchain_available(); }},
    {"overlay runtime table", [] { return ptr(psx_overlay_runtime_callbacks()); }},
    {"overlay loader status",
     [] {
       // loads starts at 5, so a zero shows that the field is cleared even with no hook to fill
       // it.
       PsxOverlayLoaderStatus st;
       st.loads = 5;
       psx_overlay_loader_status(&st);
       return st.loads;
     }},
    {"mod function entry", [] { return (u64)psx_mod_function_entry(nullptr, 0x80010000u); }},
    {"mod texture bank",
     [] {
       const u32 w[9] = {};
       return (u64)psx_mod_texture_packet_bank(0x100, w, 9);
     }},
    {"mod precision", [] { return (u64)psx_mod_texture_packet_precision(0x100, g_w, g_xy); }},
    {"mod disc path", [] { return ptr(psx_mod_effective_disc_path()); }},
};

}  // namespace

TEST_F(CoreHooks, AbsentHooksAnswerZeroAndNull) {
  for (const Answer &a : kAsks) EXPECT_EQ(a.ask(), 0u) << a.name;
  // Start values are nonzero, so each output must be written; ORing them gives 0 only when all
  // three are 0.
  int listening = 5, port = 6, error = 7;
  psx_debug_status(&listening, &port, &error);
  EXPECT_EQ(listening | port | error, 0);
  psx_debug_status(nullptr, nullptr, nullptr);
  u64 stall = 9, dropped = 9;
  psx_debug_tcp_counters(&stall, &dropped);
  EXPECT_EQ(stall | dropped, 0u);
  EXPECT_EQ(g_psx_mod_function_entry_hooks, 0);
  EXPECT_EQ(psx_overlay_unit_depth(), 0);
}

namespace {

// expect is the whole log after call: the hook's tag and arguments first, then whatever call adds
// with seen, often the returned answer. The hook has run before its answer can be logged, hence
// that order.
struct Forward {
  const char *name;
  std::function<void()> call;
  std::vector<u64> expect;
};

// Static, so the tables below can name its address before any test runs.
CPUState g_ctx;
const u8 g_card[2] = {1, 2};
PsxOverlayRegs g_regs;

// Tags 1 to 16 belong to the debug table, 20 and 21 to netplay, 30 to 44 to the overlay, 50 to 58
// to mods and 60 and 61 to the snapshot table. A reused tag would let one hook pass for another.
const PsxDebugHooks kDebug{
    .set_cpu =
        [](CPUState *c) {
          seen({1, ptr(c)});
        },
    .poll = [] { seen({2}); },
    .get_status =
        [](int *l, int *p, int *e) {
          *l = 1;
          *p = 4370;
          seen({3, (u64)*e});
        },
    .trace_dispatch =
        [](u32 a) {
          seen({4, a});
        },
    .log_probe =
        [](u32 pc, CPUState *c) {
          seen({5, pc, ptr(c)});
        },
    .unknown_dispatch =
        [](u32 t, u32 p, u32 ra, u32 a0, u32 a1) {
          seen({6, t, p, ra, a0, a1});
        },
    .log_sio_write =
        [](u32 a, u32 v, u32 w) {
          seen({7, a, v, w});
        },
    .parity_trace_armed = [] { return 1; },
    .parity_trace_record =
        [](u32 k, u32 t, u32 ra, u32 sp, u32 v, PsxGuestReader r, CPUState *c) {
          seen({8, k, t, ra, sp, v, r != nullptr, ptr(c)});
        },
    .event_record =
        [](u32 k, u32 c) {
          seen({9, k, c});
        },
    .event_record_aux =
        [](u32 k, u32 c, u32 a) {
          seen({10, k, c, a});
        },
    .device_irq =
        [](u32 l, u32 d) {
          seen({11, l, d});
        },
    .freeze_dump =
        [](u32 ring, FILE *f, unsigned n) {
          seen({12, ring, f != nullptr, n});
        },
    .store_trace =
        [](u32 a, u32 old, u32 v, u32 w) {
          seen({13, a, old, v, w});
        },
    .ram_read_watch =
        [](u32 offset, u32 v) {
          seen({14, offset, v});
        },
    .mmio_trace =
        [](u32 write, u32 a, u32 v, u32 w) {
          seen({15, write, a, v, w});
        },
    .dispatch_probe =
        [](CPUState *c, u32 t) {
          seen({16, ptr(c), t});
        },
    .tcp_send_stall_ms = [] { return (u64)1234; },
    .tcp_clients_dropped = [] { return (u64)56; },
};

// The hooks that take no arguments, pump apart, log nothing and are seen through their answers.
// 0x80015550 and 777 are far from the neutral 0 and from each other, so a mix-up of the two would
// show.
const PsxNetplayHooks kNetplay{
    .active = [] { return 1; },
    .pump = [] { seen({20}); },
    .recover_null_pc =
        [](CPUState *c, u32 *pc) {
          *pc = 0x80012340u;
          seen({21, ptr(c)});
          return 1;
        },
    .sticky_block_pc = [] { return 0x80015550u; },
    .selfcheck_armed = [] { return 1; },
    .cd_bisect_active = [] { return 1; },
    .sim_tick = [] { return 777u; },
    .is_resimulating = [] { return 1; },
};

// Designated initializers must follow the order of the struct's members, so tags 42 to 44 stand
// near the top; the tag values carry no order.
const PsxOverlayHooks kOverlay{
    .dispatch =
        [](CPUState *c, u32 t) {
          seen({30, ptr(c), t});
          return 1;
        },
    .call_native =
        [](CPUState *c, u32 t) {
          seen({42, ptr(c), t});
          return 1;
        },
    .fp_snap =
        [](const CPUState *c, u32 t, PsxOverlayRegs *r) {
          seen({43, ptr(c), t, ptr(r)});
          return 1;
        },
    .fp_log =
        [](u32 t, const PsxOverlayRegs *r, const CPUState *c, int native) {
          seen({44, t, ptr(r), ptr(c), (u64)native});
        },
    .resident_crc_at =
        [](u32 a, u32 *f) {
          *f = 1;
          seen({31, a});
          return 0xC0FFEEu;
        },
    .note_code_write = [] { seen({32}); },
    .active_write_check =
        [](u32 a, u32 w) {
          seen({33, a, w});
        },
    .resync_after_restore = [] { seen({34}); },
    .scheduler_escape_fixup = [] { seen({35}); },
    .escape_fixup =
        [](u64 e) {
          seen({36, e});
        },
    .native_thread_switch_bail = [] { return 1; },
    .capture_before_dma =
        [](u32 a, u32 l) {
          seen({37, a, l});
        },
    .capture_on_dma =
        [](u32 a, u32 l, const u8 *d) {
          seen({38, a, l, ptr(d)});
        },
    .card_data_writes_arm =
        [](u32 v, u32 s, u32 i, u32 slot) {
          seen({39, v, s, i, slot});
        },
    .card_read_summary =
        [](u32 slot, u32 cmd, u32 sec, u32 sum, u32 n, const u8 *b) {
          seen({40, slot, cmd, sec, sum, n, ptr(b)});
        },
    .degraded_reason = [] { return "no compiler"; },
    .toolchain_available = [] { return 1; },
    .runtime_callbacks = nullptr,
    .loader_status =
        [](PsxOverlayLoaderStatus *st) {
          seen({41});
          // Fills one field and leaves the rest, so the caller's check can tell fields the hook
          // set from fields cleared beforehand.
          st->loads = 9;
        },
};

const PsxModHooks kMod{
    .function_entry =
        [](CPUState *c, u32 t) {
          seen({50, ptr(c), t});
          return 1;
        },
    .on_dispatch =
        [](u32 t) {
          seen({51, t});
        },
    .text_on_dispatch =
        [](CPUState *c, u32 t) {
          seen({52, ptr(c), t});
        },
    .on_vblank = [] { seen({53}); },
    .text_vram_upload =
        [](int x, int y, int w, int h) {
          seen({54, (u64)x, (u64)y, (u64)w, (u64)h});
        },
    .texture_packet_bank =
        [](u32 a, const u32 *w, int n) {
          seen({55, a, ptr(w), (u64)n});
          return (u16)3;
        },
    .texture_packet_precision =
        [](u32 a, float *w, float *xy) {
          seen({56, a, ptr(w), ptr(xy)});
          return 1;
        },
    .effective_disc_path = [] { return "mods/derived.bin"; },
    .patch_disc_sector =
        [](u32 lba, int raw, u8 *d, u32 n) {
          seen({57, lba, (u64)raw, ptr(d), n});
        },
    .on_savestate_loaded = [] { seen({58}); },
};

const PsxSnapshotHooks kSnapshot{
    .boot_state_capture =
        [](CPUState *c) {
          seen({60, ptr(c)});
        },
    .set_disc_scope =
        [](int d) {
          seen({61, (u64)d});
        },
};

// The parity call is given a reader that is not null; the recording hook logs that it is present
// and never calls it.
u32 read_nothing(CPUState *, u32) {
  return 0;
}

// Each entry runs alone against the five tables, with the log cleared first. An entry that expects
// fewer tags than it makes calls checks that the remaining calls reach no hook.
const Forward kForwards[] = {
    {"poll", [] { psx_debug_poll(); }, {2}},
    {"trace dispatch", [] { debug_server_trace_dispatch(0x1FC01234u); }, {4, 0x1FC01234u}},
    {"log probe", [] { debug_server_log_probe(0x80010008u, &g_ctx); }, {5, 0x80010008u, ptr(&g_ctx)}},
    {"unknown dispatch", [] { psx_debug_unknown_dispatch(1, 2, 3, 4, 5); }, {6, 1, 2, 3, 4, 5}},
    {"dispatch probe", [] { psx_debug_dispatch_probe(&g_ctx, 0x80010000u); }, {16, ptr(&g_ctx), 0x80010000u}},
    {"sio write log", [] { psx_debug_log_sio_write(0x1F801040u, 0x42, 4); }, {7, 0x1F801040u, 0x42, 4}},
    {"parity trace",
     [] { psx_debug_parity_trace(0, 0x80010000u, 9, 10, 11, read_nothing, &g_ctx); },
     {8, 0, 0x80010000u, 9, 10, 11, 1, ptr(&g_ctx)}},
    {"event", [] { psx_debug_event(3, 2); }, {9, 3, 2}},
    {"event aux", [] { psx_debug_event_aux(10, 19, 0xFFFFFFFFu); }, {10, 10, 19, 0xFFFFFFFFu}},
    {"device interrupt", [] { psx_irq_raise(3, 0x45); }, {11, 3, 0x45}},
    {"freeze dump",
     [] {
       psx_debug_freeze_dump(PSX_FREEZE_RING_FN_ENTRY, stderr, 65536);
       psx_debug_freeze_dump(PSX_FREEZE_RING_FN_ENTRY, nullptr, 1);  // no file: not asked
     },
     {12, PSX_FREEZE_RING_FN_ENTRY, 1, 65536}},
    // CPU stores and RAM word reads reach the traces only while armed.
    {"store trace",
     [] {
       // Adds no entry because the switch is still off. It leaves 7 in the word, so the halfword
       // at 0x1002 still holds 0, the old value expected below.
       psx_write_word(0x80001000u, 7);
       g_psx_mem.store_trace = 1;
       // Logged as 13, 0xA0001002, 0, 0x1234, 2: the address keeps its uncached segment bits, then
       // come old value, new value and width in bytes.
       psx_write_half(0xA0001002u, 0x1234);
       psx_write_byte(0x1F800004u, 0x5A);
       g_psx_mem.store_trace = 0;
       psx_write_word(0x80001000u, 9);
     },
     {13, 0xA0001002u, 0, 0x1234, 2, 13, 0x1F800004u, 0, 0x5A, 1}},
    {"ram read watch",
     [] {
       psx_write_word(0x80001000u, 7);
       g_psx_mem.ram_read_watch_active = 1;
       // Reported by RAM offset: 0x80001000 becomes 0x1000.
       psx_read_word(0x80001000u);
       psx_read_word(0x1F800000u);  // scratchpad: not RAM
       g_psx_mem.ram_read_watch_active = 0;
       psx_read_word(0x80001000u);
     },
     {14, 0x1000, 7}},
    {"mmio trace",
     [] {
       // Made before the switch goes on, so it is not logged. The 5 differs from the 4 written
       // next, so the read shows which of the two values is in the register.
       psx_write_word(0x1F801074u, 0x5);  // I_MASK
       g_psx_mem.mmio_trace = 1;
       // Written through the uncached mirror at 0xBF801074 but logged as 0x1F801074, so the device
       // trace uses the folded address where the store trace keeps the caller's.
       psx_write_half(0xBF801074u, 0x4);
       psx_read_word(0x1F801074u);
       psx_read_word(0x80001000u);  // RAM: not a device
       g_psx_mem.mmio_trace = 0;
       psx_read_word(0x1F801074u);
     },
     {15, 1, 0x1F801074u, 0x4, 2, 15, 0, 0x1F801074u, 0x4, 4}},
    {"status",
     [] {
       // Expected log 3, 0, 1, 4370: the tag and the zero in e come from the hook, 1 and 4370 from
       // the outputs it wrote.
       int l = 0, p = 0, e = 0;
       psx_debug_status(&l, &p, &e);
       seen({(u64)l, (u64)p});
     },
     {3, 0, 1, 4370}},
    {"tcp counters",
     [] {
       u64 stall = 0, dropped = 0;
       psx_debug_tcp_counters(&stall, &dropped);
       seen({stall, dropped});
     },
     {1234, 56}},
    {"netplay pump", [] { psx_netplay_pump(); }, {20}},
    {"netplay recover",
     [] {
       u32 pc = 0;
       // Braces evaluate left to right, so pc is read after the call has stored 0x80012340 in it.
       // In a plain argument list that order would not be guaranteed.
       seen({(u64)psx_netplay_recover_null_pc(&g_ctx, &pc), pc});
     },
     {21, ptr(&g_ctx), 1, 0x80012340u}},
    {"netplay answers",
     [] {
       seen({(u64)psx_netplay_active(), psx_netplay_sticky_block_pc(), (u64)psx_netplay_selfcheck_armed(),
             (u64)psx_netplay_cd_bisect_active(), psx_netplay_sim_tick(), (u64)psx_netplay_is_resimulating()});
     },
     {1, 0x80015550u, 1, 1, 777, 1}},
    {"overlay dispatch",
     [] { seen({(u64)psx_overlay_dispatch(&g_ctx, 0x80100000u)}); },
     {30, ptr(&g_ctx), 0x80100000u, 1}},
    {"overlay call native",
     [] { seen({(u64)psx_overlay_call_native(&g_ctx, 0x80100000u)}); },
     {42, ptr(&g_ctx), 0x80100000u, 1}},
    {"overlay fingerprint",
     [] {
       seen({(u64)psx_overlay_fp_snap(&g_ctx, 0x80100000u, &g_regs)});
       psx_overlay_fp_log(0x80100000u, &g_regs, &g_ctx, 1);
     },
     {43, ptr(&g_ctx), 0x80100000u, ptr(&g_regs), 1, 44, 0x80100000u, ptr(&g_regs), ptr(&g_ctx), 1}},
    {"overlay crc",
     [] {
       u32 f = 0;
       const u32 c = psx_overlay_resident_crc_at(0x10000, &f);
       seen({c, f});
     },
     {31, 0x10000, 0xC0FFEEu, 1}},
    {"overlay code writes",
     [] {
       psx_overlay_note_code_write();
       psx_overlay_active_write_check(0x1234, 2);
       psx_overlay_resync_after_restore();
     },
     {32, 33, 0x1234, 2, 34}},
    {"overlay escapes",
     [] {
       psx_overlay_scheduler_escape_fixup();
       psx_overlay_escape_fixup(0x123456789ull);
       seen({(u64)psx_overlay_native_thread_switch_bail()});
     },
     {35, 36, 0x123456789ull, 1}},
    {"overlay capture",
     [] {
       psx_overlay_capture_before_dma(0x10000, 80);
       psx_overlay_capture_on_dma(0x10000, 80, g_card);
     },
     {37, 0x10000, 80, 38, 0x10000, 80, ptr(g_card)}},
    {"overlay card",
     [] {
       psx_overlay_card_data_writes_arm(0x5A, 10, 3, 1);
       psx_overlay_card_read_summary(1, 0x52, 0x3F, 0x99, 128, g_card);
     },
     {39, 0x5A, 10, 3, 1, 40, 1, 0x52, 0x3F, 0x99, 128, ptr(g_card)}},
    {"overlay toolchain",
     [] {
       seen({(u64)psx_overlay_toolchain_available(), ptr(psx_overlay_runtime_callbacks())});
       EXPECT_STREQ(psx_overlay_degraded_reason(), "no compiler");
     },
     {1, 0}},
    {"overlay loader status",
     [] {
       PsxOverlayLoaderStatus st{};
       // The hook sets loads alone, yet 0 is expected here in place of 3: the record is cleared
       // before the hook fills it. Cleared afterwards, loads would not be 9.
       st.disp_native = 3;
       psx_overlay_loader_status(&st);
       seen({st.loads, st.disp_native});
     },
     {41, 9, 0}},
    {"mod entry", [] { seen({(u64)psx_mod_function_entry(&g_ctx, 0x80020000u)}); }, {50, ptr(&g_ctx), 0x80020000u, 1}},
    {"mod dispatch",
     [] {
       psx_mod_on_dispatch(0x80030000u);
       psx_mod_text_on_dispatch(&g_ctx, 0x80030004u);
       psx_mod_on_vblank();
       psx_mod_text_vram_upload(640, 0, 64, 256);
     },
     {51, 0x80030000u, 52, ptr(&g_ctx), 0x80030004u, 53, 54, 640, 0, 64, 256}},
    {"mod textures",
     [] {
       // Two seen calls keep each answer next to its own hook's entry. In one list both hooks
       // would run before either answer was logged, putting tags 55 and 56 ahead of the answers 3
       // and 1.
       seen({psx_mod_texture_packet_bank(0x1000, g_words, 9)});
       seen({(u64)psx_mod_texture_packet_precision(0x1000, g_w, g_xy)});
     },
     {55, 0x1000, ptr(g_words), 9, 3, 56, 0x1000, ptr(g_w), ptr(g_xy), 1}},
    {"mod disc",
     [] {
       psx_mod_patch_disc_sector(16, 1, g_sector, 2352);
       EXPECT_STREQ(psx_mod_effective_disc_path(), "mods/derived.bin");
     },
     {57, 16, 1, ptr(g_sector), 2352}},
    {"mod savestate loaded", [] { psx_mod_on_savestate_loaded(); }, {58}},
    {"snapshot",
     [] {
       psx_snapshot_boot_state_capture(&g_ctx);
       psx_snapshot_set_disc_scope(2);
     },
     {60, ptr(&g_ctx), 61, 2}},
};

}  // namespace

TEST_F(CoreHooks, RegisteredHooksGetTheCallersArguments) {
  psx_debug_set_hooks(&kDebug);
  psx_netplay_set_hooks(&kNetplay);
  psx_overlay_set_hooks(&kOverlay);
  psx_mod_set_hooks(&kMod);
  psx_snapshot_set_hooks(&kSnapshot);
  for (const Forward &f : kForwards) {
    // Registering kDebug may itself log the CPU, and each entry appends to the same vector, so the
    // log is emptied before each call.
    g_seen.clear();
    f.call();
    EXPECT_EQ(g_seen, f.expect) << f.name;
  }
}

TEST_F(CoreHooks, WithdrawnTablesAreNotCalled) {
  // No CPU has been given to the debug side, so registering logs nothing and the log can stay
  // empty to the end.
  psx_debug_set_hooks(&kDebug);
  psx_debug_set_hooks(nullptr);
  psx_debug_poll();
  psx_debug_event(1, 2);
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(CoreHooks, TheDebugServerLearnsTheCpuWhenEitherComesFirst) {
  // No table is registered yet, so the pointer is kept and nothing logged. Registering kDebug then
  // reports it, giving 1 and &cpu; with the table in place the next set_cpu is passed on at once,
  // giving 1 and &g_ctx.
  debug_server_set_cpu(&cpu);
  EXPECT_EQ(debug_cpu_ptr, &cpu);
  psx_debug_set_hooks(&kDebug);
  debug_server_set_cpu(&g_ctx);
  EXPECT_EQ(debug_cpu_ptr, &g_ctx);
  EXPECT_EQ(g_seen, (std::vector<u64>{1, ptr(&cpu), 1, ptr(&g_ctx)}));
}

TEST_F(CoreHooks, ParityRecordsOnlyWhileArmed) {
  // The copy still has parity_trace_record, so if the armed check were skipped, tag 8 would be in
  // the log.
  PsxDebugHooks disarmed = kDebug;
  disarmed.parity_trace_armed = [] { return 0; };
  psx_debug_set_hooks(&disarmed);
  psx_debug_parity_trace(0, 1, 2, 3, 4, read_nothing, &cpu);
  // A null armed hook counts as not armed, not as permission to record.
  disarmed.parity_trace_armed = nullptr;
  psx_debug_set_hooks(&disarmed);
  psx_debug_parity_trace(0, 1, 2, 3, 4, read_nothing, &cpu);
  EXPECT_TRUE(g_seen.empty());
}

// The idle-loop skip stands down while a netplay session runs or its
// determinism self-check is armed.
TEST_F(CoreHooks, IdleSkipFollowsTheNetplaySession) {
  psx_idle_skip_set_enabled(1);
  EXPECT_EQ(psx_idle_skip_is_enabled(), 1);
  PsxNetplayHooks session{};
  // active stays null and answers 0, so the armed self-check alone has to stop the skip.
  session.selfcheck_armed = [] { return 1; };
  psx_netplay_set_hooks(&session);
  EXPECT_EQ(psx_idle_skip_is_enabled(), 0);
  psx_netplay_set_hooks(&kNetplay);
  EXPECT_EQ(psx_idle_skip_is_enabled(), 0);
  psx_netplay_set_hooks(nullptr);
  // The setting itself was kept while netplay held the skip back, so withdrawing the table brings
  // it back without a new call.
  EXPECT_EQ(psx_idle_skip_is_enabled(), 1);
  psx_idle_skip_set_enabled(0);
}
