/*
 * Builds a small folder tree in the scratch directory, copies the given executable into it beside
 * a fixed boot configuration, and has the disc writer turn that tree into an image. Failures reach
 * the caller one way, whether they began as an error code, a stream state or an exception: a
 * sentence in `error` and an empty path.
 */
#include "tools/runner/runner_disc.h"

#include <fstream>
#include <system_error>

#include "tools/discwriter/bin_writer.h"
#include "tools/discwriter/iso_layout.h"

namespace runner {

const char *const kSystemCnf = "BOOT = cdrom:\\PSX.EXE;1\r\nTCB = 4\r\nEVENT = 10\r\n";

std::filesystem::path write_exe_disc(const std::filesystem::path &exe, const std::filesystem::path &scratch,
                                     std::string &error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path tree = scratch / "tree";
  fs::create_directories(tree, ec);
  if (ec) {
    error = tree.string() + ": " + ec.message();
    return {};
  }
  /* Scratch files the run deletes at its end: none is flushed to the disk. */
  {
    std::ofstream cnf(tree / "SYSTEM.CNF", std::ios::binary | std::ios::trunc);
    // The explicit flush brings a failed write to light here; the destructor would close the
    // stream without reporting it.
    if (!(cnf << kSystemCnf) || !cnf.flush()) {
      error = (tree / "SYSTEM.CNF").string() + ": cannot be written";
      return {};
    }
  }
  fs::copy_file(exe, tree / "PSX.EXE", fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = exe.string() + ": " + ec.message();
    return {};
  }
  const fs::path cue = scratch / "disc.cue";
  try {
    discwriter::LayoutOptions layout;
    layout.volume_id = "PSXRUN";
    write_disc(cue.string(), discwriter::layout_tree(tree.string(), layout), {}, false, false);
  } catch (const std::exception &e) {
    error = cue.string() + ": " + e.what();
    return {};
  }
  return cue;
}

}  // namespace runner
