/*
 * Decides how many extra pictures fit between two guest frames and when, which of them to show,
 * and what a pass may touch while it draws one. Measured ticks feed the cost estimate; estimate
 * and budget then limit the planned phases, and selection later looks up those phases. During a
 * pass, guest stores are written, forwarded or dropped by address, and VRAM rectangles outside the
 * pass area are saved before they are overwritten so that rollback can restore them. No state is
 * kept here: cost and journal live in structures the caller owns.
 */
#include "gpu/render_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool positive_finite(double v) {
  return std::isfinite(v) && v > 0.0;
}

// Rounds to the nearest 16.16 step, so 0.5 gives 32768. The clamp keeps a phase off 0 and 65536,
// which would be the guest frames themselves.
u32 phase_of(double g) {
  const double p = std::floor(g * 65536.0 + 0.5);
  return (u32)std::clamp(p, 1.0, 65535.0);
}

// For 5, 1, 3: the smaller of the first pair is 1, the larger capped by the third is 3, and the
// result is 3.
double median3(const double *s) {
  return std::max(std::min(s[0], s[1]), std::min(std::max(s[0], s[1]), s[2]));
}

bool within(int x, int y, int w, int h, int ox, int oy, int ow, int oh) {
  return x >= ox && y >= oy && x + w <= ox + ow && y + h <= oy + oh;
}

}  // namespace

