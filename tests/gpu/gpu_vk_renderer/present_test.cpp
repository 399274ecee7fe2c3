// The Vulkan backend showing its pictures in a real window on the X server
// named by DISPLAY (Xvfb): what reaches the window is read back from the X
// server and compared with what was asked for, bars included.
#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#include <SDL.h>
#include <SDL_vulkan.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_sw_renderer.h"
#include "tests/gpu/flash_guard_frames.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/gpu/gpu_vk_renderer/vk_fault_loader.h"
#include "tests/gpu/gpu_vk_renderer/vk_test_context.h"
#include "tests/gpu/gpu_vk_renderer/x11_pixels.h"
#include "tests/gpu/renderer_scenes.h"

using namespace gputest;
using namespace scenetest;
using namespace guardtest;

namespace {

struct Window {
  SDL_Window *win = nullptr;
  std::string problem;
  Window() {
    if (!std::getenv("DISPLAY")) {
      problem = "no X display (DISPLAY is unset)";
      return;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || SDL_Vulkan_LoadLibrary(nullptr) != 0) {
      problem = std::string("SDL: ") + SDL_GetError();
      return;
    }
    win = SDL_CreateWindow("vk present test", 0, 0, 320, 240, SDL_WINDOW_VULKAN);
    if (!win)
      problem = std::string("SDL_CreateWindow: ") + SDL_GetError();
    else if (!x11_keep_pixels(win))
      problem = "the X server cannot keep the window's pixels (no Composite extension)";
  }
};

Window &window() {
  static Window w;
  return w;
}

void *sdl_gipa(void *) {
  return SDL_Vulkan_GetVkGetInstanceProcAddr();
}
int sdl_extensions(void *, const char **names, int cap) {
  unsigned n = 0;
  if (!SDL_Vulkan_GetInstanceExtensions(window().win, &n, nullptr) || (int)n > cap) return -1;
  return SDL_Vulkan_GetInstanceExtensions(window().win, &n, names) ? (int)n : -1;
}
int sdl_surface(void *, void *instance, unsigned long long *surface) {
  VkSurfaceKHR s = VK_NULL_HANDLE;
  if (!SDL_Vulkan_CreateSurface(window().win, (VkInstance)instance, &s)) return 0;
  *surface = (unsigned long long)s;
  return 1;
}
int no_surface(void *, void *, unsigned long long *) {
  return 0;
}
void sdl_size(void *, int *w, int *h) {
  SDL_Vulkan_GetDrawableSize(window().win, w, h);
}

// The window at w x h with the Vulkan backend presenting into it, through
// a loader with `faults` when given.
void open_presenter(int w, int h, vkfault::Faults *faults = nullptr) {
  vk_renderer_shutdown();
  SDL_SetWindowSize(window().win, w, h);
  SDL_ShowWindow(window().win);
  SDL_PumpEvents();
  gr_register_backend(2, vk_backend_get());
  gr_set_backend(2);
  sw_renderer_set_scale(1);
  gr_set_scale(2);
  VkHostContext host{nullptr, sdl_gipa, sdl_extensions, sdl_surface, sdl_size};
  if (faults) {
    faults->real_gipa = sdl_gipa(nullptr);
    host.user = faults;
    host.get_instance_proc_addr = vkfault::entry;
  }
  ASSERT_EQ(vk_renderer_init_context(&host), 1);
  gpu_init();
  gp0({0xE3000000u, 0xE4000000u | 0x3FFu | 0x1FFu << 10, 0xE5000000u});
}

bool near(unsigned px, unsigned want) {
  for (int sh = 0; sh < 24; sh += 8) {
    const int a = (int)(px >> sh & 0xFF), b = (int)(want >> sh & 0xFF);
    if (std::abs(a - b) > 8) return false;
  }
  return true;
}

// Every pixel of the window is `inside` within the rectangle and black
// outside it.
void expect_window(const int rect[4], unsigned inside) {
  int w = 0, h = 0;
  const std::vector<unsigned> px = x11_window_pixels(window().win, &w, &h);
  ASSERT_FALSE(px.empty()) << "the window could not be read";
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool in = x >= rect[0] && x < rect[2] && y >= rect[1] && y < rect[3];
      if (!near(px[(size_t)y * w + x], in ? inside : 0)) {
        if (++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << px[(size_t)y * w + x] << " not "
                        << (in ? inside : 0);
      }
    }
  EXPECT_EQ(wrong, 0);
}

// A window test whose display is missing fails (see display_required.h).
#define NEEDS_WINDOW()                                                                 \
  do {                                                                                 \
    VK_TEST_NEEDS_CONTEXT();                                                           \
    MORV_NEEDS_DISPLAY(window().problem.empty() ? nullptr : window().problem.c_str()); \
  } while (0)

}  // namespace

