/*
 * Opens a CHD image, checks its structure up front and then serves decoded hunks by number and
 * metadata by tag and index. Open reads the header, loads the map into map_, resolves and bounds
 * its entries, verifies the metadata digest and prepares the codecs, in an order where later steps
 * use fields set by earlier ones. ReadHunk then needs one map lookup, a read, a decode where the
 * entry is compressed, and a CRC comparison where the entry has one. Failures leave their message
 * in error_. compressed_ and the codec contexts are shared by all reads, so reads on one object
 * must not overlap.
 */
#include "media/chd_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "media/chd_crc16.h"
#include "media/chd_huffman.h"
#include "media/chd_sha1.h"
#include "media/disc_file_opens.h"

namespace PS1 {

namespace {

constexpr uint32_t kHeaderBytes = 124;
// These limits bound what a damaged header or metadata chain can make the code allocate or walk:
// 16 MiB a hunk, 4,194,304 hunks, 4,096 metadata entries of up to 1 MiB.
constexpr uint32_t kMaxHunkBytes = 16u << 20;
constexpr uint32_t kMaxHunks = 1u << 22;
constexpr uint32_t kMaxMetaEntries = 4096;
constexpr uint32_t kMaxMetaBytes = 1u << 20;
constexpr uint8_t kMetaChecksummed = 0x01;  // metadata flag: the entry counts in the header's overall SHA-1

// Values 0 to 3 index compressors_. The run codes 7 and 8 and the short forms 9 to 13 occur only
// while the map is decoded; once CheckEntries has passed, map_ holds just 0 to 4 and kZeros.
// kZeros lies above the 16 possible map codes, so it cannot clash with one.
enum : uint8_t {
  kCodec0 = 0,
  kCodec3 = 3,
  kStored = 4,
  kSelf = 5,
  kParent = 6,
  kRleSmall = 7,
  kRleLarge = 8,
  kSelf0 = 9,
  kSelf1 = 10,
  kParentSelf = 11,
  kParent0 = 12,
  kParent1 = 13,
  kZeros = 0x20,  // after decoding: a hunk that was never written and reads as zeros
};

// Reads up to 8 bytes, highest first: 01 02 03 gives 0x010203.
uint64_t be(const uint8_t *p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

// Fills from the last byte backwards and drops bits that do not fit: 0x1234 in 3 bytes becomes 00
// 12 34.
void put_be(uint8_t *p, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) p[i] = uint8_t(v);
}

}  // namespace

ChdFile::~ChdFile() {
  Close();
}

// Can be called repeatedly, since fd_ is set to -1. path_ and error_ are left alone, so the reason
// for a failed Open can still be read afterwards.
void ChdFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  map_.clear();
  map_.shrink_to_fit();
  compressed_.clear();
  compressed_.shrink_to_fit();
  hunk_bytes_ = unit_bytes_ = 0;
  hunk_count_ = 0;
  logical_bytes_ = 0;
}

// Returns false in every case, so that callers can write "return Fail(...)"; a later failure
// replaces the message of an earlier one.
bool ChdFile::Fail(const std::string &what) {
  error_ = path_ + ": " + what;
  return false;
}

bool ChdFile::ReadAt(uint64_t offset, void *dst, std::size_t length) {
  // Written with a subtraction because offset + length could wrap for an offset taken from a
  // damaged image.
  if (offset > file_size_ || length > file_size_ - offset) return false;
  uint8_t *out = static_cast<uint8_t *>(dst);
  while (length > 0) {
    // pread may deliver fewer bytes than asked, so the loop goes on from where it stopped. A
    // result of 0, as when the file has shrunk since Open, fails instead of looping for ever.
    const ssize_t n = ::pread(fd_, out, length, off_t(offset));
    if (n <= 0) return false;
    out += n;
    offset += uint64_t(n);
    length -= std::size_t(n);
  }
  return true;
}

