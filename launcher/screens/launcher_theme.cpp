/*
 * Turns a system id into a complete theme and pushes that theme into ImGui. The id's first
 * characters pick a family, the family indexes a constant table of colours, and the chosen row is
 * widened to opaque ImGui colours and joined with metrics and status colours that are the same for
 * all families. Applying is a separate step that works from the finished theme alone, so a theme
 * must be filled before it is applied. Nothing is kept between calls apart from the ImGui style
 * itself, which is replaced as a whole.
 */
#include "launcher/screens/launcher_theme.h"

#include <cctype>

namespace {

// The values are row numbers of kPalettes, so both lists must keep the same order. kFamilies stays
// last: it is the number of families and sizes the table.
enum Family { kPsx, kGba, kGbc, kGb, kGenesis, kDs, kN64, kNes, kDefault, kFamilies };

// Rows are filled by position, so a colour added or moved here has to move in each row of the
// table too. The components run from 0 to 1 and carry no alpha; rgb() adds it.
struct Palette {
  float bg[3], bg_alt[3], panel[3], panel_raised[3], control[3], control_hover[3], border[3];
  float accent[3], accent_deep[3], on_accent[3], accent_text[3], text[3], text_dim[3];
  int scanlines;
};

// A row left out at the end would still compile and come out all zero, which means black text on a
// black background. Most rows use white for on_accent, but Game Boy and Nintendo DS use a
// near-black there, because their accents are light. Scanlines are on for Genesis, NES and the
// default.
const Palette kPalettes[kFamilies] = {
    /* PlayStation */
    {{0.039f, 0.047f, 0.078f}, {0.063f, 0.078f, 0.122f}, {0.071f, 0.094f, 0.149f}, {0.110f, 0.153f, 0.251f},
     {0.086f, 0.114f, 0.180f}, {0.129f, 0.176f, 0.271f}, {0.157f, 0.196f, 0.282f}, {0.180f, 0.490f, 1.000f},
     {0.102f, 0.353f, 0.839f}, {1.000f, 1.000f, 1.000f}, {0.180f, 0.490f, 1.000f}, {0.910f, 0.925f, 0.961f},
     {0.494f, 0.541f, 0.639f}, 0},
    /* Game Boy Advance */
    {{0.047f, 0.043f, 0.090f}, {0.082f, 0.075f, 0.145f}, {0.094f, 0.086f, 0.165f}, {0.145f, 0.133f, 0.247f},
     {0.118f, 0.110f, 0.200f}, {0.161f, 0.149f, 0.271f}, {0.204f, 0.188f, 0.325f}, {0.463f, 0.427f, 0.945f},
     {0.325f, 0.290f, 0.741f}, {1.000f, 1.000f, 1.000f}, {0.463f, 0.427f, 0.945f}, {0.922f, 0.918f, 0.957f},
     {0.525f, 0.510f, 0.647f}, 0},
    /* Game Boy Color */
    {{0.055f, 0.039f, 0.063f}, {0.090f, 0.063f, 0.102f}, {0.102f, 0.071f, 0.114f}, {0.157f, 0.106f, 0.176f},
     {0.129f, 0.090f, 0.145f}, {0.180f, 0.125f, 0.204f}, {0.235f, 0.161f, 0.263f}, {0.859f, 0.239f, 0.616f},
     {0.643f, 0.157f, 0.451f}, {1.000f, 1.000f, 1.000f}, {0.604f, 0.361f, 1.000f}, {0.937f, 0.918f, 0.945f},
     {0.596f, 0.541f, 0.620f}, 0},
    /* Game Boy */
    {{0.043f, 0.055f, 0.031f}, {0.071f, 0.090f, 0.051f}, {0.082f, 0.102f, 0.059f}, {0.122f, 0.153f, 0.086f},
     {0.098f, 0.125f, 0.071f}, {0.141f, 0.176f, 0.098f}, {0.180f, 0.220f, 0.125f}, {0.545f, 0.675f, 0.059f},
     {0.376f, 0.510f, 0.098f}, {0.043f, 0.055f, 0.031f}, {0.604f, 0.361f, 1.000f}, {0.914f, 0.929f, 0.878f},
     {0.545f, 0.573f, 0.475f}, 0},
    /* Genesis */
    {{0.035f, 0.047f, 0.075f}, {0.059f, 0.082f, 0.129f}, {0.067f, 0.094f, 0.149f}, {0.106f, 0.153f, 0.235f},
     {0.082f, 0.114f, 0.176f}, {0.122f, 0.173f, 0.263f}, {0.149f, 0.204f, 0.298f}, {0.090f, 0.635f, 0.902f},
     {0.055f, 0.451f, 0.702f}, {1.000f, 1.000f, 1.000f}, {0.090f, 0.635f, 0.902f}, {0.914f, 0.929f, 0.961f},
     {0.498f, 0.545f, 0.643f}, 1},
    /* Nintendo DS */
    {{0.035f, 0.043f, 0.055f}, {0.059f, 0.071f, 0.086f}, {0.075f, 0.086f, 0.102f}, {0.114f, 0.133f, 0.157f},
     {0.094f, 0.110f, 0.129f}, {0.133f, 0.165f, 0.192f}, {0.204f, 0.235f, 0.267f}, {0.078f, 0.788f, 0.886f},
     {0.047f, 0.553f, 0.667f}, {0.020f, 0.043f, 0.055f}, {0.329f, 0.573f, 0.929f}, {0.925f, 0.941f, 0.957f},
     {0.557f, 0.596f, 0.639f}, 0},
    /* Nintendo 64 */
    {{0.075f, 0.078f, 0.086f}, {0.106f, 0.110f, 0.122f}, {0.098f, 0.102f, 0.114f}, {0.145f, 0.153f, 0.169f},
     {0.125f, 0.129f, 0.145f}, {0.176f, 0.184f, 0.204f}, {0.204f, 0.212f, 0.235f}, {0.878f, 0.227f, 0.184f},
     {0.686f, 0.145f, 0.114f}, {1.000f, 1.000f, 1.000f}, {0.204f, 0.451f, 0.878f}, {0.929f, 0.933f, 0.945f},
     {0.541f, 0.557f, 0.596f}, 0},
    /* NES */
    {{0.051f, 0.055f, 0.063f}, {0.086f, 0.094f, 0.106f}, {0.098f, 0.106f, 0.118f}, {0.149f, 0.161f, 0.180f},
     {0.125f, 0.137f, 0.153f}, {0.173f, 0.188f, 0.212f}, {0.200f, 0.216f, 0.239f}, {0.898f, 0.196f, 0.153f},
     {0.659f, 0.118f, 0.090f}, {1.000f, 1.000f, 1.000f}, {0.898f, 0.196f, 0.153f}, {0.925f, 0.925f, 0.933f},
     {0.541f, 0.557f, 0.588f}, 1},
    /* default */
    {{0.039f, 0.051f, 0.086f}, {0.071f, 0.090f, 0.145f}, {0.078f, 0.102f, 0.157f}, {0.125f, 0.165f, 0.243f},
     {0.106f, 0.137f, 0.208f}, {0.145f, 0.188f, 0.278f}, {0.169f, 0.208f, 0.314f}, {0.604f, 0.361f, 1.000f},
     {0.431f, 0.247f, 0.812f}, {1.000f, 1.000f, 1.000f}, {0.604f, 0.361f, 1.000f}, {0.925f, 0.933f, 0.965f},
     {0.529f, 0.565f, 0.659f}, 1},
};

/* Letters without regard to case, digits exactly; only the first three characters count. */
Family family_of(const char *id) {
  // A null or empty id ends here, so the code below can count on at least one character.
  if (!id || !id[0]) return kDefault;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 127 may have.
  const auto low = [](char c) { return (char)std::tolower((unsigned char)c); };
  // Each character is read only once the one before it is known not to be the terminator. For
  // "gb", b is 'b' and c reads the terminator at index 2; for "g", b is '\0' and index 2 is not
  // touched.
  const char a = low(id[0]), b = low(id[1]), c = b ? low(id[2]) : '\0';
  if (a == 'p' && b == 's') return kPsx;
  // "gba" gives kGba and "GBC" gives kGbc; whatever else starts with "gb", the bare "gb" included,
  // falls to kGb.
  if (a == 'g' && b == 'b') return c == 'a' ? kGba : c == 'c' ? kGbc : kGb;
  if (a == 'g' && b == 'e') return kGenesis;
  if (a == 'n') {
    if (b == 'd' && c == 's') return kDs;
    // The digits are compared in the id itself, as they have no case. The && keeps id[2] from
    // being read unless id[1] is '6', so a one-letter "n" stays within its string.
    if (id[1] == '6' && id[2] == '4') return kN64;
    if (b == 'e' && c == 's') return kNes;
  }
  // Ids that match no prefix end here: "snes" starts with 's' and gets the default, although it
  // contains "nes".
  return kDefault;
}

// Taking a reference to an array of exactly three floats makes the compiler reject an array of
// another length. Alpha is fixed at 1.
ImVec4 rgb(const float (&c)[3]) {
  return ImVec4(c[0], c[1], c[2], 1.0f);
}

}  // namespace

