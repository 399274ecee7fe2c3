/*
 * A background thread reads the execution phase about once a millisecond and turns each reading
 * into counters, which the commands sum and send as JSON. Samples enter through
 * phase_sampler_note: it picks the slot of the current second, adds to the running totals and, for
 * native and static samples with a nonzero address, to a hash table of addresses.
 * cmd_phase_profile adds up finished seconds, while cmd_phase_hot ranks one table against the
 * running total of its phase. One flag starts and stops the thread and is also its loop condition.
 * The freeze marker is independent of all this: a frame number kept between commands and compared
 * with the current frame.
 */
#include "debug/debug_freeze.h"

#include <time.h>

#include <atomic>
#include <thread>

#include "core/dirty_ram.h"
#include "core/psx_generated.h"
#include "core/psx_irq_check.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server.h"

namespace {

// One slot per second, reused after 64 seconds. The profile looks back 62 seconds at most, so even
// if the sampler moves on to the next second meanwhile, no slot being summed is overwritten.
constexpr int kSlots = 64;
// Must stay a power of two, because count_hot wraps its probe with kHot - 1 as a mask.
constexpr uint32_t kHot = 4096;

struct Slot {
  // All ones means that the slot holds no second yet.
  std::atomic<uint64_t> second{~0ull};
  std::atomic<uint32_t> total{0}, interp{0}, native{0}, stat{0}, gpu{0}, exc{0};
};

struct HotEntry {
  std::atomic<uint32_t> address{0};
  std::atomic<uint64_t> samples{0};
};

struct HotTable {
  HotEntry e[kHot];
  std::atomic<uint64_t> drops{0};
};

Slot s_slots[kSlots];
std::atomic<uint64_t> s_all{0}, s_interp_total{0}, s_native_total{0}, s_static_total{0};
HotTable s_hot_native, s_hot_static;
std::atomic<bool> s_sampling{false};
std::thread s_sampler;
std::atomic<uint32_t> s_freeze_frame{0};

uint64_t monotonic_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

// Linear probing over 16 entries, wrapping from 4095 to 0. Entries are never removed singly, so
// the first empty one proves the address is absent. If all 16 belong to other addresses, the
// sample goes to drops. Address 0 marks an empty entry, so callers must filter it out. The plain
// load and store rely on a single thread adding samples.
void count_hot(HotTable &t, uint32_t address) {
  const uint32_t h = (address >> 2) * 0x9E3779B1u;
  for (uint32_t k = 0; k < 16; k++) {
    HotEntry &e = t.e[(h + k) & (kHot - 1)];
    const uint32_t a = e.address.load(std::memory_order_relaxed);
    if (a == address) {
      e.samples.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    if (a == 0) {
      e.address.store(address, std::memory_order_relaxed);
      e.samples.store(1, std::memory_order_relaxed);
      return;
    }
  }
  t.drops.fetch_add(1, std::memory_order_relaxed);
}

void bump(std::atomic<uint32_t> &v) {
  v.fetch_add(1, std::memory_order_relaxed);
}

void sampler_main() {
  while (s_sampling.load(std::memory_order_acquire)) {
    struct timespec ts = {0, 1000000L};
    nanosleep(&ts, nullptr);
    const int phase = __atomic_load_n(&g_cpu_where.exec_phase, __ATOMIC_RELAXED);
    // Only phase 3 passes an address; the 0 of the other phases keeps them out of the hot tables.
    const uint32_t hot = phase == 3 ? __atomic_load_n(&g_cpu_where.func_addr, __ATOMIC_RELAXED) : 0;
    phase_sampler_note(monotonic_ms(), phase, hot, psx_get_in_exception());
  }
}

double share(uint64_t part, uint64_t all) {
  // Without samples the share is 0; a division would give NaN, which JSON cannot hold.
  return all ? (double)part / (double)all : 0.0;
}

}  // namespace

void phase_sampler_note(uint64_t ms, int phase, uint32_t hot_address, int in_exception) {
  const uint64_t second = ms / 1000;
  Slot &s = s_slots[second % kSlots];
  // The slot still holds an older second, as when second 130 takes slot 2 from second 66. The
  // counters are cleared before the new number is released, so a reader that acquires the new
  // number cannot see the old counts.
  if (s.second.load(std::memory_order_relaxed) != second) {
    s.total = s.interp = s.native = s.stat = s.gpu = s.exc = 0;
    s.second.store(second, std::memory_order_release);
  }
  bump(s.total);
  s_all.fetch_add(1, std::memory_order_relaxed);
  if (phase == 1) {
    bump(s.interp);
    s_interp_total.fetch_add(1, std::memory_order_relaxed);
  } else if (phase == 2) {
    bump(s.native);
    s_native_total.fetch_add(1, std::memory_order_relaxed);
    if (hot_address) count_hot(s_hot_native, hot_address);
  } else if (phase == 3) {
    bump(s.stat);
    s_static_total.fetch_add(1, std::memory_order_relaxed);
    if (hot_address) count_hot(s_hot_static, hot_address);
  } else if (phase == 4) {
    // GPU samples have no running total. Any other phase value is counted in total alone and shows
    // up as "other" in the profile.
    bump(s.gpu);
  }
  // Counted on top of the phase, so the exception share overlaps the phase shares and is not part
  // of their sum.
  if (in_exception) bump(s.exc);
}

void phase_sampler_clear() {
  for (Slot &s : s_slots) {
    s.second = ~0ull;
    s.total = s.interp = s.native = s.stat = s.gpu = s.exc = 0;
  }
  s_all = s_interp_total = s_native_total = s_static_total = 0;
  for (HotTable *t : {&s_hot_native, &s_hot_static}) {
    for (HotEntry &e : t->e) {
      e.address = 0;
      e.samples = 0;
    }
    t->drops = 0;
  }
}

void phase_sampler_start() {
  // A second start changes nothing. The flag has to be set before the thread exists, or its loop
  // could end at once.
  if (s_sampling.exchange(true)) return;
  try {
    s_sampler = std::thread(sampler_main);
  } catch (...) {
    // Taking the flag back lets a later start try again.
    s_sampling = false;
  }
}

void phase_sampler_stop() {
  if (!s_sampling.exchange(false)) return;
  // The wait is about one sleep long. Joining also leaves s_sampler free to be assigned by the
  // next start; assigning over a joinable thread would end the program.
  if (s_sampler.joinable()) s_sampler.join();
}

void cmd_phase_profile(int id, const char *line) {
  const int window = debug_json_get_clamped(line, "window", 10, 1, 62);
  const uint64_t now = monotonic_ms() / 1000;
  uint64_t samples = 0, interp = 0, native = 0, stat = 0, gpu = 0, exc = 0;
  // Starts at the previous second because the current one is still filling. The test against now
  // keeps the subtraction from wrapping when the clock is younger than the window.
  for (int k = 1; k <= window && (uint64_t)k <= now; k++) {
    const uint64_t second = now - (uint64_t)k;
    const Slot &s = s_slots[second % kSlots];
    // A second without samples never claimed its slot, so the slot holds another number and adds
    // nothing.
    if (s.second.load(std::memory_order_acquire) != second) continue;
    samples += s.total;
    interp += s.interp;
    native += s.native;
    stat += s.stat;
    gpu += s.gpu;
    exc += s.exc;
  }
  // With 1000 samples, of which 300 interpreter, 500 static and 50 GPU, other is 150. The
  // comparison keeps the unsigned difference from wrapping.
  const uint64_t counted = interp + native + stat + gpu, other = samples > counted ? samples - counted : 0;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"window_s\":%d,\"samples\":%llu,\"interp_samples\":%llu,"
                        "\"interp_share\":%.4f,\"native_samples\":%llu,\"native_share\":%.4f,\"static_samples\":%llu,"
                        "\"static_share\":%.4f,\"gpu_samples\":%llu,\"gpu_share\":%.4f,\"other_samples\":%llu,"
                        "\"other_share\":%.4f,\"exc_samples\":%llu,\"exc_share\":%.4f,\"samples_total\":%llu,"
                        "\"interp_total\":%llu}",
                        id, window, (unsigned long long)samples, (unsigned long long)interp, share(interp, samples),
                        (unsigned long long)native, share(native, samples), (unsigned long long)stat,
                        share(stat, samples), (unsigned long long)gpu, share(gpu, samples), (unsigned long long)other,
                        share(other, samples), (unsigned long long)exc, share(exc, samples),
                        (unsigned long long)s_all.load(), (unsigned long long)s_interp_total.load());
}

