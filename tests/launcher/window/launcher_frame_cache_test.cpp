// The launcher window's kept frame against a real (software) OpenGL context
// on a private X server: which frames are drawn, which are shown, and what
// the window's back buffer or the kept frame holds after each.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>

#include "launcher/window/launcher_frame_cache.h"
#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/window/keep_drivers_loaded.h"

namespace {

// OpenGL's own values for these names, spelled out since no GL header is included.
constexpr unsigned kColorBufferBit = 0x4000, kFramebuffer = 0x8D40, kReadFramebufferBinding = 0x8CAA, kRgba = 0x1908,
                   kUnsignedByte = 0x1401, kPackAlignment = 0x0D05;

// Holds the GL entry points the test itself calls. The pointers are null until lookup() fills
// them, which needs a current context.
struct Gl {
  void (*clear_color)(float, float, float, float);
  void (*clear)(unsigned);
  void (*bind_framebuffer)(unsigned, unsigned);
  void (*read_pixels)(int, int, int, int, unsigned, unsigned, void *);
  void (*get_integer)(unsigned, int *);
  void (*pixel_store)(unsigned, int);
};

// F is deduced from the field passed in, so the cast takes that field's exact signature. The
// return type is void because ASSERT_NE returns from the function it stands in.
template <typename F>
void lookup(F *f, const char *name) {
  *f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
  ASSERT_NE(*f, nullptr) << name;
}

/* The colour a frame of `key` is drawn in (0xRRGGBB). */
uint32_t colour_of(size_t key) {
  // Any key other than 1 or 2 gives blue; the steps use 1 to 3. Channels are only 0 or 0xFF, so a
  // colour comes back from an 8-bit buffer unchanged and can be compared exactly.
  return key == 1 ? 0xFF0000u : key == 2 ? 0x00FF00u : 0x0000FFu;
}

TEST(LauncherFrameCache, DrawsChangedFramesAndShowsARepeatOnlyWhenAsked) {
  const std::string xvfb = XvfbServer::find_program();
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb";
  XvfbServer server;
  ASSERT_TRUE(server.start(xvfb));
  // Both variables must be set before SDL opens the display and the GL driver is loaded.
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // Context attributes take effect only if set before the window and context are created.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  constexpr int kWidth = 64, kHeight = 48;
  SDL_Window *window = SDL_CreateWindow("cache", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  // The new context is also made current, which lookup() and the cache's calls below depend on.
  SDL_GLContext context = SDL_GL_CreateContext(window);
  ASSERT_NE(context, nullptr) << SDL_GetError();
  Gl gl{};
  lookup(&gl.clear_color, "glClearColor");
  lookup(&gl.clear, "glClear");
  lookup(&gl.bind_framebuffer, "glBindFramebuffer");
  lookup(&gl.read_pixels, "glReadPixels");
  lookup(&gl.get_integer, "glGetIntegerv");
  lookup(&gl.pixel_store, "glPixelStorei");
  gl.pixel_store(kPackAlignment, 1);
  // Clears whichever framebuffer is bound for drawing, so after begin it paints where the cache
  // directs the frame. For 0xFF00FF the shifts give 255, 0, 255, hence 1.0, 0.0, 1.0.
  const auto fill = [&](uint32_t rgb) {
    gl.clear_color(float(rgb >> 16 & 0xFF) / 255.0f, float(rgb >> 8 & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, 1.0f);
    gl.clear(kColorBufferBit);
  };
  // Reads from the framebuffer bound for reading, as launcher_frame_cache_end left it. Pixel (2,
  // 2) also lies inside the half-width frame, 32 pixels wide.
  const auto read = [&] {
    uint8_t p[4] = {};
    gl.read_pixels(2, 2, 1, 1, kRgba, kUnsignedByte, p);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };

  LauncherFrameCache cache;
  launcher_frame_cache_init(&cache);
  // The steps share one cache and run in order: each expectation depends on the key, size and kept
  // frame left by the rows before, so a row can't be moved or dropped alone.
  const struct {
    const char *what;
    size_t key;
    int width, refresh, reset;
    int draws, shows;
  } steps[] = {
      {"the first frame goes to the window", 1, kWidth, 0, 0, 1, 1},
      {"a changed frame goes to the window", 2, kWidth, 0, 0, 1, 1},
      {"the first repeat is drawn into the cache", 2, kWidth, 0, 0, 1, 1},
      {"a repeat the window shows is neither drawn nor shown", 2, kWidth, 0, 0, 0, 0},
      {"a repeat asked for is shown from the cache", 2, kWidth, 1, 0, 0, 1},
      {"the next repeat is left alone", 2, kWidth, 0, 0, 0, 0},
      {"a changed frame is drawn and shown", 3, kWidth, 0, 0, 1, 1},
      {"its repeat is left alone", 3, kWidth, 0, 0, 0, 0},
      {"after a reset the repeat is drawn again", 3, kWidth, 0, 1, 1, 1},
      {"and then left alone", 3, kWidth, 0, 0, 0, 0},
      {"a new size draws the frame again", 3, kWidth / 2, 0, 0, 1, 1},
      {"its repeat at that size is left alone", 3, kWidth / 2, 0, 0, 0, 0},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.what);
    /* What a window's back buffer holds after a swap is undefined: here, none of the frames' colours. */
    gl.bind_framebuffer(kFramebuffer, 0);
    fill(0xFF00FFu);
    if (s.reset) launcher_frame_cache_reset(&cache);
    // A frame is painted only when begin asks for it. In the refresh step nothing is painted over
    // the magenta, so the green read back must come from the kept frame.
    const int draws = launcher_frame_cache_begin(&cache, s.key, s.width, kHeight);
    EXPECT_EQ(draws, s.draws);
    if (draws) fill(colour_of(s.key));
    const int shows = launcher_frame_cache_end(&cache, s.refresh);
    EXPECT_EQ(shows, s.shows);
    int read_from = -1;
    // Binding 0 is the window's own framebuffer; any other value is a framebuffer object.
    gl.get_integer(kReadFramebufferBinding, &read_from);
    /* A frame to be shown is in the window's back buffer; one left alone reads from the cache. */
    EXPECT_EQ(read_from == 0, shows != 0);
    EXPECT_EQ(read(), colour_of(s.key));
    if (shows) SDL_GL_SwapWindow(window);
  }
  // The cache is shut down while its context is still current; context, window and SDL follow in
  // reverse order of creation.
  launcher_frame_cache_shutdown(&cache);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace
