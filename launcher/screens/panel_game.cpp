/*
 * Draws the game panel: cover or placeholder, disc verdict with its checklist, file name, pickers
 * and any warnings. Everything is read from the launcher model and the shared textures on every
 * frame, so nothing is kept here between frames. The panel either fills its parent or grows with
 * its content. In both cases the height on offer is passed to the body, which subtracts the space
 * the lower parts need and gives the cover the rest. The verdict block does not depend on the
 * panel and can be drawn at any width.
 */
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/panel_game_pick.h"
#include "launcher/screens/panel_registry.h"
#include "launcher/screens/ui_marks.h"
#include "launcher/window/launcher_pictures.h"

namespace {

const ImVec4 kVerdictBad(0.945f, 0.322f, 0.322f, 1.0f);
const char *const kNone = "\xe2\x80\x94"; /* an em dash */

ImU32 col(const ImVec4 &c) {
  return ImGui::GetColorU32(c);
}

/* The placeholder cartridge drawn where no cover exists. */
void draw_cover_placeholder(const LauncherTheme &t, float avail_w, float h) {
  // The width is 72 percent of the height unless the panel is narrower: 300 tall gives 216 wide.
  const float w = std::min(avail_w, 0.72f * h);
  const ImVec2 o = ImGui::GetCursorScreenPos();
  const ImVec2 a(o.x + (avail_w - w) / 2.0f, o.y), b(a.x + w, a.y + h);
  ImDrawList *dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, b, col(t.panel_raised), 6.0f);
  dl->AddRect(a, b, col(t.border), 6.0f, 0, 1.0f);
  // All parts of the cartridge are fractions of s and bh, so the drawing keeps its proportions at
  // any cover size.
  const float s = 0.52f * w, bh = 1.04f * s;
  const ImVec2 c((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f);
  const ImVec2 body_a(c.x - s / 2.0f, c.y - bh / 2.0f), body_b(c.x + s / 2.0f, c.y + bh / 2.0f);
  dl->AddRectFilled(body_a, body_b, col(t.accent_deep), 0.1f * s);
  // Three strips, each 12 percent of the body's width, cross its top edge; the last ends at 80
  // percent, which mirrors the 20 percent margin on the left.
  for (const float at : {0.2f, 0.44f, 0.68f}) {
    const float x = body_a.x + at * s;
    dl->AddRectFilled(ImVec2(x, body_a.y - 0.05f * bh), ImVec2(x + 0.12f * s, body_a.y + 0.1f * bh), col(t.accent),
                      0.03f * s);
  }
  dl->AddRectFilled(ImVec2(body_a.x + 0.16f * s, body_a.y + 0.3f * bh),
                    ImVec2(body_b.x - 0.16f * s, body_b.y - 0.16f * bh), col(t.panel), 0.04f * s);
  // Draw list shapes take no room in the layout, so the whole area is reserved here for what
  // follows.
  ImGui::Dummy(ImVec2(avail_w, h));
}

/* The cover `h` tall (the panel's width at most), centred, rounded and outlined. */
void draw_cover(const LauncherTheme &t, float avail_w, float h) {
  // Divides by the picture's size, so the caller must have checked that both sides are above zero.
  // The height is tried first: a square picture at h 368 in a panel 300 wide comes out too wide
  // and is refitted to 300 by 300.
  float w = h / (float)g_boxart.height * (float)g_boxart.width;
  if (w > avail_w) {
    h = avail_w / (float)g_boxart.width * (float)g_boxart.height;
    w = avail_w;
  }
  const ImVec2 o = ImGui::GetCursorScreenPos();
  const ImVec2 a(o.x + (avail_w - w) / 2.0f, o.y), b(a.x + w, a.y + h);
  ImDrawList *dl = ImGui::GetWindowDrawList();
  dl->AddImageRounded((ImTextureID)(intptr_t)g_boxart.id, a, b, ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f), IM_COL32_WHITE,
                      4.0f);
  dl->AddRect(a, b, col(t.border), 4.0f, 0, 1.0f);
  ImGui::Dummy(ImVec2(avail_w, h));
}

/* The BIOS the game names, when it is missing: what is needed and where to pick it. */
void draw_bios_note(LauncherModel *m, const LauncherTheme &t) {
  ImGui::Dummy(ImVec2(0.0f, 8.0f));
  // A wrap position of 0 means the right edge of the window's content.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextColored(t.warn, "%s %s", m->game.required_bios_label, launcher_i18n_text("required"));
  if (m->bios_message[0]) ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text(m->bios_message));
  ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text("Select it in Settings > System."));
  ImGui::PopTextWrapPos();
}

