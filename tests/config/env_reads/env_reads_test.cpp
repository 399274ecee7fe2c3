// The program reads its variables through one reader, env_text::env_value,
// under the names of the settings table; getenv is called directly only by
// that reader and for the variables the system and the desktop set.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// The reader itself.
const char *const kReader = "config/env_variables.h";

// file: variable, for each direct read that stays: set by the system, the
// desktop or the package, read where it is used. This list only shrinks.
const std::set<std::string> kDirectReads = {
    "config/user_state_dir.cpp: HOME",
    "config/user_state_dir.cpp: XDG_STATE_HOME",
    "frontend/present_cadence.cpp: WSL_DISTRO_NAME",
    "frontend/present_cadence.cpp: WSL_INTEROP",
    "frontend/window_icon.cpp: APPIMAGE",
    "launcher/launcher_files.cpp: PATH",
    "launcher/launcher_files.cpp: XDG_CURRENT_DESKTOP",
    "launcher/launcher_files.cpp: XDG_SESSION_DESKTOP",
    "launcher/screens/browser.cpp: HOME",
    "net/vosk_browser.cpp: PATH",
    "overlays/codegen_host_paths.cpp: APPIMAGE",
    "overlays/codegen_toolchain.cpp: PATH",
    "overlays/codegen_toolchain_ensure.cpp: HOME",
    "overlays/codegen_toolchain_ensure.cpp: XDG_DATA_HOME",
    "overlays/overlay_autocompile.cpp: PATH",
    "util/exe_dir.cpp: APPIMAGE",
};

std::string text_of(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The variable a call reads: the literal's text, else the argument as written.
std::string argument_at(const std::string &text, std::size_t open) {
  std::size_t i = text.find_first_not_of(" \t\n", open + 1);
  if (i == std::string::npos) return "";
  if (text[i] == '"') {
    const std::size_t close = text.find('"', i + 1);
    return text.substr(i + 1, close - i - 1);
  }
  return text.substr(i, text.find(')', i) - i);
}

bool word_char(char c) {
  return std::isalnum((unsigned char)c) || c == '_';
}

// file: variable of every getenv or secure_getenv call in the program's
// folders but the reader.
std::set<std::string> direct_reads(int *files) {
  std::set<std::string> reads;
  const std::filesystem::path root(MORV_SOURCE_DIR);
  for (const char *folder : {"config", "core", "debug", "devices", "frontend", "gpu", "input", "launcher", "machine",
                             "media", "mods", "net", "netplay", "overlays", "snapshots", "util"}) {
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h" && ext != ".c") continue;
      const std::string rel = std::filesystem::relative(entry.path(), root).generic_string();
      ++*files;
      if (rel == kReader) continue;
      const std::string text = text_of(entry.path());
      for (std::size_t at = text.find("getenv"); at != std::string::npos; at = text.find("getenv", at + 6)) {
        const std::size_t start = at >= 7 && text.compare(at - 7, 7, "secure_") == 0 ? at - 7 : at;
        if (start > 0 && word_char(text[start - 1])) continue;
        const std::size_t open = text.find_first_not_of(" \t", at + 6);
        if (open == std::string::npos || text[open] != '(') continue;
        reads.insert(rel + ": " + argument_at(text, open));
      }
    }
  }
  return reads;
}

TEST(EnvReads, OnlyTheSystemsVariablesAreReadPastTheReader) {
  int files = 0;
  const std::set<std::string> reads = direct_reads(&files);
  EXPECT_GE(files, 500);
  for (const std::string &r : reads)
    EXPECT_TRUE(kDirectReads.count(r)) << r << ": read it with env_text::env_value under its table row";
  for (const std::string &r : kDirectReads)
    EXPECT_TRUE(reads.count(r)) << r << " is no longer read directly: drop it from the list";
}

}  // namespace
