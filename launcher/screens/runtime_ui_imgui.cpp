/*
 * Draws the settings panel and its toast for one frame from a PelmoraRuntimeUi, which holds the
 * selection, the text being edited and the toast. The render function picks a theme, enlarges its
 * metrics for touch and lays out two panes or one depending on width. section_list moves the
 * section selection, and draw_items shows and edits the settings of that section. Values are read
 * again on each frame and changes go back through the pelmora_runtime_ui functions, so no copy is
 * kept here. It has to be called between ImGui's NewFrame and Render.
 */
#include "launcher/screens/runtime_ui_imgui.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/screens/launcher_theme.h"

namespace {

ImVec4 faded(ImVec4 c, float by) {
  c.w *= by;
  return c;
}

/* The shown value of an item (up to 127 characters). */
void value_text(PelmoraRuntimeUi *ui, const PelmoraRuntimeUiItem &item, char *out, size_t size) {
  if (item.kind == PelmoraRuntimeUiKind_Action) {
    std::snprintf(out, size, "OPEN");
    return;
  }
  if (item.kind == PelmoraRuntimeUiKind_Text) {
    char text[128];
    pelmora_runtime_ui_current_text(ui, &item, text, sizeof text);
    std::snprintf(out, size, "%s", text[0] ? text : "(not set)");
    return;
  }
  int v = 0;
  if (!pelmora_runtime_ui_current_value(ui, &item, &v)) {
    std::snprintf(out, size, "Unavailable");
  } else if (item.kind == PelmoraRuntimeUiKind_Toggle) {
    std::snprintf(out, size, "%s", v ? "On" : "Off");
  } else if (item.kind == PelmoraRuntimeUiKind_Choice && item.choice_count && item.choice_labels) {
    // Matches by value, not by position. Without a value table the labels count up from item.min:
    // with min 1, the value 3 picks the third label. A value that matches nothing stays
    // "Unavailable", and a choice without labels falls through to the plain number.
    const char *label = "Unavailable";
    for (size_t k = 0; k < item.choice_count; k++)
      if ((item.choice_values ? item.choice_values[k] : item.min + (int)k) == v) label = item.choice_labels[k];
    std::snprintf(out, size, "%s", label);
  } else if (item.id && std::strcmp(item.id, "input.gyro_sensitivity") == 0) {
    // Stored in hundredths: 150 is shown as "1.50x".
    std::snprintf(out, size, "%.2fx", v / 100.0);
  } else {
    std::snprintf(out, size, "%d", v);
  }
}

// Each row is one full-width selectable. Label, value and help are painted over it, and an edit
// box or the step buttons are then placed on top by moving the cursor.
void draw_items(PelmoraRuntimeUi *ui, const LauncherTheme &t, bool touch) {
  const size_t n = pelmora_runtime_ui_section_item_count(ui, ui->section_index);
  ImDrawList *dl = ImGui::GetWindowDrawList();
  for (size_t i = 0; i < n; i++) {
    const PelmoraRuntimeUiItem *item = pelmora_runtime_ui_section_item(ui, ui->section_index, i);
    const bool enabled = pelmora_runtime_ui_item_enabled(ui, item) != 0;
    const bool has_help = item->help && *item->help;
    const bool range = item->kind == PelmoraRuntimeUiKind_Range, text = item->kind == PelmoraRuntimeUiKind_Text;
    char value[128];
    value_text(ui, *item, value, sizeof value);
    ImGui::PushID((int)i);
    ImGui::BeginDisabled(!enabled);
    const float h = t.row_h + (has_help ? t.space_s : 0.0f);
    const float b = touch ? std::max(0.9f * h, 76.0f) : 38.0f, g = touch ? 12.0f : 6.0f;
    // Keeps the value text clear of the two step buttons. Without touch this is 2 * 38 + 6 = 82
    // plus one small space.
    const float reserve = range ? 2.0f * b + g + t.space_s : 0.0f;
    const bool selected = ui->in_section && ui->item_index == i;
    // Lets the controls drawn later on top of the row receive the mouse; otherwise the selectable
    // underneath would take their clicks.
    const ImGuiSelectableFlags flags = range || text ? ImGuiSelectableFlags_AllowItemOverlap : 0;
    if (ImGui::Selectable("##setting", selected, flags, ImVec2(0.0f, h))) {
      ui->item_index = i;
      ui->in_section = 1;
      // The adjust call works on the current item, so the index is set before it. A range row is
      // only selected by a click, since the click gives no direction; its buttons do the stepping.
      if (!range) pelmora_runtime_ui_adjust_current(ui, 1, 1, 0);
    }
    // Hovering moves the same selection that clicks use. `selected` was computed earlier, so the
    // highlight follows on the next frame.
    if (ImGui::IsItemHovered()) {
      ui->item_index = i;
      ui->in_section = 1;
    }
    const ImVec2 a = ImGui::GetItemRectMin(), z = ImGui::GetItemRectMax();
    const ImVec4 label_colour = enabled ? t.text : faded(t.text_dim, 0.65f);
    dl->AddText(ImVec2(a.x + t.space_m, a.y + t.space_s), ImGui::GetColorU32(label_colour), item->label ? item->label : "");
    const bool editing = text && ui->text_editing && selected && enabled;
    // The value is not painted while its edit box occupies the same place.
    if (!editing) {
      const float vw = ImGui::CalcTextSize(value).x;
      dl->AddText(ImVec2(z.x - t.space_m - reserve - vw, a.y + t.space_s),
                  ImGui::GetColorU32(selected && enabled ? t.accent_text : t.text_dim), value);
    }
    if (has_help)
      dl->AddText(ImVec2(a.x + t.space_m, a.y + t.space_s + ImGui::GetTextLineHeight() + 2.0f),
                  ImGui::GetColorU32(t.text_dim), item->help);
    if (editing) {
      // On touch the box takes 42% of the row within limits: a row 1000 wide gives 420, and one
      // 400 wide gives 240 instead of 168.
      const float fw = touch ? std::clamp(0.42f * (z.x - a.x), 240.0f, 520.0f) : 200.0f;
      const float fh = touch ? std::max(0.72f * h, ImGui::GetFrameHeight()) : ImGui::GetFrameHeight();
      ImGui::SetCursorScreenPos(ImVec2(z.x - t.space_m - fw, a.y + (h - fh) / 2.0f));
      ImGui::SetNextItemWidth(fw);
      // Focus goes to the next widget, the edit box, and only while nothing is active; asking for
      // it on every frame would disturb typing.
      if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
      const bool enter = ImGui::InputText("##edit", ui->text_buffer, sizeof ui->text_buffer,
                                          ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
      // Enter is tested first because it also deactivates the box. Escape or a click elsewhere
      // ends the edit without committing.
      if (enter) {
        pelmora_runtime_ui_commit_text(ui, item, ui->text_buffer);
        ui->text_editing = 0;
      } else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)) || ImGui::IsItemDeactivated()) {
        ui->text_editing = 0;
      }
    }
    if (range && enabled) {
      const float bh = touch ? std::max(0.72f * h, ImGui::GetFrameHeight()) : ImGui::GetFrameHeight();
      // Left edge of the minus button. With the row ending at 600, a space of 8, buttons of 38 and
      // a gap of 6, minus starts at 510 and plus at 554, ending at 592.
      const float x = z.x - t.space_s - 2.0f * b - g, y = a.y + (h - bh) / 2.0f;
      for (int d : {-1, 1}) {
        ImGui::SetCursorScreenPos(ImVec2(d < 0 ? x : x + b + g, y));
        if (ImGui::Button(d < 0 ? "-" : "+", ImVec2(b, bh))) {
          ui->item_index = i;
          ui->in_section = 1;
          pelmora_runtime_ui_adjust_current(ui, d, 1, 0);
        }
      }
    }
    // The overlaid controls moved the cursor, so it is put back just below the row; otherwise the
    // next row would start from the wrong place.
    if (editing || (range && enabled)) ImGui::SetCursorScreenPos(ImVec2(a.x, z.y + ImGui::GetStyle().ItemSpacing.y));
    ImGui::EndDisabled();
    ImGui::PopID();
  }
}

