// Lazy manifest index: which cached module offers which function over which
// RAM pages, and region loading of the module that fits the code in RAM.
#include <cstdio>
#include <cstring>

#include "core/dirty_ram.h"
#include "core/memory.h"
#include "overlays/overlay_loader_state.h"

namespace {

// Builds an index from the manifests beside the cached modules and uses it to choose a module for
// an address. rebuild_lazy_manifest_index threads a row onto an entry hash chain, its module's
// bundle list and the lists of the RAM pages it covers. try_load_region walks the chain and, if
// needed, the page list, compares the code in RAM with the manifest checksums and hands the best
// module to load_one_dll. Rows refer to cache entries by index, so the index must be rebuilt after
// the cache array changes.
OverlayLoaderState &S = g_overlay_loader;

// Keeps the low 16 bits of the product, so entries with equal low halves share a slot: 0x10400 and
// 0x20400 collide. Walkers therefore compare the entry again.
u32 chain_slot(u32 entry) {
  return ((entry * 0x9E3779B1u) & 0xFFFFu);
}

bool range_in_ram(u32 start, u32 len) {
  // The 64-bit sum cannot wrap, and a range may end exactly at the end of RAM.
  return (u64)(start & 0x1FFFFFFFu) + len <= memory_get_ram_bytes();
}

/* Physical starts of a manifest record's ranges. */
void phys_ranges(const OverlayManifestRecord &r, u32 *starts) {
  for (int k = 0; k < r.range_count; k++) starts[k] = r.range_start[k] & 0x1FFFFFFFu;
}

u32 row_pagegen(const OverlayManifestRecord &r) {
  u32 st[OVERLAY_MAX_RANGES];
  phys_ranges(r, st);
  return overlay_ranges_pagegen(st, r.range_len, r.range_count);
}

/* CRC and delay-slot rule computed now. */
bool record_matches_now(const OverlayManifestRecord &r) {
  u32 st[OVERLAY_MAX_RANGES];
  phys_ranges(r, st);
  int in_ram = 0;
  const u32 crc = overlay_ranges_crc(st, r.range_len, r.range_count, &in_ram);
  S.last_crc = crc;
  return in_ram && crc == r.checksum && ranges_delay_slots_hashed(st, r.range_len, r.range_count);
}

// Verdict 0 is a match, 1 a mismatch and 255 not yet checked. A stored verdict is reused while the
// page generation equals the one saved with it, which spares the checksum on repeated lookups.
bool lazy_man_matches(int row) {
  OverlayLazyRow &w = S.rows[row];
  if (!man_structurally_valid(&w.rec)) {
    w.verdict = 1;
    return false;
  }
  const u32 g = row_pagegen(w.rec);
  if (w.verdict != 255 && g == w.gen) return w.verdict == 0;
  const bool ok = record_matches_now(w.rec);
  w.gen = g;
  w.verdict = ok ? 0 : 1;
  return ok;
}

bool row_contains(const OverlayLazyRow &w, u32 physical) {
  if ((w.rec.entry & 0x1FFFFFFFu) == physical) return true;
  for (int k = 0; k < w.rec.range_count; k++) {
    const u32 s = w.rec.range_start[k] & 0x1FFFFFFFu;
    // Subtracting after the lower bound test avoids overflow. A range at 0x10000 of length 0x100
    // contains 0x100FF but not 0x10100.
    if (physical >= s && physical - s < w.rec.range_len[k]) return true;
  }
  return false;
}

bool entry_usable(int ci) {
  if (ci < 0 || ci >= S.cache_count) return false;
  const OverlayCacheEntry &c = S.cache[ci];
  return !c.load_failed && !c.suppressed && !cache_entry_already_loaded(ci);
}

// The checksum comparison comes last because it is the costly test. need_region additionally ties
// the module to the region derived from the address.
bool lazy_is_loadable(int row, u32 region, u32 segment, u32 physical, bool need_region) {
  const OverlayLazyRow &w = S.rows[row];
  if (!entry_usable(w.cache_index)) return false;
  if (need_region && S.cache[w.cache_index].region != region) return false;
  if ((w.rec.entry & 0xE0000000u) != segment) return false;
  if (!row_contains(w, physical)) return false;
  return lazy_man_matches(row);
}

// True when the whole module fits RAM. A module with a record left out of the index has
// indexed_count below function_count and cannot qualify, whatever its other rows say.
bool bundle_matches(int ci) {
  const OverlayCacheEntry &c = S.cache[ci];
  if (c.function_count < 1 || c.indexed_count != c.function_count) return false;
  int rows = 0;
  for (s32 r = S.bundle_head[ci]; r >= 0; r = S.rows[r].next_module) {
    if (!lazy_man_matches(r)) return false;
    rows++;
  }
  return rows == c.function_count;
}

/* Cache preference: higher tier, later file, greater path. */
bool better(int a, int b) {
  // A negative b means nothing has been picked yet.
  if (b < 0) return true;
  const OverlayCacheEntry &x = S.cache[a], &y = S.cache[b];
  if (x.tier != y.tier) return x.tier > y.tier;
  if (x.modified != y.modified) return x.modified > y.modified;
  return std::strcmp(x.path, y.path) > 0;
}

bool page_dirty(u32 page) {
  // One bitmap word covers 32 pages: page 37 is bit 5 of word 1.
  return (dirty_ram_get_bitmap_word(page >> 5) >> (page & 31u)) & 1u;
}

}  // namespace

