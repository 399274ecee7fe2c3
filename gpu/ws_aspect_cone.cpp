// Aspect-cone sites (an SLT/SLTI answering "outside the view cone") and
// angle sites (an ADDI/ADDIU loading a half-angle): widened answers, with
// hysteresis per object and the game's fixed-size queues guarded.
#include <algorithm>
#include <iterator>

#include "core/memory.h"
#include "gpu/ws_state.h"

namespace ws {
namespace {

// Answers for the game's own compare at each registered site, returning 0 to keep an object and 1
// to drop it, and replaces immediate half-angles at the angle sites. gpu_ws_set_aspect_cone fills
// s_cone, which the cone functions share. psx_ws_aspect_cone_site matches an instruction and hands
// its registers to psx_ws_aspect_cone_result, which tests the object against successively wider
// margins and remembers the verdict for the next call. The angle functions keep their sites and
// statistics in ws::config() instead.
constexpr u32 kStateSlots = 512;
constexpr u32 kStateProbes = 8;
constexpr u32 kStateExpiry = 120;

Cone s_cone;

void count(ConeSite &site, ConeCounter which) {
  ++site.counters[which];
  ++s_cone.counters[which];
}

// An instruction of 0 matches on address alone; otherwise the word must equal the expected one, so
// other code loaded at the same address is left as it is.
ConeSite *find_site(u32 address, u32 instruction) {
  const u32 a = phys(address);
  for (int i = 0; i < s_cone.count; ++i)
    if (s_cone.sites[i].address == a && (instruction == 0 || s_cone.sites[i].expected == instruction))
      return &s_cone.sites[i];
  return nullptr;
}

// Probes up to eight slots from a hash of object and site; the key is compared before the age, so
// a matching entry survives even past its expiry. Object 0 never matches and its slot counts as
// free, so it starts with inside = 0 on each call.
ConeState &state_for(u32 site, u32 object) {
  const u32 t = now();
  const u32 j0 = (object >> 2) * 0x9E3779B1u ^ (site >> 2) * 0x85EBCA77u;
  ConeState *oldest = nullptr;
  for (u32 p = 0; p < kStateProbes; ++p) {
    ConeState &e = s_cone.state[(j0 + p) % kStateSlots];
    if (e.object == object && e.site == site && object != 0) {
      e.frame = t;
      return e;
    }
    // Unsigned subtraction keeps the age right when the frame counter wraps. An entry last used at
    // frame 379 is reusable at 500 (121 > 120), but not at 499.
    if (e.object == 0 || t - e.frame > kStateExpiry) {
      e = ConeState{site, object, t, 0};
      return e;
    }
    if (!oldest || s32(e.frame - oldest->frame) < 0) oldest = &e;
  }
  *oldest = ConeState{site, object, t, 0};
  return *oldest;
}

// Widened-only objects are admitted while their queue has room.
bool queue_admits(u32 object) {
  if (object == 0) return false;
  const u32 type = psx_read_byte_raw(object + s_cone.type_offset);
  // The masks have 32 bits, so a larger type belongs to no queue and must not reach the shift.
  if (type > 31) return true;
  for (int q = 0; q < 3; ++q) {
    if (!(s_cone.queue_type_mask[q] >> type & 1u)) continue;
    const u32 capacity = s_cone.queue_capacity[q];
    if (capacity == 0 || s_cone.queue_count_addr[q] == 0) return true;
    const u32 n = psx_read_half_raw(s_cone.queue_count_addr[q]);
    // The first comparison keeps the subtraction from wrapping below zero. With capacity 40 and
    // reserve 8, counts up to 31 are admitted.
    return u32(s_cone.reserve) < capacity && n < capacity - u32(s_cone.reserve);
  }
  return true;
}

int keep(ConeState &entry, ConeSite &site, ConeCounter which) {
  entry.inside = 1;
  count(site, which);
  return 0;
}

int reject(ConeState &entry, ConeSite &site, ConeCounter which) {
  entry.inside = 0;
  count(site, which);
  return 1;
}

}  // namespace

}  // namespace ws

