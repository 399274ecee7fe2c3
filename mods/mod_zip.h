// The ZIP reader behind package installation: the end record, the central
// directory with every refusal a hostile archive needs (unsafe names,
// encryption, odd methods, overlapping entries, oversized expansion), and
// raw DEFLATE through zlib into a buffer of the declared size.
#ifndef MORV_MODS_MOD_ZIP_H
#define MORV_MODS_MOD_ZIP_H

#include <cstdint>
#include <string>
#include <vector>

#include "mods/mod_records.h"

namespace MorvathenV4 {

inline constexpr uint64_t kZipMaxEntries = 4096;
inline constexpr uint64_t kZipMaxExpandedBytes = 0x10000000;

struct ZipEntry {
  std::string name;  // backslashes made slashes, a directory's trailing slash kept
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  uint32_t local_header_offset = 0;
  bool is_directory = false;
  uint64_t data_offset = 0;  // first payload byte, from the local header
};

// Reads the end record and the central directory, and checks every local
// header and payload range, so a bad archive is refused (Error) before
// anything is written.
std::vector<ZipEntry> zip_read_directory(const ModBytes &archive);

// One entry's uncompressed bytes, checked against its size and CRC-32;
// throws Error when they do not match.
void zip_extract_entry(const ModBytes &archive, const ZipEntry &entry, ModBytes &out);

// Decodes one raw DEFLATE stream that must give exactly `expected` bytes.
bool inflate_deflate(const uint8_t *input, size_t length, size_t expected, ModBytes &out);

}  // namespace MorvathenV4

#endif
