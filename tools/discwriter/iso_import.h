// Data track from an existing ISO 9660 image of 2,048-byte sectors (as
// genisoimage or xorriso write them): every sector kept, the last sector of
// each file, directory and of the volume descriptor set marked end of file.
#pragma once

#include <string>

#include "tools/discwriter/disc_plan.h"

namespace discwriter {

DataTrackPlan import_iso(const std::string &iso_path, DataMode mode);

}  // namespace discwriter
