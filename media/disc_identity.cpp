/*
 * Turns a disc path, or a reader that already holds the disc, into a filled DiscIdentity. The
 * mounted reader first supplies the table of contents and the serial from SYSTEM.CNF; then a CHD
 * is read sector by sector through the reader, while other images are read as a plain file through
 * a descriptor. Both routes look for the volume descriptor, scan the start of the data for serials
 * and, when asked, sum the image. Netplay checks run last, because they judge fields the earlier
 * steps filled in.
 */
#include "media/disc_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "media/cue_sheet.h"
#include "media/disc_file_opens.h"
#include "media/disc_path.h"
#include "media/iso_reader.h"
#include "util/crc32.h"
#include "util/psx_sha256.h"

namespace MorvathenV4 {

namespace {

// Both scan limits come to 16 MiB: 8192 sectors of 2048 bytes are 16777216 bytes. In an image file
// of raw 2352-byte sectors the same count reaches only about sector 7133, as the sector framing is
// scanned too.
constexpr std::size_t kScanBytes = 16u << 20;
constexpr uint32_t kScanSectors = 8192;
constexpr std::size_t kCrcChunk = 1u << 20;
// Longest formatted netplay message; the buffer adds one byte for the terminator and snprintf cuts
// off what does not fit.
constexpr std::size_t kMessageMax = 159;

// Needs at least 7 readable bytes at b: type 1, the standard identifier, version 1. Other ISO 9660
// descriptors carry the same identifier, so the type byte has to be tested as well.
bool is_pvd(const uint8_t *b) {
  return b[0] == 1 && std::memcmp(b + 1, "CD001", 5) == 0 && b[6] == 1;
}

// The field is a fixed 32 bytes padded with blanks, not a terminated string; an all-blank field
// gives an empty name.
std::string pvd_volume(const uint8_t *b) {
  std::string v(reinterpret_cast<const char *>(b + 40), 32);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
  return v;
}

// Tries each "cdrom:" in the bytes, in any letter case, until one is followed by a file name that
// starts with four letters and five digits once punctuation is dropped. "cdrom:\SLUS_012.34;1" is
// cut at the semicolon, shrinks to SLUS01234 and returns SLUS-01234. A name such as PSX.EXE fails
// the test and the search goes on, so a later path can still give the serial.
std::string scan_boot_serial(const uint8_t *buf, std::size_t len) {
  if (len < 6) return {};
  for (std::size_t p = 0; p + 6 < len; ++p) {
    bool hit = true;
    for (int k = 0; k < 6 && hit; ++k) hit = std::tolower(buf[p + k]) == "cdrom:"[k];
    if (!hit) continue;
    std::size_t q = p + 6;
    while (q < len && (buf[q] == '\\' || buf[q] == '/')) ++q;
    std::string got;
    // The size test stops a name at 33 characters, so binary data after a chance match cannot make
    // it grow without limit.
    while (q < len && got.size() <= 32) {
      const uint8_t c = buf[q];
      if (c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ';') break;
      got.push_back(char(c));
      ++q;
    }
    // Folders go before the punctuation does, or their letters would run into the file name.
    const std::size_t slash = got.find_last_of("\\/");
    if (slash != std::string::npos) got = got.substr(slash + 1);
    std::string an;
    for (char c : got)
      if (std::isalnum(static_cast<unsigned char>(c))) an.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    if (an.size() >= 9 &&
        std::all_of(an.begin(), an.begin() + 4, [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }) &&
        std::all_of(an.begin() + 4, an.begin() + 9, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      return an.substr(0, 4) + "-" + an.substr(4, 5);
  }
  return {};
}

// Looks at the first four characters only, in any case. An unknown prefix or a shorter serial
// gives an empty region.
std::string region_from_serial(const std::string &serial) {
  if (serial.size() < 4) return {};
  std::string p = serial.substr(0, 4);
  for (char &c : p) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (p == "SCUS" || p == "SLUS" || p == "LSP9") return "NTSC-U";
  if (p == "SCES" || p == "SLES" || p == "SCED" || p == "SLED") return "PAL";
  if (p == "SCPS" || p == "SLPS" || p == "SLPM" || p == "SCPM" || p == "ESPM") return "NTSC-J";
  return {};
}

// Empty text is refused up front because std::search would report it as found in any non-empty
// buffer.
bool contains(const std::vector<uint8_t> &buf, const std::string &text) {
  if (text.empty() || buf.size() < text.size()) return false;
  return std::search(buf.begin(), buf.end(), text.begin(), text.end()) != buf.end();
}

// The expected ABCD-12345 is also searched as ABCD_123.45, the spelling used in boot file names.
// Only upper-case spellings are searched for, and only in the scanned bytes; a serial already read
// from the disc can match even when neither spelling turns up there.
void match_expected_serial(DiscIdentity &id, const std::vector<uint8_t> &buf, const std::string &expected) {
  std::string e = expected;
  for (char &c : e) c = char(std::toupper(static_cast<unsigned char>(c)));
  std::string f = e;
  if (e.size() == 10 && e[4] == '-') f = e.substr(0, 4) + "_" + e.substr(5, 3) + "." + e.substr(8, 2);
  id.serial_match = contains(buf, e) || contains(buf, f) || id.serial == e;
}

std::string hex(const uint8_t *d, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s.push_back(digits[d[i] >> 4]);
    s.push_back(digits[d[i] & 15]);
  }
  return s;
}

// This exact text is hashed into the fingerprint. Changing its field order, punctuation or first
// line changes the fingerprint of every disc, so stored required_disc_fp values would stop
// matching.
std::string toc_text(const PS1::ISOReader &r, int32_t tracks) {
  std::string t =
      "morvathen-toc-v1\ntracks=" + std::to_string(tracks) + "\nleadout=" + std::to_string(r.GetSectorCount()) + "\n";
  for (int32_t i = 1; i <= tracks; ++i)
    t += "t=" + std::to_string(i) + ",a=" + (r.TrackIsAudio(i) ? "1" : "0") +
         ",start=" + std::to_string(r.TrackStartLBA(i)) + ",pregap=" + std::to_string(r.TrackPregapLBA(i)) + "\n";
  return t;
}

// Must run before the image is examined: both routes keep a serial found here and scan for one
// only if it is empty. The resolver's flags are copied ahead of the mount test, so they are
// reported even for a disc that did not mount.
void fill_toc_from_mount(DiscIdentity &id, const DiscPathResolution &res, PS1::ISOReader &r) {
  id.cue_mounted = res.cue_mounted;
  id.fell_back_to_bin = res.fell_back_to_bin;
  id.redirected_to_cue = res.redirected_to_cue;
  if (!r.IsOpen()) {
    id.toc_opened = false;
    if (id.error.empty())
      id.error = "Could not mount the disc image for TOC inspection (missing track FILE or unreadable cue).";
    return;
  }
  id.toc_opened = true;
  uint8_t s[2048];
  if (r.ReadSector(16, s) && is_pvd(s)) {
    std::vector<uint8_t> cnf(4096);
    // Shrinking the buffer to the count ReadFile returns keeps the scan to the bytes delivered, at
    // most 4096 of them.
    cnf.resize(r.ReadFile("SYSTEM.CNF", cnf.data(), cnf.size()));
    id.serial = scan_boot_serial(cnf.data(), cnf.size());
  }
  // A mounted image counts as having at least one track, even if the reader reports none.
  id.tracks = std::max<int32_t>(1, int32_t(r.TrackCount()));
  id.leadout_lba = r.GetSectorCount();
  const std::string text = toc_text(r, id.tracks);
  uint8_t digest[32];
  psx_sha256_compute(text.data(), text.size(), digest);
  id.toc_fingerprint = hex(digest, sizeof digest);
}

// Takes the running sum before its final inversion, as started from 0xFFFFFFFF. Without an
// expected sum crc_match stays false, whatever was computed.
void finish_crc(DiscIdentity &id, uint32_t expected_crc, uint32_t state) {
  id.image_crc = ~state;
  id.crc_computed = true;
  id.crc_match = id.crc_expected && id.image_crc == expected_crc;
}

// Goes through the reader for every byte, since a CHD stores its sectors compressed and file
// offsets would not lead to them. Netplay expectations are left to the caller, so the early
// returns here need not apply them.
void identify_chd(DiscIdentity &id, PS1::ISOReader &r, const std::string &expected_serial, uint32_t expected_crc,
                  bool compute_crc) {
  if (!r.IsOpen()) {
    id.error = "Could not open or decode the CHD disc image. " + r.LastError();
    return;
  }
  id.opened = true;
  uint8_t s[2048];
  if (!r.ReadSector(16, s) || !is_pvd(s)) {
    // An empty LastError() is taken to mean that the sector was read but holds no volume
    // descriptor.
    id.error = r.LastError().empty() ? "No ISO9660 CD001 header was found in the CHD data track."
                                     : "The CHD's volume descriptor (sector 16) could not be read: " + r.LastError();
    id.region = region_from_serial(expected_serial);
    return;
  }
  id.iso9660 = true;
  id.volume_id = pvd_volume(s);
  const uint32_t n = std::min(r.GetSectorCount(), kScanSectors);
  std::vector<uint8_t> buf(std::size_t(n) * 2048, 0);
  bool scanned = true;
  // Sector i lands at i * 2048, so text that crosses a sector boundary stays contiguous for the
  // search. The first failed read ends the scan, and both serial checks are then skipped.
  for (uint32_t i = 0; i < n && scanned; ++i) scanned = r.ReadSector(i, buf.data() + std::size_t(i) * 2048);
  if (!scanned) {
    id.error = "The CHD header is present, but its data track could not be scanned: " + r.LastError();
  } else {
    if (id.serial.empty()) id.serial = scan_boot_serial(buf.data(), buf.size());
    if (!expected_serial.empty()) match_expected_serial(id, buf, expected_serial);
  }
  // A serial read from the disc decides the region; the expected one stands in only when none was
  // found.
  id.region = region_from_serial(id.serial.empty() ? expected_serial : id.serial);
  if (!compute_crc) return;
  uint32_t crc = 0xFFFFFFFFu;
  uint8_t raw[2352];
  // The sum covers whole 2352-byte raw sectors of the entire disc, not just the 2048-byte user
  // data scanned above.
  for (uint32_t i = 0; i < r.GetSectorCount(); ++i) {
    if (!r.ReadRawSector(i, raw)) {
      id.crc_computed = false;
      id.error = "The CHD opened, but a raw sector could not be decoded: " + r.LastError();
      return;
    }
    crc = crc32_update(crc, raw, sizeof raw);
  }
  finish_crc(id, expected_crc, crc);
}

// Reads up to n bytes at an offset; the count delivered (short at the end or on an error).
std::size_t read_at(int fd, uint64_t offset, uint8_t *dst, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    // pread leaves the descriptor's file position alone and takes an explicit offset, so a short
    // read is simply continued from where it stopped.
    const ssize_t r = ::pread(fd, dst + got, n - got, off_t(offset + got));
    if (r <= 0) break;
    got += std::size_t(r);
  }
  return got;
}

// The data track's bytes: the mounted reader's own descriptor for it, else
// the file opened here (an image the reader could not mount).
class DataTrack {
 public:
  // Borrows the reader's descriptor only if the path strings are equal. A borrowed descriptor
  // belongs to the reader, so this object must not outlive r.
  DataTrack(const PS1::ISOReader &r, const std::filesystem::path &data_track) {
    const std::string path = data_track.string();
    fd_ = r.IsOpen() && r.DataTrackPath() == path ? r.DataTrackDescriptor() : -1;
    if (fd_ >= 0) return;
    struct stat st {};
    // Only regular files (and block devices) are opened: a FIFO would block the caller. A cue sheet
    // left as the data track is one whose BIN could not be found; its text is no disc.
    if (path_has_extension_ci(data_track, ".cue") || ::stat(path.c_str(), &st) != 0 ||
        !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)))
      return;
    fd_ = own_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    disc_file_opens_note();
  }
  // own_ is set only for a file opened here. Closing a borrowed descriptor would break the
  // reader's later reads.
  ~DataTrack() {
    if (own_ >= 0) ::close(own_);
  }
  // A copy would close the same descriptor a second time.
  DataTrack(const DataTrack &) = delete;
  DataTrack &operator=(const DataTrack &) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  int own_ = -1;
};