bool ChdFile::Open(const std::string &path) {
  Close();
  path_ = path;
  error_.clear();
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before fstat could turn it away.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  disc_file_opens_note();
  if (fd_ < 0) return Fail("cannot be opened");
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return Fail("is not a regular file");
  }
  // ReadAt checks against file_size_, so this has to be set before the header is read.
  file_size_ = uint64_t(st.st_size);
  // An empty first codec slot marks an uncompressed image, whose map has a different layout.
  if (!ReadHeader() || !(compressors_[0] == 0 ? ReadRawMap() : ReadCompressedMap()) || !CheckEntries() ||
      !CheckMetadata() || !codecs_.Init(hunk_bytes_, compressors_, &error_)) {
    // codecs_.Init reports without the path, while Fail has already put it in front; the test
    // avoids having it twice.
    if (error_.find(path_) != 0) error_ = path_ + ": " + error_;
    Close();
    return false;
  }
  return true;
}

// Header (big-endian): "MComprHD", length, version, four codecs, logical
// bytes, map offset, metadata offset, hunk bytes, unit bytes, SHA-1 of the
// data, SHA-1 of data and metadata, parent SHA-1.
bool ChdFile::ReadHeader() {
  uint8_t h[kHeaderBytes];
  // Only 16 bytes are read at first, enough for signature and version, so that a foreign or older
  // file gets a fitting message rather than one about a truncated header.
  if (!ReadAt(0, h, 16) || std::memcmp(h, "MComprHD", 8) != 0) return Fail("is not a CHD image (no MComprHD header)");
  const uint32_t version = uint32_t(be(h + 12, 4));
  if (version != 5) return Fail("is a CHD of version " + std::to_string(version) + "; only version 5 is supported");
  if (be(h + 8, 4) != kHeaderBytes || !ReadAt(0, h, kHeaderBytes)) return Fail("has a truncated CHD header");
  for (int i = 0; i < 4; ++i) compressors_[i] = uint32_t(be(h + 16 + 4 * i, 4));
  logical_bytes_ = be(h + 32, 8);
  map_offset_ = be(h + 40, 8);
  meta_offset_ = be(h + 48, 8);
  hunk_bytes_ = uint32_t(be(h + 56, 4));
  unit_bytes_ = uint32_t(be(h + 60, 4));
  std::memcpy(raw_sha1_, h + 64, 20);
  std::memcpy(overall_sha1_, h + 84, 20);
  if (std::any_of(h + 104, h + 124, [](uint8_t b) { return b != 0; }))
    return Fail("needs a parent CHD, which is not supported");
  if (hunk_bytes_ == 0 || hunk_bytes_ > kMaxHunkBytes) return Fail("has an invalid hunk size");
  if (unit_bytes_ == 0 || unit_bytes_ > hunk_bytes_) return Fail("has an invalid unit size");
  // A flipped bit in these sizes leaves every hunk readable but the image
  // the wrong length: whole units are what chdman writes.
  if (hunk_bytes_ % unit_bytes_ != 0) return Fail("has a hunk size that is not a whole number of units");
  if (logical_bytes_ % unit_bytes_ != 0) return Fail("has a logical size that is not a whole number of units");
  for (int i = 0; i < 4; ++i)
    if (compressors_[i] != 0 && !ChdCodecs::Known(compressors_[i]))
      return Fail("names the unknown codec \"" + ChdCodecs::Name(compressors_[i]) + "\" in its header");
  // Rounds up, as the last hunk may be partly used: 24,480 bytes in hunks of 19,584 make 2 hunks.
  // A logical size of 0 gives no hunks and is refused below.
  hunk_count_ = (logical_bytes_ + hunk_bytes_ - 1) / hunk_bytes_;
  if (hunk_count_ == 0 || hunk_count_ > kMaxHunks) return Fail("has an invalid logical size");
  return true;
}

// Uncompressed map: one 32-bit hunk position (in hunk units) per hunk; 0 is a hunk never written.
bool ChdFile::ReadRawMap() {
  const uint64_t bytes = hunk_count_ * 4;
  // Checked before the vector is allocated, so a count the file cannot back costs no memory.
  if (map_offset_ > file_size_ || bytes > file_size_ - map_offset_)
    return Fail("has a hunk map that runs past the end of the file");
  std::vector<uint8_t> raw(bytes);
  if (!ReadAt(map_offset_, raw.data(), bytes)) return Fail("has a hunk map that cannot be read");
  map_.assign(std::size_t(hunk_count_), MapEntry{});
  for (std::size_t i = 0; i < map_.size(); ++i) {
    // Positions count whole hunks: 3 with 4,096-byte hunks is file offset 12,288. The product is
    // formed in 64 bits, since a 32-bit position times the hunk size can exceed 32 bits.
    const uint64_t at = be(&raw[i * 4], 4) * hunk_bytes_;
    map_[i].type = at ? kStored : kZeros;
    map_[i].offset = at;
    map_[i].length = hunk_bytes_;
  }
  return true;
}