// Walks down from the address's page while the page below is dirty, and returns the start of the
// run. With pages 0x80 to 0x82 dirty, 0x7F clean and a floor no higher than 0x80000, address
// 0x82400 gives 0x80000. The floor page stops the walk from joining an overlay to dirty memory
// below it.
u32 overlay_derive_region(u32 physical) {
  u32 page = physical >> 12;
  u32 floor_page = 0;
  if (physical >= 0x10000u)
    floor_page = physical < g_dirty_ram.overlay_region_floor ? 16u : (g_dirty_ram.overlay_region_floor >> 12);
  while (page > floor_page && page - 1 < OVL_PAGES && page_dirty(page - 1)) page--;
  return page << 12;
}

// Gives a row index or -1. The chain can hold rows for other addresses.
s32 overlay_lazy_chain_first(u32 physical) {
  return S.chain_head[chain_slot(physical)];
}

namespace {

void add_lazy_link(u32 page, s32 row) {
  if (S.lazy_link_count >= OVL_LAZY_LINK_CAP) {
    S.lazy_overflow = 1;
    return;
  }
  const s32 l = S.lazy_link_count++;
  S.lazy_links[l] = OverlayLink{row, -1};
  // Appending keeps a page's rows in index order. The tail is meaningful only once the head is
  // set, which is why the rebuild resets just the heads.
  if (S.page_rows[page] < 0)
    S.page_rows[page] = l;
  else
    S.lazy_links[S.page_rows_tail[page]].next = l;
  S.page_rows_tail[page] = l;
}

}  // namespace

