/*
 * Turns a disc image (a CUE sheet with its files, a single image file or a CHD) into one run of
 * sectors addressed by LBA. Open resets the reader, then MountFiles opens the files and settles
 * their sector sizes, and LayOut turns sheet positions into spans and tracks. ReadSector and
 * ReadRawSector look up the span of an LBA and read the file behind it, or give zeros for silence;
 * a CHD takes its own branch in both. Failures leave their text in last_error. ReadSector works
 * through the shared buffer work_, so calls on one reader must not overlap.
 */
#include "media/iso_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>

#include "media/cd_sector.h"
#include "media/disc_file_opens.h"

namespace PS1 {

using MorvathenV4::CueSheet;
using MorvathenV4::CueTrackRef;

namespace {

// pread may deliver less than asked, hence the loop; end of file before `length` bytes counts as
// failure, with `dst` possibly part-filled. The descriptor's own file position is not moved.
bool read_exact(int fd, uint64_t offset, uint8_t *dst, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::pread(fd, dst, length, off_t(offset));
    if (n <= 0) return false;
    dst += n;
    offset += uint64_t(n);
    length -= std::size_t(n);
  }
  return true;
}

// Sector size a CUE sheet declares for the tracks of one file: 2352, 2048, 2336 or 0 (none or mixed).
uint32_t declared_sector_size(const CueSheet &sheet, std::size_t file) {
  uint32_t size = 0;
  for (const CueTrackRef &t : sheet.tracks) {
    if (t.file_index != file) continue;
    uint32_t s = 0;
    if (t.audio || t.mode.find("/2352") != std::string::npos)
      s = 2352;
    else if (t.mode.find("/2048") != std::string::npos)
      s = 2048;
    else if (t.mode.find("/2336") != std::string::npos)
      s = 2336;
    // Tracks of different sizes in one file cancel the declaration: MODE1/2048 followed by AUDIO
    // gives 0, and MountFiles then goes by the file's size and content.
    if (size != 0 && s != size) return 0;
    size = s;
  }
  return size;
}

}  // namespace

ISOReader::~ISOReader() {
  Close();
}

// Returns false so that a caller can record the reason and leave in one statement.
bool ISOReader::Fail(const std::string &what) {
  last_error = what;
  return false;
}

// Leaves last_error alone on purpose of order: Open calls this after a failed mount, and the
// message must survive it.
void ISOReader::Close() {
  chd.reset();
  for (BinSegment &s : segments)
    if (s.fd >= 0) ::close(s.fd);
  segments.clear();
  data_segment = 0;
  spans.clear();
  tracks.clear();
  sector_count = 0;
  bin_path.clear();
  volume_id.clear();
  root_lba = root_size = 0;
  is_open = false;
}

bool ISOReader::Open(const std::string &path, const CueSheet *read_sheet) {
  Close();
  last_error.clear();
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return Fail(path + ": the file does not exist");
  std::vector<std::string> files;
  CueSheet sheet;
  const bool is_cue = MorvathenV4::path_has_extension_ci(path, ".cue");
  if (MorvathenV4::path_has_extension_ci(path, ".chd")) {
    if (!MountChd(path)) {
      Close();
      return false;
    }
    bin_path = path;
  } else {
    if (is_cue) {
      // A sheet passed in is used in place of reading the file again; it counts only when `path`
      // ends in .cue.
      sheet = read_sheet ? *read_sheet : MorvathenV4::parse_cue_sheet(path);
      if (!sheet.ok) return Fail(path + ": the cue sheet cannot be read");
      if (!sheet.error.empty()) return Fail(sheet.error);
      if (sheet.files.empty()) return Fail(path + ": the cue sheet names no FILE");
      for (const MorvathenV4::CueFileRef &f : sheet.files) {
        if (!f.binary)
          return Fail(path + ": FILE \"" + f.name + "\" is not BINARY (WAVE/MP3 tracks cannot be mounted)");
        // Files keep the order of the sheet, so a track's file_index is also the index of its
        // segment.
        files.push_back(f.path.string());
      }
    } else {
      files.push_back(path);
    }
    if (!MountFiles(files, is_cue ? &sheet : nullptr)) {
      // Closes the descriptors of files that were opened before the one that failed.
      Close();
      return false;
    }
    // Names the first file, which need not be the one with the data track; later error texts use
    // it as their prefix.
    bin_path = segments.front().path;
  }
  // An image without a track list is treated as a single data track starting at LBA 0.
  if (tracks.empty()) tracks.push_back(CDTrack{1, false, 0, 0});
  // Has to be set before the volume descriptor is parsed, because ReadSector refuses a closed
  // reader.
  is_open = true;
  // A disc without an ISO 9660 volume still opens. The zero root_lba left here makes the file
  // listings come back empty and ListTree report an error.
  if (!ParseVolumeDescriptor()) {
    volume_id.clear();
    root_lba = root_size = 0;
  }
  // The probe above may have recorded a read error that does not concern a successful open.
  last_error.clear();
  return true;
}

