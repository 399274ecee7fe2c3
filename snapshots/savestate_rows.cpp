// Row mirrors of raw images: a copy of each row-tracked section as it was
// last written into (or loaded from) a raw image. The module's change map
// always describes the difference between its array and the mirror, so a
// raw image copies only the changed rows.
#include <cstdlib>
#include <cstring>

#include "snapshots/savestate.h"
#include "snapshots/savestate_internal.h"

namespace {

struct Mirror {
  u32 id;
  u8 *data;
  size_t len;
  bool valid;
};

constexpr u32 kMirrors = 4;
Mirror s_mirrors[kMirrors];
u32 s_last_rows = 512;
bool s_last_incremental;

/* The mirror of the section, sized to it; NULL when none can be had. */
Mirror *mirror_for(u32 id, size_t len) {
  Mirror *free_slot = nullptr;
  for (Mirror &m : s_mirrors) {
    if (m.data && m.id == id) {
      if (m.len == len) return &m;
      std::free(m.data);
      m = Mirror{};
      free_slot = &m;
      break;
    }
    if (!m.data && !free_slot) free_slot = &m;
  }
  if (!free_slot) return nullptr;
  u8 *p = static_cast<u8 *>(std::malloc(len ? len : 1));
  if (!p) return nullptr;
  *free_slot = Mirror{id, p, len, false};
  return free_slot;
}

bool row_set(const u64 *map, u32 r) {
  return (map[r / 64] >> (r % 64)) & 1u;
}

}  // namespace

int boot_state_rows_save(const PsxStateRows *rows, u8 *dst, size_t len, int update, const PsxStateChanges *changes,
                         size_t at) {
  const u64 *map = rows->changed();
  if (!map || len != (size_t)rows->rows * rows->row_bytes) return 0;
  Mirror *m = mirror_for(rows->id, len);
  if (!m) return 0;
  const u8 *src = static_cast<const u8 *>(rows->data());
  const u32 count = rows->changed_count();
  if (!m->valid || count >= rows->rows) {
    std::memcpy(m->data, src, len);
    s_last_incremental = false;
  } else {
    for (u32 r = 0; r < rows->rows; r++) {
      if (!row_set(map, r)) continue;
      const size_t row_at = (size_t)r * rows->row_bytes;
      std::memcpy(m->data + row_at, src + row_at, rows->row_bytes);
    }
    s_last_incremental = true;
  }
  m->valid = true;
  s_last_rows = count;
  rows->clear();
  if (update)
    psx_state_copy_changed(dst, m->data, len, changes, at);
  else
    std::memcpy(dst, m->data, len);
  return 1;
}

void boot_state_rows_loaded(const PsxStateRows *rows, const void *data, size_t len) {
  const bool tracked = rows->changed() != nullptr && len == (size_t)rows->rows * rows->row_bytes;
  Mirror *m = tracked ? mirror_for(rows->id, len) : nullptr;
  if (!m) {
    for (Mirror &x : s_mirrors)
      if (x.data && x.id == rows->id) x.valid = false;
    return;
  }
  if (m->valid)
    psx_state_copy_changed(m->data, data, len, nullptr, 0);
  else
    std::memcpy(m->data, data, len);
  m->valid = true;
  rows->clear();
}

void boot_state_rows_note_untracked(void) {
  s_last_rows = 512;
  s_last_incremental = false;
}

extern "C" u32 boot_state_last_vram_dirty_rows(void) {
  return s_last_rows;
}

extern "C" int boot_state_last_vram_incremental(void) {
  return s_last_incremental ? 1 : 0;
}

extern "C" void boot_state_vram_mirror_reset(void) {
  for (Mirror &m : s_mirrors) m.valid = false;
  s_last_rows = 512;
  s_last_incremental = false;
}