/* The verdict's text, colour and badge. */
const LauncherTexture *verdict_line(const LauncherModel *m, const char **text, ImVec4 *colour, const LauncherTheme &t) {
  // The order matters: a missing disc or a running check hides whatever disc_verdict still holds.
  // Values 1, 2 and 3 are verified, verified with warnings and failed; anything else reads as not
  // recognized. Branches without their own badge end at g_verdict_none.
  if (!m->medium_selected) {
    *text = "No disc selected";
    *colour = t.text_dim;
  } else if (m->medium_missing) {
    *text = "Disc not found";
    *colour = kVerdictBad;
    return &g_verdict_bad;
  } else if (m->disc_verdict_pending) {
    *text = "Checking disc...";
    *colour = t.text_dim;
  } else if (m->disc_verdict == 1) {
    *text = "Disc verified";
    *colour = t.ok;
    return &g_verdict_ok;
  } else if (m->disc_verdict == 2) {
    *text = "Disc verified (warnings)";
    *colour = t.warn;
    return &g_verdict_warn;
  } else if (m->disc_verdict == 3) {
    *text = "Disc verification failed";
    *colour = kVerdictBad;
    return &g_verdict_bad;
  } else {
    *text = "Disc not recognized";
    *colour = t.warn;
  }
  return &g_verdict_none;
}

/* The checklist's "Tracks" row: a netplay host's disc with a track count or a
   note explaining why it has none. */
bool tracks_row_shown(const LauncherModel *m) {
  // The panel body asks this too when it reserves height, so the row and its space come and go
  // together.
  return m->game.netplay_available && m->medium_selected && (m->disc_track_count >= 1 || m->disc_message[0]);
}

/* A netplay disc whose track layout does not match: its note goes under the checklist. */
bool disc_note_under_checklist(const LauncherModel *m) {
  // Decides where disc_message goes: true puts it under the checklist, false leaves it to the end
  // of the panel, so it is not shown twice.
  return m->game.netplay_available && m->medium_selected && m->disc_message[0] && !m->disc_netplay_ok;
}

void checklist_row(const char *label, const char *value, bool has_medium, bool ok, const LauncherTheme &t) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text(label));
  ImGui::TableNextColumn();
  // Without a medium, or with an empty value, the dash stands in. The mark depends on the medium
  // alone, so an empty serial still gets its failed mark.
  ImGui::TextUnformatted(has_medium && value && *value ? value : kNone);
  ImGui::TableNextColumn();
  if (has_medium) state_mark(ok, t);
}

}  // namespace

void draw_verdict_block(LauncherModel *m, const LauncherTheme &t, float w) {
  const char *text = nullptr;
  ImVec4 colour;
  const LauncherTexture *badge = verdict_line(m, &text, &colour, t);
  /* The badge is 1.35 lines tall; without its picture the state mark takes
     its place, and without a medium the place stays empty. */
  const float icon_h = 1.35f * ImGui::GetTextLineHeight();
  // The width follows the picture's proportions: at a line height of 20 the badge is 27 tall, and
  // a square one 27 wide. A badge that is not loaded takes a square, which also avoids dividing by
  // a zero height.
  const float icon_w = badge->id && badge->height > 0 ? icon_h * (float)badge->width / (float)badge->height : icon_h;
  // Measured on the translated text, since that is what gets drawn; the English length would put
  // the line off centre.
  const float line_w = icon_w + 6.0f + ImGui::CalcTextSize(launcher_i18n_text(text)).x;
  const float left = ImGui::GetCursorPosX() + std::max(0.0f, (w - line_w) / 2.0f);
  ImGui::SetCursorPosX(left);
  if (badge->id)
    ImGui::Image((ImTextureID)(intptr_t)badge->id, ImVec2(icon_w, icon_h));
  else if (m->medium_selected)
    state_mark(m->disc_verdict == 1, t);
  else
    ImGui::Dummy(ImVec2(icon_w, icon_h));
  // An offset from the window's edge rather than from the last item, so the text starts at the
  // same place whichever of the three was drawn.
  ImGui::SameLine(left + icon_w + 6.0f);
  ImGui::TextColored(colour, "%s", launcher_i18n_text(text));
  ImGui::Dummy(ImVec2(0.0f, 8.0f));

  const int discs = launcher_model_disc_count(m);
  if (discs > 1) {
    ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text("Disc Selection"));
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    const int selected = launcher_model_disc_selected(m);
    ImGui::SetNextItemWidth(w);
    // A negative index means no disc is chosen and leaves the preview blank.
    const char *preview = selected >= 0 ? launcher_model_disc_label(m, selected) : "";
    if (ImGui::BeginCombo("##disc_selection", preview)) {
      for (int i = 0; i < discs; i++) {
        // Two discs may carry the same label, so the index makes each entry's ID unique.
        ImGui::PushID(i);
        if (ImGui::Selectable(launcher_model_disc_label(m, i), i == selected)) launcher_model_select_disc(m, i);
        if (i == selected) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
  }

  const bool medium = m->medium_selected != 0;
  if (ImGui::BeginTable("verdict_checklist", 3)) {
    // Wide enough for the "ISO header" label plus 18, and at least 96.
    ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed,
                            std::max(ImGui::CalcTextSize("ISO header").x + 18.0f, 96.0f));
    ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("m", ImGuiTableColumnFlags_WidthFixed, 28.0f);
    checklist_row("Serial", m->disc_serial, medium, m->disc_serial[0] != 0, t);
    checklist_row("Region", m->disc_region, medium, m->disc_region[0] != 0, t);
    checklist_row("ISO header", m->disc_header_ok ? "OK" : "Mismatch", medium, m->disc_header_ok != 0, t);
    /* The track layout a netplay match compares; without a count the row
       stays only while the disc has a note to explain it. */
    if (tracks_row_shown(m)) {
      char tracks[16];
      std::snprintf(tracks, sizeof tracks, "%d", m->disc_track_count);
      // The dash is passed as the value because a count below 1 would otherwise print as a number.
      // The mark follows disc_netplay_ok, not the count.
      checklist_row("Tracks", m->disc_track_count >= 1 ? tracks : kNone, medium, m->disc_netplay_ok != 0, t);
      ui_item_mark(m->disc_track_count >= 1 ? "verdict_tracks" : "verdict_tracks_none");
    }
    ImGui::EndTable();
  }
  if (disc_note_under_checklist(m)) {
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + w);
    ImGui::TextColored(t.warn, "%s", m->disc_message);
    ImGui::PopTextWrapPos();
    ui_item_mark("verdict_disc_note");
  }
}

