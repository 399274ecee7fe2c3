// A small writer of CHD version 5 images for the reader's tests: codecs
// chdman cannot produce here (zstd, cdzs) and deliberately broken images
// (forward self references, metadata loops, truncation). Written from the
// format's public description: big-endian header, Huffman-coded map with
// CRC-16, CD hunks with an ECC bitmap and separate sector/sub-code planes.
#pragma once

#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "media/cd_sector.h"

namespace chd_test {

// 2352 bytes of raw sector followed by 96 of sub-code.
constexpr uint32_t kFrame = 2448;

// The order here is not the map's numbering: build() assigns the entry type, for example 4 for
// Stored and 5 for Self.
enum class Codec { Stored, Zlib, Zstd, CdZlib, CdZstd, Self };

struct Hunk {
  Codec codec = Codec::CdZlib;
  uint32_t self_of = 0;  // for Self: the hunk copied
};

// The CD codecs split a hunk into frames, so with them hunk_bytes must be a multiple of kFrame.
struct Spec {
  uint32_t hunk_bytes = kFrame * 8;
  std::vector<uint8_t> data;                                  // logical bytes, a whole number of hunks
  std::vector<Hunk> hunks;                                    // one per hunk; missing ones use CdZlib
  std::vector<std::pair<std::string, std::string>> metadata;  // tag, text
  bool metadata_loop = false;                                 // the last entry points back at the first
};

// Positions in the finished file, so that tests can damage a chosen place. There is one
// hunk_offset per hunk. A Self hunk stores nothing, and its value is where the next stored hunk
// begins.
struct Layout {
  uint64_t map_offset = 0;
  uint64_t data_offset = 0;
  std::vector<uint64_t> hunk_offset;
};

// Needs at least four characters. The uint8_t casts stop a negative char from spreading into the
// higher bytes: "zlib" gives 0x7A6C6962.
inline uint32_t tag(const std::string &s) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// Overwrites bytes that must already exist, filling from the last one backwards: x = 5 in four
// bytes gives 00 00 00 05. Bits that do not fit are dropped.
inline void put_be(std::vector<uint8_t> &v, std::size_t at, uint64_t x, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, x >>= 8) v[at + std::size_t(i)] = uint8_t(x);
}

inline void append_be(std::vector<uint8_t> &v, uint64_t x, int bytes) {
  v.resize(v.size() + std::size_t(bytes));
  put_be(v, v.size() - std::size_t(bytes), x, bytes);
}

// CRC-16 with start value 0xFFFF and polynomial 0x1021, highest bit first. The tests also use it
// as the reference for the reader's faster versions.
inline uint16_t crc16(const uint8_t *p, std::size_t n) {
  uint16_t c = 0xFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= uint16_t(p[i] << 8);
    for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? uint16_t((c << 1) ^ 0x1021) : uint16_t(c << 1);
  }
  return c;
}

