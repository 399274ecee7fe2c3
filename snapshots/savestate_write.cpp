// Writing images: the header, then every registered section in image order.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "snapshots/savestate.h"
#include "snapshots/savestate_internal.h"
#include "snapshots/snap_cursor.h"
#include "util/psx_log.h"

namespace {

constexpr u32 kMaxSections = 64;
constexpr size_t kFileInitialCapacity = 2u << 20;

/* A growing output buffer (malloc'd; handed to the caller). */
struct Out {
  u8 *buf;
  size_t len, cap;
  bool failed;
};

bool reserve(Out &o, size_t more) {
  if (o.failed) return false;
  if (more <= o.cap - o.len) return true;
  size_t cap = o.cap ? o.cap : kFileInitialCapacity;
  while (cap - o.len < more) {
    if (cap > ((size_t)1 << 62)) return o.failed = true, false;
    cap *= 2;
  }
  u8 *p = static_cast<u8 *>(std::realloc(o.buf, cap));
  if (!p) return o.failed = true, false;
  o.buf = p;
  o.cap = cap;
  return true;
}

/* Room for n bytes at the end, NULL after a failure. */
u8 *grow(Out &o, size_t n) {
  if (!reserve(o, n)) return nullptr;
  u8 *at = o.buf + o.len;
  o.len += n;
  return at;
}

/* How a raw image reaches its buffer: written whole, or over an older image
   with only the differing bytes written (and noted, when `changes` is set). */
struct Target {
  bool update;
  const PsxStateChanges *changes;
};

/* n bytes at image offset `at` of the buffer. */
void place(const Target &t, u8 *buf, size_t at, const void *src, size_t n) {
  if (t.update)
    psx_state_copy_changed(buf + at, src, n, t.changes, at);
  else if (n)
    std::memcpy(buf + at, src, n);
}

void put_header(const Target &t, u8 *buf, const BootStateHeader &h) {
  u8 bytes[BOOT_STATE_HEADER_BYTES];
  SnapWriter w = snap_writer(bytes, sizeof bytes);
  const u32 words[] = {h.magic,   h.version,         h.bios_checksum, h.entry_pc,     h.codegen_hash,
                       h.abi_tag, h.codegen_version, h.section_count, h.layout_cookie};
  for (u32 x : words) snap_put_u32(&w, x);
  place(t, buf, 0, bytes, sizeof bytes);
}

void put_section_header(const Target &t, u8 *buf, size_t at, u32 id, u32 compressed, u64 length) {
  u8 bytes[BOOT_STATE_SECTION_HEADER_BYTES];
  SnapWriter w = snap_writer(bytes, sizeof bytes);
  snap_put_u32(&w, id);
  snap_put_u32(&w, compressed);
  snap_put_u64(&w, length);
  place(t, buf, at, bytes, sizeof bytes);
}

/* The section's bytes at image offset `at` (exactly its size): through the
   row mirror for a raw image, else through the section's save. */
bool save_section(const PsxStateSection *s, u8 *buf, size_t at, size_t size, const Target *raw) {
  u8 *dst = buf + at;
  const PsxStateRows *rows = psx_state_rows_for(s->id);
  if (rows && raw) {
    if (boot_state_rows_save(rows, dst, size, raw->update, raw->changes, at)) return true;
    boot_state_rows_note_untracked();
  }
  if (!raw || !raw->update) return psx_state_section_save(s, dst, size) == size;
  PsxStateChanges local{};
  if (raw->changes) {
    local = *raw->changes;
    local.base += at;
  }
  return psx_state_section_update(s, dst, size, raw->changes ? &local : nullptr) == size;
}

/* Scratch of the compressing writer, kept between saves. */
u8 *s_scratch;
size_t s_scratch_cap;

u8 *scratch(size_t n) {
  if (n <= s_scratch_cap) return s_scratch;
  u8 *p = static_cast<u8 *>(std::realloc(s_scratch, n));
  if (!p) return nullptr;
  s_scratch = p;
  s_scratch_cap = n;
  return p;
}

/* A compressed section: u32 length, then the zlib stream; falls back to
   the plain data when compression does not work out. */
bool write_compressed(Out &o, const PsxStateSection *s, size_t size) {
  u8 *data = scratch(size ? size : 1);
  if (!data || !save_section(s, data, 0, size, nullptr)) return false;
  if (size >= BOOT_STATE_COMPRESS_MIN && size <= 0xFFFFFFFFu) {
    uLongf bound = compressBound((uLong)size);
    const size_t at = o.len;
    if (u8 *p = grow(o, BOOT_STATE_SECTION_HEADER_BYTES + 4 + bound)) {
      if (compress2(p + BOOT_STATE_SECTION_HEADER_BYTES + 4, &bound, data, (uLong)size, 1) == Z_OK) {
        put_section_header(Target{}, p, 0, s->id, 1, 4 + (u64)bound);
        SnapWriter w = snap_writer(p + BOOT_STATE_SECTION_HEADER_BYTES, 4);
        snap_put_u32(&w, (u32)size);
        o.len = at + BOOT_STATE_SECTION_HEADER_BYTES + 4 + bound;
        return true;
      }
      o.len = at;
    } else {
      return false;
    }
  }
  u8 *p = grow(o, BOOT_STATE_SECTION_HEADER_BYTES + size);
  if (!p) return false;
  put_section_header(Target{}, p, 0, s->id, 0, size);
  if (size) std::memcpy(p + BOOT_STATE_SECTION_HEADER_BYTES, data, size);
  return true;
}

bool give(Out &o, u8 **out, size_t *out_len) {
  if (o.failed) {
    std::free(o.buf);
    return false;
  }
  if (o.len < o.cap)
    if (u8 *p = static_cast<u8 *>(std::realloc(o.buf, o.len))) o.buf = p;
  *out = o.buf;
  *out_len = o.len;
  return true;
}

/* A raw image into `into` (its capacity in *out_len) when given, written
   as `target` says, else into a new buffer. `expect`, when not 0, is the only
   length the image may have (nothing is written otherwise). */
int save_image(u32 bios_checksum, u32 entry_pc, bool raw, u8 *into, const Target &target, size_t expect, u8 **out,
               size_t *out_len) {
  if (!out || !out_len) return 0;
  const size_t into_cap = into ? *out_len : 0;
  *out = nullptr;
  *out_len = 0;
  const PsxStateSection *order[kMaxSections];
  const u32 n = boot_state_image_order(order, kMaxSections);
  size_t sizes[kMaxSections];
  size_t total = BOOT_STATE_HEADER_BYTES;
  for (u32 i = 0; i < n; i++) {
    sizes[i] = psx_state_section_size(order[i]);
    total += BOOT_STATE_SECTION_HEADER_BYTES + sizes[i];
  }
  BootStateHeader h = boot_state_header_for(bios_checksum, entry_pc);
  h.section_count = n;
  Out o{};
  if (into) {
    if (into_cap < total || (expect && expect != total)) {
      *out_len = total;
      return 0;
    }
    o = Out{into, 0, into_cap, false};
  } else if (raw) {  // one allocation of the exact length
    o.buf = static_cast<u8 *>(std::malloc(total));
    if (!o.buf) return 0;
    o.cap = total;
  }
  const Target t = into ? target : Target{};
  if (!grow(o, BOOT_STATE_HEADER_BYTES)) {
    if (!into) std::free(o.buf);
    return 0;
  }
  put_header(t, o.buf, h);
  for (u32 i = 0; i < n && !o.failed; i++) {
    if (!raw) {
      if (!write_compressed(o, order[i], sizes[i])) o.failed = true;
      continue;
    }
    const size_t at = o.len;
    if (!grow(o, BOOT_STATE_SECTION_HEADER_BYTES + sizes[i])) break;
    put_section_header(t, o.buf, at, order[i]->id, 0, sizes[i]);
    if (!save_section(order[i], o.buf, at + BOOT_STATE_SECTION_HEADER_BYTES, sizes[i], &t)) o.failed = true;
  }
  if (o.failed) psx_log(PSX_LOG_ERROR, "boot_state: save failed\n");
  if (into) {
    *out_len = o.failed ? 0 : o.len;
    *out = o.failed ? nullptr : into;
    return o.failed ? 0 : 1;
  }
  return give(o, out, out_len) ? 1 : 0;
}

}  // namespace

