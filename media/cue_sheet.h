// CUE sheet parser: FILE, TRACK, INDEX 00/01, PREGAP and POSTGAP lines into
// the record the disc reader lays its sectors out from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace MorvathenV4 {

struct CueFileRef {
  std::string name;             // as written, without quotes
  std::filesystem::path path;   // resolved beside the sheet
  bool binary = false;          // type word BINARY (any case)
  bool exists = false;          // path is a regular file
  bool outside_folder = false;  // resolved path lies outside the sheet's folder
};

// Positions and lengths in CUE frames (75 per second) from the start of the track's file.
struct CueTrackRef {
  int32_t number = 0;
  bool audio = false;
  std::size_t file_index = 0;
  uint32_t index01 = 0;
  uint32_t index00 = 0;
  bool has_index00 = false;
  uint32_t pregap = 0;
  uint32_t postgap = 0;
  std::string mode;  // type word of the TRACK line, upper-cased (AUDIO, MODE1/2352, ...)
};

struct CueSheet {
  bool ok = false;  // the sheet could be opened
  std::vector<CueFileRef> files;
  std::vector<CueTrackRef> tracks;
  // First malformed time on the sheet ("<sheet>: line N: ..."); such a sheet is not usable.
  std::string error;
  // Names files that resolve outside the sheet's folder; empty when none do.
  std::string notice;
  // What the sheet gets wrong that a reader still gets past ("<sheet>: line N:
  // ..."): a track number outside 1-99, a cooked track mode over a raw file.
  std::vector<std::string> warnings;

  bool usable() const;
  bool has_non_binary_file() const;
  std::size_t data_file_index() const;
};

CueSheet parse_cue_sheet(const std::filesystem::path &cue_path);
std::filesystem::path resolve_cue_relative_file(const std::filesystem::path &cue_dir, const std::string &name);
bool path_has_extension_ci(const std::filesystem::path &path, const std::string &extension);

}  // namespace MorvathenV4
