// Read-only counters and status of the overlay loader, for the diagnostic
// commands, the performance record and the crash report.
#include <cstdio>

#include "overlays/overlay_loader_state.h"

namespace {

// Copies values out of the shared loader record, either through optional out pointers or as a
// single return value. Nothing here changes the record, and no snapshot is taken: each getter
// reads the fields as they stand at the call, so figures from two calls may belong to different
// moments.
OverlayLoaderState &S = g_overlay_loader;

// Skips a null out, which is what makes the out parameters optional. The cast converts between the
// record's type and the caller's, for example the s32 owner_count into a u32.
template <typename T, typename V>
void put(T *out, V v) {
  if (out) *out = (T)v;
}

}  // namespace

extern "C" {

void overlay_loader_get_counters(u32 *loads, u32 *invalidations, u32 *unregistered, u64 *native, u64 *interp,
                                 u64 *stale, u32 *last_write_pc, u32 *last_write_address, u32 *last_write_size,
                                 u32 *regions, u32 *revalidations) {
  // The same owner count is reported again as regions below.
  put(loads, S.owner_count);
  put(invalidations, S.n.invalidations);
  // Written as a constant so that the caller's variable still gets a defined value.
  put(unregistered, 0);
  put(native, S.n.native_dispatches);
  put(interp, S.n.interp_dispatches);
  put(stale, S.n.stale_blocks);
  put(last_write_pc, S.n.last_write_pc);
  put(last_write_address, S.n.last_write_address);
  put(last_write_size, S.n.last_write_size);
  put(regions, S.owner_count);
  put(revalidations, S.n.revalidations);
}

void overlay_loader_get_reload_debug(s32 *valid, u32 *self_mods, s32 *candidates, s32 *owners, u32 *live_crc,
                                     u32 *recomputes, u32 *misses, u32 *last_crc) {
  put(valid, S.valid_count);
  put(self_mods, S.n.self_mods);
  put(candidates, S.cand_count);
  put(owners, S.owner_count);
  // Receives the same stored checksum as last_crc; nothing is recomputed from RAM here.
  put(live_crc, S.last_crc);
  put(recomputes, S.n.crc_recomputes);
  put(misses, S.n.crc_misses);
  put(last_crc, S.last_crc);
}

void overlay_loader_get_status(int *active, s32 *valid, s32 *regions_checked, char *root, size_t root_size,
                               char *game_id, size_t game_size, u32 *regions, int capacity, int *region_count,
                               u32 *last_crc, int *file_found) {
  put(active, S.active);
  put(valid, S.valid_count);
  put(regions_checked, S.derived_count);
  // snprintf cuts the text to fit and still terminates it: with size 4, "/tmp" arrives as "/tm". A
  // size of 0 leaves the buffer untouched.
  if (root && root_size) std::snprintf(root, root_size, "%s", S.root);
  if (game_id && game_size) std::snprintf(game_id, game_size, "%s", S.game_id);
  int n = 0;
  // With capacity 4 and 9 derived regions, 4 are copied and region_count is 4, while
  // regions_checked still says 9. A null buffer gives a region_count of 0.
  for (; regions && n < capacity && n < S.derived_count; n++) regions[n] = S.derived[n];
  put(region_count, n);
  put(last_crc, S.last_crc);
  put(file_found, S.file_found);
}

u64 overlay_loader_gen_fastpath(void) {
  return S.n.fast_paths;
}
int overlay_loader_range_link_count(void) {
  return S.range_link_count;
}
int overlay_loader_range_index_overflow(void) {
  return S.range_overflow;
}
u64 overlay_loader_candidate_overflow(void) {
  return S.dropped;
}
u64 overlay_loader_pair_aliases(void) {
  return S.pair_aliases;
}
u64 overlay_loader_segment_alias_interp(void) {
  return S.n.segment_interp;
}
u64 overlay_loader_segment_native(void) {
  return S.n.segment_native;
}

}  // extern "C"