extern "C" {

int boot_state_save_buffer(const CPUState *, u32 bios_checksum, u32 entry_pc, u8 **out, size_t *out_len) {
  return save_image(bios_checksum, entry_pc, false, nullptr, Target{}, 0, out, out_len);
}

int boot_state_save_buffer_raw(const CPUState *, u32 bios_checksum, u32 entry_pc, u8 **out, size_t *out_len) {
  return save_image(bios_checksum, entry_pc, true, nullptr, Target{}, 0, out, out_len);
}

int boot_state_save_raw_into(const CPUState *, u32 bios_checksum, u32 entry_pc, u8 *buf, size_t cap, size_t *len) {
  if (!buf || !len) return 0;
  u8 *out = nullptr;
  *len = cap;
  return save_image(bios_checksum, entry_pc, true, buf, Target{true, nullptr}, 0, &out, len);
}

int boot_state_save_raw_update(const CPUState *, u32 bios_checksum, u32 entry_pc, u8 *buf, size_t old_len,
                               size_t *len, const PsxStateChanges *changes) {
  if (!buf || !len || !old_len) return 0;
  u8 *out = nullptr;
  *len = old_len;
  return save_image(bios_checksum, entry_pc, true, buf, Target{true, changes}, old_len, &out, len);
}

/* Written to "<path>.tmp", flushed and synced, then renamed over the path:
   an old file survives a failed save. */
int boot_state_save(const CPUState *cpu, u32 bios_checksum, u32 entry_pc, const char *path) {
  if (!path || !*path) return 0;
  u8 *buf = nullptr;
  size_t len = 0;
  if (!boot_state_save_buffer(cpu, bios_checksum, entry_pc, &buf, &len)) return 0;
  char tmp[4096];
  if (std::snprintf(tmp, sizeof tmp, "%s.tmp", path) >= (int)sizeof tmp) {
    std::free(buf);
    return 0;
  }
  std::FILE *f = std::fopen(tmp, "wb");
  bool ok = f && std::fwrite(buf, 1, len, f) == len;
  ok = ok && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  if (f && std::fclose(f) != 0) ok = false;
  std::free(buf);
  if (ok && std::rename(tmp, path) == 0) return 1;
  psx_log(PSX_LOG_ERROR, "boot_state: cannot write %s\n", path);
  std::remove(tmp);
  return 0;
}

}  // extern "C"
