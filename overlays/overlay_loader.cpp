// Overlay loader: start, cache scan and ABI preflight, module loading and
// registration, rescans and publication of freshly built modules.
#include "overlays/overlay_loader.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "config/host_options.h"
#include "core/data_shards.h"
#include "core/dirty_ram.h"
#include "core/memory.h"
#include "core/psx_bios_module.h"
#include "core/psx_cyc_rules.h"
#include "core/psx_netplay_hooks.h"
#include "core/psx_overlay_hooks.h"
#include "overlays/overlay_fingerprint.h"
#include "overlays/overlay_loader_state.h"
#include "overlays/overlay_path_canon.h"
#include "overlays/overlay_posix.h"
#include "overlays/overlay_shadow.h"
#include "util/psx_log.h"

// Holds the shared loader state and fills it with modules from the cache. A scan lists files by
// tier and segment directory, drops those with the wrong ABI and rebuilds the manifest index;
// load_one_dll then checks a module against its manifest and register_record turns its records
// into candidates that can be found by entry and by page. Freshly built modules take a two-step
// path, prepare and then commit or discard, that ends in the same load_one_dll.
// overlay_loader_init must run before the other steps, since the paths and the -1 list heads come
// from it.
OverlayLoaderState g_overlay_loader;

namespace {

OverlayLoaderState &S = g_overlay_loader;

constexpr const char *kTiers[2] = {"gcc", "tcc"};
// Parallel to kTiers. The larger value is preferred when modules compete.
constexpr u8 kTierValue[2] = {2, 1};
constexpr const char kResidentText[] = "morvathen bios resident shard v1";

// The directory name carries the code generator, configuration and cycle rule versions, so a build
// with other values looks in another directory. S.config_hash must be set first.
void tag_name(char *out, size_t size) {
  std::snprintf(out, size, "cg%d_%08x_gc%08x_t%u_f%u", OVERLAY_CODEGEN_VERSION, OVERLAY_CODEGEN_HASH, S.config_hash,
                PSX_CYC_RULES_VERSION, 0u);
}

// A module counts as resident when the file of the same name with the ending .resident has the
// marker text within its first 255 bytes.
bool path_is_bios_resident(const char *so_path) {
  char p[OVL_PATH + 16];
  const size_t n = std::strlen(so_path);
  if (n < 3) return false;
  std::snprintf(p, sizeof p, "%.*s.resident", (int)(n - 3), so_path);
  FILE *f = std::fopen(p, "rb");
  if (!f) return false;
  char buf[256] = {0};
  const size_t got = std::fread(buf, 1, 255, f);
  std::fclose(f);
  // The sum on the left avoids an unsigned subtraction that would wrap when the file is shorter
  // than the text.
  for (size_t i = 0; i + sizeof kResidentText - 1 <= got; i++)
    if (std::memcmp(buf + i, kResidentText, sizeof kResidentText - 1) == 0) return true;
  return false;
}

// Turns dir/a.so into dir/a.ranges.
void manifest_path_of(const char *so_path, char *out, size_t size) {
  const size_t n = std::strlen(so_path);
  std::snprintf(out, size, "%.*s.ranges", (int)(n >= 3 ? n - 3 : n), so_path);
}

// Carries the tier through the scan's untyped context pointer, as the callback sees just one file
// at a time.
struct IndexCtx {
  u8 tier;
};

// Returns 1 when the table is full, otherwise 0. A path already listed is left as it is, so a
// rescan keeps its load_failed and suppressed marks.
int add_posix_cache_file(const OverlayScanEntry *e, void *ctx) {
  for (int i = 0; i < S.cache_count; i++)
    if (std::strcmp(S.cache[i].path, e->path) == 0) return 0;
  if (S.cache_count >= OVL_CACHE_CAP) {
    overlay_msg("*** CACHE INDEX FULL (%d): further DLLs near %s are being IGNORED \xE2\x80\x94 their regions will run "
                "interpreted. Raise CACHE_IDX_CAP.",
                OVL_CACHE_CAP, e->path);
    return 1;
  }
  OverlayCacheEntry &c = S.cache[S.cache_count++];
  c = OverlayCacheEntry{};
  c.region = e->region;
  c.image_checksum = e->image_checksum;
  c.segment = cache_seg_from_path(e->path);
  c.modified = e->modified;
  c.tier = static_cast<IndexCtx *>(ctx)->tier;
  c.bios_resident = path_is_bios_resident(e->path) ? 1 : 0;
  // No real count is -1, so the first query in cache_entry_already_loaded has to search.
  c.loaded_memo_count = -1;
  std::snprintf(c.path, sizeof c.path, "%s", e->path);
  return 0;
}

// Fills the hole with the last entry, so order is not kept and index i then names another module.
// Index rows that refer to cache entries are stale until the next rebuild.
void remove_cache_entry(int i) {
  S.cache[i] = S.cache[S.cache_count - 1];
  S.cache_count--;
}

/* Every module of a directory must report this runtime's ABI, unless a
   marker says an earlier sweep found them all good. */
void abi_preflight_sweep(const char *dir) {
  char marker[OVL_PATH + 32];
  if (std::snprintf(marker, sizeof marker, "%s/.abi_%08x.ok", dir, OVERLAY_MODULE_ABI) >= (int)sizeof marker) return;
  struct stat st;
  // With the marker present no module here is opened. load_one_dll still makes the same ABI test
  // on its own.
  if (stat(marker, &st) == 0) return;
  struct Sweep {
    int kept = 0, rejected = 0, seen = 0;
  } sw;
  psx_overlay_posix_scan_cache_dir(
      dir,
      [](const OverlayScanEntry *e, void *ctx) {
        Sweep &w = *static_cast<Sweep *>(ctx);
        w.seen++;
        PsxError err{};
        void *h = psx_overlay_posix_open_trusted(e->path, &err);
        bool ok = false;
        if (!h) {
          overlay_msg("ABI preflight rejecting unloadable %s: %s", e->path, err.text);
        } else {
          auto abi = reinterpret_cast<u32 (*)(void)>(psx_overlay_posix_library_symbol(h, "overlay_abi"));
          // A module without the export counts as version 0.
          const u32 v = abi ? abi() : 0u;
          psx_overlay_posix_close_trusted(h);
          ok = v == OVERLAY_MODULE_ABI;
          if (!ok) overlay_msg("ABI preflight rejecting %s: dll=0x%X runtime=0x%X", e->path, v, OVERLAY_MODULE_ABI);
        }
        if (ok) {
          w.kept++;
          return 0;
        }
        w.rejected++;
        for (int i = 0; i < S.cache_count; i++)
          if (std::strcmp(S.cache[i].path, e->path) == 0) {
            // Leaving the loop at once is enough, as add_posix_cache_file admits a path only once.
            remove_cache_entry(i);
            break;
          }
        return 0;
      },
      &sw);
  // A rejection leaves the marker unwritten, so the directory is swept again by the next scan. An
  // empty directory gets no marker either.
  if (sw.rejected) {
    overlay_msg("abi preflight: rejected %d stale DLL(s), kept %d in %s", sw.rejected, sw.kept, dir);
  } else if (sw.seen) {
    if (FILE *f = std::fopen(marker, "wb")) std::fclose(f);
  }
}

// Loads resident modules up front instead of waiting for a lookup. It relies on the counts that
// rebuild_lazy_manifest_index stores, so it has to follow the scan.
void load_bios_resident_shards() {
  int loaded = 0, cands = 0;
  for (int i = 0; i < S.cache_count; i++) {
    OverlayCacheEntry &c = S.cache[i];
    if (!c.bios_resident || c.function_count < 1 || c.indexed_count != c.function_count || c.suppressed ||
        cache_entry_already_loaded(i))
      continue;
    const int r = load_one_dll(c.path, nullptr, i);
    if (r > 0) {
      loaded++;
      cands += r;
    } else if (r == 0) {
      // Only a refusal sets the mark; -1, a duplicate of a loaded pair, is neither counted nor
      // marked.
      c.load_failed = 1;
    }
  }
  if (loaded) overlay_msg("preloaded %d exact-guarded BIOS resident shard(s), %d candidates", loaded, cands);
}

void scan_cache_dir() {
  char tag[64];
  tag_name(tag, sizeof tag);
  for (int t = 0; t < 2; t++) {
    char base[2048];
    if (std::snprintf(base, sizeof base, "%s/%s/%s/%s/%s", S.root, S.game_id, kTiers[t], overlay_loader_arch_abi(),
                      tag) >= (int)sizeof base)
      continue;
    for (const char *sub : {"", "/seg-kuseg", "/seg-kseg1"}) {
      char dir[2100];
      if (std::snprintf(dir, sizeof dir, "%s%s", base, sub) >= (int)sizeof dir) continue;
      IndexCtx ctx{kTierValue[t]};
      psx_overlay_posix_scan_cache_dir(dir, add_posix_cache_file, &ctx);
      // Runs right after the directory was listed, so that rejected files are out of the table
      // before the index is built.
      abi_preflight_sweep(dir);
    }
  }
  // Entries kept from an earlier scan were not read again above, so their marker files are checked
  // anew here.
  for (int i = 0; i < S.cache_count; i++) S.cache[i].bios_resident = path_is_bios_resident(S.cache[i].path) ? 1 : 0;
  // Must follow the sweeps, because removals move cache entries to other indices.
  rebuild_lazy_manifest_index();
  // An empty cache may mean that modules exist under another tag; the search serves the message
  // and loads nothing.
  if (S.cache_count == 0) {
    for (int t = 0; t < 2; t++) {
      char tier_dir[1024], other[256];
      if (std::snprintf(tier_dir, sizeof tier_dir, "%s/%s/%s/%s", S.root, S.game_id, kTiers[t],
                        overlay_loader_arch_abi()) >= (int)sizeof tier_dir)
        continue;
      if (psx_overlay_posix_find_other_cache_tag(tier_dir, tag, other, sizeof other)) {
        overlay_msg("*** OVERLAY CACHE HASH MISMATCH: this build reads %s/%s but shards exist under %s/%s. The "
                    "autocompile is writing to a DIFFERENT codegen/config hash than this runtime reads -> ALL "
                    "overlays run INTERPRETED (slow). Fix overlay_autocompile_cmd's --recompiler/--runtime-include to "
                    "match THIS build's framework.",
                    kTiers[t], tag, kTiers[t], other);
        break;
      }
    }
  }
  if (psx_host_options()->overlay_cache_inventory) {
    psx_log(PSX_LOG_INFO, "overlay cache scan: %d shared library file(s) indexed [arch=%s]\n", S.cache_count,
            overlay_loader_arch_abi());
    for (int i = 0; i < S.cache_count; i++) {
      const char *slash = std::strrchr(S.cache[i].path, '/');
      psx_log(PSX_LOG_INFO, "  [%d] %s (region=0x%08X, functions=%d%s)\n", i, slash ? slash + 1 : S.cache[i].path,
              S.cache[i].region, S.cache[i].indexed_count, S.cache[i].bios_resident ? ", BIOS-resident" : "");
    }
    std::fflush(stderr);
  }
}

// Without a cache index, as for a published module, the tier comes from a directory name in the
// path, and 0 if neither name occurs.
u8 tier_of_path(const char *path, int cache_index) {
  if (cache_index >= 0) return S.cache[cache_index].tier;
  if (path_component_eq(path, "gcc")) return 2;
  if (path_component_eq(path, "tcc")) return 1;
  return 0;
}

// Range starts are compared as physical addresses, but entries in full, so records for two
// segments stay different.
bool records_equal(const OverlayManifestRecord &a, const OverlayManifestRecord &b) {
  if (a.entry != b.entry || a.checksum != b.checksum || a.valid != b.valid || a.range_count != b.range_count)
    return false;
  for (int k = 0; k < a.range_count; k++)
    if ((a.range_start[k] & 0x1FFFFFFFu) != (b.range_start[k] & 0x1FFFFFFFu) || a.range_len[k] != b.range_len[k])
      return false;
  return true;
}

// Finds a loaded module with the same content. An equal id is not enough: tier, provenance, count
// and the records in their order must agree too. Returns -1 when there is none or the manifest has
// no usable id.
int loaded_pair_find(const OverlayManifest &m, int tier) {
  if (!m.has_pair_id || m.provenance < 0) return -1;
  for (int i = 0; i < S.pair_count; i++) {
    const OverlayPair &p = S.pairs[i];
    if (p.id != m.pair_id || p.tier != tier || p.provenance != m.provenance || p.count != m.count) continue;
    bool same = true;
    for (int r = 0; r < m.count && same; r++) same = records_equal(p.records[r], m.records[r]);
    if (same) return i;
  }
  return -1;
}

// Raising loaded_count also makes the memo in cache_entry_already_loaded out of date for the whole
// cache.
void record_loaded(const char *path) {
  if (S.loaded_count < OVL_MODULE_CAP) std::snprintf(S.loaded[S.loaded_count++], OVL_PATH, "%s", path);
}

void link_page(s32 cand, u32 page) {
  if (S.range_link_count >= OVL_RANGE_LINK_CAP) {
    // The candidate stays registered without this link; the flag records that the page lists are
    // incomplete.
    S.range_overflow = 1;
    return;
  }
  const s32 l = S.range_link_count++;
  S.range_links[l] = OverlayLink{cand, -1};
  /* Registration order: append at the tail. */
  if (S.page_cands[page] < 0) {
    S.page_cands[page] = l;
    return;
  }
  s32 t = S.page_cands[page];
  while (S.range_links[t].next >= 0) t = S.range_links[t].next;
  S.range_links[t].next = l;
}

// Adds one candidate and links it by entry and by page. The caller must have checked the free
// slots, the function pointer and the record's structure.
void register_record(const OverlayManifestRecord &r, OverlayNativeFn fn, s32 owner, u8 tier) {
  const s32 idx = S.cand_count++;
  OverlayCandidate &c = S.cand[idx];
  c = OverlayCandidate{};
  c.entry = r.entry & 0x1FFFFFFFu;
  c.segment = r.entry & 0xE0000000u;
  c.fn = fn;
  c.range_count = r.range_count;
  for (int k = 0; k < r.range_count; k++) {
    c.range_start[k] = r.range_start[k] & 0x1FFFFFFFu;
    c.range_len[k] = r.range_len[k];
    if ((u64)c.range_start[k] + c.range_len[k] <= memory_get_ram_bytes())
      overlay_watch_set_range(c.range_start[k], c.range_len[k]);
  }
  c.checksum = r.checksum;
  c.owner = owner;
  c.tier = tier;
  // Notes the page generation that goes with the verdict computed below.
  c.validated_gen = overlay_ranges_pagegen(c.range_start, c.range_len, c.range_count);
  int in_ram = 0;
  const u32 crc = overlay_ranges_crc(c.range_start, c.range_len, c.range_count, &in_ram);
  S.last_crc = crc;
  const bool valid = in_ram && crc == c.checksum && ranges_delay_slots_hashed(c.range_start, c.range_len, c.range_count);
  // State 0 means the code in RAM matches now. A candidate that does not match is registered all
  // the same, with state 1.
  c.state = valid ? 0 : 1;
  /* Entry hash chain, highest tier first, the latest first among equals. */
  u32 slot = overlay_entry_slot(c.entry);
  while (S.hash[slot].entry != 0 && S.hash[slot].entry != c.entry) slot = (slot + 1) & (OVL_HASH_SLOTS - 1);
  // An entry of 0 marks a free slot. Probing has stopped either there or at the slot that already
  // holds this entry.
  if (S.hash[slot].entry == 0) {
    S.hash[slot].entry = c.entry;
    S.hash[slot].first = idx;
    c.next = -1;
  } else {
    // A pointer to the link, not to the candidate, lets the head and the middle of the chain be
    // handled alike. With tiers 2, 2, 1 in the chain, a new tier 1 goes in front of the old one
    // and a new tier 2 goes first.
    s32 *link = &S.hash[slot].first;
    while (*link >= 0 && S.cand[*link].tier > c.tier) link = &S.cand[*link].next;
    c.next = *link;
    *link = idx;
  }
  overlay_exact_bit_set(c.entry);
  for (int k = 0; k < c.range_count; k++) {
    const u32 first = c.range_start[k] >> 12;
    u32 last = (c.range_start[k] + c.range_len[k] - 1) >> 12;
    // A range starting past the page table is not linked, and one running past its end is cut at
    // the last page.
    if (first >= OVL_PAGES) continue;
    if (last >= OVL_PAGES) last = OVL_PAGES - 1;
    for (u32 pg = first; pg <= last; pg++) {
      // Skips pages already covered by an earlier range of this candidate, so it appears once in a
      // page's list.
      bool dup = false;
      for (int j = 0; j < k && !dup; j++) {
        const u32 f = c.range_start[j] >> 12, l = (c.range_start[j] + c.range_len[j] - 1) >> 12;
        dup = pg >= f && pg <= l;
      }
      if (!dup) link_page(idx, pg);
    }
  }
  // 0 is skipped when the counter wraps.
  if (++S.range_gen == 0) S.range_gen = 1;
  if (valid) S.valid_count++;
}

}  // namespace

