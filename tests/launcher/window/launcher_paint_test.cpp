// bin/morvathen's launcher on a private X server draws what it shows without
// any input: the first frames after start show the whole dashboard, the
// memory-card tiles included, as they look once the pointer has moved; the
// card row ends where the player row above it does; on the Settings page
// the first Tab goes into the page, not to the footer's Restore Defaults, and
// Escape goes back to the dashboard; a frame that stops changing is not shown
// again until the window is uncovered, which draws it again as it was.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/window/launcher_driver.h"

namespace {

class LauncherPaint : public LauncherProgram {
 protected:
  /* The launcher window's pixels once it has gone idle `idles` times. */
  std::vector<uint32_t> idle_pixels(size_t idles, int *w, int *h) {
    for (int i = 0; i < 600 && output_count(program, "zel:idle\n") < idles; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(output_count(program, "zel:idle\n"), idles) << program.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return window_pixels_named(server.display(), kLauncherTitle, w, h);
  }
};

/* The rows of `pixels` (`w` wide) from `top` to `bottom` that differ between two shots. */
int differing_rows(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int w, int top, int bottom) {
  int rows = 0;
  for (int y = top; y < bottom; y++)
    for (int x = 0; x < w; x++)
      if (a[size_t(y) * w + x] != b[size_t(y) * w + x]) {
        rows++;
        break;
      }
  return rows;
}

/* Whether the pixels of two shots (`w` wide) differ inside [x0, x1) x [y0, y1). */
bool region_differs(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int w, int x0, int y0, int x1,
                    int y1) {
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++)
      if (a[size_t(y) * w + x] != b[size_t(y) * w + x]) return true;
  return false;
}

/* The x of the first pixel left of the window's right edge on row `y` that
   stands out from the page's background there (a panel's border). */
int right_edge(const std::vector<uint32_t> &p, int w, int y) {
  const uint32_t bg = p[size_t(y) * w + w - 3];
  for (int x = w - 3; x > 0; x--) {
    const uint32_t c = p[size_t(y) * w + x];
    for (int shift : {0, 8, 16})
      if (std::abs(int(c >> shift & 0xFF) - int(bg >> shift & 0xFF)) > 12) return x;
  }
  return -1;
}

TEST_F(LauncherPaint, TheFirstFramesWithoutInputShowTheWholeCards) {
  ASSERT_TRUE(program.start({(t / "morvathen").string(), "--disc", DEMO_DISC}, marked_env(), t.path(), t / "out.txt"));
  const std::string window = wait_for_launcher(program, "1100x880");
  ASSERT_FALSE(window.empty()) << program.output();
  const auto [card_x, card_y] = marked_item(program, "memcard_browse_0");
  ASSERT_GT(card_y, 0) << program.output();
  int w = 0, h = 0;
  const std::vector<uint32_t> first = idle_pixels(1, &w, &h);
  ASSERT_EQ(w, 1100);
  ASSERT_EQ(h, 880);
  /* The Browse button of the first card, 32 px tall: its face is drawn,
     unlike the card's inside just above the button row. */
  const uint32_t face = first[size_t(card_y) * w + card_x - 30];
  const uint32_t inside = first[size_t(card_y - 24) * w + card_x - 30];
  EXPECT_NE(face, inside) << "the card's Browse button is not drawn";
  const int player_y = marked_item(program, "configure_0").second;
  const int card_edge = right_edge(first, w, card_y), player_edge = right_edge(first, w, player_y);
  EXPECT_GT(player_edge, w / 2);
  EXPECT_NEAR(card_edge, player_edge, 1) << "the card row is as wide as the player row";

  /* The pointer moved onto the window's empty right edge: the cards look the same. */
  const size_t idles = output_count(program, "zel:idle\n");
  xdotool(xdo, server.display(), {"mousemove", "--window", window, std::to_string(w - 3), std::to_string(card_y)});
  int w2 = 0, h2 = 0;
  const std::vector<uint32_t> moved = idle_pixels(idles + 1, &w2, &h2);
  ASSERT_EQ(w2, w);
  ASSERT_EQ(h2, h);
  EXPECT_EQ(differing_rows(first, moved, w, std::max(0, card_y - 260), card_y + 20), 0) << "the cards changed once the pointer moved";
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

TEST_F(LauncherPaint, TabEntersTheSettingsPageAndEscapeLeavesIt) {
  ASSERT_TRUE(program.start({(t / "morvathen").string(), "--disc", DEMO_DISC}, marked_env(), t.path(), t / "out.txt"));
  const std::string window = wait_for_launcher(program, "1100x880");
  ASSERT_FALSE(window.empty()) << program.output();
  ASSERT_TRUE(click_item(program, xdo, server.display(), window, "settings"));
  const auto [restore_x, restore_y] = marked_item(program, "restore_defaults");
  ASSERT_GT(restore_x, 0) << program.output();
  /* The pointer off every control, so that only the keys change the picture. */
  xdotool(xdo, server.display(), {"mousemove", "--window", window, "1097", "440"});
  int w = 0, h = 0;
  const std::vector<uint32_t> page = idle_pixels(output_count(program, "zel:idle\n") + 1, &w, &h);
  ASSERT_EQ(w, 1100);
  /* Restore Defaults is 150 x 34 around its mark; its focus frame lies just outside. */
  const int x0 = restore_x - 80, x1 = restore_x + 80, y0 = restore_y - 22, y1 = restore_y + 22;
  const auto press = [&](const char *key) {
    const size_t idles = output_count(program, "zel:idle\n");
    EXPECT_TRUE(set_key_in_window(server.display(), kLauncherTitle, key, true));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(set_key_in_window(server.display(), kLauncherTitle, key, false));
    int w2 = 0, h2 = 0;
    return idle_pixels(idles + 1, &w2, &h2);
  };
  const std::vector<uint32_t> tabbed = press("Tab");
  EXPECT_FALSE(region_differs(page, tabbed, w, x0, y0, x1, y1)) << "the first Tab focused Restore Defaults";
  EXPECT_TRUE(region_differs(page, tabbed, w, 0, 110, w, y0 - 40)) << "the first Tab focused nothing on the page";
  const std::vector<uint32_t> left = press("Escape");
  EXPECT_TRUE(region_differs(tabbed, left, w, x0, y0, x1, y1)) << "Escape did not leave Settings";
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* A script draws a frame every loop; once the dashboard stops changing the
   frame is not shown again (the X server sees no drawing for seconds), and
   the window, covered and uncovered, is shown again as it was. */
TEST_F(LauncherPaint, AnUnchangedFrameIsNotShownAgainUntilTheWindowIsUncovered) {
  std::vector<std::string> env = marked_env();
  env.push_back("ZOZ_SCRIPT=wait:100000000");
  ASSERT_TRUE(program.start({(t / "morvathen").string(), "--disc", DEMO_DISC}, env, t.path(), t / "out.txt"));
  const std::string id = wait_for_launcher(program, "1100x880");
  ASSERT_FALSE(id.empty()) << program.output();
  ASSERT_TRUE(program.wait_for_output("zel:first_swap")) << program.output();
  Display *d = XOpenDisplay(server.display().c_str());
  ASSERT_NE(d, nullptr);
  const Window w = (Window)std::stoul(id);
  int event_base = 0, error_base = 0;
  ASSERT_TRUE(XDamageQueryExtension(d, &event_base, &error_base));
  const Damage damage = XDamageCreate(d, w, XDamageReportNonEmpty);
  XDamageSubtract(d, damage, None, None);
  XSync(d, False);
  /* Two seconds without a damage notice (the layout settled), within a minute. */
  const auto now = [] { return std::chrono::steady_clock::now(); };
  bool quiet = false;
  for (auto last = now(), until = last + std::chrono::minutes(1); !quiet && now() < until;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != event_base + XDamageNotify) continue;
      last = now();
      XDamageSubtract(d, damage, None, None);
    }
    quiet = now() - last > std::chrono::seconds(2);
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, 100);
  }
  EXPECT_TRUE(quiet) << "the unchanged frame is shown again every frame";
  int pw = 0, ph = 0;
  const auto pixels_of = [&] { return window_pixels(d, w, &pw, &ph); };
  const std::vector<uint32_t> shown = pixels_of();
  ASSERT_EQ(shown.size(), size_t(1100 * 880));
  EXPECT_NE(std::count(shown.begin(), shown.end(), shown[0]), std::ptrdiff_t(shown.size())) << "nothing is drawn";

  /* Covered and uncovered with the server held: the launcher draws nothing in between. */
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = BlackPixel(d, DefaultScreen(d));
  XGrabServer(d);
  const Window cover = XCreateWindow(d, DefaultRootWindow(d), x, y, 1100, 880, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(d, cover);
  XSync(d, False);
  XUnmapWindow(d, cover);
  XDestroyWindow(d, cover);
  XSync(d, False);
  const std::vector<uint32_t> erased = pixels_of();
  XUngrabServer(d);
  XSync(d, False);
  EXPECT_TRUE(erased != shown) << "the cover left the picture as it was";
  /* Shown again: each time the launcher shows a frame it puts the whole of it. */
  bool again = false;
  for (const auto until = now() + std::chrono::minutes(1); !again && now() < until;) {
    again = pixels_of() != erased;
    if (!again) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(again) << "the uncovered window was not shown again";
  EXPECT_TRUE(pixels_of() == shown) << "the uncovered window shows another picture";
  XDamageDestroy(d, damage);
  XCloseDisplay(d);
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

}  // namespace
