// Data shards: the recorder armed at a sharded function's entry, the shard
// set, replay of a matching shard, and the statistics.
#include "core/data_shards.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/data_shard_set.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "util/crc32.h"

using namespace data_shards;

/* The dirty-RAM page marks (replayed stores may have rewritten code). */
extern "C" void dirty_ram_mark_executable_range(u32 ram_offset, u32 length);

/* host feature (data-shard recording and replay, off in plain runs):
   switches, limits, the recorder and the shard table; diagnostics s_stats. */
namespace {

constexpr u32 kPageShift = 12;
// Rounded up because the scratchpad fills only 0x400 bytes of the last page: (0x800400 + 0xFFF) >>
// 12 = 0x801.
constexpr u32 kPages = (kIndexSpace + (1u << kPageShift) - 1) >> kPageShift; /* 2,049 */
// Counts bytes flagged, not accesses. A byte first read and later written counts twice; repeated
// reads count once.
constexpr u32 kTouchBudget = 0x400000u;
constexpr u32 kBuckets = 64;
constexpr u32 kReplayChunk = 2048;

enum Cause { kMmio, kDma, kThread, kBudget, kStale, kCauses };

struct Stats {
  u64 enters, replays, armed, ok, poisoned, verify_fail, bytes_replayed, cyc_credited;
  u32 last_key, last_poison_key;
  u32 poison[kCauses];
};

// State of the one recording that can be active. The flag arrays hold one byte per recorder index
// and outlive a recording; page_mark and pages list the touched pages, so that resetting and
// collecting need not walk the whole index space.
struct Recorder {
  u8 *read_flag = nullptr, *write_flag = nullptr, *first_value = nullptr;
  u8 page_mark[kPages] = {};
  u16 pages[kPages] = {};
  u32 page_count = 0;
  u32 touched = 0;
  bool poisoned = false;
  CPUState *ctx = nullptr;
  u32 key = 0, sp = 0, ra = 0;
  u32 args[4] = {};
  u64 entry_cycle = 0;
};

DsLimits s_limits = DS_DEFAULT_LIMITS;
Stats s_stats;
Recorder s_rec;
Shard *s_buckets[kBuckets];
u32 s_shard_count;
u64 s_shard_bytes;

// Drops the two low bits, which are zero for word-aligned functions. Keys 0x100 apart share a
// bucket: 0x80010000 and 0x80010100 both give 0, so callers must still compare the key.
u32 bucket_of(u32 key) {
  return (key >> 2) & (kBuckets - 1);
}

u64 shard_bytes(const Shard &s) {
  return sizeof(Shard) + (s.reads.size() + s.writes.size()) * sizeof(Range) + s.input.size() + s.output.size();
}

u8 *scratch() {
  return memory_get_scratchpad_ptr();
}

u8 byte_at(u32 index) {
  return index < kScratchIndex ? g_psx_mem.ram[index] : scratch()[index - kScratchIndex];
}

// Allocates on first use, all three arrays or none, so a non-null read_flag vouches for the other
// two. calloc supplies the zeroed flags that the first recording expects.
bool arrays_ready() {
  if (s_rec.read_flag) return true;
  s_rec.read_flag = static_cast<u8 *>(std::calloc(kIndexSpace, 1));
  s_rec.write_flag = static_cast<u8 *>(std::calloc(kIndexSpace, 1));
  s_rec.first_value = static_cast<u8 *>(std::calloc(kIndexSpace, 1));
  if (s_rec.read_flag && s_rec.write_flag && s_rec.first_value) return true;
  std::free(s_rec.read_flag);
  std::free(s_rec.write_flag);
  std::free(s_rec.first_value);
  s_rec.read_flag = s_rec.write_flag = s_rec.first_value = nullptr;
  return false;
}

// Clears the flags on touched pages alone. first_value keeps old bytes, which is harmless because
// it is read only where read_flag is set.
void recorder_reset() {
  for (u32 i = 0; i < s_rec.page_count; i++) {
    const u32 start = u32(s_rec.pages[i]) << kPageShift;
    // Shortens the last page, which would otherwise run past the end of the arrays.
    const u32 len = std::min(1u << kPageShift, kIndexSpace - start);
    std::memset(s_rec.read_flag + start, 0, len);
    std::memset(s_rec.write_flag + start, 0, len);
    s_rec.page_mark[s_rec.pages[i]] = 0;
  }
  s_rec.page_count = 0;
  s_rec.touched = 0;
  s_rec.poisoned = false;
}

void disarm() {
  g_ds.recording = 0;
  psx_cyc_mode_refresh();
  s_rec.ctx = nullptr;
  recorder_reset();
}

// Marks the recording as unusable but leaves it armed; the matching return or a stale entry
// disarms it later. The first cause wins, so one recording adds one to the poison counts.
void poison(Cause c) {
  if (!g_ds.recording || s_rec.poisoned) return;
  s_rec.poisoned = true;
  s_stats.poisoned++;
  s_stats.poison[c]++;
  s_stats.last_poison_key = s_rec.key;
}

void mark_page(u32 index) {
  const u32 p = index >> kPageShift;
  if (s_rec.page_mark[p]) return;
  s_rec.page_mark[p] = 1;
  s_rec.pages[s_rec.page_count++] = u16(p);
}

/* Recorder index of a guest address; -1 for the BIOS ROM (ignored), -2 for a
   device register. */
long long index_of(u32 address) {
  // Removes the segment bits, so 0x80010004 and 0xA0010004 both map to index 0x10004, while
  // 0x1F800010 maps to 0x800010. The scratchpad must be tested first, since its address also has
  // the bits that mark device space.
  const u32 p = address & 0x1FFFFFFFu;
  if (p >= 0x1F800000u && p <= 0x1F8003FFu) return kScratchIndex + (p - 0x1F800000u);
  if (p & 0x1F800000u) return p >= 0x1FC00000u ? -1 : -2;
  return p & g_psx_mem.ram_mask;
}

bool count_touch() {
  if (++s_rec.touched <= kTouchBudget) return true;
  poison(kBudget);
  return false;
}

/* Maximal runs of flagged indices over the touched pages, in ascending order. */
void collect(const u8 *flags, std::vector<Range> &ranges) {
  // Pages are listed in the order they were touched; sorting a copy puts the ranges in ascending
  // order.
  std::vector<u16> pages(s_rec.pages, s_rec.pages + s_rec.page_count);
  std::sort(pages.begin(), pages.end());
  bool open = false;
  u32 prev_page = 0;
  for (u16 pg : pages) {
    // A gap between pages ends the run, while neighbouring pages let it continue: flags at 0xFFE
    // to 0x1001 give the single range {0xFFE, 4}.
    if (open && pg != prev_page + 1) open = false;
    prev_page = pg;
    const u32 start = u32(pg) << kPageShift;
    const u32 end = std::min(start + (1u << kPageShift), kIndexSpace);
    for (u32 i = start; i < end; i++) {
      if (!flags[i]) {
        open = false;
        continue;
      }
      if (open)
        ranges.back().length++;
      else
        ranges.push_back({i, 1});
      open = true;
    }
  }
}

// Saves the registers a callee may change under the MIPS calling convention. The others, such as
// r16-r23, sp and ra, are left alone on replay. restore_regs must use the same slots, and so must
// the file format: r24 is slot 15 and LO is slot 18.
void save_regs(const CPUState *ctx, u32 *regs) {
  for (u32 r = 1; r <= 15; r++) regs[r - 1] = ctx->gpr[r];
  regs[15] = ctx->gpr[24];
  regs[16] = ctx->gpr[25];
  regs[17] = ctx->hi;
  regs[18] = ctx->lo;
}

void restore_regs(CPUState *ctx, const u32 *regs) {
  for (u32 r = 1; r <= 15; r++) ctx->gpr[r] = regs[r - 1];
  ctx->gpr[24] = regs[15];
  ctx->gpr[25] = regs[16];
  ctx->hi = regs[17];
  ctx->lo = regs[18];
}

// Compares current memory with the recorded input byte by byte. off tracks the position in the
// input, where the ranges lie one after another without gaps. A shard without reads holds at once.
bool inputs_hold(const Shard &s) {
  size_t off = 0;
  for (const Range &r : s.reads) {
    for (u32 i = 0; i < r.length; i++)
      if (byte_at(r.index + i) != s.input[off + i]) return false;
    off += r.length;
  }
  return true;
}

// Stands in for running the function: stores its output, restores its registers and charges its
// cycles.
void replay(CPUState *ctx, Shard &s) {
  s_stats.replays++;
  s.hits++;
  size_t off = 0;
  for (const Range &r : s.writes) {
    for (u32 i = 0; i < r.length; i++) {
      const u32 idx = r.index + i;
      // Turns a recorder index back into a guest address: index 0x10004 becomes 0x80010004 and
      // index 0x800010 becomes 0x1F800010.
      const u32 address = idx < kScratchIndex ? 0x80000000u + idx : 0x1F800000u + (idx - kScratchIndex);
      psx_write_byte(address, s.output[off + i]);
    }
    if (r.index < kScratchIndex) dirty_ram_mark_executable_range(r.index, r.length);
    off += r.length;
  }
  // Must precede the interrupt checks below, which receive ctx and should find the state after the
  // call.
  restore_regs(ctx, s.regs);
  s_stats.bytes_replayed += s.output.size();
  // Time advances in pieces, so that interrupts falling due within a long call are checked along
  // the way: 5000 cycles run as 2048, 2048 and 904.
  for (u64 left = s.cycles; left;) {
    const u32 n = u32(std::min<u64>(left, kReplayChunk));
    psx_advance_cycles(n);
    psx_check_interrupts_at(ctx, ctx->gpr[31]);
    left -= n;
  }
  s_stats.cyc_credited += s.cycles;
  // The guest continues at the return address, as if the function had returned.
  ctx->pc = ctx->gpr[31];
}

u32 shards_of_key(u32 key) {
  u32 n = 0;
  for (const Shard *s = s_buckets[bucket_of(key)]; s; s = s->next) n += s->key == key;
  return n;
}

}  // namespace

