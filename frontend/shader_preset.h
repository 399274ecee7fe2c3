/* The presentation shader settings.toml names: a ".glsl" file holding the
   fragment source itself, or a ".glslp" preset of "key = value" lines
   ("#" starts a comment, values may be quoted) naming one with "shader"
   (relative to the preset's folder) and its sampling with "filter_linear"
   (true or false; nearest by default). */
#ifndef MORV_FRONTEND_SHADER_PRESET_H
#define MORV_FRONTEND_SHADER_PRESET_H

#include <filesystem>
#include <string>

struct ShaderPreset {
  std::filesystem::path shader; /* the .glsl file */
  std::string source;
  bool linear = false;
};

/* The preset or shader at `path`; false with a one-line `error` naming the
   file when it cannot be read, is neither kind, names no shader or holds
   a line or value it does not know. */
bool shader_preset_load(const std::filesystem::path &path, ShaderPreset *out, std::string *error);

#endif
