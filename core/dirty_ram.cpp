#include "core/dirty_ram.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "core/psx_kernel_bless.h"
#include "core/psx_overlay_hooks.h"
#include "core/psx_store_filter.h"
#include "core/psx_zero.h"
#include "core/run_options.h"
#include "core/state.h"

extern "C" {
DirtyRamState g_dirty_ram = {
    .store_hook = {},
    .image_only_hook = {},
    .text_lo = 0,
    .text_hi = 0,
    .page_gen = {},
    .code_gen = 1,
    .text_image_lo = 0x00010000u,
    .overlay_region_floor = 0x00090800u,
    .text_guard = {1, 0, 0, 0, 0, 0},
    .text_native_blocked = 0,
    .text_diverged_pages = 0,
    .text_exact_mismatches = 0,
};
DirtyRamMarks g_dirty_ram_marks;
}

/* state: the dirty-page bitmap s_dirty (section 14).
   derived: the store hooks, page generations, text-guard records
   (s_text_modified, s_text_diverged, s_text_blocks, s_block_stamp, the guard
   stamp) and g_dirty_ram.code_gen, rebuilt after RAM is restored
   (overlay_watch_invalidate_after_ram_restore).
   execution history kept across a restore (which code ran native, which
   pages it came from): g_dirty_ram_exec_*_bitmap, g_dirty_ram_dispatch_*,
   s_dispatch_marked; debug watch s_watch.
   configuration: the text image (s_text_ref, g_dirty_ram.text_image_lo,
   g_dirty_ram.text_lo/hi, g_dirty_ram.overlay_region_floor); run-time latches
   s_force_interp, s_shellwin_interp.
   diagnostics: g_dirty_ram.text_native_blocked, g_dirty_ram.text_diverged_pages,
   g_dirty_ram.text_exact_mismatches, s_last_mismatch. */
