// The names and codes of every enumerated setting, as the files, the command
// line and the logs spell them; every reader and writer looks them up here.
#ifndef MORV_CONFIG_SETTING_NAMES_H
#define MORV_CONFIG_SETTING_NAMES_H

#include <cstddef>
#include <span>
#include <string_view>

struct SettingName {
  const char *name;
  int code;
};

// A code's first name in its table is the one written; later ones are read too.

// Codes as PSX_RENDERER_* (machine/host.h).
inline constexpr SettingName k_renderer_names[] = {{"software", 0}, {"opengl", 1}, {"vulkan", 2}};
// The renderer of a run that chooses none: OpenGL, which the launcher offers
// first. A run without a window has nothing to present and draws in software.
inline constexpr int k_renderer_default = 1;
inline constexpr SettingName k_texture_filter_names[] = {{"nearest", 0}, {"bilinear", 1}};
inline constexpr SettingName k_fmv_filter_names[] = {{"nearest", 0}, {"bilinear", 1}, {"sharp", 2}, {"bicubic", 3}};
inline constexpr SettingName k_crt_filter_names[] = {{"raw", 0}, {"crt", 1}, {"composite", 2}, {"trinitron", 3}};
// 1 waits for the display, 0 presents at once, -1 waits unless a frame is late.
inline constexpr SettingName k_vsync_names[] = {
    {"on", 1}, {"immediate", 0}, {"adaptive", -1}, {"vsync", 1}, {"off", 0}};
// Codes as kPadModeAnalog / kPadModeDigital (config/config_values.h).
inline constexpr SettingName k_pad_mode_names[] = {{"analog", 1}, {"digital", 2}};
// [quillet_timing] mode: the rhythm windows' width.
inline constexpr SettingName k_timing_mode_names[] = {{"stock", 0},      {"off", 1},  {"medium", 2},
                                                      {"permissive", 3}, {"easy", 4}, {"custom", 5}};

// The code of `text` (case as written); false leaves `code` alone.
constexpr bool setting_code_of(std::span<const SettingName> names, std::string_view text, int &code) {
  for (const SettingName &n : names)
    if (text == n.name) {
      code = n.code;
      return true;
    }
  return false;
}

// The written name of `code`, or `fallback` for a code the table lacks.
template <std::size_t N>
constexpr const char *setting_name_of(const SettingName (&names)[N], int code, const char *fallback) {
  for (const SettingName &n : names)
    if (n.code == code) return n.name;
  return fallback;
}

#endif
