// VRAM (machine-state section 8, fixed layout without a version word):
// 1024 x 512 16-bit pixels, row-major, little-endian, 1,048,576 bytes.
//
// state: the GPU's VRAM array; derived: the renderer's copy (and its
// high-resolution planes), refilled from the array after restore.
#include "core/state.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_vram_dirty.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "VRAM is moved as host-order 16-bit pixels");

namespace {

constexpr size_t kVramBytes = 1024u * 512u * sizeof(u16);

void visit(PsxStateVisitor *v) {
  gr_sync_cpu();
  psx_state_bytes(v, g_gpu_vram, kVramBytes);
}

void after_restore() {
  gr_vram_transfer_in(0, 0, 1024, 512, g_gpu_vram);
}

const PsxStateSection kSection = {PSX_STATE_ID_VRAM, "VRAM", 0, 0, visit, after_restore};

/* The rows the GPU marked since the last raw image, while they are tracked. */
const void *rows_data() {
  return g_gpu_vram;
}
const u64 *rows_changed() {
  return gpu_vram_dirty_tracking() ? gpu_vram_dirty_mask() : nullptr;
}
const PsxStateRows kRows = {
    8, 512, 1024 * sizeof(u16), rows_data, rows_changed, gpu_vram_dirty_row_count, gpu_vram_dirty_clear};

}  // namespace

void gpu_vram_state_register() {
  psx_state_register(&kSection);
  psx_state_register_rows(&kRows);
}