inline std::vector<uint8_t> deflate_raw(const uint8_t *p, std::size_t n) {
  z_stream z{};
  // Negative window bits select raw deflate, without zlib's header and checksum trailer.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // With room for deflateBound, a single Z_FINISH call can complete the stream.
  std::vector<uint8_t> out(deflateBound(&z, uLong(n)) + 16);
  z.next_in = const_cast<Bytef *>(p);
  z.avail_in = uInt(n);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline std::vector<uint8_t> zstd(const uint8_t *p, std::size_t n) {
  std::vector<uint8_t> out(ZSTD_compressBound(n));
  out.resize(ZSTD_compress(out.data(), out.size(), p, n, 9));
  return out;
}

// CD hunk: strip sync and P/Q parity from frames whose parity checks out.
inline std::vector<uint8_t> cd_hunk(const uint8_t *hunk, uint32_t hunk_bytes, bool use_zstd) {
  const uint32_t frames = hunk_bytes / kFrame;
  // Sectors and sub-code are gathered into separate planes, each compressed as its own stream.
  std::vector<uint8_t> sectors(std::size_t(frames) * 2352), sub(std::size_t(frames) * 96);
  std::vector<uint8_t> out((frames + 7) / 8, 0);
  for (uint32_t f = 0; f < frames; ++f) {
    uint8_t *s = &sectors[std::size_t(f) * 2352];
    std::memcpy(s, hunk + std::size_t(f) * kFrame, 2352);
    std::memcpy(&sub[std::size_t(f) * 96], hunk + std::size_t(f) * kFrame + 2352, 96);
    // Parity is verified before anything is cleared. A frame that fails keeps all its bytes and a
    // zero bit, so the reader knows not to rebuild it.
    if (cd_sector_has_sync(s) && cd_sector_ecc_verify(s)) {
      // Lowest bit first: frame 10 is bit 2 of byte 1.
      out[f / 8] |= uint8_t(1u << (f % 8));
      std::memset(s, 0, 12);
      // P/Q parity runs from 0x81C to the sector's end, 276 bytes. Zeros compress well, and the
      // reader can compute the parity again.
      std::memset(s + 0x81C, 0, 2352 - 0x81C);
    }
  }
  const std::vector<uint8_t> base =
      use_zstd ? zstd(sectors.data(), sectors.size()) : deflate_raw(sectors.data(), sectors.size());
  const std::vector<uint8_t> subc = use_zstd ? zstd(sub.data(), sub.size()) : deflate_raw(sub.data(), sub.size());
  // Length of the sector stream, two bytes wide for the default 19584-byte hunk. The sub-code
  // stream takes the rest of the hunk and needs no length.
  append_be(out, base.size(), hunk_bytes < 65536 ? 2 : 3);
  out.insert(out.end(), base.begin(), base.end());
  out.insert(out.end(), subc.begin(), subc.end());
  return out;
}

class BitWriter {
 public:
  // Writes the highest of the given bits first and starts a zero byte after every eighth bit, so
  // the last byte is padded with zeros. Put(4, 4) twice gives 0x44.
  void Put(uint64_t v, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (n_ % 8 == 0) bytes_.push_back(0);
      if ((v >> i) & 1) bytes_.back() |= uint8_t(0x80 >> (n_ % 8));
      ++n_;
    }
  }
  const std::vector<uint8_t> &Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  std::size_t n_ = 0;
};

