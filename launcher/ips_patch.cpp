/*
 * Builds a patched copy of a source image in a newly allocated buffer. rom_patch_apply looks at
 * the signature and sends BPS to bps_apply and the rest to ips_apply. Both walk the patch front to
 * back and check a length against the bytes left before using it. The out pointers are written
 * only on success, and a failure after the allocation goes through the fail label, which frees the
 * buffer. BPS ties a patch to one source by size and CRC-32, while IPS applies to whatever source
 * it is given.
 */
#include "launcher/ips_patch.h"

#include <cstdlib>
#include <cstring>

#include "launcher/launcher_checksums.h"

namespace {

// Big-endian; n must stay at 4 or below to fit the result. Bytes 01 02 03 give 66051.
uint32_t be(const uint8_t *p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; i++) v = v << 8 | p[i];
  return v;
}

uint32_t le32(const uint8_t *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

bool starts(const uint8_t *p, size_t n, const char *text) {
  const size_t k = std::strlen(text);
  return n >= k && std::memcmp(p, text, k) == 0;
}

// pos never passes end, so footer bytes are not read as numbers and footer - pos cannot wrap.
struct Reader {
  const uint8_t *p;
  size_t pos, end;  // end: the footer's start
  // Seven bits per byte, lowest first, with the high bit on the last byte. Each continuation also
  // adds the new weight: 7F 80 is 127 + 128 + 0 = 255. Fails at the end of the data, on overflow,
  // or after ten bytes without a high bit.
  bool number(uint64_t *out) {
    uint64_t value = 0, weight = 1;
    for (int i = 0; i < 10; i++) {
      if (pos >= end) return false;
      const uint8_t b = p[pos++];
      const uint64_t part = (uint64_t)(b & 0x7F);
      if (part && weight > UINT64_MAX / part) return false;
      if (value > UINT64_MAX - part * weight) return false;
      value += part * weight;
      if (b & 0x80) {
        *out = value;
        return true;
      }
      if (weight > UINT64_MAX / 128) return false;
      weight *= 128;
      if (value > UINT64_MAX - weight) return false;
      value += weight;
    }
    return false;
  }
};

}  // namespace

extern "C" int ips_detect_format(const uint8_t *patch, size_t length) {
  if (!patch || length < 4) return ROM_PATCH_NONE;
  if (length >= 5 && starts(patch, length, "PATCH")) return ROM_PATCH_IPS;
  if (length >= 5 && starts(patch, length, "IPS32")) return ROM_PATCH_IPS32;
  if (starts(patch, length, "BPS1")) return ROM_PATCH_BPS;
  return ROM_PATCH_NONE;
}

extern "C" int ips_apply(const uint8_t *src, size_t src_len, const uint8_t *patch, size_t patch_len, uint8_t **out,
                         size_t *out_len) {
  if (!out || !out_len || (!src && src_len) || !patch || patch_len <= 5) return 0;
  const bool wide = starts(patch, patch_len, "IPS32");
  if (!wide && !starts(patch, patch_len, "PATCH")) return 0;
  const int off_bytes = wide ? 4 : 3;
  const char *marker = wide ? "EEOF" : "EOF";
  // The shortest patch is the signature and the marker: 5 + 3 or 5 + 4 bytes.
  if (patch_len < (wide ? 9u : 8u) || src_len > ROM_PATCH_MAX_RESULT) return 0;
  // The capacity must not start at 0, or the doubling below would never end.
  size_t cap = src_len ? src_len : 4096, len = src_len;
  uint8_t *buf = (uint8_t *)std::malloc(cap);
  if (!buf) return 0;
  if (src_len) std::memcpy(buf, src, src_len);
  size_t pos = 5;
  while (patch_len - pos >= (size_t)off_bytes) {
    // The marker is as long as an offset, so it has to be tested before the bytes are read as one.
    if (starts(patch + pos, patch_len - pos, marker)) break;
    const size_t offset = be(patch + pos, off_bytes);
    pos += off_bytes;
    if (patch_len - pos < 2) goto fail;
    size_t size = be(patch + pos, 2);
    pos += 2;
    bool run = false;
    uint8_t fill = 0;
    // Size 0 announces a run: a two-byte count and one fill byte. 00 00 00 10 FF writes sixteen FF
    // bytes.
    if (size == 0) {
      if (patch_len - pos < 3) goto fail;
      size = be(patch + pos, 2);
      fill = patch[pos + 2];
      pos += 3;
      run = true;
    } else if (patch_len - pos < size) {
      goto fail;
    }
    const size_t end = offset + size;
    if (end > ROM_PATCH_MAX_RESULT) goto fail;  // a 4-byte offset must not force a huge buffer
    if (end > cap) {
      size_t grown = cap;
      while (grown < end) grown *= 2;
      // A failed realloc leaves the old block in buf, which fail then frees.
      uint8_t *bigger = (uint8_t *)std::realloc(buf, grown);
      if (!bigger) goto fail;
      buf = bigger;
      cap = grown;
    }
    if (end > len) {
      // A record may start past the current end; the gap must read as zeros, not as leftover heap
      // bytes.
      std::memset(buf + len, 0, end - len);
      len = end;
    }
    if (run) {
      std::memset(buf + offset, fill, size);
    } else {
      std::memcpy(buf + offset, patch + pos, size);
      pos += size;
    }
  }
  *out = buf;
  *out_len = len;
  return 1;
fail:
  std::free(buf);
  return 0;
}

