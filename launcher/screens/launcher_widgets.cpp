/*
 * Draws small custom widgets partly through ImGui's own items and partly straight into the
 * window's draw list. Draw-list shapes do not move the layout cursor, so the hand-drawn widgets
 * also submit an item of their own, a Dummy or an InvisibleButton, which reserves the space. Text
 * goes through launcher_i18n_text in the labels, the heading and the button, so widths are
 * measured on the translated string. Colours come from a LauncherTheme, either passed in or read
 * from the shared g_th pointer.
 */
#include "launcher/screens/launcher_widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "launcher/launcher_i18n.h"
#include "launcher/launcher_text.h"

// Starts null and is dereferenced unchecked by eyebrow_tracked and neon_cta, so it has to point at
// a live theme before either runs.
const LauncherTheme *g_th = nullptr;

namespace {

// GetColorU32 also multiplies in the current style alpha, which is why shapes drawn between
// BeginDisabled and EndDisabled fade along with ordinary widgets.
ImU32 col(const ImVec4 &c, float alpha_scale = 1.0f) {
  return ImGui::GetColorU32(ImVec4(c.x, c.y, c.z, c.w * alpha_scale));
}

constexpr const char *kEllipsis = "\xE2\x80\xA6";

}  // namespace

void row_label(const char *label, const LauncherTheme &t, float) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text(label));
  ImGui::SameLine(0.0f, t.space_m);
}

void row_label_right(const char *label, const LauncherTheme &t, float control_width) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text(label));
  ImGui::SameLine(0.0f, 0.0f);
  // With 300 px left and a 120 px control the cursor moves 180 px. When the room falls below
  // space_m the gap wins, and the control then runs past the right edge.
  const float room = ImGui::GetContentRegionAvail().x - control_width;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (room > t.space_m ? room : t.space_m));
}

void state_mark(bool on, const LauncherTheme &t) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float h = ImGui::GetTextLineHeight(), x = p.x, cy = p.y + 0.5f * h;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  if (on) {
    const ImU32 c = col(t.ok);
    dl->AddLine(ImVec2(x + 0.16f * h, cy), ImVec2(x + 0.40f * h, cy + 0.26f * h), c, 2.0f);
    dl->AddLine(ImVec2(x + 0.40f * h, cy + 0.26f * h), ImVec2(x + 0.84f * h, cy - 0.26f * h), c, 2.0f);
  } else {
    const ImU32 c = col(t.warn);
    dl->AddLine(ImVec2(x + 0.78f * h, cy + 0.24f * h), ImVec2(x + 0.22f * h, cy - 0.24f * h), c, 2.0f);
    dl->AddLine(ImVec2(x + 0.22f * h, cy + 0.24f * h), ImVec2(x + 0.78f * h, cy - 0.24f * h), c, 2.0f);
  }
  ImGui::Dummy(ImVec2(h, h));
}

void eyebrow_tracked(const char *text) {
  const LauncherTheme &t = *g_th;
  const char *s = launcher_i18n_text(text);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float h = ImGui::GetTextLineHeight();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImU32 c = col(t.accent_text);
  dl->AddRectFilled(ImVec2(p.x, p.y + 0.12f * h), ImVec2(p.x + 3.0f, p.y + 0.9f * h), c, 1.5f);
  float x = p.x + 10.0f;
  for (const char *b = s; *b; b++) {
    // Each piece is drawn on its own because ImGui has no letter spacing; the 2.2 px are added to
    // the measured width.
    dl->AddText(ImVec2(x, p.y), c, b, b + 1);
    x += ImGui::CalcTextSize(b, b + 1).x + 2.2f;
  }
  ImGui::Dummy(ImVec2(x - p.x, h));
  ImGui::Spacing();
}

