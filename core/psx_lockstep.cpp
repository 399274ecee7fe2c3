/*
 * Owns the shared access trace and the modes that fill and consume it. In mode 1 the bus hooks
 * append accesses; in mode 2 they hand the recorded reads back in order, hold back writes and keep
 * the first mismatch. An owner run calls record begin, record end, replay begin and replay end in
 * that order, and the trace must stay untouched between the two halves. Each begin call refuses
 * while the trace is busy.
 */
#include "core/psx_lockstep.h"

#include <cstdio>

#include "core/cpu_exception.h"
#include "core/device_services.h"
#include "core/memory.h"
#include "core/psx_cyc_inline.h"
#include "core/psx_lockstep_trace.h"

/* lockstep shadow comparison (a debugging mode, off in plain runs):
   s_owner, g_ls; diagnostics: the trace s_trace. */
PsxLsSwitches g_ls;

namespace {
enum Owner { kNone = 0, kRecording = 1, kReplaying = 2 };

PsxLsRecord s_trace[PSX_LS_TRACE_MAX];
u32 s_count, s_index, s_cur_pc;
bool s_overflow, s_unreplayable, s_replay_done, s_saw_exception;
int s_owner = kNone;
PsxLsMismatch s_mismatch;

// Accesses made under a suppress count, during a DMA transfer or inside an exception stay out of
// the trace.
bool recording_allowed() {
  return g_ls.suppress_record == 0 && g_dma_cur.exec_depth <= 0 && !psx_get_in_exception();
}

void note_mismatch(u32 kind, u32 address, u32 expected, u32 actual, u32 index) {
  // Later mismatches are mostly consequences of the first, so only that one is kept; kind 0 means
  // none.
  if (s_mismatch.kind) return;
  s_mismatch = PsxLsMismatch{kind, s_cur_pc, address, expected, actual, index};
}

/* Appends a record of a recording run; a full trace drops it and overflows. */
void record(u8 kind, u32 size, u32 address, u32 value) {
  if (!recording_allowed()) return;
  if (s_count >= PSX_LS_TRACE_MAX) {
    // Marks the trace unusable, so a cut-off recording is refused for replay.
    s_overflow = true;
    return;
  }
  s_trace[s_count++] = PsxLsRecord{kind, (u8)size, address, value};
}

/* The next record of a replay when it is `kind` of this size and address;
   null (the mismatch or replay-done noted) otherwise. */
const PsxLsRecord *next_record(u8 kind, u32 size, u32 address) {
  if (s_index >= s_count) {
    // Set when the replay asks for one access more than was recorded. It is a failure, not a
    // normal end: a matching replay stops with s_index equal to s_count and this flag still false.
    s_replay_done = true;
    return nullptr;
  }
  const PsxLsRecord &r = s_trace[s_index];
  if (r.kind != kind || r.size != size || r.address != address) {
    // Expected is the recorded address and actual the replay's. The two are equal when only the
    // size or the kind of access differs.
    note_mismatch(kind ? PSX_LS_MISMATCH_WRITE_ADDR : PSX_LS_MISMATCH_READ, address, r.address, address, s_index);
    return nullptr;
  }
  s_index++;
  return &r;
}
}  // namespace

extern "C" void ls_trace_clear(void) {
  s_count = 0;
  s_overflow = s_unreplayable = s_saw_exception = false;
  ls_trace_rewind();
}

// Keeps the records and the overflow and unreplayable flags, so the same trace can be replayed but
// a spoilt one stays refused.
extern "C" void ls_trace_rewind(void) {
  s_index = 0;
  s_replay_done = false;
  s_mismatch = PsxLsMismatch{};
}

extern "C" void ls_set_mode(int mode, int replay) {
  memory_watch_lockstep(ls_read_hook, ls_write_hook);
  g_psx_cyc.ls_mode = mode;
  g_psx_cyc.ls_replay_active = replay;
  psx_cyc_mode_refresh();
}

extern "C" void ls_set_cur_pc(u32 pc) {
  s_cur_pc = pc;
}

extern "C" int ls_trace_busy(void) {
  return s_owner != kNone || g_psx_cyc.ls_mode || g_psx_cyc.ls_replay_active;
}

extern "C" u32 ls_trace_count(void) {
  return s_count;
}

extern "C" u32 ls_trace_index(void) {
  return s_index;
}

extern "C" int ls_trace_unusable(void) {
  return s_overflow || s_unreplayable;
}

extern "C" int ls_trace_replay_done(void) {
  return s_replay_done;
}

extern "C" const PsxLsMismatch *ls_trace_mismatch(void) {
  return &s_mismatch;
}

extern "C" u32 ls_trace_copy_head(PsxLsRecord *out) {
  const u32 n = s_count < PSX_LS_REPORT_RECORDS ? s_count : PSX_LS_REPORT_RECORDS;
  for (u32 i = 0; i < n; i++) out[i] = s_trace[i];
  return n;
}

