// The theme chosen for a system id: only its first two or three characters
// count, letters in any case, digits exactly; unknown ids get the default.
#include "launcher/screens/launcher_theme.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace {

/* Each family's accent colour and scanline flag, as the palette table gives them. */
struct Family {
  float r, g, b;
  int scanlines;
};
constexpr Family kPsx{0.180f, 0.490f, 1.000f, 0}, kGba{0.463f, 0.427f, 0.945f, 0}, kGbc{0.859f, 0.239f, 0.616f, 0},
    kGb{0.545f, 0.675f, 0.059f, 0}, kGenesis{0.090f, 0.635f, 0.902f, 1}, kDs{0.078f, 0.788f, 0.886f, 0},
    kN64{0.878f, 0.227f, 0.184f, 0}, kNes{0.898f, 0.196f, 0.153f, 1}, kDefault{0.604f, 0.361f, 1.000f, 1};

TEST(LauncherTheme, IdsPickTheirFamily) {
  const struct {
    const char *id;
    Family family;
  } cases[] = {{"psx", kPsx},      {"PSX", kPsx},      {"ps2", kPsx},    {"p", kDefault},     {"px", kDefault},
               {"gb", kGb},        {"gbx", kGb},       {"GBA", kGba},    {"gbc", kGbc},       {"genesis", kGenesis},
               {"nds", kDs},       {"n64", kN64},      {"N64", kN64},    {"nX4", kDefault},   {"nd", kDefault},
               {"nes", kNes},      {"snes", kDefault}, {"vb", kDefault}, {"smsgg", kDefault}, {"", kDefault},
               {nullptr, kDefault}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id ? c.id : "(null)");
    LauncherTheme t;
    ASSERT_EQ(launcher_theme_by_name(&t, c.id), &t);
    EXPECT_FLOAT_EQ(t.accent.x, c.family.r);
    EXPECT_FLOAT_EQ(t.accent.y, c.family.g);
    EXPECT_FLOAT_EQ(t.accent.z, c.family.b);
    EXPECT_EQ(t.scanlines, c.family.scanlines);
  }
}

TEST(LauncherTheme, SharedColoursAndMetrics) {
  LauncherTheme t;
  launcher_theme_by_name(&t, "psx");
  EXPECT_FLOAT_EQ(t.bg.x, 0.039f);
  EXPECT_FLOAT_EQ(t.text_dim.z, 0.639f);
  EXPECT_FLOAT_EQ(t.ok.y, 0.890f);
  EXPECT_FLOAT_EQ(t.warn.x, 0.961f);
  EXPECT_FLOAT_EQ(t.focus.z, 0.902f);
  EXPECT_FLOAT_EQ(t.shadow.w, 0.18f);
  EXPECT_FLOAT_EQ(t.bg.w, 1.0f);
  EXPECT_FLOAT_EQ(t.space_m, 16.0f);
  EXPECT_FLOAT_EQ(t.radius_l, 14.0f);
  EXPECT_FLOAT_EQ(t.font_px, 18.0f);
  EXPECT_FLOAT_EQ(t.focus_width, 2.5f);
}

/* Relative brightness of an RGB colour. */
float luma(const ImVec4 &c) {
  return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}

TEST(LauncherTheme, TablesAndTheModalDimFollowTheTheme) {
  LauncherTheme t;
  launcher_theme_by_name(&t, "psx");
  ImGui::CreateContext();
  launcher_theme_apply(t);
  const ImVec4 *c = ImGui::GetStyle().Colors;
  const ImVec4 header = c[ImGuiCol_TableHeaderBg];
  EXPECT_FLOAT_EQ(header.x, t.panel_raised.x);
  EXPECT_FLOAT_EQ(header.y, t.panel_raised.y);
  EXPECT_FLOAT_EQ(header.z, t.panel_raised.z);
  EXPECT_FLOAT_EQ(c[ImGuiCol_TableBorderStrong].z, t.border.z);
  /* Over the page's background the dim gives a darker colour, never a lighter one. */
  const ImVec4 dim = c[ImGuiCol_ModalWindowDimBg];
  const ImVec4 dimmed(t.bg.x + (dim.x - t.bg.x) * dim.w, t.bg.y + (dim.y - t.bg.y) * dim.w,
                      t.bg.z + (dim.z - t.bg.z) * dim.w, 1.0f);
  EXPECT_LT(luma(dimmed), luma(t.bg));
  EXPECT_GE(dim.w, 0.5f) << "the page stays visibly behind the modal";
  ImGui::DestroyContext();
}

}  // namespace
