/*
 * Turns picture names from the model and its profile into file paths and loads the files into the
 * global textures the screens draw. The picture folder comes from img, and asset then anchors
 * relative paths at the executable's directory; a cover named by the host goes straight to asset.
 * Loading fills the globals one by one, while freeing walks a table of their addresses, so both
 * must cover the same set.
 */
#include "launcher/window/launcher_pictures.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>

#include "launcher/launcher_emoji.h"
#include "util/psx_log.h"
#include "util/small_file.h"

LauncherTexture g_boxart;
LauncherTexture g_tpak, g_cart[5];
LauncherTexture g_pad, g_pad_analog, g_pad_digital;
LauncherTexture g_brand, g_wordmark;
LauncherTexture g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none;
LauncherTexture g_memcard;

namespace {

// launcher_pictures_free releases just what is listed here, so a new global texture needs an entry
// too.
LauncherTexture *const kPictures[] = {&g_boxart,       &g_pad,     &g_pad_analog, &g_pad_digital,  &g_brand,
                                      &g_wordmark,     &g_tpak,    &g_cart[0],    &g_cart[1],      &g_cart[2],
                                      &g_cart[3],      &g_cart[4], &g_verdict_ok, &g_verdict_warn, &g_verdict_bad,
                                      &g_verdict_none, &g_memcard};
// The position is the g_cart index, so the order must stay that of the cartridges in the header.
const char *const kCartFiles[5] = {"cart_empty.tga", "cart_red.tga", "cart_blue.tga", "cart_yellow.tga",
                                   "cart_green.tga"};
constexpr int kPadKeyTolerance = 24;

std::string slashes(std::string s) {
  for (char &c : s)
    if (c == '\\') c = '/';
  return s;
}

/* "assets/img/" + `name`, or `fallback` for a missing or empty name. */
std::string img(const char *name, const char *fallback) {
  return asset((std::string("assets/img/") + (name && *name ? name : fallback)).c_str());
}

/* "assets/img/" + `name` when the profile names one; absent otherwise. */
LauncherTexture named(const char *name) {
  return name && *name ? launcher_texture_load(img(name, "").c_str()) : LauncherTexture{0, 0, 0};
}

// A file that cannot be opened counts as having no alpha and goes to the colour-key loader.
LauncherTexture controller_picture(const LauncherSystemProfile *p) {
  const std::string path = img(p ? p->pad_image : nullptr, "pad.tga");
  return launcher_picture_has_alpha(path.c_str()) ? launcher_texture_load(path.c_str())
                                                  : launcher_texture_load_colorkey(path.c_str(), kPadKeyTolerance);
}

/* The brand mark: the profile's, "brand_mark.tga" without a profile or a
   name, none when the profile names it empty. */
LauncherTexture brand_picture(const LauncherSystemProfile *p) {
  if (p && p->brand_image && !*p->brand_image) return {0, 0, 0};
  return launcher_texture_load(img(p ? p->brand_image : nullptr, "brand_mark.tga").c_str());
}

}  // namespace

std::string asset(const char *name) {
  const std::string n = slashes(name ? name : "");
  if (!n.empty() && n[0] == '/') return n;
  // A drive letter counts only with a slash after it: "C:\art\a.tga" comes back as "C:/art/a.tga",
  // while "C:a.tga" is joined to the directory.
  if (n.size() > 2 && std::isalpha((unsigned char)n[0]) && n[1] == ':' && n[2] == '/') return n;
  char *base = SDL_GetBasePath();
  // SDL may give no base path; dir is then empty and the name stays relative to the working
  // directory. The text is copied here before SDL_free releases it.
  std::string dir = slashes(base ? base : "");
  SDL_free(base);
  if (!dir.empty() && !n.empty() && dir.back() != '/') dir += '/';
  return dir + n;
}

std::string launcher_boxart_path(const LauncherModel *model) {
  const char *cover = model->game.boxart_path;
  return cover && *cover ? asset(cover) : img("boxart.tga", "");
}

bool launcher_picture_has_alpha(const char *path) {
  std::FILE *f = path && *path ? MorvathenV4::open_regular_stream(path) : nullptr;
  if (!f) return false;
  unsigned char head[18];
  // A TGA header is 18 bytes long with the pixel depth in byte 16; a shorter file is reported as
  // having no alpha.
  const bool whole = std::fread(head, 1, sizeof head, f) == sizeof head;
  std::fclose(f);
  return whole && head[16] == 32;
}

// Each texture is assigned without freeing what was there, so a reload needs
// launcher_pictures_free first. The profile may be null, the model may not.
void launcher_pictures_load(const LauncherModel *model) {
  const LauncherSystemProfile *profile = model->profile;
  g_boxart = launcher_texture_load(launcher_boxart_path(model).c_str());
  g_pad = controller_picture(profile);
  g_pad_analog = named(profile ? profile->pad_image_analog : nullptr);
  g_pad_digital = named(profile ? profile->pad_image_digital : nullptr);
  g_brand = brand_picture(profile);
  g_wordmark = named(profile ? profile->wordmark_image : nullptr);
  // Without pak ports these six textures are not touched and keep their zero start values.
  if (launcher_model_pak_ports(model) > 0) {
    for (int i = 0; i < 5; i++) g_cart[i] = launcher_texture_load(img(kCartFiles[i], "").c_str());
    g_tpak = launcher_texture_load(img("tpak_empty.tga", "").c_str());
  }
  g_verdict_ok = launcher_texture_load(img("verdict_ok.tga", "").c_str());
  g_verdict_warn = launcher_texture_load(img("verdict_warn.tga", "").c_str());
  g_verdict_bad = launcher_texture_load(img("verdict_bad.tga", "").c_str());
  g_verdict_none = launcher_texture_load(img("verdict_none.tga", "").c_str());
  g_memcard = launcher_texture_load(img("memcard.tga", "").c_str());
  if (!pelmora_emoji_flags_load(asset("assets/img/flags.png").c_str()))
    psx_log(PSX_LOG_WARN, "[zel] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider\n");
}

void launcher_pictures_free(void) {
  for (LauncherTexture *t : kPictures) launcher_texture_free(t);
}
