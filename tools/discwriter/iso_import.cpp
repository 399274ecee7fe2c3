/*
 * Turns an ISO 9660 image into a sector plan that points back into the image file, so the plan
 * holds no user data itself. All sectors are first planned as plain data. The volume descriptors,
 * the root directory and the tree listing then show which of them get the end-of-file submode.
 */
#include "tools/discwriter/iso_import.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "media/iso_reader.h"

namespace discwriter {

namespace {
constexpr uint32_t kSector = 2048;
constexpr uint8_t kEof = 0x89;
}  // namespace

DataTrackPlan import_iso(const std::string &iso_path, DataMode mode) {
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(iso_path, ec);
  if (ec) throw DiscError(iso_path + ": cannot be read");
  if (size == 0 || size % kSector != 0) throw DiscError(iso_path + ": not an image of whole 2,048-byte sectors");
  PS1::ISOReader reader;
  if (!reader.Open(iso_path)) throw DiscError(reader.LastError());
  uint32_t root_lba = 0, root_size = 0;
  reader.GetRootDirectory(&root_lba, &root_size);
  if (root_lba == 0) throw DiscError(iso_path + ": no ISO 9660 volume descriptor at sector 16");
  // The image is copied sector for sector: damage is said, not mended.
  if (std::string damage; !reader.CheckVolume(&damage)) std::fprintf(stderr, "psxdisc: warning: %s\n", damage.c_str());
  const uint32_t count = uint32_t(size / kSector);

  DataTrackPlan plan;
  plan.mode = mode;
  plan.files.push_back(iso_path);
  plan.sectors.resize(count);
  for (uint32_t i = 0; i < count; ++i)
    plan.sectors[i] = SectorSpec{SectorSource::File, 0, uint64_t(i) * kSector, 0x08, false};

  // Rounds the length up to sectors: 5,000 bytes at LBA 100 take three, so LBA 102 is marked. Zero
  // bytes mark nothing, and an end beyond the image is ignored.
  const auto mark_end = [&](uint32_t lba, uint32_t bytes) {
    const uint64_t n = (uint64_t(bytes) + kSector - 1) / kSector;
    if (n > 0 && lba + n - 1 < count) plan.sectors[lba + n - 1].submode = kEof;
  };
  uint8_t s[kSector];
  // Descriptors start at LBA 16; the one of type 255 ends the set and gets the mark.
  for (uint32_t lba = 16; lba < count && reader.ReadSector(lba, s); ++lba) {
    if (s[0] == 255) {
      plan.sectors[lba].submode = kEof;
      break;
    }
  }
  mark_end(root_lba, root_size);
  std::vector<PS1::ISOFileEntry> tree;
  std::string error;
  if (!reader.ListTree(tree, &error)) throw DiscError(error);
  for (const PS1::ISOFileEntry &e : tree) {
    // An entry without an extent list is one run; otherwise the last sector of each extent is
    // marked.
    if (e.extents.empty()) mark_end(e.lba, e.size);
    for (const PS1::ISOExtent &x : e.extents) mark_end(x.lba, x.size);
  }
  return plan;
}

}  // namespace discwriter