TEST(VkPresent, AspectFittingCentresThePictureBetweenBlackBars) {
  struct Case {
    int num, den, sw, sh, want[4];
  } cases[] = {
      {4, 3, 2560, 1080, {560, 0, 2000, 1080}},    // pillar-boxed
      {4, 3, 1280, 1024, {0, 32, 1280, 992}},      // letter-boxed
      {4, 3, 1280, 960, {0, 0, 1280, 960}},        // exact
      {16, 9, 1280, 960, {0, 120, 1280, 840}},     // a wide picture on a 4:3 window
      {1728, 960, 1920, 1080, {0, 7, 1920, 1073}},  // a widened 4:3 core
  };
  for (const Case &c : cases) {
    int r[4];
    vk_renderer_fit_aspect(c.num, c.den, c.sw, c.sh, r);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i], c.want[i]) << c.num << ":" << c.den << " in " << c.sw << "x" << c.sh;
  }
}

TEST(VkPresent, TheDisplayAreaFillsAFourThirdsWindowAndIsPillarBoxedInAWiderOne) {
  NEEDS_WINDOW();
  open_presenter(320, 240);
  int w = 0, h = 0, images = 0;
  ASSERT_EQ(vk_renderer_swapchain_info(&w, &h, &images), 1);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  EXPECT_GE(images, 2);
  gp0({0x02000000u | rgb5(31, 0, 0), xy(0, 0), wh(320, 240)});
  gp0({0x02000000u | rgb5(0, 31, 0), xy(320, 0), wh(320, 240)});  // beside the display area: not shown
  ASSERT_EQ(vk_renderer_present_vram(0, 0, 320, 240, 0, 0), 1);
  const int whole[4] = {0, 0, 320, 240};
  expect_window(whole, 0xFF0000);
  // A wider window: the next frame is fitted to the new swapchain.
  SDL_SetWindowSize(window().win, 400, 240);
  SDL_PumpEvents();
  for (int i = 0; i < 3; ++i) vk_renderer_present_vram(0, 0, 320, 240, 0, 1);
  ASSERT_EQ(vk_renderer_swapchain_info(&w, &h, nullptr), 1);
  EXPECT_EQ(w, 400);
  const int pillar[4] = {40, 0, 360, 240};
  expect_window(pillar, 0xFF0000);
  vk_renderer_shutdown();
}

// Left half red, right half blue in a 320 x 240 display area shown 3x in
// a 960 x 720 window: nearest keeps the edge sharp, linear blends across it.
// The presenter's own pass draws it; when that cannot be built, one line
// says so and the blit shows the same picture.
TEST(VkPresent, ThePresenterPassSamplesNearestOrLinearAndFallsBackToTheBlit) {
  NEEDS_WINDOW();
  for (bool broken : {false, true}) {
    vkfault::Faults faults;
    faults.no_linear_sampler = broken;
    open_presenter(960, 720, &faults);
    gp0({0x02000000u | rgb5(31, 0, 0), xy(0, 0), wh(160, 240)});
    gp0({0x02000000u | rgb5(0, 0, 31), xy(160, 0), wh(160, 240)});
    testing::internal::CaptureStdout();
    ASSERT_EQ(vk_renderer_present_vram(0, 0, 320, 240, 0, 0), 1);
    ASSERT_EQ(vk_renderer_present_vram(0, 0, 320, 240, 0, 0), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string line = "morvathen: vulkan: present pass unavailable, using blit\n";
    EXPECT_EQ(out, broken ? line : "") << "the failure is told once";
    EXPECT_EQ(vk_renderer_present_pass_failed(), broken ? 1 : 0);
    const int edge = 480;  // the window column where blue begins
    int w = 0, h = 0;
    std::vector<unsigned> px = x11_window_pixels(window().win, &w, &h);
    ASSERT_EQ(w, 960);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) wrong += !near(px[(size_t)y * w + x], x < edge ? 0xFF0000u : 0x0000FFu);
    EXPECT_EQ(wrong, 0) << (broken ? "blit" : "pass");
    vk_renderer_present_vram(0, 0, 320, 240, 1, 0);
    px = x11_window_pixels(window().win, &w, &h);
    int blended = 0;
    for (int x = edge - 10; x < edge + 10; ++x) {
      const unsigned p = px[(size_t)360 * w + x];
      blended += (p >> 16 & 0xFF) > 16 && (p & 0xFF) > 16;
    }
    EXPECT_GE(blended, 1) << (broken ? "blit" : "pass") << ": linear sampling mixes red and blue at the edge";
    EXPECT_TRUE(near(px[(size_t)360 * w + 100], 0xFF0000u));
    vk_renderer_shutdown();
    EXPECT_EQ(vk_renderer_present_pass_failed(), 0) << "a new context tries the pass again";
  }
}

