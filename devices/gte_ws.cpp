// Projected X under widescreen: squashed by the display aspect while the
// widened view shows, far scenery optionally exempt or expanded; the probe
// counts far projections per caller.
#include "devices/gte_ws.h"

#include <algorithm>
#include <numeric>

#include "devices/gte_hooks.h"
#include "gpu/gpu_ws.h"

namespace {

constexpr int kDomeSiteCap = 32;
constexpr int kProbeCap = 48;

/* A call site that projected far vertices (n 0: a free entry). */
struct ProbeEntry {
  u32 ra, n;
  s32 max_sz;
};

// Ratios of 1/1 mean no scaling, and sz_min starts at the largest s32 so that the first depth
// replaces it.
struct GteWidescreen {
  s32 xnum = 1, xden = 1;
  s32 suppress = 0;
  s32 far_threshold = 900;
  s32 dome_on = 0;
  s32 dome_num = 1, dome_den = 1;
  s32 sz_min = 0x7FFFFFFF, sz_max = 0;
  u32 sz_n = 0, sz_far = 0;
  u32 dome_sites[kDomeSiteCap] = {};
  int dome_site_count = 0;
  u32 caller_ra = 0;
  s32 probe_on = 0, probe_thr = 4000;
  ProbeEntry probe[kProbeCap] = {};
};

GteWidescreen s_ws;

// Multiplies first to keep precision. The IR1 * q product stays below 2^32 in size, so multiplying
// it by an s32 fits in 64 bits.
s64 scale(s64 x, s32 num, s32 den) {
  return x * num / den;
}

void note_depth(u16 sz3) {
  s_ws.sz_min = std::min<s32>(s_ws.sz_min, sz3);
  s_ws.sz_max = std::max<s32>(s_ws.sz_max, sz3);
  ++s_ws.sz_n;
}

// A MIPS call returns past its delay slot, so the call itself sits 8 bytes before ra. The mask
// drops the segment bits: 0x80012348 becomes 0x00012340, the form in which sites are stored.
bool from_dome_site() {
  const u32 site = (s_ws.caller_ra - 8) & 0x1FFFFFFFu;
  return std::find(s_ws.dome_sites, s_ws.dome_sites + s_ws.dome_site_count, site) !=
         s_ws.dome_sites + s_ws.dome_site_count;
}

s64 dome(s64 x, u16 sz3, bool sandbox) {
  if (s_ws.dome_num == s_ws.dome_den || gpu_ws_present_native_43()) return x;
  if (!sandbox) note_depth(sz3);
  if (sz3 < s_ws.far_threshold) return x;
  if (!sandbox) ++s_ws.sz_far;
  return scale(x, s_ws.dome_num, s_ws.dome_den);
}

// With a squash active, vertices are squashed unless suppress is set and they lie at or beyond
// far_threshold. Those, and the ones from dome sites, keep x or go through dome().
s64 project(s64 x, u16 sz3, bool sandbox) {
  if (s_ws.xnum != s_ws.xden && !gpu_ws_present_native_43() && !from_dome_site()) {
    if (!s_ws.suppress) return scale(x, s_ws.xnum, s_ws.xden);
    if (!sandbox) note_depth(sz3);
    if (sz3 < s_ws.far_threshold) return scale(x, s_ws.xnum, s_ws.xden);
    if (!sandbox) ++s_ws.sz_far;
    return s_ws.dome_on ? dome(x, sz3, sandbox) : x;
  }
  return s_ws.dome_on ? dome(x, sz3, sandbox) : x;
}

/* The caller's entry, else the first free one; none when the table is full. */
void probe_note(u16 sz3) {
  ProbeEntry *slot = nullptr;
  for (ProbeEntry &e : s_ws.probe) {
    if (e.n && e.ra == s_ws.caller_ra) {
      slot = &e;
      break;
    }
    if (!e.n && !slot) slot = &e;
  }
  if (!slot) return;
  slot->ra = s_ws.caller_ra;
  ++slot->n;
  slot->max_sz = std::max<s32>(slot->max_sz, sz3);
}

}  // namespace

