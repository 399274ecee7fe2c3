// Value readers shared by every configuration file: hexadecimal text (hex_text.h), paths
// against the project root, the generated-unit stem, internal resolution,
// aspect ratio and pad modes.
#ifndef MORV_CONFIG_CONFIG_VALUES_H
#define MORV_CONFIG_CONFIG_VALUES_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/hex_text.h"

namespace MorvathenV4 {

struct PsxIrPreset {
  const char *key;
  const char *label;
  int value;
};
// The internal-resolution presets in menu order; "native" is 1 and "display"
// (follow the window) is -1, the others are output line counts.
extern const PsxIrPreset k_psx_ir_presets[8];

enum : int { kPadModeAnalog = 1, kPadModeDigital = 2 };

// `p` unchanged when rooted, else joined to `base` (and made absolute against
// the working directory when still relative). No normalisation.
std::filesystem::path host_resolve(const std::filesystem::path &base, const std::filesystem::path &p);

// The nearest of the file's directory and its seven closest ancestors holding
// ".gitignore", ".git" or "CMakeLists.txt"; the file's directory otherwise.
std::filesystem::path find_project_root(const std::filesystem::path &file);

// Drops a final ".bin" or ".exe" in any letter case.
std::string derive_out_stem(const std::string &file_name);

// A preset name (any case) or a line count 2..8640; false leaves `value` alone.
bool psx_ir_parse(const char *text, int &value);

// "W:H" with both sides 1..99 and a ratio from 4:3 to 32:9; false leaves the
// outputs alone.
bool parse_aspect_ratio(const std::string &text, int &numerator, int &denominator);

// A pad mode of "game.toml": "analog" 1, "digital" 2, any other text the
// fallback; "hybrid" throws, it is a mode that mods own.
int pad_mode_from_string(const std::string &text, int fallback);
// A pad mode of "settings.toml": "hybrid" and "analog" 1, "digital" 2.
int pad_mode_from_settings_string(const std::string &text, int fallback);
const char *pad_mode_to_string(int mode);

// ASCII case folding used by the readers (file texts are UTF-8; only A-Z fold).
std::string ascii_lower(std::string_view text);

}  // namespace MorvathenV4

#endif
