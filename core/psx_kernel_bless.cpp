/*
 * Answers whether the generated code for a kernel entry point may run now. A query latches the
 * configuration if needed, finds the body by its entry address and, when it has no verdict yet,
 * compares RAM with ROM and caches the result. Noted stores and ranges put verdicts back to
 * unchecked, so the next query compares again. After a boot reset the configuration is read
 * afresh; after a restore only the verdicts go.
 */
#include "core/psx_kernel_bless.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "core/psx_bios_image.h"
#include "core/run_options.h"
#include "util/psx_log.h"

/* derived: the native verdicts s_verdict (cleared after RAM is restored).
   configuration: s_enabled and the kernel window and patch ranges. */
namespace {
// kUnchecked must stay 0, since the resync and the boot reset clear the verdicts with memset.
enum : u8 { kUnchecked = 0, kClean = 1, kMismatch = 2 };

int s_enabled = -1; /* -1 unread */
u32 s_window_lo, s_span, s_rom_offset;
const PsxKernelPatchRange *s_ranges;
u32 s_range_count;
u8 s_verdict[PSX_KBLESS_MAX_BODIES];
u64 s_verifies, s_mismatches, s_native_hits, s_invalidations, s_patch_skips;

const PsxKernelBody *bodies() {
  return psx_bios_image_active()->kernel_bodies;
}

// Without a table the count is 0, so find_body and the loops over the bodies never read through
// the null pointer.
u32 body_count() {
  const PsxActiveBiosImage *a = psx_bios_image_active();
  return a->kernel_bodies ? a->kernel_body_count : 0;
}

/* Latches the configuration at the first lookup after a reset. */
bool enabled() {
  if (s_enabled >= 0) return s_enabled != 0;
  // A table with more bodies than s_verdict has slots turns blessing off, which keeps the index
  // from find_body inside the array.
  s_enabled = psx_run_options()->kernel_bless && body_count() <= PSX_KBLESS_MAX_BODIES ? 1 : 0;
  const PsxActiveBiosImage *a = psx_bios_image_active();
  const PsxBiosImage &image = a->image;
  s_window_lo = image.kbless_ram_lo;
  s_span = image.kbless_ram_hi > image.kbless_ram_lo ? image.kbless_ram_hi - image.kbless_ram_lo : 0;
  s_rom_offset = image.kbless_rom_off;
  s_ranges = nullptr;
  s_range_count = 0;
  if (a->kernel_patch_ranges && a->kernel_patch_range_count && psx_run_options()->kernel_patch_ranges) {
    s_ranges = a->kernel_patch_ranges;
    s_range_count = a->kernel_patch_range_count;
  }
  if (s_span == 0) s_enabled = 0;
  // Summed in 64 bits, so a large offset plus span cannot wrap around and pass the check.
  if ((u64)s_rom_offset + s_span > PSX_BIOS_SIZE) {
    psx_log(PSX_LOG_ERROR, "FATAL: psx_bios_image kbless window [0x%X,+0x%X) exceeds the %u-byte ROM\n", s_rom_offset,
            s_span, PSX_BIOS_SIZE);
    std::exit(1);
  }
  return s_enabled != 0;
}

bool in_window(u32 p) {
  // One unsigned comparison covers both bounds: with the window at 0x500, p = 0x4FC wraps to
  // 0xFFFFFFFC, far above the span.
  return p - s_window_lo < s_span;
}

bool overlaps_window(u32 start, u32 length) {
  const u64 end = (u64)start + length;
  return start < (u64)s_window_lo + s_span && end > s_window_lo;
}

void drop_all(bool count) {
  const u32 n = body_count() < PSX_KBLESS_MAX_BODIES ? body_count() : PSX_KBLESS_MAX_BODIES;
  for (u32 i = 0; i < n; i++)
    if (s_verdict[i] != kUnchecked) {
      s_verdict[i] = kUnchecked;
      if (count) s_invalidations++;
    }
}

/* Index of the body whose entry is p, or -1. */
int find_body(u32 p) {
  // The binary search relies on the table being sorted by ascending entry address.
  const PsxKernelBody *b = bodies();
  u32 lo = 0, hi = body_count();
  while (lo < hi) {
    const u32 mid = lo + (hi - lo) / 2;
    if (b[mid].entry == p) return (int)mid;
    if (b[mid].entry < p)
      lo = mid + 1;
    else
      hi = mid;
  }
  return -1;
}

bool bytes_differ(const u8 *ram, const u8 *rom, u32 window_lo, u32 rom_offset, u32 a, u32 b) {
  if (a >= b) return false;
  // A RAM address maps to ROM by its distance from the window start: with window_lo 0x500 and
  // rom_offset 0x10000, address 0x600 is compared with ROM offset 0x10100. The address must not
  // lie below window_lo.
  return std::memcmp(ram + a, rom + rom_offset + (a - window_lo), b - a) != 0;
}
}  // namespace

