// Reading images: the identity check, the section walk (lengths checked
// against each section's size before anything is allocated, unknown and
// repeated ids refused), inflation, every section's validation, and only
// then the apply.
#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/psx_scheduler.h"
#include "snapshots/savestate.h"
#include "snapshots/savestate_internal.h"
#include "snapshots/snap_cursor.h"
#include "util/psx_log.h"

namespace {

// Sizes the static arrays below; decode refuses a larger registry before it indexes them.
constexpr u32 kMaxSections = 64;
constexpr u32 kMaxCounted = 256;
constexpr u32 kIcacheId = PSX_STATE_ID_ICACHE;
constexpr u32 kModMemoryId = 17;
/* A versioned section may carry queued data beyond its present size (FIFOs,
   decode buffers); a fixed layout may not. */
constexpr size_t kQueuedSlack = 1u << 20;

/* The decoded sections, in registry order; module state so that they
   outlive a load, which leaves its frame by a long jump. */
std::vector<u8> s_inflated[kMaxSections];
std::vector<u8> s_live[kMaxSections];
// A blob may point into the caller's image, s_inflated or s_live, so an image with uncompressed
// sections must stay alive and unchanged as long as the blobs are used.
PsxStateBlob s_blobs[kMaxSections];
u32 s_blob_count;
std::vector<u8> s_file;

// Returns 0 so that a caller can fill in the reason and refuse in one statement; a long text is
// cut to the buffer.
__attribute__((format(printf, 2, 3))) int refuse(PsxError *reason, const char *fmt, ...) {
  if (reason) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(reason->text, sizeof reason->text, fmt, ap);
    va_end(ap);
  }
  return 0;
}

// An upper bound only; whether a shorter payload is acceptable is left to the section's
// validation.
size_t size_limit(const PsxStateSection *s) {
  const size_t now = psx_state_section_size(s);
  return s->version ? now + kQueuedSlack : now;
}

bool inflate_into(std::vector<u8> &dst, const u8 *src, size_t src_len, size_t want) {
  // At least one byte is kept so that data() is a real pointer even when `want` is 0.
  dst.resize(want ? want : 1);
  uLongf got = (uLongf)want;
  // A stream that yields fewer bytes than announced still ends with Z_OK, so the length is
  // compared too; one that yields more does not fit and fails.
  return uncompress(dst.data(), &got, src, (uLong)src_len) == Z_OK && got == want;
}

/* A section the image may leave out: the instruction-cache tags, the SPU's
   pending CD input and the timers' holds of older images (they keep their
   live value) and mod memory while none is in use (empty). */
bool fill_missing(u32 index, const PsxStateSection *s) {
  if (s->id == kModMemoryId && !boot_state_mod_memory_present()) {
    s_blobs[index] = PsxStateBlob{nullptr, 0};
    return true;
  }
  if (s->id != kIcacheId && s->id != PSX_STATE_ID_SPU_CD_INPUT && s->id != PSX_STATE_ID_TIMER_HOLD) return false;
  std::vector<u8> &live = s_live[index];
  live.resize(psx_state_section_size(s));
  // The live bytes take the missing section's place, so applying the blob writes back what the
  // machine already has.
  if (psx_state_section_save(s, live.data(), live.size()) != live.size()) return false;
  s_blobs[index] = PsxStateBlob{live.data(), live.size()};
  return true;
}

