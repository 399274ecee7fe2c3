// Rewind history: the newest raw image whole, older ones as deltas.
//
// A delta: u64 target length, then records of u32 bytes kept from the base
// (same offset), u32 literal bytes and the literals, until the target
// length is reached.
#include "snapshots/psx_rewind_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/zib_snap_ring.h"
#include "snapshots/snap_cursor.h"

namespace {

constexpr size_t kBlock = 64, kPage = 4096;

// Each delta is kept under the tick it restores and applies to the next newer image, so reaching
// an old snapshot means walking back from s_newest.
ZibSnapRing *s_deltas;
u8 *s_newest;
size_t s_newest_len, s_newest_cap;
u32 s_newest_tick;
bool s_have_newest;
u8 *s_scratch;
size_t s_scratch_cap;
std::vector<u8> s_rebuilt;
u32 s_rebuilt_tick;
bool s_have_rebuilt;
std::vector<u8> s_encoded;

// On failure the old buffer and capacity stay valid, so callers can give up without losing data.
// It never shrinks.
bool grow(u8 *&buf, size_t &cap, size_t len) {
  if (len <= cap) return true;
  u8 *p = static_cast<u8 *>(std::realloc(buf, len));
  if (!p) return false;
  buf = p;
  cap = len;
  return true;
}

// Overwrites four bytes already present, which lets a record header be filled in once its lengths
// are known.
void put32(std::vector<u8> &out, size_t at, u32 v) {
  SnapWriter w = snap_writer(out.data() + at, 4);
  snap_put_u32(&w, v);
}

/* An in-place update of the newest image, encoded as it goes: the image
   offset encoded up to, and where the open record's header sits (0: none). */
size_t s_update_at, s_update_record;
bool s_update_lost;  // a change came out of order: the old image cannot be kept

void append(std::vector<u8> &out, const u8 *p, size_t n) {
  out.insert(out.end(), p, p + n);
}

// Opens a record with a literal count of 0. The first eight bytes of the delta hold the length, so
// a record offset is never 0 and 0 can mean none is open.
void start_record(u32 keep) {
  s_update_record = s_encoded.size();
  const u8 header[8] = {};
  append(s_encoded, header, sizeof header);
  put32(s_encoded, s_update_record, keep);
}

/* The writer is about to overwrite [at, at + n) of the newest image. */
void note_change(void *, size_t at, const u8 *old, size_t n) {
  // Changes must come in rising order, without overlap and inside the image. Testing the offset
  // first keeps the subtraction from wrapping.
  if (at < s_update_at || at > s_newest_len || n > s_newest_len - at) {
    s_update_lost = true;
    return;
  }
  // A change that adjoins the last one extends its record. Changes of 4 bytes at 100 and 8 at 104
  // give keep 100, literals 12; one at 200 then opens a record with keep 88.
  if (!s_update_record || at != s_update_at) start_record((u32)(at - s_update_at));
  append(s_encoded, old, n);
  put32(s_encoded, s_update_record + 4, (u32)(s_encoded.size() - s_update_record - 8));
  s_update_at = at + n;
}

const PsxStateChanges kUpdateChanges = {note_change, nullptr, 0};

/* Puts the bytes an unfinished update overwrote back into the newest image. */
void undo_update() {
  size_t at = 0, pos = 8;
  while (s_encoded.size() - pos >= 8) {
    SnapReader h = snap_reader(s_encoded.data() + pos, 8);
    const size_t keep = snap_get_u32(&h), lit = snap_get_u32(&h);
    pos += 8;
    at += keep;
    std::memcpy(s_newest + at, s_encoded.data() + pos, lit);
    at += lit;
    pos += lit;
  }
}

/* `target` as a delta against `base`, in s_encoded. */
void encode(const u8 *target, size_t tlen, const u8 *base, size_t blen) {
  s_encoded.resize(8);
  SnapWriter w = snap_writer(s_encoded.data(), 8);
  snap_put_u64(&w, tlen);
  const size_t common = std::min(tlen, blen);
  size_t at = 0;
  while (at < tlen) {
    size_t keep = 0;
    while (at + keep < common) {  // long equal stretches a page at a time
      const size_t o = at + keep;
      if (common - o >= kPage && std::memcmp(target + o, base + o, kPage) == 0) {
        keep += kPage;
        continue;
      }
      const size_t n = std::min(kBlock, common - o);
      if (std::memcmp(target + o, base + o, n) != 0) break;
      keep += n;
    }
    size_t lit = 0;
    while (at + keep + lit < tlen) {
      const size_t o = at + keep + lit;
      const size_t n = std::min(kBlock, tlen - o);
      // Literals run on until a block matches again. Anything past the shorter image has no base
      // and stays literal: with a target of 200 and a base of 128, all equal, the record is keep
      // 128, literals 72.
      if (o + n <= common && std::memcmp(target + o, base + o, n) == 0) break;
      lit += n;
    }
    const size_t rec = s_encoded.size();
    s_encoded.resize(rec + 8 + lit);
    put32(s_encoded, rec, (u32)keep);
    put32(s_encoded, rec + 4, (u32)lit);
    if (lit) std::memcpy(s_encoded.data() + rec + 8, target + at + keep, lit);
    at += keep + lit;
  }
}

/* Keeps the encoded delta in the ring under `tick`. */
bool keep_delta(u32 tick) {
  u8 *copy = static_cast<u8 *>(std::malloc(s_encoded.size()));
  if (!copy) return false;
  std::memcpy(copy, s_encoded.data(), s_encoded.size());
  // The ring holds the copy once it accepts it; if it refuses, the copy is freed here.
  if (zib_snap_ring_store(s_deltas, tick, copy, s_encoded.size())) return true;
  std::free(copy);
  return false;
}

/* Applies a delta to `work` (the base) in place. */
bool decode(const u8 *delta, size_t dlen, std::vector<u8> &work) {
  if (dlen < 8) return false;
  SnapReader r = snap_reader(delta, dlen);
  const u64 tlen = snap_get_u64(&r);
  if (tlen > ((u64)1 << 32)) return false;
  // Cuts a longer base or extends a shorter one with zeros, which the literals then overwrite.
  work.resize((size_t)tlen);
  size_t at = 0, pos = 8;
  while (at < tlen) {
    if (dlen - pos < 8) return false;
    SnapReader h = snap_reader(delta + pos, 8);
    const size_t keep = snap_get_u32(&h), lit = snap_get_u32(&h);
    pos += 8;
    // Each test relies on the one before it, so none of the subtractions can wrap. On failure the
    // work buffer may be left half changed.
    if (keep > tlen - at || lit > tlen - at - keep || lit > dlen - pos) return false;
    at += keep;
    std::memcpy(work.data() + at, delta + pos, lit);
    at += lit;
    pos += lit;
  }
  return true;
}

}  // namespace