namespace data_shards {

AddResult set_add(Shard *s) {
  // Measured before linking, since s may be deleted below. Callers must not touch the shard unless
  // Added is returned.
  const u64 bytes = shard_bytes(*s);
  AddResult r = AddResult::Added;
  // Duplicates are looked for before the limits, so an equal shard reports Duplicate even when the
  // set is full.
  for (const Shard *o = s_buckets[bucket_of(s->key)]; o && r == AddResult::Added; o = o->next)
    if (o->key == s->key && o->input_crc == s->input_crc && std::memcmp(o->args, s->args, sizeof o->args) == 0)
      r = AddResult::Duplicate;
  if (r == AddResult::Added && (s_shard_count >= s_limits.shards || s_shard_bytes + bytes > s_limits.memory_bytes ||
                                shards_of_key(s->key) >= s_limits.per_key))
    r = AddResult::Limit;
  if (r != AddResult::Added) {
    delete s;
    return r;
  }
  s->next = s_buckets[bucket_of(s->key)];
  s_buckets[bucket_of(s->key)] = s;
  s_shard_count++;
  s_shard_bytes += bytes;
  return AddResult::Added;
}

Shard *set_bucket(u32 key) {
  return s_buckets[bucket_of(key)];
}

u32 set_count(void) {
  return s_shard_count;
}

void set_clear(void) {
  for (Shard *&head : s_buckets) {
    while (head) {
      // The link is read before its node is freed.
      Shard *n = head->next;
      delete head;
      head = n;
    }
  }
  s_shard_count = 0;
  s_shard_bytes = 0;
}

}  // namespace data_shards

