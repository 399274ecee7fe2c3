// The track layout of a derived disc: a CUE sheet beside the derived image
// that is the stock sheet with its one FILE naming the derived image, so the
// image mounts with the stock disc's audio tracks.
#ifndef MORV_MODS_MOD_DERIVED_SHEET_H
#define MORV_MODS_MOD_DERIVED_SHEET_H

#include <filesystem>

namespace MorvathenV4 {

// Writes "<image stem>.cue" beside `image` when `stock` is a CUE sheet with
// exactly one FILE (else nothing); throws Error when it cannot.
void write_derived_disc_sheet(const std::filesystem::path &stock, const std::filesystem::path &image);

}  // namespace MorvathenV4

#endif