std::string ISOReader::DataTrackPath() const {
  return data_segment < segments.size() ? segments[data_segment].path : std::string();
}

// The descriptor stays owned by the reader: callers must not close it, and it ends with Close.
// Without segments the result is -1.
int ISOReader::DataTrackDescriptor() const {
  return data_segment < segments.size() ? segments[data_segment].fd : -1;
}

// Opens every file and decides its sector size: 2,352 when that divides the
// size, 2,048 otherwise; when both divide it the sync pattern (then an ISO
// volume descriptor at 2,048-byte spacing) decides. A file that starts with
// sync, or that the sheet declares raw, must hold whole 2,352-byte sectors.
bool ISOReader::MountFiles(const std::vector<std::string> &files, const CueSheet *sheet) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string &name = files[i];
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return Fail(name + ": the file does not exist");
    // A block device is accepted when opened directly, but not as a FILE of a sheet.
    const bool block_device = !sheet && S_ISBLK(st.st_mode);
    if (!S_ISREG(st.st_mode) && !block_device) return Fail(name + ": not a regular file");
    BinSegment seg;
    seg.path = name;
    seg.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    disc_file_opens_note();
    if (seg.fd < 0) return Fail(name + ": the file cannot be opened");
    // Stored right after opening, so that Close finds the descriptor if a later check fails. `seg`
    // is a copy from here on; changes go through segments.back().
    segments.push_back(seg);
    // Seeking to the end gives the size of a block device too, where st_size does not.
    const off_t end = ::lseek(seg.fd, 0, SEEK_END);
    if (end < 1) return Fail(name + ": the file is empty");
    const uint64_t size = uint64_t(end);
    const uint32_t declared = sheet ? declared_sector_size(*sheet, i) : 0;
    if (declared == 2336) return Fail(name + ": MODE2/2336 tracks are not supported; use a 2,352-byte dump");
    uint8_t head[12] = {};
    const bool sync = read_exact(seg.fd, 0, head, sizeof head) && cd_sector_has_sync(head);
    // Both can hold at once: 301,056 bytes are 128 raw sectors or 147 of 2,048 bytes.
    const bool raw_fit = size % CD_SECTOR_RAW == 0, cooked_fit = size % CD_SECTOR_USER == 0;
    bool raw;
    if (raw_fit && cooked_fit) {
      uint8_t pvd[6] = {};
      const bool cooked_pvd = size > 16u * CD_SECTOR_USER && read_exact(seg.fd, 16u * CD_SECTOR_USER, pvd, 6) &&
                              std::memcmp(pvd,
                                          "\x01"
                                          "CD001",
                                          6) == 0;
      // Sync settles it as raw. Without sync, a volume descriptor or a declared 2,048 makes it
      // cooked, and with no evidence at all it counts as raw.
      raw = sync || !(cooked_pvd || declared == 2048);
    } else if (raw_fit) {
      raw = true;
    } else if ((sync || declared == 2352)) {
      return Fail(name + ": the file is truncated (its size, " + std::to_string(size) +
                  " bytes, is not a whole number of 2,352-byte sectors)");
    } else {
      raw = false;
    }
    // The division drops a trailing partial sector: 5,000 bytes without sync or a raw declaration
    // count as 2 sectors.
    const uint64_t n = size / (raw ? CD_SECTOR_RAW : CD_SECTOR_USER);
    if (n > std::numeric_limits<uint32_t>::max() / 2) return Fail(name + ": the file is too large for a disc image");
    segments.back().raw = raw;
    segments.back().sector_count = uint32_t(n);
    if (n == 0) return Fail(name + ": the file holds no whole sector");
  }
  if (sheet) {
    // Runs after the loop because it needs the sector counts of all files. INDEX 00 is not tested
    // here; LayOut clamps it to the file's end.
    for (const CueTrackRef &t : sheet->tracks) {
      const BinSegment &seg = segments[t.file_index];
      if (t.index01 >= seg.sector_count)
        return Fail(seg.path + ": the file is truncated (track " + std::to_string(t.number) + " starts at sector " +
                    std::to_string(t.index01) + " but the file holds " + std::to_string(seg.sector_count) +
                    " sectors)");
    }
  }
  data_segment = sheet ? sheet->data_file_index() : 0;
  LayOut(sheet);
  if (sector_count == 0) return Fail(segments.front().path + ": the image holds no sector");
  return true;
}