// Swapchains take mailbox for a non-zero swap interval and immediate for 0
// when the surface offers them, else FIFO.
TEST(VkPresent, SwapchainsTakeThePresentModeOfTheSwapInterval) {
  NEEDS_WINDOW();
  const int I = VK_PRESENT_MODE_IMMEDIATE_KHR, M = VK_PRESENT_MODE_MAILBOX_KHR, F = VK_PRESENT_MODE_FIFO_KHR;
  struct Case {
    int interval;
    std::vector<int> offered;
    int want;
  } cases[] = {{0, {F, I}, I}, {1, {F, I}, F}, {0, {F}, F}, {1, {F}, F}, {1, {M, F}, M}, {0, {M, F}, F}};
  for (const Case &c : cases) {
    vkfault::Faults faults;
    faults.modes = c.offered;
    vk_renderer_set_present_mode(c.interval);
    open_presenter(320, 240, &faults);
    EXPECT_EQ(faults.swapchain_mode, c.want) << "interval " << c.interval << ", " << c.offered.size() << " modes";
    vk_renderer_present_blank();
    vk_renderer_shutdown();
  }
  vk_renderer_set_present_mode(1);
}

TEST(VkPresent, AShortHostPictureKeepsItsShareOfTheFrameAndBlankIsBlack) {
  NEEDS_WINDOW();
  open_presenter(320, 240);
  std::vector<unsigned> pic((size_t)160 * 200, 0xFF00FF00u);
  vk_renderer_present_cpu(pic.data(), 160, 200, 0, 1);
  const int band[4] = {0, 20, 320, 220};  // 200 of 240 lines, centred
  expect_window(band, 0x00FF00);
  vk_renderer_present_blank();
  const int none[4] = {0, 0, 0, 0};
  expect_window(none, 0);
  vk_renderer_present_cpu(nullptr, 160, 200, 0, 1);  // no picture: black
  expect_window(none, 0);
  vk_renderer_shutdown();
}

TEST(VkPresent, ANativeWideSurfaceIsShownWiderThanFourThirds) {
  NEEDS_WINDOW();
  open_presenter(400, 240);
  EXPECT_EQ(vk_renderer_present_wide(0, 0, 240, 0), 0) << "no surface yet";
  gr_wide_configure(400, 40);  // core 320: 5:3 in all
  gr_wide_clear(0, 0, 240, c15(0, 0, 31));
  ASSERT_EQ(vk_renderer_present_wide(0, 0, 240, 0), 1);
  EXPECT_EQ(vk_renderer_present_wide(100, 0, 240, 0), 0) << "no surface for that frame buffer";
  const int whole[4] = {0, 0, 400, 240};
  expect_window(whole, 0x0000FF);
  vk_renderer_shutdown();
}

