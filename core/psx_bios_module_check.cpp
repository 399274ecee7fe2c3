// Checks a module backend's kernel tables before it is registered: kernel
// blessing searches the bodies by halving, compares them against the ROM copy
// through the window and walks the patch ranges in order, so a table that
// breaks those assumptions is refused at load time instead of stopping the
// machine later.
#include <cstdarg>
#include <cstdio>

#include "core/psx_bios_module.h"

namespace {

int refuse(PsxError *err, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int refuse(PsxError *err, const char *fmt, ...) {
  if (err) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(err->text, sizeof err->text, fmt, ap);
    va_end(ap);
  }
  return 0;
}

}  // namespace

extern "C" int psx_bios_module_check_tables(const PsxBiosBackend *b, PsxError *err) {
  if (!b || !b->image) return refuse(err, "no image record");
  const PsxBiosImage &im = *b->image;
  const u32 lo = im.kbless_ram_lo;
  const u32 span = im.kbless_ram_hi > lo ? im.kbless_ram_hi - lo : 0;
  if (span && u64(im.kbless_rom_off) + span > PSX_BIOS_MODULE_ROM_SIZE)
    return refuse(err, "kernel window [0x%X,+0x%X) exceeds the %u-byte ROM", im.kbless_rom_off, span,
                  PSX_BIOS_MODULE_ROM_SIZE);
  if (b->kernel_body_count && !b->kernel_bodies) return refuse(err, "kernel body table missing");
  for (u32 i = 0; i < b->kernel_body_count; i++) {
    const PsxKernelBody &k = b->kernel_bodies[i];
    if (i && k.entry < b->kernel_bodies[i - 1].entry)
      return refuse(err, "kernel body %u (entry 0x%08X) out of order", i, k.entry);
    if (k.entry < k.body_start || k.entry >= k.body_end)
      return refuse(err, "kernel body %u: entry 0x%08X outside its body [0x%08X,0x%08X)", i, k.entry, k.body_start,
                    k.body_end);
    if (span && (k.body_start < lo || u64(k.body_end) > u64(lo) + span))
      return refuse(err, "kernel body %u [0x%08X,0x%08X) outside the kernel window [0x%08X,0x%08X)", i, k.body_start,
                    k.body_end, lo, lo + span);
  }
  if (b->kernel_patch_range_count && !b->kernel_patch_ranges) return refuse(err, "kernel patch range table missing");
  for (u32 i = 0; i < b->kernel_patch_range_count; i++) {
    const PsxKernelPatchRange &r = b->kernel_patch_ranges[i];
    if (r.end < r.start || (i && r.start < b->kernel_patch_ranges[i - 1].start))
      return refuse(err, "kernel patch range %u [0x%08X,0x%08X) reversed or out of order", i, r.start, r.end);
  }
  return 1;
}