// Compressed map: a 16-byte header (length, first data offset, CRC-16 of the
// decoded map, bit widths), then a Huffman-coded list of entry types with
// run lengths, followed by each entry's length, offset or CRC in plain bits.
bool ChdFile::ReadCompressedMap() {
  uint8_t h[16];
  if (!ReadAt(map_offset_, h, 16)) return Fail("has a hunk map that runs past the end of the file");
  const uint32_t map_bytes = uint32_t(be(h, 4));
  uint64_t cur = be(h + 4, 6);
  const uint16_t map_crc = uint16_t(be(h + 10, 2));
  const int length_bits = h[12], self_bits = h[13], parent_bits = h[14];
  if (length_bits > 32 || self_bits > 32 || parent_bits > 64) return Fail("has a corrupt hunk map header");
  // Each code covers at most 273 hunks, so a short map cannot describe many.
  if (hunk_count_ > uint64_t(map_bytes) * 8 * 273) return Fail("has a hunk map too short for its hunk count");
  // Reading the 16 header bytes succeeded, so map_offset_ + 16 lies within the file and this
  // subtraction cannot wrap.
  if (map_bytes > file_size_ - map_offset_ - 16) return Fail("has a hunk map that runs past the end of the file");
  std::vector<uint8_t> packed(map_bytes);
  if (!ReadAt(map_offset_ + 16, packed.data(), map_bytes)) return Fail("has a hunk map that cannot be read");
  map_.assign(std::size_t(hunk_count_), MapEntry{});

  ChdBitReader bits(packed.data(), packed.size());
  ChdHuffman tree(16, 8);
  if (!tree.ImportTreeRle(bits)) return Fail("has a corrupt hunk map (bad code tree)");
  uint8_t last = 0;
  uint32_t repeat = 0;
  // First pass: the types of all hunks come before any of their fields in the bit stream, so they
  // are decoded on their own. A run code ahead of any plain type repeats type 0.
  for (MapEntry &e : map_) {
    if (repeat > 0) {
      e.type = last;
      --repeat;
      continue;
    }
    const uint32_t v = tree.DecodeOne(bits);
    if (v == kRleSmall) {
      e.type = last;
      // The hunk at which the run code stands takes the type as well: a following 3 means 5
      // further hunks, 6 in all.
      repeat = 2 + tree.DecodeOne(bits);
    } else if (v == kRleLarge) {
      e.type = last;
      // Two more codes give the high and the low four bits: 1 and then 2 mean 18 + 16 + 2 = 36
      // further hunks. The largest pair, 15 and 15, gives 273.
      repeat = 2 + 16 + (tree.DecodeOne(bits) << 4);
      repeat += tree.DecodeOne(bits);
    } else if (v < 16) {
      e.type = last = uint8_t(v);
    } else {
      return Fail("has a corrupt hunk map (bad code)");
    }
  }

  // Second pass: fills in the fields and rebuilds each entry as a 12-byte record (type, 3-byte
  // length, 6-byte offset, 2-byte CRC), the form over which the map's checksum is taken.
  std::vector<uint8_t> raw(map_.size() * 12);
  uint64_t last_self = 0;
  for (std::size_t i = 0; i < map_.size(); ++i) {
    MapEntry &e = map_[i];
    // Offsets are not stored, because hunk data lies in map order: with cur at 1,000 and lengths
    // 300 and 200, the entries start at 1,000 and 1,300 and cur ends at 1,500. Self references
    // leave cur alone.
    uint64_t offset = cur;
    uint32_t length = 0;
    uint16_t crc = 0;
    switch (e.type) {
      case 0:
      case 1:
      case 2:
      case 3:
        length = bits.Read(length_bits);
        cur += length;
        crc = uint16_t(bits.Read(16));
        break;
      case kStored:
        length = hunk_bytes_;
        cur += length;
        crc = uint16_t(bits.Read(16));
        break;
      case kSelf:
        // For a self reference the offset is a hunk number, not a file position.
        last_self = offset = bits.Read(self_bits);
        break;
      case kSelf1:
        // After a reference to hunk 7, kSelf1 means hunk 8, and a kSelf0 behind it means hunk 8
        // again. Both are rewritten to kSelf before the record is built, so the checksum sees the
        // plain type.
        ++last_self;
        [[fallthrough]];
      case kSelf0:
        e.type = kSelf;
        offset = last_self;
        break;
      case kParent:
      case kParentSelf:
      case kParent0:
      case kParent1:
        return Fail("refers to a parent CHD, which is not supported");
      default:
        return Fail("has a corrupt hunk map (entry type " + std::to_string(e.type) + ")");
    }
    e.offset = offset;
    e.length = length;
    e.crc = crc;
    // A self reference has no CRC of its own; CheckEntries later replaces the entry with its
    // source, CRC and flag included.
    e.check_crc = e.type != kSelf;
    uint8_t *r = &raw[i * 12];
    r[0] = e.type;
    put_be(r + 1, length, 3);
    put_be(r + 4, offset, 6);
    put_be(r + 10, crc, 2);
  }
  if (bits.Overflow()) return Fail("has a truncated hunk map");
  if (chd_crc16(raw.data(), raw.size()) != map_crc) return Fail("has a hunk map whose checksum does not match");
  return true;
}

