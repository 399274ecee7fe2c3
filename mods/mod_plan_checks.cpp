// Makes an assembled plan consistent: identical contributions are dropped
// silently, contradicting ones are dropped with a diagnostic (the earlier
// one wins), malformed writes are errors.
#include <cstdio>

#include "mods/mod_plan.h"
#include "mods/mod_values.h"

namespace MorvathenV4 {
namespace {

using Write = ModResolution::Write;

// Points into a write's replacement or field bytes without owning them, so the write has to
// outlive the span and stay unmodified.
struct Span {
  uint64_t begin;
  const ModBytes *bytes;  // the bytes written over [begin, begin + size)
  uint64_t end() const { return begin + bytes->size(); }
};

std::string hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
  return buf;
}

// Names the single byte at a as a half-open range: a = 0x1f ends in ":0x1f-0x20".
std::string location(ModPatchTarget target, uint64_t a) {
  return std::string(mod_target_name(target)) + ":0x" + hex(a) + "-0x" + hex(a + 1);
}

// A write at 0x100 with an 8-byte guard and two-byte fields at offsets 0 and 4 owns 0x100-0x101
// and 0x104-0x105. The bytes between are guarded but not owned. Without fields the whole
// replacement is one span.
std::vector<Span> owned_spans(const Write &w) {
  if (w.fields.empty()) return {{w.address, &w.replacement}};
  std::vector<Span> spans;
  for (const Write::Field &f : w.fields) spans.push_back({w.address + f.offset, &f.bytes});
  return spans;
}

// Has to pass before two writes are compared, since the comparisons index the guard by the address
// of owned bytes. A write carries either a replacement of the guard's size or fields, not both.
bool valid_write(const Write &w) {
  if (w.guard.empty()) return false;
  if (w.fields.empty()) return w.replacement.size() == w.guard.size();
  if (!w.replacement.empty()) return false;
  uint64_t previous_end = 0;
  for (const Write::Field &f : w.fields) {
    // previous_end rejects both overlap and wrong order: after a 4-byte field at offset 0 it is 4,
    // so a field at 2 fails and one at 4 passes. The size is compared with the room left after the
    // offset, which avoids a wrapping sum.
    if (f.bytes.empty() || f.offset > w.guard.size() || f.bytes.size() > w.guard.size() - f.offset ||
        f.offset < previous_end)
      return false;
    previous_end = f.offset + f.bytes.size();
  }
  return true;
}

// The target is left to the caller, which compares only writes of one target. Package and feature
// are ignored, so the same write from two features counts as a duplicate.
bool same_write(const Write &a, const Write &b) {
  if (a.address != b.address || a.guard != b.guard || a.replacement != b.replacement ||
      a.fields.size() != b.fields.size())
    return false;
  for (size_t i = 0; i < a.fields.size(); ++i)
    if (a.fields[i].offset != b.fields[i].offset || a.fields[i].bytes != b.fields[i].bytes) return false;
  return true;
}

// The text in what brings its own spaces, as in "a/x collides at plugin:p with b/y". The first
// package and feature belong to the contribution being dropped, the other pair to the one that
// stays.
ModResolution::Diagnostic clash(const std::string &package, const std::string &feature, const std::string &what,
                                const std::string &where, const std::string &other_package,
                                const std::string &other_feature) {
  return {package + "/" + feature + what + where + " with " + other_package + "/" + other_feature,
          where,
          package,
          feature,
          other_package,
          other_feature};
}

// The first address where W's guard differs from X's over their common range.
bool guard_mismatch(const Write &w, const Write &x, uint64_t &at) {
  // Ranges that do not meet give begin >= end, and the loop finds nothing. Guards are compared
  // even on bytes that neither write owns, because two differing guards cannot both match the same
  // contents.
  const uint64_t begin = std::max(w.address, x.address);
  const uint64_t end = std::min(w.address + w.guard.size(), x.address + x.guard.size());
  for (uint64_t a = begin; a < end; ++a)
    if (w.guard[a - w.address] != x.guard[a - x.address]) {
      at = a;
      return true;
    }
  return false;
}

// The first address in an intersection of owned spans where guard or written byte differ.
bool span_collision(const Write &w, const Write &x, uint64_t &at) {
  const std::vector<Span> ws = owned_spans(w), xs = owned_spans(x);
  // The address reported is the first in span order, which need not be the lowest. Overlapping
  // spans that write equal bytes are no collision, so both writes stay.
  for (const Span &xspan : xs)
    for (const Span &wspan : ws) {
      const uint64_t begin = std::max(xspan.begin, wspan.begin), end = std::min(xspan.end(), wspan.end());
      for (uint64_t a = begin; a < end; ++a) {
        const bool guard_differs = w.guard[a - w.address] != x.guard[a - x.address];
        const bool byte_differs = (*wspan.bytes)[a - wspan.begin] != (*xspan.bytes)[a - xspan.begin];
        if (guard_differs || byte_differs) {
          at = a;
          return true;
        }
      }
    }
  return false;
}

}  // namespace