extern "C" void ds_set_enabled(int on) {
  g_ds.enabled = on != 0;
  if (!g_ds.enabled && g_ds.recording) disarm();
}

extern "C" void ds_set_limits(const DsLimits *limits) {
  // Null restores the defaults. Lower limits evict nothing; they apply to later additions.
  s_limits = limits ? *limits : DsLimits DS_DEFAULT_LIMITS;
}

extern "C" const DsLimits *ds_limits(void) {
  return &s_limits;
}

extern "C" int ds_enabled(void) {
  return g_ds.enabled;
}

extern "C" void ds_reset(void) {
  // Disarming first keeps a half-made recording from outliving the table. The enabled switch, the
  // limits and the directory keep their values.
  if (g_ds.recording) disarm();
  set_clear();
  file_reset_budget();
  s_stats = Stats{};
}

extern "C" void ds_note_read(u32 address, u32 count) {
  /* A DMA channel reading RAM is not the function reading its inputs. */
  if (!g_ds.recording || s_rec.poisoned || g_dma_cur.exec_depth > 0) return;
  for (u32 k = 0; k < count; k++) {
    const long long ix = index_of(address + k);
    if (ix == -1) continue;
    if (ix == -2) return poison(kMmio);
    const u32 i = u32(ix);
    // A byte the function wrote earlier is its own result, not an input. For bytes already read,
    // the first value stands.
    if (s_rec.read_flag[i] || s_rec.write_flag[i]) continue;
    s_rec.read_flag[i] = 1;
    // Captured now because a later store may change the byte, and matching needs the value the
    // function saw.
    s_rec.first_value[i] = byte_at(i);
    mark_page(i);
    if (!count_touch()) return;
  }
}