// Lays the files end to end. CUE positions count sectors of each track's own
// file; INDEX 00 regions are file data, PREGAP and POSTGAP insert silence.
void ISOReader::LayOut(const CueSheet *sheet) {
  // Two positions advance together: `s` is the LBA on the whole disc, `c` the next unplaced sector
  // of the current file. Inserted silence moves `s` alone, which is how the two drift apart.
  uint32_t s = 0;
  for (std::size_t f = 0; f < segments.size(); ++f) {
    BinSegment &seg = segments[f];
    seg.first_lba = s;
    const uint32_t n = seg.sector_count;
    uint32_t c = 0;
    // Places the file's sectors from `c` up to `end`. An `end` at or before `c` adds nothing, so
    // no file sector is placed twice.
    const auto data = [&](uint32_t end) {
      if (end > c) {
        spans.push_back(BinSpan{s, end - c, int32_t(f), c});
        s += end - c;
        c = end;
      }
    };
    const std::vector<CueTrackRef> none;
    const std::vector<CueTrackRef> &cue = sheet ? sheet->tracks : none;
    for (std::size_t k = 0; k < cue.size(); ++k) {
      const CueTrackRef &t = cue[k];
      if (t.file_index != f) continue;
      const uint32_t p = t.has_index00 ? t.index00 : t.index01;
      // Places what is left of the previous track first, up to this track's INDEX 00, or INDEX 01
      // when it has none.
      data(std::min(p, n));
      CDTrack track{t.number, t.audio, 0, s};
      if (t.pregap > 0) {
        // Segment -1 marks silence with no file behind it; both read methods test for it.
        spans.push_back(BinSpan{s, t.pregap, -1, 0});
        s += t.pregap;
      }
      // With INDEX 00 at 1,000 and INDEX 01 at 1,150 in a first file without gaps, `s` and `c` are
      // 1,000 and the start is 1,150. With INDEX 01 at 1,000 and a PREGAP of 150, `s` is already
      // 1,150 and `c` equals index01, so the start is again 1,150.
      track.start_lba = t.index01 > c ? s + (t.index01 - c) : s;
      tracks.push_back(track);
      // The silence belongs after the track's own data, so that data is placed first, up to the
      // next track in the same file or the file's end.
      if (t.postgap > 0) {
        uint32_t end = n;
        for (std::size_t j = k + 1; j < cue.size(); ++j) {
          if (cue[j].file_index != f) continue;
          end = std::min(cue[j].has_index00 ? cue[j].index00 : cue[j].index01, n);
          break;
        }
        data(end);
        spans.push_back(BinSpan{s, t.postgap, -1, 0});
        s += t.postgap;
      }
    }
    // Places the rest of the file; without a sheet this is the whole image in one span.
    data(n);
  }
  sector_count = s;
}

const BinSpan *ISOReader::SpanForLBA(uint32_t lba) const {
  for (const BinSpan &sp : spans)
    if (lba >= sp.first_lba && lba - sp.first_lba < sp.count) return &sp;
  return nullptr;
}