extern "C" {

u32 render_pass_plan_phases(const RenderPassPlanInput *in, u32 *phases, u32 *total) {
  if (total) *total = 0;
  if (!in || !phases || in->max == 0 || !positive_finite(in->length) || !positive_finite(in->interval) ||
      !std::isfinite(in->anchor) || !std::isfinite(in->start))
    return 0;
  double anchor = in->anchor;
  // Moves the anchor to the first instant strictly after the start: anchor 0, interval 10 and
  // start 25 give 30, and start 20 also gives 30.
  if (anchor <= in->start) anchor += (std::floor((in->start - anchor) / in->interval) + 1.0) * in->interval;
  const double end = in->start + in->length;
  if (anchor >= end) return 0;
  enum { kMaxFound = 64 };
  double found[kMaxFound];
  u32 f = 0;
  for (double t = anchor; t < end && f < kMaxFound; t += in->interval) {
    const double g = (t - in->start) / in->length;
    if (g >= 1.0) break;
    // Instants in the first 1/64 of the window are skipped, so no phase falls below 1024.
    if (g < 1.0 / 64.0) continue;
    found[f++] = g;
  }
  if (total) *total = f;
  u32 count = std::min({in->max, f, (u32)RENDER_PASS_MAX_PHASES});
  // Budget 10 at cost 4 allows two passes. With the cost unknown, one pass is allowed if there is
  // any budget, which lets a first sample be taken.
  if (in->budget >= 0.0) {
    if (in->cost > 0.0)
      count = (u32)std::min((double)count, std::floor(in->budget / in->cost));
    else
      count = std::min(count, in->budget > 0.0 ? 1u : 0u);
  }
  if (count == 0) return 0;
  if (count == f) {
    for (u32 k = 0; k < f; ++k) phases[k] = phase_of(found[k]);
    return f;
  }
  u32 n = 0;
  long prev = -1;
  for (u32 k = 0; k < count; ++k) {
    // Takes the middle of each of count equal shares, so the phases kept are spread over the
    // window: two out of five gives indices 1 and 3.
    const long idx = std::min((long)std::floor((k + 0.5) * f / count), (long)f - 1);
    if (idx == prev) continue;
    prev = idx;
    phases[n++] = phase_of(found[idx]);
  }
  return n;
}

int render_pass_select(const u32 *phases, u32 count, u32 *first, u32 *second, float *blend, double x) {
  if (!phases || count == 0) return 0;
  u32 a = 0, b = 0;
  float t = 0.0f;
  const double at = x * 65536.0;
  // Up to the first phase, the first picture is shown unblended.
  if (at > phases[0]) {
    u32 i = 0;
    while (i + 1 < count && at >= phases[i + 1]) ++i;
    a = b = i;
    // After the last phase its picture is held. Phases 16384 and 49152 at x 0.5 give pictures 0
    // and 1 with blend 0.5; within 1/256 of either end one picture is used alone.
    if (i + 1 < count && phases[i] < phases[i + 1]) {
      const double f = (at - phases[i]) / (double)(phases[i + 1] - phases[i]);
      if (f >= 255.0 / 256.0)
        a = b = i + 1;
      else if (f > 1.0 / 256.0)
        b = i + 1, t = (float)f;
    }
  }
  if (first) *first = a;
  if (second) *second = b;
  if (blend) *blend = t;
  return 1;
}

int render_pass_gen_select(const u32 *phases, u32 count, u32 *first, u32 *second, float *blend, double x) {
  if (x > 4.0) return 0;
  return render_pass_select(phases, count, first, second, blend, x);
}

double render_pass_ema(double old, double sample) {
  if (!std::isfinite(sample) || sample < 0.0) return old;
  return old > 0.0 ? 0.75 * old + 0.25 * sample : sample;
}

void render_pass_cost_add(RenderPassCost *cost, int discard, double ticks) {
  if (!cost || !std::isfinite(ticks) || ticks < 0.0) return;
  // The ninth discardable sample in a row is accepted, so an estimate still forms when every pass
  // allocates.
  if (discard && cost->skipped <= 7) {
    ++cost->skipped;
    return;
  }
  cost->skipped = 0;
  cost->plans_since = 0;
  if (cost->sample_count >= 3) {
    cost->estimate = cost->estimate > 0.0 ? 0.25 * ticks + 0.75 * cost->estimate : ticks;
    return;
  }
  cost->samples[cost->sample_count++] = ticks;
  if (cost->sample_count < 3) return;
  cost->estimate = median3(cost->samples);
  // Set only by a remeasurement. Without a clear drop in cost the interval goes 60, 120, 240, 480,
  // then stays at 960.
  if (cost->estimate_before_rewarm > 0.0) {
    // A cheaper pass than before: measure at the default pace again;
    // otherwise measure less and less often.
    if (cost->estimate <= 0.75 * cost->estimate_before_rewarm)
      cost->rewarm_interval = 0;
    else if (cost->rewarm_interval == 0)
      cost->rewarm_interval = 60;
    else
      cost->rewarm_interval = cost->rewarm_interval < 480 ? cost->rewarm_interval * 2 : 960;
    cost->estimate_before_rewarm = 0.0;
  }
}

double render_pass_cost_estimate(const RenderPassCost *cost) {
  return cost && cost->sample_count >= 3 ? cost->estimate : 0.0;
}

int render_pass_cost_note_plan(RenderPassCost *cost) {
  if (!cost || cost->sample_count < 3) return 0;
  const u32 interval = cost->rewarm_interval ? cost->rewarm_interval : 30;
  // Each accepted sample clears the count, so it fills only over plans with no sample in between.
  // An estimate too high for the budget stops passes and samples alike; measuring again ends that.
  if (++cost->plans_since < interval) return 0;
  cost->estimate_before_rewarm = cost->estimate;
  cost->sample_count = 0;
  std::memset(cost->samples, 0, sizeof cost->samples);
  cost->plans_since = 0;
  return 1;
}

double render_pass_budget(double idle, double pass, double window, double fraction) {
  // Written as negated comparisons so that NaN is refused too.
  if (!(window > 0.0) || !(fraction > 0.0)) return 0.0;
  fraction = std::min(fraction, 1.0);
  if (!std::isfinite(idle) || idle < 0.0) idle = 0.0;
  if (!std::isfinite(pass) || pass < 0.0) pass = 0.0;
  if (idle <= 0.0 && pass <= 0.0) return fraction * window;
  // Pass ticks are added back because that time was available as well: idle 4, pass 2 and fraction
  // 0.5 give 3.
  return std::min(window, (idle + pass) * fraction);
}

int render_pass_mmio_class(u32 a, u32 value, int width) {
  const u32 op = value >> 24;
  // The forwarded registers are tested first, because the wider GPU and DMA ranges below contain
  // some of them and would drop them.
  if (a == 0x1F801810u && width == 4) return -1;
  if (a == 0x1F801814u && width == 4 && (op == 0x04 || op == 0x10)) return -1;
  if ((a >= 0x1F801070u && a <= 0x1F801077u) || (a >= 0x1F8010A0u && a <= 0x1F8010AFu) ||
      (a >= 0x1F8010E0u && a <= 0x1F8010F7u))
    return -1;
  if (a >= 0x1F801810u && a <= 0x1F801817u) return RENDER_PASS_DROP_GPU;
  if (a >= 0x1F801080u && a <= 0x1F8010FFu) return RENDER_PASS_DROP_DMA;
  if (a >= 0x1F801C00u && a <= 0x1F801FFFu) return RENDER_PASS_DROP_SPU;
  if (a >= 0x1F801800u && a <= 0x1F801803u) return RENDER_PASS_DROP_CD;
  if (a >= 0x1F801100u && a <= 0x1F80112Fu) return RENDER_PASS_DROP_TIMER;
  return RENDER_PASS_DROP_OTHER;
}

int render_pass_store_to(const RenderPassStoreCtx *ctx, u32 address, u32 value, int width) {
  if (address >= 0xC0000000u) return RENDER_PASS_DROP_OTHER;
  // With the cache isolated, hardware stores do not reach memory, so nothing is written and the
  // store is not counted as dropped.
  if (ctx->cache_isolated) return -1;
  // Addresses with none of these bits set are RAM or its mirrors: with 2 MB, 0x80200010 becomes
  // 0x10. Others lose only their segment bits in the next step.
  u32 a = (address & 0x1F800000u) ? address : (address & (ctx->ram_size - 1));
  a &= 0x1FFFFFFFu;
  // Stores the low byte first and leaves out bytes past the end of the region.
  const auto put = [value, width](u8 *mem, u32 size, u32 at) {
    for (int i = 0; i < width && at + (u32)i < size; ++i) mem[at + (u32)i] = (u8)(value >> (8 * i));
  };
  if (a < ctx->ram_size) {
    put(ctx->ram, ctx->ram_size, a);
    return -1;
  }
  if (a <= 0x1F7FFFFFu) return RENDER_PASS_DROP_OTHER;
  if (a <= 0x1F8003FFu) {
    put(ctx->scratch, ctx->scratch_size, a - 0x1F800000u);
    return -1;
  }
  if (a < 0x1F801000u || a > 0x1F801000u + 0x2FFFu) return RENDER_PASS_DROP_OTHER;
  const int cls = render_pass_mmio_class(a, value, width);
  if (cls < 0 && ctx->store) ctx->store(a, value, width);
  return cls;
}

int render_pass_vram_policy(const RenderPassJournal *j, int pass_x, int pass_y, int pass_w, int pass_h, int vram_w,
                            int vram_h, int journaling, int *x, int *y, int *w, int *h) {
  if (*w <= 0 || *h <= 0) return 0;
  // The width shrinks before x is zeroed: x -4 and w 10 become 0 and 6.
  if (*x < 0) *w += *x, *x = 0;
  if (*y < 0) *h += *y, *y = 0;
  *w = std::min(*w, vram_w - *x);
  *h = std::min(*h, vram_h - *y);
  if (*w <= 0 || *h <= 0) return 0;
  if (within(*x, *y, *w, *h, pass_x, pass_y, pass_w, pass_h)) return 0;
  if (!journaling || !j) return 2;
  // Only a single entry that contains the whole rectangle counts; one covered by two entries
  // together is journaled again.
  for (int i = 0; i < j->count; ++i)
    if (within(*x, *y, *w, *h, j->x[i], j->y[i], j->w[i], j->h[i])) return 0;
  return j->count >= RENDER_PASS_JOURNAL_ENTRIES ? 2 : 1;
}

int render_pass_journal_add(RenderPassJournal *j, const u16 *vram, int stride, int x, int y, int w, int h) {
  // The position is not checked here, so the rectangle must already be clipped to VRAM, as
  // render_pass_vram_policy leaves it.
  if (!j || w <= 0 || h <= 0 || j->count >= RENDER_PASS_JOURNAL_ENTRIES) return -1;
  const int n = j->count;
  const u32 need = (u32)w * (u32)h;
  if (j->capacity[n] < need) {
    void *grown = std::realloc(j->pixels[n], (size_t)need * sizeof(u16));
    // On failure the old buffer, its capacity and the count stay valid.
    if (!grown) return -1;
    j->pixels[n] = (u16 *)grown;
    j->capacity[n] = need;
  }
  for (int r = 0; r < h; ++r)
    std::memcpy(j->pixels[n] + (size_t)r * w, vram + (size_t)(y + r) * stride + x, (size_t)w * sizeof(u16));
  j->x[n] = x, j->y[n] = y, j->w[n] = w, j->h[n] = h;
  j->count = n + 1;
  return n;
}

void render_pass_journal_rollback(RenderPassJournal *j, u16 *vram, int stride) {
  if (!j) return;
  for (int n = j->count - 1; n >= 0; --n)
    for (int r = 0; r < j->h[n]; ++r)
      std::memcpy(vram + (size_t)(j->y[n] + r) * stride + j->x[n], j->pixels[n] + (size_t)r * j->w[n],
                  (size_t)j->w[n] * sizeof(u16));
  j->count = 0;
}

void render_pass_journal_free(RenderPassJournal *j) {
  if (!j) return;
  // Goes over all slots, not just count, since rollback empties the journal but keeps its buffers.
  // Null pointers and zero capacities let the journal be used again.
  for (int n = 0; n < RENDER_PASS_JOURNAL_ENTRIES; ++n) {
    std::free(j->pixels[n]);
    j->pixels[n] = nullptr;
    j->capacity[n] = 0;
  }
  j->count = 0;
}

}  // extern "C"