extern "C" {

// Keeps just the latest message, cut to the buffer; overlay_loader_last_msg returns that same
// buffer, so the next message overwrites what a caller holds.
void overlay_msg(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(S.last_msg, sizeof S.last_msg, fmt, ap);
  va_end(ap);
}

const char *overlay_loader_last_msg(void) {
  return S.last_msg;
}

const char *overlay_loader_arch_abi(void) {
  return psx_native_arch_abi();
}

// Returns 0 if the path did not fit, in which case out holds a cut path.
int overlay_loader_tag_dir(const char *tier, char *out, size_t size) {
  char tag[64];
  tag_name(tag, sizeof tag);
  const int n = std::snprintf(out, size, "%s/%s/%s/%s/%s", S.root, S.game_id, tier, overlay_loader_arch_abi(), tag);
  return n > 0 && (size_t)n < size;
}

void overlay_bump_loader_gen(void) {
  // Numbers repeat after a wrap, so the miss table is cleared before counting starts again at 1.
  if (++S.loader_gen == 0) {
    std::memset(S.miss, 0, sizeof S.miss);
    S.loader_gen = 1;
  }
}

int cache_entry_already_loaded(int i) {
  OverlayCacheEntry &c = S.cache[i];
  // Loaded paths are added one at a time, so an unchanged count means an unchanged list and the
  // stored answer still holds.
  if (c.loaded_memo_count == S.loaded_count) return c.loaded_memo;
  c.loaded_memo = 0;
  for (int k = 0; k < S.loaded_count; k++)
    if (std::strcmp(S.loaded[k], c.path) == 0) {
      c.loaded_memo = 1;
      break;
    }
  c.loaded_memo_count = S.loaded_count;
  return c.loaded_memo;
}

// Takes over the library handle, if one is given: it is closed on a refusal or a duplicate and
// stays open after success. Returns the number of registered candidates, 0 for a refusal, or -1
// for a duplicate of a loaded pair. The tests that need no open library come first, and no code
// but the exported ABI and pair id functions runs before the whole module has been accepted.
int load_one_dll(const char *path, void *library, int cache_index) {
  void *h = library;
  OverlayManifest m{};
  // Captures by reference, so it closes the library and frees the records as they stand at the
  // time of the call.
  auto refuse = [&]() {
    psx_overlay_posix_close_trusted(h);
    overlay_manifest_free(&m);
    return 0;
  };
  if (S.loaded_count >= OVL_MODULE_CAP) {
    overlay_msg("*** LOADED-DLL TABLE FULL (%d): refusing %s -- its region stays interpreted. Raise MAX_LOADED_DLLS.",
                OVL_MODULE_CAP, path);
    return refuse();
  }
  const u8 tier = tier_of_path(path, cache_index);
  char man_path[OVL_PATH + 16];
  manifest_path_of(path, man_path, sizeof man_path);
  if (!overlay_manifest_read(man_path, &m) || m.count == 0) {
    overlay_msg("no/empty manifest %s \xE2\x80\x94 DLL left to interpreter", man_path);
    return refuse();
  }
  const u32 dir_seg = cache_seg_from_path(path);
  if (dir_seg != m.segment) {
    overlay_msg("manifest %s names segment 0x%08X, not its directory's 0x%08X -- DLL left to interpreter", man_path,
                m.segment, dir_seg);
    return refuse();
  }
  // A duplicate needs no candidate slots, so the capacity tests below apply only when no pair was
  // found.
  const int pair = loaded_pair_find(m, tier);
  const int free_slots = OVL_CAND_CAP - S.cand_count;
  if (pair < 0 && cache_index >= 0) {
    OverlayCacheEntry &c = S.cache[cache_index];
    if (c.suppressed) return refuse();
    // The module is refused as a whole: 10 records with 6 free slots register nothing. The
    // suppressed mark keeps later lookups from choosing it again.
    if (free_slots <= 0 || free_slots < m.count) {
      int count = m.count;
      if (free_slots <= 0) count = c.indexed_count ? c.indexed_count : (c.function_count > 1 ? c.function_count : 1);
      overlay_msg("*** CANDIDATE TABLE SHORTFALL (%d): suppressing %s (%d manifest candidates, %d slots remain); native "
                  "coverage is falling back to the interpreter",
                  OVL_CAND_CAP, c.path, count, free_slots);
      S.dropped += (u64)count;
      c.suppressed = 1;
      return refuse();
    }
  }
  if (!h) {
    PsxError err{};
    h = psx_overlay_posix_open_trusted(path, &err);
    if (!h) {
      overlay_msg("dlopen(%s) failed: %s", path, err.text);
      return refuse();
    }
  }
  auto abi = reinterpret_cast<u32 (*)(void)>(psx_overlay_posix_library_symbol(h, "overlay_abi"));
  const u32 abi_v = abi ? abi() : 0u;
  if (abi_v != OVERLAY_MODULE_ABI) {
    overlay_msg("ABI/flavor mismatch in %s: dll=0x%X runtime=0x%X \xE2\x80\x94 rejecting without pathname deletion", path,
                abi_v, OVERLAY_MODULE_ABI);
    return refuse();
  }
  auto pair_fn = reinterpret_cast<u64 (*)(void)>(psx_overlay_posix_library_symbol(h, "overlay_pair_id"));
  // Either both sides carry an id and the ids agree, or neither has one. This catches a module and
  // a manifest from different builds.
  if ((pair_fn != nullptr) != (m.has_pair_id != 0) || (pair_fn && pair_fn() != m.pair_id)) {
    overlay_msg("DLL/manifest pair mismatch in %s -- rejecting without deleting (publication may be in progress)", path);
    return refuse();
  }
  auto init = reinterpret_cast<void (*)(const OverlayRuntimeCallbacks *)>(
      psx_overlay_posix_library_symbol(h, "overlay_init"));
  if (!init) {
    overlay_msg("no overlay_init in %s", path);
    return refuse();
  }
  // One missing function refuses the module before overlay_init runs, so no part of it gets
  // registered.
  for (int r = 0; r < m.count; r++)
    if (!psx_overlay_posix_library_entry(h, m.records[r].entry)) {
      overlay_msg("manifest/export mismatch in %s: missing func_%08X -- rejecting whole DLL", path, m.records[r].entry);
      return refuse();
    }
  auto flush = reinterpret_cast<void (*)(void)>(psx_overlay_posix_library_symbol(h, "overlay_flush_cycles"));
  if (!flush) {
    overlay_msg("no ABI-v11 cycle flush export in %s", path);
    return refuse();
  }
  // The candidates of the first copy serve for this one as well. Its path is recorded as loaded so
  // that lookups do not try it again.
  if (pair >= 0) {
    S.pair_aliases++;
    overlay_msg("validated duplicate overlay pair in %s -- reusing canonical candidate bundle", path);
    psx_overlay_posix_close_trusted(h);
    overlay_manifest_free(&m);
    overlay_bump_loader_gen();
    record_loaded(path);
    return -1;
  }
  if (S.next_owner >= OVL_MODULE_CAP) {
    overlay_msg("overlay DLL owner table full for %s", path);
    return refuse();
  }
  // Covers modules that came without a cache index, which the earlier capacity test passes over.
  if (free_slots < m.count) {
    S.dropped += (u64)m.count;
    overlay_msg("*** CANDIDATE TABLE SHORTFALL (%d): rejecting complete %s pair (%d manifest candidates); native coverage "
                "is falling back to the interpreter",
                OVL_CAND_CAP, path, m.count);
    return refuse();
  }
  // The module receives its callbacks before its functions become candidates.
  init(overlay_loader_callbacks());
  const s32 owner = S.next_owner;
  // Candidates refer to this table by owner number, so the slot is filled before they are
  // registered.
  S.flush[owner] = flush;
  int registered = 0;
  u64 dropped = 0;
  for (int r = 0; r < m.count; r++) {
    const OverlayManifestRecord &rec = m.records[r];
    // A record skipped here or below leaves registered under m.count, which keeps the module from
    // being stored as a pair.
    if (rec.entry == 0 || rec.range_count < 1) continue;
    auto fn = reinterpret_cast<OverlayNativeFn>(psx_overlay_posix_library_entry(h, rec.entry));
    if (!fn) continue;
    if (S.cand_count >= OVL_CAND_CAP) {
      dropped++;
      continue;
    }
    if (!man_structurally_valid(&rec)) continue;
    register_record(rec, fn, owner, tier);
    registered++;
  }
  S.dropped += dropped;
  // Only a completely registered module may stand in for later duplicates, since those are closed
  // without adding candidates.
  if (registered == m.count && m.has_pair_id && m.provenance >= 0 && S.pair_count < OVL_MODULE_CAP) {
    OverlayPair &p = S.pairs[S.pair_count++];
    p.id = m.pair_id;
    p.records = m.records;
    p.count = m.count;
    p.tier = tier;
    p.provenance = m.provenance;
    // The pair now owns the records, and overlay_loader_reset frees them. Clearing the pointer
    // keeps overlay_manifest_free from releasing them here.
    m.records = nullptr; /* kept by the pair */
  }
  if (!dropped)
    overlay_msg("loaded %s -> %d manifest candidates", path, registered);
  else
    overlay_msg("*** CANDIDATE TABLE FULL (%d): loaded %s -> %d registered, %llu dropped; native coverage is falling "
                "back to the interpreter. Raise CAND_CAP.",
                OVL_CAND_CAP, path, registered, (unsigned long long)dropped);
  if (!registered) {
    // The owner number was not used up, so its slot is cleared for the next module.
    S.flush[owner] = nullptr;
    return refuse();
  }
  overlay_manifest_free(&m);
  S.next_owner++;
  S.owner_count++;
  // Moves to a new generation, so that misses noted before this load no longer count.
  overlay_bump_loader_gen();
  record_loaded(path);
  return registered;
}

void overlay_loader_init(const char *cache_root, const char *game_id, u32 config_hash) {
  S.perf_diag = psx_host_options()->runtime_perf_diag != 0;
  // 0 is a valid link index, so the heads left at 0 by a reset must become -1 before a page list
  // is walked.
  for (s32 &p : S.page_cands) p = -1;
  S.range_link_count = 0;
  S.range_overflow = 0;
  overlay_dispatch_caches_clear();
  std::snprintf(S.root, sizeof S.root, "%s", cache_root ? cache_root : "");
  std::snprintf(S.game_id, sizeof S.game_id, "%s", game_id ? game_id : "");
  S.config_hash = config_hash;
  S.canon_done = 0;
  if (S.loader_gen == 0) S.loader_gen = 1;
  if (S.code_gen == 0) S.code_gen = 1;
  S.native_exec = 1;
  // Needs the root and game id copied above.
  ds_init(S.root, S.game_id);
  overlay_loader_callbacks();
  scan_cache_dir();
  // Follows the scan, which supplies the cache entries and their function counts.
  load_bios_resident_shards();
  overlay_switches_init();
  // Set last: until then overlay_loader_is_candidate answers 0 and a rescan returns at once.
  S.active = 1;
}

void overlay_loader_reset(void) {
  overlay_fp_reset();
  // The record arrays must be freed before the memset wipes the pointers to them.
  for (int i = 0; i < S.pair_count; i++) std::free(S.pairs[i].records);
  S.active = 0;
  std::memset(static_cast<void *>(&S), 0, sizeof S);
  overlay_shadow_reset();
  psx_overlay_set_hooks(nullptr);
  g_psx_mem.overlay_flush_pending_cycles = nullptr;
}

// Looks for new files while keeping loaded modules and their candidates. Nothing happens before
// initialisation, during a freeze or in a resimulation.
void overlay_loader_rescan(void) {
  if (!S.active || S.load_freeze || overlay_netplay_resimulating()) return;
  scan_cache_dir();
  load_bios_resident_shards();
  overlay_bump_loader_gen();
  // Forgets the regions noted by try_load_region, so they are collected afresh.
  S.derived_count = 0;
}

void overlay_loader_clear_lazy_miss(void) {
  overlay_bump_loader_gen();
  S.derived_count = 0;
}

int overlay_netplay_resimulating(void) {
  return psx_netplay_is_resimulating();
}

}  // extern "C"