bool ISOReader::ReadSegmentSector(const BinSegment &seg, uint32_t sector, uint8_t *buffer, std::size_t bytes) {
  // Widened to 64 bits before multiplying, as byte offsets in an image can pass 4 GiB.
  const uint64_t offset = uint64_t(sector) * (seg.raw ? CD_SECTOR_RAW : CD_SECTOR_USER);
  if (!read_exact(seg.fd, offset, buffer, bytes))
    return Fail(seg.path + ": sector " + std::to_string(sector) + " cannot be read");
  return true;
}

bool ISOReader::ReadSector(uint32_t lba, uint8_t *buffer) {
  if (!is_open || !buffer) return false;
  if (chd) {
    CHDTrackMode mode;
    if (!ReadChdRaw(lba, work_, &mode)) return false;
    // `at` is where the 2,048 user bytes begin in the frame just read: 0 for modes treated as bare
    // user data, 8 for those that begin with the subheader, and for the rest the header decides,
    // as with raw files.
    std::size_t at = 24;
    switch (mode) {
      case CHDTrackMode::MODE1:
      case CHDTrackMode::MODE2_FORM1:
      case CHDTrackMode::MODE2_FORM2:
        at = 0;
        break;
      case CHDTrackMode::MODE2:
      case CHDTrackMode::MODE2_FORM_MIX:
        at = 8;
        break;
      default:
        at = (cd_sector_has_sync(work_) && work_[15] == 1) ? 16 : 24;
        break;
    }
    std::memcpy(buffer, work_ + at, CD_SECTOR_USER);
    return true;
  }
  const BinSpan *sp = SpanForLBA(lba);
  if (!sp) return Fail(bin_path + ": LBA " + std::to_string(lba) + " lies past the end of the disc");
  // An inserted gap succeeds with zeros, unlike an LBA past the end, which fails.
  if (sp->segment < 0) {
    std::memset(buffer, 0, CD_SECTOR_USER);
    return true;
  }
  const BinSegment &seg = segments[std::size_t(sp->segment)];
  // Turns a disc LBA into a sector of the file. In a span with first_lba 1,150 and file_sector
  // 1,000, LBA 1,160 is file sector 1,010.
  const uint32_t sector = lba - sp->first_lba + sp->file_sector;
  if (!seg.raw) return ReadSegmentSector(seg, sector, buffer, CD_SECTOR_USER);
  if (!ReadSegmentSector(seg, sector, work_, CD_SECTOR_RAW)) return false;
  // Mode 1 carries its user data right after the header, Mode 2 after the subheader.
  const std::size_t at = (cd_sector_has_sync(work_) && work_[15] == 1) ? 16 : 24;
  std::memcpy(buffer, work_ + at, CD_SECTOR_USER);
  return true;
}

bool ISOReader::ReadRawSector(uint32_t lba, uint8_t *buffer) {
  if (!is_open || !buffer) return false;
  if (chd) {
    CHDTrackMode mode;
    // The frame goes straight into the caller's buffer, so its content may have changed even when
    // the mode check below refuses it.
    if (!ReadChdRaw(lba, buffer, &mode)) return false;
    if (mode != CHDTrackMode::MODE1_RAW && mode != CHDTrackMode::MODE2_RAW && mode != CHDTrackMode::AUDIO)
      return Fail(bin_path + ": LBA " + std::to_string(lba) + " lies in a track stored without raw sectors");
    return true;
  }
  const BinSpan *sp = SpanForLBA(lba);
  if (!sp) return Fail(bin_path + ": LBA " + std::to_string(lba) + " lies past the end of the disc");
  if (sp->segment < 0) {
    // Silence comes back as 2,352 zero bytes, without sync or header.
    std::memset(buffer, 0, CD_SECTOR_RAW);
    return true;
  }
  const BinSegment &seg = segments[std::size_t(sp->segment)];
  // Sync, header and error-correction bytes are not rebuilt for a 2,048-byte image; the call
  // fails.
  if (!seg.raw) return Fail(seg.path + ": the image holds 2,048-byte sectors without raw data");
  return ReadSegmentSector(seg, lba - sp->first_lba + sp->file_sector, buffer, CD_SECTOR_RAW);
}

uint32_t ISOReader::GetSectorCount() const {
  if (!is_open) return 0;
  return chd ? chd->total_frames : sector_count;
}

