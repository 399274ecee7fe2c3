// Whether a disc image can boot: it mounts, holds an ISO 9660 volume whose
// directories stay on the disc and do not loop, and its boot file (named by
// SYSTEM.CNF's BOOT line, else PSX.EXE) is a readable file of at least a
// PS-X EXE header. Looks up files the way the guest kernel does, so a disc
// refused here is one the console would not start; the header's fields are
// the caller's to judge.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/iso_reader.h"

namespace MorvathenV4 {

struct DiscBootCheck {
  bool bootable = false;
  std::string boot_file;             // as SYSTEM.CNF names it, or cdrom:PSX.EXE;1
  std::vector<uint8_t> boot_header;  // the boot file's first 2048 bytes
  uint32_t boot_size = 0;            // the boot file's size in bytes
  std::string problem;               // what is wrong with the disc; empty when bootable
};

// `mount_path` is what the reader opens (a CUE sheet, a CHD or one image file).
DiscBootCheck check_disc_boot(const std::filesystem::path &mount_path);
// The same for an image already mounted in `reader`.
DiscBootCheck check_open_disc_boot(PS1::ISOReader &reader);

}  // namespace MorvathenV4