// What a presenter composes over the picture: images blended by their alpha
// in order, cut by the window, and the composed image read back before it
// is shown, equal to what reaches the window.
TEST(VkPresent, OverlaysAreBlendedOverThePictureAndReadBackWithIt) {
  NEEDS_WINDOW();
  open_presenter(320, 240);
  gp0({0x02000000u | rgb5(31, 0, 0), xy(0, 0), wh(320, 240)});
  const std::vector<u32> white(8 * 8, 0xFFFFFFFFu), half(8 * 8, 0x80FFFFFFu), clear(8 * 8, 0x0000FF00u);
  const GpuOverlay overlays[] = {
      {white.data(), 8, 8, 100, 100, 16, 16, 0},  // drawn twice its size
      {half.data(), 8, 8, 200, 100, 0, 0, 1},     // half over red
      {clear.data(), 8, 8, 20, 20, 0, 0, 2},      // nothing
      {white.data(), 8, 8, 316, 236, 0, 0, 3},    // cut at the corner
      {white.data(), 8, 8, -4, -4, 0, 0, 3},      // cut at the other corner
  };
  std::vector<u32> back(320 * 240 + 1, 0x12345678u);
  for (int frame = 0; frame < 2; ++frame) {  // the second reuses the slots' images
    GpuCompose compose{overlays, 5, 0, back.data(), 320 * 240, -1, -1};
    vk_renderer_set_compose(&compose);
    ASSERT_EQ(vk_renderer_present_vram(0, 0, 320, 240, 0, 0), 1);
    vk_renderer_set_compose(nullptr);
    ASSERT_EQ(compose.read_w, 320);
    ASSERT_EQ(compose.read_h, 240);
  }
  EXPECT_EQ(back[320 * 240], 0x12345678u);  // nothing past the capacity
  int w = 0, h = 0;
  const std::vector<unsigned> px = x11_window_pixels(window().win, &w, &h);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 240);
  int differ = 0;
  for (size_t i = 0; i < px.size(); ++i) differ += (px[i] & 0xFFFFFFu) != (back[i] & 0xFFFFFFu);
  EXPECT_EQ(differ, 0);
  const auto at = [&](int x, int y) { return back[(size_t)y * 320 + x] & 0xFFFFFFu; };
  EXPECT_EQ(at(115, 115), 0xFFFFFFu);
  EXPECT_EQ(at(120, 120), 0xF80000u);  // 5-bit red as c << 3
  EXPECT_TRUE(near(at(204, 104), 0xFB8080u)) << std::hex << at(204, 104);
  EXPECT_EQ(at(24, 24), 0xF80000u);
  EXPECT_EQ(at(319, 239), 0xFFFFFFu);
  EXPECT_EQ(at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(at(4, 4), 0xF80000u);
  // A window larger than the capacity is not read back.
  GpuCompose small{nullptr, 0, 0, back.data(), 100, -1, -1};
  vk_renderer_set_compose(&small);
  vk_renderer_present_blank();
  vk_renderer_set_compose(nullptr);
  EXPECT_EQ(small.read_w, 0);
  vk_renderer_shutdown();
}

TEST(VkPresent, TheTimingReportListsTheLastFramesAndNeverOverrunsItsBuffer) {
  NEEDS_WINDOW();
  open_presenter(320, 240);
  for (int i = 0; i < 4; ++i) vk_renderer_present_blank();
  std::vector<char> text(4096, '#');
  const int n = vk_perf_json(text.data(), text.size(), 2);
  ASSERT_GT(n, 0);
  const std::string json(text.data(), (size_t)n);
  EXPECT_EQ(json.front(), '[');
  EXPECT_EQ(json.back(), ']');
  EXPECT_NE(json.find("{\"f\":2,"), std::string::npos) << json;
  EXPECT_NE(json.find(",{\"f\":3,"), std::string::npos) << json;
  EXPECT_EQ(json.find("\"f\":1,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"acquire_us\":"), std::string::npos);
  // A buffer shorter than one record: cut, terminated, nothing past it.
  std::vector<char> small(96, '#');
  const int m = vk_perf_json(small.data(), 64, 4);
  EXPECT_LT(m, 64);
  EXPECT_EQ(small[(size_t)m], '\0');
  for (size_t i = 64; i < small.size(); ++i) ASSERT_EQ(small[i], '#') << i;
  vk_renderer_shutdown();
}