const CDTrack *ISOReader::TrackByNumber(int32_t number) const {
  for (const CDTrack &t : tracks)
    if (t.number == number) return &t;
  return nullptr;
}

uint32_t ISOReader::TrackStartLBA(int32_t track) const {
  const CDTrack *t = TrackByNumber(track);
  // Zero is also a valid start, so the result alone does not show whether the track exists.
  return t ? t->start_lba : 0;
}

uint32_t ISOReader::TrackPregapLBA(int32_t track) const {
  const CDTrack *t = TrackByNumber(track);
  return t ? t->pregap_lba : 0;
}

bool ISOReader::TrackIsAudio(int32_t track) const {
  const CDTrack *t = TrackByNumber(track);
  return t && t->audio;
}

void ISOReader::GetRootDirectory(uint32_t *lba, uint32_t *length) const {
  if (lba) *lba = root_lba;
  if (length) *length = root_size;
}

// Q record: control/ADR, track, index, relative MSF, absolute MSF (LBA + 150),
// zero, then the complemented CRC-16 (polynomial 0x1021) of bytes 0-9, low byte first.
bool ISOReader::ReadSubChannelQ(uint32_t lba, uint8_t *buffer, bool *valid) {
  if (!buffer || !valid || !is_open) return false;
  int32_t number = 1;
  // Picks the last track that starts at or before `lba`. Stopping at the first later start relies
  // on tracks being in ascending order.
  for (const CDTrack &t : tracks) {
    if (lba < t.start_lba) break;
    number = t.number;
  }
  const CDTrack *cur = TrackByNumber(number);
  uint32_t rel = lba;
  if (cur) rel = lba >= cur->start_lba ? lba - cur->start_lba : 0;
  std::memset(buffer, 0, 12);
  // The high digit is the control field, 4 for a data track and 0 for audio; the low digit is ADR
  // 1, position data.
  buffer[0] = (cur && cur->audio) ? 0x01 : 0x41;
  buffer[1] = cd_to_bcd(uint32_t(number) % 100);
  buffer[2] = 0x01;
  // There are 75 frames to a second and 4,500 to a minute: a relative position of 5,000 gives
  // 01:06:50.
  buffer[3] = cd_to_bcd((rel / 4500) % 100);
  buffer[4] = cd_to_bcd((rel / 75) % 60);
  buffer[5] = cd_to_bcd(rel % 75);
  // Absolute time includes the two seconds before LBA 0, so LBA 5,000 reads 01:08:50.
  const uint32_t a = lba + CD_LEADIN_FRAMES;
  buffer[6] = cd_to_bcd((a / 4500) % 100);
  buffer[7] = cd_to_bcd((a / 75) % 60);
  buffer[8] = cd_to_bcd(a % 75);
  uint16_t crc = 0;
  for (int i = 0; i < 10; ++i) {
    // Feeds each byte in from the top, highest bit first; the ten bytes must be final before this
    // loop.
    crc ^= uint16_t(buffer[i] << 8);
    for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
  }
  crc = uint16_t(~crc);
  buffer[10] = uint8_t(crc);
  buffer[11] = uint8_t(crc >> 8);
  *valid = true;
  return true;
}

bool ISOReader::ParseVolumeDescriptor() {
  uint8_t s[CD_SECTOR_USER];
  // ISO 9660 puts its first volume descriptor at sector 16; type 1 with "CD001" marks the primary
  // one.
  if (!ReadSector(16, s)) return false;
  if (s[0] != 1 || std::memcmp(s + 1, "CD001", 5) != 0) return false;
  volume_id.clear();
  // Drops spaces and zero bytes anywhere in the 32-byte field, not just the padding: "MY DISC"
  // becomes "MYDISC".
  for (int i = 40; i < 72; ++i)
    if (s[i] != 0x00 && s[i] != 0x20) volume_id.push_back(char(s[i]));
  // The root's directory record is embedded at byte 156, so its extent (offset 2) and length
  // (offset 10) lie at 158 and 166.
  root_lba = Read733(s + 158);
  root_size = Read733(s + 166);
  return true;
}

}  // namespace PS1
