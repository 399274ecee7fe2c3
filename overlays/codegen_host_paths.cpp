// Discovery of the generate-and-rebuild host's project and build paths.
#include "overlays/codegen_host_paths.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "config/env_variables.h"
#include "util/atomic_file.h"
#include "overlays/codegen_fs.h"

namespace fs = std::filesystem;

// Turns one constant configuration record into real paths: the project root, its command-line
// tool, the build directory and the built product. Most of the record's text is read through
// codegen_cfg_text, which supplies a generic value where the record has none. One root test, the
// marker file plus the tool, judges the environment variable's directory and the folders reached
// by walking up from the working and executable directories. With a root found,
// resolve_build_paths picks the build directory and the product's name. Nothing is cached, so a
// repeated call looks at the environment and the disk again.
const CodegenHostConfig kCodegenConfig = {
    "Cinder Hollow",
    "CINDER_HOLLOW_PORT_PROJECT_ROOT",
    "CINDER_HOLLOW_PORT_BUILD_DIR",
    "CINDER_HOLLOW_PORT_FORCE_SETUP",
    "morvathen/morvathen_cli.py",
    "game.toml",
    "game.toml",
    "generated/SLUS_007.43_dispatch.c",
    "build-release",
    "psx-runtime",
    "Cinder_Hollow__Port",
    "Uses your legal disc with the local morvathen SDK to generate BIOS + game C, then cmake --build. The product "
    "lives under build-release/; reopening this setup exe forwards there.",
    "Uses your legal disc with the local morvathen SDK to generate BIOS + game C, then quits and rebuilds via a "
    "helper. Afterward, this setup exe forwards to build-release/ (bios, mods, settings).",
    "Uses your legal disc with the local morvathen SDK to generate BIOS + game C. Rebuild into build-release/, then "
    "relaunch this setup exe (it forwards to the product build).",
};

namespace {

// The index follows the struct's member order, and callers pass bare numbers (4 is cli_relpath, 7
// is game_dispatch_relpath). A change of order here must also be made in fallback_of and at the
// codegen_cfg_text calls.
const char *field_of(const CodegenHostConfig &c, int i) {
  const char *const f[] = {c.display_name,
                           c.project_root_env,
                           c.build_dir_env,
                           c.force_setup_env,
                           c.cli_relpath,
                           c.root_marker,
                           c.config_file,
                           c.game_dispatch_relpath,
                           c.build_dir_name,
                           c.cmake_target,
                           c.exe_basename,
                           c.note_inline_rebuild,
                           c.note_helper_rebuild,
                           c.note_manual_rebuild};
  return i >= 0 && i < 14 ? f[i] : nullptr;
}

const char *fallback_of(int i) {
  const char *const f[] = {"Game",
                           "MORVATHEN_PROJECT_ROOT",
                           "MORVATHEN_BUILD_DIR",
                           "MORVATHEN_FORCE_SETUP",
                           "morvathen/morvathen_cli.py",
                           "game.toml",
                           "game.toml",
                           "generated/SLUS_008.52_dispatch.c",
                           "",
                           "",
                           "",
                           "Uses your disc with the local morvathen SDK to regenerate generated/, then runs cmake --build "
                           "and restarts.",
                           "",
                           "Regenerates generated/ with the local morvathen SDK. Build dir could not be resolved — rebuild "
                           "manually, then relaunch."};
  return i >= 0 && i < 14 ? f[i] : "";
}

// Makes two passes from the same start. The first tests `start` and up to nine of its ancestors,
// so a plain root found that way wins over a release layout.
std::optional<fs::path> walk(const CodegenHostConfig &cfg, const fs::path &start) {
  if (start.empty()) return std::nullopt;
  fs::path d = start;
  for (int i = 0; i < 10; i++) {
    if (looks_like_project_root(cfg, d)) return d;
    // The top of a path is its own parent, which ends the climb there.
    if (d.parent_path() == d) break;
    d = d.parent_path();
  }
  d = start;
  for (int i = 0; i < 8; i++) {
    fs::path above;
    // For /g/releases/v1/bin the second step stands at /g/releases/v1, whose parent is "releases",
    // so /g/src/current is tested.
    if (d.filename() == "releases") above = d.parent_path();
    else if (d.parent_path().filename() == "releases") above = d.parent_path().parent_path();
    if (!above.empty() && looks_like_project_root(cfg, above / "src/current")) return above / "src/current";
    if (d.parent_path() == d) break;
    d = d.parent_path();
  }
  return std::nullopt;
}

}  // namespace

