// The start-up overlay worker.
#include "overlays/overlay_startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "config/env_variables.h"
#include "core/psx_generated.h"
#include "overlays/codegen_fs.h"
#include "overlays/overlay_autocompile.h"
#include "overlays/overlay_backend.h"
#include "overlays/overlay_capture.h"
#include "overlays/overlay_loader.h"
#include "util/error.h"
#include "util/psx_log.h"

namespace fs = std::filesystem;

namespace {

// Looks at the first character alone: "1", "yes" and even "off" turn the switch on, while an unset
// or empty variable and values such as "0" or "01" leave it off.
bool switch_on(const char *name) {
  const char *v = env_text::env_value(name);
  return v && *v && v[0] != '0';
}

std::string trim(const std::string &s) {
  const char *ws = " \t\n\v\f\r";
  const size_t a = s.find_first_not_of(ws);
  // A blank string must leave here, since substr at npos throws. For " a b " the first kept index
  // is 1 and the last is 3, so three characters remain, "a b".
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

/* Only a regular file of this user counts: another user must not be able to
   redirect where captures are written. */
bool owned_regular_file(const fs::path &p) {
  struct stat st;
  // stat follows symbolic links, so a link is judged by the type and owner of its target. A
  // missing file fails the first test.
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

// base is the directory a relative captures or root path is resolved against: the project root at
// first, then the directory of the environment file that set a key.
struct CaptureChoice {
  fs::path base;
  std::string captures, root;
};

/* Reads one environment file; true when it set either key. */
bool read_env_file(const fs::path &file, CaptureChoice &c) {
  if (!owned_regular_file(file)) return false;
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    // Splits at the first '=' only, so a value may contain more of them. A line without one is
    // skipped.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = trim(line.substr(0, eq));
    std::string value = trim(line.substr(eq + 1));
    // Takes off one matching pair of quotes. The size test keeps a lone quote from serving as both
    // ends, and since trimming came first, blanks inside the quotes survive.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    if (key == "PSX_OVERLAY_CAPTURES") c.captures = value;
    else if (key == "PSX_OVERLAY_CAPTURE_ROOT") c.root = value;
    else continue;
    // Reached only for the two known keys, so other settings in the file leave base alone.
    c.base = file.parent_path();
  }
  // An empty value counts as not set: a file holding just "PSX_OVERLAY_CAPTURES=" gives false and
  // the caller goes on to the next file.
  return !c.captures.empty() || !c.root.empty();
}

/* The exe dir and its parents, at most 8, up to and including $HOME when
   the walk passes it, never the filesystem root. */
std::vector<fs::path> env_file_dirs(const fs::path &exe_dir) {
  std::vector<fs::path> dirs;
  const std::string home = codegen_env_text("HOME");
  const fs::path home_dir = home.empty() ? fs::path() : fs::path(home).lexically_normal();
  // Normalised by text alone, without resolving links. From /home/u/app/bin with HOME=/home/u the
  // list is /home/u/app/bin, /home/u/app, /home/u, nearest first.
  fs::path d = exe_dir.lexically_normal();
  for (int i = 0; i < 8; i++) {
    if (d.empty() || d == d.root_path()) break;
    dirs.push_back(d);
    if (!home_dir.empty() && d == home_dir) break;
    const fs::path parent = d.parent_path();
    if (parent == d) break;
    d = parent;
  }
  return dirs;
}

fs::path default_store(const fs::path &exe_dir) {
  return exe_dir / "overlay_captures.json";
}

fs::path first_line_path(const fs::path &note) {
  std::ifstream in(note);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n')) line.pop_back();
  // With an error code, a lookup that fails counts as "does not exist" instead of throwing; the
  // caller sees an empty path in both cases.
  std::error_code ec;
  if (line.empty() || !fs::exists(line, ec)) return {};
  return line;
}

}  // namespace

// The environment outranks the files: once either variable is set there, no file is read.
// Otherwise the first file that sets a key decides alone, and values from several files are not
// mixed. A captures path outranks a root, and the default beside the executable comes last.
fs::path overlay_startup_capture_store(const OverlayStartupInputs &in) {
  CaptureChoice c{in.project_root, codegen_env_text("PSX_OVERLAY_CAPTURES"), codegen_env_text("PSX_OVERLAY_CAPTURE_ROOT")};
  if (c.captures.empty() && c.root.empty()) {
    std::vector<fs::path> files = {in.project_root / ".morvathen.env", in.project_root / ".env"};
    for (const fs::path &d : env_file_dirs(in.exe_dir)) files.push_back(d / ".morvathen.env");
    for (const fs::path &f : files)
      if (read_env_file(f, c)) break;
  }
  if (!c.captures.empty()) {
    const fs::path p = c.captures;
    return p.is_absolute() ? p : c.base / p;
  }
  if (!c.root.empty()) {
    const fs::path r = c.root;
    // A root is shared between games, so the game id becomes a directory below it: root "caps"
    // from /p/.env with game id G gives /p/caps/G/overlay_captures.json.
    return (r.is_absolute() ? r : c.base / r) / in.game_id / "overlay_captures.json";
  }
  return default_store(in.exe_dir);
}

// Each element is one complete argument, so paths with spaces need no quoting. The script, its
// include directory and the recompiler are all taken from toolchain_root.
std::vector<std::string> build_overlay_compile_command(const OverlayCompileInputs &in, const std::string &compiler) {
  const fs::path &root = in.toolchain_root;
  std::vector<std::string> v = {in.interpreter,
                                (root / "compile_overlays.py").string(),
                                "--captures",
                                in.captures,
                                "--game-toml",
                                in.game_toml ? *in.game_toml : "game.toml",
                                "--recompiler",
                                (root / in.recompiler).string(),
                                "--runtime-include",
                                (root / "include").string(),
                                "--project-root",
                                root.string(),
                                "--out-dir",
                                (in.exe_dir / "cache").string()};
  // Read from the global dispatch state at the time of the call, so the mode has to be settled
  // before the command is built.
  if (g_psx_dispatch.cps_mode) v.emplace_back("--cps");
  v.emplace_back("--compiler");
  v.push_back(compiler);
  // Without a known gcc path the option is left out; the worker logs that case as gcc from PATH.
  if (compiler == "gcc" && !in.gcc.empty()) {
    v.emplace_back("--gcc");
    v.push_back(in.gcc);
  }
  if (compiler == "tcc") {
    v.emplace_back("--tcc");
    // The tcc name is looked up inside the toolchain, whereas the gcc path above is passed on as
    // given.
    v.push_back((root / "tcc" / in.tcc).string());
  }
  return v;
}

// The store path is settled first because capture, the compile command and the cache setup all use
// it. Problems with a chosen store or the history directory are logged or worked around; an
// unusable default path or an unreadable interpreter status throws and ends the remaining steps.
void overlay_startup_worker(const OverlayStartupInputs &in) {
  const fs::path &exe_dir = in.exe_dir;
  const fs::path cache_root = exe_dir / "cache";
  const fs::path toolchain = exe_dir / "overlay_toolchain";
  const fs::path interpreter = toolchain / "python" / "bin" / "python3";

  fs::path store = overlay_startup_capture_store(in);
  std::error_code ec;
  fs::create_directories(store.parent_path(), ec);
  if (ec) {
    psx_log(PSX_LOG_ERROR, "morvathen: cannot create overlay capture store %s: %s\n", store.parent_path().c_str(),
            ec.message().c_str());
    store = default_store(exe_dir);
  } else {
    store = store.lexically_normal();
  }
  // A refused path is replaced by the default store and tried once more; only when that is refused
  // too does the worker give up.
  if (!overlay_capture_set_path(store.c_str())) {
    store = default_store(exe_dir);
    if (!overlay_capture_set_path(store.c_str()))
      throw MorvathenV4::Error("overlay capture path exceeds runtime limit");
  }
  overlay_capture_set_enabled(1);
  std::printf("morvathen: additive overlay capture store = %s (+ .d history)\n", store.c_str());

  // Stays empty when history is off, has no directory or the directory cannot be created. It is
  // then passed on as null and start-up continues.
  std::string history_dir;
  if (in.capture_history && !in.capture_persist_dir.empty()) {
    // An absolute capture_persist_dir replaces the project root here, as the path operator / does
    // for an absolute right side.
    const fs::path d = in.project_root / in.capture_persist_dir;
    fs::create_directories(d, ec);
    if (ec)
      psx_log(PSX_LOG_ERROR, "morvathen: cannot create overlay capture history %s: %s\n", d.c_str(),
              ec.message().c_str());
    else history_dir = d.string();
  }
  overlay_capture_configure_history(in.capture_history, history_dir.empty() ? nullptr : history_dir.c_str(),
                                    in.game_id.c_str());

  overlay_loader_init(cache_root.c_str(), in.game_id.c_str(), in.overlay_config_hash);
  for (uint32_t a : in.native_block) overlay_loader_native_block_add(a);
  if (!in.native_block.empty())
    std::printf("morvathen: overlay native blocklist seeded with %zu entr%s\n", in.native_block.size(),
                in.native_block.size() == 1 ? "y" : "ies");
  // Off until a compile command has been configured below, so without a command, or with
  // autocompile disabled, it stays off.
  overlay_autocapture_set_enabled(0);

  const fs::file_status st = fs::status(interpreter, ec);
  // A missing interpreter is an ordinary case that leaves the bundled toolchain unused; other
  // status errors, such as a denied directory, throw.
  if (ec && st.type() != fs::file_type::not_found) throw fs::filesystem_error("overlay toolchain", interpreter, ec);
  const bool have_interpreter = st.type() != fs::file_type::not_found && st.type() != fs::file_type::none;
  const fs::path gcc = first_line_path(toolchain / "compiler.txt");
  // Two things are needed: something to run the compile (a configured command or the interpreter)
  // and a compiler (one that is found, or the path noted in compiler.txt).
  const bool gcc_available =
      (in.has_autocompile_cmd || have_interpreter) && (autocompile_toolchain_available() || !gcc.empty());

  const char *backend = in.backend.empty() ? nullptr : in.backend.c_str();
  const int tier = overlay_backend_resolve(backend, gcc_available);
  OverlayCompileInputs ci;
  ci.interpreter = interpreter.string();
  ci.toolchain_root = toolchain;
  ci.captures = store.string();
  ci.game_toml = in.game_toml_path;
  ci.exe_dir = exe_dir;
  ci.gcc = gcc.string();
  std::string line;                 // a shell command line
  std::vector<std::string> vector;  // or an argument vector
  // In either tier a configured command wins over the bundled toolchain. With neither, line and
  // vector both stay empty and autocompile is not set up.
  if (tier == OVERLAY_BACKEND_TCC) {
    if (in.has_autocompile_cmd_tcc) {
      line = in.autocompile_cmd_tcc;
    } else if (!have_interpreter) {
      std::printf("morvathen: tcc tier active but no bundled toolchain at %s (overlay gaps -> interpreter)\n",
                  toolchain.c_str());
    } else {
      vector = build_overlay_compile_command(ci, "tcc");
      std::printf("morvathen: tcc tier using bundled toolchain (%s)\n", toolchain.c_str());
    }
  } else if (in.has_autocompile_cmd) {
    line = in.autocompile_cmd;
  } else if (have_interpreter) {
    vector = build_overlay_compile_command(ci, "gcc");
    std::printf("morvathen: gcc tier using bundled toolchain (%s) with %s\n", toolchain.c_str(),
                gcc.empty() ? "gcc from PATH" : gcc.c_str());
  }
  const std::string override_cmd = codegen_env_text("PSX_OVERLAY_AUTOCOMPILE_CMD");
  if (!override_cmd.empty()) {
    line = override_cmd;
    // Must be emptied, because the argument vector is preferred over the line below and would hide
    // the override.
    vector.clear();
    std::printf("morvathen: overlay autocompile command overridden by environment\n");
  }
  // Tested after the override, so this switch wins over every source of a command.
  if (switch_on("PSX_OVERLAY_AUTOCOMPILE_OFF")) {
    std::printf("morvathen: overlay autocompile disabled by environment\n");
  } else if (!line.empty() || !vector.empty()) {
    autocompile_set_cache_paths(cache_root.c_str(), store.c_str());
    std::string cwd = in.project_root.string();
    if (!codegen_env_text("PSX_OVERLAY_AUTOCOMPILE_CWD").empty()) cwd = codegen_env_text("PSX_OVERLAY_AUTOCOMPILE_CWD");
    if (!vector.empty()) {
      // Holds pointers into the strings of vector, which must stay unchanged while argv is in use.
      // The length goes along as a count; there is no closing null.
      std::vector<const char *> argv;
      for (const std::string &a : vector) argv.push_back(a.c_str());
      autocompile_configure_argv(argv.data(), (int)argv.size(), cwd.c_str());
    } else {
      autocompile_configure(line.c_str(), cwd.c_str());
    }
    overlay_autocapture_set_enabled(1);
    /* The compile tool publishes into the tag directory this runtime reads. */
    char tag[1024];
    // A failure to create the directory is left in ec and does not stop start-up.
    if (overlay_loader_tag_dir(overlay_backend_name(tier), tag, sizeof tag)) fs::create_directories(tag, ec);
    std::printf("morvathen: overlay autocompile enabled (%s); cache=%s; captures=%s\n", overlay_backend_name(tier),
                cache_root.c_str(), store.c_str());
  }
  // Runs with autocompile on or off, and takes the same backend and gcc_available as the tier
  // choice above, so both decisions rest on the same facts.
  code_provider_init(backend, gcc_available);
}