void cmd_phase_hot(int id, const char *line) {
  const int top = debug_json_get_clamped(line, "top", 20, 1, 64);
  char set[16];
  // Only the first letter counts: a value starting with "s" selects the static table, and anything
  // else or no value the native one.
  const bool is_static = debug_json_get_str(line, "set", set, sizeof set) && set[0] == 's';
  const HotTable &t = is_static ? s_hot_static : s_hot_native;
  const uint64_t phase_total = (is_static ? s_static_total : s_native_total).load();
  uint32_t addr[64];
  uint64_t samples[64];
  int kept = 0;
  for (const HotEntry &e : t.e) {
    const uint32_t a = e.address.load(std::memory_order_relaxed);
    const uint64_t n = e.samples.load(std::memory_order_relaxed);
    if (!a) continue;
    // Insertion into a descending list of at most top entries. With top 3 and counts 9, 5, 2, a
    // count of 6 overwrites the 2, the 5 moves down and the list becomes 9, 6, 5. On a tie with
    // the last entry of a full list, the earlier one stays.
    if (kept == top && n <= samples[kept - 1]) continue;
    int at = kept < top ? kept++ : kept - 1;
    while (at > 0 && samples[at - 1] < n) {
      addr[at] = addr[at - 1];
      samples[at] = samples[at - 1];
      at--;
    }
    addr[at] = a;
    samples[at] = n;
  }
  std::string list;
  char item[128];
  for (int i = 0; i < kept && list.size() < 4000; i++) {
    snprintf(item, sizeof item, "%s{\"addr\":\"0x%08X\",\"samples\":%llu,\"share\":%.4f}", i ? "," : "", addr[i],
             (unsigned long long)samples[i], share(samples[i], phase_total));
    list += item;
  }
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"set\":\"%s\",\"phase_samples_total\":%llu,\"hash_drops\":%llu,"
                        "\"top\":[%s]}",
                        id, is_static ? "static" : "native", (unsigned long long)phase_total,
                        (unsigned long long)t.drops.load(), list.c_str());
}

void cmd_capture_freeze(int id, const char *line) {
  const int frame = debug_json_get_int(line, "frame", -1);
  // A missing or negative frame only queries the marker, and 0 clears it. With marker 500 the
  // reply says frozen 0 at frame 499 and 1 from frame 500 on; the command itself pauses nothing.
  if (frame >= 0) s_freeze_frame = (uint32_t)frame;
  const uint32_t marker = s_freeze_frame, cur = (uint32_t)debug_server_frame_count();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"freeze_frame\":%u,\"cur_frame\":%u,\"frozen\":%d}", id, marker, cur,
                        marker && cur >= marker ? 1 : 0);
}