namespace {

/* Everything inside the panel; `avail_h` is the height the cover is fitted to. */
void draw_game_panel_body(LauncherModel *m, const LauncherTheme &t, float avail_h) {
  const float w = ImGui::GetContentRegionAvail().x;
  // An estimate of the height below the cover. The optional parts add their share under the
  // conditions that draw them, so a new row down there needs its share here as well.
  float reserved = 318.0f;
  if (launcher_model_disc_count(m) > 1) reserved += 62.0f;
  if (tracks_row_shown(m)) reserved += ImGui::GetTextLineHeight() + 2.0f * ImGui::GetStyle().CellPadding.y;
  const bool bios_note = m->game.required_bios_label && *m->game.required_bios_label && launcher_model_bios_missing(m);
  if (bios_note) reserved += 110.0f;
  reserved += game_panel_conversion_height(m);
  // With 650 on offer and no extras, 650 - 318 = 332 is used as it is. With 600 and several discs,
  // 600 - 380 = 220 is raised to 248, and the content then runs past the height on offer.
  const float cover_h = std::clamp(avail_h - reserved, 248.0f, 368.0f);
  // Also guards the divisions in draw_cover.
  if (g_boxart.id && g_boxart.width > 0 && g_boxart.height > 0)
    draw_cover(t, w, cover_h);
  else
    draw_cover_placeholder(t, w, cover_h);
  ImGui::Dummy(ImVec2(0.0f, 10.0f));
  draw_verdict_block(m, t, w);
  ImGui::Dummy(ImVec2(0.0f, 10.0f));
  if (ImGui::BeginTable("meta", 2)) {
    ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, 76.0f);
    ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text("File"));
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(m->medium_selected && m->medium_name[0] ? m->medium_name : "(none)");
    ImGui::EndTable();
  }
  draw_game_panel_pickers(m, t, w);
  if (bios_note) draw_bios_note(m, t);
  if (m->disc_message[0] && !disc_note_under_checklist(m)) {
    ImGui::PushStyleColor(ImGuiCol_Text, t.warn);
    ImGui::TextWrapped("%s", m->disc_message);
    ImGui::PopStyleColor();
  }
}

}  // namespace

void draw_game_panel(LauncherModel *m, const LauncherTheme &t, bool fill) {
  if (fill) {
    if (ImGui::BeginChild("game", ImVec2(0.0f, 0.0f), true))
      draw_game_panel_body(m, t, ImGui::GetContentRegionAvail().y);
    // ImGui wants EndChild after every BeginChild, even one that returned false.
    ImGui::EndChild();
    return;
  }
  /* Sized to its content: the cover is fitted to the height left where the
     panel starts, or to what the dashboard's column offers. */
  const float outer_h = g_game_column_h > 0.0f ? g_game_column_h : ImGui::GetContentRegionAvail().y;
  const bool visible = ImGuiCompat::BeginChildAutoHeight("game", 0.0f, true);
  if (visible) draw_game_panel_body(m, t, outer_h);
  ImGuiCompat::EndChildAutoHeight("game", visible);
}
