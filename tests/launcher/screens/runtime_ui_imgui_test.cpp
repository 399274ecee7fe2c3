// The in-game menu as Dear ImGui windows in a context without a display:
// which windows a frame makes, their sizes in the two layouts, and the
// status line counted down per drawn frame.
#include "launcher/screens/runtime_ui_imgui.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

namespace {

// The description handed to the menu points at this table, which therefore has to outlive every
// menu made from it. The item_count in SetUp must stay equal to the number of rows here.
const PelmoraRuntimeUiItem kItems[] = {
    {"a", "Display", "Scale", "Window scale.", PelmoraRuntimeUiKind_Range, 1, 4, 1, nullptr, 0, nullptr},
    {"b", "Audio", "Mute", "", PelmoraRuntimeUiKind_Toggle, 0, 1, 1, nullptr, 0, nullptr},
};

class RuntimeUiImgui : public ::testing::Test {
 protected:
  // Builds the least ImGui needs to run without a platform or renderer backend. A null IniFilename
  // stops it from reading or writing window positions on disk, which could change the sizes tested
  // below.
  void SetUp() override {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    unsigned char *pixels = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels builds the font atlas, a step a renderer backend would otherwise cause
    // before the first NewFrame; the pixels themselves are not used.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    PelmoraRuntimeUiDesc d;
    std::memset(&d, 0, sizeof d);
    d.items = kItems;
    d.item_count = 2;
    d.system_id = "psx";
    desc = d;
  }
  // The menu goes first, while the ImGui context it draws in still exists.
  void TearDown() override {
    pelmora_runtime_ui_destroy(ui);
    ImGui::DestroyContext();
  }
  // Draws one whole frame. With no backend to report them, the display size and the time step are
  // set by hand before NewFrame reads them.
  void frame(float w, float h) {
    ImGui::GetIO().DisplaySize = ImVec2(w, h);
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    pelmora_runtime_ui_render_imgui(ui);
    ImGui::Render();
  }
  // ImGui keeps a window in its list after the code stops submitting it, so finding the name is
  // not enough: Active tells whether this frame made the window.
  ImGuiWindow *shown(const char *name) {
    ImGuiWindow *w = ImGui::FindWindowByName(name);
    return w && w->Active ? w : nullptr;
  }
  PelmoraRuntimeUiDesc desc;
  PelmoraRuntimeUi *ui = nullptr;
};

TEST_F(RuntimeUiImgui, AClosedMenuDrawsOnlyItsToast) {
  ui = pelmora_runtime_ui_create(&desc);
  pelmora_runtime_ui_set_status(ui, "Saved");
  frame(800, 600);
  EXPECT_EQ(shown("##pelmora-runtime-ui-toast"), nullptr) << "no toast set";
  pelmora_runtime_ui_set_toast(ui, "Note", "Body");
  frame(800, 600);
  EXPECT_NE(shown("##pelmora-runtime-ui-toast"), nullptr);
  EXPECT_EQ(shown("##pelmora-runtime-ui"), nullptr);
  // Two frames were drawn with the menu closed and the count still stands at its starting 180.
  EXPECT_EQ(ui->status_frames, 180) << "the status counts only while the menu shows";
}

TEST_F(RuntimeUiImgui, TheWindowIsSizedByItsLayout) {
  const struct {
    unsigned flags;
    float w, h, win_w, win_h;
  } cases[] = {{0, 800, 600, 752, 552} /* the display less 48, at most 780 x 680 */,
               {0, 1920, 1080, 780, 680},
               {1, 1280, 720, 1240, 680} /* touch: margin 0.025 x 720 = 18 is at most 20: 40 */,
               {1, 1920, 1080, 1866, 1026} /* touch: 27 doubled */};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.w);
    // The layout flags come in through the description, so each case needs a new menu; on the
    // first pass ui is still null.
    pelmora_runtime_ui_destroy(ui);
    desc.flags = c.flags;
    ui = pelmora_runtime_ui_create(&desc);
    pelmora_runtime_ui_open(ui);
    pelmora_runtime_ui_enter_section(ui, 0);
    pelmora_runtime_ui_set_status(ui, "Saved");
    frame(c.w, c.h);
    frame(c.w, c.h);
    ImGuiWindow *w = shown("##pelmora-runtime-ui");
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->Size.x, c.win_w);
    EXPECT_FLOAT_EQ(w->Size.y, c.win_h);
    // Two frames with the menu open: 180 - 2 = 178.
    EXPECT_EQ(ui->status_frames, 178) << "one a drawn frame";
  }
}

}  // namespace
