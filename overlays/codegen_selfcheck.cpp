// The generate-and-rebuild host's state, the generated-sources check and
// the "--setup-selfcheck" report.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "config/settings_table.h"
#include "overlays/codegen_fs.h"
#include "overlays/codegen_host.h"
#include "overlays/codegen_toolchain.h"

namespace fs = std::filesystem;

namespace {

// Holds the one state record that the host's code shares through codegen_host, and judges whether
// the generated sources are present. Sources count as present when the game's dispatch file exists
// and at least one BIOS backend is complete. If the self-check option is on the command line, the
// project is discovered afresh, the findings are printed as JSON on stdout and the process exits;
// otherwise control returns to the caller. The exit status is 0 with sources present, 2 with
// sources missing and 1 when no report could be made.
CodegenHostState s_host;

// A file that cannot be opened yields no lines, so it gives the same false as a file without the
// text.
bool file_has_line_with(const fs::path &p, const std::string &text) {
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

const char *boolean(bool v) {
  return v ? "true" : "false";
}

// The text goes into the JSON unescaped, so pass only messages without quotes, backslashes or
// control characters.
[[noreturn]] void report_error(const char *text) {
  std::printf("{\"error\": \"%s\"}\n", text);
  std::fflush(stdout);
  std::exit(1);
}

}  // namespace

CodegenHostState &codegen_host(void) {
  return s_host;
}

void codegen_host_reset(void) {
  // Assigning in place keeps references taken earlier from codegen_host valid; they then see the
  // emptied state.
  s_host = CodegenHostState{};
}

bool bios_backends_missing(const fs::path &root) {
  const fs::path gen = root / "morvathen" / "generated";
  // One complete backend is enough. For OpenBIOS that takes OpenBIOS_full.c and an
  // OpenBIOS_dispatch.c with a line containing OpenBIOS_psx_bios_backend.
  for (const std::string name : {"OpenBIOS", "SCPH1001"})
    if (codegen_is_file(gen / (name + "_full.c")) &&
        file_has_line_with(gen / (name + "_dispatch.c"), name + "_psx_bios_backend"))
      return false;
  return true;
}

bool morvathen_codegen_host_sources_missing(const CodegenHostConfig &cfg, const fs::path &root) {
  return !codegen_is_file(root / codegen_cfg_text(cfg, 7)) || bios_backends_missing(root);
}

// A line scan that pays no heed to table headers. If several lines set the key, the last one
// decides.
bool codegen_overlay_cache_configured(const fs::path &game_toml) {
  std::ifstream in(game_toml);
  bool on = false;
  for (std::string line; std::getline(in, line);) {
    size_t i = line.find_first_not_of(" \t");
    // 13 is the length of "overlay_cache". A longer key such as overlay_cache_dir matches here
    // too, but is dropped below because "=" does not follow.
    if (i == std::string::npos || line.compare(i, 13, "overlay_cache") != 0) continue;
    i = line.find_first_not_of(" \t", i + 13);
    if (i == std::string::npos || line[i] != '=') continue;
    i = line.find_first_not_of(" \t", i + 1);
    on = i != std::string::npos && line.compare(i, 4, "true") == 0;
  }
  return on;
}

std::string codegen_json_escape(const std::string &text) {
  std::string out;
  // Read as unsigned so that UTF-8 bytes from 0x80 up pass through unchanged. As negative values
  // they would fall into the control-character branch.
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += (char)c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char u[8];
      std::snprintf(u, sizeof u, "\\u%04x", c);
      out += u;
    } else {
      out += (char)c;
    }
  }
  return out;
}

void morvathen_codegen_host_forward_if_built(const CodegenHostConfig &cfg, int argc, char **argv) {
  bool wanted = false;
  for (int i = 1; i < argc; i++) wanted = wanted || std::strcmp(argv[i], option_key("--setup-selfcheck")) == 0;
  if (!wanted) return;
  if (!cfg.cmake_target || !cfg.exe_basename) report_error("no codegen host config linked");
  codegen_host_discover(cfg);
  CodegenHostState &h = codegen_host();
  if (h.project_root.empty()) report_error("project root not found");
  const fs::path root = h.project_root;
  h.repair_note.clear();
  activate_toolchain_path();
  const bool toolchain_ready = host_portable_cmake_ready();
  const std::string dispatch = codegen_cfg_text(cfg, 7);
  const bool game_present = codegen_is_file(root / dispatch), bios_present = !bios_backends_missing(root);
  const bool missing = !game_present || !bios_present;
  // The returned string lives until the end of the full printf call, so taking c_str() in the
  // argument is valid.
  const auto text = [](const std::string &v) { return "\"" + codegen_json_escape(v) + "\""; };
  std::printf("{\n");
  std::printf("  \"display_name\": %s,\n", text(codegen_cfg_text(cfg, 0)).c_str());
  std::printf("  \"project_root\": %s,\n", text(root.string()).c_str());
  std::printf("  \"expected_bios_stem\": \"SCPH1001\",\n");
  std::printf("  \"expected_bios_id\": \"SCPH-1001\",\n");
  std::printf("  \"expected_bios_crc32\": \"0x37157331\",\n");
  std::printf("  \"game_dispatch\": %s,\n", text(dispatch).c_str());
  std::printf("  \"game_dispatch_present\": %s,\n", boolean(game_present));
  std::printf("  \"bios_backends_present\": %s,\n", boolean(bios_present));
  std::printf("  \"sources_missing\": %s,\n", boolean(missing));
  std::printf("  \"overlay_cache_configured\": %s,\n",
              boolean(codegen_overlay_cache_configured(root / codegen_cfg_text(cfg, 6))));
  std::printf("  \"toolchain_ready\": %s,\n", boolean(toolchain_ready));
  std::printf("  \"toolchain_note\": %s\n", text(h.repair_note).c_str());
  std::printf("}\n");
  std::fflush(stdout);
  std::exit(missing ? 2 : 0);
}

void psx_game_codegen_forward_if_built(int argc, char **argv) {
  morvathen_codegen_host_forward_if_built(kCodegenConfig, argc, argv);
}