bool neon_cta(const char *id, const char *label, const ImVec2 &size, bool enabled, bool arrow) {
  const LauncherTheme &t = *g_th;
  const ImVec2 a = ImGui::GetCursorScreenPos(), b(a.x + size.x, a.y + size.y);
  if (!enabled) ImGui::BeginDisabled();
  // The button comes before the drawing because it supplies the hit test, and the hover and focus
  // queries below refer to the last submitted item.
  const bool clicked = ImGui::InvisibleButton(id, size);
  const bool hovered = enabled && ImGui::IsItemHovered();
  const bool focused = ImGui::GetFocusID() == ImGui::GetItemID();
  const float g = hovered ? 0.16f : 0.10f, r = t.radius_s;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  // Layers run from the largest and faintest to the smallest and strongest. With g at 0.10 the
  // outermost grows 12 px at about 0.017 alpha and the innermost 2 px at 0.10; they overlap, so
  // the glow builds up towards the button.
  for (int n = 6; n >= 1; n--) {
    const float grow = 2.0f * (float)n;
    dl->AddRectFilled(ImVec2(a.x - grow, a.y - grow), ImVec2(b.x + grow, b.y + grow),
                      col(t.accent, (float)(7 - n) * g / 6.0f), r + grow);
  }
  dl->AddRectFilled(a, b, col(t.accent_deep), r);
  dl->PushClipRect(a, b, true);
  dl->AddRectFilledMultiColor(a, b, col(t.accent), col(t.accent), col(t.accent_deep), col(t.accent_deep));
  dl->PopClipRect();
  dl->AddRect(a, b, col(t.accent, hovered ? 0.9f : 0.5f), r, 0, 1.0f);
  if (focused)
    dl->AddRect(ImVec2(a.x - 2.0f, a.y - 2.0f), ImVec2(b.x + 2.0f, b.y + 2.0f), col(t.focus), r + 2.0f, 0,
                t.focus_width);
  const char *text = launcher_i18n_text(label);
  const ImVec2 ts = ImGui::CalcTextSize(text);
  const float arrow_px = arrow ? 11.0f : 0.0f;
  // The 21 px are the 11 px arrow plus a 10 px gap, so arrow and text are centred as one block. A
  // 200 px button with 80 px of text puts the arrow 49.5 px in and the text 70.5 px in.
  const float left = a.x + (size.x - (ts.x + (arrow ? 21.0f : 0.0f))) / 2.0f, cy = a.y + size.y / 2.0f;
  const ImU32 ink = col(t.on_accent);
  if (arrow)
    dl->AddTriangleFilled(ImVec2(left, cy - 0.55f * arrow_px), ImVec2(left, cy + 0.55f * arrow_px),
                          ImVec2(left + arrow_px, cy), ink);
  dl->AddText(ImVec2(left + arrow_px + (arrow ? 10.0f : 0.0f), cy - ImGui::GetTextLineHeight() / 2.0f), ink, text);
  if (!enabled) ImGui::EndDisabled();
  return clicked && enabled;
}

// Text that already fits is copied unchanged, and null counts as empty text.
void elide_left(const char *text, float max_width, char *out, size_t out_size) {
  const char *s = text ? text : "";
  if (ImGui::CalcTextSize(s).x <= max_width) {
    safe_copy(out, out_size, s);
    return;
  }
  char scratch[320];
  // Testing s[cut - 1] lets cut reach the full length, so the last try is the ellipsis alone:
  // "abc" gives "…bc", "…c" and then "…". If even that is too wide, the line after the loop still
  // writes it.
  for (size_t cut = 1; s[cut - 1]; cut++) {
    std::snprintf(scratch, sizeof scratch, "%s%s", kEllipsis, s + cut);
    if (ImGui::CalcTextSize(scratch).x <= max_width) {
      safe_copy(out, out_size, scratch);
      return;
    }
  }
  safe_copy(out, out_size, kEllipsis);
}

void image_fit(const LauncherTexture &texture, float max_width, float max_height) {
  if (!texture.id || texture.width <= 0 || texture.height <= 0) {
    // The empty item takes the full box, so the layout keeps its place while there is no picture.
    ImGui::Dummy(ImVec2(max_width, max_height));
    return;
  }
  // The smaller ratio keeps both sides inside the box: 400 x 200 into 100 x 100 compares 0.25 with
  // 0.5 and draws 100 x 50. Small pictures are enlarged by the same rule.
  const float scale = std::min(max_width / (float)texture.width, max_height / (float)texture.height);
  ImGui::Image((ImTextureID)(intptr_t)texture.id, ImVec2(scale * (float)texture.width, scale * (float)texture.height));
}