extern "C" {

// One bit stands for one aligned word below 8 MiB: 0x10084 is word 0x4021, so bit 1 of element
// 0x201.
void overlay_exact_bit_set(u32 physical) {
  if ((physical & 3u) || physical >= 0x800000u) return;
  const u32 w = physical >> 2;
  S.exact_bits[w >> 5] |= 1u << (w & 31u);
}

// A set bit says that an entry is known at this physical address, not that its code matches RAM
// now.
int overlay_loader_is_candidate(u32 address) {
  const u32 p = address & 0x1FFFFFFFu;
  if (!S.active || (address & 3u) || p >= 0x800000u) return 0;
  const u32 w = p >> 2;
  return (S.exact_bits[w >> 5] >> (w & 31u)) & 1u;
}

int overlay_lazy_has_entry(u32 address) {
  const u32 p = address & 0x1FFFFFFFu;
  for (s32 r = S.chain_head[chain_slot(p)]; r >= 0; r = S.rows[r].next_entry)
    if (S.rows[r].rec.entry == address) return 1;
  return 0;
}

void rebuild_lazy_manifest_index(void) {
  std::memset(S.exact_bits, 0, sizeof S.exact_bits);
  S.row_count = 0;
  S.lazy_link_count = 0;
  S.lazy_overflow = 0;
  for (s32 &h : S.chain_head) h = -1;
  for (s32 &h : S.bundle_head) h = -1;
  for (s32 &h : S.page_rows) h = -1;
  for (int ci = 0; ci < S.cache_count && !S.lazy_overflow; ci++) {
    OverlayCacheEntry &c = S.cache[ci];
    c.function_count = c.indexed_count = 0;
    c.manifest_read = 0;
    const size_t n = std::strlen(c.path);
    if (n < 3 || std::strcmp(c.path + n - 3, ".so") != 0) continue;
    char man[OVL_PATH + 16];
    std::snprintf(man, sizeof man, "%.*s.ranges", (int)(n - 3), c.path);
    OverlayManifest m{};
    if (!overlay_manifest_read(man, &m)) continue;
    if (m.segment != c.segment) {
      overlay_msg("manifest %s names segment 0x%08X, its directory 0x%08X -- left to the interpreter", man, m.segment,
                  c.segment);
      overlay_manifest_free(&m);
      continue;
    }
    c.manifest_read = 1;
    c.function_count = m.count;
    for (int r = 0; r < m.count; r++) {
      const OverlayManifestRecord &rec = m.records[r];
      if (!rec.valid || rec.range_count < 1) continue;
      // Set before the capacity test, so the entry that finds the table full is still marked as a
      // candidate.
      overlay_exact_bit_set(rec.entry & 0x1FFFFFFFu);
      if (S.row_count >= OVL_LAZY_CAP) {
        S.lazy_overflow = 1;
        break;
      }
      const s32 row = S.row_count++;
      OverlayLazyRow &w = S.rows[row];
      w.cache_index = ci;
      w.rec = rec;
      w.gen = 0;
      w.verdict = 255;
      // Rows are pushed at the front of both the module list and the hash chain, so walks meet the
      // latest row first.
      w.next_module = S.bundle_head[ci];
      S.bundle_head[ci] = row;
      const u32 slot = chain_slot(rec.entry & 0x1FFFFFFFu);
      w.next_entry = S.chain_head[slot];
      S.chain_head[slot] = row;
      c.indexed_count++;
      for (int k = 0; k < rec.range_count; k++) {
        const u32 s = rec.range_start[k] & 0x1FFFFFFFu;
        if (range_in_ram(s, rec.range_len[k])) overlay_watch_set_range(s, rec.range_len[k]);
      }
      for (int k = 0; k < rec.range_count && !S.lazy_overflow; k++) {
        const u32 s = rec.range_start[k] & 0x1FFFFFFFu;
        // Both pages are inclusive: start 0x10FF0 with length 0x20 covers pages 0x10 and 0x11.
        u32 first = s >> 12, last = (s + rec.range_len[k] - 1) >> 12;
        if (first >= OVL_PAGES) first = OVL_PAGES - 1;
        if (last >= OVL_PAGES) last = OVL_PAGES - 1;
        for (u32 pg = first; pg <= last && !S.lazy_overflow; pg++) {
          // Two ranges of one record may touch the same page; the earlier ranges are checked so
          // that the row is linked there once.
          bool dup = false;
          for (int j = 0; j < k && !dup; j++) {
            const u32 js = rec.range_start[j] & 0x1FFFFFFFu;
            u32 f = js >> 12, l = (js + rec.range_len[j] - 1) >> 12;
            if (l >= OVL_PAGES) l = OVL_PAGES - 1;
            if (f >= OVL_PAGES) f = OVL_PAGES - 1;
            dup = pg >= f && pg <= l;
          }
          if (!dup) add_lazy_link(pg, row);
        }
      }
    }
    overlay_manifest_free(&m);
  }
  // The bitmap was cleared above, so the entries of candidates already registered must be put
  // back.
  for (int i = 0; i < S.cand_count; i++) overlay_exact_bit_set(S.cand[i].entry);
}

// Returns 1 once a module has registered candidates, otherwise 0. Nothing is loaded during a
// freeze or a netplay resimulation.
int try_load_region(u32 segment, u32 physical) {
  if (S.load_freeze || overlay_netplay_resimulating()) return 0;
  const u32 region = overlay_derive_region(physical);
  bool known = false;
  for (int i = 0; i < S.derived_count; i++) known |= S.derived[i] == region;
  if (!known && S.derived_count < OVL_DERIVED_CAP) S.derived[S.derived_count++] = region;
  // A module that does not yield a positive count is barred at the end of the round, so the next
  // round picks another; the bound ends the search once the cache is used up.
  for (int attempt = 0; attempt <= S.cache_count; attempt++) {
    int region_pick = -1, bundle_pick = -1;
    for (s32 r = S.chain_head[chain_slot(physical)]; r >= 0; r = S.rows[r].next_entry) {
      if ((S.rows[r].rec.entry & 0x1FFFFFFFu) != physical) continue;
      if (!lazy_is_loadable(r, region, segment, physical, false)) continue;
      const int ci = S.rows[r].cache_index;
      // region_pick needs a module of the derived region, while bundle_pick accepts another region
      // if the module matches RAM as a whole.
      if (S.cache[ci].region == region && better(ci, region_pick)) region_pick = ci;
      if (bundle_matches(ci) && better(ci, bundle_pick)) bundle_pick = ci;
    }
    // Rows that merely cover the address are tried when no exact entry gave a region pick, and
    // then just for modules of this region.
    if (region_pick < 0 && physical < 0x800000u) {
      for (s32 l = S.page_rows[physical >> 12]; l >= 0; l = S.lazy_links[l].next) {
        const s32 r = S.lazy_links[l].item;
        if ((S.rows[r].rec.entry & 0x1FFFFFFFu) == physical) continue;
        if (!lazy_is_loadable(r, region, segment, physical, true)) continue;
        const int ci = S.rows[r].cache_index;
        if (better(ci, region_pick)) region_pick = ci;
        if (bundle_matches(ci) && better(ci, bundle_pick)) bundle_pick = ci;
      }
    }
    int pick = bundle_pick;
    // The fully matching bundle wins unless the region pick has a strictly higher tier. The first
    // test also keeps -1 from being used as an index.
    if (pick < 0 || (region_pick >= 0 && S.cache[region_pick].tier > S.cache[bundle_pick].tier)) pick = region_pick;
    if (pick < 0) return 0;
    OverlayCacheEntry &c = S.cache[pick];
    if (c.load_failed || c.suppressed || cache_entry_already_loaded(pick) || c.function_count < 1) return 0;
    S.file_found = 1;
    if (load_one_dll(c.path, nullptr, pick) > 0) return 1;
    c.load_failed = 1;
  }
  return 0;
}

int overlay_loader_has_cached_crc(u32 region, u32 image_checksum) {
  for (int ci = 0; ci < S.cache_count; ci++) {
    const OverlayCacheEntry &c = S.cache[ci];
    if (c.region != region || c.image_checksum != image_checksum || !c.manifest_read || c.load_failed ||
        c.function_count < 1 || c.indexed_count != c.function_count)
      continue;
    bool all = true;
    // Compares against RAM now, bypassing the stored verdicts.
    for (s32 r = S.bundle_head[ci]; r >= 0 && all; r = S.rows[r].next_module) all = record_matches_now(S.rows[r].rec);
    if (all) return 1;
  }
  return 0;
}

int overlay_loader_lazy_manifest_count(void) {
  return S.row_count;
}

int overlay_loader_lazy_manifest_overflow(void) {
  return S.lazy_overflow;
}

}  // extern "C"