extern "C" {

int psx_rewind_store_create(u32 depth) {
  psx_rewind_store_destroy();
  // The newest image counts as one snapshot, so a depth of 50 needs 49 deltas. The ring gets at
  // least one slot.
  s_deltas = zib_snap_ring_create(depth > 2 ? depth - 1 : 1);
  return s_deltas != nullptr;
}

void psx_rewind_store_destroy(void) {
  zib_snap_ring_destroy(s_deltas);
  s_deltas = nullptr;
  std::free(s_newest);
  std::free(s_scratch);
  s_newest = s_scratch = nullptr;
  s_newest_len = s_newest_cap = s_scratch_cap = 0;
  s_have_newest = s_have_rebuilt = false;
  s_rebuilt = std::vector<u8>();
  s_encoded = std::vector<u8>();
}

u32 psx_rewind_store_count(void) {
  return s_deltas ? zib_snap_ring_count(s_deltas) + (s_have_newest ? 1u : 0u) : 0u;
}

int psx_rewind_store_has(u32 tick) {
  return (s_have_newest && tick == s_newest_tick) || (s_deltas && zib_snap_ring_has(s_deltas, tick));
}

u8 *psx_rewind_store_scratch(size_t *cap) {
  if (cap) *cap = s_scratch_cap;
  return s_scratch;
}

int psx_rewind_store_reserve(size_t len) {
  return grow(s_scratch, s_scratch_cap, len);
}

int psx_rewind_store_push(u32 tick, size_t len) {
  // Ticks must rise strictly, because the rebuild orders the deltas by tick.
  if (!s_deltas || len > s_scratch_cap || (s_have_newest && tick <= s_newest_tick)) return 0;
  if (s_have_newest) {
    // The outgoing newest image becomes a delta before anything is swapped, so a failure here
    // leaves the history as it was.
    encode(s_newest, s_newest_len, s_scratch, len);
    if (!keep_delta(s_newest_tick)) return 0;
  }
  // Swapping saves a copy: the old image's buffer becomes the next scratch. Pointers fetched
  // earlier change roles.
  std::swap(s_newest, s_scratch);
  std::swap(s_newest_cap, s_scratch_cap);
  s_newest_len = len;
  s_newest_tick = tick;
  s_have_newest = true;
  s_have_rebuilt = false;
  return 1;
}

u8 *psx_rewind_store_newest(size_t *len) {
  if (len) *len = s_have_newest ? s_newest_len : 0;
  return s_have_newest ? s_newest : nullptr;
}

const PsxStateChanges *psx_rewind_store_begin_update(void) {
  s_encoded.clear();
  const u8 head[8] = {};
  append(s_encoded, head, sizeof head);
  SnapWriter w = snap_writer(s_encoded.data(), 8);
  snap_put_u64(&w, s_newest_len);
  s_update_at = 0;
  s_update_record = 0;
  s_update_lost = false;
  return &kUpdateChanges;
}

int psx_rewind_store_finish_update(u32 tick, int written) {
  if (!s_deltas || !s_have_newest) return 0;
  if (s_update_lost) {  // the newest image changed without a record: the history starts again
    zib_snap_ring_clear(s_deltas);
    s_have_rebuilt = false;
    // The image survives only if it was written completely under a later tick. The older deltas
    // led back from the image that is gone, so they were cleared.
    s_have_newest = written && tick > s_newest_tick;
    s_newest_tick = tick;
    return s_have_newest ? 1 : 0;
  }
  if (!written || tick <= s_newest_tick) {
    undo_update();
    return 0;
  }
  // The decoder reads records until it reaches the target length, so the unchanged tail needs one
  // too. If nothing changed, this single record keeps the whole image.
  if (s_update_at < s_newest_len) {
    start_record((u32)(s_newest_len - s_update_at));
    s_update_at = s_newest_len;
  }
  if (!keep_delta(s_newest_tick)) {
    // Without the delta the previous snapshot would be lost, so the overwritten bytes go back and
    // it stays the newest.
    undo_update();
    return 0;
  }
  s_newest_tick = tick;
  s_have_rebuilt = false;
  return 1;
}

const u8 *psx_rewind_store_rebuild(u32 tick, size_t *len) {
  if (len) *len = 0;
  if (!psx_rewind_store_has(tick)) return nullptr;
  // Works on a copy, so the newest image and the deltas are untouched if the load is later
  // refused.
  s_rebuilt.assign(s_newest, s_newest + s_newest_len);
  std::vector<u32> ticks;
  for (u32 i = 0; i < s_deltas->depth; i++)
    if (s_deltas->slots[i].used && s_deltas->slots[i].tick >= tick) ticks.push_back(s_deltas->slots[i].tick);
  // Newest first, as each delta needs the image just after it. With 45 as newest and deltas for 30
  // and 15, reaching 15 applies 30 and then 15; asking for 45 applies none.
  std::sort(ticks.rbegin(), ticks.rend());
  for (u32 t : ticks) {
    uint64_t size = 0;
    const u8 *d = zib_snap_ring_peek(s_deltas, t, &size);
    if (!d || !decode(d, (size_t)size, s_rebuilt)) return nullptr;
  }
  s_rebuilt_tick = tick;
  s_have_rebuilt = true;
  if (len) *len = s_rebuilt.size();
  return s_rebuilt.data();
}

int psx_rewind_store_cut_to(u32 tick) {
  // Only the image left by the last rebuild can become the newest, and a push or finished update
  // discards it.
  if (!s_have_rebuilt || s_rebuilt_tick != tick) return 0;
  // Room is secured before any delta is dropped, so running out of memory leaves the history
  // whole.
  if (!grow(s_newest, s_newest_cap, s_rebuilt.size())) return 0;
  zib_snap_ring_drop_after(s_deltas, tick);
  // The tick's own delta goes too, because that snapshot is now held whole.
  zib_snap_ring_drop_tick(s_deltas, tick);
  std::memcpy(s_newest, s_rebuilt.data(), s_rebuilt.size());
  s_newest_len = s_rebuilt.size();
  s_newest_tick = tick;
  s_have_rebuilt = false;
  return 1;
}

size_t psx_rewind_store_bytes(void) {
  // Counts buffer capacities, not the lengths in use, to show what is really allocated.
  size_t n = s_newest_cap + s_scratch_cap + s_rebuilt.capacity() + s_encoded.capacity();
  if (s_deltas)
    for (u32 i = 0; i < s_deltas->depth; i++)
      if (s_deltas->slots[i].used) n += (size_t)s_deltas->slots[i].size;
  return n;
}

}  // extern "C"
