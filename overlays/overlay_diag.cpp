// Overlay loader dumps for the diagnostic commands: the native-call ring and
// the candidate table, as compact JSON into the caller's buffer.
#include <cstdio>
#include <cstring>

#include "overlays/overlay_autocompile.h"
#include "overlays/overlay_diag.h"
#include "overlays/overlay_loader_state.h"

namespace {

// Renders loader state as JSON text into a buffer the caller supplies. Each dump sets up one Out
// over that buffer, appends pieces with snprintf at buf + len, and returns the final len. The
// loops also stop once the remaining room drops to a threshold, so a list can be shorter than the
// table behind it. The candidate and lazy dumps hash current RAM as they go, which puts the stored
// and the live CRC side by side.
OverlayLoaderState &S = g_overlay_loader;

// Keeps len below size, so buf + len is a valid place to write and the terminator has a byte. This
// needs a non-zero size, which each dump checks first.
struct Out {
  char *buf;
  size_t size, len = 0;
  // Takes the result of snprintf, which is the length it wanted and not what fitted. With size 16
  // and len 10, a result of 9 adds only 5, leaving len at 15 on the terminator.
  void put(int w) {
    if (w > 0) len += (size_t)w < size - len ? (size_t)w : size - len - 1;
  }
  size_t room() const { return size - len; }
};

// Hashes without touching validated_gen or the counters. A match needs the in-RAM flag as well as
// an equal checksum; the CRC is returned either way, so a mismatch can be shown.
u32 live_crc(const OverlayCandidate &c, int *match) {
  int in_ram = 0;
  const u32 crc = overlay_ranges_crc(c.range_start, c.range_len, c.range_count, &in_ram);
  *match = in_ram && crc == c.checksum;
  return crc;
}

}  // namespace

