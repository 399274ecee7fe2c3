/*
 * Loads a shader either directly from a .glsl file or through a .glslp preset, a small key = value
 * text naming the shader and its filter. Both ways end in load_glsl, which reads the source and
 * refuses a blank one. Errors stop the load at once with a message, and out may then be partly
 * filled.
 */
#include "frontend/shader_preset.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Changes ASCII letters only, whatever the locale.
std::string lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

std::string trim(const std::string &s) {
  const size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool read_file(const fs::path &path, std::string *out) {
  std::error_code ec;
  // The error code overload reports failure without throwing, and directories are refused here.
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  *out = text.str();
  // An empty file still counts as read, which lets load_glsl report it as empty rather than
  // unreadable.
  return !in.bad();
}

bool fail(std::string *error, const std::string &text) {
  if (error) *error = text;
  return false;
}

bool load_glsl(const fs::path &path, ShaderPreset *out, std::string *error) {
  if (!read_file(path, &out->source)) return fail(error, "cannot read " + path.string());
  if (trim(out->source).empty()) return fail(error, path.string() + ": the shader is empty");
  out->shader = path;
  return true;
}

}  // namespace

bool shader_preset_load(const fs::path &path, ShaderPreset *out, std::string *error) {
  *out = ShaderPreset{};
  const std::string ext = lower(path.extension().string());
  if (ext == ".glsl") return load_glsl(path, out, error);
  if (ext != ".glslp") return fail(error, path.string() + ": not a .glsl shader or a .glslp preset");
  std::string text;
  if (!read_file(path, &text)) return fail(error, "cannot read " + path.string());
  std::istringstream lines(text);
  std::string shader;
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    number++;
    // Cuts at the first #, even inside quotes, so a shader name cannot contain one.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    line = trim(line);
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    const std::string where = path.string() + ": line " + std::to_string(number);
    if (eq == std::string::npos) return fail(error, where + ": expected key = value");
    const std::string key = lower(trim(line.substr(0, eq)));
    std::string value = trim(line.substr(eq + 1));
    // Needs two characters, so a lone quote is not taken for a pair.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (key == "shader") {
      // A repeated key overwrites the earlier value.
      shader = value;
    } else if (key == "filter_linear") {
      const std::string v = lower(value);
      if (v != "true" && v != "false") return fail(error, where + ": filter_linear must be true or false");
      out->linear = v == "true";
    } else {
      return fail(error, where + ": unknown key \"" + key + "\"");
    }
  }
  if (shader.empty()) return fail(error, path.string() + ": names no shader");
  // A relative name starts from the preset's folder: presets/a.glslp naming b/c.glsl loads
  // presets/b/c.glsl.
  const fs::path file = fs::path(shader).is_absolute() ? fs::path(shader) : path.parent_path() / shader;
  const bool linear = out->linear;
  if (lower(file.extension().string()) != ".glsl")
    return fail(error, path.string() + ": its shader is not a .glsl file");
  if (!load_glsl(file, out, error)) return false;
  out->linear = linear;
  return true;
}
