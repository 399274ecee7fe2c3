// Disc image reader: a CUE sheet with BIN files, a CHD image, or one raw
// file, seen as numbered CD sectors (LBA 0 = first sector of the first
// file), a track table, sub-channel Q positions and ISO 9660 files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/chd_file.h"
#include "media/cue_sheet.h"
#include "media/iso_reader_c.h"

namespace PS1 {

struct CDTrack {
  int32_t number = 0;
  bool audio = false;
  uint32_t start_lba = 0;   // INDEX 01
  uint32_t pregap_lba = 0;  // where the pregap begins; start_lba when there is none
};

struct BinSegment {
  std::string path;
  int fd = -1;  // open for the whole mount; read with positioned reads
  uint32_t first_lba = 0;
  uint32_t sector_count = 0;
  bool raw = false;  // 2,352-byte sectors; otherwise 2,048
};

// One run of LBAs; segment -1 is a silent gap that reads as zeros.
struct BinSpan {
  uint32_t first_lba = 0;
  uint32_t count = 0;
  int32_t segment = -1;
  uint32_t file_sector = 0;
};

enum class CHDTrackMode : int {
  MODE1 = 0,
  MODE1_RAW = 1,
  MODE2 = 2,
  MODE2_FORM1 = 3,
  MODE2_FORM2 = 4,
  MODE2_FORM_MIX = 5,
  MODE2_RAW = 6,
  AUDIO = 7,
};

struct CHDSpan {
  uint32_t first_lba = 0;
  uint32_t count = 0;
  uint64_t first_frame = 0;
  CHDTrackMode mode = CHDTrackMode::MODE1;
  bool stored = true;  // false: a pregap the image does not hold (zeros)
};

struct CHDState {
  ChdFile handle;
  uint32_t hunk_bytes = 0;
  uint32_t frames_per_hunk = 0;
  int32_t cached_hunk = -1;
  uint32_t total_frames = 0;
  std::vector<uint8_t> hunk_buffer;
  std::vector<CHDSpan> spans;
};

struct ISOExtent {
  uint32_t lba = 0;
  uint32_t size = 0;
};

struct ISOFileEntry {
  std::string name;  // identifier without ";version"; "." and ".." for the special records
  uint32_t lba = 0;
  uint32_t size = 0;  // data length; the sum of all sections for a multi-extent file
  bool is_dir = false;
  std::vector<ISOExtent> extents;  // every section of a multi-extent file; empty otherwise
};

class ISOReader {
 public:
  ISOReader() = default;
  ~ISOReader();
  ISOReader(const ISOReader &) = delete;
  ISOReader &operator=(const ISOReader &) = delete;

  // `sheet`, when given, is the cue sheet at `path` as already read.
  bool Open(const std::string &path, const MorvathenV4::CueSheet *sheet = nullptr);
  void Close();
  bool IsOpen() const { return is_open; }

  bool ReadSector(uint32_t lba, uint8_t *buffer);     // 2,048 bytes of user data
  bool ReadRawSector(uint32_t lba, uint8_t *buffer);  // 2,352 bytes where the image holds them
  bool ReadSubChannelQ(uint32_t lba, uint8_t *buffer, bool *valid);
  const BinSpan *SpanForLBA(uint32_t lba) const;

  uint32_t GetSectorCount() const;
  std::size_t TrackCount() const { return tracks.size(); }
  uint32_t TrackStartLBA(int32_t track) const;
  uint32_t TrackPregapLBA(int32_t track) const;
  bool TrackIsAudio(int32_t track) const;
  std::string GetVolumeID() const { return volume_id; }
  std::string GetBinPath() const { return bin_path; }
  // The mounted file that holds the data track and its open descriptor;
  // empty and -1 for a CHD.
  std::string DataTrackPath() const;
  int DataTrackDescriptor() const;
  void GetRootDirectory(uint32_t *lba, uint32_t *length) const;
  bool ParseVolumeDescriptor();
  // Why the last Open or read failed, naming the file; empty after success.
  const std::string &LastError() const { return last_error; }

  // ISO 9660 file access (root-relative paths, "/" or "\" separated, any case).
  static bool ParseDirectoryRecord(const uint8_t *record, ISOFileEntry &entry);
  std::vector<ISOFileEntry> ListFilesByLBA(uint32_t lba, uint32_t length);
  std::vector<ISOFileEntry> ListFiles(const std::string &directory);
  bool FindFile(const std::string &path, ISOFileEntry &entry);
  std::size_t ReadFile(const std::string &path, uint8_t *buffer, std::size_t max_bytes);
  std::size_t ReadFileEntry(const ISOFileEntry &entry, uint8_t *buffer, std::size_t max_bytes);
  uint32_t GetFileSize(const std::string &path);
  // Every file and directory below the root, named by its full path; false
  // (with `error`) for a directory that loops back or nests too deep.
  bool ListTree(std::vector<ISOFileEntry> &out, std::string *error);
  // Whether the primary volume descriptor's fields stored in both byte
  // orders agree and the two path tables hold the same records, the first
  // naming the root; false with `error` naming the image and the field.
  // Lookups never depend on it; an import says what it found.
  bool CheckVolume(std::string *error);

  static uint32_t Read733(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }

 private:
  bool MountFiles(const std::vector<std::string> &files, const MorvathenV4::CueSheet *sheet);
  void LayOut(const MorvathenV4::CueSheet *sheet);
  bool MountChd(const std::string &path);
  bool ReadChdRaw(uint32_t lba, uint8_t *buffer, CHDTrackMode *mode);
  bool ReadSegmentSector(const BinSegment &seg, uint32_t sector, uint8_t *buffer, std::size_t bytes);
  const CDTrack *TrackByNumber(int32_t number) const;
  bool Fail(const std::string &what);

  bool is_open = false;
  std::string volume_id;
  std::string bin_path;
  uint32_t root_lba = 0;
  uint32_t root_size = 0;
  std::vector<CDTrack> tracks;
  std::vector<BinSegment> segments;
  std::size_t data_segment = 0;
  std::vector<BinSpan> spans;
  uint32_t sector_count = 0;
  std::unique_ptr<CHDState> chd;
  std::string last_error;
  uint8_t work_[2352] = {};  // one raw sector
};

}  // namespace PS1

// The reader inside a handle of the C interface, for the C++ code that opens
// an image once, checks it through the reader and hands the handle on to the
// drive.
struct IsoReaderClose {
  void operator()(IsoReaderHandle *h) const { iso_close(h); }
};
using IsoReaderOwner = std::unique_ptr<IsoReaderHandle, IsoReaderClose>;

// A handle whose reader is not open yet.
IsoReaderOwner iso_handle_new();
PS1::ISOReader &iso_handle_reader(IsoReaderHandle *h);