extern "C" {

size_t overlay_loader_dump_native_ring(char *buf, size_t size) {
  if (!buf || !size) return 0;
  Out o{buf, size};
  o.put(std::snprintf(buf, size, "{\"native_exec\":%d,\"calls_total\":%llu,\"would_run\":%llu,\"in_progress\":\"0x%08X\","
                                 "\"recent\":[",
                      S.native_exec, (unsigned long long)S.ring_seq, (unsigned long long)S.n.would_run, S.inprogress));
  for (u64 k = 0; k < OVL_RING_SIZE && k < S.ring_seq && o.room() > 140; k++) {
    // Walks back from the newest slot: with ring_seq at 5, k = 0 reads slot 4, where the fifth
    // call was stored.
    const OverlayNativeRingEntry &e = S.ring[(S.ring_seq - 1 - k) % OVL_RING_SIZE];
    // Sequence numbers start at 1, so 0 marks a slot not yet written.
    if (!e.seq) break;
    o.put(std::snprintf(buf + o.len, o.room(), "%s{\"addr\":\"0x%08X\",\"crc\":\"0x%08X\",\"frame\":%u,\"seq\":%llu,"
                                               "\"returned\":%d}",
                        k ? "," : "", e.address, e.checksum, e.frame, (unsigned long long)e.seq, e.returned));
  }
  o.put(std::snprintf(buf + o.len, o.room(), "]}"));
  return o.len;
}

size_t overlay_loader_dump_candidates(char *buf, size_t size) {
  if (!buf || !size) return 0;
  Out o{buf, size};
  o.put(std::snprintf(buf, size, "["));
  for (int i = 0; i < S.cand_count && o.room() > 160; i++) {
    const OverlayCandidate &c = S.cand[i];
    int match = 0;
    const u32 live = live_crc(c, &match);
    // In state 0 or 1, a val_gen that differs from gen means the next dispatch will hash again.
    // State 0 with match 0 is therefore possible: RAM changed, but no lookup has noticed yet.
    o.put(std::snprintf(buf + o.len, o.room(),
                        "%s{\"addr\":\"0x%08X\",\"state\":%d,\"nranges\":%d,\"crc\":\"0x%08X\",\"live\":\"0x%08X\","
                        "\"match\":%d,\"val_gen\":%u,\"gen\":%u,\"dll\":%d,\"diff_passes\":%u}",
                        i ? "," : "", c.entry, c.state, c.range_count, c.checksum, live, match, c.validated_gen,
                        overlay_ranges_pagegen(c.range_start, c.range_len, c.range_count), c.owner, c.shadow_passes));
  }
  o.put(std::snprintf(buf + o.len, o.room(), "]"));
  return o.len;
}

size_t overlay_loader_dump_candidates_at(u32 address, char *buf, size_t size) {
  if (!buf || !size) return 0;
  // Drops the segment bits, so 0x80012340 and 0x00012340 select the same candidates; the seg field
  // tells them apart.
  const u32 p = address & 0x1FFFFFFFu;
  Out o{buf, size};
  o.put(std::snprintf(buf, size, "["));
  // The index cannot decide the comma here, because candidates with another entry are skipped.
  bool first = true;
  for (int i = 0; i < S.cand_count && o.room() > 180; i++) {
    const OverlayCandidate &c = S.cand[i];
    if (c.entry != p) continue;
    int match = 0;
    const u32 live = live_crc(c, &match);
    o.put(std::snprintf(buf + o.len, o.room(),
                        "%s{\"index\":%d,\"addr\":\"0x%08X\",\"seg\":\"0x%08X\",\"state\":%d,\"nranges\":%d,"
                        "\"crc\":\"0x%08X\",\"live\":\"0x%08X\",\"match\":%d,\"val_gen\":%u,\"gen\":%u,\"dll\":%d,"
                        "\"diff_passes\":%u,\"device_touch\":%d}",
                        first ? "" : ",", i, c.entry, c.segment, c.state, c.range_count, c.checksum, live, match,
                        c.validated_gen, overlay_ranges_pagegen(c.range_start, c.range_len, c.range_count), c.owner,
                        c.shadow_passes, c.diverged));
    first = false;
  }
  o.put(std::snprintf(buf + o.len, o.room(), "]"));
  return o.len;
}

size_t overlay_loader_dump_lazy_at(u32 address, char *buf, size_t size) {
  if (!buf || !size) return 0;
  const u32 p = address & 0x1FFFFFFFu;
  Out o{buf, size};
  o.put(std::snprintf(buf, size, "{\"recovered_region\":\"0x%08X\",\"entries\":[", overlay_derive_region(p)));
  bool first = true;
  for (s32 li = overlay_lazy_chain_first(p); li >= 0 && o.room() > 320; li = S.rows[li].next_entry) {
    const OverlayLazyRow &w = S.rows[li];
    // The recorded entry may carry segment bits, so it is masked before the comparison.
    if ((w.rec.entry & 0x1FFFFFFFu) != p) continue;
    const OverlayCacheEntry &ce = S.cache[w.cache_index];
    u32 starts[OVERLAY_MAX_RANGES];
    // The ranges are brought to physical addresses before hashing, as the recorded starts may
    // carry segment bits too.
    for (int k = 0; k < w.rec.range_count; k++) starts[k] = w.rec.range_start[k] & 0x1FFFFFFFu;
    int in_ram = 0;
    const u32 live = overlay_ranges_crc(starts, w.rec.range_len, w.rec.range_count, &in_ram);
    const char *slash = std::strrchr(ce.path, '/');
    char file[256];
    // Only the name after the last slash is shown, or the whole path when there is none. It is
    // escaped because a quote or backslash would break the JSON string.
    json_escape_into(file, sizeof file, slash ? slash + 1 : ce.path);
    o.put(std::snprintf(buf + o.len, o.room(),
                        "%s{\"li\":%d,\"ci\":%d,\"region\":\"0x%08X\",\"entry\":\"0x%08X\",\"file\":\"%s\","
                        "\"funcs\":%d,\"indexed\":%d,\"loaded\":%d,\"crc\":\"0x%08X\",\"live\":\"0x%08X\","
                        "\"match\":%d,\"contains\":%d}",
                        first ? "" : ",", li, w.cache_index, ce.region, w.rec.entry, file, ce.function_count,
                        ce.indexed_count, cache_entry_already_loaded(w.cache_index) ? 1 : 0, w.rec.checksum, live,
                        in_ram && live == w.rec.checksum ? 1 : 0, 1 /* its entry is the address */));
    first = false;
  }
  o.put(std::snprintf(buf + o.len, o.room(), "]}"));
  return o.len;
}

}  // extern "C"