extern "C" {

// For 16:9 this is 36/48, reduced by 12 to 3/4; 4:3 reduces to 1/1, which project() takes as no
// squash. A non-positive argument also leaves 1/1.
void gte_set_display_aspect(int num, int den) {
  s_ws.xnum = s_ws.xden = 1;
  if (num <= 0 || den <= 0) return;
  const s32 g = std::gcd(4 * den, 3 * num);
  s_ws.xnum = 4 * den / g;
  s_ws.xden = 3 * num / g;
}

void gte_ws_squash(int *num, int *den) {
  if (num) *num = s_ws.xnum;
  if (den) *den = s_ws.xden;
}

void gte_ws_set_suppress(int on) {
  s_ws.suppress = on != 0;
}
void gte_ws_set_far_threshold(int sz) {
  s_ws.far_threshold = sz;
}
int gte_ws_get_far_threshold(void) {
  return s_ws.far_threshold;
}

// Reading starts a new measuring period, so two readers would take depths from each other. With no
// depths noted, min is reported as 0.
void gte_ws_get_sz_stats(int *min, int *max, u32 *n, u32 *far) {
  if (min) *min = s_ws.sz_n ? s_ws.sz_min : 0;
  if (max) *max = s_ws.sz_max;
  if (n) *n = s_ws.sz_n;
  if (far) *far = s_ws.sz_far;
  s_ws.sz_min = 0x7FFFFFFF;
  s_ws.sz_max = 0;
  s_ws.sz_n = s_ws.sz_far = 0;
}

// The inverse of the squash, left unreduced: 16:9 gives 48/36. A display no wider than 4:3 gives
// 1/1, which dome() passes through.
void gte_ws_set_dome_expand(int on, int num, int den) {
  s_ws.dome_on = on != 0;
  const bool wider = 4 * den > 0 && 3 * num > 4 * den;
  s_ws.dome_num = wider ? 3 * num : 1;
  s_ws.dome_den = wider ? 4 * den : 1;
}

// A null list or a negative count clears the sites, and those past the 32nd are dropped.
void gte_ws_configure_dome_sites(const u32 *sites, int count) {
  s_ws.dome_site_count = sites ? std::clamp(count, 0, kDomeSiteCap) : 0;
  for (int i = 0; i < s_ws.dome_site_count; ++i) s_ws.dome_sites[i] = sites[i] & 0x1FFFFFFFu;
}

void gte_ws_note_caller(u32 ra) {
  s_ws.caller_ra = ra;
}

// A sandboxed replay gets the same X as the first run; only the statistics and the probe are
// skipped.
s64 gte_ws_project_x(s64 x, u16 sz3) {
  const bool sandbox = gte_hook_replay_sandbox_active() != 0;
  x = project(x, sz3, sandbox);
  if (!sandbox && s_ws.probe_on && sz3 >= s_ws.probe_thr) probe_note(sz3);
  return x;
}

// Turning the probe on empties the table, while turning it off keeps the counts for a dump. A thr
// of 0 or less keeps the current threshold.
void gte_dome_probe(int on, int thr) {
  if (on) std::fill(s_ws.probe, s_ws.probe + kProbeCap, ProbeEntry{});
  s_ws.probe_on = on != 0;
  if (thr > 0) s_ws.probe_thr = thr;
}

// Each array needs room for cap entries. The addresses are raw return addresses, so a dome site is
// the dumped value minus 8.
int gte_dome_probe_dump(u32 *sites, u32 *counts, s32 *max_sz, int cap) {
  int n = 0;
  for (const ProbeEntry &e : s_ws.probe) {
    if (n >= cap) break;
    if (!e.n) continue;
    sites[n] = e.ra;
    counts[n] = e.n;
    max_sz[n] = e.max_sz;
    ++n;
  }
  return n;
}

}  // extern "C"
