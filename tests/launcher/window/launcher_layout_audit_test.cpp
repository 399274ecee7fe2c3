// The text check of a drawn frame, on frames built in a Dear ImGui context
// without a display: a label wider than its button, a line running past its
// window's edge and two texts drawn over each other are found; a frame that
// fits, and a text drawn over itself a pixel off as a shadow, are not.
#include "launcher/window/launcher_layout_audit.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

#include "tests/launcher/screens/headless_screen.h"

namespace {

class LayoutAuditFrame : public ::testing::Test {
 protected:
  HeadlessScreen screen;

  /* One 400 x 300 window at the top left holding what `body` draws. */
  LayoutAudit audit(const std::function<void()> &body) {
    ImGuiIO &io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60.0f;
    for (int i = 0; i < 2; i++) { /* the second frame has the settled layout */
      ImGui::NewFrame();
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(400, 300));
      ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
      body();
      ImGui::End();
      ImGui::Render();
    }
    return launcher_layout_audit(ImGui::GetDrawData());
  }
};

struct Case {
  const char *name;
  std::function<void()> body;
  int cut, overlaps;
};

TEST_F(LayoutAuditFrame, FindsCutAndOverlappingTextOnly) {
  const Case cases[] = {
      {"fits",
       [] {
         ImGui::Text("Hello");
         ImGui::Button("OK", ImVec2(200, 0));
       },
       0, 0},
      /* The button's edge falls inside a letter (the default font's cells
         are 7 px; the label starts 4 px into the button). */
      {"a label wider than its button", [] { ImGui::Button("WWWWWWWWWWWWWWWWWWWWWW", ImVec2(64, 0)); }, 1, 0},
      {"a line past the window's edge",
       [] { ImGui::TextUnformatted("This line of text goes on and on well past the right edge of its window"); }, 1, 0},
      {"two texts at one place",
       [] {
         ImGui::SetCursorPos(ImVec2(10, 50));
         ImGui::TextUnformatted("First words");
         ImGui::SetCursorPos(ImVec2(16, 52));
         ImGui::TextUnformatted("Other words");
       },
       0, 1},
      {"a shadow",
       [] {
         ImGui::SetCursorPos(ImVec2(11, 51));
         ImGui::TextUnformatted("Title");
         ImGui::SetCursorPos(ImVec2(10, 50));
         ImGui::TextUnformatted("Title");
       },
       0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const LayoutAudit a = audit(c.body);
    EXPECT_GT(a.glyphs, 0);
    EXPECT_EQ(a.cut, c.cut);
    EXPECT_EQ(a.overlaps, c.overlaps);
    if (c.cut) {
      ASSERT_FALSE(a.findings.empty());
      EXPECT_TRUE(a.findings[0].cut);
    }
  }
}

}  // namespace
