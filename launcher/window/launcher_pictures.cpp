#include "launcher/window/launcher_pictures.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>

#include "launcher/launcher_emoji.h"

LauncherTexture g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none;

namespace {

LauncherTexture *const kPictures[] = {&g_verdict_ok, &g_verdict_warn, &g_verdict_bad, &g_verdict_none};
const char *const kFiles[] = {"assets/img/verdict_ok.tga", "assets/img/verdict_warn.tga", "assets/img/verdict_bad.tga",
                              "assets/img/verdict_none.tga"};

std::string slashes(std::string s) {
  for (char &c : s)
    if (c == '\\') c = '/';
  return s;
}

}  // namespace

std::string asset(const char *name) {
  const std::string n = slashes(name ? name : "");
  if (!n.empty() && n[0] == '/') return n;
  if (n.size() > 2 && std::isalpha((unsigned char)n[0]) && n[1] == ':' && n[2] == '/') return n;
  char *base = SDL_GetBasePath();
  std::string dir = slashes(base ? base : "");
  SDL_free(base);
  if (!dir.empty() && !n.empty() && dir.back() != '/') dir += '/';
  return dir + n;
}

void launcher_pictures_load(void) {
  for (size_t i = 0; i < sizeof kPictures / sizeof *kPictures; i++)
    *kPictures[i] = launcher_texture_load(asset(kFiles[i]).c_str());
  if (!pelmora_emoji_flags_load(asset("assets/img/flags.png").c_str()))
    std::fprintf(stderr, "[zel] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider\n");
}

void launcher_pictures_free(void) {
  for (LauncherTexture *t : kPictures) launcher_texture_free(t);
}
