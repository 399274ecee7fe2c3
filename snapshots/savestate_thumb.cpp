// Slot thumbnails: the display scaled to 128 x 96, stored as "PSTH", width,
// height and the pixels (little-endian 0xAARRGGBB).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gpu/gpu.h"
#include "snapshots/savestate_slots.h"
#include "snapshots/savestate_slots_internal.h"
#include "snapshots/snap_cursor.h"

extern "C" {

// `pixels` must hold 128 x 96 = 12288 entries, filled row after row. A reported width or height of
// 0 is taken as 320 or 240, so the scaling never works on an empty source. Row y asks for display
// row y * h / 96: with h = 240, row 95 gives 237, so the result stays below h.
void savestate_thumb_sample(u32 *pixels, u32 disabled_pixel) {
  GpuDisplayInfo info{};
  gpu_get_display_info(&info);
  const u32 w = info.width ? info.width : 320, h = info.height ? info.height : 240;
  for (u32 y = 0; y < SAVESTATE_THUMB_H; y++) {
    u32 *row = pixels + y * SAVESTATE_THUMB_W;
    if (info.disabled)
      std::fill(row, row + SAVESTATE_THUMB_W, disabled_pixel);
    else
      gpu_display_sample_row_argb(&info, y * h / SAVESTATE_THUMB_H, w, SAVESTATE_THUMB_W, row);
  }
}

int savestate_capture_thumb(int slot) {
  char path[SAVESTATE_PATH_MAX + 64];
  if (!savestate_thumb_path(slot, path, sizeof path)) return 0;
  std::vector<u32> pixels(SAVESTATE_THUMB_PIXELS);
  savestate_thumb_sample(pixels.data(), 0xFF000000u);
  std::vector<u8> file(SAVESTATE_THUMB_BYTES);
  SnapWriter w = snap_writer(file.data(), file.size());
  snap_put_u32(&w, SAVESTATE_THUMB_MAGIC);
  snap_put_u32(&w, SAVESTATE_THUMB_W);
  snap_put_u32(&w, SAVESTATE_THUMB_H);
  for (u32 p : pixels) snap_put_u32(&w, p);
  // The buffer is exactly 12 + 4 * 12288 = 49164 bytes, so a change to the layout without a
  // matching SAVESTATE_THUMB_BYTES ends here and no file is written.
  if (!w.ok) return 0;
  if (savestate_write_file_atomic(path, file.data(), file.size(), "thumbnail")) return 1;
  // The failed write left the old thumbnail in place; removing it keeps an earlier picture from
  // standing beside the slot.
  std::remove(path);
  return 0;
}

int savestate_read_thumb(int slot, u32 *pixels, u32 width, u32 height) {
  char path[SAVESTATE_PATH_MAX + 64];
  if (!pixels || width != SAVESTATE_THUMB_W || height != SAVESTATE_THUMB_H ||
      !savestate_thumb_path(slot, path, sizeof path))
    return 0;
  std::FILE *f = std::fopen(path, "rb");
  if (!f) return 0;
  std::vector<u8> file(SAVESTATE_THUMB_BYTES);
  // A shorter file is refused; bytes after the first 49164 are not looked at.
  const bool read = std::fread(file.data(), 1, file.size(), f) == file.size();
  std::fclose(f);
  if (!read) return 0;
  SnapReader r = snap_reader(file.data(), file.size());
  // `||` runs left to right and each call moves the reader on, so the tests must keep the file's
  // order. `pixels` is untouched until all three pass.
  if (snap_get_u32(&r) != SAVESTATE_THUMB_MAGIC || snap_get_u32(&r) != SAVESTATE_THUMB_W ||
      snap_get_u32(&r) != SAVESTATE_THUMB_H)
    return 0;
  for (u32 i = 0; i < SAVESTATE_THUMB_PIXELS; i++) pixels[i] = snap_get_u32(&r);
  return r.ok;
}

}  // extern "C"