extern "C" int bps_apply(const uint8_t *src, size_t src_len, const uint8_t *patch, size_t patch_len, uint8_t **out,
                         size_t *out_len) {
  if (!out || !out_len || (!src && src_len) || !patch || patch_len <= 18 || !starts(patch, patch_len, "BPS1"))
    return 0;
  const size_t footer = patch_len - 12;
  const uint32_t src_crc = le32(patch + footer), dst_crc = le32(patch + footer + 4),
                 patch_crc = le32(patch + footer + 8);
  // The patch's own CRC covers everything before it, including the other two CRCs.
  if (pelmoraui_crc32_compute(patch, patch_len - 4) != patch_crc) return 0;
  if (pelmoraui_crc32_compute(src, src_len) != src_crc) return 0;
  Reader r{patch, 4, footer};
  uint64_t source_size = 0, target_size = 0, meta = 0;
  if (!r.number(&source_size) || !r.number(&target_size) || !r.number(&meta)) return 0;
  if (source_size != src_len || target_size > ROM_PATCH_MAX_RESULT || meta > footer - r.pos) return 0;
  r.pos += meta;
  uint8_t *dst = (uint8_t *)std::malloc(target_size ? target_size : 1);
  if (!dst) return 0;
  size_t o = 0;
  uint64_t src_cursor = 0, dst_cursor = 0;
  while (o < target_size) {
    uint64_t action = 0;
    if (!r.number(&action)) goto fail;
    // The low two bits pick the command, the rest is the length less one: 13 means command 1 with
    // 4 bytes.
    const uint64_t length = (action >> 2) + 1;
    const int cmd = (int)(action & 3);
    if (length > target_size - o) goto fail;
    if (cmd == 0) {
      if (o + length > src_len) goto fail;
      std::memcpy(dst + o, src + o, length);
      o += length;
    } else if (cmd == 1) {
      if (length > footer - r.pos) goto fail;
      std::memcpy(dst + o, patch + r.pos, length);
      r.pos += length;
      o += length;
    } else {
      uint64_t rel = 0;
      if (!r.number(&rel)) goto fail;
      // Each cursor keeps its place between commands, so the distance is relative to where its
      // last copy ended.
      uint64_t &cursor = cmd == 2 ? src_cursor : dst_cursor;
      const uint64_t dist = rel >> 1;
      // The lowest bit is the sign: 7 moves back 3, 6 moves forward 3.
      if (rel & 1) {
        if (dist > cursor) goto fail;
        cursor -= dist;
      } else {
        if (cursor > UINT64_MAX - dist) goto fail;
        cursor += dist;
      }
      // Must go byte by byte: a target copy may read bytes it has just written. With o = 1 and
      // cursor 0, length 3 repeats the first byte three times.
      for (uint64_t i = 0; i < length; i++) {
        if (cmd == 2) {
          if (cursor >= src_len) goto fail;
          dst[o++] = src[cursor++];
        } else {
          if (cursor >= o) goto fail;
          dst[o] = dst[cursor++];
          o++;
        }
      }
    }
  }
  // Success needs the commands to end exactly at the footer and the result to match its CRC.
  if (r.pos != footer || pelmoraui_crc32_compute(dst, target_size) != dst_crc) goto fail;
  *out = dst;
  *out_len = target_size;
  return 1;
fail:
  std::free(dst);
  return 0;
}

extern "C" int rom_patch_apply(const uint8_t *src, size_t src_len, const uint8_t *patch, size_t patch_len,
                               uint8_t **out, size_t *out_len) {
  if (ips_detect_format(patch, patch_len) == ROM_PATCH_BPS) return bps_apply(src, src_len, patch, patch_len, out, out_len);
  return ips_apply(src, src_len, patch, patch_len, out, out_len);
}