// The whole theme is assigned by position, so the values must follow the member order of
// LauncherTheme: the palette's thirteen colours, then ok, warn, focus and shadow, then the metrics
// from space_xs (4) to focus_width (2.5), and scanlines last. `out` must not be null; it is
// returned so that the call can be used as an expression.
LauncherTheme *launcher_theme_by_name(LauncherTheme *out, const char *system_id) {
  const Palette &p = kPalettes[family_of(system_id)];
  *out = LauncherTheme{rgb(p.bg),
                       rgb(p.bg_alt),
                       rgb(p.panel),
                       rgb(p.panel_raised),
                       rgb(p.control),
                       rgb(p.control_hover),
                       rgb(p.border),
                       rgb(p.accent),
                       rgb(p.accent_deep),
                       rgb(p.on_accent),
                       rgb(p.accent_text),
                       rgb(p.text),
                       rgb(p.text_dim),
                       ImVec4(0.275f, 0.890f, 0.608f, 1.0f),
                       ImVec4(0.961f, 0.698f, 0.235f, 1.0f),
                       ImVec4(0.220f, 0.882f, 0.902f, 1.0f),
                       ImVec4(0.0f, 0.0f, 0.0f, 0.18f),
                       4.0f,
                       8.0f,
                       16.0f,
                       24.0f,
                       6.0f,
                       14.0f,
                       44.0f,
                       18.0f,
                       34.0f,
                       13.0f,
                       2.5f,
                       p.scanlines};
  // Only values were copied out of the table, so the caller may change its theme without touching
  // the palette.
  return out;
}