std::string codegen_cfg_text(const CodegenHostConfig &cfg, int field) {
  const char *v = field_of(cfg, field);
  // From field 9 on, an empty string is kept as it is and only a null falls back.
  if (!v || (field <= 8 && !*v)) return fallback_of(field);
  return v;
}

std::optional<fs::path> resolve_cli_path(const CodegenHostConfig &cfg, const fs::path &root) {
  const fs::path own = root / codegen_cfg_text(cfg, 4);
  if (codegen_is_file(own)) return own;
  const fs::path generic = root / "morvathen/morvathen_cli.py";
  if (codegen_is_file(generic)) return generic;
  return std::nullopt;
}

bool looks_like_project_root(const CodegenHostConfig &cfg, const fs::path &dir) {
  return codegen_is_file(dir / codegen_cfg_text(cfg, 5)) && resolve_cli_path(cfg, dir).has_value();
}

std::optional<fs::path> discover_project_root(const CodegenHostConfig &cfg, const fs::path &cwd,
                                              const fs::path &exe_dir) {
  const char *v = env_text::env_value(codegen_cfg_text(cfg, 1).c_str());
  // A variable that names a folder failing the root test is passed over without a message, and the
  // two walks still run.
  if (v && *v && looks_like_project_root(cfg, v)) return fs::path(v);
  if (auto r = walk(cfg, cwd)) return r;
  return walk(cfg, exe_dir);
}

std::optional<CodegenBuildPaths> resolve_build_paths(const CodegenHostConfig &cfg, const fs::path &root) {
  CodegenBuildPaths b;
  const std::string preferred = codegen_cfg_text(cfg, 8);
  const char *v = env_text::env_value(codegen_cfg_text(cfg, 2).c_str());
  if (v && *v) {
    // Taken as given, without a check that the directory exists.
    b.build_dir = v;
  } else {
    // The first existing directory wins. With "build-release" preferred, the order is
    // build-release, build, build-ci, and the repeated name does no harm.
    for (const char *name : {preferred.empty() ? "build" : preferred.c_str(), "build-release", "build", "build-ci"}) {
      if (codegen_is_dir(root / name)) {
        b.build_dir = root / name;
        break;
      }
    }
    // Before a first build no candidate may exist, so the path returned can name a directory still
    // to be created.
    if (b.build_dir.empty()) b.build_dir = root / (preferred.empty() ? "build-release" : preferred);
  }
  b.exe_basename = cfg.exe_basename ? cfg.exe_basename : "";
  if (cfg.cmake_target && *cfg.cmake_target) {
    // A text file in the build directory can override the configured name. For the target
    // psx-runtime it is morvathen_exe_name-psx-runtime.txt.
    const std::string named = codegen_first_line(b.build_dir / (std::string("morvathen_exe_name-") + cfg.cmake_target + ".txt"));
    if (!named.empty()) b.exe_basename = named;
  }
  if (b.exe_basename.empty()) return std::nullopt;
  b.exe_path = b.build_dir / b.exe_basename;
  if (b.exe_path.string().size() > 1099) return std::nullopt;
  return b;
}

bool codegen_force_setup(const CodegenHostConfig &cfg) {
  const char *v = env_text::env_value(codegen_cfg_text(cfg, 3).c_str());
  // Only the first character counts: "0" and "01" leave the switch off, while "1" and even "no"
  // turn it on.
  return v && *v && v[0] != '0';
}

fs::path resolve_host_exe_dir() {
  std::error_code ec;
  const char *app = std::getenv("APPIMAGE");
  // Inside an AppImage /proc/self/exe points into the mounted image, so the folder of the AppImage
  // file itself is wanted.
  if (app && *app && fs::is_regular_file(app, ec)) return fs::path(app).parent_path();
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path(".") : self.parent_path();
}

bool codegen_write_line_file(const fs::path &path, const std::string &text) {
  std::error_code ec;
  if (text.empty()) {
    fs::remove(path, ec);
    // Removing a file that is not there sets no error, so clearing an absent file also returns
    // true.
    return !ec;
  }
  return MorvathenV4::write_file_atomically(path, text + "\n");
}