// Unlike the CHD route, this one applies the netplay expectations itself, so each return path has
// to do so before leaving.
void identify_file(DiscIdentity &id, const DiscPathResolution &res, const PS1::ISOReader &r,
                   const std::string &expected_serial, uint32_t expected_crc, bool compute_crc,
                   const NetplayDiscExpect *expect) {
  const DataTrack track(r, res.data_track_path);
  const int fd = track.fd();
  if (fd < 0) {
    // The resolver's notice says what was wrong with the sheet, so it replaces the general mount
    // error set earlier.
    id.error = !res.notice.empty() ? res.notice : "Could not open the disc image or its CUE-referenced BIN file.";
    if (expect)
      apply_netplay_disc_expect(id, *expect);
    else if (!id.toc_opened)
      id.netplay_ok = false;
    return;
  }
  id.opened = true;
  // Seeking to the end also gives the size of a block device, whose stat size does not tell it. A
  // failed seek counts as size 0, which skips both probes below and ends in the missing-header
  // error.
  const off_t end = ::lseek(fd, 0, SEEK_END);
  const uint64_t size = end > 0 ? uint64_t(end) : 0;
  uint8_t pvd[2048];
  bool found = false;
  // In a raw image sector 16 starts at 16 * 2352 = 37632, and 24 bytes of sync, header and
  // subheader come before its data: offset 37656, so 37656 + 2048 = 39704 bytes are needed. An
  // image of plain 2048-byte sectors has it at 16 * 2048 = 32768 and needs 34816.
  if (size >= 39704) found = read_at(fd, 37656, pvd, 2048) == 2048 && is_pvd(pvd);
  if (!found && size >= 34816) found = read_at(fd, 32768, pvd, 2048) == 2048 && is_pvd(pvd);
  if (!found) {
    id.error = "No ISO9660 CD001 header was found at the standard PS1 disc locations.";
    id.region = region_from_serial(expected_serial);
    if (expect) apply_netplay_disc_expect(id, *expect);
    return;
  }
  id.iso9660 = true;
  id.volume_id = pvd_volume(pvd);
  std::vector<uint8_t> buf(std::size_t(std::min<uint64_t>(size, kScanBytes)));
  if (read_at(fd, 0, buf.data(), buf.size()) != buf.size()) {
    id.error = "The ISO header is present, but the image could not be scanned.";
  } else {
    if (id.serial.empty()) id.serial = scan_boot_serial(buf.data(), buf.size());
    if (!expected_serial.empty()) match_expected_serial(id, buf, expected_serial);
  }
  id.region = region_from_serial(id.serial.empty() ? expected_serial : id.serial);
  if (compute_crc) {
    std::vector<uint8_t> chunk(kCrcChunk);
    uint32_t crc = 0xFFFFFFFFu;
    uint64_t at = 0;
    // A 2.5 MiB image is summed in pieces of 1, 1 and 0.5 MiB. A short read still counts and the
    // loop resumes after it; only an empty one stops early, leaving at below size.
    while (at < size) {
      const std::size_t got = read_at(fd, at, chunk.data(), std::size_t(std::min<uint64_t>(chunk.size(), size - at)));
      if (got == 0) break;
      crc = crc32_update(crc, chunk.data(), got);
      at += got;
    }
    const bool failed = at < size;
    if (failed) {
      // A sum over part of the image would look like a mismatch; say it was not computed.
      id.crc_computed = false;
      id.error = "The disc image could not be read to its end, so its CRC-32 was not computed.";
    } else {
      finish_crc(id, expected_crc, crc);
    }
  }
  if (expect) apply_netplay_disc_expect(id, *expect);
}

}  // namespace

