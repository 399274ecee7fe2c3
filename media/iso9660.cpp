// ISO 9660 file access of the disc reader: directory records, listings,
// path lookup and file reads over the mounted image's user data.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "media/cd_sector.h"
#include "media/iso_reader.h"

namespace PS1 {

namespace {

// Directories larger than this are not directories of any real disc.
constexpr uint64_t kMaxDirectoryBytes = 4u << 20;
// Bounds both the number of components in a looked-up path and the nesting that ListTree follows.
constexpr std::size_t kMaxDepth = 64;
constexpr uint8_t kFlagDirectory = 0x02;
constexpr uint8_t kFlagMultiExtent = 0x80;

// The cast to unsigned char is required: std::toupper is undefined for negative values, which
// bytes above 0x7F can be as plain char.
std::string upper(std::string s) {
  for (char &c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Accepts both separators and drops empty parts: "\DATA//A.BIN" gives "DATA" and "A.BIN". A
// version suffix is kept, so callers pass names without ";1", as the listed names have it cut off.
std::vector<std::string> split_path(const std::string &path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// The result points into `list` and dies with it or with its next change.
const ISOFileEntry *find_named(const std::vector<ISOFileEntry> &list, const std::string &name, bool dirs_only) {
  const std::string want = upper(name);
  for (const ISOFileEntry &e : list)
    if ((!dirs_only || e.is_dir) && upper(e.name) == want) return &e;
  return nullptr;
}

}  // namespace

// Record: length, extended-attribute length, extent (both-endian 32 bits at
// 2), data length (at 10), date, flags (25), unit size, gap, volume sequence,
// identifier length (32) and identifier (33).
bool ISOReader::ParseDirectoryRecord(const uint8_t *record, ISOFileEntry &entry) {
  const uint8_t length = record[0];
  // Byte 32 is read below, so a shorter record is refused first. The caller must have checked that
  // `length` bytes are in its buffer.
  if (length <= 32) return false;
  entry.lba = Read733(record + 2);
  entry.size = Read733(record + 10);
  entry.is_dir = (record[25] & kFlagDirectory) != 0;
  // An empty list stands for one contiguous run described by lba and size; ReadFileEntry relies on
  // this.
  entry.extents.clear();
  const uint8_t id_len = record[32];
  // The identifier must end inside the record: 12 characters need a length of at least 45.
  if (id_len == 0 || 33u + id_len > length) return false;
  // The single bytes 0 and 1 are the ISO 9660 identifiers of the directory itself and its parent;
  // ListFilesByLBA filters out both names.
  if (id_len == 1 && record[33] == 0x00) {
    entry.name = ".";
    return true;
  }
  if (id_len == 1 && record[33] == 0x01) {
    entry.name = "..";
    return true;
  }
  const char *id = reinterpret_cast<const char *>(record + 33);
  // Cuts the version: "SYSTEM.CNF;1" becomes "SYSTEM.CNF".
  const char *semi = static_cast<const char *>(std::memchr(id, ';', id_len));
  entry.name.assign(id, semi ? std::size_t(semi - id) : id_len);
  return true;
}

std::vector<ISOFileEntry> ISOReader::ListFilesByLBA(uint32_t lba, uint32_t length) {
  std::vector<ISOFileEntry> out;
  if (!is_open || lba == 0 || length == 0) return out;
  const uint64_t total = GetSectorCount();
  if (lba >= total) return out;
  // Cap by what the disc can hold after the extent, then by a sane maximum.
  const uint64_t len = std::min<uint64_t>({length, (total - lba) * CD_SECTOR_USER, kMaxDirectoryBytes});
  // Rounds up to whole sectors: a length of 5,000 reads 3 sectors into 6,144 bytes. One unreadable
  // sector discards the whole listing.
  const uint64_t sectors = (len + CD_SECTOR_USER - 1) / CD_SECTOR_USER;
  std::vector<uint8_t> buf(std::size_t(sectors * CD_SECTOR_USER), 0);
  for (uint64_t i = 0; i < sectors; ++i)
    if (!ReadSector(uint32_t(lba + i), buf.data() + i * CD_SECTOR_USER)) return {};

  std::size_t pos = 0;
  bool continuing = false;  // the previous record was a non-final section of a multi-extent file
  while (pos < buf.size()) {
    const uint8_t d = buf[pos];
    // Records do not cross sectors, so a zero length byte marks padding: at 2,010 the scan jumps
    // to 2,048. A zero at the very start of a sector ends the listing.
    if (d == 0) {
      if (pos % CD_SECTOR_USER == 0) break;
      pos = (pos / CD_SECTOR_USER + 1) * CD_SECTOR_USER;
      if (pos >= len) break;
      continue;
    }
    const std::size_t end = pos + d;
    // Keeps the parser inside the buffer. As `d` is at least 1 here, the scan also advances with
    // each record.
    if (end > buf.size()) break;
    ISOFileEntry e;
    if (ParseDirectoryRecord(&buf[pos], e) && e.name != "." && e.name != "..") {
      const bool more = (buf[pos + 25] & kFlagMultiExtent) != 0;
      if (continuing && !out.empty() && out.back().name == e.name) {
        ISOFileEntry &f = out.back();
        // The first section has to be saved as an extent before size grows into the sum of all
        // sections. Sections of 3,000 and 500 bytes end up as two extents and a size of 3,500.
        if (f.extents.empty()) f.extents.push_back(ISOExtent{f.lba, f.size});
        f.extents.push_back(ISOExtent{e.lba, e.size});
        f.size += e.size;
      } else {
        out.push_back(std::move(e));
      }
      continuing = more;
    }
    if (end >= len) break;
    pos = end;
  }
  return out;
}

std::vector<ISOFileEntry> ISOReader::ListFiles(const std::string &directory) {
  if (!is_open) return {};
  std::vector<ISOFileEntry> list = ListFilesByLBA(root_lba, root_size);
  const std::vector<std::string> parts = split_path(directory);
  if (parts.size() > kMaxDepth) return {};
  // Each component is searched in the listing of the one before it. An empty path returns the
  // root; a missing directory returns an empty list, just as an empty directory does.
  for (const std::string &p : parts) {
    const ISOFileEntry *d = find_named(list, p, true);
    if (!d) return {};
    // Copied because `d` points into `list`, which the next line replaces.
    const ISOFileEntry dir = *d;
    // A recorded size of zero is read as one sector, since ListFilesByLBA returns nothing for
    // length 0.
    list = ListFilesByLBA(dir.lba, dir.size ? dir.size : uint32_t(CD_SECTOR_USER));
  }
  return list;
}

bool ISOReader::FindFile(const std::string &path, ISOFileEntry &entry) {
  if (!is_open) return false;
  std::vector<std::string> parts = split_path(path);
  if (parts.empty() || parts.size() > kMaxDepth) return false;
  const std::string name = parts.back();
  parts.pop_back();
  std::string dir;
  for (const std::string &p : parts) dir += p + "/";
  const std::vector<ISOFileEntry> list = ListFiles(dir);
  // Directories match too, so callers that need a file check is_dir.
  const ISOFileEntry *e = find_named(list, name, false);
  if (!e) return false;
  entry = *e;
  return true;
}

std::size_t ISOReader::ReadFileEntry(const ISOFileEntry &entry, uint8_t *buffer, std::size_t max_bytes) {
  if (!buffer) return 0;
  // The buffer must hold the smaller of max_bytes and the entry's size.
  const std::size_t n = std::min<std::size_t>(max_bytes, entry.size);
  const std::vector<ISOExtent> single{ISOExtent{entry.lba, entry.size}};
  const std::vector<ISOExtent> &extents = entry.extents.empty() ? single : entry.extents;
  const uint64_t total = GetSectorCount();
  uint8_t sector[CD_SECTOR_USER];
  std::size_t copied = 0;
  for (const ISOExtent &x : extents) {
    // Each extent restarts at its own LBA, and its last sector is cut to what remains: 3,000 bytes
    // copy as 2,048 and then 952.
    for (uint64_t i = 0; copied < n && i * CD_SECTOR_USER < x.size; ++i) {
      const uint64_t lba = uint64_t(x.lba) + i;
      // A failed read returns the bytes copied so far, so a count below the requested amount is
      // the sign of failure.
      if (lba >= total || !ReadSector(uint32_t(lba), sector)) return copied;
      const std::size_t k =
          std::min<std::size_t>({CD_SECTOR_USER, n - copied, std::size_t(x.size - i * CD_SECTOR_USER)});
      std::memcpy(buffer + copied, sector, k);
      copied += k;
    }
    if (copied >= n) break;
  }
  return copied;
}

std::size_t ISOReader::ReadFile(const std::string &path, uint8_t *buffer, std::size_t max_bytes) {
  ISOFileEntry e;
  // Zero stands for a missing file as well as an empty one.
  if (!buffer || !FindFile(path, e)) return 0;
  return ReadFileEntry(e, buffer, max_bytes);
}

uint32_t ISOReader::GetFileSize(const std::string &path) {
  ISOFileEntry e;
  return FindFile(path, e) ? e.size : 0;
}

bool ISOReader::ListTree(std::vector<ISOFileEntry> &out, std::string *error) {
  out.clear();
  if (!is_open || root_lba == 0) {
    if (error) *error = bin_path + ": no ISO 9660 file system";
    return false;
  }
  // `ancestors` holds the LBAs of the enclosing directories; its length is the nesting depth.
  struct Pending {
    std::string prefix;
    uint32_t lba, size;
    std::vector<uint32_t> ancestors;
  };
  // An explicit stack replaces recursion. The directory pushed last is listed first, so `out` does
  // not follow the order on disc.
  std::vector<Pending> todo{{"", root_lba, root_size, {}}};
  std::set<uint32_t> listed;
  while (!todo.empty()) {
    Pending p = std::move(todo.back());
    todo.pop_back();
    if (p.ancestors.size() >= kMaxDepth) {
      if (error) *error = bin_path + ": directory \"" + p.prefix + "\" nests too deep";
      return false;
    }
    // Stricter than a loop test: two directories that share one extent are refused even when
    // neither encloses the other.
    if (!listed.insert(p.lba).second) {
      if (error)
        *error =
            bin_path + ": directory \"" + p.prefix + "\" points at a directory already listed (looping directory tree)";
      return false;
    }
    std::vector<uint32_t> chain = p.ancestors;
    chain.push_back(p.lba);
    std::vector<ISOFileEntry> list = ListFilesByLBA(p.lba, p.size ? p.size : uint32_t(CD_SECTOR_USER));
    for (ISOFileEntry &e : list) {
      const std::string full = p.prefix + e.name;
      if (e.is_dir) {
        // Catches a directory that points back at its own chain before it is queued.
        if (std::find(chain.begin(), chain.end(), e.lba) != chain.end()) {
          if (error) *error = bin_path + ": directory \"" + full + "\" loops back to an enclosing directory";
          return false;
        }
        todo.push_back(Pending{full + "/", e.lba, e.size, chain});
      }
      // The bare name becomes the path from the root, such as "DATA/A.BIN"; directories are listed
      // too, without a trailing slash.
      e.name = full;
      out.push_back(std::move(e));
    }
  }
  return true;
}

}  // namespace PS1
