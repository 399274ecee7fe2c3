// The geometry-correction cache, the precision timeline and the precise
// normal clip, and the hooks through which the GTE feeds precise geometry.
#include "devices/gte_precision.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "devices/gte_hooks.h"
#include "devices/pgxp.h"
#include "gpu/gpu.h"
#include "gpu/gpu_services.h"

namespace {

constexpr u32 kGrid = 2048;  // SX and SY from -1024 to 1023

// Sixteen bytes, so the full 2048 x 2048 grid takes 64 MiB; it is allocated when correction is
// first turned on and kept from then on. An entry counts only while its generation equals
// s_p.generation.
struct CacheEntry {
  s32 x, y;
  u32 generation;
  u32 ambiguous;
};

struct Precision {
  int enabled = 0;
  CacheEntry *cache = nullptr;
  u32 generation = 1;
  u32 lookups = 0, hits = 0, miss_unrec = 0, miss_ambig = 0;
  u64 nclip_hits = 0, nclip_fallbacks = 0, nclip_disagreements = 0;
  // The last NCLIP: its MAC0 and, when all three ends had shadows, the sign
  // of the precise area.
  s32 nclip_native = 0;
  int nclip_precise_valid = 0, nclip_precise_sign = 0;
  // Speculative runs: nesting depth, and an invalidation asked for meanwhile.
  int speculative_depth = 0, speculative_invalidated = 0;
};

Precision s_p;

// Needs a cache and both coordinates in -1024..1023. For example (-1024, -1023) gives 1 * 2048 + 0
// = 2048.
CacheEntry &entry(s32 sx, s32 sy) {
  return s_p.cache[u32(sy + 1024) * kGrid + u32(sx + 1024)];
}

// Makes the whole cache stale without touching it. When the counter wraps to 0 the entries are
// wiped, since old ones could match a reused number, and counting resumes at 1 because zeroed
// entries carry generation 0.
void advance_generation() {
  if (++s_p.generation != 0) return;
  if (s_p.cache) std::memset(s_p.cache, 0, sizeof(CacheEntry) * kGrid * kGrid);
  s_p.generation = 1;
}

void reset_counters() {
  s_p.lookups = s_p.hits = s_p.miss_unrec = s_p.miss_ambig = 0;
}

// A projected vertex: its shadow joins the screen FIFO and, when its screen
// position was not limited by saturation, the cache (neither in a replay).
void note_projection(s64 mac0x, s64 mac0y, u16 sz3, u32 sxy) {
  if (gte_hook_replay_sandbox_active()) return;
  // The clamp limits the position to about 4096 pixels either side in 16.16, so narrowing to 32
  // bits cannot wrap a distant point back onto the screen.
  pgxp_gte_push_sxy(s32(std::clamp<s64>(mac0x, -0x10000000, 0x0FFFFFFF)),
                    s32(std::clamp<s64>(mac0y, -0x10000000, 0x0FFFFFFF)), sz3, sxy);
  if (s_p.speculative_depth > 0 || !s_p.enabled || !s_p.cache) return;
  const s32 sx = s16(sxy & 0xFFFF), sy = s16(sxy >> 16);
  // The projection saturates to -0x400..0x3FF, so a value on either edge may be a limited one and
  // is left out. What passes also fits 16.16 in 32 bits, so the narrowing of x and y below loses
  // nothing.
  if (sx < -0x3FF || sx > 0x3FE || sy < -0x3FF || sy > 0x3FE) return;
  CacheEntry &e = entry(sx, sy);
  const s32 x = s32(u32(mac0x)), y = s32(u32(mac0y));
  // A second, different position on the same pixel marks the entry ambiguous for the rest of the
  // generation, because a lookup could not tell which vertex is meant. An identical repeat changes
  // nothing.
  if (e.generation == s_p.generation) {
    if (e.x != x || e.y != y) e.ambiguous = 1;
    return;
  }
  e = CacheEntry{x, y, s_p.generation, 0};
}

int sign_of(s64 v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Counts whether the precise area agrees with the integer one; MAC0 stays.
void note_nclip(s32 mac0, u32 sxy0, u32 sxy1, u32 sxy2, int precise_enabled) {
  // Stored before the early returns, with the old sign marked invalid, so that
  // gte_nclip_precise_bltz cannot pair this MAC0 with an earlier triangle's sign.
  s_p.nclip_native = mac0;
  s_p.nclip_precise_valid = 0;
  if (!precise_enabled || s_p.speculative_depth > 0 || gte_hook_replay_sandbox_active()) return;
  s32 x[3], y[3];
  const u32 words[3] = {sxy0, sxy1, sxy2};
  // One vertex without a shadow abandons the whole triangle; mixing precise and integer corners
  // could give a wrong sign.
  for (int i = 0; i < 3; ++i)
    if (!pgxp_get_gte_sxy_checked(i, words[i], 1, &x[i], &y[i])) {
      ++s_p.nclip_fallbacks;
      return;
    }
  ++s_p.nclip_hits;
  // The same cross product as NCLIP, taken relative to vertex 0: (0,0), (1,0), (0,1) gives a
  // positive area in both.
  const s64 a = (s64(x[1]) - x[0]) * (s64(y[2]) - y[0]) - (s64(y[1]) - y[0]) * (s64(x[2]) - x[0]);
  const int s = sign_of(a);
  s_p.nclip_precise_sign = s;
  s_p.nclip_precise_valid = 1;
  // A precise area of zero is not counted as a disagreement, but an integer zero against a nonzero
  // precise area is.
  if ((s < 0 && mac0 >= 0) || (s > 0 && mac0 <= 0)) ++s_p.nclip_disagreements;
}

void store_word(u32 address, u32 reg) {
  if (reg >= 12 && reg <= 15 && !gte_hook_replay_sandbox_active()) pgxp_store_gte_reg(address, reg);
}

int precise_vertex(u32 address, u32 word, int x, int y, int *fx, int *fy, s16 *z) {
  u16 depth = 0;
  const int source = pgxp_get_precise_vertex(address, word, x, y, fx, fy, &depth);
  if (z) *z = s16(depth);
  return source != 0;
}

}  // namespace

extern "C" {

// Also resets the counters and the generation when the setting does not change. If the allocation
// fails the feature stays off, and gte_geometry_correction_enabled reports that.
void gte_geometry_correction_set(int on) {
  s_p.enabled = on != 0;
  reset_counters();
  if (s_p.enabled && !s_p.cache) {
    s_p.cache = static_cast<CacheEntry *>(std::calloc(size_t(kGrid) * kGrid, sizeof(CacheEntry)));
    if (!s_p.cache) s_p.enabled = 0;
  }
  advance_generation();
  gpu_pgxp_rederive_enable();
}

int gte_geometry_correction_enabled(void) {
  return s_p.enabled;
}
u32 gte_geometry_correction_hits(void) {
  return s_p.hits;
}
void gte_geometry_correction_stats(u32 *lookups, u32 *hits, u32 *miss_unrec, u32 *miss_ambig) {
  if (lookups) *lookups = s_p.lookups;
  if (hits) *hits = s_p.hits;
  if (miss_unrec) *miss_unrec = s_p.miss_unrec;
  if (miss_ambig) *miss_ambig = s_p.miss_ambig;
}

// On 0 the outputs are left untouched. Calls turned away before the counter are not counted, so
// lookups equals hits plus the two kinds of miss.
int gte_geometry_correction_lookup(u32 sxy, s32 *x, s32 *y) {
  if (s_p.speculative_depth > 0 || !s_p.enabled || !s_p.cache) return 0;
  const s32 sx = s16(sxy & 0xFFFF), sy = s16(sxy >> 16);
  if (sx < -1024 || sx > 1023 || sy < -1024 || sy > 1023) return 0;
  ++s_p.lookups;
  const CacheEntry &e = entry(sx, sy);
  if (e.generation != s_p.generation) {
    ++s_p.miss_unrec;
    return 0;
  }
  if (e.ambiguous) {
    ++s_p.miss_ambig;
    return 0;
  }
  if (x) *x = e.x;
  if (y) *y = e.y;
  ++s_p.hits;
  return 1;
}

void gte_precision_timeline_invalidate(void) {
  pgxp_invalidate_all();
  // The shadows go at once, but the generation waits for the outermost end, as the cache is
  // neither read nor written during a speculative run.
  if (s_p.speculative_depth > 0)
    s_p.speculative_invalidated = 1;
  else
    advance_generation();
}

void gte_precision_speculative_begin(void) {
  // Only the outermost begin clears the pending request; a nested one would otherwise lose an
  // invalidation already asked for.
  if (s_p.speculative_depth++ == 0) s_p.speculative_invalidated = 0;
  pgxp_suppress_begin();
}

void gte_precision_speculative_end(void) {
  // An unmatched end is ignored, which keeps the PGXP suppress calls paired with the begins.
  if (s_p.speculative_depth == 0) return;
  pgxp_suppress_end();
  if (--s_p.speculative_depth > 0 || !s_p.speculative_invalidated) return;
  advance_generation();
  s_p.speculative_invalidated = 0;
}

void gte_precision_tracking_set(int on) {
  pgxp_set_enabled(on);
}

int gte_precision_load_word(u32 address, u32 value, s32 *x, s32 *y, u16 *z) {
  return s_p.speculative_depth > 0 ? 0 : pgxp_load_precise_word(address, value, x, y, z);
}

// With a last MAC0 of 3 and a negative precise area, value 3 answers 1 where the integer test
// gives 0. A value that differs from the last MAC0 gets the plain sign test.
int gte_nclip_precise_bltz(s32 value) {
  if (s_p.nclip_precise_valid && value == s_p.nclip_native) return s_p.nclip_precise_sign < 0;
  return value < 0;
}

void gte_nclip_precise_stats(u64 *hits, u64 *fallbacks, u64 *disagreements) {
  if (hits) *hits = s_p.nclip_hits;
  if (fallbacks) *fallbacks = s_p.nclip_fallbacks;
  if (disagreements) *disagreements = s_p.nclip_disagreements;
}

// Both tables are read, amended and written back, so members set by other features survive.
void gte_precision_install_hooks(void) {
  GteHooks gte{};
  gte_get_hooks(&gte);
  gte.note_projection = note_projection;
  gte.note_nclip = note_nclip;
  gte.timeline_invalidate = gte_precision_timeline_invalidate;
  gte.store_word = store_word;
  gte.sxy_written = pgxp_gte_reg_written;
  gte_set_hooks(&gte);
  GpuServiceHooks gpu{};
  gpu_get_service_hooks(&gpu);
  gpu.geometry_correction_enabled = gte_geometry_correction_enabled;
  gpu.precision_load_word = gte_precision_load_word;
  gpu.pgxp_set_enabled = pgxp_set_enabled;
  gpu.precise_vertex = precise_vertex;
  gpu_set_service_hooks(&gpu);
}

}  // extern "C"