// The first failed check decides the message, and the order matters: track count, lead-out and
// fingerprint mean something only once the table of contents was opened. Earlier results are reset
// first, so it can be called again with other expectations.
void apply_netplay_disc_expect(DiscIdentity &id, const NetplayDiscExpect &x) {
  id.netplay_ok = true;
  id.netplay_message.clear();
  char msg[kMessageMax + 1];
  if (!id.toc_opened) {
    id.netplay_ok = false;
    id.netplay_message = "Disc TOC could not be opened for netplay.";
  } else if (x.require_cue && (id.fell_back_to_bin || !id.cue_mounted)) {
    id.netplay_ok = false;
    id.netplay_message = "Netplay requires the full .cue (with all track files), not a bare .bin / incomplete dump.";
  } else if (x.required_tracks >= 1 && x.required_tracks != id.tracks) {
    id.netplay_ok = false;
    std::snprintf(msg, sizeof msg,
                  "Disc has %d track(s); netplay requires %d (use the supported multi-track .cue dump).",
                  int(id.tracks), int(x.required_tracks));
    id.netplay_message = msg;
  } else if (x.check_leadout && id.leadout_lba != x.required_leadout_lba) {
    id.netplay_ok = false;
    std::snprintf(msg, sizeof msg, "Disc lead-out LBA %u != required %u.", unsigned(id.leadout_lba),
                  unsigned(x.required_leadout_lba));
    id.netplay_message = msg;
  } else if (!x.required_disc_fp.empty() && x.required_disc_fp != id.toc_fingerprint) {
    id.netplay_ok = false;
    id.netplay_message = "Disc TOC fingerprint does not match this build's required dump.";
  }
}