int decode(const u8 *buf, size_t len, u32 bios_checksum, u32 entry_pc, PsxError *reason) {
  // Cleared first, because the walk overwrites s_blobs and s_inflated: after a refusal
  // boot_state_decoded returns null, not a mix of two images.
  s_blob_count = 0;
  if (!boot_state_check_buffer(buf, len, bios_checksum, entry_pc, reason)) {
    if (reason && !reason->text[0]) psx_error_set(reason, "unknown");
    return 0;
  }
  BootStateHeader h{};
  boot_state_parse_header(buf, len, &h);
  const u32 registered = psx_state_section_count();
  if (registered > kMaxSections) return refuse(reason, "%u sections registered, %u at most", registered, kMaxSections);
  if (h.section_count < 1 || h.section_count > kMaxCounted) return refuse(reason, "section_count=%u", h.section_count);
  bool found[kMaxSections] = {};
  size_t at = BOOT_STATE_HEADER_BYTES;
  for (u32 k = 0; k < h.section_count; k++) {
    // `at` never passes `len`, as the header size was checked and each advance below is tested
    // first, so this difference cannot wrap.
    if (len - at < BOOT_STATE_SECTION_HEADER_BYTES)
      return refuse(reason, "truncated: section %u of %u has no header", k + 1, h.section_count);
    SnapReader r = snap_reader(buf + at, BOOT_STATE_SECTION_HEADER_BYTES);
    const u32 id = snap_get_u32(&r), compressed = snap_get_u32(&r);
    const u64 length = snap_get_u64(&r);
    at += BOOT_STATE_SECTION_HEADER_BYTES;
    u32 index = 0;
    while (index < registered && psx_state_section_at(index)->id != id) index++;
    if (index == registered) return refuse(reason, "section %u: unknown id", id);
    const PsxStateSection *s = psx_state_section_at(index);
    // Refusing repeats and unknown ids also means that a count above the number of registered
    // sections cannot pass, though kMaxCounted lets it start.
    if (found[index]) return refuse(reason, "section %u (%s): repeated", id, s->name);
    found[index] = true;
    // Compared with what remains rather than added to `at`, since a 64-bit length near the maximum
    // would wrap the sum.
    if (length > len - at)
      return refuse(reason, "section %u (%s): truncated, %llu bytes announced", id, s->name,
                    (unsigned long long)length);
    const u8 *payload = buf + at;
    at += (size_t)length;
    const size_t limit = size_limit(s);
    if (compressed == 0) {
      if (length > limit)
        return refuse(reason, "section %u (%s): length %llu over its size %zu", id, s->name, (unsigned long long)length,
                      limit);
      s_blobs[index] = PsxStateBlob{payload, (size_t)length};
      continue;
    }
    if (compressed != 1) return refuse(reason, "section %u (%s): compressed=%u", id, s->name, compressed);
    if (length < 4) return refuse(reason, "section %u (%s): truncated compressed payload", id, s->name);
    SnapReader pr = snap_reader(payload, 4);
    // The first four payload bytes give the inflated length: a payload of 104 bytes is this word
    // and a 100-byte stream. It is checked against the limit before inflate_into allocates.
    const u32 want = snap_get_u32(&pr);
    if (want > limit) return refuse(reason, "section %u (%s): length %u over its size %zu", id, s->name, want, limit);
    if (!inflate_into(s_inflated[index], payload + 4, (size_t)length - 4, want))
      return refuse(reason, "section %u (%s): does not inflate to %u bytes", id, s->name, want);
    s_blobs[index] = PsxStateBlob{s_inflated[index].data(), want};
  }
  if (at != len)  // a second image or anything else appended: not what was saved
    return refuse(reason, "%zu bytes after the last of %u sections", len - at, h.section_count);
  // Absences are settled only after the walk, because the image may hold its sections in any
  // order; `found` is indexed by registry position.
  for (u32 i = 0; i < registered; i++) {
    const PsxStateSection *s = psx_state_section_at(i);
    if (!found[i] && !fill_missing(i, s)) return refuse(reason, "section %u (%s) missing", s->id, s->name);
  }
  for (u32 i = 0; i < registered; i++)
    if (!psx_state_section_validate(psx_state_section_at(i), s_blobs[i].data, s_blobs[i].len, reason)) return 0;
  // Publishes the blobs; the returns above leave the count at 0.
  s_blob_count = registered;
  return 1;
}

int apply(const void *buf, size_t len, u32 bios_checksum, u32 entry_pc, CPUState *cpu, PsxError *reason) {
  if (!decode(static_cast<const u8 *>(buf), len, bios_checksum, entry_pc, reason)) return 0;
  if (!psx_state_apply_validated(cpu, s_blobs, s_blob_count, reason)) return 0;
  // Follows the apply because the mirrors must match what the machine now holds: the next raw
  // image copies only the rows changed since then and takes the others from the mirror.
  for (u32 i = 0; i < s_blob_count; i++)
    if (const PsxStateRows *rows = psx_state_rows_for(psx_state_section_at(i)->id))
      boot_state_rows_loaded(rows, s_blobs[i].data, s_blobs[i].len);
  return 1;
}

}  // namespace

extern "C" {

int boot_state_decode(const void *buf, size_t len, u32 bios_checksum, u32 entry_pc, PsxError *reason) {
  return decode(static_cast<const u8 *>(buf), len, bios_checksum, entry_pc, reason);
}

const PsxStateBlob *boot_state_decoded(u32 *count) {
  if (count) *count = s_blob_count;
  return s_blob_count ? s_blobs : nullptr;
}

int boot_state_apply_buffer(const void *buf, size_t len, u32 bios_checksum, u32 entry_pc, CPUState *cpu,
                            PsxError *reason) {
  return apply(buf, len, bios_checksum, entry_pc, cpu, reason);
}

int boot_state_load_buffer(const void *buf, size_t len, u32 bios_checksum, u32 entry_pc, CPUState *cpu) {
  PsxError reason{};
  if (!apply(buf, len, bios_checksum, entry_pc, cpu, &reason)) {
    psx_log(PSX_LOG_INFO, "boot_state: reject — %s\n", reason.text[0] ? reason.text : "unknown");
    return 0;
  }
  // Does not return, and the jump runs no destructors: keep objects that own memory or files out
  // of this frame and out of boot_state_load's.
  psx_scheduler_resume_at(cpu->pc);
}

int boot_state_load(const char *path, u32 bios_checksum, u32 entry_pc, CPUState *cpu) {
  std::FILE *f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    psx_log(PSX_LOG_ERROR, "boot_state: reject — missing %s\n", path ? path : "(null)");
    return 0;
  }
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  // A failed seek or ftell leaves -1, which the lower bound refuses before the size reaches
  // resize.
  if (size < (long)BOOT_STATE_HEADER_BYTES || size > (long)BOOT_STATE_MAX_BYTES) {
    psx_log(PSX_LOG_INFO, "boot_state: reject — bad size %ld for %s\n", size, path);
    std::fclose(f);
    return 0;
  }
  /* Module state: the sections read in place must outlive the load. */
  s_file.resize((size_t)size);
  const bool read = std::fseek(f, 0, SEEK_SET) == 0 && std::fread(s_file.data(), 1, s_file.size(), f) == s_file.size();
  // Closed before the load, because a successful one does not come back here.
  std::fclose(f);
  if (!read) {
    psx_log(PSX_LOG_ERROR, "boot_state: reject — cannot read %s\n", path);
    return 0;
  }
  return boot_state_load_buffer(s_file.data(), s_file.size(), bios_checksum, entry_pc, cpu);
}

}  // extern "C"