// Bounds every entry by the file and resolves self references, which may
// only point at earlier hunks, to the entry they copy (so reads never recurse).
bool ChdFile::CheckEntries() {
  uint32_t largest = 0;
  for (std::size_t i = 0; i < map_.size(); ++i) {
    MapEntry &e = map_[i];
    if (e.type == kSelf) {
      if (e.offset >= i) return Fail("has hunk " + std::to_string(i) + " copying a hunk that is not before it");
      // Walking upwards means the source is already resolved and checked. If hunk 5 copies 3 and 3
      // copies 1, entry 3 has become entry 1 by the time 5 is reached.
      e = map_[std::size_t(e.offset)];
      continue;
    }
    if (e.type <= kCodec3) {
      if (compressors_[e.type] == 0) return Fail("has hunk " + std::to_string(i) + " using an unset codec slot");
      if (!ChdCodecs::Known(compressors_[e.type]))
        return Fail("uses the unsupported codec \"" + ChdCodecs::Name(compressors_[e.type]) + "\"");
      if (e.length == 0 || e.length > 2 * uint64_t(hunk_bytes_))
        return Fail("has hunk " + std::to_string(i) + " with an invalid compressed length");
      largest = std::max(largest, e.length);
    }
    // kZeros is above kStored and so is exempt: such a hunk has no data in the file.
    if (e.type <= kStored && (e.offset > file_size_ || e.length > file_size_ - e.offset))
      return Fail("has hunk " + std::to_string(i) + " lying outside the file (truncated image?)");
  }
  // Sized for the largest compressed hunk, so ReadHunk can read any entry without growing the
  // buffer.
  compressed_.assign(largest, 0);
  return true;
}

// dest must have room for hunk_bytes_ bytes, also for the last hunk. On failure its contents are
// not to be used.
bool ChdFile::ReadHunk(uint32_t hunk, uint8_t *dest) {
  if (fd_ < 0 || hunk >= map_.size()) return Fail("hunk " + std::to_string(hunk) + " is out of range");
  const MapEntry &e = map_[hunk];
  if (e.type == kZeros) {
    std::memset(dest, 0, hunk_bytes_);
    return true;
  }
  if (e.type == kStored) {
    if (!ReadAt(e.offset, dest, hunk_bytes_)) return Fail("hunk " + std::to_string(hunk) + " cannot be read");
  } else {
    if (!ReadAt(e.offset, compressed_.data(), e.length))
      return Fail("hunk " + std::to_string(hunk) + " cannot be read");
    std::string why;
    if (!codecs_.Decompress(compressors_[e.type], compressed_.data(), e.length, dest, &why))
      return Fail("hunk " + std::to_string(hunk) + " does not decompress (" + why + ")");
  }
  // The CRC is taken over the decoded bytes, so it catches a wrong decode as well as damaged
  // input.
  if (e.check_crc && chd_crc16(dest, hunk_bytes_) != e.crc)
    return Fail("hunk " + std::to_string(hunk) + " fails its CRC-16 check (corrupt data)");
  return true;
}