void draw_toast(const PelmoraRuntimeUi *ui, const LauncherTheme &t) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (display.x <= 0.0f || display.y <= 0.0f) return;
  // The pivot centres the toast horizontally and holds its top edge at space_l, whatever size the
  // text gives it.
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, t.space_l), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
  ImGui::SetNextWindowBgAlpha(0.92f * ui->panel_opacity);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, t.radius_l);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(t.space_l, t.space_m));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, t.panel);
  ImGui::PushStyleColor(ImGuiCol_Border, faded(t.accent_text, 0.85f));
  ImGui::PushStyleColor(ImGuiCol_Text, t.text);
  // Without inputs, focus or navigation, the toast cannot take clicks or keys from what lies
  // beneath it.
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("##pelmora-runtime-ui-toast", nullptr, flags)) {
    if (ui->toast_title[0]) ImGui::TextColored(t.accent_text, "%s", ui->toast_title);
    if (ui->toast_title[0] && ui->toast_body[0]) ImGui::Separator();
    if (ui->toast_body[0]) ImGui::TextUnformatted(ui->toast_body);
  }
  // ImGui wants End after every Begin, even one that returned false, so it stays outside the
  // condition.
  ImGui::End();
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar(3);
}

void section_list(PelmoraRuntimeUi *ui, const LauncherTheme &t, bool enter_on_click) {
  for (size_t s = 0; s < ui->section_count; s++) {
    ImGui::PushID((int)s);
    // With two panes a click only changes the index, as the items are already shown beside the
    // list; with one pane it has to enter the section to replace the list.
    if (ImGui::Selectable(ui->sections[s], ui->section_index == s, 0, ImVec2(0.0f, t.row_h))) {
      if (enter_on_click)
        pelmora_runtime_ui_enter_section(ui, s);
      else
        ui->section_index = s;
    }
    if (ImGui::IsItemHovered()) ui->section_index = s;
    ImGui::PopID();
  }
}

}  // namespace

