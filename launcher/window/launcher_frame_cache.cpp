/*
 * Wraps each launcher frame in a begin and end pair that decides, from a key and a size, whether
 * to draw it anew or reuse the kept one. When begin returns 1 and a framebuffer exists, the
 * caller's drawing lands offscreen and end copies it to the window. The entry points and the flag
 * that all of them were found are shared by every cache, so init has to run before begin.
 */
#include "launcher/window/launcher_frame_cache.h"

#include <SDL.h>

#include <cstring>

namespace {

/* The OpenGL 3 framebuffer entry points, looked up in the current context. */
struct GlFramebufferCalls {
  void (*gen_framebuffers)(int, unsigned *);
  void (*delete_framebuffers)(int, const unsigned *);
  void (*bind_framebuffer)(unsigned, unsigned);
  void (*gen_renderbuffers)(int, unsigned *);
  void (*delete_renderbuffers)(int, const unsigned *);
  void (*bind_renderbuffer)(unsigned, unsigned);
  void (*renderbuffer_storage)(unsigned, unsigned, int, int);
  void (*framebuffer_renderbuffer)(unsigned, unsigned, unsigned, unsigned);
  unsigned (*check_framebuffer_status)(unsigned);
  void (*blit_framebuffer)(int, int, int, int, int, int, int, int, unsigned, unsigned);
  void (*disable)(unsigned);
};

constexpr unsigned kFramebuffer = 0x8D40, kReadFramebuffer = 0x8CA8, kDrawFramebuffer = 0x8CA9, kRenderbuffer = 0x8D41,
                   kColorAttachment0 = 0x8CE0, kFramebufferComplete = 0x8CD5, kRgba8 = 0x8058, kColorBufferBit = 0x4000,
                   kNearest = 0x2600, kScissorTest = 0x0C11;

GlFramebufferCalls g_gl;
bool g_have_gl;

// One missing entry point turns g_have_gl off until the next init, and begin and end then leave
// every frame to the window.
template <typename F>
void lookup(F *f, const char *name) {
  *f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
  g_have_gl = g_have_gl && *f;
}

// Keeps width and height, so a size the driver refused is not tried again each frame: begin calls
// make only when the size changes.
void release(LauncherFrameCache *c) {
  if (c->framebuffer) g_gl.delete_framebuffers(1, &c->framebuffer);
  if (c->colour) g_gl.delete_renderbuffers(1, &c->colour);
  c->framebuffer = c->colour = 0;
  c->valid = 0;
}

/* A framebuffer of width x height in place of the old one; none when the
   size is empty or the driver cannot make it. */
void make(LauncherFrameCache *c, int width, int height) {
  release(c);
  c->width = width;
  c->height = height;
  if (width < 1 || height < 1) return;
  g_gl.gen_framebuffers(1, &c->framebuffer);
  g_gl.gen_renderbuffers(1, &c->colour);
  g_gl.bind_renderbuffer(kRenderbuffer, c->colour);
  g_gl.renderbuffer_storage(kRenderbuffer, kRgba8, width, height);
  g_gl.bind_renderbuffer(kRenderbuffer, 0);
  g_gl.bind_framebuffer(kFramebuffer, c->framebuffer);
  g_gl.framebuffer_renderbuffer(kFramebuffer, kColorAttachment0, kRenderbuffer, c->colour);
  const bool complete = g_gl.check_framebuffer_status(kFramebuffer) == kFramebufferComplete;
  g_gl.bind_framebuffer(kFramebuffer, 0);
  if (!complete) release(c);
}

}  // namespace

extern "C" {

void launcher_frame_cache_init(LauncherFrameCache *c) {
  std::memset(c, 0, sizeof *c);
  g_have_gl = true;
  lookup(&g_gl.gen_framebuffers, "glGenFramebuffers");
  lookup(&g_gl.delete_framebuffers, "glDeleteFramebuffers");
  lookup(&g_gl.bind_framebuffer, "glBindFramebuffer");
  lookup(&g_gl.gen_renderbuffers, "glGenRenderbuffers");
  lookup(&g_gl.delete_renderbuffers, "glDeleteRenderbuffers");
  lookup(&g_gl.bind_renderbuffer, "glBindRenderbuffer");
  lookup(&g_gl.renderbuffer_storage, "glRenderbufferStorage");
  lookup(&g_gl.framebuffer_renderbuffer, "glFramebufferRenderbuffer");
  lookup(&g_gl.check_framebuffer_status, "glCheckFramebufferStatus");
  lookup(&g_gl.blit_framebuffer, "glBlitFramebuffer");
  lookup(&g_gl.disable, "glDisable");
}

int launcher_frame_cache_begin(LauncherFrameCache *c, size_t key, int width, int height) {
  c->drawn = 1;
  if (!g_have_gl) return 1;
  if (!c->keeping) { /* the first frames, a layout settling, go to the window as they come */
    // With keys A, B, B the first two frames go to the window and the third starts the keeping.
    // That third frame is still drawn, now into the new framebuffer, which holds nothing valid
    // yet.
    const bool repeat = c->seen && c->key == key;
    c->key = key;
    c->seen = 1;
    if (!repeat) return 1;
    c->keeping = 1;
  }
  // A resize drops the kept frame, since release clears valid, so the same key is drawn again at
  // the new size.
  if (c->width != width || c->height != height) make(c, width, height);
  if (!c->framebuffer) return 1;
  if (c->valid && c->key == key) {
    c->drawn = 0;
    return 0;
  }
  g_gl.bind_framebuffer(kFramebuffer, c->framebuffer);
  c->key = key;
  // Set before the caller has drawn, so it must draw the whole frame before calling end.
  c->valid = 1;
  return 1;
}

int launcher_frame_cache_end(LauncherFrameCache *c, int refresh) {
  if (!g_have_gl || !c->framebuffer) return 1;
  g_gl.bind_framebuffer(kReadFramebuffer, c->framebuffer);
  g_gl.bind_framebuffer(kDrawFramebuffer, 0);
  /* Every drawn frame is shown, so an undrawn one is the frame the window shows. */
  if (!c->drawn && !refresh) return 0;
  // A scissor rectangle left on by the drawing would clip the blit too.
  g_gl.disable(kScissorTest);
  g_gl.blit_framebuffer(0, 0, c->width, c->height, 0, 0, c->width, c->height, kColorBufferBit, kNearest);
  g_gl.bind_framebuffer(kFramebuffer, 0);
  return 1;
}

// Leaves key and keeping alone: the same key then misses on valid and is drawn into the cache
// again.
void launcher_frame_cache_reset(LauncherFrameCache *c) {
  c->valid = 0;
}

void launcher_frame_cache_shutdown(LauncherFrameCache *c) {
  if (g_have_gl) release(c);
  c->width = c->height = 0;
}

}  // extern "C"