// Metadata entry: tag, flags, 24-bit length, offset of the next entry (0 ends the chain), data.
int ChdFile::WalkMetadata(const std::function<bool(const MetaEntry &)> &visit) {
  const auto damaged = [this](const char *what) {
    Fail(what);
    return 1;
  };
  uint64_t at = meta_offset_;
  std::set<uint64_t> visited;
  while (at != 0) {
    uint8_t h[16];
    // The set catches a chain that returns to an earlier entry; the count stops a very long one
    // that never repeats.
    if (visited.size() >= kMaxMetaEntries) return damaged("has a metadata chain that does not end");
    if (!visited.insert(at).second) return damaged("has a metadata chain that loops back on itself (does not end)");
    if (at < kHeaderBytes) return damaged("has a metadata entry that points back into the CHD header");
    if (!ReadAt(at, h, 16)) return damaged("has a metadata entry outside the file");
    const MetaEntry e{uint32_t(be(h, 4)), h[4], uint32_t(be(h + 5, 3)), at + 16};
    if (e.length > kMaxMetaBytes || e.data + e.length > file_size_)
      return damaged("has a metadata entry outside the file");
    if (!visit(e)) return 0;
    at = be(h + 8, 8);
  }
  return kMetadataNotFound;
}

int ChdFile::GetMetadata(uint32_t tag, uint32_t index, char *text, std::size_t capacity, std::size_t *length) {
  uint32_t seen = 0;
  bool read_ok = true;
  const int rc = WalkMetadata([&](const MetaEntry &e) {
    // seen advances only for entries with the wanted tag, so index 1 is the second entry of that
    // tag, whatever lies between them.
    if (e.tag != tag || seen++ != index) return true;
    // One byte is kept for the terminator, while length reports the full size so that a caller can
    // notice a cut: 40 bytes into a capacity of 16 give 15 characters and a length of 40. With
    // capacity 0, text is not touched.
    const std::size_t n = capacity ? std::min<std::size_t>(e.length, capacity - 1) : 0;
    if (n && !ReadAt(e.data, text, n)) read_ok = false;
    if (capacity) text[n] = '\0';
    if (length) *length = e.length;
    return false;
  });
  // A failed read also stops the walk with result 0, so it has to be told apart before rc is
  // returned.
  if (!read_ok) {
    Fail("has a metadata entry outside the file");
    return 1;
  }
  return rc;
}

// The header's overall SHA-1 covers the data's SHA-1 and, sorted, the tag and
// SHA-1 of each checksummed metadata entry: a cut or unlinked track entry
// shows. An image that records no digest (all zero) has nothing to compare.
bool ChdFile::CheckMetadata() {
  if (std::all_of(overall_sha1_, overall_sha1_ + 20, [](uint8_t b) { return b == 0; })) return true;
  std::vector<std::array<uint8_t, 24>> hashes;
  std::vector<uint8_t> data;
  bool read_ok = true;
  const int rc = WalkMetadata([&](const MetaEntry &e) {
    if (!(e.flags & kMetaChecksummed)) return true;
    data.resize(e.length);
    if (!ReadAt(e.data, data.data(), e.length)) {
      read_ok = false;
      return false;
    }
    // Each item is a 4-byte tag followed by the 20-byte SHA-1 of the entry's data. With the tag
    // first, sorting orders by tag and then by digest, whatever the order in the chain.
    std::array<uint8_t, 24> item{};
    put_be(item.data(), e.tag, 4);
    ChdSha1 sha;
    sha.Update(data.data(), data.size());
    sha.Final(item.data() + 4);
    hashes.push_back(item);
    return true;
  });
  if (!read_ok) return Fail("has a metadata entry outside the file");
  // The walk has already put its own message in error_, so it is not replaced here.
  if (rc != kMetadataNotFound) return false;
  std::sort(hashes.begin(), hashes.end());
  ChdSha1 overall;
  // The data digest is taken from the header as recorded, not computed from the hunks. Three
  // checksummed entries make 20 + 3 * 24 = 92 bytes to hash.
  overall.Update(raw_sha1_, 20);
  for (const auto &item : hashes) overall.Update(item.data(), item.size());
  uint8_t got[20];
  overall.Final(got);
  if (std::memcmp(got, overall_sha1_, 20) != 0)
    return Fail(
        "has metadata that does not match the SHA-1 its header records (a damaged, cut or unlinked track entry)");
  return true;
}

}  // namespace PS1
