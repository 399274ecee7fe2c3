/*
 * Finds the icon file near the program and hands its decoded pixels to the window. The search runs
 * once and its answer, even an empty one, stays in two statics until the cache is forgotten.
 */
#include "frontend/window_icon.h"

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/sdl_host.h"

namespace fs = std::filesystem;

namespace {

std::string s_path;
bool s_resolved;

fs::path absolute_parent(const char *path) {
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  return ec ? fs::path() : p.parent_path();
}

fs::path base_directory(const char *argv0) {
  // APPIMAGE comes first because argv0 inside an AppImage can lead to the temporary mount instead
  // of the folder holding the image.
  const char *appimage = std::getenv("APPIMAGE");
  if (appimage && *appimage)
    if (fs::path p = absolute_parent(appimage); !p.empty()) return p;
  if (argv0 && *argv0)
    if (fs::path p = absolute_parent(argv0); !p.empty()) return p;
  if (const char *base = host_base_path(); base && *base) return base;
  return ".";
}

}  // namespace

const char *psx_window_icon_path(const char *argv0) {
  if (s_resolved) return s_path.c_str();
  s_resolved = true;
  const fs::path base = base_directory(argv0);
  for (const fs::path &p : {base / "assets" / "morvathen.png", base / "morvathen.png",
                            base / ".." / "assets" / "morvathen.png"}) {
    // With an error_code an unreadable candidate counts as no match instead of throwing.
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) {
      s_path = p.string();
      break;
    }
  }
  // The pointer refers to s_path, so forgetting the cache invalidates it.
  return s_path.c_str();
}

void psx_apply_window_icon(const char *argv0) {
  const std::string path = psx_window_icon_path(argv0);
  if (path.empty()) return;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return;
  const std::streamoff size = in.tellg();
  if (size < 1) return;
  std::vector<unsigned char> bytes((size_t)size);
  in.seekg(0);
  if (!in.read(reinterpret_cast<char *>(bytes.data()), size)) return;
  int w = 0, h = 0, channels = 0;
  // The 4 forces RGBA output; channels receives the file's own count.
  stbi_uc *rgba = stbi_load_from_memory(bytes.data(), (int)bytes.size(), &w, &h, &channels, 4);
  if (!rgba) return;
  if (w >= 1 && h >= 1) host_window_set_icon_rgba(rgba, w, h);
  stbi_image_free(rgba);
}

void psx_window_icon_forget() {
  s_path.clear();
  s_resolved = false;
}
