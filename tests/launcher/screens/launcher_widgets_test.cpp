// Left elision of long paths, measured with ImGui's built-in monospaced font
// (every glyph, the fallback for the ellipsis too, 7 px wide at 13 px).
#include "launcher/screens/launcher_widgets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    unsigned char *pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
  }
  void TearDown() override {
    ImGui::EndFrame();
    ImGui::DestroyContext();
  }
};

TEST_F(Widgets, ElideLeftKeepsTheEndThatFits) {
  const std::string path = "/home/user/games/discs/some-long-folder/CinderHollow.cue";
  ASSERT_FLOAT_EQ(ImGui::CalcTextSize("a").x, 7.0f);
  const struct {
    float width;
    std::string expected;
  } cases[] = {
      {1000.0f, path},                                             /* fits whole */
      {13 * 7.0f, "\xE2\x80\xA6" + path.substr(path.size() - 12)}, /* the ellipsis and 12 characters */
      {13 * 7.0f + 6.0f, "\xE2\x80\xA6" + path.substr(path.size() - 12)},
      {1 * 7.0f + 3.0f, "\xE2\x80\xA6"}, /* not even one character beside it */
      {2.0f, "\xE2\x80\xA6"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.width);
    char out[320];
    elide_left(path.c_str(), c.width, out, sizeof out);
    EXPECT_EQ(std::string(out), c.expected);
  }
}

}  // namespace
