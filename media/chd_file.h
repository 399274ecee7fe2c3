// CHD version 5 container, read-only and without a parent: header, hunk map
// (plain or Huffman-compressed), metadata chain and hunk reads with their
// CRC-16 checks. Errors name the file and what is wrong.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/chd_codecs.h"

namespace PS1 {

class ChdFile {
 public:
  static constexpr int kMetadataNotFound = 19;

  ChdFile() = default;
  ~ChdFile();
  ChdFile(const ChdFile &) = delete;
  ChdFile &operator=(const ChdFile &) = delete;

  bool Open(const std::string &path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  uint32_t HunkBytes() const { return hunk_bytes_; }
  uint32_t UnitBytes() const { return unit_bytes_; }
  uint32_t HunkCount() const { return uint32_t(map_.size()); }
  uint64_t LogicalBytes() const { return logical_bytes_; }

  // Entry `index` of the entries tagged `tag`: 0 with the text copied
  // (NUL-terminated, cut to capacity - 1), kMetadataNotFound past the last
  // one, another non-zero value for a damaged chain.
  int GetMetadata(uint32_t tag, uint32_t index, char *text, std::size_t capacity, std::size_t *length);
  // Decompresses hunk `hunk` into `dest` (HunkBytes long); verifies its CRC-16.
  bool ReadHunk(uint32_t hunk, uint8_t *dest);
  // Compressed hunks carry a CRC-16 each; an uncompressed image checks nothing.
  bool HunksChecked() const { return compressors_[0] != 0; }

  const std::string &Error() const { return error_; }
  uint64_t FramesRebuilt() const { return codecs_.FramesRebuilt(); }

 private:
  struct MapEntry {
    uint8_t type = 0;  // 0-3 codec slot, 4 stored as is, 0x20 never written (reads as zeros)
    uint32_t length = 0;
    uint64_t offset = 0;
    uint16_t crc = 0;
    bool check_crc = false;
  };

  struct MetaEntry {
    uint32_t tag;
    uint8_t flags;
    uint32_t length;
    uint64_t data;  // file offset of the entry's bytes
  };

  bool Fail(const std::string &what);
  // Visits the chain in order until `visit` returns false (then 0);
  // kMetadataNotFound at its end, 1 for a damaged chain.
  int WalkMetadata(const std::function<bool(const MetaEntry &)> &visit);
  bool CheckMetadata();
  bool ReadAt(uint64_t offset, void *dst, std::size_t length);
  bool ReadHeader();
  bool ReadRawMap();
  bool ReadCompressedMap();
  bool CheckEntries();

  std::string path_;
  std::string error_;
  int fd_ = -1;
  uint64_t file_size_ = 0;
  uint32_t compressors_[4] = {};
  uint64_t logical_bytes_ = 0;
  uint64_t map_offset_ = 0;
  uint64_t meta_offset_ = 0;
  uint32_t hunk_bytes_ = 0;
  uint32_t unit_bytes_ = 0;
  uint64_t hunk_count_ = 0;
  uint8_t raw_sha1_[20] = {};
  uint8_t overall_sha1_[20] = {};
  std::vector<MapEntry> map_;
  std::vector<uint8_t> compressed_;  // one hunk's stored bytes
  ChdCodecs codecs_;
};

}  // namespace PS1
