// The in-game menu drawn into ARGB frames, pixel by pixel. PlayStation theme
// colours as floor(component x 255): highlight (0.180, 0.490, 1.000) 2D7CFF,
// panel (0.071, 0.094, 0.149) 12 17 25 (blended), selection bar (0.129,
// 0.176, 0.271) 202C45. Blends are (colour x alpha + old x (255 - alpha)) / 255.
#include "launcher/runtime_ui_render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kHighlight = 0xFF2D7CFFu, kBar = 0xFF202C45u;

struct Menu {
  std::vector<PelmoraRuntimeUiItem> items;
  PelmoraRuntimeUi *ui = nullptr;
  explicit Menu(size_t n, const char *title = nullptr) {
    for (size_t i = 0; i < n; i++)
      items.push_back({"id", "Main", "Item", "", PelmoraRuntimeUiKind_Action, 0, 0, 0, nullptr, 0, nullptr});
    PelmoraRuntimeUiDesc d;
    std::memset(&d, 0, sizeof d);
    d.title = title;
    d.items = items.data();
    d.item_count = items.size();
    d.system_id = "psx";
    ui = pelmora_runtime_ui_create(&d);
  }
  ~Menu() { pelmora_runtime_ui_destroy(ui); }
};

struct Frame {
  int w, h;
  std::vector<uint32_t> px;
  Frame(int width, int height, uint32_t colour) : w(width), h(height), px(size_t(width) * height, colour) {}
  uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
  void render(PelmoraRuntimeUi *ui) { pelmora_runtime_ui_render_argb8888(ui, px.data(), w, h, w * 4); }
};

TEST(RuntimeUiRender, A320By240FrameHasThePanelAtScaleOneWithElevenRows) {
  Menu m(20);
  pelmora_runtime_ui_open(m.ui);
  pelmora_runtime_ui_enter_section(m.ui, 0);
  m.ui->item_index = 12;
  Frame f(320, 240, 0xFF808080u);
  f.render(m.ui);
  /* Backdrop alpha 130 over grey 80: 128 x 125 / 255 = 62. */
  EXPECT_EQ(f.at(37, 100), 0xFF3E3E3Eu);
  EXPECT_EQ(f.at(38, 6), kHighlight) << "panel 244 wide at x 38, y 6, outlined";
  EXPECT_EQ(f.at(281, 233), kHighlight);
  EXPECT_EQ(f.at(282, 100), 0xFF3E3E3Eu);
  /* Panel 12 17 25 at alpha 238 over 3E: (c x 238 + 62 x 17) / 255. */
  EXPECT_EQ(f.at(39, 100), 0xFF141926u);
  /* Item 12 highlighted, 11 rows: items 2..12 shown, 12 on the last row
     (text at 38 + 10 x 15 = 188, its bar from 185 for 15 rows). */
  EXPECT_EQ(f.at(43, 185), kBar);
  EXPECT_EQ(f.at(43, 199), kBar);
  EXPECT_EQ(f.at(43, 184), 0xFF141926u);
  EXPECT_EQ(f.at(43, 36), 0xFF141926u) << "the first row is not highlighted";
}

TEST(RuntimeUiRender, TheScaleFollowsTheFrameHeightIn224LineSteps) {
  const struct {
    int w, h, px, thickness;
  } cases[] = {{640, 480, 76, 2}, {640, 447, 198, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.h);
    Menu m(3);
    pelmora_runtime_ui_open(m.ui);
    Frame f(c.w, c.h, 0xFF000000u);
    f.render(m.ui);
    EXPECT_EQ(f.at(c.px, 6 * c.thickness), kHighlight);
    EXPECT_EQ(f.at(c.px + c.thickness - 1, 6 * c.thickness + c.thickness - 1), kHighlight);
    EXPECT_NE(f.at(c.px + c.thickness, 6 * c.thickness + c.thickness), kHighlight);
    EXPECT_NE(f.at(c.px - 1, 100), kHighlight);
  }
}

TEST(RuntimeUiRender, TheBackdropDimsByItsSetting) {
  const struct {
    float dim;
    uint32_t shown;
  } cases[] = {{150.0f / 255.0f, 0xFF7D7D7Du} /* alpha 130: 255 x 125 / 255 */,
               {1.0f, 0xFF232323u} /* alpha 220: 255 x 35 / 255 */};
  for (const auto &c : cases) {
    Menu m(1);
    pelmora_runtime_ui_open(m.ui);
    pelmora_runtime_ui_set_backdrop(m.ui, c.dim, 1.0f);
    Frame f(320, 240, 0xFFFFFFFFu);
    f.render(m.ui);
    EXPECT_EQ(f.at(0, 0), c.shown) << c.dim;
  }
}

/* The title at (46, 14): "A" has row 0 01110 and row 2 10001; lower case
   draws the same; "{" is the fallback, row 2 00010; UTF-8 bytes are skipped
   without advancing. */
TEST(RuntimeUiRender, TheFontDrawsCapitalsAndAFallback) {
  const struct {
    const char *title;
    bool row0_col1, row2_col0;
  } cases[] = {{"A", true, true}, {"a", true, true}, {"{", true, false}, {"\xC3\xA9" "A", true, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.title);
    Menu m(1, c.title);
    pelmora_runtime_ui_open(m.ui);
    Frame f(320, 240, 0xFF000000u);
    f.render(m.ui);
    EXPECT_EQ(f.at(46, 14) == kHighlight, false);
    EXPECT_EQ(f.at(47, 14) == kHighlight, c.row0_col1);
    EXPECT_EQ(f.at(46, 16) == kHighlight, c.row2_col0);
  }
}

/* A closed menu draws only its toast: nine body lines give eight lines
   (box 9 x 8 + 6 = 78 high from y 4, 8 + 6 wide at x 153); line 7 at y 71
   is "8" (row 0 01110), or "7" (row 0 11111) when a title takes a line. */
TEST(RuntimeUiRender, AToastShowsAtMostEightLines) {
  const char *body = "1\n2\n3\n4\n5\n6\n7\n8\n9";
  for (const char *title : {"", "T"}) {
    SCOPED_TRACE(title);
    Menu m(1);
    pelmora_runtime_ui_set_toast(m.ui, title, body);
    Frame f(320, 240, 0xFF000000u);
    f.render(m.ui);
    EXPECT_EQ(f.at(153, 4), kHighlight);
    EXPECT_EQ(f.at(153, 81), kHighlight);
    EXPECT_EQ(f.at(153, 82), 0xFF000000u);
    EXPECT_EQ(f.at(166, 81), kHighlight);
    EXPECT_EQ(f.at(167, 50), 0xFF000000u);
    EXPECT_EQ(f.at(157, 71) != f.at(154, 50), *title != 0);
  }
}

TEST(RuntimeUiRender, EachFrameCountsTheStatusDown) {
  Menu m(1);
  pelmora_runtime_ui_open(m.ui);
  pelmora_runtime_ui_set_status(m.ui, "Hi");
  Frame f(320, 240, 0xFF000000u);
  f.render(m.ui);
  EXPECT_EQ(m.ui->status_frames, 179);
  pelmora_runtime_ui_render_argb8888(m.ui, f.px.data(), 320, 240, 320 * 4 - 1);
  EXPECT_EQ(m.ui->status_frames, 179) << "a pitch below the width draws nothing";
}

}  // namespace