extern "C" void ds_note_write(u32 address, u32 count) {
  if (!g_ds.recording || s_rec.poisoned) return;
  if (g_dma_cur.exec_depth > 0) return poison(kDma); /* a device wrote RAM under the call */
  for (u32 k = 0; k < count; k++) {
    const long long ix = index_of(address + k);
    if (ix == -1) continue;
    if (ix == -2) return poison(kMmio);
    const u32 i = u32(ix);
    // The stored value is not needed here: the output is read from memory when the call returns,
    // so the last store counts.
    if (s_rec.write_flag[i]) continue;
    s_rec.write_flag[i] = 1;
    mark_page(i);
    if (!count_touch()) return;
  }
}

extern "C" void ds_note_mmio(void) {
  poison(kMmio);
}

extern "C" void ds_note_dma_write(void) {
  poison(kDma);
}

extern "C" void ds_note_thread_switch(void) {
  poison(kThread);
}

// Returns 1 when a shard was replayed and ctx already holds the state after the call; returns 0
// when the function has to run, whether or not a recording was armed.
extern "C" int psx_datashard_enter(CPUState *ctx, u32 key) {
  if (!g_ds.enabled) return 0;
  s_stats.enters++;
  s_stats.last_key = key;
  if (g_ds.recording) {
    // The nested call runs normally, without replay, so its reads and writes are recorded as part
    // of the outer call.
    if (ctx == s_rec.ctx && key != s_rec.key) return 0; /* a call nested in the recorded one */
    /* The recorded call never returned (an escape) or recursed: it cannot
       become a shard, and keeping it armed would stall every later one. */
    poison(kStale);
    disarm();
    return 0;
  }
  const u32 *a = &ctx->gpr[4];
  // One key and argument set may have several shards with different inputs, so a failed check
  // moves on to the next one.
  for (Shard *s = set_bucket(key); s; s = s->next) {
    if (s->key != key || std::memcmp(s->args, a, sizeof s->args) != 0) continue;
    if (!inputs_hold(*s)) {
      s_stats.verify_fail++;
      continue;
    }
    replay(ctx, *s);
    return 1;
  }
  // A recording that set_add would refuse for lack of room is not started.
  if (shards_of_key(key) >= s_limits.per_key || s_shard_count >= s_limits.shards) return 0;
  if (!arrays_ready()) return 0;
  recorder_reset();
  s_rec.ctx = ctx;
  s_rec.key = key;
  // psx_datashard_ret compares sp and ra to tell this call's return from those of nested calls.
  s_rec.sp = ctx->gpr[29];
  s_rec.ra = ctx->gpr[31];
  std::memcpy(s_rec.args, a, sizeof s_rec.args);
  s_rec.entry_cycle = psx_get_cycle_count();
  s_stats.armed++;
  // The watch functions and the recorder fields must be in place before recording is switched on.
  memory_watch_shards(ds_note_read, ds_note_write);
  g_ds.recording = 1;
  psx_cyc_mode_refresh();
  return 0;
}

