// Which file to mount for the disc path a user picked: a CUE sheet for its
// BIN, the BIN when the sheet is unusable, and a note saying why.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "media/cue_sheet.h"

namespace MorvathenV4 {

struct DiscPathResolution {
  std::filesystem::path requested_path;   // the chosen path, made absolute
  std::filesystem::path mount_path;       // what PS1::ISOReader::Open gets
  std::filesystem::path data_track_path;  // the file holding the data track
  bool cue_mounted = false;
  bool redirected_to_cue = false;
  bool fell_back_to_bin = false;
  std::string notice;                 // for the user; empty when there is nothing to say
  // The mounted sheet's own warnings, one sentence each (also in the notice):
  // files outside its folder, lines it gets wrong.
  std::vector<std::string> sheet_warnings;
  CueSheet sheet;  // the mounted sheet as read, when cue_mounted (the reader mounts from it)
};

DiscPathResolution resolve_disc_path(const std::filesystem::path &path);

}  // namespace MorvathenV4
