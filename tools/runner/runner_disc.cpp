#include "tools/runner/runner_disc.h"

#include <system_error>

#include "util/atomic_file.h"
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
  if (!MorvathenV4::write_file_atomically(tree / "SYSTEM.CNF", kSystemCnf, &error)) return {};
  fs::copy_file(exe, tree / "PSX.EXE", fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = exe.string() + ": " + ec.message();
    return {};
  }
  const fs::path cue = scratch / "disc.cue";
  try {
    discwriter::LayoutOptions layout;
    layout.volume_id = "PSXRUN";
    write_disc(cue.string(), discwriter::layout_tree(tree.string(), layout), {}, false);
  } catch (const std::exception &e) {
    error = cue.string() + ": " + e.what();
    return {};
  }
  return cue;
}

}  // namespace runner