extern "C" void psx_datashard_ret(CPUState *ctx) {
  if (!g_ds.recording || ctx != s_rec.ctx || ctx->gpr[29] != s_rec.sp || ctx->gpr[31] != s_rec.ra) return;
  g_ds.recording = 0;
  psx_cyc_mode_refresh();
  if (s_rec.poisoned) {
    disarm();
    return;
  }
  // Builds the shard while the flags, first values and entry cycle are still present; disarm
  // clears the flags, so it has to come after both collect calls.
  Shard *s = new Shard;
  s->key = s_rec.key;
  std::memcpy(s->args, s_rec.args, sizeof s->args);
  collect(s_rec.read_flag, s->reads);
  for (const Range &r : s->reads)
    s->input.insert(s->input.end(), s_rec.first_value + r.index, s_rec.first_value + r.index + r.length);
  s->input_crc = crc32_compute(s->input.data(), s->input.size());
  collect(s_rec.write_flag, s->writes);
  // Output is the memory content at return. A byte stored several times contributes its final
  // value.
  for (const Range &r : s->writes)
    for (u32 i = 0; i < r.length; i++) s->output.push_back(byte_at(r.index + i));
  save_regs(ctx, s->regs);
  s->cycles = psx_get_cycle_count() - s_rec.entry_cycle;
  // Counts finished recordings, including those set_add then drops as duplicates or over a limit.
  s_stats.ok++;
  disarm();
  // Only an added shard may be written, because set_add has freed it otherwise. This also keeps
  // duplicates from spending the disk budget.
  if (set_add(s) == AddResult::Added) file_write(*s);
}

extern "C" void ds_stats_json(char *buf, int size) {
  if (!buf || size <= 0) return;
  const Stats &t = s_stats;
  // Writes the members without enclosing braces, so the caller supplies them. A small buffer cuts
  // the text short but leaves it terminated.
  std::snprintf(buf, size_t(size),
                "\"enabled\":%d,\"enters\":%llu,\"replays\":%llu,\"captures_armed\":%llu,\"captures_ok\":%llu,"
                "\"captures_poisoned\":%llu,\"verify_fail\":%llu,\"shards\":%u,\"bytes_replayed\":%llu,"
                "\"cyc_credited\":%llu,\"recording\":%d,\"last_key\":\"0x%08X\",\"last_poison_key\":\"0x%08X\","
                "\"poison_mmio\":%u,\"poison_dma\":%u,\"poison_thread\":%u,\"poison_budget\":%u,\"poison_stale\":%u",
                g_ds.enabled ? 1 : 0, (unsigned long long)t.enters, (unsigned long long)t.replays,
                (unsigned long long)t.armed, (unsigned long long)t.ok, (unsigned long long)t.poisoned,
                (unsigned long long)t.verify_fail, s_shard_count, (unsigned long long)t.bytes_replayed,
                (unsigned long long)t.cyc_credited, g_ds.recording ? 1 : 0, t.last_key, t.last_poison_key,
                t.poison[kMmio], t.poison[kDma], t.poison[kThread], t.poison[kBudget], t.poison[kStale]);
}