using ws::s_cone;

extern "C" {

void gpu_ws_set_aspect_cone(const u32 *addresses, const u32 *expected, const s32 *cosines, const u8 *object_regs,
                            const u8 *x_regs, const u8 *y_regs, const u8 *z_regs, const u8 *queue_guards,
                            int count, u32 forward_addr, u32 object_type_offset, int hysteresis_pixels,
                            int queue_reserve, const u32 *queue_count_addrs, const u32 *queue_capacities,
                            const u32 *queue_type_masks) {
  // Reconfiguring also drops the counters, high-water marks and remembered objects.
  s_cone = ws::Cone{};
  s_cone.count = addresses && count > 0 ? std::min(count, ws::kSiteCap) : 0;
  // The mask keeps each index within the 32 registers that psx_ws_aspect_cone_site reads; a null
  // list selects register 0.
  auto reg = [](const u8 *list, int i) { return u8(list ? list[i] & 31 : 0); };
  for (int i = 0; i < s_cone.count; ++i) {
    ws::ConeSite &s = s_cone.sites[i];
    s.address = ws::phys(addresses[i]);
    s.expected = expected ? expected[i] : 0;
    // A cosine of 0 fails every containment test, so such a site keeps just what the game itself
    // keeps.
    s.cosine = cosines ? cosines[i] : 0;
    s.object_reg = reg(object_regs, i);
    s.x_reg = reg(x_regs, i);
    s.y_reg = reg(y_regs, i);
    s.z_reg = reg(z_regs, i);
    s.queue_guard = queue_guards ? (queue_guards[i] ? 1 : 0) : 1;
  }
  s_cone.forward_addr = forward_addr;
  s_cone.type_offset = object_type_offset;
  s_cone.hysteresis = std::clamp(hysteresis_pixels, 0, 256);
  s_cone.reserve = std::clamp(queue_reserve, 0, 256);
  for (int q = 0; q < 3; ++q) {
    s_cone.queue_count_addr[q] = queue_count_addrs ? queue_count_addrs[q] : 0;
    s_cone.queue_capacity[q] = queue_capacities ? queue_capacities[q] : 0;
    s_cone.queue_type_mask[q] = queue_type_masks ? queue_type_masks[q] : 0;
  }
}

int psx_ws_aspect_cone_result(u32 address, int vanilla, u32 object, int x, int y, int z) {
  ws::ConeSite *site = ws::find_site(address, 0);
  if (!site) return vanilla;
  ws::count(*site, ws::kCalls);
  const int m = psx_ws_x_margin();
  if (m <= 0) {
    ws::count(*site, ws::kIdentity);
    // The latch makes the state table be cleared once on leaving wide mode, not on each call, so
    // no old verdict feeds the hysteresis when widening returns.
    if (s_cone.wide_latched) {
      s_cone.wide_latched = 0;
      std::fill(std::begin(s_cone.state), std::end(s_cone.state), ws::ConeState{});
    }
    return vanilla;
  }
  s_cone.wide_latched = 1;
  for (int q = 0; q < 3; ++q)
    if (s_cone.queue_count_addr[q])
      s_cone.high_water[q] = std::max(s_cone.high_water[q], psx_read_half_raw(s_cone.queue_count_addr[q]));

  ws::ConeState &entry = ws::state_for(site->address, object);
  // Widening only adds objects: what the game keeps is kept without a geometry or queue test, and
  // is marked inside for later hysteresis.
  if (vanilla == 0) return ws::keep(entry, *site, ws::kVanillaKeep);

  const u32 f = s_cone.forward_addr;
  const int fx = s16(psx_read_half_raw(f)), fy = s16(psx_read_half_raw(f + 2)), fz = s16(psx_read_half_raw(f + 4));
  const int guard = ws::config().guard;
  // With m = 53, guard = 16 and hysteresis = 8, margins up to 37 count as visible, up to 53 as
  // guard band, and up to 61 only for an object that was inside at its last test.
  const int inner = guard >= m ? 0 : m - guard;
  auto inside = [&](int margin) {
    return psx_ws_aspect_cone_contains(x, y, z, fx, fy, fz, site->cosine, margin);
  };
  if (inside(inner)) return ws::keep(entry, *site, ws::kVisibleKeep);
  ws::ConeCounter widened_keep;
  if (inside(m))
    widened_keep = ws::kGuardKeep;
  else if (entry.inside && inside(m + s_cone.hysteresis))
    widened_keep = ws::kHystKeep;
  else
    return ws::reject(entry, *site, ws::kOutside);
  // Only guard-band and hysteresis keeps face the queue check; visible objects have already
  // returned. A refusal clears inside, so the object also loses its hysteresis.
  if (site->queue_guard && !ws::queue_admits(object)) return ws::reject(entry, *site, ws::kQueueReject);
  return ws::keep(entry, *site, widened_keep);
}

int psx_ws_aspect_cone_site(const u32 *gpr, u32 address, u32 instruction, int vanilla, int *out) {
  const ws::ConeSite *site = ws::find_site(address, instruction);
  if (!site) return 0;
  // With a null out the match is still reported, but nothing is evaluated or counted.
  if (out)
    *out = psx_ws_aspect_cone_result(address, vanilla, gpr[site->object_reg], s16(gpr[site->x_reg]),
                                     s16(gpr[site->y_reg]), s16(gpr[site->z_reg]));
  return 1;
}

void gpu_ws_aspect_cone_counters(u64 counters[8], u32 high_water[3]) {
  std::copy(std::begin(s_cone.counters), std::end(s_cone.counters), counters);
  std::copy(std::begin(s_cone.high_water), std::end(s_cone.high_water), high_water);
}

// `out` must hold one element more than the site has counters, the first being the address in its
// KSEG0 form.
int gpu_ws_get_aspect_cone_site_debug(u32 address, u64 *out) {
  const ws::ConeSite *site = ws::find_site(address, 0);
  if (!site || !out) return 0;
  out[0] = site->address | 0x80000000u;
  std::copy(std::begin(site->counters), std::end(site->counters), out + 1);
  return 1;
}

int psx_ws_angle_widen(int angle) {
  ws::Config &c = ws::config();
  ++c.angle_calls;
  const int m = psx_ws_x_margin();
  if (m < 1) {
    ++c.angle_identity;
    return angle;
  }
  // The tangent is scaled, not the angle: 512 (45 degrees, 4096 to the turn) with margin 53 gives
  // 604, and results stop at 1023, just short of a right angle.
  const int widened = psx_ws_widen_angle_q12(angle, m);
  c.angle_max_vanilla = std::max(c.angle_max_vanilla, angle);
  c.angle_max_widened = std::max(c.angle_max_widened, widened);
  return widened;
}

int psx_ws_angle_site(u32 address, u32 instruction, int *out) {
  const ws::Config &c = ws::config();
  const u32 a = ws::phys(address);
  for (int i = 0; i < c.angle_count; ++i) {
    if (c.angle[i].address != a || c.angle[i].expected != instruction) continue;
    // The angle is the instruction's own sign-extended immediate; no register is consulted.
    if (out) *out = psx_ws_angle_widen(s16(instruction & 0xFFFFu));
    return 1;
  }
  return 0;
}

void gpu_ws_angle_stats(s32 *max_vanilla, s32 *max_widened, u64 *identity, u64 *calls) {
  const ws::Config &c = ws::config();
  if (max_vanilla) *max_vanilla = c.angle_max_vanilla;
  if (max_widened) *max_widened = c.angle_max_widened;
  if (identity) *identity = c.angle_identity;
  if (calls) *calls = c.angle_calls;
}

}  // extern "C"
