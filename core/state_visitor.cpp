/*
 * Moves single values and arrays between a module's fields and a blob, in the direction the
 * visitor's mode asks for. scalar and array both rely on transfer, which checks bounds and
 * advances pos, and the public functions add conversions and range checks on top. A failure clears
 * ok and turns later moves into no-ops, so a visit need not test every call. The last scalar or
 * array element moved is kept per thread, for checks made before the next primitive runs.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/state.h"

namespace {
/* The value the last primitive moved, for psx_state_last. */
thread_local u64 t_last;

/* Moves n bytes between the blob and `data` (little-endian bytes given by
   the caller); CHECK reads into `data` only when it is a scratch copy. */
bool transfer(PsxStateVisitor *v, void *data, size_t n, bool into_field) {
  if (!v->ok) return false;
  switch (v->mode) {
    case PSX_STATE_MEASURE:
      v->pos += n;
      return true;
    case PSX_STATE_SAVE:
      // Compared with the room left, because pos + n could wrap for a huge n: cap 10, pos 8 and n
      // 4 give 4 > 2, a refusal.
      if (n > v->cap - v->pos) {
        psx_state_fail(v, "buffer too small");
        return false;
      }
      if (v->update)
        psx_state_copy_changed(v->out + v->pos, data, n, v->changes, v->pos);
      else if (n)
        std::memcpy(v->out + v->pos, data, n);
      v->pos += n;
      return true;
    case PSX_STATE_CHECK:
    case PSX_STATE_LOAD:
      if (v->pos > v->cap || n > v->cap - v->pos) {
        psx_state_fail(v, "truncated");
        return false;
      }
      // into_field is true for scalar's scratch bytes, which CHECK may fill. Arrays and raw bytes
      // pass the field itself with false, so CHECK only steps over them.
      if (n && (into_field || v->mode == PSX_STATE_LOAD)) std::memcpy(data, v->in + v->pos, n);
      v->pos += n;
      return true;
  }
  return false;
}

/* Scalars go through a little-endian scratch; CHECK never writes the field. */
template <typename T>
void scalar(PsxStateVisitor *v, T *p) {
  using U = std::make_unsigned_t<T>;
  u8 b[sizeof(T)];
  U x = 0;
  if (v->mode == PSX_STATE_SAVE || v->mode == PSX_STATE_MEASURE) {
    x = (U)*p;
    for (size_t i = 0; i < sizeof(T); i++) b[i] = (u8)(x >> (8 * i));
  }
  // A failed transfer leaves t_last at the previous value, so v->ok has to be tested before t_last
  // is used.
  if (!transfer(v, b, sizeof(T), true)) return;
  if (psx_state_reading(v)) {
    x = 0;
    for (size_t i = 0; i < sizeof(T); i++) x |= (U)((U)b[i] << (8 * i));
    if (v->mode == PSX_STATE_LOAD) *p = (T)x;
  }
  // Widened from the unsigned type: an s8 of -1 reads back as 255.
  t_last = (u64)x;
}

/* An array moves as one block of little-endian elements (the host's order);
   CHECK leaves the fields alone. The last element is what psx_state_last sees. */
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "arrays are moved in host order");
template <typename T>
void array(PsxStateVisitor *v, T *p, size_t count) {
  if (!count || !v->ok) return;
  // Beyond this count the byte length would wrap and pass the bounds check as a small number.
  if (count > (SIZE_MAX / sizeof(T))) return psx_state_fail(v, "array too long");
  if (!transfer(v, p, count * sizeof(T), false)) return;
  using U = std::make_unsigned_t<T>;
  if (v->mode == PSX_STATE_CHECK) {
    T last;
    // pos is already past the array: after three u32 read from offset 0 it is 12, and the last one
    // starts at 8. memcpy copes with an unaligned blob.
    std::memcpy(&last, v->in + v->pos - sizeof(T), sizeof(T));
    t_last = (u64)(U)last;
  } else {
    t_last = (u64)(U)p[count - 1];
  }
}
}  // namespace