void check_plan_plugins(ModResolution &plan) {
  std::vector<ModResolution::Plugin> accepted;
  for (ModResolution::Plugin &p : plan.plugins) {
    const ModResolution::Plugin *q = nullptr;
    for (const ModResolution::Plugin &a : accepted)
      if (a.id == p.id) {
        q = &a;
        break;
      }
    // A second plug-in with a known id is dropped either way; the diagnostic appears only if it
    // comes from another package or feature. q points into accepted, which grows only when q is
    // null, so the pointer is not invalidated while in use.
    if (!q) {
      accepted.push_back(std::move(p));
    } else if (q->package != p.package || q->feature != p.feature) {
      plan.diagnostics.push_back(clash(p.package, p.feature, " collides at ", "plugin:" + p.id, q->package, q->feature));
    }
  }
  plan.plugins = std::move(accepted);
}

void check_plan_writes(ModResolution &plan) {
  std::vector<Write> accepted;
  for (Write &w : plan.writes) {
    if (!valid_write(w)) {
      plan.errors.push_back(w.package + "/" + w.feature + ": resolver emitted invalid write");
      continue;
    }
    bool keep = true;
    // Only accepted writes are compared, so a dropped write cannot displace a later one: if B
    // loses to A, a C that contradicts B alone is kept.
    for (const Write &x : accepted) {
      if (x.target != w.target) continue;
      uint64_t at = 0;
      // Tested first, because an identical write would pass both checks below and be stored twice.
      if (same_write(w, x)) {
        keep = false;
      } else if (guard_mismatch(w, x, at)) {
        plan.diagnostics.push_back(clash(w.package, w.feature, " has an incompatible guard at ",
                                         location(w.target, at), x.package, x.feature));
        keep = false;
      } else if (span_collision(w, x, at)) {
        plan.diagnostics.push_back(
            clash(w.package, w.feature, " collides at ", location(w.target, at), x.package, x.feature));
        keep = false;
      }
      if (!keep) break;
    }
    if (keep) accepted.push_back(std::move(w));
  }
  plan.writes = std::move(accepted);
}

void check_plan_overlays(ModResolution &plan) {
  std::vector<ModResolution::Overlay> accepted;
  for (ModResolution::Overlay &o : plan.overlays) {
    const uint64_t o_end = o.offset + o.payload.size();
    bool keep = true;
    // The overlay is compared with whatever plan.writes holds now, so check_plan_writes has to run
    // first; otherwise a write that is later dropped could still remove an overlay. Where bytes
    // differ the write wins, and equal bytes are accepted.
    for (const Write &x : plan.writes) {
      if (x.target != o.target) continue;
      for (const Span &s : owned_spans(x)) {
        const uint64_t begin = std::max(s.begin, o.offset), end = std::min(s.end(), o_end);
        for (uint64_t a = begin; a < end && keep; ++a)
          if (o.payload[a - o.offset] != (*s.bytes)[a - s.begin]) {
            plan.diagnostics.push_back(
                clash(o.package, o.feature, " collides at ", location(o.target, a), x.package, x.feature));
            keep = false;
          }
        if (!keep) break;
      }
      if (!keep) break;
    }
    for (const ModResolution::Overlay &q : accepted) {
      // Ends the loop both for an overlay that already lost to a write and for one dropped in the
      // previous round.
      if (!keep) break;
      const uint64_t q_end = q.offset + q.payload.size();
      if (q.target != o.target || !(o.offset < q_end && q.offset < o_end)) continue;
      // An exact copy is dropped silently only if expected_sha256 agrees too; with a different one
      // both overlays stay.
      if (q.offset == o.offset && q.payload == o.payload) {
        if (q.expected_sha256 == o.expected_sha256) keep = false;
        continue;
      }
      // Partial overlap is allowed while the shared bytes agree. Four bytes at 0x10 and four at
      // 0x12 are compared at 0x12 and 0x13 only.
      const uint64_t begin = std::max(o.offset, q.offset), end = std::min(o_end, q_end);
      for (uint64_t a = begin; a < end; ++a)
        if (o.payload[a - o.offset] != q.payload[a - q.offset]) {
          plan.diagnostics.push_back(
              clash(o.package, o.feature, " collides at ", location(o.target, a), q.package, q.feature));
          keep = false;
          break;
        }
    }
    if (keep) accepted.push_back(std::move(o));
  }
  plan.overlays = std::move(accepted);
}

}  // namespace MorvathenV4