// Walks the patch ranges, which must be in ascending order, and compares only the gaps between
// them. For [0x100, 0x200) with a patch at [0x140, 0x150) it compares [0x100, 0x140), then [0x150,
// 0x200), and counts one skip.
extern "C" int psx_kernel_patch_cmp(const PsxKernelPatchRange *ranges, u32 count, const u8 *ram, const u8 *rom,
                                    u32 window_lo, u32 rom_offset, u32 start, u32 end, u64 *skips) {
  if (start >= end) return 0;
  u32 pos = start;
  for (u32 i = 0; i < count && ranges; i++) {
    const PsxKernelPatchRange &r = ranges[i];
    if (r.end <= pos) continue;
    if (r.start >= end) break;
    if (pos < r.start && bytes_differ(ram, rom, window_lo, rom_offset, pos, r.start)) return 1;
    if (skips) (*skips)++;
    // Clamped to end, so a patch running past the body leaves nothing more to compare.
    pos = r.end < end ? r.end : end;
    if (pos >= end) return 0;
  }
  return bytes_differ(ram, rom, window_lo, rom_offset, pos, end) ? 1 : 0;
}

extern "C" int psx_kernel_patch_ends_at(const PsxKernelPatchRange *ranges, u32 count, u32 address) {
  for (u32 i = 0; i < count && ranges; i++)
    if (ranges[i].end == address) return 1;
  return 0;
}

extern "C" int psx_kernel_patch_range_ends_at(u32 physical) {
  // Called only to latch s_ranges; its result is ignored, so the patch ranges are answered for
  // even while blessing is off.
  enabled();
  return psx_kernel_patch_ends_at(s_ranges, s_range_count, physical);
}

extern "C" int psx_kernel_bless_dispatchable(u32 physical) {
  if (!enabled() || !in_window(physical)) return 0;
  const int i = find_body(physical);
  if (i < 0) return 0;
  // A mismatch is cached too: the body is not compared again until a noted write or a reset drops
  // the verdict.
  if (s_verdict[i] == kMismatch) return 0;
  if (s_verdict[i] == kUnchecked) {
    s_verifies++;
    const PsxKernelBody &b = bodies()[i];
    if (psx_kernel_patch_cmp(s_ranges, s_range_count, memory_get_ram_ptr(), memory_get_bios_ptr(), s_window_lo,
                             s_rom_offset, b.body_start, b.body_end, &s_patch_skips)) {
      s_verdict[i] = kMismatch;
      s_mismatches++;
      return 0;
    }
    s_verdict[i] = kClean;
  }
  s_native_hits++;
  return 1;
}

extern "C" void psx_kernel_bless_note_store(u32 p) {
  // Before the first lookup s_enabled is -1 and no verdict has been set, so there is nothing to
  // drop.
  if (s_enabled != 1 || !in_window(p)) return;
  const u32 n = body_count();
  if (n == 0 || n > PSX_KBLESS_MAX_BODIES) return;
  // Goes on after a hit, so an address shared by several bodies drops the verdict of each.
  for (u32 i = 0; i < n; i++) {
    const PsxKernelBody &b = bodies()[i];
    if (p >= b.body_start && p < b.body_end && s_verdict[i] != kUnchecked) {
      s_verdict[i] = kUnchecked;
      s_invalidations++;
    }
  }
}

extern "C" void psx_kernel_bless_note_range(u32 start, u32 length) {
  if (length == 0 || s_enabled != 1) return;
  const u32 n = body_count();
  if (n == 0 || n > PSX_KBLESS_MAX_BODIES || !overlaps_window(start, length)) return;
  drop_all(true);
}

extern "C" void psx_kernel_bless_stats(PsxKernelBlessStats *out) {
  if (!out) return;
  PsxKernelBlessStats s{};
  s.entries = body_count();
  // The count can exceed the array while blessing is off, hence the clamp.
  const u32 n = body_count() < PSX_KBLESS_MAX_BODIES ? body_count() : PSX_KBLESS_MAX_BODIES;
  for (u32 i = 0; i < n; i++) {
    if (s_verdict[i] == kClean) s.clean++;
    if (s_verdict[i] == kMismatch) s.mismatch++;
  }
  s.native_hits = s_native_hits;
  s.verifies = s_verifies;
  s.invalidations = s_invalidations;
  s.patch_ranges = s_range_count;
  s.patch_skips = s_patch_skips;
  *out = s;
}

extern "C" void psx_kernel_bless_resync_after_restore(void) {
  // Only the verdicts depend on what RAM holds; the counters and the latched configuration stay.
  std::memset(s_verdict, 0, sizeof s_verdict);
}

extern "C" void psx_kernel_bless_reset_for_boot(void) {
  s_enabled = -1;
  s_window_lo = s_span = s_rom_offset = 0;
  s_ranges = nullptr;
  s_range_count = 0;
  std::memset(s_verdict, 0, sizeof s_verdict);
}