namespace {

// An opened module between prepare and commit. It owns the library handle until commit or discard
// takes it.
struct Prepared {
  void *library;
  char path[4096];
};

// The path must lie below the canonical root and its file name must parse as a cache name.
bool inside_root(const char *canon) {
  const size_t n = std::strlen(S.canon_root);
  size_t k = n;
  while (k > 1 && S.canon_root[k - 1] == '/') k--;
  // Requiring a slash after the prefix matters: root /cache accepts /cache/x but not /cache2/x. It
  // also means that strrchr below finds a slash.
  if (std::strncmp(canon, S.canon_root, k) != 0 || canon[k] != '/') return false;
  const char *slash = std::strrchr(canon, '/');
  return psx_overlay_cache_name_parse(slash + 1, nullptr, nullptr) != 0;
}

// The canonical root is worked out once per initialisation; a failure is not remembered, so the
// next call tries again.
bool canon_root_ready() {
  if (S.canon_done) return true;
  if (!overlay_path_canonicalize(S.root, S.canon_root, sizeof S.canon_root)) {
    overlay_msg("publication rejected: cache root %s does not canonicalize", S.root);
    return false;
  }
  S.canon_done = 1;
  return true;
}

}  // namespace

extern "C" {

// Opens the module without registering it. Returns null on a refusal; otherwise the handle must go
// to commit or discard exactly once.
void *overlay_loader_prepare_published(const char *path) {
  if (!S.active || !path || !*path || !canon_root_ready()) return nullptr;
  char canon[4096];
  if (!overlay_path_canonicalize(path, canon, sizeof canon) || !inside_root(canon)) return nullptr;
  PsxError err{};
  void *h = psx_overlay_posix_open_trusted(canon, &err);
  if (!h) {
    overlay_msg("dlopen(%s) failed: %s", canon, err.text);
    return nullptr;
  }
  auto *p = new (std::nothrow) Prepared{};
  if (!p) {
    // Without the holder nobody would own the open library.
    psx_overlay_posix_close_trusted(h);
    return nullptr;
  }
  p->library = h;
  std::snprintf(p->path, sizeof p->path, "%s", canon);
  return p;
}

void overlay_loader_discard_prepared(void *handle) {
  auto *p = static_cast<Prepared *>(handle);
  if (!p) return;
  psx_overlay_posix_close_trusted(p->library);
  delete p;
}

// Uses up the handle on every path. The result is 0 for a refusal or a path already loaded,
// otherwise that of load_one_dll.
int overlay_loader_commit_published(void *handle) {
  auto *p = static_cast<Prepared *>(handle);
  if (!p) return 0;
  // Tested here as well because a freeze, a resimulation or a new root may have come in since the
  // prepare step.
  if (S.load_freeze || overlay_netplay_resimulating() || !canon_root_ready() || !inside_root(p->path)) {
    overlay_loader_discard_prepared(p);
    return 0;
  }
  for (int k = 0; k < S.loaded_count; k++)
    if (std::strcmp(S.loaded[k], p->path) == 0) {
      overlay_loader_discard_prepared(p);
      return 0;
    }
  const int r = load_one_dll(p->path, p->library, -1);
  // load_one_dll has taken over the library, so just the holder is deleted; a discard would close
  // the library a second time.
  delete p;
  return r;
}

}  // extern "C"