// Header, metadata chain, map, then hunk data.
inline std::vector<uint8_t> build(const Spec &spec, Layout *layout = nullptr) {
  const uint32_t hb = spec.hunk_bytes;
  const uint32_t count = uint32_t(spec.data.size() / hb);
  std::vector<uint8_t> file(124, 0);
  std::memcpy(file.data(), "MComprHD", 8);
  put_be(file, 8, 124, 4);
  put_be(file, 12, 5, 4);
  // Slot order matters: map types 0 to 3 select the codec by its position here and must match the
  // switch below.
  put_be(file, 16, tag("zlib"), 4);
  put_be(file, 20, tag("zstd"), 4);
  put_be(file, 24, tag("cdzl"), 4);
  put_be(file, 28, tag("cdzs"), 4);
  put_be(file, 32, spec.data.size(), 8);
  put_be(file, 56, hb, 4);
  put_be(file, 60, kFrame, 4);

  // With metadata present this is 124, right behind the header. Zero means there is none.
  const uint64_t meta_start = spec.metadata.empty() ? 0 : file.size();
  put_be(file, 48, meta_start, 8);
  for (std::size_t i = 0; i < spec.metadata.size(); ++i) {
    const std::string &text = spec.metadata[i].second;
    const std::size_t at = file.size();
    append_be(file, tag(spec.metadata[i].first), 4);
    append_be(file, 1, 1);
    // The length counts the terminating zero byte pushed below.
    append_be(file, text.size() + 1, 3);
    // Placeholder for the next link, patched once the text is in and the next entry's position is
    // known.
    append_be(file, 0, 8);
    file.insert(file.end(), text.begin(), text.end());
    file.push_back(0);
    const uint64_t next = i + 1 < spec.metadata.size() ? file.size() : (spec.metadata_loop ? meta_start : 0);
    put_be(file, at + 8, next, 8);
  }

  std::vector<std::vector<uint8_t>> blobs(count);
  std::vector<uint8_t> types(count);
  std::vector<uint16_t> crcs(count);
  for (uint32_t h = 0; h < count; ++h) {
    const Hunk k = h < spec.hunks.size() ? spec.hunks[h] : Hunk{};
    const uint8_t *src = spec.data.data() + std::size_t(h) * hb;
    // Taken over the uncompressed hunk, so the reader checks what it decoded.
    crcs[h] = crc16(src, hb);
    switch (k.codec) {
      case Codec::Stored:
        types[h] = 4;
        blobs[h].assign(src, src + hb);
        break;
      case Codec::Zlib:
        types[h] = 0;
        blobs[h] = deflate_raw(src, hb);
        break;
      case Codec::Zstd:
        types[h] = 1;
        blobs[h] = zstd(src, hb);
        break;
      case Codec::CdZlib:
        types[h] = 2;
        blobs[h] = cd_hunk(src, hb, false);
        break;
      case Codec::CdZstd:
        types[h] = 3;
        blobs[h] = cd_hunk(src, hb, true);
        break;
      case Codec::Self:
        types[h] = 5;
        break;
    }
  }

  // Map: every entry type as a 4-bit code (a complete tree of sixteen 4-bit codes), then the fields.
  BitWriter bits;
  // Sixteen code lengths of 4. With all lengths equal, a symbol's code is its own value, which is
  // why the types can be written directly.
  for (int i = 0; i < 16; ++i) bits.Put(4, 4);
  for (uint32_t h = 0; h < count; ++h) bits.Put(types[h], 4);
  // The expanded 12-byte entries are not written to the file. They are built to compute the map's
  // CRC-16.
  std::vector<uint8_t> raw(std::size_t(count) * 12, 0);
  Layout lay;
  // Data goes after the map, whose size depends only on the entries.
  for (uint32_t h = 0; h < count; ++h) {
    const Hunk k = h < spec.hunks.size() ? spec.hunks[h] : Hunk{};
    // Compressed hunks need a length and a CRC. A stored one is always hunk_bytes long and has the
    // CRC alone, and a self reference has just the number of the hunk copied.
    if (types[h] <= 3) {
      bits.Put(blobs[h].size(), 24);
      bits.Put(crcs[h], 16);
    } else if (types[h] == 4) {
      bits.Put(crcs[h], 16);
    } else {
      bits.Put(k.self_of, 24);
    }
  }
  const std::vector<uint8_t> &packed = bits.Bytes();
  lay.map_offset = file.size();
  lay.data_offset = lay.map_offset + 16 + packed.size();
  // Entries carry no offsets, so blobs must follow one another in hunk order without gaps, as the
  // last loop writes them.
  uint64_t cur = lay.data_offset;
  for (uint32_t h = 0; h < count; ++h) {
    const Hunk k = h < spec.hunks.size() ? spec.hunks[h] : Hunk{};
    uint8_t *r = &raw[std::size_t(h) * 12];
    r[0] = types[h];
    lay.hunk_offset.push_back(cur);
    if (types[h] <= 4) {
      std::vector<uint8_t> tmp(12);
      put_be(tmp, 1, types[h] == 4 ? hb : blobs[h].size(), 3);
      put_be(tmp, 4, cur, 6);
      put_be(tmp, 10, crcs[h], 2);
      std::memcpy(r + 1, &tmp[1], 11);
      cur += blobs[h].size();
    } else {
      std::vector<uint8_t> tmp(12);
      // For a self reference the offset field holds the hunk number, and length and CRC stay zero.
      put_be(tmp, 4, k.self_of, 6);
      std::memcpy(r + 1, &tmp[1], 11);
    }
  }
  put_be(file, 40, lay.map_offset, 8);
  append_be(file, packed.size(), 4);
  append_be(file, lay.data_offset, 6);
  append_be(file, crc16(raw.data(), raw.size()), 2);
  // Bit widths of the length and self fields, which must equal the 24 used in the Put calls above.
  append_be(file, 24, 1);
  append_be(file, 24, 1);
  append_be(file, 0, 1);
  append_be(file, 0, 1);
  file.insert(file.end(), packed.begin(), packed.end());
  for (const auto &b : blobs) file.insert(file.end(), b.begin(), b.end());
  if (layout) *layout = lay;
  return file;
}

}  // namespace chd_test