extern "C" void pelmora_runtime_ui_render_imgui(PelmoraRuntimeUi *ui) {
  if (!ui || !ImGui::GetCurrentContext()) return;
  // The theme is a fresh local on every call, so the touch scaling below starts from the plain
  // metrics and does not build up from frame to frame.
  LauncherTheme t;
  launcher_theme_by_name(&t, ui->desc.system_id);
  if (!ui->open) {
    if (pelmora_runtime_ui_toast_visible(ui)) draw_toast(ui, t);
    return;
  }
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float w = display.x, h = display.y;
  if (w <= 0.0f || h <= 0.0f) return;
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0.0f, 0.0f), display,
                                                IM_COL32(0, 0, 0, (int)(255.0f * ui->backdrop_dim + 0.5f)));
  const bool touch = (ui->desc.flags & 1u) != 0;
  ImVec2 size;
  if (touch) {
    // The row height follows the shorter side, from 92 to 124, and the other metrics grow by the
    // same factor. A shorter side of 1200 gives a row of 102.
    const float r = std::clamp(0.085f * std::min(w, h), 92.0f, 124.0f), k = r / t.row_h;
    t.space_s *= k, t.space_m *= k, t.space_l *= k, t.radius_s *= k, t.radius_l *= k, t.row_h *= k;
    // Becomes the total for two opposite edges. A shorter side of 1080 gives 27 per edge and 54 in
    // all; one of 600 would give 15, so the minimum of 40 in all applies.
    float m = 0.025f * std::min(w, h);
    m = m > 20.0f ? 2.0f * m : 40.0f;
    size = ImVec2(w - m, h - m);
  } else {
    // Leaves at least 24 on each edge and stops growing at 780 by 680.
    size = ImVec2(std::min(w - 48.0f, 780.0f), std::min(h - 48.0f, 680.0f));
  }
  ImGui::SetNextWindowPos(ImVec2(w * 0.5f, h * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(size, ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, t.radius_l);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, t.radius_s);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, t.radius_s);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(t.space_l, t.space_l));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(t.space_s, t.space_s));
  // This refers to the live style, so the padding read for the Resume button further down is the
  // value pushed above.
  const ImGuiStyle &style = ImGui::GetStyle();
  const float bar = touch ? std::max(1.5f * t.space_l, 30.0f) : style.ScrollbarSize;
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, bar);
  ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, touch ? bar : style.GrabMinSize);
  const float opacity = ui->panel_opacity;
  const struct {
    ImGuiCol id;
    ImVec4 colour;
  } colours[] = {{ImGuiCol_WindowBg, faded(t.bg, opacity * 0.98f)},
                 {ImGuiCol_ChildBg, faded(t.panel, opacity * 0.96f)},
                 {ImGuiCol_Border, t.border},
                 {ImGuiCol_Text, t.text},
                 {ImGuiCol_TextDisabled, t.text_dim},
                 {ImGuiCol_Header, t.control_hover},
                 {ImGuiCol_HeaderHovered, t.panel_raised},
                 {ImGuiCol_HeaderActive, t.accent_deep},
                 {ImGuiCol_Button, t.control},
                 {ImGuiCol_ButtonHovered, t.control_hover},
                 {ImGuiCol_ButtonActive, t.accent_deep}};
  for (const auto &c : colours) ImGui::PushStyleColor(c.id, c.colour);
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                           ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollbar |
                           ImGuiWindowFlags_NoSavedSettings;
  // The selection lives in the ui struct, so ImGui's own navigation stays off except while text is
  // being edited.
  if (!ui->text_editing) flags |= ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("##pelmora-runtime-ui", nullptr, flags)) {
    if (touch) {
      const float px = std::clamp(0.036f * std::min(w, h), 34.0f, 48.0f);
      const float base = ImGui::GetFontSize() * ImGui::GetIO().FontGlobalScale;
      // Text is only ever enlarged, by a factor from 1 to 4.
      ImGui::SetWindowFontScale(std::clamp(px / base, 1.0f, 4.0f));
    }
    ImGui::TextColored(t.accent_text, "%s", ui->desc.title ? ui->desc.title : "Settings");
    if (ui->desc.subtitle && *ui->desc.subtitle) {
      ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - ImGui::CalcTextSize(ui->desc.subtitle).x);
      ImGui::TextDisabled("%s", ui->desc.subtitle);
    }
    ImGui::Separator();
    // Height of the Resume button; 0 lets ImGui choose its normal height.
    const float f = touch ? std::max(0.82f * t.row_h, ImGui::GetFrameHeight()) : 0.0f;
    // Space for the footer is taken off first, so the hint and Resume stay in view while the panes
    // scroll.
    const float body = ImGui::GetContentRegionAvail().y -
                       (touch ? 2.0f * t.space_s + f : ImGui::GetTextLineHeightWithSpacing() + t.space_l + 2.0f);
    const float ww = ImGui::GetWindowWidth();
    if (ww >= (touch ? 900.0f : 640.0f)) {
      ImGui::BeginChild("##sections", ImVec2(touch ? std::clamp(0.2f * ww, 280.0f, 520.0f) : 190.0f, body), true);
      section_list(ui, t, false);
      ImGui::EndChild();
      ImGui::SameLine();
      ImGui::BeginChild("##items", ImVec2(0.0f, body), true);
      // An index past the last section, as when there are none, leaves the pane empty instead of
      // reading beyond the list.
      if (ui->section_index < ui->section_count) {
        ImGui::TextColored(t.accent_text, "%s", ui->sections[ui->section_index]);
        ImGui::Separator();
        draw_items(ui, t, touch);
      }
      ImGui::EndChild();
    } else {
      ImGui::BeginChild("##content", ImVec2(0.0f, body), true);
      if (ui->in_section && ui->section_index < ui->section_count) {
        if (ImGui::SmallButton("< Back")) pelmora_runtime_ui_leave_section(ui);
        ImGui::SameLine();
        ImGui::TextUnformatted(ui->sections[ui->section_index]);
        ImGui::Separator();
        draw_items(ui, t, touch);
      } else {
        section_list(ui, t, true);
      }
      ImGui::EndChild();
    }
    ImGui::Separator();
    if (touch)
      ImGui::TextDisabled("Tap a section or setting");
    else
      ImGui::TextDisabled("%s  Select    %s  Back    D-pad / Arrows  Navigate",
                          ui->desc.accept_label ? ui->desc.accept_label : "Select",
                          ui->desc.back_label ? ui->desc.back_label : "Back");
    if (ui->status_frames > 0) {
      ImGui::SameLine();
      ImGui::TextColored(t.accent_text, "%s", ui->status_text);
      // Counts frames in which the panel was drawn, not time: a count of 120 lasts 120 such
      // frames.
      ui->status_frames--;
    }
    float bw = 2.0f * t.space_l + ImGui::CalcTextSize("Resume").x;
    if (touch) bw = std::max(bw, 320.0f);
    ImGui::SameLine(ImGui::GetWindowWidth() - style.WindowPadding.x - bw);
    if (ImGui::Button("Resume", ImVec2(bw, f))) pelmora_runtime_ui_close(ui);
  }
  ImGui::End();
  // The colour count comes from the table, so a new entry needs no change here. The 7 below must
  // equal the number of style variables pushed above.
  ImGui::PopStyleColor((int)(sizeof colours / sizeof colours[0]));
  ImGui::PopStyleVar(7);
  // Drawn once the panel's styles are popped, so the toast does not inherit them; on touch it
  // still uses the enlarged metrics in `t`.
  if (pelmora_runtime_ui_toast_visible(ui)) draw_toast(ui, t);
}
