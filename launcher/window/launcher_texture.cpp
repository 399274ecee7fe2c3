/*
 * Decodes picture files to RGBA memory and uploads them as linearly filtered OpenGL textures,
 * optionally with one colour made transparent. Both texture loaders go through load(), which
 * decodes, keys, uploads and frees the pixels, so just the texture outlives the call. The GL
 * functions are looked up anew for each upload and delete, so a context must be current each time
 * and nothing is shared between calls.
 */
#include "launcher/window/launcher_texture.h"

#include <SDL.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>

#include "util/small_file.h"

namespace {

/* The OpenGL 1.1 entry points an upload needs, looked up in the current context. */
struct GlTextureCalls {
  void (*gen)(int, unsigned *);
  void (*del)(int, const unsigned *);
  void (*bind)(unsigned, unsigned);
  void (*store)(unsigned, int);
  void (*param)(unsigned, unsigned, int);
  void (*image)(unsigned, int, int, int, int, int, unsigned, unsigned, const void *);
};

constexpr unsigned kTexture2d = 0x0DE1, kUnpackAlignment = 0x0CF5, kMinFilter = 0x2801, kMagFilter = 0x2800,
                   kWrapS = 0x2802, kWrapT = 0x2803, kLinear = 0x2601, kClampToEdge = 0x812F, kRgba = 0x1908,
                   kUnsignedByte = 0x1401;

template <typename F>
F lookup(const char *name) {
  return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

// True only when all six were found, so a caller never starts an upload it cannot finish.
bool gl_calls(GlTextureCalls *c) {
  c->gen = lookup<decltype(c->gen)>("glGenTextures");
  c->del = lookup<decltype(c->del)>("glDeleteTextures");
  c->bind = lookup<decltype(c->bind)>("glBindTexture");
  c->store = lookup<decltype(c->store)>("glPixelStorei");
  c->param = lookup<decltype(c->param)>("glTexParameteri");
  c->image = lookup<decltype(c->image)>("glTexImage2D");
  return c->gen && c->del && c->bind && c->store && c->param && c->image;
}

/* The picture at `path` decoded to RGBA, keyed when `tolerance` is not
   negative, and uploaded. */
LauncherTexture load(const char *path, int tolerance) {
  LauncherTexture t = {0, 0, 0};
  int w = 0, h = 0;
  unsigned char *pixels = launcher_image_load_rgba(path, &w, &h);
  GlTextureCalls gl;
  if (!pixels || !gl_calls(&gl)) {
    launcher_image_free(pixels);
    return t;
  }
  // Keying works on the decoded pixels, so it must come before the upload; -1 means no key, while
  // 0 still keys exact matches.
  if (tolerance >= 0) launcher_colorkey_rgba(pixels, w, h, tolerance);
  unsigned id = 0;
  gl.gen(1, &id);
  gl.bind(kTexture2d, id);
  gl.store(kUnpackAlignment, 1);
  // Only level 0 is uploaded. GL's default minifying filter expects mipmaps and would leave the
  // texture incomplete.
  gl.param(kTexture2d, kMinFilter, (int)kLinear);
  gl.param(kTexture2d, kMagFilter, (int)kLinear);
  gl.param(kTexture2d, kWrapS, (int)kClampToEdge);
  gl.param(kTexture2d, kWrapT, (int)kClampToEdge);
  gl.image(kTexture2d, 0, (int)kRgba, w, h, 0, kRgba, kUnsignedByte, pixels);
  gl.bind(kTexture2d, 0);
  launcher_image_free(pixels);
  t = {id, w, h};
  return t;
}

}  // namespace

extern "C" {

unsigned char *launcher_image_load_rgba(const char *path, int *out_w, int *out_h) {
  FILE *f = path && *path ? MorvathenV4::open_regular_stream(path) : nullptr;
  if (!f) return nullptr;
  int w = 0, h = 0, n = 0;
  // The 4 asks for four channels whatever the file holds; n receives the file's own count.
  unsigned char *pixels = stbi_load_from_file(f, &w, &h, &n, 4);
  std::fclose(f);
  if (pixels && (w <= 0 || h <= 0)) {
    stbi_image_free(pixels);
    pixels = nullptr;
  }
  if (out_w) *out_w = pixels ? w : 0;
  if (out_h) *out_h = pixels ? h : 0;
  return pixels;
}

void launcher_image_free(unsigned char *pixels) {
  stbi_image_free(pixels);
}

void launcher_colorkey_rgba(unsigned char *rgba, int width, int height, int tolerance) {
  if (!rgba || width <= 0 || height <= 0) return;
  const int tol = tolerance < 0 ? 0 : tolerance;
  const unsigned char key[3] = {rgba[0], rgba[1], rgba[2]};
  // Widened before multiplying, so a large picture's pixel count does not overflow int.
  const size_t count = (size_t)width * (size_t)height;
  for (size_t i = 0; i < count; i++) {
    unsigned char *p = rgba + i * 4;
    bool near = true;
    // With tolerance 8 and key 255, 0, 255, the pixel 248, 5, 250 differs by 7, 5 and 5 and turns
    // transparent; 246, 0, 255 differs by 9 and stays.
    for (int c = 0; c < 3 && near; c++) near = std::abs((int)p[c] - (int)key[c]) <= tol;
    if (near) p[3] = 0;
  }
}

LauncherTexture launcher_texture_load(const char *path) {
  return load(path, -1);
}

LauncherTexture launcher_texture_load_colorkey(const char *path, int tolerance) {
  // Clamped here because load() would take a negative tolerance as no key at all.
  return load(path, tolerance < 0 ? 0 : tolerance);
}

void launcher_texture_free(LauncherTexture *t) {
  if (!t || !t->id) return;
  GlTextureCalls gl;
  if (gl_calls(&gl)) gl.del(1, &t->id);
  t->id = 0;
}

}  // extern "C"
