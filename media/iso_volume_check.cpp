// The import's check of the primary volume descriptor and the path tables:
// the fields ISO 9660 records in both byte orders must agree, and so must
// the two path tables, so a flipped bit in either shows before files are
// copied out of the image.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/cd_sector.h"
#include "media/iso_reader.h"

namespace PS1 {

namespace {

uint32_t le32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t be32(const uint8_t *p) {
  return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}
uint16_t le16(const uint8_t *p) {
  return uint16_t(p[0] | p[1] << 8);
}
uint16_t be16(const uint8_t *p) {
  return uint16_t(p[1] | p[0] << 8);
}

struct BothOrders {
  const char *field;
  std::size_t at;
  int width;  // 2 or 4
};

// Primary volume descriptor fields, then the root directory record's.
constexpr BothOrders kFields[] = {
    {"volume space size", 80, 4},       {"volume set size", 120, 2},
    {"volume sequence number", 124, 2}, {"logical block size", 128, 2},
    {"path table size", 132, 4},        {"root directory extent", 158, 4},
    {"root directory size", 166, 4},    {"root volume sequence number", 184, 2},
};

}  // namespace

bool ISOReader::CheckVolume(std::string *error) {
  const auto damaged = [&](const std::string &why) {
    if (error) *error = bin_path + ": the ISO 9660 volume descriptor is damaged (" + why + ")";
    return false;
  };
  uint8_t pvd[CD_SECTOR_USER];
  if (!ReadSector(16, pvd)) return damaged("sector 16 cannot be read");
  if (pvd[0] != 1 || std::memcmp(pvd + 1, "CD001", 5) != 0) return damaged("no primary volume descriptor at sector 16");
  for (const BothOrders &f : kFields) {
    const uint32_t lo = f.width == 4 ? le32(pvd + f.at) : le16(pvd + f.at);
    const uint32_t hi = f.width == 4 ? be32(pvd + f.at + 4) : be16(pvd + f.at + 2);
    if (lo != hi)
      return damaged(std::string(f.field) + " reads " + std::to_string(lo) + " little-endian and " +
                     std::to_string(hi) + " big-endian");
  }
  const uint32_t block = le16(pvd + 128);
  if (block != 0 && block != CD_SECTOR_USER) return damaged("logical block size " + std::to_string(block));
  const uint32_t table_bytes = le32(pvd + 132);
  if (table_bytes == 0) return true;  // no path tables to compare
  if (table_bytes > 64u * CD_SECTOR_USER) return damaged("path table size " + std::to_string(table_bytes));
  // The L table (little-endian numbers) and the M table (big-endian) hold
  // the same records; the first is the root's.
  const uint32_t sectors = (table_bytes + CD_SECTOR_USER - 1) / CD_SECTOR_USER;
  std::vector<uint8_t> l(std::size_t(sectors) * CD_SECTOR_USER), m(l.size());
  const uint32_t l_lba = le32(pvd + 140), m_lba = be32(pvd + 148);
  for (uint32_t i = 0; i < sectors; ++i)
    if (!ReadSector(l_lba + i, &l[std::size_t(i) * CD_SECTOR_USER]) ||
        !ReadSector(m_lba + i, &m[std::size_t(i) * CD_SECTOR_USER]))
      return damaged("a path table cannot be read");
  for (std::size_t at = 0; at < table_bytes;) {
    const std::size_t id_length = l[at];
    const std::size_t length = 8 + id_length + (id_length & 1);
    const std::string where = "path table record at byte " + std::to_string(at);
    if (id_length == 0 || at + length > table_bytes) return damaged(where + " is cut");
    if (m[at] != l[at] || m[at + 1] != l[at + 1] || be32(&m[at + 2]) != le32(&l[at + 2]) ||
        be16(&m[at + 6]) != le16(&l[at + 6]) || std::memcmp(&m[at + 8], &l[at + 8], id_length) != 0)
      return damaged(where + " differs between the two path tables");
    if (at == 0 && (le32(&l[2]) != root_lba || le16(&l[6]) != 1))
      return damaged("the path table's root record names extent " + std::to_string(le32(&l[2])) +
                     " where the root directory is at " + std::to_string(root_lba));
    at += length;
  }
  return true;
}

}  // namespace PS1
