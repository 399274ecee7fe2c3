/*
 * Reads ZIP archives held entirely in memory. The directory reader finds the end record, walks the
 * central directory and checks all entries before it returns any, so a bad archive is refused
 * before anything is unpacked. Extraction then takes one of those entries, copies or inflates its
 * payload and compares the checksum. It relies on the offsets computed by the directory reader, so
 * an entry must be used with the archive it came from. Problems are thrown as Error; only the
 * inflate helper reports failure by its result.
 */
#include "mods/mod_zip.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <unordered_map>

#include "mods/mod_values.h"
#include "util/crc32.h"
#include "util/error.h"

namespace MorvathenV4 {

namespace {

constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kLocalSignature = 0x04034B50;
// Sizes of the fixed parts of the records; names, extra fields and comments of variable length
// follow them.
constexpr size_t kEndBytes = 22;
constexpr size_t kCentralBytes = 46;
constexpr size_t kLocalBytes = 30;
constexpr size_t kMaxComment = 65535;

uint16_t le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
// The casts come before the shifts because a byte of 0x80 or more shifted by 24 would overflow
// int.
uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Nearest end record to the end of the archive, within the comment limit.
bool find_end_record(const ModBytes &archive, size_t &at) {
  const size_t last = archive.size() - kEndBytes;
  const size_t lowest = last > kMaxComment ? last - kMaxComment : 0;
  // Testing before decrementing visits `last` down to `lowest` inclusive and ends properly even
  // when `lowest` is 0.
  for (size_t pos = last + 1; pos-- > lowest;) {
    if (le32(&archive[pos]) == kEndSignature) {
      at = pos;
      return true;
    }
  }
  return false;
}

// Local header of a file entry: where its payload starts and that it fits.
void locate_payload(const ModBytes &archive, ZipEntry &entry) {
  const uint64_t at = entry.local_header_offset;
  // The size test must stand first, since it keeps the subtraction after it from wrapping.
  if (archive.size() < kLocalBytes || at > archive.size() - kLocalBytes || le32(&archive[at]) != kLocalSignature)
    throw Error("ZIP local entry is invalid");
  // The name and extra lengths come from the local header, as its extra field can differ from the
  // one in the central directory. A header at 100 with an 8-byte name and no extra field puts the
  // data at 138.
  entry.data_offset = at + kLocalBytes + le16(&archive[at + 26]) + le16(&archive[at + 28]);
  if (entry.data_offset + entry.compressed_size > archive.size()) throw Error("ZIP entry payload is invalid");
}

// No two entries may share bytes (a classic expansion trick), and none may
// reach into the central directory.
bool spans_disjoint(const std::vector<ZipEntry> &entries, uint64_t directory_offset, uint64_t directory_size) {
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  spans.reserve(entries.size() + 1);
  for (const ZipEntry &entry : entries) {
    // A span runs from the local header to the end of the payload. Folders are left out because
    // locate_payload never sets their data offset.
    if (!entry.is_directory) spans.emplace_back(entry.local_header_offset, entry.data_offset + entry.compressed_size);
  }
  if (directory_size) spans.emplace_back(directory_offset, directory_offset + directory_size);
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i) {
    // After sorting by start, comparing neighbours is enough. Spans that only touch pass: 0 to 50
    // and 50 to 90 are disjoint.
    if (spans[i].first < spans[i - 1].second) return false;
  }
  return true;
}

// Two entries that would land on one file (the same name, or names that
// differ only in case, which one file on a case-folding disk and an
// ambiguous package elsewhere) refuse the archive: which copy counts would
// depend on the order of extraction. A folder listed twice is harmless.
void names_distinct(const std::vector<ZipEntry> &entries) {
  std::unordered_map<std::string, const ZipEntry *> seen;
  for (const ZipEntry &entry : entries) {
    // Without its trailing slash a folder "a/" gets the same key as a file "a", so that clash is
    // caught too.
    const std::string tested = entry.is_directory ? entry.name.substr(0, entry.name.size() - 1) : entry.name;
    std::string key = std::filesystem::path(tested).lexically_normal().string();
    // The unsigned cast is required: tolower is undefined for negative values other than EOF.
    for (char &c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    const auto [it, fresh] = seen.emplace(key, &entry);
    if (fresh || (entry.is_directory && it->second->is_directory)) continue;
    if (it->second->name == entry.name) throw Error("ZIP entry appears twice: " + entry.name);
    throw Error("ZIP entries name one file: {} and {}", it->second->name, entry.name);
  }
}

}  // namespace

std::vector<ZipEntry> zip_read_directory(const ModBytes &archive) {
  std::vector<ZipEntry> entries;
  if (archive.size() < kEndBytes) throw Error("not a ZIP archive");
  size_t end = 0;
  if (!find_end_record(archive, end)) throw Error("ZIP end record is missing");
  const uint64_t count = le16(&archive[end + 10]);
  const uint64_t directory_size = le32(&archive[end + 12]);
  const uint64_t directory_offset = le32(&archive[end + 16]);
  // Both fields are 32-bit values held in 64 bits, so their sum cannot wrap.
  if (count > kZipMaxEntries || directory_offset + directory_size > archive.size())
    throw Error("ZIP central directory is invalid");

  uint64_t at = directory_offset;
  uint64_t expanded = 0;
  entries.reserve(size_t(count));
  for (uint64_t i = 0; i < count; ++i) {
    if (at + kCentralBytes > archive.size() || le32(&archive[at]) != kCentralSignature)
      throw Error("ZIP entry record is invalid");
    const uint8_t *record = &archive[at];
    // Bit 0 of the flags marks an encrypted entry.
    if (le16(record + 8) & 1) throw Error("encrypted ZIP entries are not supported");
    ZipEntry entry;
    entry.method = le16(record + 10);
    if (entry.method != 0 && entry.method != 8) throw Error("ZIP compression method is not supported");
    const uint64_t name_length = le16(record + 28);
    // Lengths of the extra field and the comment, which are stepped over to reach the next record.
    const uint64_t skipped = uint64_t(le16(record + 30)) + le16(record + 32);
    if (at + kCentralBytes + name_length + skipped > archive.size()) throw Error("ZIP entry name is truncated");
    entry.crc32 = le32(record + 16);
    entry.compressed_size = le32(record + 20);
    entry.uncompressed_size = le32(record + 24);
    entry.local_header_offset = le32(record + 42);
    entry.name.assign(reinterpret_cast<const char *>(record + kCentralBytes), size_t(name_length));
    // Done before the folder and path tests, so that a name written with backslashes is judged by
    // the same rules as one with slashes.
    std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
    entry.is_directory = !entry.name.empty() && entry.name.back() == '/';
    const std::string tested = entry.is_directory ? entry.name.substr(0, entry.name.size() - 1) : entry.name;
    if (!safe_archive_name(tested)) throw Error("unsafe ZIP path: " + entry.name);
    // Adds up the declared sizes. The limit holds for the real output as well, because extraction
    // fails unless an entry yields exactly its declared size.
    expanded += entry.uncompressed_size;
    if (expanded > kZipMaxExpandedBytes) throw Error("expanded archive exceeds the size limit");
    entries.push_back(std::move(entry));
    at += kCentralBytes + name_length + skipped;
  }
  names_distinct(entries);
  // Payloads must be located before spans_disjoint runs, which needs each file's data offset.
  for (ZipEntry &entry : entries) {
    if (!entry.is_directory) locate_payload(archive, entry);
  }
  if (!spans_disjoint(entries, directory_offset, directory_size)) throw Error("ZIP entries overlap");
  return entries;
}

void zip_extract_entry(const ModBytes &archive, const ZipEntry &entry, ModBytes &out) {
  const uint8_t *data = archive.data() + entry.data_offset;
  if (entry.method == 8) {
    if (!inflate_deflate(data, entry.compressed_size, entry.uncompressed_size, out))
      throw Error("cannot inflate ZIP entry: " + entry.name);
  } else {
    if (entry.compressed_size != entry.uncompressed_size) throw Error("stored ZIP entry has inconsistent size");
    out.assign(data, data + entry.compressed_size);
  }
  // The check comes after `out` is filled, so on this error it still holds the bad data and must
  // be discarded.
  if (crc32_compute(out.data(), out.size()) != entry.crc32) throw Error("ZIP entry checksum failed: " + entry.name);
}

bool inflate_deflate(const uint8_t *input, size_t length, size_t expected, ModBytes &out) {
  // zlib counts in 32-bit units; the installer's limits keep both sizes below.
  if (length > UINT_MAX || expected > UINT_MAX) return false;
  out.assign(expected, 0);
  // One spare byte lets a stream that decodes too much show itself.
  uint8_t spare = 0;
  z_stream stream{};
  // Negative window bits select raw deflate data without a zlib header, which is how ZIP stores
  // it.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  stream.next_in = const_cast<Bytef *>(input);
  stream.avail_in = uInt(length);
  // For an empty result out.data() may be null, so the spare byte serves as a valid pointer.
  stream.next_out = expected ? out.data() : &spare;
  stream.avail_out = uInt(expected);
  int status = inflate(&stream, Z_FINISH);
  // The output is full but the stream has not ended. With one more byte of room, a correct stream
  // ends without using it, while a longer one writes there and makes total_out exceed `expected`.
  if (status == Z_BUF_ERROR && stream.avail_out == 0) {
    stream.next_out = &spare;
    stream.avail_out = 1;
    status = inflate(&stream, Z_FINISH);
  }
  const bool ok = status == Z_STREAM_END && stream.total_out == expected;
  inflateEnd(&stream);
  return ok;
}

}  // namespace MorvathenV4