namespace {
u32 s_dirty[PSX_PAGE_WORDS];
u32 s_text_modified[PSX_PAGE_WORDS];
u32 s_text_diverged[PSX_PAGE_WORDS];
u32 s_watch[PSX_PAGE_WORDS];
u32 s_dispatch_marked[PSX_PAGE_WORDS]; /* pages with a bit in a dispatch plane */
u32 s_page_gen[PSX_RAM_PAGES];

std::vector<u8> s_text_ref;
/* Which 64-byte blocks of the image a differing store touched: a page that
   holds both code and written data makes only its written blocks need a
   comparison. Bit b = block (lo >> 6) + b. */
std::vector<u32> s_text_blocks;
constexpr u32 kBlockShift = 6;
PsxTextMismatchInfo s_last_mismatch;

/* Every store into the image stamps its 64-byte blocks with the guard's
   store count. */
std::vector<u64> s_block_stamp;
PsxTextGuardStamp &s_guard = g_dirty_ram.text_guard;

void bump_epoch() {
  if (++s_guard.epoch == 0) s_guard.epoch = 1;
}

int s_force_interp = -1, s_shellwin_interp = -1;

/* Latches the two switches on their first read after a reset (out of line:
   the reads are hot). */
__attribute__((noinline, cold)) void latch_switches() {
  s_force_interp = psx_run_options()->force_interp ? 1 : 0;
  s_shellwin_interp = psx_run_options()->shellwin_interp ? 1 : 0;
}
inline bool force_interp() {
  if (s_force_interp < 0) latch_switches();
  return s_force_interp != 0;
}
inline bool shellwin_interp() {
  if (s_shellwin_interp < 0) latch_switches();
  return s_shellwin_interp != 0;
}

bool bit(const u32 *bm, u32 page) {
  return (bm[page >> 5] >> (page & 31u)) & 1u;
}
/* Any page of [p, p + n) set. */
bool bit_any(const u32 *bm, u32 p, u32 n) {
  for (u32 pg = p >> 12; pg <= (p + n - 1) >> 12; pg++)
    if (bit(bm, pg)) return true;
  return false;
}
void set_bit(u32 *bm, u32 page) {
  bm[page >> 5] |= 1u << (page & 31u);
}
void clear_bit(u32 *bm, u32 page) {
  bm[page >> 5] &= ~(1u << (page & 31u));
}

u32 ram_size() {
  return g_psx_mem.ram_size;
}
bool image_registered() {
  return !s_text_ref.empty();
}

void put_bit(u32 *bm, u32 page, bool on) {
  if (on)
    set_bit(bm, page);
  else
    clear_bit(bm, page);
}

/* The store hook of one page: low pages always, the text image, executed and
   watched pages. */
void refresh_hook(u32 page) {
  const bool other = page < 16 || bit(g_dirty_ram_marks.exec_page_bitmap, page) || bit(s_watch, page) ||
                     psx_store_filter_hooks_page(page);
  const bool image =
      image_registered() && page >= (g_dirty_ram.text_lo >> 12) && page <= ((g_dirty_ram.text_hi - 1) >> 12);
  put_bit(g_dirty_ram.store_hook, page, other || image);
  put_bit(g_dirty_ram.image_only_hook, page, image && !other);
}
void refresh_all_hooks() {
  for (u32 p = 0; p < PSX_RAM_PAGES; p++) refresh_hook(p);
}

u32 decode(u32 a) {
  u32 p = a & 0x1FFFFFFFu;
  if ((a & 0x1F800000u) == 0) p &= g_psx_mem.ram_mask;
  return p;
}

/* Steps 3-6 of the dirty test (the switches, the zones, the page bit). */
inline bool dirty_by_zone(u32 p) {
  if (shellwin_interp() && p >= 0x30000u && p <= 0x5AFFFu) return true;
  if (p >= g_dirty_ram.overlay_region_floor) return true;
  if (p > 0xFFFFu && p < g_dirty_ram.text_image_lo) return true;
  return bit(s_dirty, p >> 12);
}

/* The page range [first, last] of [offset, offset + length) clipped to RAM;
   false when empty. */
bool page_span(u32 offset, u32 length, u32 *first, u32 *last) {
  if (length == 0 || offset >= ram_size()) return false;
  u32 end = offset + length - 1;
  if (end < offset || end >= ram_size()) end = ram_size() - 1;
  *first = offset >> 12;
  *last = end >> 12;
  return true;
}

/* The sum of one counter array's entries for the pages of [offset, offset +
   length): counters only grow, so it changes whenever one of them does. */
u32 page_gen_sum(const u32 *gens, u32 offset, u32 length) {
  u32 first, last;
  if (!page_span(offset, length, &first, &last)) return 0;
  u32 sum = 0;
  for (u32 pg = first; pg <= last; pg++) sum += gens[pg];
  return sum;
}

bool text_equal(u32 p, u32 n, u32 *first_diff) {
  const u8 *ram = memory_get_ram_ptr();
  const u8 *ref = s_text_ref.data() + (p - g_dirty_ram.text_lo);
  if (std::memcmp(ram + p, ref, n) == 0) return true;
  for (u32 i = 0; i < n; i++)
    if (ram[p + i] != ref[i]) {
      *first_diff = p + i;
      break;
    }
  return false;
}

/* A page counts as dirty when any of its addresses does (the overlay floor
   may lie inside a page). */
bool page_dirty_by_zone(u32 page) {
  const u32 p = page << 12;
  return p < ram_size() && (dirty_by_zone(p) || (p | 0xFFFu) >= g_dirty_ram.overlay_region_floor);
}

/* The image's 64-byte block of p (inside it). */
u32 block_of(u32 p) {
  return (p >> kBlockShift) - (g_dirty_ram.text_lo >> kBlockShift);
}

void mark_text_block(u32 p) {
  const u32 b = block_of(p);
  if (b / 32 < s_text_blocks.size()) s_text_blocks[b / 32] |= 1u << (b % 32);
}

/* A store that differed from the image touched [p, p + n) (p inside it). */
bool text_blocks_modified(u32 p, u32 n) {
  for (u32 b = block_of(p), last = block_of(p + n - 1); b <= last; b++)
    if (b / 32 < s_text_blocks.size() && (s_text_blocks[b / 32] >> (b % 32)) & 1u) return true;
  return false;
}

/* [p, p + width) overlaps the image (its bounds are empty until an image is
   registered). */
bool text_overlaps(u32 p, u32 width) {
  return p < g_dirty_ram.text_hi && p + width > g_dirty_ram.text_lo;
}

/* A store overlapping the image [p, p + width), before its bytes are
   written: count it, stamp its blocks, mark the page and block of its first
   byte inside the image that differs from the reference as modified, and
   count it as a restore when it puts a differing byte back. */
void note_text_store(u32 p, u32 width, u32 value) {
  s_guard.stores++;
  const u32 lo = g_dirty_ram.text_lo;
  const u32 first = p > lo ? p : lo;
  const u32 last = p + width - 1 < g_dirty_ram.text_hi - 1 ? p + width - 1 : g_dirty_ram.text_hi - 1;
  for (u32 b = block_of(first); b <= block_of(last); b++) s_block_stamp[b] = s_guard.stores;
  /* The store's bytes inside the image as lanes of a word: the reference,
     the bytes before the store, and which lanes lie inside. */
  u32 ref = 0, old = 0, lanes = 0;
  if (first == p && last == p + width - 1 && width == 4) {
    std::memcpy(&ref, &s_text_ref[p - lo], 4);
    std::memcpy(&old, g_psx_mem.ram + p, 4);
    lanes = 0xFFFFFFFFu;
  } else {
    for (u32 a = first; a <= last; a++) {
      const u32 sh = 8 * (a - p);
      ref |= (u32)s_text_ref[a - lo] << sh;
      old |= (u32)g_psx_mem.ram[a] << sh;
      lanes |= 0xFFu << sh;
    }
  }
  /* The top bit of each byte lane of x that is not zero. */
  auto nonzero = [](u32 x) { return (((x & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | x) & 0x80808080u; };
  const u32 differs = nonzero((value ^ ref) & lanes);
  if (differs) {
    const u32 a = p + (u32)__builtin_ctz(differs) / 8;
    set_bit(s_text_modified, a >> 12);
    mark_text_block(a);
  }
  if (nonzero((old ^ ref) & lanes) & ~differs) s_guard.restores++;
}

/* A store since the count `since` reached a block of the ranges (which lie
   inside the image). */
bool ranges_stored_since(const PsxGameCodeRange *ranges, u32 count, u64 since) {
  for (u32 i = 0; i < count; i++) {
    const u32 start = ranges[i].start & 0x1FFFFFFFu;
    for (u32 b = block_of(start), last = block_of(start + ranges[i].length - 1); b <= last; b++)
      if (s_block_stamp[b] > since) return true;
  }
  return false;
}

/* [p, p + n) inside the image may no longer hold its bytes. */
bool range_needs_compare(u32 p, u32 n) {
  for (u32 pg = p >> 12; pg <= (p + n - 1) >> 12; pg++)
    if (page_dirty_by_zone(pg)) return true;
  return bit_any(s_text_modified, p, n) && text_blocks_modified(p, n);
}

void clear_exec_marks(u32 page) {
  const u32 w = page * 32u; /* 1,024 bits per page = 32 words */
  std::memset(&g_dirty_ram_marks.exec_pc_bitmap[w], 0, 32 * sizeof(u32));
  if (bit(s_dispatch_marked, page)) {
    std::memset(&g_dirty_ram_marks.dispatch_pc_bitmap[w], 0, 32 * sizeof(u32));
    for (auto &plane : g_dirty_ram_marks.dispatch_seg_bitmap) std::memset(&plane[w], 0, 32 * sizeof(u32));
    clear_bit(s_dispatch_marked, page);
  }
  clear_bit(g_dirty_ram_marks.exec_page_bitmap, page);
  refresh_hook(page);
}
}  // namespace

extern "C" void dirty_ram_refresh_store_hook(u32 page) {
  if (page < PSX_RAM_PAGES) refresh_hook(page);
}

namespace {
/* The bookkeeping of a store that has some: kernel pages, the image, executed
   or watched code. */
__attribute__((noinline)) void note_write_rest(u32 p, u32 width, u32 value) {
  const u32 page = p >> 12;
  if (p <= 0xFFFFu) {
    if (!bit(s_dirty, page)) {
      set_bit(s_dirty, page);
      g_dirty_ram.code_gen++;
      bump_epoch();
    }
    psx_kernel_bless_note_store(p);
  }
  if (text_overlaps(p, width)) note_text_store(p, width, value);
  if (bit(g_dirty_ram_marks.exec_page_bitmap, page)) clear_exec_marks(page);
  if (bit(s_watch, page)) {
    s_page_gen[page]++;
    psx_overlay_note_code_write();
    psx_overlay_active_write_check(p, width);
  }
}
}  // namespace

extern "C" void dirty_ram_note_write_slow(u32 p, u32 width, u32 value) {
  const u32 page = p >> 12;
  g_dirty_ram.page_gen[page]++;
  /* Hooked pages also carry stores that need nothing more (data beside the
     text, store filters): those return here without a call. */
  if (p > 0xFFFFu && !text_overlaps(p, width) && !bit(g_dirty_ram_marks.exec_page_bitmap, page) && !bit(s_watch, page))
    return;
  note_write_rest(p, width, value);
}

extern "C" int dirty_ram_force_interp(void) {
  return force_interp() ? 1 : 0;
}

extern "C" int dirty_ram_is_dirty(u32 a) {
  const u32 p = decode(a);
  if (p >= ram_size()) return 0;
  if (force_interp()) {
    if (p > 0xFFFFu || p >= g_dirty_ram.overlay_region_floor) return 1;
    return bit(s_dirty, p >> 12);
  }
  return dirty_by_zone(p);
}

extern "C" int dirty_ram_text_native_ok(u32 physical) {
  const u32 p = physical & 0x1FFFFFFFu;
  if (force_interp() && p > 0xFFFFu) return 0;
  if (!image_registered() || p < g_dirty_ram.text_lo || p >= g_dirty_ram.text_hi) return dirty_ram_is_dirty(p) == 0;
  const u32 page = p >> 12;
  if (bit(s_text_diverged, page)) {
    g_dirty_ram.text_native_blocked++;
    return 0;
  }
  const u32 n = g_dirty_ram.text_hi - p < 256u ? g_dirty_ram.text_hi - p : 256u;
  if (!bit(s_dirty, page) && !(bit(s_text_modified, page) && text_blocks_modified(p, n))) return 1;
  u32 at = 0;
  if (text_equal(p, n, &at)) return 1;
  set_bit(s_text_diverged, page);
  g_dirty_ram.text_diverged_pages++;
  g_dirty_ram.text_native_blocked++;
  return 0;
}

extern "C" int dirty_ram_text_native_ok_ranges(const PsxGameCodeRange *ranges, u32 count) {
  if (!image_registered() || !ranges || count == 0 || force_interp()) return 0;
  for (u32 i = 0; i < count; i++) {
    const u32 start = ranges[i].start & 0x1FFFFFFFu, len = ranges[i].length;
    if (len == 0 || start < g_dirty_ram.text_lo || start >= g_dirty_ram.text_hi || len > g_dirty_ram.text_hi - start) {
      g_dirty_ram.text_native_blocked++;
      return 0;
    }
    if (!range_needs_compare(start, len)) continue;
    u32 at = 0;
    if (!text_equal(start, len, &at)) {
      g_dirty_ram.text_exact_mismatches++;
      s_last_mismatch =
          PsxTextMismatchInfo{start, len, at, memory_get_ram_ptr()[at], s_text_ref[at - g_dirty_ram.text_lo]};
      g_dirty_ram.text_native_blocked++;
      return 0;
    }
  }
  return 1;
}

extern "C" int dirty_ram_text_native_ok_ranges_from(const PsxGameCodeRange *ranges, u32 count, u32) {
  return dirty_ram_text_native_ok_ranges(ranges, count);
}

extern "C" int dirty_ram_text_verdict_renew(const PsxGameCodeRange *ranges, u32 count, PsxTextVerdict *kept) {
  if (s_guard.floor != g_dirty_ram.overlay_region_floor || s_guard.image_lo != g_dirty_ram.text_image_lo ||
      s_guard.ram != g_psx_mem.ram_size) {
    s_guard.floor = g_dirty_ram.overlay_region_floor;
    s_guard.image_lo = g_dirty_ram.text_image_lo;
    s_guard.ram = g_psx_mem.ram_size;
    bump_epoch();
  }
  if (kept->epoch == s_guard.epoch && !ranges_stored_since(ranges, count, kept->stores)) {
    kept->stores = s_guard.stores;
    return 1;
  }
  const int ok = dirty_ram_text_native_ok_ranges(ranges, count);
  kept->epoch = ok ? s_guard.epoch : 0;
  kept->stores = s_guard.stores;
  return ok;
}

extern "C" void dirty_ram_text_failure_keep(const PsxGameCodeRange *ranges, u32 count, PsxTextFailure *failed) {
  failed->epoch = s_guard.epoch;
  failed->at = PSX_TEXT_FAILURE_WHOLE;
  if (!image_registered() || !ranges || force_interp()) return;
  for (u32 i = 0; i < count; i++) {
    const u32 start = ranges[i].start & 0x1FFFFFFFu, len = ranges[i].length;
    if (len == 0 || start < g_dirty_ram.text_lo || start >= g_dirty_ram.text_hi || len > g_dirty_ram.text_hi - start)
      return;
    if (!range_needs_compare(start, len)) continue;
    u32 at = 0;
    if (!text_equal(start, len, &at)) {
      failed->at = at;
      failed->ref = s_text_ref[at - g_dirty_ram.text_lo];
      return;
    }
  }
  failed->epoch = 0; /* nothing differs: no verdict to keep */
}

extern "C" void dirty_ram_note_host_write(u32 offset, u32 length) {
  if (length == 0) return;
  const u64 end = (u64)offset + length;
  if (offset < g_dirty_ram.text_hi && end > g_dirty_ram.text_lo) bump_epoch();
}

extern "C" int dirty_ram_text_image_registered(void) {
  return image_registered() ? 1 : 0;
}

extern "C" void dirty_ram_register_text_image(u32 start, const u8 *image, u32 size) {
  if (!image || size == 0 || start >= ram_size()) return;
  const u32 n = size < ram_size() - start ? size : ram_size() - start;
  s_text_ref.assign(image, image + n);
  g_dirty_ram.text_lo = start;
  g_dirty_ram.text_hi = start + n;
  const u32 blocks = ((start + n - 1) >> kBlockShift) - (start >> kBlockShift) + 1;
  s_text_blocks.assign((blocks - 1) / 32 + 1, 0u);
  s_block_stamp.assign(blocks, 0u);
  s_guard.stores = 0;
  s_guard.restores = 0;
  bump_epoch();
  g_dirty_ram.text_native_blocked = 0;
  g_dirty_ram.text_diverged_pages = 0;
  g_dirty_ram.text_exact_mismatches = 0;
  s_last_mismatch = PsxTextMismatchInfo{};
  std::memset(s_text_modified, 0, sizeof s_text_modified);
  std::fill(s_text_blocks.begin(), s_text_blocks.end(), 0u);
  std::memset(s_text_diverged, 0, sizeof s_text_diverged);
  refresh_all_hooks();
}

extern "C" void dirty_ram_text_bless(u32 start, const u8 *source, u32 length) {
  if (!image_registered() || !source || length == 0) return;
  const u64 end = (u64)start + length;
  const u32 lo = start > g_dirty_ram.text_lo ? start : g_dirty_ram.text_lo;
  const u32 hi = end < g_dirty_ram.text_hi ? (u32)end : g_dirty_ram.text_hi;
  if (lo >= hi) return;
  u8 *ref = s_text_ref.data() + (lo - g_dirty_ram.text_lo);
  const u8 *src = source + (lo - start);
  if (std::memcmp(ref, src, hi - lo) == 0) return;
  std::memcpy(ref, src, hi - lo);
  for (u32 pg = lo >> 12; pg <= (hi - 1) >> 12; pg++) clear_bit(s_text_diverged, pg);
  bump_epoch();
}

extern "C" void dirty_ram_mark_executable_range(u32 offset, u32 length) {
  u32 first, last;
  if (!page_span(offset, length, &first, &last)) return;
  psx_kernel_bless_note_range(offset, length);
  for (u32 pg = first; pg <= last; pg++) set_bit(s_dirty, pg);
  dirty_ram_page_gen_bump_range(offset, length);
  g_dirty_ram.code_gen++;
  bump_epoch();
}

extern "C" void dirty_ram_clear_image_baseline(void) {
  if (g_dirty_ram.overlay_region_floor <= 0x10000u) return;
  const u32 lo = g_dirty_ram.text_image_lo > 0x10000u ? g_dirty_ram.text_image_lo : 0x10000u;
  const u32 hi = ram_size() < g_dirty_ram.overlay_region_floor ? ram_size() : g_dirty_ram.overlay_region_floor;
  if (lo >= hi) return;
  for (u32 pg = lo >> 12; pg <= (hi - 1) >> 12; pg++) clear_bit(s_dirty, pg);
  bump_epoch();
}

extern "C" void dirty_ram_set_bitmap_words(const u32 *words, u32 count) {
  std::memset(s_dirty, 0, sizeof s_dirty);
  const u32 n = count < dirty_ram_get_bitmap_word_count() ? count : dirty_ram_get_bitmap_word_count();
  if (words) std::memcpy(s_dirty, words, n * sizeof(u32));
  g_dirty_ram.code_gen++;
  bump_epoch();
}

namespace {
/* Older images may hold fewer words (a smaller RAM): the rest stays clean. */
void visit_dirty(PsxStateVisitor *v) {
  const u32 max = dirty_ram_get_bitmap_word_count();
  u32 n = max;
  if (psx_state_reading(v)) {
    const size_t left = psx_state_remaining(v);
    if (left % 4 || left / 4 > max) {
      psx_state_fail(v, "dirty-RAM bitmap size");
      return;
    }
    n = (u32)(left / 4);
  }
  if (psx_state_loading(v)) std::memset(s_dirty, 0, sizeof s_dirty);
  psx_state_u32_array(v, s_dirty, n);
}

void after_dirty() {
  g_dirty_ram.code_gen++;
  bump_epoch();
}

const PsxStateSection kDirty = {PSX_STATE_ID_DIRTY_RAM, "dirty_ram", 0, 0, visit_dirty, after_dirty};
}  // namespace

extern "C" void dirty_ram_reset_for_boot(void) {
  s_force_interp = s_shellwin_interp = -1;
  g_dirty_ram.text_diverged_pages = 0;
  std::memset(s_dirty, 0, sizeof s_dirty);
  std::memset(s_text_modified, 0, sizeof s_text_modified);
  std::fill(s_text_blocks.begin(), s_text_blocks.end(), 0u);
  std::memset(s_text_diverged, 0, sizeof s_text_diverged);
  std::memset(s_watch, 0, sizeof s_watch);
  std::memset(s_page_gen, 0, sizeof s_page_gen);
  for (u32 &g : g_dirty_ram.page_gen) g++;
  std::memset(g_dirty_ram_marks.exec_page_bitmap, 0, sizeof g_dirty_ram_marks.exec_page_bitmap);
  psx_zero_fill(g_dirty_ram_marks.exec_pc_bitmap, sizeof g_dirty_ram_marks.exec_pc_bitmap);
  psx_zero_fill(g_dirty_ram_marks.dispatch_pc_bitmap, sizeof g_dirty_ram_marks.dispatch_pc_bitmap);
  psx_zero_fill(g_dirty_ram_marks.dispatch_seg_bitmap, sizeof g_dirty_ram_marks.dispatch_seg_bitmap);
  std::memset(s_dispatch_marked, 0, sizeof s_dispatch_marked);
  g_dirty_ram.code_gen++;
  bump_epoch();
  refresh_all_hooks();
  psx_state_register(&kDirty);
}

extern "C" void dirty_ram_text_guard_resync_after_restore(void) {
  g_dirty_ram.text_diverged_pages = 0;
  std::memset(s_text_modified, 0, sizeof s_text_modified);
  std::fill(s_text_blocks.begin(), s_text_blocks.end(), 0u);
  std::memset(s_text_diverged, 0, sizeof s_text_diverged);
  bump_epoch();
  if (!image_registered()) return;
  const u32 hi = g_dirty_ram.text_hi < ram_size() ? g_dirty_ram.text_hi : ram_size();
  const u8 *ram = memory_get_ram_ptr();
  for (u32 pg = g_dirty_ram.text_lo >> 12; g_dirty_ram.text_lo < hi && pg <= (hi - 1) >> 12; pg++) {
    const u32 a = (pg << 12) > g_dirty_ram.text_lo ? pg << 12 : g_dirty_ram.text_lo;
    const u32 b = ((pg + 1) << 12) < hi ? (pg + 1) << 12 : hi;
    if (std::memcmp(ram + a, s_text_ref.data() + (a - g_dirty_ram.text_lo), b - a) == 0) continue;
    set_bit(s_text_modified, pg);
    for (u32 x = a; x < b; x++)
      if (ram[x] != s_text_ref[x - g_dirty_ram.text_lo]) mark_text_block(x);
  }
}

namespace {
void watch_range(u32 offset, u32 length, bool on) {
  u32 first, last;
  if (!page_span(offset, length, &first, &last)) return;
  for (u32 pg = first; pg <= last; pg++) {
    if (on)
      set_bit(s_watch, pg);
    else
      clear_bit(s_watch, pg);
    refresh_hook(pg);
  }
}
}  // namespace

extern "C" void overlay_watch_set_range(u32 offset, u32 length) {
  watch_range(offset, length, true);
}

extern "C" void overlay_watch_clear_range(u32 offset, u32 length) {
  watch_range(offset, length, false);
}

extern "C" u32 overlay_watch_pagegen_sum(u32 offset, u32 length) {
  return page_gen_sum(s_page_gen, offset, length);
}

extern "C" void overlay_watch_invalidate_after_ram_restore(void) {
  for (u32 &g : s_page_gen) g++;
  for (u32 &g : g_dirty_ram.page_gen) g++;
  psx_overlay_note_code_write();
  dirty_ram_text_guard_resync_after_restore();
  psx_kernel_bless_resync_after_restore();
  psx_overlay_resync_after_restore();
}

extern "C" u32 dirty_ram_page_gen_sum(u32 offset, u32 length) {
  return page_gen_sum(g_dirty_ram.page_gen, offset, length);
}

extern "C" void dirty_ram_page_gen_bump_range(u32 offset, u32 length) {
  u32 first, last;
  if (!page_span(offset, length, &first, &last)) return;
  for (u32 pg = first; pg <= last; pg++) g_dirty_ram.page_gen[pg]++;
}

extern "C" void dirty_ram_mark_dispatch_pc(u32 p, u32 target) {
  const u32 w = p >> 7, b = 1u << ((p >> 2) & 31u);
  g_dirty_ram_marks.dispatch_pc_bitmap[w] |= b;
  const u32 seg = target >> 29;
  if (seg == 0)
    g_dirty_ram_marks.dispatch_seg_bitmap[0][w] |= b;
  else if (seg == 4)
    g_dirty_ram_marks.dispatch_seg_bitmap[1][w] |= b;
  else if (seg == 5)
    g_dirty_ram_marks.dispatch_seg_bitmap[2][w] |= b;
  set_bit(s_dispatch_marked, p >> 12);
}

extern "C" void dirty_ram_mark_exec_pc(u32 p) {
  const u32 w = p >> 7, b = 1u << ((p >> 2) & 31u);
  if (g_dirty_ram_marks.exec_pc_bitmap[w] & b) return;
  g_dirty_ram_marks.exec_pc_bitmap[w] |= b;
  const u32 page = p >> 12;
  if (!bit(g_dirty_ram_marks.exec_page_bitmap, page)) {
    set_bit(g_dirty_ram_marks.exec_page_bitmap, page);
    set_bit(g_dirty_ram.store_hook, page);
    clear_bit(g_dirty_ram.image_only_hook, page);
  }
}

extern "C" u32 dirty_ram_get_bitmap(void) {
  return s_dirty[0];
}
extern "C" u32 dirty_ram_get_bitmap_word(u32 i) {
  return i < PSX_PAGE_WORDS ? s_dirty[i] : 0;
}
extern "C" u32 dirty_ram_get_bitmap_word_count(void) {
  return (ram_size() / 4096u + 31u) / 32u;
}
extern "C" u32 dirty_ram_text_modified_bitmap_word(u32 i) {
  return i < PSX_PAGE_WORDS ? s_text_modified[i] : 0;
}
extern "C" u32 dirty_ram_text_diverged_bitmap_word(u32 i) {
  return i < PSX_PAGE_WORDS ? s_text_diverged[i] : 0;
}
extern "C" u64 dirty_ram_text_native_blocked(void) {
  return g_dirty_ram.text_native_blocked;
}
extern "C" u32 dirty_ram_text_diverged_pages(void) {
  return g_dirty_ram.text_diverged_pages;
}
extern "C" void dirty_ram_text_exact_mismatch_stats(u64 *count, PsxTextMismatchInfo *last) {
  if (count) *count = g_dirty_ram.text_exact_mismatches;
  if (last) *last = s_last_mismatch;
}