// Needs a current ImGui context, since the last line writes to that context's style.
void launcher_theme_apply(const LauncherTheme &t) {
  // Starting from a fresh style means nothing from an earlier theme survives a switch. Metrics not
  // set below take ImGui's defaults, and colours not set below take its dark scheme.
  ImGuiStyle style;
  ImGui::StyleColorsDark(&style);
  style.WindowPadding = ImVec2(t.space_l, t.space_l);
  style.WindowRounding = t.radius_l;
  style.ChildRounding = t.radius_l;
  style.ChildBorderSize = 1.0f;
  style.FramePadding = ImVec2(t.space_m, t.space_s);
  style.FrameRounding = t.radius_s;
  style.FrameBorderSize = 1.0f;
  style.ItemSpacing = ImVec2(t.space_m, t.space_s);
  style.GrabRounding = t.radius_s;
  ImVec4 *c = style.Colors;
  c[ImGuiCol_Text] = t.text;
  c[ImGuiCol_TextDisabled] = t.text_dim;
  c[ImGuiCol_WindowBg] = t.bg;
  // Assignments chain from the right, so each entry in such a line receives the same theme colour.
  c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = c[ImGuiCol_ScrollbarBg] = t.panel;
  c[ImGuiCol_Border] = c[ImGuiCol_ScrollbarGrab] = c[ImGuiCol_Separator] = t.border;
  c[ImGuiCol_FrameBg] = c[ImGuiCol_Button] = t.control;
  // A pressed frame keeps its hover colour, while a pressed button or header turns to the accent
  // in the next statement.
  c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_FrameBgActive] = c[ImGuiCol_ScrollbarGrabHovered] =
      c[ImGuiCol_ButtonHovered] = c[ImGuiCol_Header] = c[ImGuiCol_HeaderHovered] = t.control_hover;
  c[ImGuiCol_CheckMark] = c[ImGuiCol_ButtonActive] = c[ImGuiCol_HeaderActive] = t.accent;
  c[ImGuiCol_NavHighlight] = t.focus; /* the navigation cursor of this ImGui */
  /* Tables in the panels' colours, not the library's grey headers. */
  c[ImGuiCol_TableHeaderBg] = t.panel_raised;
  c[ImGuiCol_TableBorderStrong] = c[ImGuiCol_TableBorderLight] = t.border;
  // Plain rows are fully transparent and show the panel; every other row is tinted with the
  // control colour at 35 percent.
  c[ImGuiCol_TableRowBg] = ImVec4(0.0f, 0.0f, 0.0f, 0.0f);
  c[ImGuiCol_TableRowBgAlt] = ImVec4(t.control.x, t.control.y, t.control.z, 0.35f);
  /* A modal darkens the page behind it instead of washing it out. */
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(t.bg.x * 0.5f, t.bg.y * 0.5f, t.bg.z * 0.5f, 0.72f);
  // The style is copied in one assignment, which also drops changes made directly to the global
  // style before, such as a scaling. Those have to be made again after this call.
  ImGui::GetStyle() = style;
}