extern "C" {

void psx_state_copy_changed(void *dst, const void *src, size_t n, const PsxStateChanges *changes, size_t at) {
  constexpr size_t kPage = 4096, kBlock = 64;
  u8 *d = static_cast<u8 *>(dst);
  const u8 *s = static_cast<const u8 *>(src);
  for (size_t page = 0; page < n; page += kPage) {
    const size_t len = std::min(kPage, n - page);
    if (std::memcmp(d + page, s + page, len) == 0) continue;
    // With nobody to notify, a differing page is copied whole, without looking for its differing
    // blocks.
    if (!changes || !changes->note) {
      std::memcpy(d + page, s + page, len);
      continue;
    }
    for (size_t b = page; b < page + len; b += kBlock) {
      // The last block may be short: for n = 4196 the second page has 100 bytes, split into 64 and
      // 36.
      const size_t m = std::min(kBlock, page + len - b);
      if (std::memcmp(d + b, s + b, m) == 0) continue;
      // Must precede the memcpy, because the old bytes are passed as a pointer into dst itself.
      changes->note(changes->user, changes->base + at + b, d + b, m);
      std::memcpy(d + b, s + b, m);
    }
  }
}

void psx_state_fail(PsxStateVisitor *v, const char *why) {
  if (v->ok) std::snprintf(v->error, sizeof v->error, "%s", why ? why : "refused");
  v->ok = 0;
}

u64 psx_state_last(const PsxStateVisitor *) {
  return t_last;
}

size_t psx_state_remaining(const PsxStateVisitor *v) {
  if (!psx_state_reading(v) || v->pos > v->cap) return 0;
  return v->cap - v->pos;
}

void psx_state_bytes(PsxStateVisitor *v, void *data, size_t n) {
  // Does not touch t_last, so psx_state_last still gives the value of an earlier primitive.
  transfer(v, data, n, false);
}

void psx_state_u8(PsxStateVisitor *v, u8 *p) { scalar(v, p); }
void psx_state_u16(PsxStateVisitor *v, u16 *p) { scalar(v, p); }
void psx_state_u32(PsxStateVisitor *v, u32 *p) { scalar(v, p); }
void psx_state_u64(PsxStateVisitor *v, u64 *p) { scalar(v, p); }
void psx_state_s8(PsxStateVisitor *v, s8 *p) { scalar(v, p); }
void psx_state_s16(PsxStateVisitor *v, s16 *p) { scalar(v, p); }
void psx_state_s32(PsxStateVisitor *v, s32 *p) { scalar(v, p); }
void psx_state_s64(PsxStateVisitor *v, s64 *p) { scalar(v, p); }

void psx_state_int(PsxStateVisitor *v, int *p) {
  s32 x = (s32)*p;
  scalar(v, &x);
  // After a failed read x still equals *p, so this store changes nothing.
  if (psx_state_loading(v)) *p = x;
}

void psx_state_bool(PsxStateVisitor *v, bool *p) {
  u8 x = *p ? 1 : 0;
  scalar(v, &x);
  if (!v->ok) return;
  // CHECK leaves x at the field's own value, so the test has to look at t_last.
  if (psx_state_reading(v) && t_last > 1) {
    psx_state_fail(v, "flag not 0 or 1");
    return;
  }
  if (psx_state_loading(v)) *p = x != 0;
}

void psx_state_u16_array(PsxStateVisitor *v, u16 *p, size_t count) {
  array(v, p, count);
}

void psx_state_s16_array(PsxStateVisitor *v, s16 *p, size_t count) {
  array(v, p, count);
}

void psx_state_u32_array(PsxStateVisitor *v, u32 *p, size_t count) {
  array(v, p, count);
}

void psx_state_u32_below(PsxStateVisitor *v, u32 *p, u32 limit, const char *name) {
  scalar(v, p);
  // In LOAD, scalar has already stored the value by now; the earlier CHECK is what keeps a refused
  // one out of the field. A limit of 33 accepts 32 and refuses 33.
  if (v->ok && psx_state_reading(v) && t_last >= limit) {
    char why[96];
    std::snprintf(why, sizeof why, "%s=%llu out of range", name ? name : "value", (unsigned long long)t_last);
    psx_state_fail(v, why);
  }
}

void psx_state_int_range(PsxStateVisitor *v, int *p, int lo, int hi, const char *name) {
  s32 x = (s32)*p;
  scalar(v, &x);
  // t_last holds -1 as 4294967295; the casts restore the sign before the comparison with lo and
  // hi, both of which are allowed values.
  const s32 got = (s32)(u32)t_last;
  if (v->ok && psx_state_reading(v) && (got < lo || got > hi)) {
    char why[96];
    std::snprintf(why, sizeof why, "%s=%d out of range", name ? name : "value", (int)got);
    psx_state_fail(v, why);
  }
  // Stored only after the range test, so a refused value never reaches the field.
  if (v->ok && psx_state_loading(v)) *p = x;
}

}  // extern "C"
