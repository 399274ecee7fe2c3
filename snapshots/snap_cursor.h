/* Bounds-checked little-endian byte cursors for device snapshot blobs.
   A writer with a null buffer only counts; any overrun clears `ok` and every
   later call is a no-op, so a caller checks `ok` once at the end. */
#ifndef MORV_SNAPSHOTS_SNAP_CURSOR_H
#define MORV_SNAPSHOTS_SNAP_CURSOR_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* `pos` doubles as the length written. With a null `buf` the capacity is not tested, and `pos`
   ends as the size a real buffer would need. */
typedef struct SnapWriter {
  uint8_t *buf;
  size_t cap;
  size_t pos;
  int ok;
} SnapWriter;

typedef struct SnapReader {
  const uint8_t *buf;
  size_t size;
  size_t pos;
  int ok;
} SnapReader;

static inline SnapWriter snap_writer(void *buf, size_t cap) {
  SnapWriter w = {(uint8_t *)buf, cap, 0, 1};
  return w;
}
/* The cursor only points into `buf`, which must outlive it. */
static inline SnapReader snap_reader(const void *buf, size_t size) {
  SnapReader r = {(const uint8_t *)buf, size, 0, 1};
  return r;
}

static inline void snap_put_bytes(SnapWriter *w, const void *src, size_t n) {
  if (!w->ok) return;
  if (w->buf) {
    /* Comparing `n` with the room left avoids a sum that could wrap: cap 10, pos 8, n 3 fails as 3
       > 2, with nothing copied. */
    if (n > w->cap - w->pos || w->pos > w->cap) {
      w->ok = 0;
      return;
    }
    if (n) memcpy(w->buf + w->pos, src, n);
  }
  w->pos += n;
}
static inline void snap_put_u8(SnapWriter *w, uint8_t v) { snap_put_bytes(w, &v, 1); }
static inline void snap_put_u16(SnapWriter *w, uint16_t v) {
  uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
  snap_put_bytes(w, b, 2);
}
static inline void snap_put_u32(SnapWriter *w, uint32_t v) {
  uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
  snap_put_bytes(w, b, 4);
}
/* Low word first. With only 4 bytes left the low word is written before the high one fails. */
static inline void snap_put_u64(SnapWriter *w, uint64_t v) {
  snap_put_u32(w, (uint32_t)v);
  snap_put_u32(w, (uint32_t)(v >> 32));
}

static inline int snap_get_bytes(SnapReader *r, void *dst, size_t n) {
  /* `pos > size` is tested first so that the subtraction cannot wrap. A failed read zeroes `dst`
     and leaves `pos`, so the callers below return 0. */
  if (!r->ok || r->pos > r->size || n > r->size - r->pos) {
    r->ok = 0;
    if (dst && n) memset(dst, 0, n);
    return 0;
  }
  /* A null `dst` skips n bytes. */
  if (dst && n) memcpy(dst, r->buf + r->pos, n);
  r->pos += n;
  return 1;
}
static inline uint8_t snap_get_u8(SnapReader *r) {
  uint8_t b = 0;
  snap_get_bytes(r, &b, 1);
  return b;
}
static inline uint16_t snap_get_u16(SnapReader *r) {
  uint8_t b[2] = {0, 0};
  snap_get_bytes(r, b, 2);
  return (uint16_t)(b[0] | b[1] << 8);
}
static inline uint32_t snap_get_u32(SnapReader *r) {
  uint8_t b[4] = {0, 0, 0, 0};
  snap_get_bytes(r, b, 4);
  /* Widened before shifting, since a top byte of 0x80 or more would overflow a signed int at <<
     24. */
  return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}
static inline uint64_t snap_get_u64(SnapReader *r) {
  /* Read in its own statement because the operands of `|` have no fixed order; in one expression
     the halves could be swapped. */
  uint64_t lo = snap_get_u32(r);
  return lo | (uint64_t)snap_get_u32(r) << 32;
}
/* True when the reader consumed exactly its whole buffer without overrun. */
static inline int snap_reader_done(const SnapReader *r) { return r->ok && r->pos == r->size; }

#endif