TEST(VkPresent, AWindowWithoutASurfaceLeavesTheSoftwareRasteriserDrawing) {
  NEEDS_WINDOW();
  vk_renderer_shutdown();
  gr_register_backend(2, vk_backend_get());
  gr_set_backend(2);
  const VkHostContext host{nullptr, sdl_gipa, sdl_extensions, no_surface, sdl_size};
  testing::internal::CaptureStdout();
  const int ok = vk_renderer_init_context(&host);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(ok, 0);
  EXPECT_NE(out.find("morvathen: vulkan: SDL_Vulkan_CreateSurface failed"), std::string::npos) << out;
  EXPECT_EQ(vk_renderer_present_vram(0, 0, 320, 240, 0, 0), 0);
  gpu_init();
  gp0({0xE3000000u, 0xE4000000u | 0x3FFu | 0x1FFu << 10, 0xE5000000u});
  gp0({cmd(0x60, rgb5(31, 0, 0)), xy(4, 4), wh(2, 2)});
  EXPECT_EQ(px(4, 4), c15(31, 0, 0));
}

namespace {

// The display area presented (with the guard's step, when one was asked
// for) as the composed window reads back: each pixel's block centre.
std::vector<u32> guard_present() {
  std::vector<u32> back(640 * 480);
  GpuCompose compose{nullptr, 0, 0, back.data(), back.size(), -1, -1};
  vk_renderer_set_compose(&compose);
  EXPECT_EQ(vk_renderer_present_vram(0, 0, kW, kH, 0, 0), 1);
  vk_renderer_set_compose(nullptr);
  EXPECT_EQ(compose.read_w, 640);
  std::vector<u32> out((size_t)kW * kH);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) out[(size_t)y * kW + x] = back[(size_t)(20 * y + 10) * 640 + 20 * x + 10];
  return out;
}

// The frame as the card presents it without the guard.
std::vector<u32> plain_present(const std::vector<u16> &f) {
  upload(0, 0, kW, kH, f);
  vk_renderer_guard_step(-1);
  return guard_present();
}

}  // namespace

// The flash guard's passes on the card against the guard on the CPU (see
// flash_guard_frames.h), with the presenter's pass and with the blit that
// stands in for it.
TEST(VkPresent, TheCardEasesEachFrameAsTheFlashGuardOnTheCpu) {
  NEEDS_WINDOW();
  for (bool broken : {false, true}) {
    SCOPED_TRACE(broken ? "blit" : "pass");
    vkfault::Faults faults;
    faults.no_linear_sampler = broken;
    testing::internal::CaptureStdout();
    open_presenter(640, 480, &faults);
    vk_renderer_guard_reset();
    expect_eases_as_the_cpu(
        Card{guard_present, vk_renderer_guard_measure, vk_renderer_guard_step, vk_renderer_guard_shown});
    vk_renderer_shutdown();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("flash guard"), std::string::npos) << out;
  }
}

// Without a step asked for, or with a step of 0, the present is the plain
// one: a bright frame after a guarded dark one is shown as it is.
TEST(VkPresent, AFlashGuardStepOfNoneOrZeroShowsThePlainPicture) {
  NEEDS_WINDOW();
  open_presenter(640, 480);
  vk_renderer_guard_reset();
  const std::vector<u16> dark = frame(1, 0), bright = frame(2, 24);
  const std::vector<u32> plain = plain_present(bright);
  const u32 first = 2u * 1664525u + 1013904223u;  // the generator's first step from seed 2
  EXPECT_EQ(plain[0] >> 16 & 255, (24 + (first >> 8 & 7)) << 3) << "5-bit red as c << 3";
  upload(0, 0, kW, kH, dark);
  vk_renderer_guard_step(0);
  guard_present();
  upload(0, 0, kW, kH, bright);
  EXPECT_EQ(guard_present(), plain) << "no step";
  upload(0, 0, kW, kH, dark);
  vk_renderer_guard_step(0);
  guard_present();
  upload(0, 0, kW, kH, bright);
  vk_renderer_guard_step(0);
  EXPECT_EQ(guard_present(), plain) << "a step of 0";
  int avg[3];
  EXPECT_EQ(vk_renderer_guard_shown(avg), 0) << "nothing eased";
  vk_renderer_shutdown();
}