// The table of contents is filled first because the routes build on its serial and the netplay
// checks on its other fields. The route follows the extension of the mounted path, not the one the
// user asked for.
DiscIdentity identify_open_disc(PS1::ISOReader &reader, const DiscPathResolution &res,
                                const std::string &expected_serial, uint32_t expected_crc, bool crc_expected,
                                bool compute_crc, const NetplayDiscExpect *expect) {
  DiscIdentity id;
  id.serial_expected = !expected_serial.empty();
  id.crc_expected = crc_expected;
  fill_toc_from_mount(id, res, reader);
  if (path_has_extension_ci(res.mount_path, ".chd")) {
    identify_chd(id, reader, expected_serial, expected_crc, compute_crc);
    // A CHD is held to the same netplay checks as any other image.
    if (expect) apply_netplay_disc_expect(id, *expect);
  } else {
    identify_file(id, res, reader, expected_serial, expected_crc, compute_crc, expect);
  }
  return id;
}

// After a fallback to a bare image cue_mounted is not set, so the reader gets no sheet and opens
// the image by itself.
bool open_resolved_disc(PS1::ISOReader &reader, const DiscPathResolution &res) {
  return reader.Open(res.mount_path.string(), res.cue_mounted ? &res.sheet : nullptr);
}

// The mount result is not tested here because identify_open_disc() asks the reader whether it is
// open and records a failure in the identity.
DiscIdentity identify_disc(const std::string &path, const std::string &expected_serial, uint32_t expected_crc,
                           bool crc_expected, bool compute_crc, const NetplayDiscExpect *expect) {
  const DiscPathResolution res = resolve_disc_path(path);
  PS1::ISOReader reader;
  open_resolved_disc(reader, res);
  return identify_open_disc(reader, res, expected_serial, expected_crc, crc_expected, compute_crc, expect);
}

}  // namespace MorvathenV4
