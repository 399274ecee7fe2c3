// Our own ISO 9660 layout of a host directory tree, with CD-XA directory
// attributes on Mode 2 discs and files of raw 2,336-byte XA sectors (Form 1
// and Form 2 mixed, as streamed audio and movies need).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/discwriter/disc_plan.h"

namespace discwriter {

struct LayoutOptions {
  DataMode mode = DataMode::Mode2;
  std::string volume_id = "CDROM";
  std::string system_id;
  std::string system_area;  // host file copied into LBAs 0-15 (at most 32 KiB), or none
  // Disc path -> host file of 2,336-byte records (subheader, copy, data).
  std::vector<std::pair<std::string, std::string>> xa_files;
};

DataTrackPlan layout_tree(const std::string &root, const LayoutOptions &options);

}  // namespace discwriter
