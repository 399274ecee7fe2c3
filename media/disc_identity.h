// Identity of a disc image before it is mounted for play: volume, boot
// serial and region, CRC-32, table of contents with its SHA-256 fingerprint,
// and whether it satisfies what a netplay match requires.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/disc_path.h"
#include "media/iso_reader.h"

namespace MorvathenV4 {

struct NetplayDiscExpect {
  bool require_cue = false;
  int32_t required_tracks = 0;  // 0 or negative: any
  bool check_leadout = false;
  uint32_t required_leadout_lba = 0;
  std::string required_disc_fp;  // 64 lower-case hex digits; empty: any
};

struct DiscIdentity {
  bool opened = false;
  bool iso9660 = false;
  std::string volume_id;
  std::string serial;  // ABCD-12345 form
  std::string region;  // "NTSC-U", "PAL", "NTSC-J" or empty
  bool serial_expected = false;
  bool serial_match = false;
  bool crc_computed = false;
  uint32_t image_crc = 0;
  bool crc_expected = false;
  bool crc_match = false;
  bool cue_mounted = false;
  bool fell_back_to_bin = false;
  bool redirected_to_cue = false;
  bool toc_opened = false;
  int32_t tracks = 0;
  uint32_t leadout_lba = 0;
  std::string toc_fingerprint;
  bool netplay_ok = true;
  std::string netplay_message;
  std::string error;
};

DiscIdentity identify_disc(const std::string &path, const std::string &expected_serial, uint32_t expected_crc,
                           bool crc_expected, bool compute_crc, const NetplayDiscExpect *expect);
// Mounts what `res` chose in `reader` (from the sheet it read); false when it
// does not mount.
bool open_resolved_disc(PS1::ISOReader &reader, const DiscPathResolution &res);
// The same identity read through `reader`, which holds `res` mounted (or
// failed to: the identity then says so, as for a path).
DiscIdentity identify_open_disc(PS1::ISOReader &reader, const DiscPathResolution &res,
                                const std::string &expected_serial, uint32_t expected_crc, bool crc_expected,
                                bool compute_crc, const NetplayDiscExpect *expect);
void apply_netplay_disc_expect(DiscIdentity &identity, const NetplayDiscExpect &expect);

}  // namespace MorvathenV4