extern "C" int ls_address_followed(u32 address) {
  // Drops the segment bits, so 0x80010000 becomes 0x10000 and is followed, while 0x8000FFFF falls
  // in the lowest 64 KB and is not.
  const u32 phys = address & 0x1FFFFFFFu;
  return phys > 0xFFFFu && phys < g_psx_mem.ram_size;
}

extern "C" void ls_reset(void) {
  if (g_psx_cyc.ls_mode || g_psx_cyc.ls_replay_active) ls_set_mode(0, 0);
  s_owner = kNone;
  g_ls = PsxLsSwitches{};
  ls_trace_clear();
  ls_func_reset();
  ls_block_reset();
}

extern "C" int ls_shadow_record_begin(void) {
  // The function check also covers a run that was entered but has not reached its first leader,
  // when no mode is set yet.
  if (ls_trace_busy() || ls_func_is_active() || ls_block_is_open()) return 0;
  ls_trace_clear();
  s_owner = kRecording;
  ls_set_mode(1, 0);
  return 1;
}

extern "C" int ls_shadow_record_end(u32 *count, int *saw_exception) {
  if (s_owner != kRecording) return 0;
  if (count) *count = s_count;
  if (saw_exception) *saw_exception = s_saw_exception ? 1 : 0;
  s_owner = kNone;
  ls_set_mode(0, 0);
  return ls_trace_unusable() ? 0 : 1;
}

extern "C" void ls_shadow_record_unreplayable(void) {
  if (g_psx_cyc.ls_mode == 1) s_unreplayable = true;
}

extern "C" int ls_shadow_replay_begin(void) {
  if (ls_trace_busy() || ls_trace_unusable()) return 0;
  ls_trace_rewind();
  s_owner = kReplaying;
  ls_set_mode(2, 1);
  return 1;
}

extern "C" int ls_shadow_replay_end(u32 *index, u32 *kind, u32 *pc, u32 *address, u32 *expected, u32 *actual) {
  if (s_owner != kReplaying) return 0;
  if (index) *index = s_index;
  if (kind) *kind = s_mismatch.kind;
  if (pc) *pc = s_mismatch.pc;
  if (address) *address = s_mismatch.address;
  if (expected) *expected = s_mismatch.expected;
  if (actual) *actual = s_mismatch.actual;
  s_owner = kNone;
  ls_set_mode(0, 0);
  // Succeeds only if the whole trace was consumed: a replay that stops after 8 of 10 records
  // returns 0 even without a mismatch.
  return !s_mismatch.kind && !s_replay_done && s_index == s_count ? 1 : 0;
}

extern "C" void ls_shadow_abort(void) {
  s_owner = kNone;
  s_saw_exception = false;
  ls_set_mode(0, 0);
}

extern "C" u32 ls_read_hook(u32 address, u32 size, u32 value) {
  if (g_psx_cyc.ls_mode == 1) record(0, size, address, value);
  if (g_psx_cyc.ls_mode != 2) return value;
  const PsxLsRecord *r = next_record(0, size, address);
  // After a mismatch the read yields 0, not the live value from memory.
  return r ? r->value : 0;
}

extern "C" int ls_write_hook(u32 address, u32 size, u32 value) {
  if (g_psx_cyc.ls_mode == 1) record(1, size, address, value);
  if (g_psx_cyc.ls_mode != 2) return 0;
  const PsxLsRecord *r = next_record(1, size, address);
  // next_record has already stepped past the matching record, hence s_index - 1.
  if (r && r->value != value) note_mismatch(PSX_LS_MISMATCH_WRITE_VALUE, address, r->value, value, s_index - 1);
  // Returned after a mismatch as well, so no replayed write reaches memory.
  return 1;
}

extern "C" void ls_note_exception_entry(void) {
  if (s_owner == kRecording) s_saw_exception = true;
  ls_func_note_interrupt();
}

extern "C" void ls_suppress_begin(void) {
  g_ls.suppress_record++;
}

extern "C" void ls_suppress_end(void) {
  if (g_ls.suppress_record > 0) g_ls.suppress_record--;
}

extern "C" size_t ls_json_close(char *buf, size_t size, size_t len, const PsxLsRecord *records, u32 count) {
  // The caller must pass len below size, as size - len is unsigned. A record with a one-digit size
  // takes at most 23 characters, so the 48-byte margin leaves room for it and the closing
  // brackets.
  for (u32 i = 0; i < count && size - len > 48; i++) {
    const PsxLsRecord &r = records[i];
    const int n = std::snprintf(buf + len, size - len, "%s\"%c%u:%08X=%08X\"", i ? "," : "", r.kind ? 'W' : 'R',
                                (unsigned)r.size, r.address, r.value);
    if (n > 0) len += (size_t)n;
  }
  const int n = std::snprintf(buf + len, size - len, "]}");
  if (n > 0) len += (size_t)n;
  return len < size ? len : size - 1;
}
